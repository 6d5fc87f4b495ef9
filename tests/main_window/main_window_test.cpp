// The main window's logic without widgets: start-up on the virtual camera and the virtual
// clock, layout around the crop, the preview pump, the close sequence, the client protocol and
// the settings sheet's gate and placement.
#include "main_window/main_window.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "camera_control/ptz_control.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station/password.h"
#include "station/settings_store.h"
#include "station/station_version.h"
#include "support/recording_controls.h"
#include "support/station_setup.h"
#include "support/window_host_stub.h"
#include "virtual_camera/virtual_camera.h"

namespace {

// Window services that record what the logic asked for.
class FakeHost : public WindowHostStub {
public:
    WindowRect outer{0, 0, 0, 0};
    std::pair<int, int> picture{0, 0};
    WindowRect screen{0, 0, 1280, 1024};  // where windows may go on the main window's screen
    bool visible = false;
    bool topmost = false;
    int timer = -1;  // armed period, -1 when killed
    int exitCode = -1;
    bool ended = false;
    int ends = 0;
    std::string aboutText;
    const uint8_t* shownFrame = nullptr;      // the live frame the preview child was made to show
    std::vector<const uint8_t*> takenFrames;  // the frame handed on each tick (null: none)
    std::vector<uint8_t> Frame() const { return {shownFrame, shownFrame + FRAME_BYTES}; }
    int previewPaints = 0;
    std::vector<std::string> previewSteps;  // "take frame" and "paint", in the order asked
    bool sheetOpen = false;
    int sheetBuilds = 0;
    bool sheetWithAutoPosition = false;
    WindowRect sheet{0, 0, 300, 400};
    int sheetRaises = 0;
    std::vector<std::pair<WindowHandle, uint32_t>> sent;
    // Password prompt: the entry, or cancelled when empty optional.
    bool passwordOk = true;
    std::string passwordEntry;
    int passwordPrompts = 0;

    WindowRect OuterRect() const override { return outer; }
    void MoveWindowTo(int left, int top) override { outer.left = left, outer.top = top; }
    // A window of the picture's size and a column of controls, framed.
    void LayOutAroundPicture(int width, int height) override
    {
        picture = {width, height};
        outer.width = width + 130;
        outer.height = height + 60;
    }
    void ShowWindow(bool v) override { visible = v; }
    void SetTopmost() override { topmost = true; }
    void AddAboutItem(const std::string& text) override { aboutText = text; }
    void GetScreenSize(int* width, int* height) const override { *width = 1280, *height = 1024; }
    WindowRect ScreenRect() const override { return screen; }
    void SetTimer(int periodMs) override { timer = periodMs; }
    void KillTimer() override { timer = -1; }
    void CreatePreviewChild(const uint8_t* liveFrame) override { shownFrame = liveFrame; }
    void TakePreviewFrame(const uint8_t* liveFrame) override
    {
        takenFrames.push_back(liveFrame);
        previewSteps.push_back("take frame");
    }
    void InvalidatePreview() override
    {
        ++previewPaints;
        previewSteps.push_back("paint");
    }
    bool RunPasswordDialog(const std::function<bool(const std::string&)>& matches) override
    {
        ++passwordPrompts;
        return passwordOk && matches(passwordEntry);
    }
    bool SheetIsOpen() const override { return sheetOpen; }
    void OpenSheet(bool withAutoPosition) override
    {
        sheetOpen = true;
        ++sheetBuilds;
        sheetWithAutoPosition = withAutoPosition;
    }
    WindowRect SheetRect() const override { return sheet; }
    void MoveSheetTo(int left, int top) override { sheet.left = left, sheet.top = top; }
    void RaiseSheet() override { ++sheetRaises; }
    void SendToClient(WindowHandle client, uint32_t message) override { sent.push_back({client, message}); }
    // Deferred saves: asked for, run by the test (OnDeferredSave) as the event loop would.
    bool defersSaves = false;
    int saveRequests = 0;
    bool DeferSave() override
    {
        ++saveRequests;
        return defersSaves;
    }
    void EndDialog() override
    {
        ended = true;
        ++ends;
    }
    void ExitProcess(int code) override { exitCode = code; }
};

class MainWindowTest : public StationSetup<> {
protected:
    // A station on a virtual camera with these settings, before start-up.
    MainWindow& Station(const std::string& cameraSettings = "", const std::string& registryLines = "")
    {
        Prepare(cameraSettings, registryLines);
        window = std::make_unique<MainWindow>(controls, notifier, host, link);
        return *window;
    }

