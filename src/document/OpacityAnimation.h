#pragma once

// The comparison window's animation sweeps the opacity slider back and forth in steps of 10.

// Slider position and direction (+1 up, -1 down) after one step.
struct TAnimationStep {
  int Position;
  int DirectionSign;
};

// a = position + 10 * directionSign; the direction turns up when a <= min, else down when
// a >= max; the new position is a clamped to [min, max]. From 255 going down on the 1..255
// slider: 245, 235, ..., 5, 1 (turns up), 11, ..., 251, 255 (turns down): 52 steps a cycle.
TAnimationStep NextAnimationStep(int position, int directionSign, int min, int max);
