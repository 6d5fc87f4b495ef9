// Auto positioning on a fake camera: the correction lookup, double-click and drag traffic, the
// click-versus-drag rule, "Set Offset", and the Auto Position page's handlers.
#include "camera_control/auto_position.h"

#include <string>
#include <vector>

#include "controller_fixture.h"
#include "station/main_window_ids.h"

namespace {

using Lines = std::vector<std::string>;

// The zoom read every gesture starts with.
const Lines ZOOM_READ = {Param1Line(0), CommandLine(CMD_GET_ZOOM), WaitLine(100), READ_PARAM1};

Lines MoveBy(int pan, int tilt)
{
    Lines lines = ZOOM_READ;
    // Negative counts reach the registers as their low 16 bits.
    lines.push_back(Param1Line(pan & 0xFFFF));
    lines.push_back(Param2Line(tilt & 0xFFFF));
    lines.push_back(CommandLine(CMD_MOVE_BY));
    return lines;
}

class AutoPositionTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        state.settings.capture.m_CropWidth = 624;
        state.settings.capture.m_CropHeight = 468;
    }
    // A left press and release on the preview.
    PreviewRelease Drag(int x0, int y0, int x1, int y1)
    {
        OnPreviewButtonDown(context, pointer, x0, y0);
        return OnPreviewButtonUp(context, pointer, x1, y1);
    }

    PreviewPointer pointer;
};

// ---- Lookup --------------------------------------------------------------------------------

TEST_F(AutoPositionTest, CorrectionLookup)
{
    struct Case {
        int type;
        int zoom;
        double expected;
    };
    const Case cases[] = {
        {5, 0, 0.9756},    {5, 100, 0.9756},   {5, 101, 0.9478}, {5, 250, 0.9478},  {5, 300, 0.9478},
        {5, 301, 0.9375},  {5, 15000, 0.0968}, {5, 15101, 0.0},  {5, 17900, 0.0},   {5, 17901, 0.0},
        {5, 65535, 0.0},   {5, -1, 0.0},       {4, 0, 1.4285},   {4, 2400, 1.363},  {4, 2301, 1.363},
        {4, 2600, 1.1182}, {4, 3800, 1.0},     {4, 15000, 0.2},  {4, 1000000, 0.0}, {6, 0, 0.9756},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoCorrectionFactor(c.type, c.zoom), static_cast<float>(c.expected))
            << "type " << c.type << " zoom " << c.zoom;
}

TEST_F(AutoPositionTest, StepsTruncateTowardZero)
{
    const float f = static_cast<float>(1.4285);
    EXPECT_EQ(CorrectionSteps(50, f), 71);
    EXPECT_EQ(CorrectionSteps(-50, f), -71);
    EXPECT_EQ(CorrectionSteps(60, f), 85);
    EXPECT_EQ(CorrectionSteps(-60, f), -85);
    EXPECT_EQ(CorrectionSteps(1, 0.5f), 0);
    EXPECT_EQ(CorrectionSteps(-1, 0.5f), 0);
    EXPECT_EQ(CorrectionSteps(100, 1.0f), 100);
    EXPECT_EQ(CorrectionSteps(600, 0.0f), 0);
}

// ---- Double-click ----------------------------------------------------------------------------

TEST_F(AutoPositionTest, DoubleClickCentresThePoint)
{
    state.status.m_CameraType = 5;
    driver.zoomPosition = 250;
    OnPreviewDoubleClick(context, 412, 134);
    EXPECT_EQ(Take(), MoveBy(94, 94));  // 100 pixels right of and above the centre (312, 234)
    EXPECT_EQ(state.settings.capture.m_AutoCorrectionFactor, 0.9478f);
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, 250);
    EXPECT_EQ(state.settings.camera.m_ZoomPosition, 250);

    // The centre offsets move the target: x to the right, y upward.
    state.settings.camera.m_XCenterOffset = 20;
    state.settings.camera.m_YCenterOffset = -30;
    driver.zoomPosition = 0;
    OnPreviewDoubleClick(context, 100, 400);
    // pan = trunc((100 - 20 - 312) x 0.9756) = -226, tilt = trunc((234 + 30 - 400) x 0.9756) = -132
    EXPECT_EQ(Take(), MoveBy(-226, -132));

    // An odd crop: the centre truncates.
    state.settings.camera.m_XCenterOffset = 0;
    state.settings.camera.m_YCenterOffset = 0;
    state.settings.capture.m_CropWidth = 401;
    state.settings.capture.m_CropHeight = 301;
    OnPreviewDoubleClick(context, 200, 150);
    EXPECT_EQ(Take(), MoveBy(0, 0));
}