    RecordingControls controls;
    RecordingNotifier notifier;
    FakeHost host;
    std::unique_ptr<MainWindow> window;
};

#ifndef _WIN32
// POSIX file times and locks (the Windows clean-up: tests/windows/whole_file_windows_test.cpp).
// A still write killed before its rename leaves "<name>.tmp-" and six letters beside the still.
// The next start removes those that are old and unlocked in both folders stills go to, and
// nothing else.
TEST_F(MainWindowTest, StartUpRemovesStaleStillTemporaries)
{
    const std::string fixed = folder / "fixed";
    const std::string named = folder / "named";
    std::filesystem::create_directories(fixed);
    std::filesystem::create_directories(named);
    struct Case {
        std::string path;
        int ageSeconds;
        bool removed;
    };
    const Case cases[] = {
        {fixed + "/Orbel Vistrel.JPG.tmp-a1B2c3", 120, true},
        {fixed + "/Orbel Vistrel.BMP.tmp-zzzzzz", 3600, true},
        {named + "/Smith.JPG.tmp-Q9q9Q9", 120, true},
        {fixed + "/Orbel Vistrel.JPG.tmp-d4e5f6", 5, false},   // a save may still be under way
        {fixed + "/Orbel Vistrel.JPG.tmp-abc12", 120, false},  // not of the station's naming
        {fixed + "/Orbel Vistrel.JPG.tmp-abc12!", 120, false},
        {fixed + "/holiday.tmp-abcdef.jpg", 120, false},
        {named + "/Smith.JPG", 120, false},
        {folder / "Orbel Vistrel.JPG.tmp-a1B2c3", 120, false},  // another folder
    };
    for (const Case& c : cases) {
        std::ofstream(c.path) << "partial still";
        const timespec old[2] = {{time(nullptr) - c.ageSeconds, 0}, {time(nullptr) - c.ageSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, c.path.c_str(), old, 0), 0) << c.path;
    }
    // One whose writer is alive: it holds the lock until its rename.
    const std::string held = fixed + "/Orbel Vistrel.JPG.tmp-HELD00";
    std::ofstream(held) << "being written";
    const timespec old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), old, 0), 0);
    const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);

    MainWindow& w = Station("", "\"JPG File Name\"=\"" + fixed + "/Orbel Vistrel\"\n\"Path\"=\"" + named + "/\"\n");
    ASSERT_TRUE(w.OnInitDialog());
    for (const Case& c : cases)
        EXPECT_EQ(!std::filesystem::exists(c.path), c.removed) << c.path;
    EXPECT_TRUE(std::filesystem::exists(held));
    close(writer);
}
#endif

