// The camera controls through the real main window on the offscreen platform, with simulated
// keys and mouse on the virtual camera and the virtual clock: held arrow keys with auto-repeat,
// which keys reach the focused control, the motion buttons, the iris and flash buttons, the
// gestures on the preview in a closed loop, and the Auto Position page.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "camera_control/auto_position.h"
#include "camera_control/controller_fixture.h"
#include "camera_control/ui/auto_position_widget.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/qt/widget_controls.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/station_extensions.h"
#include "support/station_window.h"
#include "virtual_camera/virtual_camera.h"

namespace {

using Lines = std::vector<std::string>;

// The virtual camera with its controller traffic written into a trace: commands and parameter
// writes, in the order the station sends them, with the clock's waits between them.
class TracedCamera : public CameraDriver {
public:
    TracedCamera(VirtualCamera& camera, ControllerTrace& trace) : m_Camera(camera), m_Trace(trace) {}

    int FindInterfacePath(const DeviceInterfaceGuid& guid, char16_t* path) override
    {
        return m_Camera.FindInterfacePath(guid, path);
    }
    DeviceHandle Open(const char16_t* path) override { return m_Camera.Open(path); }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        if (code == IOCTL_CAMERA_VENDOR_REQUEST && input != nullptr && inputLength == 8) {
            const auto* b = static_cast<const uint8_t*>(input);
            auto field = [b](int i) { return static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
            if (field(0) == VENDOR_DIRECTION_WRITE) {
                if (field(3) == 7)
                    m_Trace.Add(CommandLine(field(2)));
                if (field(3) == 26)
                    m_Trace.Add(Param1Line(field(2)));
                if (field(3) == 4)
                    m_Trace.Add(Param2Line(field(2)));
            }
        }
        return m_Camera.IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        return m_Camera.Read(handle, buffer, length, bytesRead);
    }
    void Close(DeviceHandle handle) override { m_Camera.Close(handle); }

private:
    VirtualCamera& m_Camera;
    ControllerTrace& m_Trace;
};

class CameraControlsWindowTest : public StationWindowSetup<> {
protected:
    // The station on a virtual camera of `model` with these settings, its preview running.
    CKestrelDlg& Start(int model, const std::string& registryLines)
    {
        WriteRegistry(registryLines);
        VirtualCameraOptions options;
        options.model = model;
        PutCamera(options);
        traced = std::make_unique<TracedCamera>(*camera, trace);
        cameraSlot.Put(traced.get());
        OpenWindow();
        Ticks(2);
        Take();
        return *dialog;
    }
    Lines Take()
    {
        Lines lines = trace.Lines();
        trace.events.clear();
        clock.ClearSleeps();
        return lines;
    }
    QWindow* Window() { return dialog->windowHandle(); }
    void Key(bool press, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QTest::simulateEvent(Window(), press, key, modifiers, QString(), repeat);
    }
    // A key event with the window system's timestamp, as the X window system delivers them.
    void KeyAt(QEvent::Type type, Qt::Key key, quint64 timestamp, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(Window(), &event);
    }
    // A key release takes effect a moment later, when no press of the same key came with it:
    // waits until the trace has `count` lines.
    bool WaitForLines(size_t count)
    {
        return QTest::qWaitFor([&] { return trace.Lines().size() >= count; }, 10000);
    }
    QWidget* Control(ControlName id) { return dialog->Controls().Widget(id); }
    // Where the scene puts the left eye in the preview now (the preview shows the crop at 1:1).
    QPointF EyeInPreview() const
    {
        const PortraitPoint p = PortraitPointInPicture(camera->CurrentView(), 640, 480, PORTRAIT_LEFT_EYE);
        return {p.x - dialog->Context().settings.capture.CropLeft(),
                p.y - dialog->Context().settings.capture.CropTop()};
    }

