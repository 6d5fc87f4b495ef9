// Auto positioning: correction tables and lookup, the preview gestures, the Auto Position page.
#include "camera_control/auto_position.h"

#include <algorithm>
#include <cstdlib>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"

namespace {

// ---- Correction tables ---------------------------------------------------------------------
// Pan/tilt steps per preview pixel, as calibrated per camera model.

// Type 5 "PTZ Rev 3", indexed by zoom position / 200 (see AutoCorrectionFactor); entries 76 to 89 are 0.
constexpr double PTZ_REV3_FACTORS[CORRECTION_ENTRIES] = {
    0.9756, 0.9478, 0.9375, 0.9202, 0.909,  0.8875, 0.872,  0.8571, 0.8426, 0.8152,                      // 0..9
    0.8021, 0.7853, 0.7692, 0.7537, 0.7425, 0.7309, 0.7062, 0.6906, 0.6773, 0.6642,                      // 10..19
    0.647,  0.6351, 0.6218, 0.6097, 0.5938, 0.5827, 0.5668, 0.5543, 0.5429, 0.5298,                      // 20..29
    0.5168, 0.5032, 0.4941, 0.4816, 0.4719, 0.4587, 0.447,  0.4357, 0.4235, 0.4109,                      // 30..39
    0.4009, 0.3926, 0.3791, 0.3703, 0.3579, 0.3496, 0.3381, 0.3278, 0.317,  0.3073,                      // 40..49
    0.2948, 0.2857, 0.2736, 0.2644, 0.2551, 0.2463, 0.2356, 0.2305, 0.224,  0.2144,                      // 50..59
    0.2067, 0.1994, 0.1927, 0.1808, 0.1736, 0.1662, 0.1591, 0.1515, 0.1409, 0.1312,                      // 60..69
    0.1262, 0.1219, 0.1139, 0.1086, 0.1036, 0.0968,                                                      // 70..75
    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0, 0.0, 0.0, 0.0,  // 76..89
};
// Type 4 "PTZ Rev 2", indexed by zoom position / 200 (see AutoCorrectionFactor); entries 76 to 89 are 0.
// Entry 12 (1.363) stands out of its neighbours' falling order; it is the calibrated value.
constexpr double PTZ_REV2_FACTORS[CORRECTION_ENTRIES] = {
    1.4285, 1.4056, 1.3725, 1.3565, 1.3257, 1.3011, 1.2727, 1.2544, 1.228,  1.2069,                      // 0..9
    1.1824, 1.1589, 1.363,  1.1182, 1.0903, 1.0736, 1.0683, 1.046,  1.0162, 1.0,                         // 10..19
    0.9842, 0.9708, 0.9523, 0.9259, 0.909,  0.8928, 0.8695, 0.8474, 0.8296, 0.8119,                      // 20..29
    0.7983, 0.7786, 0.7582, 0.7441, 0.7305, 0.7042, 0.6944, 0.673,  0.6542, 0.6422,                      // 30..39
    0.625,  0.606,  0.5882, 0.5741, 0.5555, 0.5418, 0.5263, 0.5116, 0.4954, 0.4803,                      // 40..49
    0.468,  0.4524, 0.4385, 0.4285, 0.4109, 0.3964, 0.3864, 0.3738, 0.3619, 0.3493,                      // 50..59
    0.3389, 0.3255, 0.3153, 0.3043, 0.2941, 0.2845, 0.2752, 0.2643, 0.2564, 0.2463,                      // 60..69
    0.238,  0.2298, 0.2222, 0.2158, 0.2068, 0.2,                                                         // 70..75
    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0,    0.0, 0.0, 0.0, 0.0,  // 76..89
};

constexpr unsigned ZOOM_PER_ENTRY = 200;
constexpr unsigned ROUND_UP_REMAINDER = 100;  // a remainder above this takes the next entry

// A press and release closer than this in both directions is a click, not a drag.
constexpr int DRAG_THRESHOLD = 2;

// Reads the zoom position afresh and keeps its correction factor in m_AutoCorrectionFactor.
float LookUpCorrection(StationContext& context)
{
    ReadZoomPosition(context);
    StationContext& s = context;
    s.settings.capture.m_AutoCorrectionFactor = AutoCorrectionFactor(s.status.m_CameraType, s.settings.camera.m_ZoomAutoPosition);
    return s.settings.capture.m_AutoCorrectionFactor;
}

bool HasGestures(const CameraStatus& status)
{
    return CameraModelOf(status.m_CameraType).autoPosition;
}

}  // namespace

