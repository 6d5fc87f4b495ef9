// Handlers of the "Flesh Tones" page: white balance, live and flash colour values, the flash
// colour correction, the pan/tilt/zoom speed and the page's defaults.
#include "tuning_pages/adjust_page.h"

#include <cstdint>
#include <string>

#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "platform/dialog_exchange.h"
#include "station/station_constants.h"
#include "station/station_window.h"
#include "tuning_pages/page_exchange.h"

using namespace tuning;

namespace {

// Camera types below this start with the red and blue spins disabled.
constexpr int FIRST_TYPE_WITH_COLOR_SPINS = 3;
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
    int StationState::*member;  // the station member the value is stored in
    // The live offsets step from their fields, read from the edits first (the operator may have
    // typed a value); the other spins step from their positions.
    bool fromEdit;
    unsigned parameter;           // the controller parameter the value goes to; 0: stored only
    int StationState::*lockGain;  // added to the value sent (the live offsets), or null
    int command;                  // the controller command that takes the parameter
};

namespace {

// In the order of ADJUST_SPINS.
const AdjustPage::SpinStep SPIN_STEPS[] = {
    {ADJUST_LIVE_RED, &AdjustPage::m_nLiveRed, &StationState::m_RedPreviewOffset, true, PROP_PARAM1,
     &StationState::m_RedLockGain, CMD_SET_RED},
    {ADJUST_LIVE_BLUE, &AdjustPage::m_nLiveBlue, &StationState::m_BluePreviewOffset, true, PROP_PARAM2,
     &StationState::m_BlueLockGain, CMD_SET_BLUE},
    {ADJUST_LIVE_COLOR, &AdjustPage::m_nLiveColor, &StationState::m_ChromaLevel, false, PROP_PARAM1, nullptr,
     CMD_SET_COLOR},
    {ADJUST_FLASH_RED, &AdjustPage::m_nFlashRed, &StationState::m_RedFlashOffset, false, 0, nullptr, 0},
    {ADJUST_FLASH_BLUE, &AdjustPage::m_nFlashBlue, &StationState::m_BlueFlashOffset, false, 0, nullptr, 0},
    {ADJUST_FLASH_COLOR, &AdjustPage::m_nFlashColor, &StationState::m_FlashChromaLevel, false, 0, nullptr, 0},
};

}  // namespace

// ---- Camera gains --------------------------------------------------------------------------

namespace {

// One gain query, sent twice with its reply read each time; the second reply is the gain.
// `replyWaitMs` is the wait before the second reply.
int QueryGainTwice(int command, unsigned parameter, int replyWaitMs)
{
    SendControllerCommand(command);
    WaitMs(30);
    ReadControllerReply(parameter);
    WaitMs(30);
    SendControllerCommand(command);
    WaitMs(replyWaitMs);
    const int gain = ReadControllerReply(parameter);
    WaitMs(30);
    return gain;
}

}  // namespace

void ReadCameraGains(StationState& state)
{
    state.m_CameraRedGain = static_cast<uint8_t>(QueryGainTwice(CMD_GET_RED, PROP_PARAM1, 300) & 0xFF);
    state.m_CameraBlueGain = static_cast<uint8_t>(QueryGainTwice(CMD_GET_BLUE, PROP_PARAM2, 150) & 0xFF);
}

// ---- Opening -------------------------------------------------------------------------------

AdjustPage::AdjustPage(StationState& state, DialogControls& controls, MainWindowHost* host)
    : m_State(state), m_Controls(controls), m_pHost(host)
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
    StationState& s = m_State;
    DialogControls& c = m_Controls;

    LoadSpin(FLASH_COLOR_ROW);
    LoadSpin(LIVE_COLOR_ROW);

    if (s.m_CameraType < FIRST_TYPE_WITH_COLOR_SPINS) {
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

    m_nFlashDelay = s.m_FlashDelay;
    m_nPTZSpeed = s.m_PTZSpeed;
    m_nWhiteBalance = s.m_AutoWhite;

    // The live offsets exist only in manual white balance (on every camera type).
    if (s.m_AutoWhite == AUTO_WHITE_BALANCE) {
        ClearLiveOffsets();
    } else {
        LoadSpin(LIVE_RED_ROW);
        c.Enable(ADJUST_LIVE_RED.spinId, true);
        LoadSpin(LIVE_BLUE_ROW);
        c.Enable(ADJUST_LIVE_BLUE.spinId, true);
    }

    m_nFlashCorrection = s.m_FlashColorCorrection;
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
    this->*step.field = m_State.*step.member;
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
    m_State.*step.member = value;
    ShowStep(spin, value);
    if (step.parameter != 0) {
        const int lockGain = step.lockGain != nullptr ? m_State.*step.lockGain : 0;
        SetControllerParameter(step.parameter, step.lockGain != nullptr ? WrappingSum(value, lockGain) : value);
        SendControllerCommand(step.command);
    }
}

