// Handlers of the "Flesh Tones" page: white balance, live and flash colour values, the flash
// colour correction, the pan/tilt/zoom speed and the page's defaults.
#include "tuning_pages/adjust_page.h"

#include <cstdint>
#include <string>

#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "platform/dialog_exchange.h"
#include "station/station_constants.h"
#include "station/station_window.h"
#include "tuning_pages/page_exchange.h"

using namespace tuning;

namespace {

// The live colour level automatic white balance starts from: the camera's neutral saturation.
constexpr int AUTO_WHITE_CHROMA_LEVEL = 72;
// The flash delay "Page Defaults" restores.
constexpr int DEFAULT_FLASH_DELAY = 500;
// Pixels between the main window's left edge and the screen edge after making room.
constexpr int SHEET_MARGIN = 2;

}  // namespace

// ---- The spins' table ---------------------------------------------------------------------

// What a step of each spin changes, and what it sends to the camera.
struct AdjustPage::SpinStep {
    const AdjustSpin& spin;
    int AdjustPage::*field;     // the page field bound to the spin's edit
    int CameraSettings::*member;  // the station member the value is stored in
    // The live offsets step from their fields, read from the edits first (the operator may have
    // typed a value); the other spins step from their positions.
    bool fromEdit;
    unsigned parameter;           // the controller parameter the value goes to; 0: stored only
    int CameraSettings::*lockGain;  // added to the value sent (the live offsets), or null
    int command;                  // the controller command that takes the parameter
};

namespace {

// In the order of ADJUST_SPINS.
const AdjustPage::SpinStep SPIN_STEPS[] = {
    {ADJUST_LIVE_RED, &AdjustPage::m_nLiveRed, &CameraSettings::m_RedPreviewOffset, true, PROP_PARAM1,
     &CameraSettings::m_RedLockGain, CMD_SET_RED},
    {ADJUST_LIVE_BLUE, &AdjustPage::m_nLiveBlue, &CameraSettings::m_BluePreviewOffset, true, PROP_PARAM2,
     &CameraSettings::m_BlueLockGain, CMD_SET_BLUE},
    {ADJUST_LIVE_COLOR, &AdjustPage::m_nLiveColor, &CameraSettings::m_ChromaLevel, false, PROP_PARAM1, nullptr,
     CMD_SET_COLOR},
    {ADJUST_FLASH_RED, &AdjustPage::m_nFlashRed, &CameraSettings::m_RedFlashOffset, false, 0, nullptr, 0},
    {ADJUST_FLASH_BLUE, &AdjustPage::m_nFlashBlue, &CameraSettings::m_BlueFlashOffset, false, 0, nullptr, 0},
    {ADJUST_FLASH_COLOR, &AdjustPage::m_nFlashColor, &CameraSettings::m_FlashChromaLevel, false, 0, nullptr, 0},
};

// Sends the value the settings `camera` hold for the spin of `step` (a live offset with its lock
// gain added) to the controller parameter and command of the step.
void SendSpinValue(CameraLink& link, const AdjustPage::SpinStep& step, const CameraSettings& camera)
{
    const int value = camera.*step.member;
    SetControllerParameter(link, step.parameter,
                           step.lockGain != nullptr ? WrappingSum(value, camera.*step.lockGain) : value);
    SendControllerCommand(link, step.command);
}

// Switches the camera's white balance to `mode` (AUTO_WHITE_BALANCE or MANUAL_WHITE_BALANCE) and
// waits for it to take the mode.
void SendWhiteBalance(CameraLink& link, int mode)
{
    if (mode == AUTO_WHITE_BALANCE) {
        SendControllerCommand(link, CMD_WHITE_AUTO);
        WaitMs(200);
    } else {
        SendControllerCommand(link, CMD_WHITE_MANUAL);
        WaitMs(50);
    }
}

}  // namespace