TEST_F(MainWindowTest, StartUpReachesLive)
{
    MainWindow& w = Station();
    EXPECT_EQ(window->Context().settings.capture.m_PreviewCapture, -1);  // nothing checked before the load
    ASSERT_TRUE(w.OnInitDialog());
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(host.exitCode, -1);
    EXPECT_EQ(window->Context().status.m_CameraType, 5);  // the virtual camera's default model
    EXPECT_EQ(host.aboutText, "&About Orbel Vistrel...");
    EXPECT_TRUE(host.visible);
    EXPECT_TRUE(host.topmost);
    EXPECT_EQ(host.timer, 0);  // the first tick as soon as the event loop runs
    EXPECT_EQ(window->Context().window.m_PreviewInitPending, 1);
    EXPECT_EQ(controls.Text(IDC_BRIGHTNESS_GROUP), "Live Brightness");
    EXPECT_TRUE(controls.IsChecked(IDC_FLASH_OFF));
    EXPECT_TRUE(controls.IsChecked(IDC_PREVIEW_YES));
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "NA");
    EXPECT_EQ(controls.Text(IDC_CAMERA_STARTING), CAMERA_STARTING_TEXT);  // no picture yet
    EXPECT_TRUE(controls.IsVisible(IDC_CAMERA_STARTING));
    EXPECT_EQ(controls.Get(IDC_RED_SLIDER).minimum, -50);
    EXPECT_EQ(controls.Get(IDC_BLUE_SLIDER).maximum, 50);
    EXPECT_EQ(window->Context().window.m_bmpZoomIn, 181);
    EXPECT_EQ(window->Context().window.m_bmpDarker, 172);
    EXPECT_EQ(link.State().enableShadow, 1);
    EXPECT_GE(clock.Sleeps().size(), 2u);
    EXPECT_EQ(clock.Sleeps()[0], 500);  // after enabling the camera

    // First tick: the child and both bitmaps, no frame read, re-armed at once for the first frame.
    const int framesBefore = camera->FramesDelivered();
    w.OnTimer();
    EXPECT_EQ(window->Context().window.m_PreviewInitPending, 0);
    // The child shows the logic's own live frame; stills are read into a frame of their own.
    ASSERT_NE(w.Display().m_pFrameBits, nullptr);
    EXPECT_EQ(host.shownFrame, w.Display().m_pFrameBits);
    ASSERT_NE(window->Context().window.m_pCaptureBits, nullptr);
    EXPECT_NE(window->Context().window.m_pCaptureBits, w.Display().m_pFrameBits);
    EXPECT_EQ(window->Context().window.m_CaptureBitmapInfo.sizeImage, 921600u);
    EXPECT_EQ(window->Context().window.m_CaptureBitmapInfo.xPelsPerMeter, 3782);
    EXPECT_EQ(w.Display().m_BitmapInfo.sizeImage, 0u);
    EXPECT_EQ(camera->FramesDelivered(), framesBefore);
    EXPECT_EQ(host.timer, 0);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 0);
    EXPECT_TRUE(controls.IsVisible(IDC_CAMERA_STARTING));

    // Second tick: one frame into the child's bitmap, live, repainted.
    w.OnTimer();
    EXPECT_EQ(camera->FramesDelivered(), framesBefore + 1);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 1);
    EXPECT_EQ(host.previewPaints, 1);
    EXPECT_FALSE(controls.IsVisible(IDC_CAMERA_STARTING));
    // The frame goes to those who take it once, before the repaint.
    EXPECT_EQ(host.previewSteps, (std::vector<std::string>{"take frame", "paint"}));
    EXPECT_EQ(host.takenFrames, (std::vector<const uint8_t*>{host.shownFrame}));
    EXPECT_EQ(host.timer, 25);
    // The portrait's skin tones fill the centre of the frame (bottom-up BGR: red above blue).
    const uint8_t* centre = &host.shownFrame[(240 * 640 + 320) * 3];
    EXPECT_GT(centre[2], centre[0] + 20);

    // Stop and start switch stream, timer and the live flag together.
    w.StopPreview();
    EXPECT_EQ(host.timer, -1);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 0);
    EXPECT_EQ(link.State().mode.stream, 0);
    w.StartPreview();
    EXPECT_EQ(host.timer, 25);
    EXPECT_EQ(link.State().mode.stream, 1);
    EXPECT_TRUE(w.ReadCaptureFrame().Ok());
}

// The camera goes away while the preview runs: after a few failed reads the station says so on
// the picture (no message box), keeps the last picture, refuses camera actions with a message,
// and looks for the camera at a slower rate; when it is back, the same bring-up programs it with
// the operator's settings and the preview goes on.
TEST_F(MainWindowTest, CameraGoneAndBack)
{
    MainWindow& w = Station("unplug=3,replug=5000", "\"Brightness\"=dword:00000040\n");
    ASSERT_TRUE(w.OnInitDialog());
    const PictureSettings programmed = camera->Picture();
    ASSERT_NE(programmed.brightness, BRIGHTNESS_NEUTRAL);
    w.OnTimer();  // the bitmaps
    w.OnTimer();  // frame 1
    w.OnTimer();  // frame 2
    const std::vector<uint8_t> lastGood = host.Frame();
    int ticks = 0;
    while (window->Context().status.m_CameraLost == 0 && ticks < 100) {
        w.OnTimer();
        ++ticks;
    }
    ASSERT_EQ(window->Context().status.m_CameraLost, 1);
    EXPECT_GT(ticks, 1);  // one failed read is not yet a lost camera
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(host.Frame(), lastGood);
    EXPECT_EQ(host.timer, CAMERA_RECONNECT_MS);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(host.exitCode, -1);

    // Aiming says so instead of moving.
    EXPECT_FALSE(OnMotionButtonDown(w.Context(), IDC_PAN_LEFT));
    OnHome(w.Context());
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_EQ(notifier.messages[0].text, "The camera is disconnected");
    EXPECT_EQ(window->Context().aiming.m_ButtonMoveActive, 0);

    // Still away: another look later.
    w.OnTimer();
    EXPECT_EQ(window->Context().status.m_CameraLost, 1);
    EXPECT_EQ(host.timer, CAMERA_RECONNECT_MS);

    // Plugged back in: brought up again, the operator's picture settings programmed again.
    clock.SleepMs(5000);
    w.OnTimer();
    ASSERT_EQ(window->Context().status.m_CameraLost, 0);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(window->Context().status.m_CameraType, 5);
    EXPECT_EQ(host.timer, 25);
    EXPECT_EQ(camera->Picture().brightness, programmed.brightness);
    const int frames = camera->FramesDelivered();
    w.OnTimer();
    EXPECT_EQ(camera->FramesDelivered(), frames + 1);
    EXPECT_NE(host.Frame(), lastGood);  // a new picture (new sensor grain)

    // Aiming acts again.
    EXPECT_TRUE(OnMotionButtonDown(w.Context(), IDC_PAN_LEFT));
    EXPECT_EQ(notifier.messages.size(), 2u);
}

