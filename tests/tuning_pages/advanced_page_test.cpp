// The "Advanced" page's handlers on a recording fake camera and the virtual clock: opening with
// its corrections, focus and zoom read, the two levels and their aperture codes, fine zoom,
// the locks and live capture speed, "Page Defaults".
#include "support/station_parts.h"
#include "tuning_pages/advanced_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tuning_fixture.h"
#include "tuning_pages/tuning_page_ids.h"

namespace {

// Calls the handlers of AdvancedPage directly, with recording controls in place of widgets and a
// driver whose traffic comes back as text lines. A typical test fills the settings, opens the
// page, discards the opening's traffic, calls a handler and then compares the exact lines, the
// stored settings and what the controls show. Settings, link and driver are shared by the page and
// the test, so values written between two calls are seen by the next handler. The tests of the
// opening build their own page on a copy of the settings for each case.
class AdvancedPageTest : public TuningTest {
protected:
    AdvancedPageTest()
    {
        // This body runs after the members are built, so the page already exists when the settings
        // are filled in. That works because the page takes its values when it opens, not when it
        // is constructed.
        UseAdvancedPageSettings();
    }
    // Opens the page as the Qt page does, then forgets the opening's traffic.
    void Open()
    {
        // Opening sends the focus command and reads the zoom, with 350 ms of waits. Forgetting
        // that traffic lets the tests expect zero lines and zero wait from a handler that only
        // stores.
        EXPECT_TRUE(page.OnInitDialog());
        Forget();
    }
    // The operator clicks a radio button or check box: the control changes, then its handler.
    void Click(ControlName id, bool checked = true) { controls.SetCheck(id, checked); }

