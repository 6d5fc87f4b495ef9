// The real main window (offscreen, virtual camera and clock) with the example client as a
// separate process over the real socket: a badge application that hides the station and then
// goes away leaves it on screen again, not running unseen.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "capture/child_process.h"
#include "platform/clock.h"
#include "platform/messaging/client_messaging.h"
#include "platform/registry.h"
#include "station_ui/kestrel_dlg.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

class ClientHideEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ORBEL_VISTREL_SOCKET", (folder / "station.sock").c_str(), 1);
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
        camera = std::make_unique<VirtualCamera>(VirtualCameraOptions{}, clock);
        CameraInstallDriver(camera.get());
        std::string error;
        ASSERT_TRUE(server.Listen(&error)) << error;
        dialog = std::make_unique<CKestrelDlg>(notifier, &server);
        dialog->exitHook = [](int) {};
        ASSERT_TRUE(dialog->Initialize());
        dialog->Logic().OnTimer();
        dialog->Logic().OnTimer();
    }
    void TearDown() override
    {
        dialog.reset();
        CameraClose();
        CameraInstallDriver(nullptr);
        SetRegistryFilePath("");
        SetClock(nullptr);
        unsetenv("ORBEL_VISTREL_SOCKET");
    }
    std::unique_ptr<ChildProcess> Client(const std::vector<std::string>& steps, const std::string& name)
    {
        std::vector<std::string> argv = {CLIENT_EXE, "--socket=" + (folder / "station.sock")};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, folder / name);
    }
    // Runs the station's event loop until `done` holds, for at most 10 s.
    static bool Until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i) {
            QApplication::processEvents();
            usleep(10000);
        }
        return done();
    }
    bool Shown() const { return dialog->isVisible() && dialog->State().m_PreviewLive == 1; }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    StationServer server;
    RecordingNotifier notifier;
    std::unique_ptr<CKestrelDlg> dialog;
};

// Hidden while the client that hid it is connected (another client leaving changes nothing);
// shown again, with live video, once that client has gone.
TEST_F(ClientHideEndToEnd, StationShowsAgainWhenTheHidingClientExits)
{
    ASSERT_TRUE(Shown());
    auto hider = Client({"register", "hide", "sleep=1500"}, "hider");
    ASSERT_TRUE(Until([this] { return !dialog->isVisible(); })) << hider->Err();
    auto other = Client({"register"}, "other");
    EXPECT_EQ(other->Wait(10000, [] { QApplication::processEvents(); }), 0) << other->Err();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        usleep(10000);
    }
    EXPECT_FALSE(dialog->isVisible()) << "another client left";
    EXPECT_EQ(dialog->State().m_PreviewLive, 0);

    EXPECT_EQ(hider->Wait(10000, [] { QApplication::processEvents(); }), 0) << hider->Err();
    EXPECT_NE(hider->Out().find("sent 0x4d2 -> 0"), std::string::npos) << hider->Out();
    EXPECT_TRUE(Until([this] { return Shown(); }));
    EXPECT_TRUE(notifier.messages.empty());
}

}  // namespace