// A camera gone before its first frame: the picture no longer says it is starting (it says the
// camera is away).
TEST_F(MainWindowTest, CameraGoneBeforeItsFirstFrameIsNoLongerStarting)
{
    MainWindow& w = Station("unplug=1");
    ASSERT_TRUE(w.OnInitDialog());
    for (int i = 0; i < 100 && window->Context().status.m_CameraLost == 0; ++i) {
        EXPECT_TRUE(controls.IsVisible(IDC_CAMERA_STARTING));
        w.OnTimer();
    }
    ASSERT_EQ(window->Context().status.m_CameraLost, 1);
    EXPECT_FALSE(controls.IsVisible(IDC_CAMERA_STARTING));
}

// Frames that are not whole, however many in a row, keep the picture and never make a lost
// camera: only reads that fail do.
TEST_F(MainWindowTest, FramesThatAreNotWholeAreNoLostCamera)
{
    MainWindow& w = Station("truncate=1");
    ASSERT_TRUE(w.OnInitDialog());
    w.OnTimer();  // the bitmaps
    for (int i = 0; i < 3 * CAMERA_LOST_READS; ++i) {
        w.OnTimer();
        ASSERT_EQ(window->Context().status.m_CameraLost, 0) << "read " << i;
        ASSERT_EQ(host.timer, PREVIEW_TICK_MS) << "read " << i;
    }
}

// Closing while the camera is away keeps the zoom position the station knew instead of one read
// from no camera.
TEST_F(MainWindowTest, CloseWhileTheCameraIsAwayKeepsTheZoom)
{
    MainWindow& w = Station("unplug=1");
    ASSERT_TRUE(w.OnInitDialog());
    for (int i = 0; i < 100 && window->Context().status.m_CameraLost == 0; ++i)
        w.OnTimer();
    ASSERT_EQ(window->Context().status.m_CameraLost, 1);
    window->Context().settings.camera.m_ZoomPosition = 1234;
    w.OnClose();
    EXPECT_NE(Registry().find("\"Zoom Position\"=dword:000004d2"), std::string::npos) << Registry();
}

TEST_F(MainWindowTest, LayoutAroundTheCrop)
{
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{624, 468}, Case{400, 300}, Case{376, 468}, Case{101, 75}}) {
        MainWindow& w = Station();
        window->Context().settings.capture.m_CropWidth = c.w;
        window->Context().settings.capture.m_CropHeight = c.h;
        w.LayoutForCrop();
        EXPECT_EQ(host.picture, (std::pair{c.w, c.h}));
        EXPECT_EQ(window->Context().settings.capture.CropLeft(), (640 - c.w) / 2);
        EXPECT_EQ(window->Context().settings.capture.CropTop(), (480 - c.h) / 2);
        EXPECT_TRUE(host.visible);
        EXPECT_TRUE(host.topmost);
    }
}

TEST_F(MainWindowTest, NoCameraEndsWithCodeOne)
{
    MainWindow& w = Station("absent");
    EXPECT_FALSE(w.OnInitDialog());
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, CAMERA_NOT_OPENED_TEXT);
    EXPECT_EQ(notifier.messages[0].caption, "Orbel Vistrel");
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_FALSE(host.visible);
}

TEST_F(MainWindowTest, UnsupportedModelEndsWithCodeTwo)
{
    MainWindow& w = Station("model=3");
    EXPECT_FALSE(w.OnInitDialog());
    ASSERT_FALSE(notifier.messages.empty());
    EXPECT_EQ(notifier.messages.back().text, "Camera not found, Close and restart application ");
    EXPECT_EQ(notifier.messages.back().caption, "Orbel Vistrel");
    EXPECT_EQ(host.exitCode, 2);
    EXPECT_EQ(host.timer, -1);
}

TEST_F(MainWindowTest, CloseReadsZoomClosesSavesAndTellsTheClient)
{
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    auto* client = reinterpret_cast<WindowHandle>(0x77);
    window->Context().settings.capture.m_CaptureType = 2;
    EXPECT_EQ(w.OnClientRegister(client), 0);
    EXPECT_EQ(window->Context().settings.capture.m_CaptureType, 0);
    host.outer.left = 40;
    w.OnCancel();  // Esc takes the same path as the close box
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(Registry().find("\"Left\"=dword:00000028"), std::string::npos);
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, client);
    EXPECT_EQ(host.sent[0].second, 0x52Du);
    EXPECT_TRUE(host.ended);
}