    RecordingControls controls;
    // Must stay declared after the controls: members are built in declaration order, and the page
    // is given the controls here.
    AdvancedPage page{state.settings, state.status, controls, link};
};

// The two levels as a page shows them: in the edits and on the spins.
void ExpectLevelsShown(const RecordingControls& controls, int after, int before)
{
    EXPECT_EQ(controls.Get(IDC_ADV_AFTER_EDIT).text, std::to_string(after));
    EXPECT_EQ(controls.Get(IDC_ADV_BEFORE_EDIT).text, std::to_string(before));
    EXPECT_EQ(controls.Get(IDC_ADV_AFTER_SPIN).position, after);
    EXPECT_EQ(controls.Get(IDC_ADV_BEFORE_SPIN).position, before);
}

// The parameter is set to 0 before the command and read back only after the second wait. The two
// waits add up to the 350 ms that the opening test expects.
const std::vector<std::string> ZOOM_READ = {Param1(0), WaitLine(100), CommandLine(CMD_GET_ZOOM), WaitLine(250),
                                            READ_PARAM1};

// ---- Opening -------------------------------------------------------------------------------

TEST_F(AdvancedPageTest, OpeningResendsTheFocusModeAndReadsTheZoom)
{
    struct Case {
        int autoFocus;
        int command;
        ControlName checkedRadio;
    };
    // Only the value 1 selects automatic focus. The value 7 is neither 0 nor 1: it sends the
    // manual command and checks the manual radio, yet stays stored as 7.
    const Case cases[] = {{1, CMD_FOCUS_AUTO, IDC_ADV_AUTO_FOCUS},
                          {0, CMD_FOCUS_MANUAL, IDC_ADV_MANUAL_FOCUS},
                          {7, CMD_FOCUS_MANUAL, IDC_ADV_MANUAL_FOCUS}};
    for (const Case& c : cases) {
        Forget();
        driver.zoomPosition = 4321;
        // A copy per case keeps one case's settings out of the next. The link is still the shared
        // one, which is why the loop starts by forgetting the earlier lines.
        StationParts s = state;
        s.settings.camera.m_AutoFocus = c.autoFocus;
        RecordingControls ctl;
        AdvancedPage p(s.settings, s.status, ctl, link);
        p.InitializeControls();
        p.ReadZoom();
        // The focus command must come before the zoom read, so six lines are expected: one for the
        // focus and five for the read.
        std::vector<std::string> expected = {CommandLine(c.command)};
        expected.insert(expected.end(), ZOOM_READ.begin(), ZOOM_READ.end());
        EXPECT_EQ(Lines(), expected) << c.autoFocus;
        EXPECT_EQ(TotalWaitMs(), 350);
        EXPECT_EQ(p.m_ZoomPos, 4321);
        EXPECT_TRUE(ctl.Get(c.checkedRadio).checked);
        EXPECT_EQ(s.settings.camera.m_AutoFocus, c.autoFocus);  // opening does not change the setting
        // The two ranges differ: After Capture has the levels 0 to 3, Before Capture 0 to 4.
        EXPECT_EQ(ctl.Get(IDC_ADV_AFTER_SPIN).minimum, 0);
        EXPECT_EQ(ctl.Get(IDC_ADV_AFTER_SPIN).maximum, 3);
        EXPECT_EQ(ctl.Get(IDC_ADV_BEFORE_SPIN).minimum, 0);
        EXPECT_EQ(ctl.Get(IDC_ADV_BEFORE_SPIN).maximum, 4);
    }
}

// Levels outside the page's ranges are corrected silently, and no aperture is sent for them.
TEST_F(AdvancedPageTest, OpeningCorrectsTheLevels)
{
    struct Case {
        int sharpness;
        int aperture;
        int shownAfter;
        int shownBefore;
    };
    // The fallbacks are 1 for After Capture and 3 for Before Capture, so 4/5 and -1/-2 both end as
    // 1/3. Zero is treated differently by the two: sharpness 0 is kept, aperture 0 becomes 3.
    const Case cases[] = {
        {2, 0, 2, 3},  // level 0 is replaced too
        {0, 1, 0, 1}, {3, 4, 3, 4}, {4, 5, 1, 3}, {-1, -2, 1, 3},
    };
    for (const Case& c : cases) {
        Forget();
        StationParts s = state;
        s.settings.camera.m_Sharpness = c.sharpness;
        s.settings.camera.m_Aperature = c.aperture;
        RecordingControls ctl;
        AdvancedPage p(s.settings, s.status, ctl, link);
        p.InitializeControls();
        SCOPED_TRACE(std::to_string(c.sharpness) + "/" + std::to_string(c.aperture));
        EXPECT_EQ(s.settings.camera.m_Sharpness, c.shownAfter);
        EXPECT_EQ(s.settings.camera.m_Aperature, c.shownBefore);
        ExpectLevelsShown(ctl, c.shownAfter, c.shownBefore);
        EXPECT_FALSE(Sent(CMD_SET_APERTURE));
    }
}

TEST_F(AdvancedPageTest, OpeningShowsSpeedAndLocks)
{
    // The speed radios stand for 0 Fastest, 1 Med and 2 Best, so 2 must check Best and leave the
    // other two clear.
    state.settings.capture.m_LiveCapture = 2;
    state.settings.camera.m_LockIris = 1;
    state.settings.camera.m_LockZoom = 0;
    state.settings.capture.m_ColorCorrectionLock = 3;  // any non-zero value locks
    Open();
    EXPECT_FALSE(controls.Get(IDC_ADV_SPEED_FASTEST).checked);
    EXPECT_FALSE(controls.Get(IDC_ADV_SPEED_MED).checked);
    EXPECT_TRUE(controls.Get(IDC_ADV_SPEED_BEST).checked);
    EXPECT_TRUE(controls.Get(IDC_ADV_LOCK_IRIS).checked);
    EXPECT_FALSE(controls.Get(IDC_ADV_LOCK_ZOOM).checked);
    EXPECT_TRUE(controls.Get(IDC_ADV_LOCK_COLOR).checked);
}

// ---- Focus ---------------------------------------------------------------------------------

TEST_F(AdvancedPageTest, FocusRadiosSendTheirCommandEvenWhenAlreadySelected)
{
    state.settings.camera.m_AutoFocus = 0;
    Open();
    ASSERT_TRUE(controls.Get(IDC_ADV_MANUAL_FOCUS).checked);
    // No click comes first, because the handler has to send its command whatever is already
    // selected or stored. Two calls therefore give two identical lines.
    page.OnManualFocus();
    page.OnManualFocus();
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_FOCUS_MANUAL), CommandLine(CMD_FOCUS_MANUAL)}));
    EXPECT_EQ(state.settings.camera.m_AutoFocus, 0);
    Forget();
    Click(IDC_ADV_AUTO_FOCUS);
    page.OnAutoFocus();
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_FOCUS_AUTO)}));
    EXPECT_EQ(state.settings.camera.m_AutoFocus, 1);
    EXPECT_EQ(TotalWaitMs(), 0);
}

