/*
 * Computes one step of a back-and-forth sweep, choosing the direction before clamping so that
 * overshoot also reverses it.
 */
#include "document/OpacityAnimation.h"

#include <algorithm>

TAnimationStep NextAnimationStep(int position, int directionSign, int min, int max) {
  const int a = position + 10 * directionSign;
  if (a <= min)
    directionSign = 1;
  else if (a >= max)
    directionSign = -1;
  return {std::clamp(a, min, max), directionSign};
}
