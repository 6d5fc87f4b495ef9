// Camera bring-up and model detection: the exact controller traffic, waits and operator messages.
#include "camera_control/bring_up.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "station/main_window_ids.h"

namespace {

using Lines = std::vector<std::string>;

// The lines of `lines` from the first `from` up to and including the first `to` after it.
Lines Between(const Lines& lines, const std::string& from, const std::string& to)
{
    // A `from` that does not occur leaves begin at the end of the trace, and the result is then
    // empty.
    const auto begin = std::find(lines.begin(), lines.end(), from);
    // The search starts at begin rather than at the head of the trace, so a `to` that stands
    // before `from` is passed over.
    const auto end = std::find(begin, lines.end(), to);
    // The closing line is part of the result, hence end + 1. With no `to` there is nothing to step
    // over, and everything from begin on is returned.
    return Lines(begin, end == lines.end() ? end : end + 1);
}

// Bring-up on a camera whose settings are known, so that the expected register values can be
// worked out by hand. The values differ from one another, which shows in the trace which setting
// reached which command: 9 is the colour, 124 the brightness, 64 the contrast and 300 the zoom. A
// changed value here has to be followed in the expected lines of the tests below.
class BringUpTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Mode 0 takes the automatic white balance path; LiveColorByWhiteBalanceMode goes through
        // the others.
        state.settings.camera.m_AutoWhite = 0;
        state.settings.camera.m_ChromaLevel = 9;
        // Offset and lock gain are added before sending: red is 10 + 120 = 130 and blue 5 + 100 =
        // 105. They reach the camera in manual white balance only.
        state.settings.camera.m_RedPreviewOffset = 10;
        state.settings.camera.m_RedLockGain = 120;
        state.settings.camera.m_BluePreviewOffset = 5;
        state.settings.camera.m_BlueLockGain = 100;
        state.settings.camera.m_Brightness = 124;
        state.settings.camera.m_Contrast = 64;
        // A level, not the value sent: level 2 goes out as code 0x96.
        state.settings.camera.m_Aperature = 2;
        state.settings.camera.m_ZoomPosition = 300;
    }
};

// ---- Video mode ----------------------------------------------------------------------------

TEST_F(BringUpTest, SetVideoModeStartsCompressedStreamingAt640By480)
{
    SetVideoMode(link);
    // Width 29, height 30, window width 27 and height 28, window corner 31 and 32, the
    // quantisation tables for quality 75 (register 25), compressed transfer (register 10 := 16)
    // and the stream run register 6. Format and compression are stored by the link only.
    const std::vector<std::pair<int, int>> expected = {{29, 640}, {30, 480},  {27, 640}, {28, 480}, {31, 0},
                                                       {32, 0},   {25, -256}, {10, 16},  {6, 1}};
    // The comparison covers order and count as well, so a register written twice or in another
    // place fails here.
    EXPECT_EQ(driver.writes, expected);
    const CameraLinkState& linkState = link.State();
    EXPECT_EQ(linkState.mode.format, FORMAT_BGR24);
    EXPECT_EQ(linkState.mode.compress, 1);
    EXPECT_EQ(linkState.mode.quality, 75);
    EXPECT_EQ(linkState.mode.stream, 1);
    // Both sizes are those of an uncompressed picture, three bytes for each BGR24 pixel: 640 x 480
    // x 3 = 921600, although the transfer itself is compressed.
    EXPECT_EQ(linkState.readSize, 640u * 480u * 3u);
    EXPECT_EQ(linkState.outputFrameSize, 640u * 480u * 3u);
    EXPECT_TRUE(clock.Sleeps().empty());
}

// ---- Init_Camera ---------------------------------------------------------------------------

