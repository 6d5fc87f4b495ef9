// Data exchange helpers and the spin step of the tuning pages.
#include "tuning_pages/page_exchange.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace tuning {

void ExchangeInt(DialogControls& controls, int id, int& field, DataDirection direction)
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

void ExchangeRadioGroup(DialogControls& controls, std::initializer_list<int> ids, int& value,
                        DataDirection direction)
{
    int index = 0;
    if (direction == DataDirection::ToControls) {
        for (int id : ids)
            controls.SetCheck(id, value == index++);
        return;
    }
    value = -1;
    for (int id : ids) {
        if (controls.IsChecked(id))
            value = index;
        ++index;
    }
}

void ExchangeCheck(DialogControls& controls, int id, int& value, DataDirection direction)
{
    if (direction == DataDirection::ToControls)
        controls.SetCheck(id, value != 0);
    else
        value = controls.IsChecked(id) ? 1 : 0;
}

void SetSpinPosition(DialogControls& controls, int id, int position)
{
    controls.SetPosition(id, static_cast<int16_t>(position));
}

int WrappingSum(int a, int b)
{
    return static_cast<int>(static_cast<int64_t>(a) + b);
}

int WrappingDifference(int a, int b)
{
    return static_cast<int>(static_cast<int64_t>(a) - b);
}

int StepWithin(int value, int delta, int minimum, int maximum)
{
    // Brought into the range first, so a stored value far outside it cannot overflow.
    const int inRange = std::clamp(value, minimum, maximum);
    return std::clamp(delta < 0 ? inRange - 1 : inRange + 1, minimum, maximum);
}

}  // namespace tuning
