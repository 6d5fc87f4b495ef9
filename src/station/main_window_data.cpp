// The main window's data exchange between its controls and the capture settings and camera status.
#include "platform/dialog_exchange.h"
#include "station/main_window_ids.h"
#include "station/station_context.h"

void ExchangeMainWindowData(StationContext& context, DataDirection direction)
{
    StationContext& s = context;
    DialogControls& c = context.controls;
    ExchangeRadioGroup(c, PREVIEW_CAPTURE_RADIOS, s.settings.capture.m_PreviewCapture, direction);
    ExchangeText(c, IDC_DISTANCE, s.status.m_SubjectDistance, direction);
    ExchangeRadioGroup(c, FLASH_CAPTURE_RADIOS, s.settings.capture.m_FlashCapture, direction);
}