// A later refresh of the controls keeps the focus the operator chose.
TEST_F(AdvancedPageTest, RefreshKeepsTheChosenFocus)
{
    Open();
    Click(IDC_ADV_MANUAL_FOCUS);
    Click(IDC_ADV_AUTO_FOCUS, false);
    page.OnManualFocus();
    // The step and the scroll write the page's members back to the controls. If the focus handler
    // had not updated its member, this would switch the radios back to automatic.
    page.OnDeltaBefore(+1);
    page.OnHScroll();
    EXPECT_TRUE(controls.Get(IDC_ADV_MANUAL_FOCUS).checked);
    EXPECT_FALSE(controls.Get(IDC_ADV_AUTO_FOCUS).checked);
}

// ---- Levels --------------------------------------------------------------------------------

TEST_F(AdvancedPageTest, BeforeCaptureStepsSendTheUpDownsApertureCode)
{
    struct Case {
        int start;
        int delta;
        int level;
        int code;
    };
    // The level moves by the sign of the delta and is then held to 0 to 4. So 3 with a delta of -4
    // gives 2 and code 0x95, and 4 with +1 stays 4 and repeats 0x91.
    const Case cases[] = {
        {4, +1, 4, 0x91},  // kept at 4, sent again
        {0, -1, 0, 0x90},  // kept at 0, sent again
        {0, +1, 1, 0x97}, {1, +1, 2, 0x95}, {3, -1, 2, 0x95},
        {2, +1, 3, 0x93}, {3, +1, 4, 0x91}, {3, -4, 2, 0x95},  // a held arrow steps one level
    };
    for (const Case& c : cases) {
        Open();
        // Set after opening on purpose: the opening would turn a start level of 0 into 3, and the
        // two cases that start at 0 would test something else.
        state.settings.camera.m_Aperature = c.start;
        Forget();
        page.OnDeltaBefore(c.delta);
        const std::string name = std::to_string(c.start) + " " + std::to_string(c.delta);
        EXPECT_EQ(state.settings.camera.m_Aperature, c.level) << name;
        EXPECT_EQ(page.m_BeforeText, c.level) << name;
        EXPECT_EQ(controls.Get(IDC_ADV_BEFORE_SPIN).position, c.level) << name;
        // Each step costs 40 ms: 20 after the parameter and 20 after the command. A step at either
        // end of the range sends the same four lines as a real change.
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{Param1(c.code), WaitLine(20), CommandLine(CMD_SET_APERTURE), WaitLine(20)}))
            << name;
        // The member and the spin are checked right after the step, the edit's text only after
        // this call.
        page.OnHScroll();
        EXPECT_EQ(controls.Get(IDC_ADV_BEFORE_EDIT).text, std::to_string(c.level)) << name;
    }
}

