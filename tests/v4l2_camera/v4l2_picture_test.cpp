// The picture controls of a V4L2 camera through the station's own paths (bring-up, "IRIS" and
// "DARKER", the Flesh Tones and Advanced pages) over the fake device: brightness, exposure
// automatic until the operator steps the iris, white balance by red and blue balance or by
// colour temperature, sharpness, focus, a device without some of these, and a device that
// comes back with its own defaults.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/station_parts.h"
#include "camera_control/brightness_control.h"
#include "camera_control/bring_up.h"
#include "support/enable_for_video.h"
#include "camera_link/camera_link.h"
#include "fake_v4l2_camera.h"
#include "platform/clock.h"
#include "support/camera_rig.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "tuning_pages/adjust_page.h"
#include "tuning_pages/advanced_page.h"
#include "tuning_pages/tuning_page_ids.h"
#include "v4l2_camera/v4l2_camera.h"

namespace {

using namespace v4l2test;

// Where a control of the fake device ends up, against its own default.
enum class Is { AtDefault, Above, Below, Equal, Missing };

// What one control must be once the case has run. Above and Below compare with the device's own
// default, so the rows need no knowledge of its ranges.
struct Expect {
    uint32_t id;
    Is is;
    int32_t value = 0;  // Is::Equal
};

// The table's operations reach the fixture's members.
class V4l2Picture : public ::testing::Test, public CameraRig<V4l2Camera> {
public:
    // Runs after the test as usual, and also at the head of every round of the case loop, so it
    // must cope with a fixture on which nothing has been started yet.
    void TearDown() override
    {
        // The link closes first, while the camera and the device under it still exist.
        link.CameraClose();
        cameraSlot.Put(nullptr);
        SetClock(nullptr);
        // The camera goes before the fake it works on. Left to the destructors the order would be
        // the reverse, since fake belongs to this class and is destroyed before the members of its
        // base.
        camera.reset();
        fake.reset();
    }
    // The settings a first start has, then the station's start-up on the fake device.
    void Start(const FakeConfig& config, const std::function<void(StationParts&)>& settings)
    {
        SetClock(&clock);
        // The first-start values go in before the case's own settings, so a case overrides just
        // what it names, and both are in place before the camera opens.
        UseFirstStartPictureSettings(state);
        if (settings)
            settings(state);
        ASSERT_TRUE(PutFakeV4l2Camera(config, clock, fake, camera, cameraSlot));
        ASSERT_TRUE(link.CameraOpen().Ok());
        EnableForVideo(link, clock);
        Init_Camera(context);
        DetectCameraType(context);
        // Stops a case whose bring-up did not recognise the camera, before its rows are judged on
        // the wrong type.
        ASSERT_EQ(state.status.m_CameraType, 5);
    }
    // The Flesh Tones page opened, "Manual" chosen as the operator does, then live red and
    // blue stepped one at a time.
    void ManualWhite(int red, int blue)
    {
        // The page lives for this call alone. What the operator chose outlasts it through the
        // station's settings, the status and the camera link.
        AdjustPage page(state.settings, state.status, controls, nullptr, link);
        page.OnInitDialog(344);
        // The handler is called directly, with no dialog to move the selection, so both marks are
        // set by hand before it runs.
        controls.SetCheck(IDC_ADJ_AUTO_WHITE, false);
        controls.SetCheck(IDC_ADJ_MANUAL_WHITE, true);
        page.SetManualWhite();
        // The sign gives the direction and the size the number of steps: -10 makes ten calls with
        // -1. Zero makes none, which leaves manual white just as it was when chosen.
        for (int i = 0; i < (red < 0 ? -red : red); ++i)
            page.OnDeltaLiveRed(red < 0 ? -1 : 1);
        for (int i = 0; i < (blue < 0 ? -blue : blue); ++i)
            page.OnDeltaLiveBlue(blue < 0 ? -1 : 1);
    }
    // The reverse of ManualWhite on a new page, so a switch back to automatic depends on nothing
    // kept in the earlier page.
    void AutoWhite()
    {
        AdjustPage page(state.settings, state.status, controls, nullptr, link);
        page.OnInitDialog(344);
        controls.SetCheck(IDC_ADJ_MANUAL_WHITE, false);
        controls.SetCheck(IDC_ADJ_AUTO_WHITE, true);
        page.SetAutoWhite();
    }
    // The Advanced page opened and "Before Capture" stepped one level at a time.
    void BeforeCapture(int steps)
    {
        AdvancedPage page(state.settings, state.status, controls, link);
        page.OnInitDialog();
        // One call for each level, as with the colour steps: -2 calls the handler twice with -1.
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
            page.OnDeltaBefore(steps < 0 ? -1 : 1);
    }
    void Focus(bool automatic)
    {
        AdvancedPage page(state.settings, state.status, controls, link);
        page.OnInitDialog();
        automatic ? page.OnAutoFocus() : page.OnManualFocus();
    }
    // Matches the whole text, among all messages since the list was last cleared, those of the
    // start-up included.
    bool Told(const std::string& text) const
    {
        for (const auto& m : notifier.messages)
            if (m.text == text)
                return true;
        return false;
    }

