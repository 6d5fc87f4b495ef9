// The parts of the station a main window owns, held by a test or benchmark that drives the floors
// below the main window on its own, and the handlers' context over them.
#pragma once

#include "station/session_state.h"
#include "station/station_context.h"
#include "station/station_settings.h"
#include "station/window_state.h"

struct StationParts {
    StationSettings settings;
    WindowState window;
    CameraStatus status;
    AimingState aiming;
    StillState still;

    StationContext Context(DialogControls& controls, Notifier& notifier, CameraLink& link)
    {
        return {settings, window, status, aiming, controls, notifier, link};
    }
};

// The picture settings of a first start: manual white, chroma 72 live and 80 with flash,
// brightness 124, contrast 64, level 3, auto focus, no flash.
inline void UseFirstStartPictureSettings(StationParts& state)
{
    state.settings.camera.m_AutoWhite = 0;
    state.settings.camera.m_ChromaLevel = 72;
    state.settings.camera.m_FlashChromaLevel = 80;
    state.settings.camera.m_Brightness = 124;
    state.settings.camera.m_Contrast = 64;
    state.settings.camera.m_Aperature = 3;
    state.settings.camera.m_AutoFocus = 1;
    state.settings.capture.m_FlashCapture = 0;
}
