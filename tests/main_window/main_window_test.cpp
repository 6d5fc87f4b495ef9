// The main window's logic without widgets: start-up on the virtual camera and the virtual
// clock, layout around the crop, the preview pump, the close sequence, the client protocol and
// the settings sheet's gate and placement.
#include "main_window/main_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station/password.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

// Window services that record what the logic asked for.
class FakeHost : public MainWindowHost {
public:
    WindowRect outer{0, 0, 0, 0};
    bool visible = false;
    bool topmost = false;
    int timer = -1;  // armed period, -1 when killed
    int exitCode = -1;
    bool ended = false;
    std::string aboutText;
    std::vector<uint8_t> frame = std::vector<uint8_t>(FRAME_BYTES, 0);
    std::vector<uint8_t> capture = std::vector<uint8_t>(FRAME_BYTES, 0);
    int previewPaints = 0;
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
    void SetOuterSize(int width, int height) override { outer.width = width, outer.height = height; }
    void ShowWindow(bool v) override { visible = v; }
    void SetTopmost() override { topmost = true; }
    void InvalidateWindow() override {}
    void AddAboutItem(const std::string& text) override { aboutText = text; }
    void GetScreenSize(int* width, int* height) const override { *width = 1280, *height = 1024; }
    void SetTimer(int periodMs) override { timer = periodMs; }
    void KillTimer() override { timer = -1; }
    uint8_t* CreatePreviewChild() override { return frame.data(); }
    uint8_t* CreateCaptureBitmap() override { return capture.data(); }
    void InvalidatePreview() override { ++previewPaints; }
    bool RunPasswordDialog(std::string* entered) override
    {
        ++passwordPrompts;
        *entered = passwordEntry;
        return passwordOk;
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
    void EndDialog() override { ended = true; }
    void ExitProcess(int code) override { exitCode = code; }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        CameraClose();
        CameraInstallDriver(nullptr);
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    // A station on a virtual camera with these settings, before start-up.
    MainWindow& Station(const std::string& cameraSettings = "", const std::string& registryLines = "")
    {
        if (!registryLines.empty())
            std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                                   << registryLines;
        VirtualCameraOptions options;
        std::string error;
        EXPECT_TRUE(ParseVirtualCameraOptions(cameraSettings, &options, &error)) << error;
        camera = std::make_unique<VirtualCamera>(options, clock);
        CameraInstallDriver(camera.get());
        window = std::make_unique<MainWindow>(state, controls, notifier, host);
        return *window;
    }
    std::string Registry() const
    {
        std::ifstream in(folder / "registry.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    StationState state;
    RecordingControls controls;
    RecordingNotifier notifier;
    FakeHost host;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartUpReachesLive)
{
    MainWindow& w = Station();
    EXPECT_EQ(state.m_PreviewCapture, -1);  // nothing checked before the load
    ASSERT_TRUE(w.OnInitDialog());
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(host.exitCode, -1);
    EXPECT_EQ(state.m_CameraType, 5);  // the virtual camera's default model
    EXPECT_EQ(host.aboutText, "&Orbel Vistrel Tandor 2.005");
    EXPECT_TRUE(host.visible);
    EXPECT_TRUE(host.topmost);
    EXPECT_EQ(host.timer, 20);
    EXPECT_EQ(state.m_PreviewInitPending, 1);
    EXPECT_EQ(controls.Text(IDC_BRIGHTNESS_GROUP), "Live Brightness");
    EXPECT_TRUE(controls.IsChecked(IDC_FLASH_OFF));
    EXPECT_TRUE(controls.IsChecked(IDC_PREVIEW_YES));
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "NA");
    EXPECT_EQ(controls.Get(IDC_RED_SLIDER).minimum, -50);
    EXPECT_EQ(controls.Get(IDC_BLUE_SLIDER).maximum, 50);
    EXPECT_EQ(state.m_bmpZoomIn, 181);
    EXPECT_EQ(state.m_bmpDarker, 172);
    EXPECT_EQ(CameraGetLinkState().enableShadow, 1);
    EXPECT_GE(clock.Sleeps().size(), 2u);
    EXPECT_EQ(clock.Sleeps()[0], 500);  // after enabling the camera

    // First tick: the child and both bitmaps, no frame read, re-armed at 25 ms.
    const int framesBefore = camera->FramesDelivered();
    w.OnTimer();
    EXPECT_EQ(state.m_PreviewInitPending, 0);
    EXPECT_EQ(w.Display().m_pFrameBits, host.frame.data());
    EXPECT_EQ(state.m_pCaptureBits, host.capture.data());
    EXPECT_EQ(state.m_CaptureBitmapInfo.sizeImage, 921600u);
    EXPECT_EQ(state.m_CaptureBitmapInfo.xPelsPerMeter, 3782);
    EXPECT_EQ(w.Display().m_BitmapInfo.sizeImage, 0u);
    EXPECT_EQ(camera->FramesDelivered(), framesBefore);
    EXPECT_EQ(host.timer, 25);
    EXPECT_EQ(state.m_PreviewLive, 0);

    // Second tick: one frame into the child's bitmap, live, repainted.
    w.OnTimer();
    EXPECT_EQ(camera->FramesDelivered(), framesBefore + 1);
    EXPECT_EQ(state.m_PreviewLive, 1);
    EXPECT_EQ(host.previewPaints, 1);
    EXPECT_EQ(host.timer, 25);
    // The portrait's skin tones fill the centre of the frame (bottom-up BGR: red above blue).
    const uint8_t* centre = &host.frame[(240 * 640 + 320) * 3];
    EXPECT_GT(centre[2], centre[0] + 20);

    // Stop and start switch stream, timer and the live flag together.
    w.StopPreview();
    EXPECT_EQ(host.timer, -1);
    EXPECT_EQ(state.m_PreviewLive, 0);
    EXPECT_EQ(CameraGetLinkState().mode.stream, 0);
    w.StartPreview();
    EXPECT_EQ(host.timer, 25);
    EXPECT_EQ(CameraGetLinkState().mode.stream, 1);
    EXPECT_EQ(w.ReadCaptureFrame(), 0);
}

TEST_F(MainWindowTest, LayoutAroundTheCrop)
{
    struct Case {
        int w, h;
        int outerWidth, outerHeight;
    };
    for (const Case c :
         {Case{624, 468, 754, 528}, Case{400, 300, 530, 493}, Case{624, 400, 754, 493}, Case{624, 430, 754, 490}}) {
        MainWindow& w = Station();
        state.m_CropWidth = c.w;
        state.m_CropHeight = c.h;
        controls.raised.clear();
        w.LayoutForCrop();
        EXPECT_EQ(host.outer.width, c.outerWidth) << c.w << "x" << c.h;
        EXPECT_EQ(host.outer.height, c.outerHeight) << c.w << "x" << c.h;
        EXPECT_EQ(state.m_CropLeft, (640 - c.w) / 2);
        EXPECT_EQ(controls.Get(IDC_BRIGHTNESS_GROUP).x, c.w + 5);  // the column's left edge
        const auto& capture = controls.Get(IDC_CAPTURE);
        EXPECT_EQ(capture.x, 0);
        EXPECT_EQ(capture.y, c.h + 1);
        EXPECT_EQ(capture.width, c.w);
        EXPECT_EQ(capture.height, 25);
        EXPECT_EQ(controls.Get(IDC_ADJUST).y, 459);
        // Group boxes and radio buttons keep their z-order; buttons rise above their groups.
        for (int id : {IDC_ZOOM_GROUP, IDC_USE_FLASH_GROUP, IDC_PREVIEW_CAPTURE_GROUP, IDC_FLASH_OFF, IDC_FLASH_ON,
                       IDC_PREVIEW_NO, IDC_PREVIEW_YES})
            EXPECT_EQ(std::count(controls.raised.begin(), controls.raised.end(), id), 0) << id;
        EXPECT_EQ(controls.raised.size(), 15u);
    }
}

TEST_F(MainWindowTest, NoCameraEndsWithCodeOne)
{
    MainWindow& w = Station("absent");
    EXPECT_FALSE(w.OnInitDialog());
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Failure to start device");
    EXPECT_EQ(notifier.messages[0].caption, "Error 0");
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_FALSE(host.visible);
}

TEST_F(MainWindowTest, UnsupportedModelEndsWithCodeTwo)
{
    MainWindow& w = Station("model=3");
    EXPECT_FALSE(w.OnInitDialog());
    ASSERT_FALSE(notifier.messages.empty());
    EXPECT_EQ(notifier.messages.back().text, "Camera not found, Close and restart application ");
    EXPECT_EQ(notifier.messages.back().caption, "orbel-vistrel");
    EXPECT_EQ(host.exitCode, 2);
    EXPECT_EQ(host.timer, -1);
}

TEST_F(MainWindowTest, CloseReadsZoomClosesSavesAndTellsTheClient)
{
    MainWindow& w = Station();
    ASSERT_TRUE(w.OnInitDialog());
    auto* client = reinterpret_cast<WindowHandle>(0x77);
    state.m_CaptureType = 2;
    EXPECT_EQ(w.OnClientRegister(client), 0);
    EXPECT_EQ(state.m_CaptureType, 0);
    host.outer.left = 40;
    w.OnCancel();  // Esc takes the same path as the close box
    EXPECT_FALSE(CameraIsOpen());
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
    std::remove((folder / "registry.reg").c_str());
    EXPECT_EQ(w.OnClientHide(), 0);
    EXPECT_FALSE(host.visible);
    EXPECT_EQ(state.m_PreviewLive, 0);
    EXPECT_EQ(host.timer, -1);
    EXPECT_TRUE(CameraIsOpen());
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
    EXPECT_EQ(w.OnClientShow(), 0);
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(state.m_PreviewLive, 1);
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
        {hash, false, "Kiosk7", true, false},                                       // cancelled, never accepted before
    };
    for (const Case& c : cases) {
        MainWindow& w = Station();
        state.m_Password = c.stored;
        host = FakeHost{};
        host.passwordOk = c.okPressed;
        host.passwordEntry = c.entry;
        w.OnAdjust();
        EXPECT_EQ(host.passwordPrompts, c.prompted ? 1 : 0) << c.entry;
        EXPECT_EQ(host.sheetOpen, c.opens) << c.entry;
    }
    // The last OK decides: a correct entry, then a cancelled prompt, still opens the sheet.
    MainWindow& w = Station();
    state.m_Password = hash;
    host = FakeHost{};
    host.passwordEntry = "Kiosk7";
    w.OnAdjust();
    host.sheetOpen = false;
    host.passwordOk = false;
    w.OnAdjust();
    EXPECT_TRUE(host.sheetOpen);
    EXPECT_EQ(host.sheetBuilds, 2);
}

TEST_F(MainWindowTest, SheetPlacementAndReopening)
{
    MainWindow& w = Station();
    state.m_CameraType = 3;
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
    state.m_CameraType = 4;
    host.outer = {500, 10, 754, 528};
    w.OnAdjust();
    EXPECT_TRUE(host.sheetWithAutoPosition);
    EXPECT_EQ(host.sheet.left, 200);  // its right edge touches the main window
    EXPECT_EQ(host.outer.left, 500);
}

}  // namespace
