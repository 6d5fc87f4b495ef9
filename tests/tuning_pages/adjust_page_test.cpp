// The "Flesh Tones" page's handlers on a recording fake camera and the virtual clock: what the
// page shows when it opens, the white balance switches with their exact traffic and waits, the
// live steps that go to the camera, the flash values that do not, and "Page Defaults".
#include "support/station_parts.h"
#include "tuning_pages/adjust_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tuning_fixture.h"

namespace {

// Puts values into the station's settings, opens an AdjustPage on them, calls one of its handlers
// directly and compares what the page left behind in its own fields, the controls, the settings
// and the recorded camera traffic. The settings have to be in place before the page is opened,
// because opening copies them into the page and may itself rewrite the live offsets. The record is
// shared by everything that uses the fixture's link, so it is emptied with Forget() between the
// opening and the step under test. Cases that need a main window or scripted camera answers use
// the fixture's own page; tables of cases mostly build an OwnPage per row, so nothing shown by one
// row carries over into the next.
class AdjustPageTest : public TuningTest {
protected:
    AdjustPageTest()
    {
        UseAdjustPageSettings();
    }
    // Opens the page as the sheet does.
    void Open(int pageWidth = 344)
    {
        // The record is emptied after the opening, so that Lines() and TotalWaitMs() cover just
        // the handler a test calls next. A test about the traffic of the opening itself has to
        // call OnInitDialog directly, or it would look at an emptied record.
        page.OnInitDialog(pageWidth);
        Forget();
    }
    // Chooses "Manual" as the operator would: the radio is checked, then its handler runs.
    void ChooseManual()
    {
        // The handler is called without a dialog, so no radio group switches the buttons by
        // itself; both are set here to give the handler the state a click would leave.
        controls.SetCheck(IDC_ADJ_AUTO_WHITE, false);
        controls.SetCheck(IDC_ADJ_MANUAL_WHITE, true);
        page.SetManualWhite();
    }