TEST_F(AdvancedPageTest, AfterCaptureStepsWithinItsRangeAndSendsNothing)
{
    // The same rule as for the other level, but with an upper end of 3: from 2 a delta of -3 gives
    // 1, and from 3 a delta of +1 stays at 3.
    const struct {
        int start;
        int delta;
        int level;
    } cases[] = {{3, +1, 3}, {0, -1, 0}, {1, +1, 2}, {2, -1, 1}, {2, -3, 1}};
    for (const auto& c : cases) {
        Open();
        state.settings.camera.m_Sharpness = c.start;
        page.OnDeltaAfter(c.delta);
        page.OnHScroll();
        EXPECT_EQ(state.settings.camera.m_Sharpness, c.level);
        EXPECT_EQ(controls.Get(IDC_ADV_AFTER_EDIT).text, std::to_string(c.level));
        EXPECT_EQ(controls.Get(IDC_ADV_AFTER_SPIN).position, c.level);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(TotalWaitMs(), 0);
    }
}

// One level number can mean two codes, depending on the path. The tables agree on levels 0 and 1
// and then part: level 2 is 0x95 for a step and 0x96 for the defaults, level 3 is 0x93 and 0x95.
// The defaults table also has a sixth entry, level 5.
TEST_F(AdvancedPageTest, TheTwoApertureTables)
{
    const int step[] = {0x90, 0x97, 0x95, 0x93, 0x91};
    const int defaults[] = {0x90, 0x97, 0x96, 0x95, 0x93, 0x91};
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(StepApertureCode(level), step[level]) << level;
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(DefaultApertureCode(level), defaults[level]) << level;
}

// ---- Fine zoom -----------------------------------------------------------------------------

TEST_F(AdvancedPageTest, FineZoomReadsThePositionThenZoomsBy200)
{
    struct Case {
        int camera;
        bool in;
        int target;
    };
    // The target is the position read plus or minus 200, held to 0 to 65535. So 150 - 200 gives 0
    // rather than -50, and 65500 + 200 gives 65535 rather than 65700.
    const Case cases[] = {{1000, true, 1200}, {1000, false, 800}, {150, false, 0}, {65500, true, 65535}};
    for (const Case& c : cases) {
        state.settings.camera.m_LockZoom = 1;  // the administrator's page is not bound by the lock
        state.settings.camera.m_ZoomPosition = 77;
        Open();
        // Changed after opening, so the right target can only come from a fresh read and not from
        // the position the page already holds.
        driver.zoomPosition = c.camera;
        c.in ? page.OnFineZoomIn() : page.OnFineZoomOut();
        std::vector<std::string> expected = ZOOM_READ;
        expected.push_back(Param1(c.target));
        expected.push_back(CommandLine(CMD_ZOOM_TO));
        EXPECT_EQ(Lines(), expected) << c.camera;
        EXPECT_EQ(page.m_ZoomPos, c.target);
        EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, c.target);
        EXPECT_EQ(state.settings.camera.m_ZoomPosition, 77);  // only the auto-position copy is kept
    }
}

// ---- Locks and speed -----------------------------------------------------------------------

TEST_F(AdvancedPageTest, LockBoxesAndSpeedRadiosOnlyStore)
{
    Open();
    // Each row pairs a box and its handler with the address of the setting it must change. The
    // addresses point into the fixture's own settings, which the page works on too.
    struct Case {
        ControlName id;
        bool checked;
        void (AdvancedPage::*handler)();
        int* member;
        int expected;
    };
    // Every lock is set and then cleared, so a handler that only ever stored 1 would fail on the
    // second row of its pair.
    const Case cases[] = {
        {IDC_ADV_LOCK_IRIS, true, &AdvancedPage::OnLockIris, &state.settings.camera.m_LockIris, 1},
        {IDC_ADV_LOCK_IRIS, false, &AdvancedPage::OnLockIris, &state.settings.camera.m_LockIris, 0},
        {IDC_ADV_LOCK_ZOOM, true, &AdvancedPage::OnLockZoom, &state.settings.camera.m_LockZoom, 1},
        {IDC_ADV_LOCK_ZOOM, false, &AdvancedPage::OnLockZoom, &state.settings.camera.m_LockZoom, 0},
        {IDC_ADV_LOCK_COLOR, true, &AdvancedPage::OnLockColor, &state.settings.capture.m_ColorCorrectionLock, 1},
        {IDC_ADV_LOCK_COLOR, false, &AdvancedPage::OnLockColor, &state.settings.capture.m_ColorCorrectionLock, 0},
    };
    for (const Case& c : cases) {
        Click(c.id, c.checked);
        (page.*c.handler)();
        EXPECT_EQ(*c.member, c.expected) << c.id << " " << c.checked;
    }
    const struct {
        ControlName id;
        int speed;
    } speeds[] = {{IDC_ADV_SPEED_FASTEST, 0}, {IDC_ADV_SPEED_BEST, 2}, {IDC_ADV_SPEED_MED, 1}};
    for (const auto& s : speeds) {
        // All three radios are written so that exactly one is checked, as a real group would leave
        // them.
        for (ControlName id : {IDC_ADV_SPEED_FASTEST, IDC_ADV_SPEED_MED, IDC_ADV_SPEED_BEST})
            Click(id, id == s.id);
        page.OnLiveCapture(s.speed);
        EXPECT_EQ(state.settings.capture.m_LiveCapture, s.speed);
        EXPECT_EQ(page.m_SpeedRadio, s.speed);
    }
    EXPECT_TRUE(Lines().empty());
}