TEST_F(BringUpTest, InitCameraOnAReadyCameraInAutoFocus)
{
    Init_Camera(context);
    // The waits add up as 50 at the start, 100 for the status, 200 for the focus, 350 for the
    // colour, 150 for the picture and 200 for the zoom, which gives the 1050 ms checked below.
    const Lines expected = {WaitLine(50),
                            // ready at the first status query
                            CommandLine(CMD_STATUS), WaitLine(100), READ_PARAM2,
                            // already in auto focus
                            CommandLine(CMD_GET_FOCUS_MODE), WaitLine(100), READ_PARAM1, WaitLine(100),
                            // automatic white balance and colour
                            CommandLine(CMD_WHITE_MANUAL), WaitLine(200), CommandLine(CMD_WHITE_AUTO), WaitLine(150),
                            Param1Line(9), CommandLine(CMD_SET_COLOR),
                            // brightness, contrast, aperture level 2
                            Param1Line(124), WaitLine(50), CommandLine(CMD_SET_BRIGHTNESS), Param1Line(64),
                            WaitLine(50), CommandLine(CMD_SET_CONTRAST), Param1Line(0x96), WaitLine(50),
                            CommandLine(CMD_SET_APERTURE),
                            // zoom back to where it was
                            Param1Line(300), WaitLine(100), CommandLine(CMD_ZOOM_TO), WaitLine(100)};
    EXPECT_EQ(trace.Lines(), expected);
    EXPECT_EQ(TotalWaitMs(), 1050);
    // The bases to which ProgramFlashColor adds its offsets and band trims; they must hold these
    // values once bring-up is done.
    EXPECT_EQ(state.status.m_FlashRedBase, 210);
    EXPECT_EQ(state.status.m_FlashBlueBase, 155);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_TRUE(notifier.beeps.empty());
}

TEST_F(BringUpTest, LiveColorByWhiteBalanceMode)
{
    struct Case {
        int autoWhite;
        Lines liveColor;
        // Apart from the live colour, bring-up waits 700 ms here. The colour adds 350 ms in mode
        // 0, 800 ms in mode 1 and 200 ms in mode 2, giving 1050, 1500 and 900.
        int initCameraWaitMs;  // the whole bring-up on a camera that answers at once
    };
    const Case cases[] = {
        {0,
         {CommandLine(CMD_WHITE_MANUAL), WaitLine(200), CommandLine(CMD_WHITE_AUTO), WaitLine(150), Param1Line(9),
          CommandLine(CMD_SET_COLOR)},
         1050},
        // Manual: red 10 + 120 is sent twice before blue 5 + 100, then the colour.
        {1,
         {CommandLine(CMD_WHITE_MANUAL), WaitLine(200), Param1Line(130), WaitLine(100), CommandLine(CMD_SET_RED),
          WaitLine(50), Param1Line(130), WaitLine(100), CommandLine(CMD_SET_RED), WaitLine(50), Param2Line(105),
          WaitLine(100), CommandLine(CMD_SET_BLUE), WaitLine(50), Param1Line(9), WaitLine(50),
          CommandLine(CMD_SET_COLOR), WaitLine(100)},
         1500},
        // Any other mode only holds the white balance.
        {2, {CommandLine(CMD_WHITE_MANUAL), WaitLine(200)}, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Auto White " + std::to_string(c.autoWhite));
        state.settings.camera.m_AutoWhite = c.autoWhite;
        Forget();
        ProgramLiveColor(context);
        EXPECT_EQ(trace.Lines(), c.liveColor);
        // Without this the waits of the direct ProgramLiveColor call would count towards the total
        // as well: 1400 instead of 1050 ms in mode 0.
        Forget();
        Init_Camera(context);
        EXPECT_EQ(TotalWaitMs(), c.initCameraWaitMs);
    }
}

TEST_F(BringUpTest, ReadinessWaitQueriesUntilReady)
{
    constexpr int NEVER = FakeControllerDriver::NEVER;
    struct Case {
        int readyAtQuery;
        int statusQueries;
        bool warned;
    };
    // Only the first nine answers count: a camera ready at the tenth query is still reported.
    for (const Case c :
         {Case{1, 1, false}, Case{2, 2, false}, Case{9, 9, false}, Case{10, 10, true}, Case{NEVER, 10, true}}) {
        SCOPED_TRACE("ready at query " + std::to_string(c.readyAtQuery));
        // The setting outlasts Forget, whereas the counts and messages checked below have to start
        // afresh for each case.
        driver.readyAtQuery = c.readyAtQuery;
        Forget();
        Init_Camera(context);
        const Lines lines = trace.Lines();

        // Builds the start of the trace only: the first wait, one triple of lines per status
        // query, the warning if there is one, and the focus query that must follow directly.
        Lines queries = {WaitLine(50)};
        for (int i = 0; i < c.statusQueries; ++i)
            queries.insert(queries.end(), {CommandLine(CMD_STATUS), WaitLine(100), READ_PARAM2});
        // The beep comes before the message here; the auto focus warning has them the other way
        // round.
        if (c.warned)
            queries.insert(queries.end(), {WARNING_BEEP, MessageLine("Error 101 in Init_Camera", "Error 101")});
        queries.push_back(CommandLine(CMD_GET_FOCUS_MODE));  // start-up goes on with the focus
        // Stops the test on a short trace, because the next check would otherwise build an
        // iterator past its end.
        ASSERT_GE(lines.size(), queries.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(queries.size())), queries);

        EXPECT_EQ(driver.statusQueries, c.statusQueries);
        EXPECT_EQ(notifier.beeps.size(), c.warned ? 1u : 0u);
        EXPECT_EQ(notifier.messages.size(), c.warned ? 1u : 0u);
        // The zoom is the last step of bring-up, so one such command shows that a camera reported
        // as not ready is still taken through to the end.
        EXPECT_EQ(CountLines(CommandLine(CMD_ZOOM_TO)), 1);
    }
}