    ControllerTrace trace{clock};
    std::unique_ptr<TracedCamera> traced;
};

const std::string FAST = "\"PTZSpeed\"=dword:00000002\n";

// ---- Keys ----------------------------------------------------------------------------------

// Holding Left with keyboard auto-repeat: four single steps reach the focused edit (its cursor
// moves), then continuous motion consumes the key. Repeats come as key-downs marked auto-repeat
// with or without a marked release, or as the X window system's unmarked release and press with
// one timestamp; none of them releases the key. The real release waits 85 ms and stops.
TEST_F(CameraControlsWindowTest, HeldArrowKeyWithAutoRepeat)
{
    CKestrelDlg& d = Start(14, FAST);
    auto* edit = qobject_cast<QLineEdit*>(Control(IDC_DISTANCE));
    edit->setText("abcdefgh");
    edit->setFocus();
    ASSERT_EQ(edit->cursorPosition(), 8);
    Key(true, Qt::Key_Left);
    Key(true, Qt::Key_Left, Qt::NoModifier, true);
    Key(false, Qt::Key_Left, Qt::NoModifier, true);
    Key(true, Qt::Key_Left, Qt::NoModifier, true);
    for (quint64 t = 5000; t < 5200; t += 40) {
        KeyAt(QEvent::KeyRelease, Qt::Key_Left, t);
        KeyAt(QEvent::KeyPress, Qt::Key_Left, t);
    }
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(d.Context().aiming.m_KeyLeftActive, 1);
    KeyAt(QEvent::KeyRelease, Qt::Key_Left, 5230);
    EXPECT_TRUE(WaitForLines(7));
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_STEP_LEFT), CommandLine(CMD_STEP_LEFT), CommandLine(CMD_STEP_LEFT),
                             CommandLine(CMD_STEP_LEFT), CommandLine(CMD_PAN_LEFT_FAST), WaitLine(85),
                             CommandLine(CMD_PAN_TILT_STOP)}));
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(d.Context().aiming.m_KeyRepeatCount, 0);
    // Two taps: each release takes effect.
    KeyAt(QEvent::KeyPress, Qt::Key_Right, 6000);
    KeyAt(QEvent::KeyRelease, Qt::Key_Right, 6080);
    KeyAt(QEvent::KeyPress, Qt::Key_Right, 6200);
    KeyAt(QEvent::KeyRelease, Qt::Key_Right, 6260);
    EXPECT_TRUE(WaitForLines(6));
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_STEP_RIGHT), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_STEP_RIGHT), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
}

// Shift re-issues the running movement; the keypad's plus and minus zoom, Ctrl fast.
TEST_F(CameraControlsWindowTest, ModifiersAndKeypadZoom)
{
    CKestrelDlg& d = Start(14, FAST);
    d.Context().aiming.m_KeyRepeatCount = 4;
    Key(true, Qt::Key_Down);
    Key(true, Qt::Key_Shift, Qt::ShiftModifier);
    Key(false, Qt::Key_Shift);
    Key(false, Qt::Key_Down);
    Key(true, Qt::Key_Plus, Qt::KeypadModifier);
    Key(false, Qt::Key_Plus, Qt::KeypadModifier);
    Key(true, Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier);
    Key(false, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(WaitForLines(11));
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_TILT_DOWN_FAST), CommandLine(CMD_TILT_DOWN_SLOW),
                             CommandLine(CMD_TILT_DOWN_MED), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_ZOOM_IN_FAST), WaitLine(85), CommandLine(CMD_ZOOM_STOP),
                             CommandLine(CMD_ZOOM_OUT_FAST), WaitLine(85), CommandLine(CMD_ZOOM_STOP)}));
}