    RecordingControls controls;
    RecordingHost host;
    // Declared after controls and host because its initializer hands both over: members are built
    // in declaration order and destroyed in reverse, so the page exists only while they do.
    AdjustPage page{state.settings, state.status, controls, &host, link};
};

// A page of its own on `parts`, with controls of its own and no main window, opened as the sheet
// does: for the cases that each start from settings of their own.
struct OwnPage {
    // The page writes its changes back into `parts`, which the tests read afterwards, so `parts`
    // must outlive this object. The link is the caller's too: traffic from this page lands in the
    // fixture's record.
    OwnPage(StationParts& parts, CameraLink& link) : page(parts.settings, parts.status, controls, nullptr, link)
    {
        page.OnInitDialog(344);
    }
    // Must stay above `page`, which receives it on construction and fills it when the constructor
    // opens the page.
    RecordingControls controls;
    AdjustPage page;
};

// ---- Opening -------------------------------------------------------------------------------

TEST_F(AdjustPageTest, OpeningSetsTheSixRangesAndSendsNothing)
{
    // Called directly and not through Open(), whose Forget() would make the two checks for no
    // traffic and no wait at the end pass whatever the opening sent.
    page.OnInitDialog(344);
    // The flash blue range is the odd one out: it runs to 50 where the other red and blue ranges
    // stop at 25. The two colour levels run from 20 to 100 and have no negative side.
    const struct {
        ControlName spin;
        int minimum;
        int maximum;
    } ranges[] = {{IDC_ADJ_LIVE_RED_SPIN, -25, 25},   {IDC_ADJ_LIVE_BLUE_SPIN, -25, 25},
                  {IDC_ADJ_LIVE_COLOR_SPIN, 20, 100}, {IDC_ADJ_FLASH_RED_SPIN, -25, 25},
                  {IDC_ADJ_FLASH_BLUE_SPIN, -25, 50}, {IDC_ADJ_FLASH_COLOR_SPIN, 20, 100}};
    for (const auto& r : ranges) {
        EXPECT_EQ(controls.Get(r.spin).minimum, r.minimum) << r.spin;
        EXPECT_EQ(controls.Get(r.spin).maximum, r.maximum) << r.spin;
    }
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(TotalWaitMs(), 0);
}

// Which spins are usable and what the edits show, by camera type and white balance.
TEST_F(AdjustPageTest, OpeningShowsTheStoredValuesByCameraTypeAndWhiteBalance)
{
    // In the table the live spins follow the white balance alone (usable when autoWhite is 1), and
    // the flash trims follow the camera type alone (usable for 3, 4 and 5, not for 1). The row {1,
    // 1} shows them apart: live red shows the stored 7, while flash red shows 0 although 3 is
    // stored.
    struct Case {
        int cameraType;
        int autoWhite;
        bool liveEnabled;       // spins IDC_ADJ_LIVE_RED_SPIN, IDC_ADJ_LIVE_BLUE_SPIN
        bool flashEnabled;      // spins IDC_ADJ_FLASH_RED_SPIN, IDC_ADJ_FLASH_BLUE_SPIN
        const char* liveRed;    // edit IDC_ADJ_LIVE_RED_EDIT
        const char* liveBlue;   // edit IDC_ADJ_LIVE_BLUE_EDIT
        const char* flashRed;   // edit IDC_ADJ_FLASH_RED_EDIT
        const char* flashBlue;  // edit IDC_ADJ_FLASH_BLUE_EDIT
        int storedRedOffset;    // m_RedPreviewOffset afterwards
    };
    const Case cases[] = {
        {5, 0, false, true, "0", "0", "3", "40", 0},  // automatic: live offsets dropped
        {5, 1, true, true, "7", "-4", "3", "40", 7},
        {4, 1, true, true, "7", "-4", "3", "40", 7},
        {3, 0, false, true, "0", "0", "3", "40", 0},
        {1, 1, true, false, "7", "-4", "0", "0", 7},  // older model: no flash trims shown
        {1, 0, false, false, "0", "0", "0", "0", 0},
    };
    for (const Case& c : cases) {
        // Fresh parts for each row, because opening with automatic white balance writes to the
        // settings: a shared set would lose its live offsets in the first row and the second could
        // not show 7 and -4.
        StationParts s;
        s.status.m_CameraType = c.cameraType;
        s.settings.camera.m_AutoWhite = c.autoWhite;
        s.settings.camera.m_RedPreviewOffset = 7;
        s.settings.camera.m_BluePreviewOffset = -4;
        s.settings.camera.m_RedFlashOffset = 3;
        s.settings.camera.m_BlueFlashOffset = 40;
        s.settings.camera.m_FlashChromaLevel = 85;
        s.settings.camera.m_ChromaLevel = 60;
        s.settings.camera.m_PTZSpeed = 2;
        s.settings.camera.m_FlashColorCorrection = 0;
        OwnPage own(s, link);
        SCOPED_TRACE("type " + std::to_string(c.cameraType) + " auto white " + std::to_string(c.autoWhite));

        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_RED_SPIN).enabled, c.liveEnabled);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_BLUE_SPIN).enabled, c.liveEnabled);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_RED_SPIN).enabled, c.flashEnabled);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_BLUE_SPIN).enabled, c.flashEnabled);
        // The two colour spins stay usable in every row, whatever the camera type and white
        // balance, and show the stored 60 and 85.
        EXPECT_TRUE(own.controls.Get(IDC_ADJ_LIVE_COLOR_SPIN).enabled);
        EXPECT_TRUE(own.controls.Get(IDC_ADJ_FLASH_COLOR_SPIN).enabled);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_RED_EDIT).text, c.liveRed);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_BLUE_EDIT).text, c.liveBlue);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_RED_EDIT).text, c.flashRed);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_BLUE_EDIT).text, c.flashBlue);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_COLOR_EDIT).text, "60");
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_COLOR_EDIT).text, "85");
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_COLOR_SPIN).position, 60);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_FLASH_COLOR_SPIN).position, 85);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_LIVE_RED_SPIN).position, c.liveEnabled ? 7 : 0);
        // Opening is not read-only here. With autoWhite 0 the stored 7 and -4 are themselves
        // replaced by 0, so switching to manual later does not bring them back.
        EXPECT_EQ(s.settings.camera.m_RedPreviewOffset, c.storedRedOffset);
        EXPECT_EQ(s.settings.camera.m_BluePreviewOffset, c.autoWhite == 0 ? 0 : -4);
        // Flash values stay stored even where they are not shown.
        EXPECT_EQ(s.settings.camera.m_RedFlashOffset, 3);
        EXPECT_EQ(s.settings.camera.m_BlueFlashOffset, 40);
        // Radio groups: white balance, speed "Fast", correction "Default".
        EXPECT_EQ(own.controls.Get(IDC_ADJ_AUTO_WHITE).checked, c.autoWhite == 0);
        EXPECT_EQ(own.controls.Get(IDC_ADJ_MANUAL_WHITE).checked, c.autoWhite == 1);
        EXPECT_FALSE(own.controls.Get(IDC_ADJ_SPEED_SLOW).checked);
        EXPECT_FALSE(own.controls.Get(IDC_ADJ_SPEED_MED).checked);
        EXPECT_TRUE(own.controls.Get(IDC_ADJ_SPEED_FAST).checked);
        EXPECT_TRUE(own.controls.Get(IDC_ADJ_CORRECTION_DEFAULT).checked);
        EXPECT_FALSE(own.controls.Get(IDC_ADJ_CORRECTION_FLUORESCENT).checked);
        EXPECT_EQ(own.page.m_nWhiteBalance, c.autoWhite);
        EXPECT_EQ(own.page.m_nPTZSpeed, 2);
        EXPECT_EQ(own.page.m_nFlashCorrection, 0);
    }
}