    std::unique_ptr<FakeV4l2Device> fake;
};

// Automatic focus is on here although FakeConfig has it off, so a plain Device() starts up without
// the missing-focus message. White balance is by colour temperature unless redBlueBalance is set.
FakeConfig Device(bool redBlueBalance = false, bool autoFocus = true, bool brightnessOnly = false)
{
    FakeConfig c;
    c.redBlueBalance = redBlueBalance;
    c.autoFocus = autoFocus;
    c.brightnessOnly = brightnessOnly;
    return c;
}

// One row of the table: the device is made, settings adjusts the state, the station starts,
// operate acts on it, and then expect and told are checked. Either function may be null when the
// case has nothing to do at that point.
struct Case {
    const char* name;
    FakeConfig device;
    std::function<void(StationParts&)> settings;  // before the start-up
    std::function<void(V4l2Picture&)> operate;    // after it
    std::vector<Expect> expect;
    const char* told = nullptr;  // a message the operator saw
};

// Built once, on the first call. The operations take the fixture as an argument instead of
// capturing it, so the table holds no reference to any one test object.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"start-up: neutral brightness, automatic exposure, white balance and focus",
         Device(),
         nullptr,
         nullptr,
         {{V4L2_CID_BRIGHTNESS, Is::AtDefault},
          {V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_APERTURE_PRIORITY},
          {V4L2_CID_EXPOSURE_ABSOLUTE, Is::AtDefault},
          {V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 1},
          {V4L2_CID_SHARPNESS, Is::AtDefault},
          {V4L2_CID_FOCUS_AUTO, Is::Equal, 1}}},
        {"a brighter stored brightness",
         Device(),
         [](StationParts& s) { s.settings.camera.m_Brightness = 200; },
         nullptr,
         {{V4L2_CID_BRIGHTNESS, Is::Above}}},
        {"a darker stored brightness",
         Device(),
         [](StationParts& s) { s.settings.camera.m_Brightness = 40; },
         nullptr,
         {{V4L2_CID_BRIGHTNESS, Is::Below}}},
        {"the brightest stored brightness reaches the control's top",
         Device(),
         [](StationParts& s) { s.settings.camera.m_Brightness = 255; },
         nullptr,
         {{V4L2_CID_BRIGHTNESS, Is::Equal, 255}}},
        {"IRIS takes the exposure manual and longer",
         Device(),
         nullptr,
         [](V4l2Picture& t) { OnIris(t.context); },
         {{V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, Is::Above}}},
        {"DARKER takes it manual and shorter",
         Device(),
         nullptr,
         [](V4l2Picture& t) {
             // Two steps down from the default; the row asks for the direction and not for the
             // amount.
             OnDarker(t.context);
             OnDarker(t.context);
         },
         {{V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, Is::Below}}},
        {"IRIS then DARKER comes back to where the exposure was",
         Device(),
         nullptr,
         [](V4l2Picture& t) {
             // One step each way must cancel exactly. The exposure is back at its default value,
             // yet the mode remains manual: returning to the old value does not bring automatic
             // exposure back.
             OnIris(t.context);
             OnDarker(t.context);
         },
         {{V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, Is::AtDefault}}},
        {"under Lock Iris the exposure stays automatic",
         Device(),
         [](StationParts& s) { s.settings.camera.m_LockIris = 1; },
         [](V4l2Picture& t) { OnIris(t.context); },
         {{V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_APERTURE_PRIORITY},
          {V4L2_CID_EXPOSURE_ABSOLUTE, Is::AtDefault}},
         "Iris is Locked, see Administrator"},
        {"manual white: more red, less blue by red and blue balance",
         Device(true),
         nullptr,
         [](V4l2Picture& t) { t.ManualWhite(+10, -10); },
         {{V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 0},
          {V4L2_CID_RED_BALANCE, Is::Above},
          {V4L2_CID_BLUE_BALANCE, Is::Below},
          {V4L2_CID_WHITE_BALANCE_TEMPERATURE, Is::Missing}}},
        {"manual white held as reached: balance at its defaults",
         Device(true),
         nullptr,
         [](V4l2Picture& t) { t.ManualWhite(0, 0); },
         {{V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 0},
          {V4L2_CID_RED_BALANCE, Is::AtDefault},
          {V4L2_CID_BLUE_BALANCE, Is::AtDefault}}},
        {"manual white by temperature: more red is warmer",
         Device(),
         nullptr,
         [](V4l2Picture& t) { t.ManualWhite(+1, 0); },
         {{V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 0},
          {V4L2_CID_WHITE_BALANCE_TEMPERATURE, Is::Below},
          {V4L2_CID_RED_BALANCE, Is::Missing}}},
        {"manual white by temperature: more blue is cooler",
         Device(),
         nullptr,
         [](V4l2Picture& t) { t.ManualWhite(0, +1); },
         {{V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 0}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, Is::Above}}},
        {"Auto White again after manual",
         Device(true),
         nullptr,
         [](V4l2Picture& t) {
             // Both colours are moved first so that there is a manual balance to leave. The row
             // checks the automatic switch alone, not where red and blue end up.
             t.ManualWhite(+10, +10);
             t.AutoWhite();
         },
         {{V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 1}}},
        {"Before Capture up sharpens",
         Device(),
         nullptr,
         [](V4l2Picture& t) { t.BeforeCapture(+1); },
         {{V4L2_CID_SHARPNESS, Is::Above}}},
        {"Before Capture down softens",
         Device(),
         nullptr,
         [](V4l2Picture& t) { t.BeforeCapture(-2); },
         {{V4L2_CID_SHARPNESS, Is::Below}}},
        {"Before Capture 0 does not sharpen",
         Device(),
         nullptr,
         [](V4l2Picture& t) { t.BeforeCapture(-3); },
         {{V4L2_CID_SHARPNESS, Is::Equal, 0}}},
        {"Manual Focus, then Auto Focus",
         Device(),
         nullptr,
         [](V4l2Picture& t) {
             t.Focus(false);
             // Checked midway because the switch is already 1 after start-up: without this, a case
             // in which neither handler did anything would pass.
             EXPECT_EQ(t.fake->ControlValue(V4L2_CID_FOCUS_AUTO), 0);
             t.Focus(true);
         },
         {{V4L2_CID_FOCUS_AUTO, Is::Equal, 1}}},
        // A device without automatic focus is a camera without it: the start-up says so.
        {"no automatic focus",
         Device(false, false),
         nullptr,
         nullptr,
         {{V4L2_CID_FOCUS_AUTO, Is::Missing}},
         "Auto Focus Off"},
        // A device with brightness alone: the other controls change nothing and break nothing.
        {"brightness alone",
         Device(false, false, true),
         [](StationParts& s) { s.settings.camera.m_Brightness = 60; },
         [](V4l2Picture& t) {
             // Each of these steps works on a control the device lacks. The brightness stored at
             // start-up must still be below its default afterwards.
             OnIris(t.context);
             t.ManualWhite(+10, +10);
             t.BeforeCapture(+1);
         },
         {{V4L2_CID_BRIGHTNESS, Is::Below},
          {V4L2_CID_EXPOSURE_AUTO, Is::Missing},
          {V4L2_CID_AUTO_WHITE_BALANCE, Is::Missing},
          {V4L2_CID_SHARPNESS, Is::Missing}},
         "Auto Focus Off"},
        // The device comes back with its own defaults: the station's picture goes to it again,
        // also what the bring-up sends unchanged.
        {"a device that comes back gets the picture again",
         Device(true),
         [](StationParts& s) { s.settings.camera.m_Brightness = 200; },
         [](V4l2Picture& t) {
             // Moves white balance and exposure away from their defaults, so that together with
             // the stored brightness every row below differs from what a reset device holds.
             t.ManualWhite(+10, -10);
             OnIris(t.context);
             t.link.CameraClose();
             // Without the reset the fake would keep its values across the close, and the rows
             // would pass even if nothing were sent again.
             t.fake->ResetControls();
             ASSERT_TRUE(t.link.CameraOpen().Ok());
             // Only the bring-up is repeated, not the operator's steps, so the manual white and
             // the longer exposure have to come from what the station remembers.
             Init_Camera(t.context);
         },
         {{V4L2_CID_BRIGHTNESS, Is::Above},
          {V4L2_CID_AUTO_WHITE_BALANCE, Is::Equal, 0},
          {V4L2_CID_RED_BALANCE, Is::Above},
          {V4L2_CID_BLUE_BALANCE, Is::Below},
          {V4L2_CID_EXPOSURE_AUTO, Is::Equal, V4L2_EXPOSURE_MANUAL},
          {V4L2_CID_EXPOSURE_ABSOLUTE, Is::Above}}},
    };
    return cases;
}

