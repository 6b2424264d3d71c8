#pragma once
#include "platform/widgets/ShiftState.h"

// What a graphics tablet's pen did over the image view.
struct TTabletInput {
  enum class TKind { Press, Move, Release };
  TKind Kind = TKind::Move;
  TMouseButton Button = TMouseButton::mbLeft;  // press and release: the button; the tip is mbLeft
  TShiftState Shift = 0;                       // keys and buttons held, as for the mouse
  int X = 0, Y = 0;                            // view pixels
  double Pressure = 0;                         // 0 (none) .. 1 (full), as the tablet reports it
  bool Eraser = false;                         // the eraser end of the pen
};