TEST_F(BringUpTest, AutoFocusIsForcedOn)
{
    constexpr int NEVER = FakeControllerDriver::NEVER;
    struct Case {
        // The number of auto focus commands after which the fake camera reports auto focus; 0
        // means it is on from the start.
        int autoFocusAfter;
        int focusCommands;
        bool warned;
    };
    // The limits match those of the readiness wait: success on the ninth command passes quietly,
    // while success on the tenth is still reported.
    for (const Case c :
         {Case{0, 0, false}, Case{1, 1, false}, Case{9, 9, false}, Case{10, 10, true}, Case{NEVER, 10, true}}) {
        SCOPED_TRACE("auto focus after " + std::to_string(c.autoFocusAfter) + " commands");
        driver.autoFocusAfter = c.autoFocusAfter;
        Forget();
        Init_Camera(context);

        // The opening query is followed by a 100 ms wait, the query within each attempt by only 5
        // ms. An attempt therefore costs 100 + 100 + 5 = 205 ms.
        Lines expected = {CommandLine(CMD_GET_FOCUS_MODE), WaitLine(100), READ_PARAM1, WaitLine(100)};
        for (int i = 0; i < c.focusCommands; ++i)
            expected.insert(expected.end(), {CommandLine(CMD_FOCUS_AUTO), WaitLine(100),
                                             CommandLine(CMD_GET_FOCUS_MODE), WaitLine(100), READ_PARAM1, WaitLine(5)});
        if (c.warned)
            expected.insert(expected.end(), {MessageLine("Auto Focus Off", "OFF"), WARNING_BEEP});
        // The white balance command closes the range that Between cuts out, which proves that no
        // focus traffic comes between the last attempt and the colour.
        expected.push_back(CommandLine(CMD_WHITE_MANUAL));  // then the live colour
        EXPECT_EQ(Between(trace.Lines(), CommandLine(CMD_GET_FOCUS_MODE), CommandLine(CMD_WHITE_MANUAL)), expected);
        EXPECT_EQ(driver.focusAutoCommands, c.focusCommands);
        // The camera is ready at its first status query in these cases, so a beep can only come
        // from the focus.
        EXPECT_EQ(notifier.beeps.size(), c.warned ? 1u : 0u);
    }
}

TEST_F(BringUpTest, UnreadableRepliesCountAsNotReadyAndNotInAutoFocus)
{
    // Failing reads drive both loops to their limit of ten within one bring-up; the waits checked
    // at the end come to 4000 ms, and the two warnings add none.
    driver.failReplyReads = true;
    Init_Camera(context);
    EXPECT_EQ(driver.statusQueries, 10);
    EXPECT_EQ(driver.focusAutoCommands, 10);
    // The entries are indexed below, so a wrong count has to end the test here. The order also
    // matters: readiness is reported before the focus.
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_EQ(notifier.messages[0].text, "Error 101 in Init_Camera");
    EXPECT_EQ(notifier.messages[0].caption, "Error 101");
    EXPECT_EQ(notifier.messages[1].text, "Auto Focus Off");
    EXPECT_EQ(notifier.messages[1].caption, "OFF");
    ASSERT_EQ(notifier.beeps.size(), 2u);
    for (const RecordingNotifier::Tone& beep : notifier.beeps) {
        EXPECT_EQ(beep.frequency, 200);
        EXPECT_EQ(beep.durationMs, 500);
    }
    // 50 + 10 status queries + focus query + 10 attempts + colour, picture and zoom.
    EXPECT_EQ(TotalWaitMs(), 50 + 10 * 100 + 200 + 10 * 205 + 350 + 150 + 200);
    EXPECT_EQ(state.status.m_FlashRedBase, 210);
}

