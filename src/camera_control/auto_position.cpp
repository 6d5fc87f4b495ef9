// Auto positioning: the correction lookup, the preview gestures, the Auto Position page.
#include "camera_control/auto_position.h"

#include <algorithm>
#include <cstdlib>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "camera_link/step_calibration.h"

namespace {

constexpr unsigned ZOOM_PER_ENTRY = ZOOM_PER_CALIBRATION_ENTRY;
constexpr unsigned ROUND_UP_REMAINDER = 100;  // a remainder above this takes the next entry

// A press and release closer than this in both directions is a click, not a drag.
constexpr int DRAG_THRESHOLD = 2;

// Reads the zoom position afresh and keeps its correction factor in m_AutoCorrectionFactor.
float LookUpCorrection(StationContext& context)
{
    // Must come before the lookup, which uses the m_ZoomAutoPosition it stores. It blocks for its
    // 100 ms wait and overwrites m_ZoomPosition too, so a gesture also updates the stored zoom.
    ReadZoomPosition(context);
    StationContext& s = context;
    s.settings.capture.m_AutoCorrectionFactor =
        AutoCorrectionFactor(s.status.m_CameraType, s.settings.camera.m_ZoomAutoPosition);
    return s.settings.capture.m_AutoCorrectionFactor;
}

bool HasGestures(const CameraStatus& status)
{
    return CameraModelOf(status.m_CameraType).autoPosition;
}

}  // namespace

void SendMoveBy(CameraLink& link, int panSteps, int tiltSteps)
{
    // Both step counts must be in place before the command goes out, as the command itself carries
    // none: pan travels in PROP_PARAM1, tilt in PROP_PARAM2.
    SetControllerParameter(link, PROP_PARAM1, panSteps);
    SetControllerParameter(link, PROP_PARAM2, tiltSteps);
    SendControllerCommand(link, CMD_MOVE_BY);
}

// ---- Lookup --------------------------------------------------------------------------------

float AutoCorrectionFactor(int cameraType, int zoomPosition)
{
    // A negative position wraps to a huge unsigned value, so the limit below sends it to the last
    // entry instead of indexing before the table.
    const unsigned zoom = static_cast<unsigned>(zoomPosition);
    unsigned index = zoom / ZOOM_PER_ENTRY;
    // Zoom 500 is entry 2 with remainder 100 and stays there; zoom 501 has remainder 101 and takes
    // entry 3.
    if (zoom % ZOOM_PER_ENTRY > ROUND_UP_REMAINDER)
        ++index;
    // Zoom positions the tables do not reach take their last entry; never read past them.
    index = std::min(index, static_cast<unsigned>(CORRECTION_ENTRIES - 1));
    return static_cast<float>(StepsPerPixelTable(CameraModelOf(cameraType).steps)[index]);
}

int CorrectionSteps(int pixels, float factor)
{
    // At a factor of 1.75, 10 pixels give 17.5 and so 17 steps, and -10 pixels give -17: opposite
    // distances yield equal counts.
    return static_cast<int>(static_cast<double>(pixels) * static_cast<double>(factor));
}

// ---- Gestures ------------------------------------------------------------------------------

void OnPreviewButtonDown(StationContext& context, PreviewPointer& pointer, int x, int y)
{
    // Only recorded here; OnPreviewButtonUp decides whether the press was a click, a drag or a new
    // centre target.
    pointer.m_DownX = x;
    pointer.m_DownY = y;
    UpdateMainWindowControls(context);
}

void OnPreviewDoubleClick(StationContext& context, int x, int y)
{
    const StationContext& s = context;
    // The order matters: a model without gestures returns before the connection is checked, so its
    // operator gets no message about a gesture it does not have.
    if (!HasGestures(s.status) || CameraGoneSaysSo(context))
        return;
    const int halfWidth = s.settings.capture.m_CropWidth / 2;
    const int halfHeight = s.settings.capture.m_CropHeight / 2;
    const float factor = LookUpCorrection(context);
    // Preview y grows downwards, hence the reversed subtraction for tilt. In a 640 by 480 crop
    // with zero offsets, a double-click at (400, 100) gives 400 - 320 = 80 pixels of pan and 240 -
    // 100 = 140 of tilt before scaling.
    SendMoveBy(context.link, CorrectionSteps(x - s.settings.camera.m_XCenterOffset - halfWidth, factor),
               CorrectionSteps(halfHeight - s.settings.camera.m_YCenterOffset - y, factor));
}

