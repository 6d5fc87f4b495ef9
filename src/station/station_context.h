// What the main window's handlers work on: the settings, the window's run-time state, what the
// station knows of its camera, the aiming keys, the main window's controls, the operator
// notifier, the camera link and the main window's data exchange. The main window owns the parts
// and builds one; tests build one from their own parts and recording controls.
#pragma once

#include "platform/dialog_controls.h"
#include "station/session_state.h"
#include "station/station_settings.h"
#include "station/window_state.h"

class CameraLink;

struct StationContext {
    StationSettings& settings;
    WindowState& window;
    CameraStatus& status;
    AimingState& aiming;
    DialogControls& controls;  // the main window
    Notifier& notifier;
    CameraLink& link;  // the station's one camera link
};

// What the operator is told, on the picture and when aiming or capturing, while the camera is
// disconnected.
constexpr const char* CAMERA_DISCONNECTED_TEXT = "The camera is disconnected";
constexpr const char* CAMERA_DISCONNECTED_CAPTION = "orbel-vistrel";

// For the handlers of camera actions: while the camera is disconnected, tells the operator and
// returns true (the action is not to run). The box closes by itself when the camera is back.
inline bool CameraGoneSaysSo(StationContext& context)
{
    if (context.status.m_CameraLost != 1)
        return false;
    context.notifier.ClosableMessageBox(CAMERA_DISCONNECTED_TEXT, CAMERA_DISCONNECTED_CAPTION);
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
