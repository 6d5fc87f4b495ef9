// The main window's data exchange between its controls and the station state.
#include "station/main_window_ids.h"
#include "station/station_context.h"

namespace {

void ExchangeRadioGroup(DialogControls& controls, int firstId, int count, int& value, DataDirection direction)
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

}  // namespace

void ExchangeMainWindowData(StationContext& context, DataDirection direction)
{
    StationState& s = context.state;
    DialogControls& c = context.controls;
    ExchangeRadioGroup(c, IDC_PREVIEW_NO, 2, s.m_PreviewCapture, direction);
    if (direction == DataDirection::ToControls)
        c.SetText(IDC_DISTANCE, s.m_SubjectDistance);
    else
        s.m_SubjectDistance = c.Text(IDC_DISTANCE);
    ExchangeRadioGroup(c, IDC_FLASH_OFF, 2, s.m_FlashCapture, direction);
}