// Zoom from the keypad's plus and minus and, for a keyboard without a keypad, from the main
// keyboard's plus, "=", minus, Page Up and Page Down, by the same rules: a press starts the zoom,
// a held key (auto-repeat) sends nothing more, the release stops it 85 ms later; with "Lock Zoom"
// a press only tells the operator, and its release still stops.
TEST_F(CameraControlsWindowTest, ZoomKeysWithAndWithoutKeypad)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        uint16_t code;
    };
    const Case cases[] = {
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, CMD_ZOOM_IN_FAST},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, CMD_ZOOM_OUT_FAST},
        {"plus", Qt::Key_Plus, Qt::NoModifier, CMD_ZOOM_IN_FAST},
        {"equals", Qt::Key_Equal, Qt::NoModifier, CMD_ZOOM_IN_FAST},
        {"minus", Qt::Key_Minus, Qt::NoModifier, CMD_ZOOM_OUT_FAST},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, CMD_ZOOM_IN_FAST},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, CMD_ZOOM_OUT_FAST},
    };
    for (const bool locked : {false, true}) {
        CKestrelDlg& d = Start(14, FAST + (locked ? "\"Lock Zoom\"=dword:00000001\n" : ""));
        quint64 t = 1000;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (locked ? ", locked" : ""));
            notifier.messages.clear();
            KeyAt(QEvent::KeyPress, c.key, t, c.modifiers);
            for (int i = 0; i < 3; ++i, t += 40) {  // held: the X window system's auto-repeat pairs
                KeyAt(QEvent::KeyRelease, c.key, t + 40, c.modifiers);
                KeyAt(QEvent::KeyPress, c.key, t + 40, c.modifiers);
            }
            KeyAt(QEvent::KeyRelease, c.key, t + 200, c.modifiers);
            t += 1000;
            const Lines stop = {WaitLine(85), CommandLine(CMD_ZOOM_STOP)};
            if (locked) {
                EXPECT_TRUE(WaitForLines(2));
                EXPECT_EQ(Take(), stop);
                ASSERT_FALSE(notifier.messages.empty());
                EXPECT_EQ(notifier.messages[0].text, "Zoom is locked, See administrator");
                EXPECT_EQ(notifier.messages[0].caption, "Zoom Locked");
            } else {
                EXPECT_TRUE(WaitForLines(3));
                Lines expected = {CommandLine(c.code)};
                expected.insert(expected.end(), stop.begin(), stop.end());
                EXPECT_EQ(Take(), expected);
                EXPECT_TRUE(notifier.messages.empty());
            }
            EXPECT_EQ(d.Context().aiming.m_KeyZoomInActive + d.Context().aiming.m_KeyZoomOutActive, 0);
        }
        dialog.reset();
        link.CameraClose();
    }

    // Plus as Shift with "=": Shift picks the slow set, its release the medium one, and the
    // release of the key, now reported as "=", still stops the zoom.
    Start(14, FAST);
    KeyAt(QEvent::KeyPress, Qt::Key_Shift, 100, Qt::ShiftModifier);
    KeyAt(QEvent::KeyPress, Qt::Key_Plus, 150, Qt::ShiftModifier);
    KeyAt(QEvent::KeyRelease, Qt::Key_Shift, 300);
    KeyAt(QEvent::KeyRelease, Qt::Key_Equal, 400);
    EXPECT_TRUE(WaitForLines(4));
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_ZOOM_IN_SLOW), CommandLine(CMD_ZOOM_IN), WaitLine(85),
                             CommandLine(CMD_ZOOM_STOP)}));
}

// Taps of an arrow key step the camera and do not walk the focus from a button into the radio
// groups: aiming never switches the flash or the review.
TEST_F(CameraControlsWindowTest, ArrowStepsDoNotWalkIntoTheRadioButtons)
{
    CKestrelDlg& d = Start(14, "\"FlashCapture\"=dword:00000000\n\"PreviewCapture\"=dword:00000001\n");
    QWidget* capture = Control(IDC_CAPTURE);
    capture->setFocus();
    quint64 t = 1000;
    size_t lines = 0;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        for (int i = 0; i < 8; ++i, t += 100) {
            KeyAt(QEvent::KeyPress, key, t);
            KeyAt(QEvent::KeyRelease, key, t + 50);
        }
        lines += 8 * 3;  // step, wait, stop for each tap
        EXPECT_TRUE(WaitForLines(lines));
        EXPECT_EQ(d.Context().settings.capture.m_FlashCapture, 0) << key;
        EXPECT_EQ(d.Context().settings.capture.m_PreviewCapture, 1) << key;
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Control(IDC_FLASH_OFF))->isChecked()) << key;
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Control(IDC_PREVIEW_YES))->isChecked()) << key;
        EXPECT_EQ(qobject_cast<QRadioButton*>(d.focusWidget()), nullptr) << key;
    }
    // The releases of Up put the focus on the tilt-up button, and there it stays.
    EXPECT_EQ(d.focusWidget(), Control(IDC_TILT_UP));
}