TEST_F(AdjustPageTest, SpinPositionsAreSetAsSigned16BitValues)
{
    // Both values tell truncation from clamping: cut to 16 bits they give -2 and 80, while
    // limiting them to the spin ranges would give 25 and 100. The edit is written from the full
    // value and so reads 131070 beside a spin at -2.
    state.settings.camera.m_RedFlashOffset = 0x1FFFE;    // low 16 bits: -2
    state.settings.camera.m_FlashChromaLevel = 0x10050;  // low 16 bits: 80
    page.OnInitDialog(344);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_RED_SPIN).position, -2);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_COLOR_SPIN).position, 80);
    // The edits show the stored values themselves.
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_RED_EDIT).text, std::to_string(0x1FFFE));
}

TEST_F(AdjustPageTest, OpeningCopiesTheFlashDelayWithoutShowingIt)
{
    // The delay has no control checked here; the page's own field is the place where the copy can
    // be seen.
    state.settings.camera.m_FlashDelay = 350;
    page.OnInitDialog(344);
    EXPECT_EQ(page.m_nFlashDelay, 350);
}

// The main window moves right only when the sheet would not fit on its left.
TEST_F(AdjustPageTest, MakeRoomForSheetMovesTheMainWindowOnlyWhenNeeded)
{
    // The window moves when its left edge is less than the page width, and then to the page width
    // plus 2: 100 is less than 344, so it goes to 346, and 0 with a 300 wide page goes to 302. At
    // exactly 344 it stays, so the comparison is strict and the 2 extra pixels are not part of the
    // condition.
    struct Case {
        int mainLeft;
        int pageWidth;
        bool moves;
        int newLeft;
    };
    const Case cases[] = {{100, 344, true, 346}, {0, 300, true, 302}, {344, 344, false, 344}, {900, 344, false, 900}};
    for (const Case& c : cases) {
        host.rect = {c.mainLeft, 57, 754, 528};
        // The host is shared by the rows, so moves recorded for an earlier row have to go before
        // this one is counted.
        host.moves.clear();
        page.MakeRoomForSheet(c.pageWidth);
        EXPECT_EQ(host.moves.size(), c.moves ? 1u : 0u) << c.mainLeft;
        EXPECT_EQ(host.rect.left, c.newLeft);
        EXPECT_EQ(host.rect.top, 57);  // the top edge is kept
    }
    AdjustPage withoutWindow(state.settings, state.status, controls, nullptr, link);
    withoutWindow.MakeRoomForSheet(344);  // nothing to move, nothing to crash
}

TEST_F(AdjustPageTest, OpeningMakesRoomWithThePageWidth)
{
    host.rect = {100, 40, 754, 528};
    page.OnInitDialog(344);
    // Asserted, not just expected, because the next line reads the first move and would index an
    // empty vector if there were none. The new left edge is 344 + 2, and the top stays at 40.
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_EQ(host.moves[0], std::make_pair(346, 40));
}

// ---- White balance -------------------------------------------------------------------------

