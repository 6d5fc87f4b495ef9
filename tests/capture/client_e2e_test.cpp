// The station (in this process, virtual camera and clock) with clients in other processes over
// the real socket: a client told of the still takes it from the system clipboard (on an Xvfb of
// its own), and a client that never answers does not hang the station.
#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "capture/capture_sequence.h"
#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "support/station_window.h"
#include "support/child_process.h"
#include "platform/clock.h"
#include "platform/messaging/client_messaging.h"
#include "platform/qt/widget_controls.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station_ui/kestrel_dlg.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

bool g_HaveDisplay = false;

class ClientEndToEnd : public StationWindowSetup<> {
protected:
    void SetUp() override
    {
        setenv("ORBEL_VISTREL_SOCKET", (folder / "station.sock").c_str(), 1);
        StationWindowSetup::SetUp();
        WriteRegistry("\"PreviewCapture\"=dword:00000000\n");
        PutCamera();
        std::string error;
        ASSERT_TRUE(server.Listen(&error)) << error;
        OpenWindow(&server);
        ASSERT_FALSE(HasFailure());
        dialog->Logic().OnTimer();
        dialog->Logic().OnTimer();
    }
    // Runs the station's event loop until a client has registered.
    bool WaitForClient()
    {
        for (int i = 0; i < 2000 && dialog->Context().window.m_hClientWnd == nullptr; ++i) {
            QApplication::processEvents();
            usleep(5000);
        }
        return dialog->Context().window.m_hClientWnd != nullptr;
    }
    void Capture() { qobject_cast<QPushButton*>(dialog->Controls().Widget(IDC_CAPTURE))->click(); }

    StationServer server;
};

// The still on the clipboard reaches a client in another process, pixel for pixel.
TEST_F(ClientEndToEnd, ClientTakesTheStillFromTheClipboard)
{
    if (!g_HaveDisplay)
        GTEST_SKIP() << "no X server could be started (Xvfb), so there is no clipboard between processes";
    ChildProcess client(
        {CLIPBOARD_CLIENT_EXE, "--socket=" + (folder / "station.sock"), "--out=" + (folder / "still.png")}, {},
        folder / "client");
    ASSERT_TRUE(WaitForClient()) << client.Err();
    EXPECT_EQ(dialog->Context().settings.capture.m_CaptureType, 0);  // registering chose the clipboard
    Capture();
    // The client reads the clipboard from this process, which must keep serving it.
    ASSERT_EQ(client.Wait(30000, [] { QApplication::processEvents(); }), 0) << client.Err();
    EXPECT_NE(client.Out().find("received 0x52c"), std::string::npos);
    const QImage still(QString::fromStdString(folder / "still.png"));
    ASSERT_EQ(still.size(), QSize(624, 468));
    const uint32_t* pixels = dialog->Capture()->Still().m_pStillPixels;
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < 468; ++y)
        for (int x = 0; x < 624; ++x) {
            const uint32_t v = pixels[y * 624 + x];
            ASSERT_EQ(still.pixel(x, y), qRgb(v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF)) << x << "," << y;
        }
}

// A registered client that stops reading: the station gives up waiting for its answer and goes
// on, back to live video with "&CAPTURE" ready for the next still.
TEST_F(ClientEndToEnd, HungClientDoesNotHangTheStation)
{
    ChildProcess client({CLIENT_EXE, "--socket=" + (folder / "station.sock"), "register", "stall=20000"}, {},
                        folder / "hung");
    ASSERT_TRUE(WaitForClient()) << client.Err();
    dialog->Context().settings.capture.m_CaptureType = 1;
    dialog->Context().settings.capture.m_JpgFileName = folder / "first.jpg";
    Capture();  // returns once the wait for the answer has run out
    EXPECT_TRUE(std::ifstream(folder / "first.jpg").good());
    EXPECT_EQ(dialog->Context().window.m_PreviewLive, 1);
    QWidget* capture = dialog->Controls().Widget(IDC_CAPTURE);
    EXPECT_TRUE(capture->isEnabled());
    EXPECT_FALSE(capture->isHidden());
    EXPECT_TRUE(notifier.messages.empty());
}

// A badge application that hides the station and then goes away leaves it on screen again:
// hidden while the client that hid it is connected (another client leaving changes nothing),
// shown again, with live video, once that client has gone.
TEST_F(ClientEndToEnd, StationShowsAgainWhenTheHidingClientExits)
{
    auto pump = [] { QApplication::processEvents(); };
    auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            QApplication::processEvents();
            usleep(10000);
        }
        return done();
    };
    auto shown = [this] { return dialog->isVisible() && dialog->Context().window.m_PreviewLive == 1; };
    ASSERT_TRUE(shown());
    const std::string socket = "--socket=" + (folder / "station.sock");
    ChildProcess hider({CLIENT_EXE, socket, "register", "hide", "sleep=1500"}, {}, folder / "hider");
    ASSERT_TRUE(until([this] { return !dialog->isVisible(); })) << hider.Err();
    ChildProcess other({CLIENT_EXE, socket, "register"}, {}, folder / "other");
    EXPECT_EQ(other.Wait(10000, pump), 0) << other.Err();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        usleep(10000);
    }
    EXPECT_FALSE(dialog->isVisible()) << "another client left";
    EXPECT_EQ(dialog->Context().window.m_PreviewLive, 0);

    EXPECT_EQ(hider.Wait(10000, pump), 0) << hider.Err();
    EXPECT_NE(hider.Out().find("sent 0x4d2 -> 0"), std::string::npos) << hider.Out();
    EXPECT_TRUE(until(shown));
    EXPECT_TRUE(notifier.messages.empty());
}

// An X server for this test program and its clients: Xvfb chooses a free display and tells
// its number through a pipe. None is started for listing the tests.
pid_t StartXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        if (std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    size_t have = 0;
    while (pid > 0 && have < sizeof number - 1) {
        const ssize_t n = read(fds[0], number + have, sizeof number - 1 - have);
        if (n <= 0 || number[have + static_cast<size_t>(n) - 1] == '\n') {
            have += n > 0 ? static_cast<size_t>(n) : 0;
            break;
        }
        have += static_cast<size_t>(n);
    }
    close(fds[0]);
    if (pid <= 0 || have == 0) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    pid_t xvfb = -1;
    if (!listing && std::getenv("DISPLAY") == nullptr)
        xvfb = StartXvfb();
    g_HaveDisplay = std::getenv("DISPLAY") != nullptr;
    qputenv("QT_QPA_PLATFORM", g_HaveDisplay ? "xcb" : "offscreen");
    int code = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return code;
}
