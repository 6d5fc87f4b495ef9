// The main window's handler logic.
#include "main_window/main_window.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "camera_control/bring_up.h"
#include "camera_control/subject_distance.h"
#include "camera_link/camera_link.h"
#include "camera_link/camera_models.h"
#include "platform/clock.h"
#include "platform/program_name.h"
#include "platform/timing_trace.h"
#include "platform/whole_file.h"
#include "station/main_window_ids.h"
#include "station/password.h"
#include "station/settings_store.h"
#include "station/station_version.h"

namespace {

// A zeroed frame of FRAME_BYTES, its pages touched; empty when memory is short.
std::vector<uint8_t> MakeFrame()
{
    try {
        return std::vector<uint8_t>(FRAME_BYTES, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// A temporary file this old (seconds) belongs to no save still under way.
constexpr int STALE_TEMPORARY_SECONDS = 60;

// Removes what a killed or interrupted still write left behind (the temporary files of the
// station's own naming) in the folders stills are written to: that of the fixed file name and the
// folder of the names the operator types.
void RemoveStaleStillTemporaries(const CaptureSettings& capture)
{
    const size_t slash = capture.m_JpgFileName.rfind('/');
    const std::string fixedFolder = slash == std::string::npos ? "." : capture.m_JpgFileName.substr(0, slash + 1);
    RemoveStaleTemporaries(fixedFolder, STALE_TEMPORARY_SECONDS);
    if (!capture.m_Path.empty() && capture.m_Path != fixedFolder)
        RemoveStaleTemporaries(capture.m_Path, STALE_TEMPORARY_SECONDS);
}

// Button images (resource ids) and the buttons that show them, in loading order.
struct ButtonImage {
    int WindowState::*member;
    int resource;
};
constexpr ButtonImage BUTTON_IMAGES[] = {
    {&WindowState::m_bmpZoomIn, 181}, {&WindowState::m_bmpZoomOut, 183}, {&WindowState::m_bmpUp, 173},
    {&WindowState::m_bmpDown, 147},   {&WindowState::m_bmpRight, 146},   {&WindowState::m_bmpLeft, 144},
    {&WindowState::m_bmpIris, 142},   {&WindowState::m_bmpDarker, 172},
};

// Space the station leaves between the settings sheet and the screen's left edge.
constexpr int SHEET_SCREEN_MARGIN = 2;

// The edge that keeps a span `size` long inside [low, high): `edge` itself when it fits, else the
// nearest edge that does, and `low` when the span is longer than the room.
int KeepInside(int edge, int size, int low, int high)
{
    return std::max(low, std::min(edge, high - size));
}

void FillFrameHeader(BitmapInfoHeader& h, uint32_t imageSize, int32_t pelsPerMeter)
{
    h = BitmapInfoHeader{};
    h.width = FRAME_WIDTH;
    h.height = FRAME_HEIGHT;
    h.planes = 1;
    h.bitCount = 24;
    h.sizeImage = imageSize;
    h.xPelsPerMeter = pelsPerMeter;
    h.yPelsPerMeter = pelsPerMeter;
}

}  // namespace

std::string AboutMenuText()
{
    return "&About Orbel Vistrel...";
}

MainWindow::MainWindow(DialogControls& controls, Notifier& notifier, MainWindowHost& host,
                       CameraLink& link)
    : m_Controls(controls),
      m_Notifier(notifier),
      m_Host(host),
      m_Context{m_Settings, m_Window, m_Status, m_Aiming, controls, notifier, link}
{
    // Construction: no radio button checked until the settings are loaded.
    m_Settings.capture.m_PreviewCapture = -1;
    m_Settings.capture.m_FlashCapture = -1;
    m_Status.m_SubjectDistance.clear();
    m_LiveFrame = MakeFrame();
    m_CaptureFrame = MakeFrame();
}

MainWindow::~MainWindow()
{
    while (!m_Extensions.empty())
        m_Extensions.pop_back();
}

void MainWindow::AttachExtension(std::unique_ptr<MainWindowExtension> extension)
{
    if (extension)
        m_Extensions.push_back(std::move(extension));
}

// ---- Start-up ------------------------------------------------------------------------------

bool MainWindow::OnInitDialog()
{
    // The bring-up takes seconds, with the window already on the screen: the picture says why it
    // is empty.
    m_Controls.SetText(IDC_CAMERA_STARTING, CAMERA_STARTING_TEXT);
    m_Controls.Show(IDC_CAMERA_STARTING, true);
    UpdateMainWindowControls(m_Context);  // both radio groups unchecked, read-out empty
    m_Aiming.m_CtrlHeld = m_Aiming.m_ShiftHeld = 0;
    m_Aiming.m_KeyUpActive = m_Aiming.m_KeyDownActive = m_Aiming.m_KeyLeftActive = m_Aiming.m_KeyRightActive = 0;
    m_Aiming.m_KeyZoomInActive = m_Aiming.m_KeyZoomOutActive = 0;
    m_Host.AddAboutItem(AboutMenuText());
    m_Status.m_IrisManual = 0;
    for (ControlName slider : {IDC_RED_SLIDER, IDC_BLUE_SLIDER}) {
        m_Controls.SetRange(slider, -50, 50);
        m_Controls.SetPosition(slider, 0);
    }

    int screenWidth = 0;
    int screenHeight = 0;
    m_Host.GetScreenSize(&screenWidth, &screenHeight);
    LoadSettings(m_Settings, screenWidth, screenHeight);
    if (m_Settings.capture.m_FlashCapture == 0)
        m_Status.m_SubjectDistance = "NA";  // with the flash on, the bring-up fills it in
    RemoveStaleStillTemporaries(m_Settings.capture);
    TimingMark("settings loaded");
    m_Controls.SetText(IDC_BRIGHTNESS_GROUP, m_Settings.capture.m_FlashCapture == 1 ? "Flash Brightness" : "Live Brightness");
    UpdateMainWindowControls(m_Context);
    m_Host.MoveWindowTo(m_Settings.placement.m_WindowLeft, m_Settings.placement.m_WindowTop);
    // The saved position is the operator's until the station moves the window itself.
    NoteStationPosition();
    m_OperatorLeft = m_Settings.placement.m_WindowLeft;
    m_OperatorTop = m_Settings.placement.m_WindowTop;

    for (const ButtonImage& b : BUTTON_IMAGES)
        m_Window.*(b.member) = b.resource;
    m_Status.m_CameraType = 0;
    m_Window.m_PreviewInitPending = 1;

    const int up = BringUpCamera(true);
    if (up == 1) {
        m_Notifier.MessageBox(CAMERA_NOT_OPENED_TEXT, APPLICATION_NAME);
        m_Host.ExitProcess(1);
        return false;
    }
    if (up == 2) {
        m_Notifier.MessageBox("Camera not found, Close and restart application ", APPLICATION_NAME);
        m_Host.ExitProcess(2);
        return false;
    }
    TimingMark("camera up");
    ComputeFlashBand(m_Settings.camera, m_Status);
    // The first tick makes the preview and the next one reads the first frame. Both run as soon
    // as the event loop is free: nothing needs the 20 and 25 ms in between, which only delayed
    // the first live picture.
    m_Host.SetTimer(PREVIEW_FIRST_TICKS_MS);
    m_Window.m_PreviewInitPending = 1;
    return true;
}

int MainWindow::BringUpCamera(bool layout)
{
    m_Status.m_CameraType = 0;
    std::unique_ptr<CameraSwitchOn> on = std::move(m_SwitchedOn);
    if (!on)
        on = std::make_unique<CameraSwitchOn>(m_Context.link);
    if (!on->OpenResult().Ok())
        return 1;
    on->WaitSettled();
    TimingMark("camera settled");
    SetVideoMode(m_Context.link);
    m_Aiming.m_ButtonMoveActive = 0;
    Init_Camera(m_Context);
    if (layout) {
        LayoutForCrop();
    }
    DetectCameraType(m_Context);
    if (m_Status.m_CameraType == 0)
        DetectCameraType(m_Context);
    return m_Status.m_CameraType == 0 ? 2 : 0;
}

void MainWindow::LayoutForCrop()
{
    const int w = m_Settings.capture.m_CropWidth;
    const int h = m_Settings.capture.m_CropHeight;
    m_Host.LayOutAroundPicture(w, h);
    m_Host.ShowWindow(true);
    m_Host.SetTopmost();
    // A larger window, or a position saved on another screen, may reach past the screen's edge.
    NoteOperatorPosition();
    const WindowRect outer = m_Host.OuterRect();
    const WindowRect screen = m_Host.ScreenRect();
    const int left = KeepInside(outer.left, outer.width, screen.left, screen.left + screen.width);
    const int top = KeepInside(outer.top, outer.height, screen.top, screen.top + screen.height);
    if (left != outer.left || top != outer.top)
        m_Host.MoveWindowTo(left, top);
    NoteStationPosition();
    m_Host.InvalidateWindow();
}

// ---- Where the window is kept ----------------------------------------------------------------

void MainWindow::NoteOperatorPosition()
{
    const WindowRect outer = m_Host.OuterRect();
    if (!m_StationPlaced || outer.left != m_StationLeft || outer.top != m_StationTop) {
        m_OperatorLeft = outer.left;
        m_OperatorTop = outer.top;
    }
}

void MainWindow::NoteStationPosition()
{
    const WindowRect outer = m_Host.OuterRect();
    m_StationLeft = outer.left;
    m_StationTop = outer.top;
    m_StationPlaced = true;
}

bool MainWindow::SaveWithPosition()
{
    NoteOperatorPosition();
    const ::Status saved = SaveSettings(m_Settings, m_OperatorLeft, m_OperatorTop);
    if (!saved)
        std::fprintf(stderr, "%s: %s\n", ProgramName(), saved.message.c_str());
    return saved.Ok();
}

// ---- Close and the client protocol ---------------------------------------------------------

void MainWindow::ReadZoomAndSave()
{
    m_SavePending = false;
    if (m_Status.m_CameraLost == 0)  // a camera that is away cannot tell; the last position stays
        ReadZoomPosition(m_Context);
    if (!SaveWithPosition())
        std::fprintf(stderr, "%s: %s\n", ProgramName(), SETTINGS_NOT_SAVED_TEXT);
}

void MainWindow::OnDeferredSave()
{
    if (m_SavePending)
        ReadZoomAndSave();
}

void MainWindow::SaveNow()
{
    if (!m_Closed)
        ReadZoomAndSave();
}

void MainWindow::OnCloseRequest()
{
    if (m_Closed)
        return;
    if (m_Window.m_ControlsHidden == 1) {
        if (!m_Notifier.Ask(CLOSE_IN_REVIEW_TEXT, APPLICATION_NAME, CLOSE_IN_REVIEW_YES, CLOSE_IN_REVIEW_NO))
            return;
        if (m_Closed)  // closed while the question was open (a signal, a newly started station)
            return;
    }
    OnClose();
}

void MainWindow::OnClose()
{
    if (m_Closed)
        return;
    m_Closed = true;
    m_hHiddenBy = nullptr;          // closing: a client leaving now brings nothing back
    if (m_Status.m_CameraLost == 0)  // a camera that is away cannot tell; the last position stays
        ReadZoomPosition(m_Context);
    m_Context.link.CameraClose();
    m_SavePending = false;  // this save covers it
    const bool saved = SaveWithPosition();
    if (m_Window.m_hClientWnd != nullptr)
        m_Host.SendToClient(m_Window.m_hClientWnd, UM_STATION_CLOSED);
    if (!saved)
        m_Notifier.MessageBox(SETTINGS_NOT_SAVED_TEXT, APPLICATION_NAME);
    m_Host.EndDialog();
}

int32_t MainWindow::OnClientRegister(WindowHandle client)
{
    m_Window.m_hClientWnd = client;
    OutputToClipboard();
    m_Host.ShowStatus(CLIENT_REGISTERED_STATUS);
    return 0;
}

int32_t MainWindow::OnClientHide(WindowHandle from)
{
    m_hHiddenBy = from;
    OutputToClipboard();
    StopPreview();
    m_Host.ShowWindow(false);
    // Saved from the event loop: a flood of hides costs one save, and this answer waits for none.
    m_SavePending = true;
    if (!m_Host.DeferSave())
        ReadZoomAndSave();
    return 0;
}

int32_t MainWindow::OnClientShow()
{
    OutputToClipboard();
    ShowAfterHide();
    return 0;
}

void MainWindow::OutputToClipboard()
{
    m_Settings.capture.m_CaptureType = 0;
    if (m_SheetOpening)
        m_SheetOpening->settings.capture.m_CaptureType = 0;
}

void MainWindow::OnClientGone(WindowHandle client)
{
    if (m_Window.m_hClientWnd == client)
        m_Window.m_hClientWnd = nullptr;
    if (client != nullptr && m_hHiddenBy == client)
        ShowAfterHide();
}

void MainWindow::ShowAfterHide()
{
    m_hHiddenBy = nullptr;
    // While a still is under review (live controls hidden) the preview stays stopped, so the
    // still stays on screen; "Save" or "Don't Save" restarts it.
    if (m_Window.m_ControlsHidden != 1)
        StartPreview();
    m_Host.ShowWindow(true);
}

// ---- Preview -------------------------------------------------------------------------------

void MainWindow::OnTimer()
{
    m_Host.KillTimer();
    if (m_Window.m_PreviewInitPending == 1) {
        FillFrameHeader(m_Display.m_BitmapInfo, 0, 0);
        m_Display.m_pFrameBits = m_LiveFrame.empty() ? nullptr : m_LiveFrame.data();
        m_Host.CreatePreviewChild(m_Display.m_pFrameBits);
        FillFrameHeader(m_Window.m_CaptureBitmapInfo, FRAME_BYTES, 3782);
        m_Window.m_pCaptureBits = m_CaptureFrame.empty() ? nullptr : m_CaptureFrame.data();
        m_Window.m_PreviewInitPending = 0;
        TimingMark("preview child made");
        m_Host.SetTimer(PREVIEW_FIRST_TICKS_MS);
        return;
    }
    if (m_Status.m_CameraLost == 1) {
        TryReconnect();
        return;
    }
    // A frame that is not whole keeps the previous picture and says nothing of the camera (nor
    // does a buffer the link refuses); every other failure counts towards a lost camera. Without a
    // frame bitmap nothing is read at all.
    if (m_Display.m_pFrameBits != nullptr) {
        int count = 0;
        const ::Status read = m_Context.link.CameraReadFrame(m_Display.m_pFrameBits, FRAME_BYTES, &count);
        const bool failed = !read.Ok() && read.cause != Cause::BadFrame && read.cause != Cause::BadArgument;
        m_FailedReads = failed ? m_FailedReads + 1 : 0;
        if (read.Ok() && !m_FirstFrameRead) {
            m_FirstFrameRead = true;
            TimingMark("first frame read");
            m_Controls.Show(IDC_CAMERA_STARTING, false);
        }
        if (m_FailedReads >= CAMERA_LOST_READS) {
            CameraGone();
            return;
        }
    }
    m_Window.m_PreviewLive = 1;
    ShowPreviewTick();
    m_Host.SetTimer(PREVIEW_TICK_MS);
}

void MainWindow::ShowPreviewTick()
{
    const bool live = m_Window.m_PreviewLive == 1 && m_Status.m_CameraLost != 1;
    m_Host.TakePreviewFrame(live ? m_Display.m_pFrameBits : nullptr);
    m_Host.InvalidatePreview();
}

// ---- Camera gone and back --------------------------------------------------------------------

void MainWindow::CameraGone()
{
    std::fprintf(stderr, "%s: the camera stopped answering; looking for it every %d ms\n", ProgramName(),
                 CAMERA_RECONNECT_MS);
    m_Status.m_CameraLost = 1;
    m_Aiming.m_ButtonMoveActive = 0;
    m_FailedReads = 0;
    m_Controls.Show(IDC_CAMERA_STARTING, false);  // the picture says the camera is away instead
    m_Context.link.CameraClose();
    ShowPreviewTick();
    m_Host.SetTimer(CAMERA_RECONNECT_MS);
}

void MainWindow::TryReconnect()
{
    // The same bring-up as at start-up, with the operator's settings of this run; the model
    // found must be the one the station started with, as the pages and speeds depend on it.
    const int cameraType = m_Status.m_CameraType;
    const int up = BringUpCamera(false);
    if (up != 0 || m_Status.m_CameraType != cameraType) {
        m_Status.m_CameraType = cameraType;
        m_Context.link.CameraClose();
        m_Host.SetTimer(CAMERA_RECONNECT_MS);
        return;
    }
    std::fprintf(stderr, "%s: the camera is back\n", ProgramName());
    ComputeFlashBand(m_Settings.camera, m_Status);
    m_Status.m_CameraLost = 0;
    // A box that says it is away, open over a camera action the operator tried, goes.
    m_Notifier.CloseMessageBox(CAMERA_DISCONNECTED_TEXT);
    m_FailedReads = 0;
    ShowPreviewTick();
    m_Host.SetTimer(PREVIEW_TICK_MS);
}

int MainWindow::StartPreview()
{
    m_Context.link.CameraSetProperty(PROP_STREAM, 1, 4);
    m_Host.SetTimer(PREVIEW_TICK_MS);
    m_Window.m_PreviewLive = 1;
    return 1;
}

int MainWindow::StopPreview()
{
    m_Host.KillTimer();
    m_Window.m_PreviewLive = 0;
    m_Context.link.CameraSetProperty(PROP_STREAM, 0, 4);
    return 1;
}

Status MainWindow::ReadCaptureFrame()
{
    if (m_Window.m_pCaptureBits == nullptr)
        return Failure(Cause::NotNow, "no capture bitmap yet");
    int count = 0;
    return m_Context.link.CameraReadFrame(m_Window.m_pCaptureBits, FRAME_BYTES, &count);
}

// ---- Settings sheet ------------------------------------------------------------------------

void MainWindow::OnAdjust()
{
    if (m_Settings.m_SettingsLocked != 0) {
        m_Notifier.MessageBox(SETTINGS_LOCKED_TEXT, APPLICATION_NAME);
        return;
    }
    // A password set while the station runs (--set-password) counts from this press on. Each
    // press asks again; a cancelled prompt opens nothing.
    RefreshPassword(m_Settings);
    if (PasswordIsSet(m_Settings.m_Password) &&
        !m_Host.RunPasswordDialog(
            [this](const std::string& entered) { return PasswordMatches(m_Settings.m_Password, entered); }))
        return;
    if (!m_Host.SheetIsOpen()) {
        // Building the pages may move the window too (the Flesh Tones page makes room on the
        // left); none of these moves is the operator's.
        NoteOperatorPosition();
        m_SheetOpening = SheetOpening{m_Settings, m_Status.m_ApertureCode};
        m_Host.OpenSheet(CameraModelOf(m_Status.m_CameraType).autoPosition);
        PlaceSheet();
        NoteStationPosition();
    }
    m_Host.RaiseSheet();
}

void MainWindow::PlaceSheet()
{
    const WindowRect screen = m_Host.ScreenRect();
    const WindowRect sheet = m_Host.SheetRect();
    const WindowRect main = m_Host.OuterRect();
    const int right = screen.left + screen.width;
    const int bottom = screen.top + screen.height;
    // Both windows stay wholly on the main window's screen, frames included. The sheet goes on
    // the main window's left, tops aligned; without room there the main window moves right to
    // make room. On a screen too narrow for both side by side the main window goes to the
    // screen's left edge and the sheet to its right edge, over the column of controls rather
    // than over the picture.
    int left = KeepInside(main.left, main.width, screen.left, right);
    const int top = KeepInside(main.top, main.height, screen.top, bottom);
    int x = left - sheet.width;
    if (x < screen.left) {
        if (SHEET_SCREEN_MARGIN + sheet.width + main.width <= screen.width) {
            x = screen.left + SHEET_SCREEN_MARGIN;
            left = x + sheet.width;
        } else {
            left = screen.left;
            x = right - sheet.width;
        }
    }
    if (left != main.left || top != main.top)
        m_Host.MoveWindowTo(left, top);
    m_Host.MoveSheetTo(KeepInside(x, sheet.width, screen.left, right),
                       KeepInside(top, sheet.height, screen.top, bottom));
}

std::optional<MainWindow::SheetOpening> MainWindow::OnSheetClosed(bool kept)
{
    std::optional<SheetOpening> opening = std::move(m_SheetOpening);
    m_SheetOpening.reset();
    if (kept || !opening)
        return std::nullopt;
    const CaptureSettings left = m_Settings.capture;
    RestoreSheetSettings(m_Settings, opening->settings);
    if (left.m_CropWidth != m_Settings.capture.m_CropWidth || left.m_CropHeight != m_Settings.capture.m_CropHeight)
        LayoutForCrop();
    return opening;
}
