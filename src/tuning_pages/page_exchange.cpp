// The spin step and parameter sums of the tuning pages.
#include "tuning_pages/page_exchange.h"

#include <algorithm>
#include <cstdint>

namespace tuning {

void SetSpinPosition(DialogControls& controls, ControlName id, int position)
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