TEST_F(AdjustPageTest, AutoWhiteSendsItsCommandAndClearsTheLiveOffsets)
{
    // Starts from manual balance with non-zero offsets, so that each later check needs a real
    // change. The assertion after Open() confirms the starting point: had the live spins been
    // disabled already, finding them disabled at the end would prove nothing.
    state.settings.camera.m_AutoWhite = 1;
    state.settings.camera.m_RedPreviewOffset = 9;
    state.settings.camera.m_BluePreviewOffset = -6;
    state.settings.camera.m_ChromaLevel = 55;
    Open();
    ASSERT_TRUE(controls.Get(IDC_ADJ_LIVE_RED_SPIN).enabled);

    page.SetAutoWhite();

    // The whole record is compared, so this also shows what is not sent: no gain commands for the
    // cleared offsets and no CMD_SET_COLOR, although the live colour goes from 55 to 72.
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_WHITE_AUTO), WaitLine(200)}));
    EXPECT_EQ(state.settings.camera.m_AutoWhite, 0);
    EXPECT_EQ(state.settings.camera.m_RedPreviewOffset, 0);
    EXPECT_EQ(state.settings.camera.m_BluePreviewOffset, 0);
    EXPECT_EQ(state.settings.camera.m_ChromaLevel, 72);  // stored only; sent with the next live colour programming
    for (ControlName spin : {IDC_ADJ_LIVE_RED_SPIN, IDC_ADJ_LIVE_BLUE_SPIN}) {
        EXPECT_FALSE(controls.Get(spin).enabled) << spin;
        EXPECT_EQ(controls.Get(spin).position, 0) << spin;
    }
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_RED_EDIT).text, "0");
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_BLUE_EDIT).text, "0");
    EXPECT_TRUE(controls.Get(IDC_ADJ_LIVE_COLOR_SPIN).enabled);
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_COLOR_SPIN).position, 72);
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_COLOR_EDIT).text, "72");
    EXPECT_TRUE(controls.Get(IDC_ADJ_AUTO_WHITE).checked);
    EXPECT_FALSE(controls.Get(IDC_ADJ_MANUAL_WHITE).checked);
}

// "Manual": each gain query twice, only the second answer counts, then the balance is held.
TEST_F(AdjustPageTest, ManualReadsEachGainTwiceThenHoldsTheBalance)
{
    // The first answer of each pair is a decoy. If the page used the first reading, the gains
    // would come out as 99 and 77 and not as 140 and 120.
    driver.redAnswers = {99, 140};
    driver.blueAnswers = {77, 120};
    Open();

    ChooseManual();

    // Each query is a command, a wait, a read of the answer and a 30 ms wait. The wait before the
    // read is short on the first query and long on the second, 300 ms for red and 150 ms for blue,
    // and it is the second reading that is kept. Red is read from parameter 1 and blue from
    // parameter 2. CMD_WHITE_MANUAL comes last, after both gains have been read.
    const std::vector<std::string> expected = {
        CommandLine(CMD_GET_RED),      WaitLine(30),  READ_PARAM1, WaitLine(30),
        CommandLine(CMD_GET_RED),      WaitLine(300), READ_PARAM1, WaitLine(30),
        CommandLine(CMD_GET_BLUE),     WaitLine(30),  READ_PARAM2, WaitLine(30),
        CommandLine(CMD_GET_BLUE),     WaitLine(150), READ_PARAM2, WaitLine(30),
        CommandLine(CMD_WHITE_MANUAL), WaitLine(50),
    };
    EXPECT_EQ(Lines(), expected);
    // The waits add up as 60 + 330 for red, 60 + 180 for blue and 50 after the hold, which makes
    // 680.
    EXPECT_EQ(TotalWaitMs(), 680);
    EXPECT_EQ(state.settings.camera.m_AutoWhite, 1);
    EXPECT_EQ(state.status.m_CameraRedGain, 140);
    EXPECT_EQ(state.status.m_CameraBlueGain, 120);
    // The lock gain is the base that later live steps add their offset to. No offset is shown
    // here, so it equals the gain just read; ManualTakesTheShownOffsetsOutOfTheBase covers the
    // other case.
    EXPECT_EQ(state.settings.camera.m_RedLockGain, 140);
    EXPECT_EQ(state.settings.camera.m_BlueLockGain, 120);
    EXPECT_TRUE(controls.Get(IDC_ADJ_LIVE_RED_SPIN).enabled);
    EXPECT_TRUE(controls.Get(IDC_ADJ_LIVE_BLUE_SPIN).enabled);
    EXPECT_TRUE(controls.Get(IDC_ADJ_MANUAL_WHITE).checked);
}