void SendLiveColorChanges(CameraLink& link, const CameraSettings& from, const CameraSettings& to)
{
    const bool whiteChanged = from.m_AutoWhite != to.m_AutoWhite;
    if (whiteChanged)
        SendWhiteBalance(link, to.m_AutoWhite);
    for (const AdjustPage::SpinStep& step : SPIN_STEPS) {
        if (step.parameter == 0)
            continue;  // a flash value, stored for the next flash still only
        const bool offset = step.lockGain != nullptr;
        // Under automatic white balance the camera keeps its own gains; back in manual it takes
        // the stored ones again.
        if (offset && to.m_AutoWhite == AUTO_WHITE_BALANCE)
            continue;
        const bool changed = from.*step.member != to.*step.member ||
                             (offset && (whiteChanged || from.*step.lockGain != to.*step.lockGain));
        if (changed)
            SendSpinValue(link, step, to);
    }
}

// ---- Camera gains --------------------------------------------------------------------------

namespace {

// One gain query, sent twice with its reply read each time; the second reply is the gain.
// `replyWaitMs` is the wait before the second reply.
int QueryGainTwice(CameraLink& link, int command, unsigned parameter, int replyWaitMs)
{
    SendControllerCommand(link, command);
    WaitMs(30);
    ReadControllerReply(link, parameter);
    WaitMs(30);
    SendControllerCommand(link, command);
    WaitMs(replyWaitMs);
    const int gain = ReadControllerReply(link, parameter);
    WaitMs(30);
    return gain;
}

}  // namespace

void ReadCameraGains(CameraStatus& status, CameraLink& link)
{
    status.m_CameraRedGain = static_cast<uint8_t>(QueryGainTwice(link, CMD_GET_RED, PROP_PARAM1, 300) & 0xFF);
    status.m_CameraBlueGain = static_cast<uint8_t>(QueryGainTwice(link, CMD_GET_BLUE, PROP_PARAM2, 150) & 0xFF);
}

// ---- Opening -------------------------------------------------------------------------------

AdjustPage::AdjustPage(StationSettings& settings, CameraStatus& status, DialogControls& controls,
                       WindowFrame* host, CameraLink& link)
    : m_Settings(settings), m_Status(status), m_Controls(controls), m_pHost(host), m_Link(link)
{
}

bool AdjustPage::OnInitDialog(int pageOuterWidth)
{
    for (const AdjustSpin& spin : ADJUST_SPINS)
        m_Controls.SetRange(spin.spinId, spin.minimum, spin.maximum);
    LoadAdjustPage();
    MakeRoomForSheet(pageOuterWidth);
    return true;
}

void AdjustPage::LoadAdjustPage()
{
    DialogControls& c = m_Controls;

    LoadSpin(FLASH_COLOR_ROW);
    LoadSpin(LIVE_COLOR_ROW);

    if (!CameraModelOf(m_Status.m_CameraType).colorSpins) {
        // The older models have no flash colour trims; their values stay stored but unshown.
        for (ControlName id :
             {ADJUST_FLASH_RED.spinId, ADJUST_FLASH_BLUE.spinId, ADJUST_LIVE_RED.spinId, ADJUST_LIVE_BLUE.spinId})
            c.Enable(id, false);
        m_nFlashRed = 0;
        m_nFlashBlue = 0;
        m_nLiveRed = 0;
        m_nLiveBlue = 0;
    } else {
        for (int row : {FLASH_RED_ROW, FLASH_BLUE_ROW, FLASH_COLOR_ROW, LIVE_RED_ROW, LIVE_BLUE_ROW, LIVE_COLOR_ROW})
            LoadSpin(row);
    }

    m_nFlashDelay = m_Settings.camera.m_FlashDelay;
    m_nPTZSpeed = m_Settings.camera.m_PTZSpeed;
    m_nWhiteBalance = m_Settings.camera.m_AutoWhite;

    // The live offsets exist only in manual white balance (on every camera type).
    if (m_Settings.camera.m_AutoWhite == AUTO_WHITE_BALANCE) {
        ClearLiveOffsets();
    } else {
        LoadSpin(LIVE_RED_ROW);
        c.Enable(ADJUST_LIVE_RED.spinId, true);
        LoadSpin(LIVE_BLUE_ROW);
        c.Enable(ADJUST_LIVE_BLUE.spinId, true);
    }

    m_nFlashCorrection = m_Settings.camera.m_FlashColorCorrection;
    DoDataExchange(DataDirection::ToControls);
}

