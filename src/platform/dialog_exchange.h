// Data exchange between a dialog's controls (by name) and the fields they show, in either
// direction: radio groups bound to the index of the checked button, edits bound to text or to an
// integer, check boxes bound to 0 or 1. Every dialog and page of the station uses these.
#pragma once

#include <charconv>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/dialog_controls.h"

// A radio group of the buttons `names`, in tab order: the value is the index of the checked
// button, -1 for none. A value outside the group checks none.
inline void ExchangeRadioGroup(DialogControls& controls, std::span<const ControlName> names, int& value,
                               DataDirection direction)
{
    const int count = static_cast<int>(names.size());
    if (direction == DataDirection::ToControls) {
        for (int i = 0; i < count; ++i)
            controls.SetCheck(names[i], value == i);
        return;
    }
    value = -1;
    for (int i = 0; i < count; ++i)
        if (controls.IsChecked(names[i]))
            value = i;
}

inline void ExchangeRadioGroup(DialogControls& controls, std::initializer_list<ControlName> names, int& value,
                               DataDirection direction)
{
    ExchangeRadioGroup(controls, std::span<const ControlName>(names.begin(), names.size()), value, direction);
}

// An edit bound to a string.
inline void ExchangeText(DialogControls& controls, ControlName id, std::string& value, DataDirection direction)
{
    if (direction == DataDirection::ToControls)
        controls.SetText(id, value);
    else
        value = controls.Text(id);
}

// An edit shown as an integer. Reading text that is not an integer keeps the field, so a field
// never takes a value the operator did not see.
inline void ExchangeInt(DialogControls& controls, ControlName id, int& field, DataDirection direction)
{
    if (direction == DataDirection::ToControls) {
        controls.SetText(id, std::to_string(field));
        return;
    }
    const std::string text = controls.Text(id);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && *first == ' ')
        ++first;
    while (last != first && last[-1] == ' ')
        --last;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && first != last)
        field = value;
}

// A check box: checked for any non-zero value; reads back as 1 or 0.
inline void ExchangeCheck(DialogControls& controls, ControlName id, int& value, DataDirection direction)
{
    if (direction == DataDirection::ToControls)
        controls.SetCheck(id, value != 0);
    else
        value = controls.IsChecked(id) ? 1 : 0;
}
