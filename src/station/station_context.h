// What the station's handler logic works on: the state, the main window's controls by name, the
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

// What the operator is told, on the picture and when aiming or capturing, while the camera is
// disconnected.
constexpr const char* CAMERA_DISCONNECTED_TEXT = "The camera is disconnected";
constexpr const char* CAMERA_DISCONNECTED_CAPTION = "orbel-vistrel";

// For the handlers of camera actions: while the camera is disconnected, tells the operator and
// returns true (the action is not to run).
inline bool CameraGoneSaysSo(StationContext& context)
{
    if (context.state.m_CameraLost != 1)
        return false;
    context.notifier.MessageBox(CAMERA_DISCONNECTED_TEXT, CAMERA_DISCONNECTED_CAPTION);
    return true;
}

// The main window's data exchange, in its binding order: the review panel's edits and sliders
// (bound as controls, no value moves), the preview-capture radio group PREVIEW_CAPTURE_RADIOS
// (m_PreviewCapture: no = 0, yes = 1), the distance text IDC_DISTANCE (m_SubjectDistance), the
// flash radio group FLASH_CAPTURE_RADIOS (m_FlashCapture: off = 0, on = 1). A radio value of -1
// leaves its group unchecked, and an unchecked group reads as -1.
void ExchangeMainWindowData(StationContext& context, DataDirection direction);

// The main window's data exchange from the members to the controls.
inline void UpdateMainWindowControls(StationContext& context)
{
    ExchangeMainWindowData(context, DataDirection::ToControls);
}