void AdjustPage::MakeRoomForSheet(int pageOuterWidth)
{
    if (m_pHost == nullptr)
        return;
    const WindowRect main = m_pHost->OuterRect();
    if (main.left - pageOuterWidth < 0)
        m_pHost->MoveWindowTo(pageOuterWidth + SHEET_MARGIN, main.top);
}

void AdjustPage::DoDataExchange(DataDirection direction)
{
    DialogControls& c = m_Controls;
    ExchangeInt(c, IDC_ADJ_FLASH_RED_EDIT, m_nFlashRed, direction);
    ExchangeInt(c, IDC_ADJ_LIVE_BLUE_EDIT, m_nLiveBlue, direction);
    ExchangeInt(c, IDC_ADJ_LIVE_RED_EDIT, m_nLiveRed, direction);
    ExchangeInt(c, IDC_ADJ_LIVE_COLOR_EDIT, m_nLiveColor, direction);
    ExchangeInt(c, IDC_ADJ_FLASH_COLOR_EDIT, m_nFlashColor, direction);
    ExchangeInt(c, IDC_ADJ_FLASH_BLUE_EDIT, m_nFlashBlue, direction);
    ExchangeRadioGroup(c, {IDC_ADJ_SPEED_SLOW, IDC_ADJ_SPEED_MED, IDC_ADJ_SPEED_FAST}, m_nPTZSpeed, direction);
    ExchangeRadioGroup(c, {IDC_ADJ_AUTO_WHITE, IDC_ADJ_MANUAL_WHITE}, m_nWhiteBalance, direction);
    ExchangeRadioGroup(c, {IDC_ADJ_CORRECTION_DEFAULT, IDC_ADJ_CORRECTION_FLUORESCENT}, m_nFlashCorrection, direction);
}

// ---- Spins ---------------------------------------------------------------------------------
// Each step moves its spin by one unit within the spin's range and keeps the field, the spin, its
// edit and the station member equal, so the edit always shows what is stored.

void AdjustPage::ShowStep(const AdjustSpin& spin, int value)
{
    SetSpinPosition(m_Controls, spin.spinId, value);
    m_Controls.SetText(spin.editId, std::to_string(value));
}

void AdjustPage::LoadSpin(int row)
{
    const SpinStep& step = SPIN_STEPS[row];
    this->*step.field = m_Settings.camera.*step.member;
    SetSpinPosition(m_Controls, step.spin.spinId, this->*step.field);
}

void AdjustPage::OnSpinDelta(int row, int delta)
{
    const SpinStep& step = SPIN_STEPS[row];
    const AdjustSpin& spin = step.spin;
    int start = 0;
    if (step.fromEdit) {
        DoDataExchange(DataDirection::ToMembers);
        start = this->*step.field;
    } else {
        start = m_Controls.Position(spin.spinId);
    }
    const int value = StepWithin(start, delta, spin.minimum, spin.maximum);
    this->*step.field = value;
    m_Settings.camera.*step.member = value;
    ShowStep(spin, value);
    if (step.parameter != 0)
        SendSpinValue(m_Link, step, m_Settings.camera);
}

// ---- White balance -------------------------------------------------------------------------

void AdjustPage::ClearLiveOffsets()
{
    m_Settings.camera.m_RedPreviewOffset = 0;
    SetSpinPosition(m_Controls, ADJUST_LIVE_RED.spinId, 0);
    m_nLiveRed = 0;
    m_Controls.Enable(ADJUST_LIVE_RED.spinId, false);
    m_Settings.camera.m_BluePreviewOffset = 0;
    SetSpinPosition(m_Controls, ADJUST_LIVE_BLUE.spinId, 0);
    m_nLiveBlue = 0;
    m_Controls.Enable(ADJUST_LIVE_BLUE.spinId, false);
}

