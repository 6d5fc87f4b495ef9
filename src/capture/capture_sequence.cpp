// The capture sequence: camera preparation, the still, review and delivery.
#include "capture/capture_sequence.h"

#include <string>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_control/iris_flash.h"
#include "camera_link/camera_link.h"
#include "camera_link/camera_models.h"
#include "capture/capture_type_page.h"
#include "capture/file_naming.h"
#include "capture/still_processing.h"
#include "platform/imaging/imaging_kernel.h"
#include "platform/timing_trace.h"
#include "station/main_window_ids.h"
#include "station/station_constants.h"

namespace {

// Every camera property and command is a 4-byte value; results are not looked at.
void SetProperty(CameraLink& link, unsigned id, int value)
{
    link.CameraSetProperty(id, value, 4);
}

// The live controls, in the order they are shown or hidden.
constexpr ControlName LIVE_CONTROLS[] = {
    IDC_HOME,           IDC_ZOOM_GROUP,       IDC_ZOOM_IN,   IDC_ZOOM_OUT,
    IDC_PAN_TILT_GROUP, IDC_PAN_LEFT,         IDC_PAN_RIGHT, IDC_TILT_UP,
    IDC_TILT_DOWN,      IDC_BRIGHTNESS_GROUP, IDC_IRIS,      IDC_DARKER,
    IDC_DISTANCE_LABEL, IDC_DISTANCE,         IDC_CAPTURE,   IDC_USE_FLASH_GROUP,
    IDC_FLASH_OFF,      IDC_FLASH_ON,         IDC_ADJUST,    IDC_PREVIEW_CAPTURE_GROUP,
    IDC_PREVIEW_NO,     IDC_PREVIEW_YES,      IDC_FRAME,     IDC_FRAMING_OVERLAY,
};

// The review panel, hidden and shown in this order. The window's layout places it in the
// column right of the still, and "Save" and "Don't Save" side by side under the still.
constexpr ControlName PANEL_ORDER[] = {
    IDC_RED_SLIDER, IDC_BLUE_SLIDER, IDC_CORRECTION_GROUP, IDC_RED_EDIT,
    IDC_BLUE_EDIT,  IDC_RED_LABEL,   IDC_BLUE_LABEL,       IDC_CORRECTION_DEFAULT,
};

// The review sliders' range is -CORRECTION_LIMIT..CORRECTION_LIMIT (set up with the window), and
// so is what the value boxes take.
constexpr int CORRECTION_LIMIT = 50;
// Frames read for one still before the capture fails: a frame that is not whole is replaced by
// the next one.
constexpr int STILL_FRAME_ATTEMPTS = 4;

}  // namespace

// ---- Cursor ------------------------------------------------------------------------------------

// The busy cursor for the life of the scope (nested scopes share it).
class CaptureSequence::BusyScope {
public:
    explicit BusyScope(CaptureSequence& sequence) : m_Sequence(sequence)
    {
        if (m_Sequence.m_BusyDepth++ == 0)
            m_Sequence.m_Host.SetBusyCursor(true);
    }
    ~BusyScope()
    {
        if (--m_Sequence.m_BusyDepth == 0)
            m_Sequence.m_Host.SetBusyCursor(false);
    }

private:
    CaptureSequence& m_Sequence;
};

// The normal cursor while the operator is asked something in the middle of a busy step.
class CaptureSequence::IdleCursorScope {
public:
    explicit IdleCursorScope(CaptureSequence& sequence) : m_Sequence(sequence)
    {
        if (m_Sequence.m_BusyDepth > 0)
            m_Sequence.m_Host.SetBusyCursor(false);
    }
    ~IdleCursorScope()
    {
        if (m_Sequence.m_BusyDepth > 0)
            m_Sequence.m_Host.SetBusyCursor(true);
    }

private:
    CaptureSequence& m_Sequence;
};