TEST_F(AdjustPageTest, ManualThenLiveRedToPlusThreeSends143)
{
    // One answer is scripted for two queries. Since the second reading is the one that counts, the
    // expected 143 relies on the fake giving 140 again.
    driver.redAnswers = {140};
    Open();
    ChooseManual();
    for (int i = 0; i < 3; ++i) {
        // Emptied before each step, so what remains after the loop is the traffic of the third
        // step alone. The value sent is the lock gain plus the new offset: 141, 142, then 143. It
        // is not added to the value sent before.
        Forget();
        page.OnDeltaLiveRed(+1);
    }
    // The parameter goes before the code, at once.
    EXPECT_EQ(Lines(), (std::vector<std::string>{Param1(143), CommandLine(CMD_SET_RED)}));
    EXPECT_EQ(state.settings.camera.m_RedPreviewOffset, 3);
    EXPECT_EQ(page.m_nLiveRed, 3);
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_RED_SPIN).position, 3);
}

// The gains the camera reached are reproduced by the offsets already shown.
TEST_F(AdjustPageTest, ManualTakesTheShownOffsetsOutOfTheBase)
{
    // Manual is already on, so that opening keeps the offsets 5 and -3; with automatic balance
    // they would be 0 before the handler ran.
    state.settings.camera.m_AutoWhite = 1;
    state.settings.camera.m_RedPreviewOffset = 5;
    state.settings.camera.m_BluePreviewOffset = -3;
    driver.redAnswers = {145};
    driver.blueAnswers = {0x0175};  // only the low byte is a gain
    Open();
    ChooseManual();
    EXPECT_EQ(state.status.m_CameraBlueGain, 0x75);
    // The base is the gain read minus the offset shown: 145 - 5 = 140 for red. For blue the answer
    // 0x0175 is cut to 0x75, which is 117, and 117 - (-3) = 120. Adding the offsets back gives 145
    // and 117 again, so the picture's balance does not jump when the next step is sent.
    EXPECT_EQ(state.settings.camera.m_RedLockGain, 140);
    EXPECT_EQ(state.settings.camera.m_BlueLockGain, 0x75 + 3);
    EXPECT_EQ(state.settings.camera.m_RedPreviewOffset, 5);
}

// ---- Live steps ----------------------------------------------------------------------------

TEST_F(AdjustPageTest, LiveStepsGoToTheCameraAtOnce)
{
    struct Case {
        const char* name;
        void (AdjustPage::*step)(int);
        int delta;
        std::vector<std::string> lines;
    };
    // Red and blue are sent as lock gain plus offset, so "red up" from 10 sends 11 + 130 = 141 and
    // "blue down" from -5 sends -6 + 125 = 119. The colour level has no base and goes out as it
    // is. Blue travels in parameter 2, red and colour in parameter 1.
    const Case cases[] = {
        {"red up", &AdjustPage::OnDeltaLiveRed, +1, {Param1(11 + 130), CommandLine(CMD_SET_RED)}},
        {"red down", &AdjustPage::OnDeltaLiveRed, -1, {Param1(9 + 130), CommandLine(CMD_SET_RED)}},
        {"blue up", &AdjustPage::OnDeltaLiveBlue, +1, {Param2(-4 + 125), CommandLine(CMD_SET_BLUE)}},
        {"blue down", &AdjustPage::OnDeltaLiveBlue, -1, {Param2(-6 + 125), CommandLine(CMD_SET_BLUE)}},
        {"colour up", &AdjustPage::OnDeltaLiveColor, +1, {Param1(61), CommandLine(CMD_SET_COLOR)}},
        {"colour down", &AdjustPage::OnDeltaLiveColor, -1, {Param1(59), CommandLine(CMD_SET_COLOR)}},
    };
    for (const Case& c : cases) {
        // These rows share the fixture's state and each step writes to it, so the starting values
        // are set again for each row before its page is opened.
        state.settings.camera.m_AutoWhite = 1;
        state.settings.camera.m_RedPreviewOffset = 10;
        state.settings.camera.m_BluePreviewOffset = -5;
        state.settings.camera.m_RedLockGain = 130;
        state.settings.camera.m_BlueLockGain = 125;
        state.settings.camera.m_ChromaLevel = 60;
        OwnPage own(state, link);
        Forget();
        (own.page.*c.step)(c.delta);
        EXPECT_EQ(Lines(), c.lines) << c.name;
        EXPECT_EQ(TotalWaitMs(), 0) << c.name;
    }
}

