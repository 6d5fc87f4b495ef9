// Data exchange helpers of the capture pages and dialogs: a radio group bound to an int (the
// index of the checked button, -1 when none) and an edit bound to a string, either direction.
#pragma once

#include <string>

#include "platform/dialog_controls.h"

inline void ExchangeRadio(DialogControls& controls, int firstId, int count, int& value, DataDirection direction)
{
    if (direction == DataDirection::ToControls) {
        for (int i = 0; i < count; ++i)
            controls.SetCheck(firstId + i, value == i);
        return;
    }
    value = -1;
    for (int i = 0; i < count; ++i)
        if (controls.IsChecked(firstId + i))
            value = i;
}

inline void ExchangeText(DialogControls& controls, int id, std::string& value, DataDirection direction)
{
    if (direction == DataDirection::ToControls)
        controls.SetText(id, value);
    else
        value = controls.Text(id);
}