// Whatever control has the focus, a radio button too, a tap of an arrow key sent to it steps the
// camera as over the picture and goes no further: no radio button changes, nor the settings
// they stand for, and the focus stays (the release of Up puts it on the tilt-up button).
TEST_F(CameraControlsWindowTest, ArrowKeysAimFromEveryControl)
{
    CKestrelDlg& d = Start(14, "\"FlashCapture\"=dword:00000001\n\"PreviewCapture\"=dword:00000000\n");
    const ControlName focused[] = {IDC_FLASH_OFF, IDC_FLASH_ON, IDC_PREVIEW_YES,     IDC_PREVIEW_NO,
                                   IDC_CAPTURE,   IDC_HOME,     IDC_FRAMING_OVERLAY, IDC_ZOOM_IN};
    const ControlName radios[] = {IDC_FLASH_OFF, IDC_FLASH_ON, IDC_PREVIEW_YES, IDC_PREVIEW_NO};
    auto checkedRadios = [&] {
        std::vector<bool> checked;
        for (const ControlName id : radios)
            checked.push_back(qobject_cast<QAbstractButton*>(Control(id))->isChecked());
        return checked;
    };
    const std::vector<bool> before = checkedRadios();
    ASSERT_EQ(before, (std::vector<bool>{false, true, false, true}));
    struct Arrow {
        Qt::Key key;
        uint16_t step;
    };
    const Arrow arrows[] = {
        {Qt::Key_Up, CMD_STEP_UP},
        {Qt::Key_Down, CMD_STEP_DOWN},
        {Qt::Key_Left, CMD_STEP_LEFT},
        {Qt::Key_Right, CMD_STEP_RIGHT},
    };
    for (const ControlName id : focused)
        for (const Arrow& arrow : arrows) {
            SCOPED_TRACE(::testing::Message() << id << ", key " << arrow.key);
            QWidget* control = Control(id);
            control->setFocus();
            QTest::keyClick(control, arrow.key);
            ASSERT_TRUE(WaitForLines(3));
            EXPECT_EQ(Take(), (Lines{CommandLine(arrow.step), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
            EXPECT_EQ(checkedRadios(), before);
            EXPECT_EQ(d.Context().settings.capture.m_FlashCapture, 1);
            EXPECT_EQ(d.Context().settings.capture.m_PreviewCapture, 0);
            EXPECT_EQ(d.focusWidget(), arrow.key == Qt::Key_Up ? Control(IDC_TILT_UP) : control);
        }
}

// In a text box the operator types into, the arrows move its cursor and the zoom keys type
// their characters: none of them moves the camera, nor do their releases stop it.
TEST_F(CameraControlsWindowTest, KeysInATextBoxAreTyped)
{
    Start(14, FAST);
    auto* edit = qobject_cast<QLineEdit*>(Control(IDC_DISTANCE));
    edit->setReadOnly(false);  // the main window's one text box, made one the operator types into
    edit->setText("abcd");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClicks(edit, "+-");
    EXPECT_EQ(edit->text(), "abc+-d");
    // The next aiming key's traffic is its own: nothing was held back from the keys above.
    Control(IDC_CAPTURE)->setFocus();
    QTest::keyClick(Control(IDC_CAPTURE), Qt::Key_Right);
    EXPECT_TRUE(WaitForLines(3));
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_STEP_RIGHT), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
}

// B and D press "Brighter" and "Darker": one iris step of the camera while the flash is off, one
// flash level while it is on, shown on the status line, whatever control has the focus, a radio
// button too. Typed into a text box they are letters.
TEST_F(CameraControlsWindowTest, BrighterAndDarkerKeys)
{
    CKestrelDlg& d = Start(14, "\"FlashCapture\"=dword:00000000\n\"FlashIrisLevel\"=dword:0000000b\n");
    int& level = d.Context().settings.camera.m_FlashIrisLevel;
    struct Case {
        ControlName focused;
        Qt::Key key;
        bool flash;
        uint16_t command;   // live: the step sent
        int level;          // flash: the level after the key
        const char* shown;  // on the status line
    };
    const Case cases[] = {
        {IDC_FLASH_OFF, Qt::Key_B, false, CMD_BRIGHTER, 11, ""},
        {IDC_CAPTURE, Qt::Key_D, false, CMD_DARKER, 11, ""},
        {IDC_FLASH_ON, Qt::Key_B, true, 0, 12, "Flash level 12 of 32"},
        {IDC_DISTANCE, Qt::Key_B, true, 0, 13, "Flash level 13 of 32"},
        {IDC_PREVIEW_NO, Qt::Key_D, true, 0, 12, "Flash level 12 of 32"},
    };
    auto* statusLine = d.findChild<QLabel*>("statusLine");
    ASSERT_NE(statusLine, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.focused << ", key " << c.key);
        d.Context().settings.capture.m_FlashCapture = c.flash ? 1 : 0;
        const int before = level;
        Control(c.focused)->setFocus();
        QTest::keyClick(Control(c.focused), c.key);
        if (c.flash) {
            // The button presses itself for a moment, then steps.
            EXPECT_TRUE(QTest::qWaitFor([&] { return level != before; }, 10000));
            EXPECT_TRUE(Take().empty());
        } else {
            ASSERT_TRUE(WaitForLines(1));
            EXPECT_EQ(Take(), Lines{CommandLine(c.command)});
        }
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(statusLine->text().toStdString(), c.shown);
    }

    auto* edit = qobject_cast<QLineEdit*>(Control(IDC_DISTANCE));
    edit->setReadOnly(false);
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, "bd");
    EXPECT_EQ(edit->text(), "bd");
    // A key that presses its button puts it down at once (it steps as it comes up): neither was.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(Control(IDC_IRIS))->isDown());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(Control(IDC_DARKER))->isDown());
    EXPECT_EQ(level, 12);
}