TEST_F(AdjustPageTest, LiveStepsKeepToTheSpinRanges)
{
    // `field` is the page's copy and `member` the stored setting behind it. Both are checked,
    // because a limit applied to just one of them would let the two drift apart.
    struct Case {
        void (AdjustPage::*step)(int);
        int start;
        int delta;
        int expected;
        int AdjustPage::*field;
        int CameraSettings::*member;
    };
    // The size of the delta is ignored: from 4 a delta of -5 gives 3, not -1. At a limit the value
    // stays put, as with 25 and +1.
    const Case cases[] = {
        {&AdjustPage::OnDeltaLiveRed, 25, +1, 25, &AdjustPage::m_nLiveRed, &CameraSettings::m_RedPreviewOffset},
        {&AdjustPage::OnDeltaLiveRed, -25, -1, -25, &AdjustPage::m_nLiveRed, &CameraSettings::m_RedPreviewOffset},
        // A held arrow proposes larger steps; the sign says the direction, the step is one unit.
        {&AdjustPage::OnDeltaLiveRed, 4, -5, 3, &AdjustPage::m_nLiveRed, &CameraSettings::m_RedPreviewOffset},
        {&AdjustPage::OnDeltaLiveBlue, 25, +1, 25, &AdjustPage::m_nLiveBlue, &CameraSettings::m_BluePreviewOffset},
        {&AdjustPage::OnDeltaLiveBlue, 0, -2, -1, &AdjustPage::m_nLiveBlue, &CameraSettings::m_BluePreviewOffset},
        {&AdjustPage::OnDeltaLiveColor, 100, +1, 100, &AdjustPage::m_nLiveColor, &CameraSettings::m_ChromaLevel},
        {&AdjustPage::OnDeltaLiveColor, 20, -1, 20, &AdjustPage::m_nLiveColor, &CameraSettings::m_ChromaLevel},
    };
    for (const Case& c : cases) {
        StationParts s;
        s.status.m_CameraType = 5;
        // Manual balance is needed for the red and blue rows: on automatic, opening would set the
        // offsets to 0 and the step would start from there and not from `start`.
        s.settings.camera.m_AutoWhite = 1;
        // One start value goes into all three settings, so a row need not say which one it steps.
        // For the others it may lie outside the range, such as a red offset of 100 in a colour
        // row, but they are not checked.
        s.settings.camera.m_RedPreviewOffset = s.settings.camera.m_BluePreviewOffset = s.settings.camera.m_ChromaLevel = c.start;
        OwnPage own(s, link);
        (own.page.*c.step)(c.delta);
        EXPECT_EQ(own.page.*c.field, c.expected) << c.start << " " << c.delta;
        EXPECT_EQ(s.settings.camera.*c.member, c.expected) << c.start << " " << c.delta;
    }
}

// ---- Flash values --------------------------------------------------------------------------