class CaptureSequence::CursorFreeNotifier : public Notifier {
public:
    explicit CursorFreeNotifier(CaptureSequence& sequence) : m_Sequence(sequence) {}
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        IdleCursorScope idle(m_Sequence);
        m_Sequence.m_Context.notifier.MessageBox(text, caption);
    }
    void Beep(int frequency, int durationMs) override { m_Sequence.m_Context.notifier.Beep(frequency, durationMs); }
    bool CanAsk() const override { return m_Sequence.m_Context.notifier.CanAsk(); }
    bool Ask(const std::string& question, const std::string& caption, const std::string& yes,
             const std::string& no) override
    {
        IdleCursorScope idle(m_Sequence);
        return m_Sequence.m_Context.notifier.Ask(question, caption, yes, no);
    }

private:
    CaptureSequence& m_Sequence;
};

class CaptureSequence::CursorFreeOutputHost : public StillOutputHost {
public:
    explicit CursorFreeOutputHost(CaptureSequence& sequence) : m_Sequence(sequence) {}
    bool AskFileName(const std::string& folder, int captureType, std::string* name) override
    {
        if (m_Sequence.m_ChosenName) {
            *name = *m_Sequence.m_ChosenName;
            return true;
        }
        IdleCursorScope idle(m_Sequence);
        return m_Sequence.m_Host.AskFileName(folder, captureType, name);
    }

private:
    CaptureSequence& m_Sequence;
};

// ---- Life --------------------------------------------------------------------------------------

CaptureSequence::CaptureSequence(StationWindow& window, CaptureHost& host)
    : m_Window(window),
      m_Context(window.Context()),
      m_StillContext{m_Context.window, m_Context.settings.camera, m_Context.status, m_Context.settings.capture, m_Still},
      m_Controls(m_Context.controls),
      m_Host(host)
{
}

CaptureSequence::~CaptureSequence()
{
    ReleaseStillPixels(m_StillContext);
    FreeStill(m_StillContext);
}

bool CaptureSequence::InReview() const
{
    return m_Context.window.m_ControlsHidden == 1;
}

void CaptureSequence::SetOutputFile(const std::string& fileName, int captureType)
{
    m_OutputFile = fileName;
    m_OutputType = captureType;
}

// ---- Capture -----------------------------------------------------------------------------------

void CaptureSequence::OnCapture()
{
    if (m_Running || InReview())
        return;
    m_Delivered = false;
    if (CameraGoneSaysSo(m_Context))
        return;
    m_Running = true;
    TimingMark("capture");
    BusyScope busy(*this);
    ExchangeMainWindowData(m_Context, DataDirection::ToMembers);
    if (m_Context.settings.capture.m_FlashCapture == 1 && m_Context.status.m_CameraHasFlash == 0 && m_Context.status.m_NoFlashTold == 0) {
        // Told once per run; the still is taken all the same, as a whole frame.
        m_Context.status.m_NoFlashTold = 1;
        CursorFreeNotifier(*this).MessageBox(NO_FLASH_TEXT, APPLICATION_NAME);
    }
    m_Window.StopPreview();
    if (m_Context.settings.capture.m_FlashCapture == 0) {
        // The transfer mode of a still without flash.
        if (m_Context.settings.capture.m_LiveCapture == 1) {
            SetProperty(m_Context.link, PROP_COMPRESS, 1);
            SetProperty(m_Context.link, PROP_QUALITY, 100);
            WaitMs(150);
        } else if (m_Context.settings.capture.m_LiveCapture == 2) {
            SetProperty(m_Context.link, PROP_COMPRESS, 0);  // uncompressed transfer
            WaitMs(100);
        }
    }
    if (m_Context.settings.capture.m_FlashCapture == 1) {
        m_Context.status.m_IrisManual = 0;
        m_Controls.Enable(IDC_CAPTURE, false);
        // A stored level beyond 0..32 would be another controller command (100 + 40 is the
        // flash arming code), so only real flash levels are sent.
        const int level =
            m_Context.settings.camera.m_FlashIrisLevel < 0 ? 0 : (m_Context.settings.camera.m_FlashIrisLevel > FLASH_LEVEL_MAX ? FLASH_LEVEL_MAX : m_Context.settings.camera.m_FlashIrisLevel);
        SendControllerCommand(m_Context.link, CMD_FLASH_LEVEL + level);
        SetProperty(m_Context.link, PROP_COMPRESS, 0);
        WaitMs(600);
        ProgramFlashColor(m_Context);
        SendControllerCommand(m_Context.link, CMD_FLASH_ARM);
        WaitMs(300);
    }
    // The thread is held from here to the second StopPreview: no preview tick runs, so the frame
    // read here is the only one.
    m_Window.StartPreview();
    WaitMs(200);
    const bool frame = ReadStillFrame();
    TimingMark("capture: frame read");
    m_Window.StopPreview();
    WaitMs(100);
    if (!frame || CaptureStill() < 0) {
        m_Running = false;
        FailCapture();
        return;
    }
    if (m_Context.settings.capture.m_PreviewCapture == 1)
        ShowSaveChoice();
    if (m_Context.settings.capture.m_LiveCapture > 0 && m_Context.settings.capture.m_FlashCapture == 0)
        RestoreAfterCapture();
    m_Running = false;
}