// All cases share one test body, and the trace names the case in a failure. A failed ASSERT in
// this body ends the test, so later cases do not run.
TEST_F(V4l2Picture, StationControlsReachTheDevice)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Assigned in place, so whatever refers to the state goes on referring to the same object,
        // now with fresh contents.
        state = StationParts();
        // Messages of an earlier case would otherwise count for this one: "Auto Focus Off" from
        // one device would satisfy, or fail, the check on the next.
        notifier.messages.clear();
        Start(c.device, c.settings);
        // An empty std::function throws when called, and the start-up rows have none.
        if (c.operate)
            c.operate(*this);
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(testing::Message() << "control 0x" << std::hex << e.id);
            // Settled before the value and default are read, as an absent control has neither.
            if (e.is == Is::Missing) {
                EXPECT_FALSE(fake->HasControl(e.id));
                continue;
            }
            ASSERT_TRUE(fake->HasControl(e.id));
            const int32_t value = fake->ControlValue(e.id);
            const int32_t byDefault = fake->ControlDefault(e.id);
            switch (e.is) {
            case Is::AtDefault:
                EXPECT_EQ(value, byDefault);
                break;
            case Is::Above:
                EXPECT_GT(value, byDefault);
                break;
            case Is::Below:
                EXPECT_LT(value, byDefault);
                break;
            case Is::Equal:
                EXPECT_EQ(value, e.value);
                break;
            // Not reached, since Missing has already moved on to the next row; it keeps the switch
            // complete over the enumeration.
            case Is::Missing:
                break;
            }
        }
        // Both sides are false when the case names no message, so this passes; with a message
        // named, it must have been shown.
        EXPECT_EQ(c.told != nullptr && Told(c.told), c.told != nullptr) << (c.told != nullptr ? c.told : "");
        if (c.told == nullptr) {
            // A case without a message of its own must not report missing focus either. Lock Iris
            // names another text, so this check passes it by.
            EXPECT_FALSE(Told("Auto Focus Off"));
        }
    }
}

}  // namespace