TEST_F(MainWindowTest, HideBeforeRegisterSavesAndCloseTellsNobody)
{
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    w.OnTimer();
    w.OnTimer();
    ClearRegistry();
    EXPECT_EQ(w.OnClientHide(nullptr), 0);
    EXPECT_FALSE(host.visible);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 0);
    EXPECT_EQ(host.timer, -1);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
    EXPECT_EQ(w.OnClientShow(), 0);
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 1);
    w.OnClose();
    EXPECT_TRUE(host.sent.empty());

    // A client whose connection ended is not told either.
    MainWindow& again = Station();
    ASSERT_TRUE(again.OnInitDialog());
    auto* client = reinterpret_cast<WindowHandle>(0x9);
    again.OnClientRegister(client);
    again.OnClientGone(client);
    again.OnClose();
    EXPECT_TRUE(host.sent.empty());
}

// A hide lasts while the client that asked for it is connected: when that client goes, the
// station shows itself again with live video; another client going changes nothing, nor does
// the hiding client going after a show or during the close.
TEST_F(MainWindowTest, StationShowsAgainWhenTheHidingClientGoes)
{
    auto* a = reinterpret_cast<WindowHandle>(0xA);
    auto* b = reinterpret_cast<WindowHandle>(0xB);
    enum Step { HIDE_A, HIDE_B, SHOW, GONE_A, GONE_B, CLOSE };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool visible;
    };
    const Case cases[] = {
        {"the hiding client goes", {HIDE_A, GONE_A}, true},
        {"another client goes", {HIDE_A, GONE_B}, false},
        {"the later hide is in force", {HIDE_A, HIDE_B, GONE_A}, false},
        {"the later hider goes", {HIDE_A, HIDE_B, GONE_B}, true},
        {"shown, hidden by another, the first goes", {HIDE_A, SHOW, HIDE_B, GONE_A}, false},
        {"gone after the close", {HIDE_A, CLOSE, GONE_A}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link.CameraClose();
        host = FakeHost{};
        MainWindow& w = Station();
        ASSERT_TRUE(w.OnInitDialog());
        w.OnTimer();
        w.OnTimer();
        for (const Step step : c.steps) {
            switch (step) {
            case HIDE_A:
            case HIDE_B:
                w.OnClientHide(step == HIDE_A ? a : b);
                EXPECT_FALSE(host.visible);
                break;
            case SHOW:
                w.OnClientShow();
                break;
            case GONE_A:
            case GONE_B:
                w.OnClientGone(step == GONE_A ? a : b);
                break;
            case CLOSE:
                w.OnClose();
                host.visible = false;  // the closed window is gone
                break;
            }
        }
        EXPECT_EQ(host.visible, c.visible);
        EXPECT_EQ(window->Context().window.m_PreviewLive, c.visible ? 1 : 0);
        if (c.visible) {
            EXPECT_TRUE(link.IsOpen());
        }
    }
}

TEST_F(MainWindowTest, PasswordGate)
{
    struct Case {
        std::string stored;
        bool okPressed;
        std::string entry;
        bool prompted;
        bool opens;
    };
    const std::string hash = HashPassword("Kiosk7");
    const Case cases[] = {
        {"Nada", true, "", false, true},      {"", true, "", false, true},
        {hash, true, "Kiosk7", true, true},   {hash, true, "kiosk7", true, false},  // letter case counts
        {hash, false, "Kiosk7", true, false},                                       // cancelled
    };
    for (const Case& c : cases) {
        MainWindow& w = Station();
        window->Context().settings.m_Password = c.stored;
        host = FakeHost{};
        host.passwordOk = c.okPressed;
        host.passwordEntry = c.entry;
        w.OnAdjust();
        EXPECT_EQ(host.passwordPrompts, c.prompted ? 1 : 0) << c.entry;
        EXPECT_EQ(host.sheetOpen, c.opens) << c.entry;
    }
    // Every press asks: a correct entry, then a cancelled prompt, opens the sheet once.
    MainWindow& w = Station();
    window->Context().settings.m_Password = hash;
    host = FakeHost{};
    host.passwordEntry = "Kiosk7";
    w.OnAdjust();
    host.sheetOpen = false;
    host.passwordOk = false;
    w.OnAdjust();
    EXPECT_FALSE(host.sheetOpen);
    EXPECT_EQ(host.sheetBuilds, 1);
    EXPECT_EQ(host.passwordPrompts, 2);
}