int CaptureSequence::CaptureStill()
{
    WaitMs(125);
    if (!m_Host.OpenClipboard())
        m_Context.notifier.Beep(100, 500);
    if (ProcessStill(m_StillContext) < 0)
        return -1;
    TimingMark("capture: still processed");
    if (m_Context.settings.capture.m_PreviewCapture == 1) {
        const int red = RedCorrection(m_StillContext);
        const int blue = BlueCorrection(m_StillContext);
        m_Controls.SetPosition(IDC_RED_SLIDER, -red);
        m_Controls.SetPosition(IDC_BLUE_SLIDER, -blue);
        m_Controls.SetText(IDC_RED_EDIT, std::to_string(red));
        m_Controls.SetText(IDC_BLUE_EDIT, std::to_string(blue));
        ShowLiveControls(0);
    }
    m_Window.StopPreview();
    ApplyStillCorrection();
    if (m_Context.settings.capture.m_PreviewCapture == 0) {
        const bool delivered = Output();
        m_Window.StartPreview();
        ShowDeliveryStatus(delivered, delivered && SendStillReady());
        TimingMark("capture: still delivered");
    }
    if (m_Context.settings.capture.m_FlashCapture == 1 && m_Context.settings.capture.m_PreviewCapture == 0) {
        RestoreAfterCapture();
        m_Controls.Enable(IDC_CAPTURE, true);
    }
    return 1;
}

void CaptureSequence::FailCapture()
{
    CursorFreeNotifier(*this).MessageBox(FAILURE_TEXT, APPLICATION_NAME);
    if (onCaptureFailed) {
        onCaptureFailed();
        return;
    }
    m_Window.OnClose();
    m_Window.End().ExitProcess(1);
}

bool CaptureSequence::ReadStillFrame()
{
    for (int attempt = 0; attempt < STILL_FRAME_ATTEMPTS; ++attempt) {
        if (attempt > 0 && m_Context.settings.capture.m_FlashCapture == 1) {
            // The flash fired for the frame that was lost; arm it again for the next one.
            SendControllerCommand(m_Context.link, CMD_FLASH_ARM);
            WaitMs(300);
        }
        if (m_Window.ReadCaptureFrame().Ok())
            return true;
    }
    return false;
}

bool CaptureSequence::Output()
{
    CursorFreeNotifier notifier(*this);
    m_DeliveredTo.clear();
    if (!m_OutputFile.empty()) {
        m_Delivered = OutputStillTo(m_StillContext, notifier, m_OutputFile, m_OutputType).Ok();
        if (m_Delivered)
            m_DeliveredTo = m_OutputFile;
    } else {
        CursorFreeOutputHost host(*this);
        m_Delivered = OutputStill(m_StillContext, notifier, host, &m_DeliveredTo).Ok();
    }
    return m_Delivered;
}