void AdjustPage::TakeAutoWhite()
{
    m_Settings.camera.m_AutoWhite = AUTO_WHITE_BALANCE;
    m_nWhiteBalance = AUTO_WHITE_BALANCE;
    SendWhiteBalance(m_Link, AUTO_WHITE_BALANCE);
    ClearLiveOffsets();
    // Stored only: the camera gets it with the next live colour programming or colour step.
    m_Settings.camera.m_ChromaLevel = AUTO_WHITE_CHROMA_LEVEL;
    SetSpinPosition(m_Controls, ADJUST_LIVE_COLOR.spinId, AUTO_WHITE_CHROMA_LEVEL);
    m_Controls.Enable(ADJUST_LIVE_COLOR.spinId, true);
}

void AdjustPage::SetAutoWhite()
{
    TakeAutoWhite();
    m_nLiveColor = AUTO_WHITE_CHROMA_LEVEL;
    DoDataExchange(DataDirection::ToControls);
}

void AdjustPage::SetManualWhite()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.camera.m_AutoWhite = MANUAL_WHITE_BALANCE;
    m_nWhiteBalance = MANUAL_WHITE_BALANCE;
    // Read while the camera still balances itself: the gains it reached become the base, so
    // that the current offsets reproduce them.
    ReadCameraGains(m_Status, m_Link);
    m_Settings.camera.m_RedLockGain = WrappingDifference(m_Status.m_CameraRedGain, m_nLiveRed);
    m_Settings.camera.m_BlueLockGain = WrappingDifference(m_Status.m_CameraBlueGain, m_nLiveBlue);
    SendWhiteBalance(m_Link, MANUAL_WHITE_BALANCE);
    m_Controls.Enable(ADJUST_LIVE_RED.spinId, true);
    m_Controls.Enable(ADJUST_LIVE_BLUE.spinId, true);
    DoDataExchange(DataDirection::ToControls);
}

// ---- Radio groups and defaults -------------------------------------------------------------

void AdjustPage::OnFlashCorrection(int correction)
{
    m_Settings.camera.m_FlashColorCorrection = correction;
    m_nFlashCorrection = correction;
    DoDataExchange(DataDirection::ToControls);
}

void AdjustPage::OnPtzSpeed(int speed)
{
    m_Settings.camera.m_PTZSpeed = speed;
    m_nPTZSpeed = speed;
}

void AdjustPage::ResetAdjustPage()
{
    DialogControls& c = m_Controls;
    TakeAutoWhite();
    m_nLiveRed = 0;
    m_nLiveBlue = 0;
    // The live colour shown and the one stored are both the administrator's default.
    m_nLiveColor = m_Settings.camera.m_DefaultChromaPreviewLevel;
    m_Settings.camera.m_ChromaLevel = m_Settings.camera.m_DefaultChromaPreviewLevel;
    SetSpinPosition(c, ADJUST_LIVE_COLOR.spinId, m_nLiveColor);
    WaitMs(100);

    m_Settings.camera.m_RedFlashOffset = m_Settings.camera.m_DefaultRedFlashOffset;
    m_Settings.camera.m_BlueFlashOffset = m_Settings.camera.m_DefaultBlueFlashOffset;
    m_Settings.camera.m_FlashChromaLevel = m_Settings.camera.m_DefaultChromaFlashLevel;
    SetSpinPosition(c, ADJUST_FLASH_RED.spinId, m_Settings.camera.m_RedFlashOffset);
    SetSpinPosition(c, ADJUST_FLASH_BLUE.spinId, m_Settings.camera.m_BlueFlashOffset);
    SetSpinPosition(c, ADJUST_FLASH_COLOR.spinId, m_Settings.camera.m_FlashChromaLevel);
    m_nFlashRed = m_Settings.camera.m_RedFlashOffset;
    m_nFlashBlue = m_Settings.camera.m_BlueFlashOffset;
    m_nFlashColor = m_Settings.camera.m_FlashChromaLevel;

    m_Settings.camera.m_FlashDelay = DEFAULT_FLASH_DELAY;
    m_nFlashDelay = DEFAULT_FLASH_DELAY;
    DoDataExchange(DataDirection::ToControls);
}