// During a capture review the keys reach the controls untouched.
TEST_F(CameraControlsWindowTest, KeysPassDuringACaptureReview)
{
    CKestrelDlg& d = Start(8, FAST);
    d.Context().window.m_ControlsHidden = 1;
    auto* edit = qobject_cast<QLineEdit*>(Control(IDC_DISTANCE));
    edit->setText("abc");
    edit->setFocus();
    for (int i = 0; i < 3; ++i)
        Key(true, Qt::Key_Left, Qt::NoModifier, i > 0);
    Key(false, Qt::Key_Left);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_TRUE(Take().empty());
}

// ---- Buttons -------------------------------------------------------------------------------

TEST_F(CameraControlsWindowTest, MotionButtonPressAndRelease)
{
    CKestrelDlg& d = Start(14, FAST);
    QWidget* up = Control(IDC_TILT_UP);
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_EQ(d.Context().aiming.m_ButtonMoveActive, 1);
    QTest::mouseRelease(up, Qt::LeftButton);
    // Pressed on "ZOOMIN", released away from it.
    QWidget* zoomIn = Control(IDC_ZOOM_IN);
    QTest::mousePress(zoomIn, Qt::LeftButton);
    QTest::mouseRelease(zoomIn, Qt::LeftButton, {}, QPoint(-40, 10));
    EXPECT_EQ(d.Context().aiming.m_ButtonMoveActive, 0);
    QTest::mouseClick(Control(IDC_HOME), Qt::LeftButton);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_TILT_UP_FAST), WaitLine(75), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_ZOOM_IN_FAST), CommandLine(CMD_ZOOM_STOP), WaitLine(100),
                             CommandLine(CMD_PAN_TILT_STOP), CommandLine(CMD_HOME)}));
}

