// The spin steps the tuning pages share: spin positions as the up-down control takes them, the
// one-unit step of a spin notification and the modular sums of camera parameters. The pages'
// data exchange is platform/dialog_exchange.h.
#pragma once

#include "platform/dialog_controls.h"

namespace tuning {

// Spin positions travel as signed 16-bit values, as the up-down control holds them.
void SetSpinPosition(DialogControls& controls, ControlName id, int position);

// The value after one step of a spin notification: a negative delta steps one unit down, any
// other delta one unit up, and the result stays within [minimum, maximum].
int StepWithin(int value, int delta, int minimum, int maximum);

// a + b without overflow: stored settings may hold any 32-bit value, and the camera takes only
// the low 16 bits of a parameter, which modular addition keeps exact.
int WrappingSum(int a, int b);
int WrappingDifference(int a, int b);

}  // namespace tuning
