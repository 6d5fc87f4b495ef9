// The handler logic of the "Flesh Tones" page: live white balance and red, blue and
// colour for the camera, the flash colour values the next flash still uses, the flash colour
// correction and the pan/tilt/zoom speed. It works on the settings, the camera's status and
// the page's controls by name; the Qt page (prop_adjust.h) forwards its widgets' signals here.
#pragma once

#include "platform/dialog_controls.h"
#include "station/session_state.h"
#include "station/station_settings.h"
#include "tuning_pages/tuning_page_ids.h"

class CameraLink;
class WindowFrame;

// Reads the camera's current red and blue gains into m_CameraRedGain and m_CameraBlueGain (low
// bytes). Each query is sent twice and only the second answer is used, as with the model query.
// Blocks for 630 ms of waits.
void ReadCameraGains(CameraStatus& status, CameraLink& link);

// Sends the camera the live white balance, red, blue and colour of `to` as the page sends them,
// each that differs from `from` (the settings the camera's values came from): how a Cancel of the
// settings sheet gives the camera back the live values it had.
void SendLiveColorChanges(CameraLink& link, const CameraSettings& from, const CameraSettings& to);

// A spin and the edit that shows its value, with the spin's range.
struct AdjustSpin {
    ControlName spinId;
    ControlName editId;
    int minimum;
    int maximum;
};

// The six spins of the page, in the order their ranges are set.
constexpr AdjustSpin ADJUST_LIVE_RED = {IDC_ADJ_LIVE_RED_SPIN, IDC_ADJ_LIVE_RED_EDIT, -25, 25};
constexpr AdjustSpin ADJUST_LIVE_BLUE = {IDC_ADJ_LIVE_BLUE_SPIN, IDC_ADJ_LIVE_BLUE_EDIT, -25, 25};
constexpr AdjustSpin ADJUST_LIVE_COLOR = {IDC_ADJ_LIVE_COLOR_SPIN, IDC_ADJ_LIVE_COLOR_EDIT, 20, 100};
constexpr AdjustSpin ADJUST_FLASH_RED = {IDC_ADJ_FLASH_RED_SPIN, IDC_ADJ_FLASH_RED_EDIT, -25, 25};
constexpr AdjustSpin ADJUST_FLASH_BLUE = {IDC_ADJ_FLASH_BLUE_SPIN, IDC_ADJ_FLASH_BLUE_EDIT, -25, 50};
constexpr AdjustSpin ADJUST_FLASH_COLOR = {IDC_ADJ_FLASH_COLOR_SPIN, IDC_ADJ_FLASH_COLOR_EDIT, 20, 100};
// Rows of ADJUST_SPINS.
enum AdjustSpinRow { LIVE_RED_ROW, LIVE_BLUE_ROW, LIVE_COLOR_ROW, FLASH_RED_ROW, FLASH_BLUE_ROW, FLASH_COLOR_ROW };
constexpr AdjustSpin ADJUST_SPINS[] = {ADJUST_LIVE_RED,  ADJUST_LIVE_BLUE,  ADJUST_LIVE_COLOR,
                                       ADJUST_FLASH_RED, ADJUST_FLASH_BLUE, ADJUST_FLASH_COLOR};

class AdjustPage {
public:
    // `host` gives the main window's rectangle for MakeRoomForSheet; null leaves it in place.
    // Gains and white balance go to the camera through `link`.
    AdjustPage(StationSettings& settings, CameraStatus& status, DialogControls& controls, WindowFrame* host, CameraLink& link);

    // The page opens: spin ranges, LoadAdjustPage, MakeRoomForSheet. `pageOuterWidth` is the
    // page's outer width in pixels. Returns true (focus to the first control).
    bool OnInitDialog(int pageOuterWidth);
    void LoadAdjustPage();
    // Moves the main window right when the sheet would not fit on its left.
    void MakeRoomForSheet(int pageOuterWidth);
    void DoDataExchange(DataDirection direction);

    // Spin notifications with the step each proposes (negative: down). The live red and blue
    // steps go to the camera at once; the flash values are only stored for the next flash still.
    void OnDeltaLiveRed(int delta) { OnSpinDelta(LIVE_RED_ROW, delta); }
    void OnDeltaLiveBlue(int delta) { OnSpinDelta(LIVE_BLUE_ROW, delta); }
    void OnDeltaLiveColor(int delta) { OnSpinDelta(LIVE_COLOR_ROW, delta); }
    void OnDeltaFlashRed(int delta) { OnSpinDelta(FLASH_RED_ROW, delta); }
    void OnDeltaFlashBlue(int delta) { OnSpinDelta(FLASH_BLUE_ROW, delta); }
    void OnDeltaFlashColor(int delta) { OnSpinDelta(FLASH_COLOR_ROW, delta); }

    // "Auto White": the camera balances itself; live offsets 0 and their spins disabled.
    void SetAutoWhite();
    // "Manual": the gains the camera has reached become the base of the live offsets.
    void SetManualWhite();
    // "Default" (0) / "Fluorescent" (1).
    void OnFlashCorrection(int correction);
    // "Slow" (0) / "Med" (1) / "Fast" (2): used by the next pan, tilt or zoom movement.
    void OnPtzSpeed(int speed);
    // "Page Defaults".
    void ResetAdjustPage();

    // The page's fields, bound to its controls by DoDataExchange. Radio values are -1 until the
    // page opens.
    int m_nWhiteBalance = -1;     // radio group IDC_ADJ_AUTO_WHITE
    int m_nPTZSpeed = -1;         // radio group IDC_ADJ_SPEED_SLOW
    int m_nFlashDelay = 0;        // copy of m_FlashDelay; no control shows it
    int m_nFlashRed = 0;          // edit IDC_ADJ_FLASH_RED_EDIT
    int m_nLiveBlue = 0;          // edit IDC_ADJ_LIVE_BLUE_EDIT
    int m_nLiveRed = 0;           // edit IDC_ADJ_LIVE_RED_EDIT
    int m_nLiveColor = 0;         // edit IDC_ADJ_LIVE_COLOR_EDIT
    int m_nFlashColor = 0;        // edit IDC_ADJ_FLASH_COLOR_EDIT
    int m_nFlashBlue = 0;         // edit IDC_ADJ_FLASH_BLUE_EDIT
    int m_nFlashCorrection = -1;  // radio group IDC_ADJ_CORRECTION_DEFAULT

    // A row of the spins' table: what a step changes and sends (adjust_page.cpp).
    struct SpinStep;

private:
    // One step of the spin ADJUST_SPINS[row] as its row of the spins' table says.
    void OnSpinDelta(int row, int delta);
    // The spin ADJUST_SPINS[row] and its field take the stored value.
    void LoadSpin(int row);
    // A step's result: the spin's position and the edit beside it.
    void ShowStep(const AdjustSpin& spin, int value);
    // Live offsets 0, their spins at 0 and disabled: automatic white balance has none.
    void ClearLiveOffsets();
    // Steps 1 to 5 of "Auto White", shared with "Page Defaults".
    void TakeAutoWhite();

    StationSettings& m_Settings;
    CameraStatus& m_Status;
    DialogControls& m_Controls;
    WindowFrame* m_pHost;
    CameraLink& m_Link;
};
