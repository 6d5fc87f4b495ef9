// Handlers of the "Advanced" page: sharpness levels, locks, focus, live capture speed, fine zoom
// and the page's defaults.
#include "tuning_pages/advanced_page.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "platform/dialog_exchange.h"
#include "tuning_pages/page_exchange.h"
#include "tuning_pages/tuning_page_ids.h"

using namespace tuning;

namespace {

// ---- Tables --------------------------------------------------------------------------------

// Aperture codes the "Before Capture" up-down sends; indexed by level 0..4.
constexpr int STEP_APERTURE_CODES[] = {0x90, 0x97, 0x95, 0x93, 0x91};

// ---- Levels --------------------------------------------------------------------------------

// What opening the page makes of a level outside the page's range. Opening takes "Before
// Capture" level 0 for out of range too.
constexpr int OPEN_SHARPNESS = 1;
constexpr int OPEN_APERTURE = 3;
constexpr int OPEN_APERTURE_MIN = 1;
// What "Page Defaults" makes of an administrator's default outside the page's range: the
// corrections the settings store applies to the current values at load.
constexpr int DEFAULT_SHARPNESS_FALLBACK = 2;
constexpr int DEFAULT_APERTURE_FALLBACK = 3;

constexpr int DEFAULT_BRIGHTNESS = 124;
constexpr int DEFAULT_CONTRAST = 64;
// The zoom position travels as an unsigned 16-bit parameter.
constexpr int ZOOM_PARAMETER_MAX = 0xFFFF;

bool Within(int value, int minimum, int maximum)
{
    return value >= minimum && value <= maximum;
}

// The focus mode of the setting `autoFocus` (1: auto focus) to the camera.
void SendFocusMode(CameraLink& link, int autoFocus)
{
    SendControllerCommand(link, autoFocus == 1 ? CMD_FOCUS_AUTO : CMD_FOCUS_MANUAL);
}

// One picture level (brightness, contrast, an aperture code) to the controller, without pauses.
void SendLevel(CameraLink& link, int command, int value)
{
    SetControllerParameter(link, PROP_PARAM1, value);
    SendControllerCommand(link, command);
}

}  // namespace

int StepApertureCode(int level)
{
    return STEP_APERTURE_CODES[std::clamp(level, 0, static_cast<int>(std::size(STEP_APERTURE_CODES)) - 1)];
}

int DefaultApertureCode(int level)
{
    return ApertureCode(level);
}

void SendPictureChanges(CameraLink& link, CameraStatus& status, const CameraSettings& from, const CameraSettings& to,
                        int apertureCode)
{
    if (from.m_AutoFocus != to.m_AutoFocus)
        SendFocusMode(link, to.m_AutoFocus);
    if (from.m_Brightness != to.m_Brightness)
        SendLevel(link, CMD_SET_BRIGHTNESS, to.m_Brightness);
    if (from.m_Contrast != to.m_Contrast)
        SendLevel(link, CMD_SET_CONTRAST, to.m_Contrast);
    if (apertureCode != 0 && apertureCode != status.m_ApertureCode) {
        SendLevel(link, CMD_SET_APERTURE, apertureCode);
        status.m_ApertureCode = apertureCode;
    }
}

// ---- Opening -------------------------------------------------------------------------------

AdvancedPage::AdvancedPage(StationSettings& settings, CameraStatus& status, DialogControls& controls, CameraLink& link)
    : m_Settings(settings), m_Status(status), m_Controls(controls), m_Link(link)
{
}

bool AdvancedPage::OnInitDialog()
{
    InitializeControls();
    ReadZoom();
    return true;
}

