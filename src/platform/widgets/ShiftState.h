#pragma once

// Mouse buttons and the keys and buttons held during a mouse event of the image view.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,  // the press is the second one of a double click
};
// A set of TShiftStateFlag values; "exactly the left button" is shift == ssLeft.
using TShiftState = unsigned;