// Beyond the tables the factor is 0 and the move carries no steps.
TEST_F(AutoPositionTest, ZoomBeyondTheTablesMovesByZero)
{
    state.status.m_CameraType = 4;
    driver.zoomPosition = 17000;
    OnPreviewDoubleClick(context, 0, 0);
    EXPECT_EQ(Take(), MoveBy(0, 0));
    EXPECT_EQ(state.settings.capture.m_AutoCorrectionFactor, 0.0f);
}

// ---- Drag ----------------------------------------------------------------------------------------

TEST_F(AutoPositionTest, DragMovesTheFeatureToTheReleasePoint)
{
    state.status.m_CameraType = 4;
    driver.zoomPosition = 0;
    EXPECT_EQ(Drag(300, 200, 250, 260), PreviewRelease::Moved);
    EXPECT_EQ(Take(), MoveBy(71, 85));
    EXPECT_EQ(Drag(300, 200, 350, 140), PreviewRelease::Moved);
    EXPECT_EQ(Take(), MoveBy(-71, -85));
    EXPECT_EQ(Drag(300, 200, 302, 200), PreviewRelease::Moved);  // two pixels is a drag
    EXPECT_EQ(Take(), MoveBy(-2, 0));
    // The reverse settings of the manual controls play no part.
    state.settings.camera.m_PanReverse = 1;
    state.settings.camera.m_TiltReverse = 1;
    Drag(300, 200, 250, 260);
    EXPECT_EQ(Take(), MoveBy(71, 85));
}

TEST_F(AutoPositionTest, ClickWithinOnePixelMovesNothing)
{
    state.status.m_CameraType = 5;
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, 0}}) {
        EXPECT_EQ(Drag(300, 200, 300 + dx, 200 + dy), PreviewRelease::Nothing);
    }
    EXPECT_TRUE(Take().empty());
}

// Press, release, double-click, release at one point: only the double-click moves; the second
// release is measured against the first press.
TEST_F(AutoPositionTest, DoubleClickDoesNotAlsoDrag)
{
    state.status.m_CameraType = 5;
    Drag(412, 134, 412, 134);
    OnPreviewDoubleClick(context, 412, 134);
    OnPreviewButtonUp(context, pointer, 412, 134);
    EXPECT_EQ(Take(), MoveBy(97, 97));
}

TEST_F(AutoPositionTest, CamerasWithoutGesturesSendNothing)
{
    for (int type : {0, 1, 3}) {
        state.status.m_CameraType = type;
        OnPreviewDoubleClick(context, 10, 10);
        EXPECT_EQ(Drag(300, 200, 100, 50), PreviewRelease::Nothing);
    }
    EXPECT_TRUE(Take().empty());
}

// A press refreshes the main window's controls from the state.
TEST_F(AutoPositionTest, PressRefreshesTheMainWindow)
{
    state.status.m_SubjectDistance = "NA";
    state.settings.capture.m_FlashCapture = 1;
    OnPreviewButtonDown(context, pointer, 5, 6);
    EXPECT_EQ(pointer.m_DownX, 5);
    EXPECT_EQ(pointer.m_DownY, 6);
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "NA");
    EXPECT_TRUE(controls.IsChecked(IDC_FLASH_ON));
}

// ---- "Set Offset" ----------------------------------------------------------------------------

