// The real main window on the offscreen platform, on the virtual camera and the virtual clock,
// with its settings file in a temporary folder: the fixture of the tests that drive the window.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "station_ui/kestrel_dlg.h"
#include "support/recording_controls.h"
#include "support/station_setup.h"

class StationServer;

template <typename Clock = VirtualClock> class StationWindowSetup : public StationSetup<Clock> {
protected:
    void CloseStation() override { dialog.reset(); }

    // The window over the camera in the slot, initialized; `server` answers clients when given.
    CKestrelDlg& OpenWindow(StationServer* server = nullptr)
    {
        dialog = std::make_unique<CKestrelDlg>(notifier, server, this->link);
        dialog->exitHook = [this](int code) { exitCode = code; };
        EXPECT_TRUE(dialog->Initialize());
        return *dialog;
    }
    // Runs preview ticks as the timer would.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dialog->Logic().OnTimer();
        QApplication::processEvents();
    }

    RecordingNotifier notifier;
    std::unique_ptr<CKestrelDlg> dialog;
    int exitCode = -1;
};