// ---- Picture, zoom -------------------------------------------------------------------------

TEST_F(BringUpTest, PictureSendsTheApertureCodeOfTheLevel)
{
    struct Case {
        int level;
        // The codes follow no formula: level 0 has the lowest, 0x90, while levels 1 to 5 fall from
        // 0x97 to 0x91 and leave out 0x94 and 0x92. Each level is therefore listed with its own
        // code.
        int code;
    };
    // Levels without a code are sent as level 3, the settings' replacement for such a value.
    for (const Case c : {Case{0, 0x90}, Case{1, 0x97}, Case{2, 0x96}, Case{3, 0x95}, Case{4, 0x93}, Case{5, 0x91},
                         Case{6, 0x95}, Case{-1, 0x95}}) {
        SCOPED_TRACE("aperture level " + std::to_string(c.level));
        state.settings.camera.m_Aperature = c.level;
        Forget();
        ProgramPicture(context);
        // Brightness and contrast stay the same in each case; only the aperture parameter depends
        // on the level.
        const Lines expected = {Param1Line(124),    WaitLine(50), CommandLine(CMD_SET_BRIGHTNESS),
                                Param1Line(64),     WaitLine(50), CommandLine(CMD_SET_CONTRAST),
                                Param1Line(c.code), WaitLine(50), CommandLine(CMD_SET_APERTURE)};
        EXPECT_EQ(trace.Lines(), expected);
    }
}

TEST_F(BringUpTest, ReadZoomPositionStoresTheReplyInBothMembers)
{
    driver.zoomPosition = 0x1234;
    ReadZoomPosition(context);
    EXPECT_EQ(trace.Lines(), (Lines{Param1Line(0), CommandLine(CMD_GET_ZOOM), WaitLine(100), READ_PARAM1}));
    // The last event is the read of the reply, and it must come after the full 100 ms wait.
    EXPECT_EQ(trace.events.back().timeMs, 100);
    EXPECT_EQ(state.settings.camera.m_ZoomPosition, 0x1234);
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, 0x1234);
}

TEST_F(BringUpTest, ReadZoomPositionStoresZeroWhenTheReadFails)
{
    driver.zoomPosition = 500;
    driver.failReplyReads = true;
    // 777 is neither the camera's 500 nor the expected 0, so a member left untouched and a
    // position stored in spite of the failed read would both show.
    state.settings.camera.m_ZoomPosition = 777;
    state.settings.camera.m_ZoomAutoPosition = 777;
    ReadZoomPosition(context);
    EXPECT_EQ(state.settings.camera.m_ZoomPosition, 0);
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, 0);

    // With the link closed nothing reaches the camera, and 0 is stored all the same.
    link.CameraClose();
    // With reads working again, the 0 below can only come from the closed link.
    driver.failReplyReads = false;
    state.settings.camera.m_ZoomPosition = 777;
    ReadZoomPosition(context);
    EXPECT_EQ(state.settings.camera.m_ZoomPosition, 0);
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, 0);
}

// ---- Model detection -----------------------------------------------------------------------

TEST_F(BringUpTest, DetectCameraTypeAsksTwiceAndTakesTheSecondAnswer)
{
    // Code 3 maps to type 0 and code 13 to type 4, so the type found tells which of the two
    // answers was used.
    driver.modelAnswers = {3, 13};
    state.settings.capture.m_FlashCapture = 0;
    DetectCameraType(context);
    const Lines expected = {CommandLine(CMD_GET_MODEL), WaitLine(200), READ_PARAM1, WaitLine(50),
                            CommandLine(CMD_GET_MODEL), WaitLine(200), READ_PARAM1};
    EXPECT_EQ(trace.Lines(), expected);
    EXPECT_EQ(TotalWaitMs(), 450);
    EXPECT_EQ(state.status.m_CameraType, 4);
}

