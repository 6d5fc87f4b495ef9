// What the station's handler logic works on: the state, the main window's controls by id, the
// operator notifier and the main window's data exchange. The Qt main window builds one; tests
// build one from recording controls.
#pragma once

#include "platform/dialog_controls.h"
#include "station/station_state.h"

struct StationContext {
    StationState& state;
    DialogControls& controls;  // dialog 102
    Notifier& notifier;
};

// The main window's data exchange, in its binding order: the review panel's edits and sliders
// (bound as controls, no value moves), the preview-capture radio group from 1030
// (m_PreviewCapture: 1030 = 0, 1031 = 1), the distance text 1033 (m_SubjectDistance), the flash
// radio group from 1026 (m_FlashCapture: 1026 = 0, 1027 = 1). A radio value of -1 leaves its
// group unchecked, and an unchecked group reads as -1.
void ExchangeMainWindowData(StationContext& context, DataDirection direction);

// The main window's data exchange from the members to the controls.
inline void UpdateMainWindowControls(StationContext& context)
{
    ExchangeMainWindowData(context, DataDirection::ToControls);
}
