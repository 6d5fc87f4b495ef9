// The data exchange and spin steps the tuning pages share: integer edits, radio groups and
// check boxes bound to int fields in either direction, spin positions as the up-down control
// takes them, and the one-unit step of a spin notification.
#pragma once

#include <initializer_list>

#include "platform/dialog_controls.h"

// Named apart from the other pages' helpers of the same kind.
namespace tuning {

// An edit shown as an integer. Reading text that is not an integer keeps the field, so a field
// never takes a value the operator did not see.
void ExchangeInt(DialogControls& controls, int id, int& field, DataDirection direction);

// A radio group in its tab order: the value is the index of the checked button, -1 for none.
// A value outside the group checks no button.
void ExchangeRadioGroup(DialogControls& controls, std::initializer_list<int> ids, int& value,
                        DataDirection direction);

// A check box: checked for any non-zero value; reads back as 1 or 0.
void ExchangeCheck(DialogControls& controls, int id, int& value, DataDirection direction);

// Spin positions travel as signed 16-bit values, as the up-down control holds them.
void SetSpinPosition(DialogControls& controls, int id, int position);

// The value after one step of a spin notification: a negative delta steps one unit down, any
// other delta one unit up, and the result stays within [minimum, maximum].
int StepWithin(int value, int delta, int minimum, int maximum);

// a + b without overflow: stored settings may hold any 32-bit value, and the camera takes only
// the low 16 bits of a parameter, which modular addition keeps exact.
int WrappingSum(int a, int b);
int WrappingDifference(int a, int b);

}  // namespace tuning