void AdvancedPage::InitializeControls()
{
    DialogControls& c = m_Controls;
    c.SetRange(IDC_ADV_AFTER_SPIN, 0, AFTER_CAPTURE_MAX);
    c.SetRange(IDC_ADV_BEFORE_SPIN, 0, BEFORE_CAPTURE_MAX);
    // Silent corrections; the camera is not told of the aperture level taken here.
    if (!Within(m_Settings.camera.m_Sharpness, 0, AFTER_CAPTURE_MAX))
        m_Settings.camera.m_Sharpness = OPEN_SHARPNESS;
    if (!Within(m_Settings.camera.m_Aperature, OPEN_APERTURE_MIN, BEFORE_CAPTURE_MAX))
        m_Settings.camera.m_Aperature = OPEN_APERTURE;
    m_BeforeText = m_Settings.camera.m_Aperature;
    m_AfterText = m_Settings.camera.m_Sharpness;
    SetSpinPosition(c, IDC_ADV_BEFORE_SPIN, m_BeforeText);
    SetSpinPosition(c, IDC_ADV_AFTER_SPIN, m_AfterText);

    SendFocusMode(m_Link, m_Settings.camera.m_AutoFocus);
    m_FocusRadio = m_Settings.camera.m_AutoFocus == 1 ? 0 : 1;

    m_SpeedRadio = m_Settings.capture.m_LiveCapture;
    m_LockZoomCheck = m_Settings.camera.m_LockZoom;
    m_LockIrisCheck = m_Settings.camera.m_LockIris;
    m_LockColorCheck = m_Settings.capture.m_ColorCorrectionLock;
    DoDataExchange(DataDirection::ToControls);
}

void AdvancedPage::ReadZoom()
{
    SetControllerParameter(m_Link, PROP_PARAM1, 0);
    WaitMs(100);
    SendControllerCommand(m_Link, CMD_GET_ZOOM);
    WaitMs(250);
    m_ZoomPos = ReadControllerReply(m_Link, PROP_PARAM1);
    DoDataExchange(DataDirection::ToControls);
}

void AdvancedPage::DoDataExchange(DataDirection direction)
{
    DialogControls& c = m_Controls;
    ExchangeRadioGroup(c, {IDC_ADV_AUTO_FOCUS, IDC_ADV_MANUAL_FOCUS}, m_FocusRadio, direction);
    ExchangeRadioGroup(c, {IDC_ADV_SPEED_FASTEST, IDC_ADV_SPEED_MED, IDC_ADV_SPEED_BEST}, m_SpeedRadio, direction);
    ExchangeInt(c, IDC_ADV_AFTER_EDIT, m_AfterText, direction);
    ExchangeInt(c, IDC_ADV_BEFORE_EDIT, m_BeforeText, direction);
    ExchangeCheck(c, IDC_ADV_LOCK_IRIS, m_LockIrisCheck, direction);
    ExchangeCheck(c, IDC_ADV_LOCK_ZOOM, m_LockZoomCheck, direction);
    ExchangeCheck(c, IDC_ADV_LOCK_COLOR, m_LockColorCheck, direction);
}

// ---- Focus, speed, locks -------------------------------------------------------------------

void AdvancedPage::OnAutoFocus()
{
    SendControllerCommand(m_Link, CMD_FOCUS_AUTO);
    m_Settings.camera.m_AutoFocus = 1;
    m_FocusRadio = 0;
}

void AdvancedPage::OnManualFocus()
{
    SendControllerCommand(m_Link, CMD_FOCUS_MANUAL);
    m_Settings.camera.m_AutoFocus = 0;
    m_FocusRadio = 1;
}

void AdvancedPage::OnLiveCapture(int speed)
{
    m_Settings.capture.m_LiveCapture = speed;
    DoDataExchange(DataDirection::ToMembers);
}

void AdvancedPage::OnLockIris()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.camera.m_LockIris = m_LockIrisCheck != 0 ? 1 : 0;
}

void AdvancedPage::OnLockZoom()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.camera.m_LockZoom = m_LockZoomCheck != 0 ? 1 : 0;
}

void AdvancedPage::OnLockColor()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.capture.m_ColorCorrectionLock = m_LockColorCheck;
}

// ---- Levels --------------------------------------------------------------------------------

