// Auto positioning by pointing into the live preview (camera types 4 and 5): a double-click
// brings the feature under the mouse to the picture's centre (shifted by the stored centre
// offsets), a drag brings the feature under the press point to the release point. Both become
// one relative move whose step counts are pixel distances times a correction factor that
// depends on the zoom position. Also the handler logic of the "Auto Position" page.
#pragma once

#include <string>
#include <vector>

#include "camera_link/step_calibration.h"
#include "platform/dialog_controls.h"
#include "station/station_context.h"

// ---- Correction factors --------------------------------------------------------------------

// The correction tables' length; entry i serves zoom positions around 200 x i.
constexpr int CORRECTION_ENTRIES = STEP_CALIBRATION_ENTRIES;

// The correction factor (pan/tilt steps per preview pixel) at a zoom position on camera type 4
// or 5 (any other type uses the type 5 table): entry zoom / 200 in unsigned division, one
// further when the remainder is above 100, rounded to single precision. Positions whose entry
// lies beyond the table (above 17900) use its last entry, 0.
float AutoCorrectionFactor(int cameraType, int zoomPosition);

// Steps for a distance of `pixels`: pixels x factor, truncated toward zero.
int CorrectionSteps(int pixels, float factor);

// Sends one relative move: pan and tilt steps (negative counts travel as their low 16 bits in
// two's complement), then the move command, without waits between them.
void SendMoveBy(CameraLink& link, int panSteps, int tiltSteps);

// ---- Gestures on the preview ---------------------------------------------------------------

// What the preview child keeps between a press and a release: the press point, in preview
// client pixels.
struct PreviewPointer {
    int m_DownX = 0;
    int m_DownY = 0;
};

// Left button pressed: remember the point and refresh the main window's controls.
void OnPreviewButtonDown(StationContext& context, PreviewPointer& pointer, int x, int y);

// Double-click: turn the camera so that the feature at (x, y) comes to (width / 2 +
// m_XCenterOffset, height / 2 - m_YCenterOffset) of the crop picture. Types below 4: nothing.
void OnPreviewDoubleClick(StationContext& context, int x, int y);

enum class PreviewRelease {
    Nothing,    // a click, a camera without the gestures
    Moved,      // a drag sent a relative move
    OffsetSet,  // the click after "Set Offset" set new centre offsets
};

// Left button released at (x, y). After "Set Offset" the press point becomes the new centre
// target (m_XCenterOffset to the right of the picture's centre, m_YCenterOffset above it) and
// nothing moves; otherwise a drag of 2 pixels or more in either direction, on types 4 and 5,
// turns the camera so that the feature under the press point comes to the release point.
PreviewRelease OnPreviewButtonUp(StationContext& context, const PreviewPointer& pointer, int x, int y);

// ---- "Auto Position" page (CAutoPosition.ui) -----------------------------------------------

constexpr ControlName IDD_AUTO_POSITION{"CAutoPosition"};    // the page itself
constexpr ControlName IDC_PAN_REVERSE{"panReverseCheck"};    // check box "Pan Reverse"
constexpr ControlName IDC_TILT_REVERSE{"tiltReverseCheck"};  // check box "Tilt Reverse"
constexpr ControlName IDC_X_OFFSET{"xOffsetEdit"};           // read-only edit under "X Offset"
constexpr ControlName IDC_Y_OFFSET{"yOffsetEdit"};           // read-only edit under "Y Offset"
constexpr ControlName IDC_SET_OFFSET{"setOffsetButton"};     // push button "Set Offset"
constexpr ControlName IDC_INSTRUCTIONS{"instructionsEdit"};  // multi-line edit

// The page's instructions: padded parts joined without separators, so that a multi-line edit
// of the page's width wraps each one as a line of its own (the part of blanks as an empty line).
std::string AutoPositionInstructions();
// The same parts one by one, in order.
std::vector<std::string> AutoPositionInstructionParts();

// The page's handler logic over the settings, the camera's status and the page's controls by name. The reverse
// check boxes act at once; the offsets are shown read-only.
class AutoPositionPage {
public:
    AutoPositionPage(StationSettings& settings, CameraStatus& status, DialogControls& controls);

    void OnInitDialog();
    void DoDataExchange(DataDirection direction);
    void OnPanReverse();
    void OnTiltReverse();
    void OnSetOffset();
    // The centre offsets were set from the preview: show them.
    void ShowOffsets();
    // The page's window goes away with the sheet: a pending "Set Offset" is dropped.
    void OnDestroy();

    // Data-exchange members.
    int m_PanReverseCheck = 0;
    int m_TiltReverseCheck = 0;
    int m_XOffset = 0;
    int m_YOffset = 0;
    std::string m_Instructions;

private:
    StationSettings& m_Settings;
    CameraStatus& m_Status;
    DialogControls& m_Controls;
};