PreviewRelease OnPreviewButtonUp(StationContext& context, const PreviewPointer& pointer, int x, int y)
{
    StationContext& s = context;
    // Tested ahead of the drag and model checks, so an armed release sets the offsets on any
    // camera type, connected or not, and even after a drag. Clearing the flag makes it serve one
    // release only.
    if (s.status.m_SetOffsetArmed == 1) {
        s.status.m_SetOffsetArmed = 0;
        // The clicked point becomes the target of later double-clicks. It is kept inside the
        // picture, so that no double-click aims a feature out of sight.
        int targetX = pointer.m_DownX;
        int targetY = pointer.m_DownY;
        // With a size of 0 the upper bound would be -1, below the lower one, which std::clamp does
        // not allow; the coordinate then stays as it is.
        if (s.settings.capture.m_CropWidth > 0)
            targetX = std::clamp(targetX, 0, s.settings.capture.m_CropWidth - 1);
        if (s.settings.capture.m_CropHeight > 0)
            targetY = std::clamp(targetY, 0, s.settings.capture.m_CropHeight - 1);
        // The inverse of the double-click's sums: in a 640 by 480 crop, a press at (400, 100)
        // stores 80 and 140, and a later double-click on that same point works out to zero steps.
        s.settings.camera.m_XCenterOffset = targetX - s.settings.capture.m_CropWidth / 2;
        s.settings.camera.m_YCenterOffset = s.settings.capture.m_CropHeight / 2 - targetY;
        return PreviewRelease::OffsetSet;
    }
    // A shift of (1, 1) is still a click, while (0, 2) is a drag, since one direction reaching the
    // threshold is enough.
    if (std::abs(pointer.m_DownX - x) < DRAG_THRESHOLD && std::abs(pointer.m_DownY - y) < DRAG_THRESHOLD)
        return PreviewRelease::Nothing;
    if (!HasGestures(s.status) || CameraGoneSaysSo(context))
        return PreviewRelease::Nothing;
    const float factor = LookUpCorrection(context);
    // The signs are opposite to the double-click's because the picture has to follow the pointer,
    // so the camera turns against the drag. From (100, 100) to (150, 130) the distances are -50
    // for pan and 30 for tilt. The centre offsets play no part.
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
    // Comes last, since it shows whatever the members hold at that moment.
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
    // Any nonzero stored value shows as checked, but comes back from the control as exactly 1.
    m_PanReverseCheck = m_Controls.IsChecked(IDC_PAN_REVERSE) ? 1 : 0;
    m_TiltReverseCheck = m_Controls.IsChecked(IDC_TILT_REVERSE) ? 1 : 0;
    // The offsets are shown read-only; a text that is no number reads as 0.
    m_XOffset = static_cast<int>(std::strtol(m_Controls.Text(IDC_X_OFFSET).c_str(), nullptr, 10));
    m_YOffset = static_cast<int>(std::strtol(m_Controls.Text(IDC_Y_OFFSET).c_str(), nullptr, 10));
    m_Instructions = m_Controls.Text(IDC_INSTRUCTIONS);
}

void AutoPositionPage::OnPanReverse()
{
    // Reads the whole page into the members, yet only this check box is passed on to the settings;
    // the offsets read back from the edits stay in the page.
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
    // Nothing is sent to the camera here: the next release in OnPreviewButtonUp takes the press
    // point and disarms.
    m_Status.m_SetOffsetArmed = 1;
}

void AutoPositionPage::ShowOffsets()
{
    m_XOffset = m_Settings.camera.m_XCenterOffset;
    m_YOffset = m_Settings.camera.m_YCenterOffset;
    // Rewrites the check boxes as well, from members that OnPanReverse and OnTiltReverse keep in
    // step with the controls.
    DoDataExchange(DataDirection::ToControls);
}

void AutoPositionPage::OnDestroy()
{
    // Left armed, the flag would turn the next drag in the preview into a new centre target after
    // the page is gone.
    m_Status.m_SetOffsetArmed = 0;
    DoDataExchange(DataDirection::ToMembers);
}
