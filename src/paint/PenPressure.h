#pragma once
#include <string>

#include "paint/Spot.h"

// What the pressure of a graphics tablet's pen changes in each spot it paints or restores.
enum class TPenPressure { Intensity, Size, Off };

// The setting's text in Kosmara.ini: "Intensity", "Size", "Off".
std::string PenPressureName(TPenPressure mode);
// The mode a setting's text names, letter case aside; anything else (a missing key too) gives
// Intensity.
TPenPressure PenPressureNamed(const std::string& name);

// The spot as the pen's pressure (0 .. 1, clamped; anything not a number counts as 0) makes it:
// - Intensity: the intensity in hundredths (the slider's position, n = Round(Intensity * 100))
//   becomes Round(n * pressure), so a half-pressed pen at intensity 70 paints at 35;
// - Size: the painting radius in bitmap pixels becomes Round(Radius * pressure);
// - Off: the spot stays as it is.
// Round is half to even, the product in extended precision. Full pressure leaves the spot as the
// mouse paints it.
void PressSpot(TSpotParams& spot, TPenPressure mode, double pressure);
