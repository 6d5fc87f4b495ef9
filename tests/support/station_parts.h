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