// After "Set Offset" the next click sets the centre target and moves nothing; a double-click
// then brings a feature to that point, and the drag after it moves again.
TEST_F(AutoPositionTest, SetOffsetTakesTheNextClick)
{
    state.status.m_CameraType = 5;
    state.status.m_SetOffsetArmed = 1;
    EXPECT_EQ(Drag(400, 100, 400, 100), PreviewRelease::OffsetSet);
    EXPECT_EQ(state.status.m_SetOffsetArmed, 0);
    EXPECT_EQ(state.settings.camera.m_XCenterOffset, 88);   // 400 - 312
    EXPECT_EQ(state.settings.camera.m_YCenterOffset, 134);  // 234 - 100
    EXPECT_TRUE(Take().empty());
    OnPreviewDoubleClick(context, 400, 100);
    EXPECT_EQ(Take(), MoveBy(0, 0));

    // A drag after "Set Offset" moves nothing either; the press point is the one taken.
    state.status.m_SetOffsetArmed = 1;
    EXPECT_EQ(Drag(10, 20, 300, 300), PreviewRelease::OffsetSet);
    EXPECT_EQ(state.settings.camera.m_XCenterOffset, -302);
    EXPECT_EQ(state.settings.camera.m_YCenterOffset, 214);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Drag(300, 200, 250, 260), PreviewRelease::Moved);

    // A point outside the picture is brought into it.
    state.status.m_SetOffsetArmed = 1;
    Drag(639, 479, 639, 479);
    EXPECT_EQ(state.settings.camera.m_XCenterOffset, 311);
    EXPECT_EQ(state.settings.camera.m_YCenterOffset, -233);
}

// ---- The page ----------------------------------------------------------------------------------

TEST_F(AutoPositionTest, InstructionText)
{
    const std::string blankLine(57, ' ');
    const std::string expected =
        std::string("--------- Center Face Feature ---------- ") + "1. Position cursor on face feature " +
        "2. Double click left mouse button  " + "3. Face feature will center to X,Y " + blankLine +
        "--------- Move Face Feature ----------   " + "1. Position cursor on face feature " +
        "2. Hold down left mouse button     " + "3. Drag cursor to desired location " +
        "4. Release left mouse button       " + blankLine + "--------- Set X,Y Offsets ---------------- " +
        "1. Click SetOffset button                " + "2. Move cursor to desired location  " +
        "3. Click left mouse button               ";
    EXPECT_EQ(AutoPositionInstructions(), expected);
    EXPECT_EQ(AutoPositionInstructions().size(), 602u);
}

TEST_F(AutoPositionTest, PageShowsAndEditsTheSettings)
{
    RecordingControls page;
    state.settings.camera.m_XCenterOffset = -12;
    state.settings.camera.m_YCenterOffset = 34;
    state.settings.camera.m_PanReverse = 1;
    state.settings.camera.m_TiltReverse = 0;
    AutoPositionPage logic(state.settings, state.status, page);
    logic.OnInitDialog();
    EXPECT_TRUE(page.IsChecked(IDC_PAN_REVERSE));
    EXPECT_FALSE(page.IsChecked(IDC_TILT_REVERSE));
    EXPECT_EQ(page.Text(IDC_X_OFFSET), "-12");
    EXPECT_EQ(page.Text(IDC_Y_OFFSET), "34");
    EXPECT_EQ(page.Text(IDC_INSTRUCTIONS), AutoPositionInstructions());

    // The check boxes act at once.
    page.SetCheck(IDC_TILT_REVERSE, true);
    logic.OnTiltReverse();
    EXPECT_EQ(state.settings.camera.m_TiltReverse, 1);
    page.SetCheck(IDC_PAN_REVERSE, false);
    logic.OnPanReverse();
    EXPECT_EQ(state.settings.camera.m_PanReverse, 0);

    // "Set Offset", the click on the preview, and the page shows the new offsets.
    logic.OnSetOffset();
    EXPECT_EQ(state.status.m_SetOffsetArmed, 1);
    state.status.m_CameraType = 4;
    ASSERT_EQ(Drag(312, 234, 312, 234), PreviewRelease::OffsetSet);
    logic.ShowOffsets();
    EXPECT_EQ(page.Text(IDC_X_OFFSET), "0");
    EXPECT_EQ(page.Text(IDC_Y_OFFSET), "0");
    EXPECT_TRUE(page.IsChecked(IDC_TILT_REVERSE));

    // Closing the sheet drops a pending "Set Offset".
    logic.OnSetOffset();
    logic.OnDestroy();
    EXPECT_EQ(state.status.m_SetOffsetArmed, 0);
    EXPECT_EQ(logic.m_TiltReverseCheck, 1);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