// ---- White balance -------------------------------------------------------------------------

void AdjustPage::ClearLiveOffsets()
{
    m_State.m_RedPreviewOffset = 0;
    SetSpinPosition(m_Controls, ADJUST_LIVE_RED.spinId, 0);
    m_nLiveRed = 0;
    m_Controls.Enable(ADJUST_LIVE_RED.spinId, false);
    m_State.m_BluePreviewOffset = 0;
    SetSpinPosition(m_Controls, ADJUST_LIVE_BLUE.spinId, 0);
    m_nLiveBlue = 0;
    m_Controls.Enable(ADJUST_LIVE_BLUE.spinId, false);
}

void AdjustPage::TakeAutoWhite()
{
    m_State.m_AutoWhite = AUTO_WHITE_BALANCE;
    m_nWhiteBalance = AUTO_WHITE_BALANCE;
    SendControllerCommand(CMD_WHITE_AUTO);
    WaitMs(200);
    ClearLiveOffsets();
    // Stored only: the camera gets it with the next live colour programming or colour step.
    m_State.m_ChromaLevel = AUTO_WHITE_CHROMA_LEVEL;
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
    StationState& s = m_State;
    DoDataExchange(DataDirection::ToMembers);
    s.m_AutoWhite = MANUAL_WHITE_BALANCE;
    m_nWhiteBalance = MANUAL_WHITE_BALANCE;
    // Read while the camera still balances itself: the gains it reached become the base, so
    // that the current offsets reproduce them.
    ReadCameraGains(s);
    s.m_RedLockGain = WrappingDifference(s.m_CameraRedGain, m_nLiveRed);
    s.m_BlueLockGain = WrappingDifference(s.m_CameraBlueGain, m_nLiveBlue);
    SendControllerCommand(CMD_WHITE_MANUAL);
    WaitMs(50);
    m_Controls.Enable(ADJUST_LIVE_RED.spinId, true);
    m_Controls.Enable(ADJUST_LIVE_BLUE.spinId, true);
    DoDataExchange(DataDirection::ToControls);
}

// ---- Radio groups and defaults -------------------------------------------------------------

void AdjustPage::OnFlashCorrection(int correction)
{
    m_State.m_FlashColorCorrection = correction;
    m_nFlashCorrection = correction;
    DoDataExchange(DataDirection::ToControls);
}

void AdjustPage::OnPtzSpeed(int speed)
{
    m_State.m_PTZSpeed = speed;
    m_nPTZSpeed = speed;
}

void AdjustPage::ResetAdjustPage()
{
    StationState& s = m_State;
    DialogControls& c = m_Controls;
    TakeAutoWhite();
    m_nLiveRed = 0;
    m_nLiveBlue = 0;
    // The live colour shown and the one stored are both the administrator's default.
    m_nLiveColor = s.m_DefaultChromaPreviewLevel;
    s.m_ChromaLevel = s.m_DefaultChromaPreviewLevel;
    SetSpinPosition(c, ADJUST_LIVE_COLOR.spinId, m_nLiveColor);
    WaitMs(100);

    s.m_RedFlashOffset = s.m_DefaultRedFlashOffset;
    s.m_BlueFlashOffset = s.m_DefaultBlueFlashOffset;
    s.m_FlashChromaLevel = s.m_DefaultChromaFlashLevel;
    SetSpinPosition(c, ADJUST_FLASH_RED.spinId, s.m_RedFlashOffset);
    SetSpinPosition(c, ADJUST_FLASH_BLUE.spinId, s.m_BlueFlashOffset);
    SetSpinPosition(c, ADJUST_FLASH_COLOR.spinId, s.m_FlashChromaLevel);
    m_nFlashRed = s.m_RedFlashOffset;
    m_nFlashBlue = s.m_BlueFlashOffset;
    m_nFlashColor = s.m_FlashChromaLevel;

    s.m_FlashDelay = DEFAULT_FLASH_DELAY;
    m_nFlashDelay = DEFAULT_FLASH_DELAY;
    DoDataExchange(DataDirection::ToControls);
}