// A password set while the station runs (as --set-password writes it) counts at the next press
// of "Adjust", and so does one removed; a password the station itself holds changed is kept.
TEST_F(MainWindowTest, PasswordSetWhileRunningCountsAtOnce)
{
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    const auto setStored = [](const std::string& text) {
        RegistryKey key;
        ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
        ASSERT_EQ(key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                               static_cast<uint32_t>(text.size() + 1)),
                  REGISTRY_OK);
        ASSERT_EQ(key.Close(), REGISTRY_OK);
    };
    host = FakeHost{};
    w.OnAdjust();
    EXPECT_EQ(host.passwordPrompts, 0);  // none yet
    setStored(HashPassword("Kiosk7"));
    host = FakeHost{};
    host.passwordEntry = "Nada";
    w.OnAdjust();
    EXPECT_EQ(host.passwordPrompts, 1);
    EXPECT_FALSE(host.sheetOpen);
    host.passwordEntry = "Kiosk7";
    w.OnAdjust();
    EXPECT_TRUE(host.sheetOpen);
    setStored("Nada");
    host = FakeHost{};
    w.OnAdjust();
    EXPECT_EQ(host.passwordPrompts, 0);
    EXPECT_TRUE(host.sheetOpen);
}

// A flood of hide messages costs one save, made from the event loop with the last state; each hide
// answers at once. The close sequence saves what is still pending.
TEST_F(MainWindowTest, HideSavesAreCoalesced)
{
    MainWindow& w = Station();
    host.defersSaves = true;
    ASSERT_TRUE(w.OnInitDialog());
    ClearRegistry();
    for (int i = 0; i < 100; ++i) {
        window->Context().settings.camera.m_Brightness = i;
        EXPECT_EQ(w.OnClientHide(nullptr), 0);
    }
    EXPECT_EQ(host.saveRequests, 100);
    EXPECT_EQ(Registry(), "");  // nothing saved inside a handler
    w.OnDeferredSave();
    EXPECT_NE(Registry().find("\"Brightness\"=dword:00000063"), std::string::npos);
    ClearRegistry();
    w.OnDeferredSave();  // nothing pending: no second save
    EXPECT_EQ(Registry(), "");

    window->Context().settings.camera.m_Brightness = 7;
    w.OnClientHide(nullptr);
    w.OnClose();
    EXPECT_NE(Registry().find("\"Brightness\"=dword:00000007"), std::string::npos);
    ClearRegistry();
    w.OnDeferredSave();  // the close saved it
    EXPECT_EQ(Registry(), "");
}

// The session's end may come before the close: the settings are saved at once, the station
// keeps running (camera open, nobody told); once closed, nothing more is written.
TEST_F(MainWindowTest, SaveNowSavesWithoutClosingAndNothingAfterTheClose)
{
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    w.OnClientRegister(reinterpret_cast<WindowHandle>(0x77));
    ClearRegistry();
    window->Context().settings.camera.m_Brightness = 9;
    w.SaveNow();
    EXPECT_NE(Registry().find("\"Brightness\"=dword:00000009"), std::string::npos);
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(host.ended);

    w.OnClose();
    ClearRegistry();
    w.SaveNow();
    EXPECT_EQ(Registry(), "");
}

#ifndef _WIN32
// The file stand-in only: a damaged file, and a folder where the file is saved.
// Fail closed and fail loud: a damaged settings file keeps the sheet shut (with a message, no
// password prompt); a save that fails at close tells the operator, and the client is still told.
TEST_F(MainWindowTest, DamagedSettingsLockTheSheetAndAFailedSaveIsTold)
{
    std::ofstream(folder / "registry.reg") << "not a settings file";
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    w.OnAdjust();
    EXPECT_FALSE(host.sheetOpen);
    EXPECT_EQ(host.passwordPrompts, 0);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, SETTINGS_LOCKED_TEXT);

    notifier.messages.clear();
    auto* client = reinterpret_cast<WindowHandle>(0x7);
    w.OnClientRegister(client);
    std::filesystem::remove(folder / "registry.reg");
    std::filesystem::create_directory(folder / "registry.reg");  // the save cannot replace a folder
    w.OnClose();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, SETTINGS_NOT_SAVED_TEXT);
    EXPECT_EQ(notifier.messages[0].caption, "Orbel Vistrel");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].second, 0x52Du);
    EXPECT_TRUE(host.ended);
}
#endif