bool CaptureSequence::SendStillReady()
{
    // Without a registered client the message goes nowhere. The send waits at most 5 s for the
    // client's answer (MainWindowHost), so a client that hangs cannot hang the station.
    if (m_Context.window.m_hClientWnd == nullptr)
        return false;
    m_Window.Client().SendToClient(m_Context.window.m_hClientWnd, UM_STILL_READY);
    return true;
}

void CaptureSequence::ShowDeliveryStatus(bool delivered, bool told)
{
    m_Window.Status().ShowStatus(delivered ? DeliveryStatusText(m_DeliveredTo, told) : STILL_NOT_SAVED_STATUS);
}

void CaptureSequence::ApplyStillCorrection()
{
    ::ApplyStillCorrection(m_StillContext);
    if (m_Context.settings.capture.m_PreviewCapture == 1 && ImageIsAllocated(m_Still.m_StillBitmap))
        m_Host.ShowStill(m_Still.m_StillBitmap);
}

void CaptureSequence::RestoreAfterCapture()
{
    const bool flash = m_Context.settings.capture.m_FlashCapture == 1;
    if (flash) {
        SendControllerCommand(m_Context.link, CMD_STATUS);
        WaitMs(100);
        SendControllerCommand(m_Context.link, CMD_FLASH_DISARM);
    }
    SetProperty(m_Context.link, PROP_STREAM, 0);
    SetProperty(m_Context.link, PROP_COMPRESS, 1);
    SetProperty(m_Context.link, PROP_QUALITY, 75);  // the live video's quality, not the "CompressionLevel" setting
    SetProperty(m_Context.link, PROP_STREAM, 1);
    if (flash) {
        WaitMs(100);
        ProgramLiveColor(m_Context);
    }
}

// ---- Review ------------------------------------------------------------------------------------

void CaptureSequence::ShowSaveChoice()
{
    m_Controls.Enable(IDC_FLASH_OFF, false);
    m_Controls.Enable(IDC_FLASH_ON, false);
    m_Controls.Show(IDC_CAPTURE, false);
    m_Controls.Show(IDC_DONT_SAVE, true);
    m_Controls.Show(IDC_SAVE, true);
}

void CaptureSequence::OnSaveStill()
{
    EndReview(true);
}

void CaptureSequence::OnDiscardStill()
{
    EndReview(false);
}

// A cancelled name leaves the review as it was: the still, its correction and the camera.
bool CaptureSequence::NameStill()
{
    m_ChosenName.reset();
    const CaptureSettings& capture = m_Context.settings.capture;
    const int type = capture.m_CaptureType;
    if (!m_OutputFile.empty() || capture.m_SaveFileType != 1 || (type != CAPTURE_JPG && type != CAPTURE_BMP))
        return true;
    std::string name;
    m_Running = true;  // the dialog is modal: a second Save or Don't Save waits for it
    const bool named = m_Host.AskFileName(capture.m_Path, type, &name);
    m_Running = false;
    if (named)
        m_ChosenName = name;
    return named;
}

void CaptureSequence::EndReview(bool save)
{
    if (m_Running || !InReview())
        return;
    if (save && !NameStill())
        return;
    m_Running = true;
    BusyScope busy(*this);
    ReleaseStillPixels(m_StillContext);
    if (m_Context.settings.capture.m_FlashCapture == 1)
        RestoreAfterCapture();
    const bool delivered = save && Output();
    m_ChosenName.reset();
    if (!save)
        FreeStill(m_StillContext);
    if (save)
        m_Host.RedrawWindow();
    m_Controls.Show(IDC_DONT_SAVE, false);
    m_Controls.Show(IDC_SAVE, false);
    m_Controls.Show(IDC_CAPTURE, true);
    const bool told = delivered && SendStillReady();
    m_Controls.Enable(IDC_FLASH_OFF, true);
    m_Controls.Enable(IDC_FLASH_ON, true);
    m_Controls.Enable(IDC_CAPTURE, true);
    ShowLiveControls(1);
    m_Host.ClearStill();
    m_Window.StartPreview();
    if (save)
        ShowDeliveryStatus(delivered, told);
    else
        m_Window.Status().ShowStatus(STILL_DISCARDED_STATUS);
    m_Running = false;
}

