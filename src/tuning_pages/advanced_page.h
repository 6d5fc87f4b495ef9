// The handler logic of the "Advanced" page: live sharpness (aperture) and the
// sharpness of stills, the iris, zoom and colour locks, auto or manual focus, the live capture
// speed, fine zoom steps and the page's defaults. It works on the settings and on the page's
// controls by name, and notes the aperture code it sends in the camera's status; the Qt page
// (prop_advanced.h) forwards its widgets' signals here.
#pragma once

#include "platform/dialog_controls.h"
#include "station/session_state.h"
#include "station/station_settings.h"

class CameraLink;

// Ranges of the page's two levels.
constexpr int AFTER_CAPTURE_MAX = 3;   // "After Capture": sharpness of stills, 0..3
constexpr int BEFORE_CAPTURE_MAX = 4;  // "Before Capture": live aperture level, 0..4
// One press of a fine zoom button, in zoom positions.
constexpr int FINE_ZOOM_STEP = 200;

// The aperture code the page's up-down sends for a "Before Capture" level, and the one "Page
// Defaults" sends (the bring-up's table). The two tables differ from level 2 on.
int StepApertureCode(int level);
int DefaultApertureCode(int level);

// Sends the camera the focus mode, brightness and contrast of `to` as the page sends them, each
// that differs from `from` (the settings the camera's values came from), and `apertureCode` when
// the camera was last sent another: how a Cancel of the settings sheet gives the camera back the
// values it had.
void SendPictureChanges(CameraLink& link, CameraStatus& status, const CameraSettings& from, const CameraSettings& to,
                        int apertureCode);

class AdvancedPage {
public:
    // Focus, zoom and aperture go to the camera through `link`.
    AdvancedPage(StationSettings& settings, CameraStatus& status, DialogControls& controls, CameraLink& link);

    // The page opens: control initialisation (which re-sends the focus mode), then the zoom
    // position read (350 ms of waits). Returns true (focus to the first control).
    bool OnInitDialog();
    void InitializeControls();
    void ReadZoom();
    void DoDataExchange(DataDirection direction);

    // Focus radios: the command is sent on every click, also when the mode was already chosen.
    void OnAutoFocus();
    void OnManualFocus();
    // "Fastest" (0) / "Med" (1) / "Best" (2): still quality without flash.
    void OnLiveCapture(int speed);
    void OnLockIris();
    void OnLockZoom();
    void OnLockColor();
    // Up-down notifications with the step each proposes (negative: down).
    void OnDeltaBefore(int delta);
    void OnDeltaAfter(int delta);
    // The fine zoom buttons: +200 / -200 positions from where the camera is now.
    void OnFineZoomIn();
    void OnFineZoomOut();
    void OnPageDefaults();
    // A horizontal up-down moved: the controls show the members again.
    void OnHScroll();

    // The page's members, bound to its controls by DoDataExchange.
    int m_ZoomPos = 0;         // last zoom position read by this page
    int m_FocusRadio = -1;     // radio group IDC_ADV_AUTO_FOCUS: 0 Auto Focus, 1 Manual Focus
    int m_SpeedRadio = -1;     // radio group IDC_ADV_SPEED_FASTEST: 0 Fastest, 1 Med, 2 Best
    int m_AfterText = 0;       // edit IDC_ADV_AFTER_EDIT
    int m_BeforeText = 0;      // edit IDC_ADV_BEFORE_EDIT
    int m_LockIrisCheck = 0;   // check box IDC_ADV_LOCK_IRIS
    int m_LockZoomCheck = 0;   // check box IDC_ADV_LOCK_ZOOM
    int m_LockColorCheck = 0;  // check box IDC_ADV_LOCK_COLOR

private:
    void FineZoom(int by);

    StationSettings& m_Settings;
    CameraStatus& m_Status;
    DialogControls& m_Controls;
    CameraLink& m_Link;
};