void SendMoveBy(CameraLink& link, int panSteps, int tiltSteps)
{
    SetControllerParameter(link, PROP_PARAM1, panSteps);
    SetControllerParameter(link, PROP_PARAM2, tiltSteps);
    SendControllerCommand(link, CMD_MOVE_BY);
}

// ---- Lookup --------------------------------------------------------------------------------

float AutoCorrectionFactor(int cameraType, int zoomPosition)
{
    const unsigned zoom = static_cast<unsigned>(zoomPosition);
    unsigned index = zoom / ZOOM_PER_ENTRY;
    if (zoom % ZOOM_PER_ENTRY > ROUND_UP_REMAINDER)
        ++index;
    // Zoom positions the tables do not reach take their last entry; never read past them.
    index = std::min(index, static_cast<unsigned>(CORRECTION_ENTRIES - 1));
    const double* table =
        CameraModelOf(cameraType).steps == StepCalibration::PtzRev2 ? PTZ_REV2_FACTORS : PTZ_REV3_FACTORS;
    return static_cast<float>(table[index]);
}

int CorrectionSteps(int pixels, float factor)
{
    return static_cast<int>(static_cast<double>(pixels) * static_cast<double>(factor));
}

// ---- Gestures ------------------------------------------------------------------------------

void OnPreviewButtonDown(StationContext& context, PreviewPointer& pointer, int x, int y)
{
    pointer.m_DownX = x;
    pointer.m_DownY = y;
    UpdateMainWindowControls(context);
}

void OnPreviewDoubleClick(StationContext& context, int x, int y)
{
    const StationContext& s = context;
    if (!HasGestures(s.status) || CameraGoneSaysSo(context))
        return;
    const int halfWidth = s.settings.capture.m_CropWidth / 2;
    const int halfHeight = s.settings.capture.m_CropHeight / 2;
    const float factor = LookUpCorrection(context);
    SendMoveBy(context.link, CorrectionSteps(x - s.settings.camera.m_XCenterOffset - halfWidth, factor),
               CorrectionSteps(halfHeight - s.settings.camera.m_YCenterOffset - y, factor));
}

PreviewRelease OnPreviewButtonUp(StationContext& context, const PreviewPointer& pointer, int x, int y)
{
    StationContext& s = context;
    if (s.status.m_SetOffsetArmed == 1) {
        s.status.m_SetOffsetArmed = 0;
        // The clicked point becomes the target of later double-clicks. It is kept inside the
        // picture, so that no double-click aims a feature out of sight.
        int targetX = pointer.m_DownX;
        int targetY = pointer.m_DownY;
        if (s.settings.capture.m_CropWidth > 0)
            targetX = std::clamp(targetX, 0, s.settings.capture.m_CropWidth - 1);
        if (s.settings.capture.m_CropHeight > 0)
            targetY = std::clamp(targetY, 0, s.settings.capture.m_CropHeight - 1);
        s.settings.camera.m_XCenterOffset = targetX - s.settings.capture.m_CropWidth / 2;
        s.settings.camera.m_YCenterOffset = s.settings.capture.m_CropHeight / 2 - targetY;
        return PreviewRelease::OffsetSet;
    }
    if (std::abs(pointer.m_DownX - x) < DRAG_THRESHOLD && std::abs(pointer.m_DownY - y) < DRAG_THRESHOLD)
        return PreviewRelease::Nothing;
    if (!HasGestures(s.status) || CameraGoneSaysSo(context))
        return PreviewRelease::Nothing;
    const float factor = LookUpCorrection(context);
    SendMoveBy(context.link, CorrectionSteps(pointer.m_DownX - x, factor),
               CorrectionSteps(y - pointer.m_DownY, factor));
    return PreviewRelease::Moved;
}

