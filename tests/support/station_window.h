// The real main window on the offscreen platform, on the virtual camera and the virtual clock,
// with its settings file in a temporary folder: the fixture of the tests that drive the window.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "support/recording_controls.h"
#include "support/station_setup.h"

class StationServer;

// Page `index` of the settings sheet open on `window` as a `Page`; null, and the test failed,
// where the sheet is not open or that page is of another kind.
template <typename Page> Page* SheetPage(CKestrelDlg& window, int index)
{
    const CMyPropSheet& sheet = window.Sheet();
    if (!sheet.IsOpen()) {
        ADD_FAILURE() << "the settings sheet is not open";
        return nullptr;
    }
    auto* page = qobject_cast<Page*>(sheet.Page(index));
    if (page == nullptr)
        ADD_FAILURE() << "page " << index << " of the settings sheet is not a " << Page::staticMetaObject.className();
    return page;
}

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