TEST_F(BringUpTest, ModelCodesMapToCameraTypesAndFlash)
{
    // The text and caption are matched exactly, together with the total message count, so any
    // other message fails the case too.
    const std::string enhanced =
        MessageLine("Enhanced Zoom Camera detected, Install Enhanced Zoom Software", "Software Version Probelem");
    struct Case {
        std::vector<int> answers;  // first and second model answer
        int cameraType;
        bool enhancedMessage;
        int hasFlash;
    };
    // 0x10E is 270, and its low byte is 14. Both codes give type 5, but only 14 has a flash, so
    // the code must be compared whole and not cut to eight bits.
    const Case cases[] = {
        {{0, 2}, 1, false, 1},  {{0, 26}, 3, false, 1}, {{0, 27}, 3, false, 1}, {{0, 62}, 3, false, 1},
        {{0, 8}, 4, false, 1},  {{0, 13}, 4, false, 1}, {{0, 14}, 5, false, 1}, {{0, 3}, 0, false, 1},
        {{0, 0}, 0, false, 1},  {{0, 1}, 0, false, 1},  {{0, 15}, 0, false, 1}, {{14, 64}, 0, true, 1},
        {{14, 0}, 0, false, 1},  // only the second answer counts
        // The V4L2 backend's USB Video Class camera: the Rev 3 protocol, no flash; its low byte
        // alone is no camera of the family.
        {{0, 0x10E}, 5, false, 0}, {{0x10E, 14}, 5, false, 1}, {{0, 0x0E}, 5, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model answers " + std::to_string(c.answers[0]) + ", " + std::to_string(c.answers[1]));
        driver.modelAnswers = c.answers;
        // No case expects 99 or 7, so detection has to write both members each time, for an
        // unknown model as well.
        state.status.m_CameraType = 99;
        state.status.m_CameraHasFlash = 7;
        state.settings.capture.m_FlashCapture = 0;
        Forget();
        DetectCameraType(context);
        EXPECT_EQ(state.status.m_CameraType, c.cameraType);
        EXPECT_EQ(state.status.m_CameraHasFlash, c.hasFlash);
        EXPECT_EQ(CountLines(enhanced), c.enhancedMessage ? 1 : 0);
        EXPECT_EQ(notifier.messages.size(), c.enhancedMessage ? 1u : 0u);
    }
}

TEST_F(BringUpTest, DetectionRefreshesTheDistanceReadOutOnlyWithFlash)
{
    driver.modelAnswers = {14};
    // Level 17 reads " 4 Feet" on the type 5 camera found here but " 2.75 Feet " on type 4. The
    // new type must therefore be stored before the read-out is refreshed.
    state.settings.camera.m_FlashIrisLevel = 17;
    state.settings.capture.m_FlashCapture = 1;
    DetectCameraType(context);
    EXPECT_EQ(state.status.m_SubjectDistance, " 4 Feet");
    EXPECT_EQ(controls.Text(IDC_DISTANCE), " 4 Feet");
    EXPECT_EQ(state.status.m_FlashBand, 4);

    // -1 is a flash value not yet loaded and counts as off, like 0.
    for (int flash : {0, -1}) {
        SCOPED_TRACE("flash " + std::to_string(flash));
        state.settings.capture.m_FlashCapture = flash;
        // Cleared because the detection above left band 4; it must stay 0, since without flash the
        // read-out becomes "NA" and no band is chosen.
        state.status.m_FlashBand = 0;
        DetectCameraType(context);
        EXPECT_EQ(state.status.m_SubjectDistance, "NA");
        EXPECT_EQ(state.status.m_FlashBand, 0);
    }
}

// The name depends on the number alone, so this test does without the controller fixture.
TEST(CameraTypeNameTest, NamesByCameraType)
{
    struct Case {
        int cameraType;
        const char* name;
    };
    // The type number is not the revision: type 4 is "PTZ Rev 2" and type 5 "PTZ Rev 3". The gap
    // at 2 and the values on either side of the range, -1 and 6, fall back to "Other".
    for (const Case c : {Case{0, "Other"}, Case{1, "PTZ Rev1"}, Case{2, "Other"}, Case{3, "Zoom Rev 2"},
                         Case{4, "PTZ Rev 2"}, Case{5, "PTZ Rev 3"}, Case{6, "Other"}, Case{-1, "Other"}})
        EXPECT_STREQ(CameraTypeName(c.cameraType), c.name) << "camera type " << c.cameraType;
}

}  // namespace