// ---- "Auto Position" page ------------------------------------------------------------------

std::vector<std::string> AutoPositionInstructionParts()
{
    // Each part is padded so that it fills one line of the edit; the blank part is an empty line.
    const std::string blankLine(57, ' ');
    return {
        "--------- Center Face Feature ---------- ",
        "1. Position cursor on face feature ",
        "2. Double click left mouse button  ",
        "3. Face feature will center to X,Y ",
        blankLine,
        "--------- Move Face Feature ----------   ",
        "1. Position cursor on face feature ",
        "2. Hold down left mouse button     ",
        "3. Drag cursor to desired location ",
        "4. Release left mouse button       ",
        blankLine,
        "--------- Set X,Y Offsets ---------------- ",
        "1. Click SetOffset button                ",
        "2. Move cursor to desired location  ",
        "3. Click left mouse button               ",
    };
}

std::string AutoPositionInstructions()
{
    std::string text;
    for (const std::string& part : AutoPositionInstructionParts())
        text += part;
    return text;
}

AutoPositionPage::AutoPositionPage(StationSettings& settings, CameraStatus& status, DialogControls& controls)
    : m_Settings(settings), m_Status(status), m_Controls(controls)
{
}

void AutoPositionPage::OnInitDialog()
{
    m_XOffset = m_Settings.camera.m_XCenterOffset;
    m_YOffset = m_Settings.camera.m_YCenterOffset;
    m_PanReverseCheck = m_Settings.camera.m_PanReverse;
    m_TiltReverseCheck = m_Settings.camera.m_TiltReverse;
    m_Instructions = AutoPositionInstructions();
    DoDataExchange(DataDirection::ToControls);
}

void AutoPositionPage::DoDataExchange(DataDirection direction)
{
    if (direction == DataDirection::ToControls) {
        m_Controls.SetCheck(IDC_PAN_REVERSE, m_PanReverseCheck != 0);
        m_Controls.SetCheck(IDC_TILT_REVERSE, m_TiltReverseCheck != 0);
        m_Controls.SetText(IDC_X_OFFSET, std::to_string(m_XOffset));
        m_Controls.SetText(IDC_Y_OFFSET, std::to_string(m_YOffset));
        m_Controls.SetText(IDC_INSTRUCTIONS, m_Instructions);
        return;
    }
    m_PanReverseCheck = m_Controls.IsChecked(IDC_PAN_REVERSE) ? 1 : 0;
    m_TiltReverseCheck = m_Controls.IsChecked(IDC_TILT_REVERSE) ? 1 : 0;
    // The offsets are shown read-only; a text that is no number reads as 0.
    m_XOffset = static_cast<int>(std::strtol(m_Controls.Text(IDC_X_OFFSET).c_str(), nullptr, 10));
    m_YOffset = static_cast<int>(std::strtol(m_Controls.Text(IDC_Y_OFFSET).c_str(), nullptr, 10));
    m_Instructions = m_Controls.Text(IDC_INSTRUCTIONS);
}

void AutoPositionPage::OnPanReverse()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.camera.m_PanReverse = m_PanReverseCheck;
}

void AutoPositionPage::OnTiltReverse()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.camera.m_TiltReverse = m_TiltReverseCheck;
}

void AutoPositionPage::OnSetOffset()
{
    m_Status.m_SetOffsetArmed = 1;
}

void AutoPositionPage::ShowOffsets()
{
    m_XOffset = m_Settings.camera.m_XCenterOffset;
    m_YOffset = m_Settings.camera.m_YCenterOffset;
    DoDataExchange(DataDirection::ToControls);
}

void AutoPositionPage::OnDestroy()
{
    m_Status.m_SetOffsetArmed = 0;
    DoDataExchange(DataDirection::ToMembers);
}