TEST_F(MainWindowTest, SheetPlacementAndReopening)
{
    MainWindow& w = Station();
    window->Context().status.m_CameraType = 3;
    host.outer = {100, 50, 754, 528};
    host.sheet = {0, 0, 300, 400};
    w.OnAdjust();
    EXPECT_FALSE(host.sheetWithAutoPosition);
    EXPECT_EQ(host.outer.left, 302);  // no room on the left: the main window moves right
    EXPECT_EQ(host.outer.top, 50);
    EXPECT_EQ(host.sheet.left, 2);
    EXPECT_EQ(host.sheet.top, 50);
    EXPECT_EQ(host.sheetRaises, 1);
    w.OnAdjust();  // already open: raised, not rebuilt
    EXPECT_EQ(host.sheetBuilds, 1);
    EXPECT_EQ(host.sheetRaises, 2);

    host = FakeHost{};
    window->Context().status.m_CameraType = 4;
    host.outer = {500, 10, 754, 528};
    w.OnAdjust();
    EXPECT_TRUE(host.sheetWithAutoPosition);
    EXPECT_EQ(host.sheet.left, 200);  // its right edge touches the main window
    EXPECT_EQ(host.outer.left, 500);
}

// A Cancel of the settings sheet puts back what its pages set, and only that: what the main
// window, a client or the camera changed while the sheet was open stays, a client's clipboard
// output included. A crop put back lays the window out again.
TEST_F(MainWindowTest, SheetCancelPutsBackWhatItsPagesSetOnly)
{
    MainWindow& w = Station("", "\"Capture Type\"=dword:00000001\n");
    ASSERT_TRUE(w.OnInitDialog());
    StationSettings& s = window->Context().settings;
    const StationSettings opened = s;
    w.OnAdjust();
    // On the pages: a picture level, the output, the crop.
    s.camera.m_Brightness = opened.camera.m_Brightness + 20;
    s.capture.m_CaptureType = 2;
    s.capture.m_CropWidth = 376;
    w.LayoutForCrop();
    // Elsewhere meanwhile: the flash radio, the framing check box, the zoom, a client.
    s.capture.m_FlashCapture = 1 - opened.capture.m_FlashCapture;
    s.framing.m_FramingOverlay = 1 - opened.framing.m_FramingOverlay;
    s.camera.m_ZoomPosition = opened.camera.m_ZoomPosition + 1000;
    w.OnClientRegister(reinterpret_cast<WindowHandle>(7));

    host.sheetOpen = false;
    ASSERT_TRUE(w.OnSheetClosed(false));
    EXPECT_EQ(s.camera.m_Brightness, opened.camera.m_Brightness);
    EXPECT_EQ(s.capture.m_CropWidth, opened.capture.m_CropWidth);
    EXPECT_EQ(host.picture, std::make_pair(opened.capture.m_CropWidth, opened.capture.m_CropHeight));
    EXPECT_EQ(s.capture.m_CaptureType, 0);
    EXPECT_EQ(s.capture.m_FlashCapture, 1 - opened.capture.m_FlashCapture);
    EXPECT_EQ(s.framing.m_FramingOverlay, 1 - opened.framing.m_FramingOverlay);
    EXPECT_EQ(s.camera.m_ZoomPosition, opened.camera.m_ZoomPosition + 1000);
}