// ---- Page Defaults -------------------------------------------------------------------------

TEST_F(AdvancedPageTest, PageDefaultsSendsPictureDefaultsInOrderWithoutPauses)
{
    // Brightness, contrast and sharpness start away from the values expected later, so the checks
    // prove that the handler changed them.
    state.settings.camera.m_Brightness = 10;
    state.settings.camera.m_Contrast = 200;
    state.settings.camera.m_Sharpness = 0;
    state.settings.camera.m_DefaultSharpness = 2;
    state.settings.camera.m_DefaultAperature = 3;
    Open();
    page.OnPageDefaults();
    // Aperture level 3 is sent as 0x95, from the defaults table; a step to level 3 would send
    // 0x93. Unlike a step, this sequence has no waits.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{Param1(124), CommandLine(CMD_SET_BRIGHTNESS), Param1(64),
                                        CommandLine(CMD_SET_CONTRAST), Param1(0x95), CommandLine(CMD_SET_APERTURE)}));
    EXPECT_EQ(TotalWaitMs(), 0);
    EXPECT_EQ(state.settings.camera.m_Brightness, 124);
    EXPECT_EQ(state.settings.camera.m_Contrast, 64);
    EXPECT_EQ(state.settings.camera.m_Sharpness, 2);
    EXPECT_EQ(state.settings.camera.m_Aperature, 3);
    ExpectLevelsShown(controls, 2, 3);
}

// "Page Defaults" uses the bring-up's codes; a default outside the page's range is corrected.
TEST_F(AdvancedPageTest, PageDefaultsUsesTheBringUpsApertureCodes)
{
    // Defaults outside the range fall back to aperture 3 and sharpness 2, so 9/8 and -1/-1 both
    // send 0x95. This differs from the opening, where sharpness falls back to 1 and aperture 0 is
    // not kept.
    const struct {
        int defaultAperture;
        int defaultSharpness;
        int level;
        int sharpness;
        int code;
    } cases[] = {{0, 0, 0, 0, 0x90}, {1, 1, 1, 1, 0x97}, {2, 3, 2, 3, 0x96},
                 {4, 2, 4, 2, 0x93}, {9, 8, 3, 2, 0x95}, {-1, -1, 3, 2, 0x95}};
    for (const auto& c : cases) {
        state.settings.camera.m_DefaultAperature = c.defaultAperture;
        state.settings.camera.m_DefaultSharpness = c.defaultSharpness;
        Open();
        page.OnPageDefaults();
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[4], Param1(c.code)) << c.defaultAperture;
        EXPECT_EQ(state.settings.camera.m_Aperature, c.level) << c.defaultAperture;
        EXPECT_EQ(state.settings.camera.m_Sharpness, c.sharpness) << c.defaultSharpness;
    }
}

}  // namespace
