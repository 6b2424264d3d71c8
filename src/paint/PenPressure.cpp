/*
 * Converts the pen pressure mode to and from its settings text, and scales a spot's intensity or
 * radius by the pressure.
 */
#include "paint/PenPressure.h"

#include "platform/core/CaseFold.h"
#include "platform/core/Rounding.h"

std::string PenPressureName(TPenPressure mode) {
  switch (mode) {
    case TPenPressure::Size:
      return "Size";
    case TPenPressure::Off:
      return "Off";
    default:
      return "Intensity";
  }
}

TPenPressure PenPressureNamed(const std::string& name) {
  const std::string folded = FoldCase(name);
  if (folded == "size") return TPenPressure::Size;
  if (folded == "off") return TPenPressure::Off;
  return TPenPressure::Intensity;
}

void PressSpot(TSpotParams& spot, TPenPressure mode, double pressure) {
  const long double p = pressure >= 0 ? (pressure <= 1 ? pressure : 1.0) : 0.0;  // NaN gives 0
  switch (mode) {
    case TPenPressure::Intensity: {
      // Intensity 0.25 at pressure 0.5 goes from 25 hundredths to 12.5, a tie that rounds to the
      // even 12 and is stored as 0.12.
      const long double hundredths = RoundHalfEven(static_cast<long double>(spot.Intensity) * 100);
      spot.Intensity = static_cast<double>(RoundHalfEven(hundredths * p)) / 100.0;
      break;
    }
    case TPenPressure::Size:
      // A light press can bring the radius to 0: 3 at pressure 0.1 is 0.3.
      spot.Radius = static_cast<int>(RoundHalfEven(spot.Radius * p));
      break;
    case TPenPressure::Off:
      break;
  }
}