void CaptureSequence::ShowLiveControls(int show)
{
    m_Context.window.m_ControlsHidden = show == 0 ? 1 : 0;
    for (const ControlName id : LIVE_CONTROLS)
        m_Controls.Show(id, show == 1);
    if (show == 1) {
        for (const ControlName id : PANEL_ORDER)
            m_Controls.Show(id, false);
        return;
    }
    if (show != 0)
        return;
    const bool unlocked = m_Context.settings.capture.m_ColorCorrectionLock < 1;
    for (const ControlName id : {IDC_RED_SLIDER, IDC_BLUE_SLIDER, IDC_RED_EDIT, IDC_BLUE_EDIT, IDC_CORRECTION_DEFAULT})
        m_Controls.Enable(id, unlocked);
    for (const ControlName id : PANEL_ORDER)
        m_Controls.Show(id, true);
}

void CaptureSequence::OnCorrectionSlider(ControlName sliderId)
{
    if (!InReview())
        return;
    const bool red = sliderId == IDC_RED_SLIDER;
    if (!red && sliderId != IDC_BLUE_SLIDER)
        return;
    // The slider has -50 at the top: its position is minus the offset.
    const int8_t offset = static_cast<int8_t>(-m_Controls.Position(sliderId));
    m_Controls.SetText(red ? IDC_RED_EDIT : IDC_BLUE_EDIT, std::to_string(offset));
    (red ? RedCorrection(m_StillContext) : BlueCorrection(m_StillContext)) = offset;
    ApplyStillCorrection();
    UpdateMainWindowControls(m_Context);
}

void CaptureSequence::OnCorrectionEdited(ControlName editId)
{
    if (!InReview() || m_Context.settings.capture.m_ColorCorrectionLock >= 1)
        return;
    const bool red = editId == IDC_RED_EDIT;
    if (!red && editId != IDC_BLUE_EDIT)
        return;
    int offset = 0;
    if (!ParseWholeNumber(m_Controls.Text(editId), &offset) || offset < -CORRECTION_LIMIT || offset > CORRECTION_LIMIT)
        return;  // "-" on the way to "-20", or out of range: nothing applies
    (red ? RedCorrection(m_StillContext) : BlueCorrection(m_StillContext)) = static_cast<int8_t>(offset);
    m_Controls.SetPosition(red ? IDC_RED_SLIDER : IDC_BLUE_SLIDER, -offset);
    ApplyStillCorrection();
}

void CaptureSequence::OnCorrectionEditDone(ControlName editId)
{
    if (!InReview())
        return;
    if (editId == IDC_RED_EDIT)
        m_Controls.SetText(editId, std::to_string(RedCorrection(m_StillContext)));
    else if (editId == IDC_BLUE_EDIT)
        m_Controls.SetText(editId, std::to_string(BlueCorrection(m_StillContext)));
}

void CaptureSequence::OnCorrectionDefault()
{
    if (!InReview())
        return;
    RedCorrection(m_StillContext) = 0;
    BlueCorrection(m_StillContext) = 0;
    m_Controls.SetPosition(IDC_RED_SLIDER, 0);
    m_Controls.SetPosition(IDC_BLUE_SLIDER, 0);
    m_Controls.SetText(IDC_RED_EDIT, "0");
    m_Controls.SetText(IDC_BLUE_EDIT, "0");
    ApplyStillCorrection();
}

void CaptureSequence::OnPreviewCaptureChoice()
{
    ExchangeMainWindowData(m_Context, DataDirection::ToMembers);
    m_Controls.SetFocus(IDC_TILT_UP);
}