// A press refused by the zoom lock shows its message and leaves the button up.
TEST_F(CameraControlsWindowTest, ZoomLockOnTheButtons)
{
    Start(14, "\"Lock Zoom\"=dword:00000001\n");
    auto* zoomOut = qobject_cast<QAbstractButton*>(Control(IDC_ZOOM_OUT));
    QTest::mousePress(zoomOut, Qt::LeftButton);
    EXPECT_FALSE(zoomOut->isDown());
    QTest::mouseRelease(zoomOut, Qt::LeftButton);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Zoom is locked. See administrator.");
    EXPECT_EQ(notifier.messages[0].caption, "Zoom Locked");
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraControlsWindowTest, IrisAndFlashButtons)
{
    CKestrelDlg& d = Start(14, "\"FlashCapture\"=dword:00000000\n\"FlashIrisLevel\"=dword:0000000b\n");
    QTest::mouseClick(Control(IDC_IRIS), Qt::LeftButton);
    QTest::mouseClick(Control(IDC_DARKER), Qt::LeftButton);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_BRIGHTER), CommandLine(CMD_DARKER)}));

    QTest::mouseClick(Control(IDC_FLASH_ON), Qt::LeftButton);
    EXPECT_EQ(d.Context().settings.capture.m_FlashCapture, 1);
    EXPECT_EQ(qobject_cast<QGroupBox*>(Control(IDC_BRIGHTNESS_GROUP))->title(), "Flash Brightness");
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(IDC_DISTANCE))->text(), " 1.6 Feet");
    QTest::mouseClick(Control(IDC_IRIS), Qt::LeftButton);
    EXPECT_EQ(d.Context().settings.camera.m_FlashIrisLevel, 12);
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(IDC_DISTANCE))->text(), " 1.8 Feet");

    QTest::mouseClick(Control(IDC_FLASH_OFF), Qt::LeftButton);
    EXPECT_EQ(d.Context().settings.capture.m_FlashCapture, 0);
    EXPECT_EQ(qobject_cast<QGroupBox*>(Control(IDC_BRIGHTNESS_GROUP))->title(), "Live Brightness");
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(IDC_DISTANCE))->text(), "NA");
    EXPECT_TRUE(Take().empty());
}

// ---- The preview ---------------------------------------------------------------------------

// A real double-click (press, release, double-click, release) on the eye: one relative move, and
// a few frames later the eye is at the picture's centre.
TEST_F(CameraControlsWindowTest, DoubleClickOnThePreviewCentresTheEye)
{
    CKestrelDlg& d = Start(14, "");
    ASSERT_NE(d.Display(), nullptr);
    const QPointF eye = EyeInPreview();
    const QPoint at(static_cast<int>(std::lround(eye.x())), static_cast<int>(std::lround(eye.y())));
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, at);
    const Lines lines = Take();
    int moves = 0;
    for (const std::string& line : lines)
        moves += line == CommandLine(CMD_MOVE_BY) ? 1 : 0;
    EXPECT_EQ(moves, 1);
    clock.Advance(5000);
    Ticks(1);
    const QPointF after = EyeInPreview();
    EXPECT_NEAR(after.x(), d.Context().settings.capture.m_CropWidth / 2, 2.0);
    EXPECT_NEAR(after.y(), d.Context().settings.capture.m_CropHeight / 2, 2.0);
}

// A drag on a "PTZ Rev 2" camera brings the eye to the release point.
TEST_F(CameraControlsWindowTest, DragOnThePreviewMovesTheEyeToTheReleasePoint)
{
    Start(8, "");
    const QPointF eye = EyeInPreview();
    const QPoint from(static_cast<int>(std::lround(eye.x())), static_cast<int>(std::lround(eye.y())));
    const QPoint to = from + QPoint(120, 70);
    QTest::mousePress(Window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Window(), to);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, to);
    clock.Advance(5000);
    Ticks(1);
    const QPointF after = EyeInPreview();
    EXPECT_NEAR(after.x(), to.x(), 2.0);
    EXPECT_NEAR(after.y(), to.y(), 2.0);
}