void AdvancedPage::OnDeltaBefore(int delta)
{
    m_Settings.camera.m_Aperature = StepWithin(m_Settings.camera.m_Aperature, delta, 0, BEFORE_CAPTURE_MAX);
    m_BeforeText = m_Settings.camera.m_Aperature;
    SetSpinPosition(m_Controls, IDC_ADV_BEFORE_SPIN, m_Settings.camera.m_Aperature);
    m_Status.m_ApertureCode = StepApertureCode(m_Settings.camera.m_Aperature);
    SetControllerParameter(m_Link, PROP_PARAM1, m_Status.m_ApertureCode);
    WaitMs(20);
    SendControllerCommand(m_Link, CMD_SET_APERTURE);
    WaitMs(20);
}

void AdvancedPage::OnDeltaAfter(int delta)
{
    // Applied to the next still by its processing; the camera is not involved.
    m_Settings.camera.m_Sharpness = StepWithin(m_Settings.camera.m_Sharpness, delta, 0, AFTER_CAPTURE_MAX);
    m_AfterText = m_Settings.camera.m_Sharpness;
    SetSpinPosition(m_Controls, IDC_ADV_AFTER_SPIN, m_Settings.camera.m_Sharpness);
}

void AdvancedPage::OnHScroll()
{
    DoDataExchange(DataDirection::ToControls);
}

// ---- Fine zoom -----------------------------------------------------------------------------

void AdvancedPage::OnFineZoomIn()
{
    FineZoom(FINE_ZOOM_STEP);
}

void AdvancedPage::OnFineZoomOut()
{
    FineZoom(-FINE_ZOOM_STEP);
}

void AdvancedPage::FineZoom(int by)
{
    // From where the camera is now, so the operator's own zooming since the last read counts.
    // The administrator's page is not bound by Lock Zoom. The position is kept to what the
    // 16-bit parameter carries: below 0 it would wrap to the far end of the zoom.
    ReadZoom();
    const int64_t wanted = static_cast<int64_t>(m_ZoomPos) + by;
    const int position = static_cast<int>(std::clamp<int64_t>(wanted, 0, ZOOM_PARAMETER_MAX));
    m_ZoomPos = position;
    m_Settings.camera.m_ZoomAutoPosition = position;
    SetControllerParameter(m_Link, PROP_PARAM1, position);
    SendControllerCommand(m_Link, CMD_ZOOM_TO);
}

// ---- Defaults ------------------------------------------------------------------------------

void AdvancedPage::OnPageDefaults()
{
    DialogControls& c = m_Controls;
    // No pauses between the commands.
    m_Settings.camera.m_Brightness = DEFAULT_BRIGHTNESS;
    SendLevel(m_Link, CMD_SET_BRIGHTNESS, m_Settings.camera.m_Brightness);
    m_Settings.camera.m_Contrast = DEFAULT_CONTRAST;
    SendLevel(m_Link, CMD_SET_CONTRAST, m_Settings.camera.m_Contrast);

    m_Settings.camera.m_Sharpness = Within(m_Settings.camera.m_DefaultSharpness, 0, AFTER_CAPTURE_MAX)
                                        ? m_Settings.camera.m_DefaultSharpness
                                        : DEFAULT_SHARPNESS_FALLBACK;
    m_AfterText = m_Settings.camera.m_Sharpness;
    SetSpinPosition(c, IDC_ADV_AFTER_SPIN, m_Settings.camera.m_Sharpness);

    m_Settings.camera.m_Aperature = Within(m_Settings.camera.m_DefaultAperature, 0, BEFORE_CAPTURE_MAX)
                                        ? m_Settings.camera.m_DefaultAperature
                                        : DEFAULT_APERTURE_FALLBACK;
    m_BeforeText = m_Settings.camera.m_Aperature;
    SetSpinPosition(c, IDC_ADV_BEFORE_SPIN, m_Settings.camera.m_Aperature);
    m_Status.m_ApertureCode = DefaultApertureCode(m_Settings.camera.m_Aperature);
    SendLevel(m_Link, CMD_SET_APERTURE, m_Status.m_ApertureCode);

    DoDataExchange(DataDirection::ToControls);
}
