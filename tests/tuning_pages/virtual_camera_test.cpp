// The two pages on the virtual camera after a normal bring-up: the white balance and live red
// change what the picture shows, and the Advanced page's focus and fine zoom move the camera->
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/station_parts.h"
#include "camera_control/bring_up.h"
#include "support/enable_for_video.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/camera_rig.h"
#include "support/recording_controls.h"
#include "tuning_pages/advanced_page.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"
#include "tuning_pages/tuning_page_controls.h"
#include "tuning_pages/tuning_page_ids.h"
#include "virtual_camera/virtual_camera.h"

namespace {

// Mean levels of a frame's channels.
struct Means {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// Every test gets a camera taken through the whole bring-up. The rig supplies the link, clock and
// camera that the tests then read directly.
class TuningOnVirtualCameraTest : public ::testing::Test, protected CameraRig<VirtualCamera> {
protected:
    void SetUp() override
    {
        // The camera runs on the rig's clock, so its motion proceeds only as a test advances that
        // clock.
        Install(std::make_unique<VirtualCamera>(VirtualCameraOptions{}, clock));
        ASSERT_TRUE(link.CameraOpen().Ok());
        EnableForVideo(link, clock);
        // The settings are filled in before Init_Camera, so the bring-up starts from them.
        UseFirstStartPictureSettings(state);
        state.settings.camera.m_Sharpness = 2;
        state.settings.capture.m_LiveCapture = 1;
        Init_Camera(context);
        DetectCameraType(context);
        // A fatal failure in SetUp makes gtest skip the test body, so no page is built on an
        // unexpected type; TearDown still runs.
        ASSERT_EQ(state.status.m_CameraType, 5);
    }
    void TearDown() override
    {
        // The link closes while the clock is still set; the clock is taken away last.
        link.CameraClose();
        SetClock(nullptr);
    }
    Means ReadMeans()
    {
        // One frame of three bytes per pixel, 640 * 480 * 3 = 921600 bytes. A shorter read fails
        // the count check below.
        std::vector<uint8_t> frame(640 * 480 * 3);
        int count = 0;
        EXPECT_TRUE(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).Ok());
        EXPECT_EQ(count, static_cast<int>(frame.size()));
        Means m;
        for (size_t i = 0; i + 2 < frame.size(); i += 3) {  // blue, green, red
            m.blue += frame[i];
            m.green += frame[i + 1];
            m.red += frame[i + 2];
        }
        const double pixels = 640.0 * 480.0;
        // Each sum is divided by the pixel count, giving a mean between 0 and 255. The order here
        // is that of the fields of Means, not that of the bytes in the frame.
        return {m.red / pixels, m.green / pixels, m.blue / pixels};
    }
    void Keys(QWidget* target, int key, int times)
    {
        // sendEvent delivers straight to the widget and returns after it has handled the press, so
        // no focus or event loop is needed and results can be checked at once.
        for (int i = 0; i < times; ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        }
    }
};

TEST_F(TuningOnVirtualCameraTest, ManualThenLiveRedVisiblyShiftsThePicturesRed)
{
    CPropAdjust page(state.settings, state.status, nullptr, link);
    auto* liveRedEdit = qobject_cast<QLineEdit*>(page.Controls().Widget(IDC_ADJ_LIVE_RED_EDIT));
    // The baseline has to be read before the switch to manual; all later comparisons are against
    // it.
    const Means automatic = ReadMeans();

    qobject_cast<QRadioButton*>(page.Controls().Widget(IDC_ADJ_MANUAL_WHITE))->click();
    ASSERT_FALSE(camera->Picture().whiteAuto);
    EXPECT_EQ(state.settings.camera.m_RedLockGain, camera->Picture().redGain);  // the balance reached is the base
    const Means held = ReadMeans();
    // Taking over the reached balance must not make the picture jump, so red may differ by one
    // level at most.
    EXPECT_NEAR(held.red, automatic.red, 1.0);

    // Each press adds one to the offset, so 20 presses from 0 show 20 and raise the camera's gain
    // by 20 over the locked gain.
    Keys(liveRedEdit, Qt::Key_Up, 20);
    EXPECT_EQ(liveRedEdit->text(), "20");
    EXPECT_EQ(camera->Picture().redGain, state.settings.camera.m_RedLockGain + 20);
    const Means warmer = ReadMeans();
    EXPECT_GT(warmer.red, automatic.red + 5.0);
    // Only red may move: green and blue stay within 1.5 levels while red rises by more than 5.
    EXPECT_NEAR(warmer.green, automatic.green, 1.5);
    EXPECT_NEAR(warmer.blue, automatic.blue, 1.5);

    // 40 presses down from 20 end at -20, which takes the offset through zero to the cooler side.
    Keys(liveRedEdit, Qt::Key_Down, 40);
    EXPECT_EQ(liveRedEdit->text(), "-20");
    const Means cooler = ReadMeans();
    EXPECT_LT(cooler.red, automatic.red - 5.0);

    // Back to automatic: the camera balances itself again.
    qobject_cast<QRadioButton*>(page.Controls().Widget(IDC_ADJ_AUTO_WHITE))->click();
    EXPECT_TRUE(camera->Picture().whiteAuto);
    EXPECT_NEAR(ReadMeans().red, automatic.red, 1.0);
}

TEST_F(TuningOnVirtualCameraTest, AdvancedPageSetsFocusAndFineZoom)
{
    // This is stored before the page is built, because the constructor is what sends it to the
    // camera.
    state.settings.camera.m_AutoFocus = 0;
    CPropAdvanced page(state.settings, state.status, link);
    EXPECT_NE(camera->FocusMode(), CAMERA_FOCUS_AUTO);  // opening re-sends the stored mode
    qobject_cast<QRadioButton*>(page.Controls().Widget(IDC_ADV_AUTO_FOCUS))->click();
    EXPECT_EQ(camera->FocusMode(), CAMERA_FOCUS_AUTO);

    const int start = camera->ZoomPosition();
    qobject_cast<QToolButton*>(page.Controls().Widget(IDC_ADV_FINE_ZOOM_IN))->click();
    // The click stores the target at once, before the lens has travelled; the camera's own
    // position is compared only after a second on the clock.
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, start + 200);
    clock.Advance(1000);
    EXPECT_EQ(camera->ZoomPosition(), start + 200);
    qobject_cast<QToolButton*>(page.Controls().Widget(IDC_ADV_FINE_ZOOM_OUT))->click();
    clock.Advance(1000);
    // A step out undoes a step in exactly: start + 200 - 200.
    EXPECT_EQ(camera->ZoomPosition(), start);
}

}  // namespace