// ---- The Auto Position page ----------------------------------------------------------------

// The page as the settings sheet makes it (the sheet's other pages are not needed here).
TEST_F(CameraControlsWindowTest, AutoPositionPage)
{
    CKestrelDlg& d = Start(14, "\"XCenterOffset\"=dword:00000005\n\"YCenterOffset\"=dword:fffffffd\n");
    auto* page = qobject_cast<CAutoPosition*>(CreateAutoPositionPage(d.Logic(), &d.Sheet()));
    ASSERT_NE(page, nullptr);
    AutoPositionControls& controls = page->Controls();
    EXPECT_EQ(page->objectName().toStdString(), IDD_AUTO_POSITION.View());
    EXPECT_EQ(page->windowTitle(), "Auto Position");
    EXPECT_EQ(controls.Text(IDC_PAN_REVERSE), "Pan Reverse");
    EXPECT_EQ(controls.Text(IDC_TILT_REVERSE), "Tilt Reverse");
    EXPECT_EQ(controls.Text(IDC_SET_OFFSET), "Set Offset");
    EXPECT_EQ(controls.Text(IDC_X_OFFSET), "5");
    EXPECT_EQ(controls.Text(IDC_Y_OFFSET), "-3");
    EXPECT_EQ(controls.Text(IDC_INSTRUCTIONS), AutoPositionInstructions());
    auto* instructions = page->findChild<QPlainTextEdit*>();
    ASSERT_NE(instructions, nullptr);
    EXPECT_TRUE(instructions->isReadOnly());
    const QStringList shown = instructions->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), 15);
    EXPECT_EQ(shown[0], "--------- Center Face Feature ----------");
    EXPECT_EQ(shown[4], "");
    EXPECT_EQ(shown[14], "3. Click left mouse button");
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
        EXPECT_TRUE(edit->isReadOnly());
    // The offsets change only through "Set Offset": their boxes take no focus, and typing into
    // them changes neither the box nor the offsets.
    for (QLineEdit* edit : {page->findChild<QLineEdit*>("xOffsetEdit"), page->findChild<QLineEdit*>("yOffsetEdit")}) {
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
        QTest::keyClicks(edit, "12");
    }
    EXPECT_EQ(controls.Text(IDC_X_OFFSET), "5");
    EXPECT_EQ(controls.Text(IDC_Y_OFFSET), "-3");
    EXPECT_EQ(d.Context().settings.camera.m_XCenterOffset, 5);
    EXPECT_EQ(d.Context().settings.camera.m_YCenterOffset, -3);

    // "Pan Reverse" acts at once on the manual controls.
    QTest::mouseClick(page->findChild<QCheckBox*>("panReverseCheck"), Qt::LeftButton);
    EXPECT_EQ(d.Context().settings.camera.m_PanReverse, 1);
    QTest::mousePress(Control(IDC_PAN_LEFT), Qt::LeftButton);
    QTest::mouseRelease(Control(IDC_PAN_LEFT), Qt::LeftButton);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_PAN_RIGHT_MED), WaitLine(75), CommandLine(CMD_PAN_TILT_STOP)}));

    // "Set Offset", then a click on the picture: the page shows the new offsets, nothing moves.
    QTest::mouseClick(page->findChild<QPushButton*>("setOffsetButton"), Qt::LeftButton);
    EXPECT_EQ(d.Context().status.m_SetOffsetArmed, 1);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(d.Context().status.m_SetOffsetArmed, 0);
    EXPECT_EQ(controls.Text(IDC_X_OFFSET), "88");
    EXPECT_EQ(controls.Text(IDC_Y_OFFSET), "134");
    EXPECT_TRUE(Take().empty());

    // The page going away with the sheet drops a pending "Set Offset".
    QTest::mouseClick(page->findChild<QPushButton*>("setOffsetButton"), Qt::LeftButton);
    delete page;
    EXPECT_EQ(d.Context().status.m_SetOffsetArmed, 0);
}

}  // namespace