TEST_F(AdjustPageTest, FlashStepsAreStoredOnlyWithinTheirRanges)
{
    // Each row follows one value through four places: the setting, the page's field, the spin and
    // its edit.
    struct Case {
        const char* name;
        void (AdjustPage::*step)(int);
        ControlName spin;
        ControlName edit;  // the spin's edit
        int start;
        int delta;
        int expected;
        int CameraSettings::*member;
        int AdjustPage::*field;
    };
    const Case cases[] = {
        {"red to 25", &AdjustPage::OnDeltaFlashRed, IDC_ADJ_FLASH_RED_SPIN, IDC_ADJ_FLASH_RED_EDIT, 24, +1, 25,
         &CameraSettings::m_RedFlashOffset, &AdjustPage::m_nFlashRed},
        {"red not past 25", &AdjustPage::OnDeltaFlashRed, IDC_ADJ_FLASH_RED_SPIN, IDC_ADJ_FLASH_RED_EDIT, 25, +1, 25,
         &CameraSettings::m_RedFlashOffset, &AdjustPage::m_nFlashRed},
        {"red not below -25", &AdjustPage::OnDeltaFlashRed, IDC_ADJ_FLASH_RED_SPIN, IDC_ADJ_FLASH_RED_EDIT, -25, -1,
         -25, &CameraSettings::m_RedFlashOffset, &AdjustPage::m_nFlashRed},
        {"blue past 25", &AdjustPage::OnDeltaFlashBlue, IDC_ADJ_FLASH_BLUE_SPIN, IDC_ADJ_FLASH_BLUE_EDIT, 25, +1, 26,
         &CameraSettings::m_BlueFlashOffset, &AdjustPage::m_nFlashBlue},
        {"blue to 50", &AdjustPage::OnDeltaFlashBlue, IDC_ADJ_FLASH_BLUE_SPIN, IDC_ADJ_FLASH_BLUE_EDIT, 49, +1, 50,
         &CameraSettings::m_BlueFlashOffset, &AdjustPage::m_nFlashBlue},
        {"blue not past 50", &AdjustPage::OnDeltaFlashBlue, IDC_ADJ_FLASH_BLUE_SPIN, IDC_ADJ_FLASH_BLUE_EDIT, 50, +1,
         50, &CameraSettings::m_BlueFlashOffset, &AdjustPage::m_nFlashBlue},
        {"colour down", &AdjustPage::OnDeltaFlashColor, IDC_ADJ_FLASH_COLOR_SPIN, IDC_ADJ_FLASH_COLOR_EDIT, 80, -1, 79,
         &CameraSettings::m_FlashChromaLevel, &AdjustPage::m_nFlashColor},
        {"colour not past 100", &AdjustPage::OnDeltaFlashColor, IDC_ADJ_FLASH_COLOR_SPIN, IDC_ADJ_FLASH_COLOR_EDIT, 100,
         +1, 100, &CameraSettings::m_FlashChromaLevel, &AdjustPage::m_nFlashColor},
    };
    for (const Case& c : cases) {
        StationParts s;
        // A type that has flash trims is needed: for type 1 the opening shows 0 in their place,
        // and the red and blue rows would not start from `start`.
        s.status.m_CameraType = 5;
        s.settings.camera.m_RedFlashOffset = s.settings.camera.m_BlueFlashOffset = s.settings.camera.m_FlashChromaLevel = c.start;
        OwnPage own(s, link);
        // Drops whatever the opening recorded, so that the empty record checked below speaks for
        // the step alone.
        Forget();
        (own.page.*c.step)(c.delta);
        EXPECT_EQ(s.settings.camera.*c.member, c.expected) << c.name;
        EXPECT_EQ(own.page.*c.field, c.expected) << c.name;
        EXPECT_EQ(own.controls.Get(c.spin).position, c.expected) << c.name;
        EXPECT_EQ(own.controls.Get(c.edit).text, std::to_string(c.expected)) << c.name;
        EXPECT_TRUE(Lines().empty()) << c.name;                                     // used at the next flash still
        EXPECT_EQ(TotalWaitMs(), 0) << c.name;
    }
}

// ---- Radio groups --------------------------------------------------------------------------

TEST_F(AdjustPageTest, CorrectionAndSpeedRadiosOnlyStore)
{
    Open();
    page.OnFlashCorrection(0);
    EXPECT_EQ(state.settings.camera.m_FlashColorCorrection, 0);
    EXPECT_TRUE(controls.Get(IDC_ADJ_CORRECTION_DEFAULT).checked);
    EXPECT_FALSE(controls.Get(IDC_ADJ_CORRECTION_FLUORESCENT).checked);
    page.OnFlashCorrection(1);
    EXPECT_EQ(state.settings.camera.m_FlashColorCorrection, 1);
    EXPECT_EQ(page.m_nFlashCorrection, 1);
    EXPECT_TRUE(controls.Get(IDC_ADJ_CORRECTION_FLUORESCENT).checked);
    // The order 0, 2, 1 makes the second and third speeds differ from the one before, so a handler
    // that kept the old value would fail.
    for (int speed : {0, 2, 1}) {
        page.OnPtzSpeed(speed);
        EXPECT_EQ(state.settings.camera.m_PTZSpeed, speed);
        EXPECT_EQ(page.m_nPTZSpeed, speed);
    }
    // Nothing has been emptied since Open(), so this covers both corrections and the three speeds
    // together.
    EXPECT_TRUE(Lines().empty());
}

// ---- Page Defaults -------------------------------------------------------------------------