// Wherever the main window stands and whatever its screen, the sheet and the main window end
// wholly on that screen, frames included.
TEST_F(MainWindowTest, SheetAndMainWindowStayOnTheMainWindowsScreen)
{
    struct Case {
        const char* what;
        WindowRect screen;
        WindowRect main;
        WindowRect sheet;
        int mainLeft, mainTop, sheetLeft, sheetTop;
    };
    const Case cases[] = {
        {"room on the left", {0, 0, 1280, 1024}, {500, 10, 754, 528}, {0, 0, 300, 400}, 500, 10, 200, 10},
        {"room made on the left", {0, 0, 1280, 1024}, {100, 50, 754, 528}, {0, 0, 300, 400}, 302, 50, 2, 50},
        {"second screen", {1280, 0, 1280, 1024}, {1380, 50, 754, 528}, {0, 0, 300, 400}, 1582, 50, 1282, 50},
        {"too narrow for both", {0, 0, 1024, 768}, {100, 50, 754, 528}, {0, 0, 400, 500}, 0, 50, 624, 50},
        {"just room for both", {0, 0, 1056, 768}, {100, 50, 754, 528}, {0, 0, 300, 500}, 302, 50, 2, 50},
        {"title bar above the screen", {0, 0, 1280, 1024}, {500, -20, 754, 528}, {0, 0, 300, 400}, 500, 0, 200, 0},
        {"bottom below the screen", {0, 0, 1024, 768}, {400, 600, 600, 528}, {0, 0, 300, 400}, 400, 240, 100, 240},
        {"sheet taller than the room", {0, 0, 1280, 600}, {500, 50, 754, 528}, {0, 0, 300, 580}, 500, 50, 200, 20},
        {"panel at the top", {0, 30, 1280, 994}, {500, 0, 754, 528}, {0, 0, 300, 400}, 500, 30, 200, 30},
        {"right of the screen", {0, 0, 1280, 1024}, {900, 50, 754, 528}, {0, 0, 300, 400}, 526, 50, 226, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = Station();
        host = FakeHost{};
        host.screen = c.screen;
        host.outer = c.main;
        host.sheet = c.sheet;
        w.OnAdjust();
        EXPECT_EQ(host.outer.left, c.mainLeft);
        EXPECT_EQ(host.outer.top, c.mainTop);
        EXPECT_EQ(host.sheet.left, c.sheetLeft);
        EXPECT_EQ(host.sheet.top, c.sheetTop);
        for (const WindowRect& r : {host.outer, host.sheet}) {
            EXPECT_GE(r.left, c.screen.left);
            EXPECT_GE(r.top, c.screen.top);
            EXPECT_LE(r.left + r.width, c.screen.left + c.screen.width);
            EXPECT_LE(r.top + r.height, c.screen.top + c.screen.height);
        }
    }
}

// The settings keep the window where the operator left it: not where the station moved it to make
// room for the sheet or to keep it on the screen, but where the operator moved it afterwards.
TEST_F(MainWindowTest, OnlyTheOperatorsPositionIsSaved)
{
    struct Case {
        const char* what;
        int left, top;            // saved before the run
        bool openSheet;           // the sheet pushes the window right
        int movedLeft, movedTop;  // the operator moves the window afterwards (-1: not)
        int savedLeft, savedTop;
    };
    const Case cases[] = {
        {"sheet opened", 100, 50, true, -1, -1, 100, 50},
        {"sheet opened, then moved", 100, 50, true, 400, 60, 400, 60},
        {"kept on the screen", 1000, 900, false, -1, -1, 1000, 900},
        {"kept on the screen, then moved", 1000, 900, false, 20, 30, 20, 30},
        {"moved", 100, 50, false, 200, 70, 200, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char lines[128];
        std::snprintf(lines, sizeof lines, "\"Left\"=dword:%08x\n\"Top\"=dword:%08x\n", c.left, c.top);
        MainWindow& w = Station("", lines);
        host = FakeHost{};
        ASSERT_TRUE(w.OnInitDialog());
        const WindowRect shown = host.outer;
        EXPECT_LE(shown.left + shown.width, 1280);
        EXPECT_LE(shown.top + shown.height, 1024);
        if (c.openSheet) {
            w.OnAdjust();
            EXPECT_NE(host.outer.left, shown.left);
        }
        if (c.movedLeft >= 0) {
            host.outer.left = c.movedLeft;
            host.outer.top = c.movedTop;
        }
        w.OnClose();
        char left[64];
        char top[64];
        std::snprintf(left, sizeof left, "\"Left\"=dword:%08x", c.savedLeft);
        std::snprintf(top, sizeof top, "\"Top\"=dword:%08x", c.savedTop);
        EXPECT_NE(Registry().find(left), std::string::npos) << Registry();
        EXPECT_NE(Registry().find(top), std::string::npos) << Registry();
        link.CameraClose();
    }
}

// Esc and the close box close at once, except while a still is under review: then the operator is
// asked, and only "Discard and Close" closes; the default answer keeps the station and the still.
TEST_F(MainWindowTest, ClosingDuringAReviewAsksFirst)
{
    struct Case {
        const char* what;
        bool review;
        bool canAsk;
        bool answer;
        bool questionAsked;
        bool closed;
    };
    const Case cases[] = {
        {"live", false, true, false, false, true},
        {"review, kept", true, true, false, true, false},
        {"review, discarded", true, true, true, true, true},
        {"review, nobody to ask", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = Station();
        host = FakeHost{};
        notifier = RecordingNotifier{};
        ASSERT_TRUE(w.OnInitDialog());
        window->Context().window.m_ControlsHidden = c.review ? 1 : 0;
        notifier.canAsk = c.canAsk;
        notifier.answer = c.answer;
        w.OnCancel();
        EXPECT_EQ(host.ended, c.closed);
        EXPECT_EQ(link.IsOpen(), !c.closed);
        ASSERT_EQ(notifier.questions.size(), c.questionAsked ? 1u : 0u);
        if (c.questionAsked) {
            EXPECT_EQ(notifier.questions[0].text,
                      "The still under review has not been saved.\nClose the station and discard the still?");
            EXPECT_EQ(notifier.questions[0].yes, "Discard and Close");
            EXPECT_EQ(notifier.questions[0].no, "Keep Reviewing");
        }
        // The close sequence runs once: a later request, with or without a question, does nothing.
        notifier.answer = true;
        w.OnClose();
        w.OnCloseRequest();
        EXPECT_EQ(host.ends, 1);
        link.CameraClose();
    }
}

}  // namespace
