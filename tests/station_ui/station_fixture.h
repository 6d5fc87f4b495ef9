// The real main window on the offscreen platform, on the virtual camera and the virtual clock,
// with its settings file in a temporary folder: the fixture of the window's tests.
#pragma once

#include "support/station_window.h"

class StationWindowFixture : public StationWindowSetup<> {
protected:
    CKestrelDlg& Start(const std::string& cameraSettings = "", const std::string& registryLines = "")
    {
        Prepare(cameraSettings, registryLines);
        return OpenWindow();
    }
};