TEST_F(AdjustPageTest, PageDefaultsRestoresTheColourValuesAndKeepsSpeedAndCorrection)
{
    // Every value that is to be restored starts away from its default, for example flash red at 20
    // against -5 and the delay at 0 against 500, so a value the handler skipped would show. Speed
    // and correction are set to 2 and 0 so that their staying unchanged can be checked at the end.
    state.settings.camera.m_AutoWhite = 1;
    state.settings.camera.m_RedPreviewOffset = 8;
    state.settings.camera.m_BluePreviewOffset = 4;
    state.settings.camera.m_RedFlashOffset = 20;
    state.settings.camera.m_BlueFlashOffset = 45;
    state.settings.camera.m_FlashChromaLevel = 99;
    state.settings.camera.m_ChromaLevel = 90;
    state.settings.camera.m_FlashDelay = 0;
    state.settings.camera.m_DefaultRedFlashOffset = -5;
    state.settings.camera.m_DefaultBlueFlashOffset = 10;
    state.settings.camera.m_DefaultChromaFlashLevel = 80;
    state.settings.camera.m_DefaultChromaPreviewLevel = 72;
    state.settings.camera.m_PTZSpeed = 2;
    state.settings.camera.m_FlashColorCorrection = 0;
    Open();

    page.ResetAdjustPage();

    // The only command is the automatic white balance.
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_WHITE_AUTO), WaitLine(200), WaitLine(100)}));
    EXPECT_EQ(state.settings.camera.m_AutoWhite, 0);
    EXPECT_EQ(state.settings.camera.m_RedPreviewOffset, 0);
    EXPECT_EQ(state.settings.camera.m_BluePreviewOffset, 0);
    EXPECT_FALSE(controls.Get(IDC_ADJ_LIVE_RED_SPIN).enabled);
    EXPECT_FALSE(controls.Get(IDC_ADJ_LIVE_BLUE_SPIN).enabled);
    EXPECT_EQ(state.settings.camera.m_ChromaLevel, 72);
    EXPECT_EQ(state.settings.camera.m_RedFlashOffset, -5);
    EXPECT_EQ(state.settings.camera.m_BlueFlashOffset, 10);
    EXPECT_EQ(state.settings.camera.m_FlashChromaLevel, 80);
    // Unlike the colour values, the 500 does not come from one of the m_Default settings filled in
    // above.
    EXPECT_EQ(state.settings.camera.m_FlashDelay, 500);
    EXPECT_EQ(page.m_nFlashDelay, 500);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_RED_SPIN).position, -5);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_BLUE_SPIN).position, 10);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_COLOR_SPIN).position, 80);
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_RED_EDIT).text, "-5");
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_BLUE_EDIT).text, "10");
    EXPECT_EQ(controls.Get(IDC_ADJ_FLASH_COLOR_EDIT).text, "80");
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_RED_EDIT).text, "0");
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_BLUE_EDIT).text, "0");
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_COLOR_EDIT).text, "72");
    EXPECT_TRUE(controls.Get(IDC_ADJ_AUTO_WHITE).checked);
    // Unchanged: the speed and the flash colour correction.
    EXPECT_EQ(state.settings.camera.m_PTZSpeed, 2);
    EXPECT_TRUE(controls.Get(IDC_ADJ_SPEED_FAST).checked);
    EXPECT_EQ(state.settings.camera.m_FlashColorCorrection, 0);
    EXPECT_TRUE(controls.Get(IDC_ADJ_CORRECTION_DEFAULT).checked);
}

// The live colour shown after "Page Defaults" is the one stored.
TEST_F(AdjustPageTest, PageDefaultsStoresTheLiveColourItShows)
{
    // 64 is chosen apart from 72, the level SetAutoWhite leaves in its own test. With 72 here, a
    // result taken from the default setting could not be told from one left by the white balance
    // switch.
    state.settings.camera.m_DefaultChromaPreviewLevel = 64;
    Open();
    page.ResetAdjustPage();
    // Edit, spin and setting are compared with the same number, since a level that was shown but
    // not stored would be lost when the page is next opened from the settings.
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_COLOR_EDIT).text, "64");
    EXPECT_EQ(controls.Get(IDC_ADJ_LIVE_COLOR_SPIN).position, 64);
    EXPECT_EQ(state.settings.camera.m_ChromaLevel, 64);
}

}  // namespace
