// The real main window on the offscreen platform, on the virtual camera and the virtual clock:
// its controls, the picture it paints, the layout, the keys that end it, and the settings sheet.
#include "station_ui/kestrel_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/qt/widget_controls.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station/password.h"
#include "station_fixture.h"
#include "station_ui/display_window.h"
#include "station_ui/prop_sheet.h"
#include "support/recording_controls.h"

namespace {

using KestrelDlgTest = StationWindowFixture;

// Every control of the main window, with its kind, its text and its name; an image button also
// says in words what it does, as its tooltip and to screen readers, and keeps the resource's
// caption as its text; the tooltip of one with a key of its own names the key.
TEST_F(KestrelDlgTest, ControlsOfTheMainWindow)
{
    CKestrelDlg& d = Start();
    struct Control {
        ControlName id;
        const char* kind;
        const char* text;
        bool visible;
        const char* words = nullptr;  // an image button's tooltip and accessible name
        const char* key = nullptr;    // its key, in its tooltip after the words
    };
    const Control controls[] = {
        {IDC_TILT_UP, "QToolButton", "Button1", true, "Tilt up"},
        {IDC_TILT_DOWN, "QToolButton", "Button2", true, "Tilt down"},
        {IDC_PAN_LEFT, "QToolButton", "Button3", true, "Pan left"},
        {IDC_PAN_RIGHT, "QToolButton", "Button4", true, "Pan right"},
        {IDC_ZOOM_IN, "QToolButton", "ZOOMIN", true, "Zoom in"},
        {IDC_ZOOM_OUT, "QToolButton", "ZOOM OUT", true, "Zoom out"},
        {IDC_IRIS, "QToolButton", "IRIS", true, "Brighter", "B"},
        {IDC_DARKER, "QToolButton", "DARKER", true, "Darker", "D"},
        {IDC_CAPTURE, "QPushButton", "&CAPTURE", true},
        {IDC_USE_FLASH_GROUP, "QGroupBox", "Use Flash", true},
        {IDC_FLASH_OFF, "QRadioButton", "Flash Off", true},
        {IDC_FLASH_ON, "QRadioButton", "Flash On", true},
        {IDC_PREVIEW_CAPTURE_GROUP, "QGroupBox", "Preview Capture", true},
        {IDC_PREVIEW_NO, "QRadioButton", "No", true},
        {IDC_PREVIEW_YES, "QRadioButton", "Yes", true},
        {IDC_DONT_SAVE, "QPushButton", "Don't Save", false},
        {IDC_SAVE, "QPushButton", "Save", false},
        {IDC_DISTANCE_LABEL, "QLabel", "Subject Distance", true},
        {IDC_DISTANCE, "QLineEdit", "NA", true},
        {IDC_ZOOM_GROUP, "QGroupBox", "Zoom", true},
        {IDC_PAN_TILT_GROUP, "QGroupBox", "Pan/Tilt", true},
        {IDC_BRIGHTNESS_GROUP, "QGroupBox", "Live Brightness", true},
        {IDC_ADJUST, "QPushButton", "&Adjust", true},
        {IDC_HOME, "QPushButton", "Home", true},
        {IDC_FRAME, "QPushButton", "Frame", true},
        {IDC_FRAMING_OVERLAY, "QCheckBox", "Framing guides", true},
        {IDC_RED_SLIDER, "QSlider", "Slider1", false},
        {IDC_BLUE_SLIDER, "QSlider", "Slider1", false},
        {IDC_CORRECTION_GROUP, "QGroupBox", "Color Correction", false},
        {IDC_RED_LABEL, "QLabel", "Red", false},
        {IDC_BLUE_LABEL, "QLabel", "Blue", false},
        {IDC_RED_EDIT, "QLineEdit", "", false},
        {IDC_BLUE_EDIT, "QLineEdit", "", false},
        {IDC_CORRECTION_DEFAULT, "QPushButton", "Default", false},
    };
    for (const Control& c : controls) {
        QWidget* w = d.Controls().Widget(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.id;
        EXPECT_EQ(d.Controls().Text(c.id), c.text) << c.id;
        EXPECT_EQ(!w->isHidden(), c.visible) << c.id;
        if (c.words != nullptr) {
            auto* button = qobject_cast<QToolButton*>(w);
            ASSERT_NE(button, nullptr) << c.id;
            EXPECT_EQ(button->text(), c.text) << c.id;
            const QString key = c.key != nullptr ? c.key : "";
            EXPECT_EQ(button->toolTip(), key.isEmpty() ? c.words : QString("%1 (%2)").arg(c.words, key)) << c.id;
            EXPECT_EQ(button->accessibleName(), c.words) << c.id;
            EXPECT_EQ(button->shortcut(), QKeySequence(key)) << c.id;
        }
    }
    auto* capture = qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE));
    EXPECT_TRUE(capture->isDefault());
    EXPECT_FALSE(qobject_cast<QToolButton*>(d.Controls().Widget(IDC_IRIS))->icon().isNull());
    EXPECT_EQ(d.windowTitle(), "Orbel Vistrel");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(d.Controls().Widget(IDC_DISTANCE))->isReadOnly());
}

// The preview child paints the crop rectangle of the camera's frame at 1:1 at its top-left.
TEST_F(KestrelDlgTest, PreviewShowsTheCropOfTheFrame)
{
    CKestrelDlg& d = Start();
    EXPECT_EQ(d.Context().status.m_CameraType, 5);
    Ticks(1);
    ASSERT_NE(d.Display(), nullptr);
    // As large as the crop, at the client origin.
    EXPECT_EQ(d.Display()->size(), QSize(624, 468));
    EXPECT_EQ(d.Display()->mapTo(&d, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(d.Display()->objectName().toStdString(), IDC_PREVIEW.View());
    Ticks(1);
    ASSERT_EQ(d.Context().window.m_PreviewLive, 1);
    const QImage shown = d.Display()->grab().toImage();
    const uint8_t* bits = d.Logic().Display().m_pFrameBits;
    const int left = d.Context().settings.capture.CropLeft();  // 8
    const int top = d.Context().settings.capture.CropTop();    // 6
    ASSERT_EQ(left, 8);
    ASSERT_EQ(top, 6);
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {311, 233}, {623, 467}, {400, 300}}) {
        const uint8_t* p = bits + ((479 - (top + y)) * 640 + (left + x)) * 3;  // bottom-up B, G, R
        const QColor c = shown.pixelColor(x, y);
        EXPECT_EQ(c.blue(), p[0]) << x << "," << y;
        EXPECT_EQ(c.green(), p[1]) << x << "," << y;
        EXPECT_EQ(c.red(), p[2]) << x << "," << y;
    }
}

// The picture at the client origin as large as the crop, "&CAPTURE" right under it as wide, the
// column of controls on its right, the status line under both across the window: the window
// grows and shrinks with the crop, the column keeps its width.
TEST_F(KestrelDlgTest, LayoutOfTheWindow)
{
    CKestrelDlg& d = Start();
    Ticks(1);
    int columnWidth = -1;
    for (auto [w, h] : {std::pair{624, 468}, {400, 300}, {376, 468}, {200, 150}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        d.Context().settings.capture.m_CropWidth = w;
        d.Context().settings.capture.m_CropHeight = h;
        d.Logic().LayoutForCrop();
        QApplication::processEvents();
        auto inWindow = [&d](const QWidget* widget) { return QRect(widget->mapTo(&d, QPoint(0, 0)), widget->size()); };
        EXPECT_EQ(inWindow(d.Display()), QRect(0, 0, w, h));
        EXPECT_EQ(inWindow(d.Controls().Widget(IDC_CAPTURE)), QRect(0, h + 1, w, 25));
        const QRect brightness = inWindow(d.Controls().Widget(IDC_BRIGHTNESS_GROUP));
        EXPECT_GT(brightness.left(), w);
        if (columnWidth < 0)
            columnWidth = d.width() - w;
        EXPECT_EQ(d.width() - w, columnWidth);
        auto* status = d.findChild<QLabel*>("statusLine");
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(status->text().isEmpty());
        EXPECT_FALSE(status->wordWrap());
        const QRect line = inWindow(status);
        EXPECT_EQ(line.left(), 0);
        EXPECT_EQ(line.width(), d.width());
        EXPECT_GE(line.height(), status->fontMetrics().height());
        EXPECT_GT(line.top(), inWindow(d.Controls().Widget(IDC_CAPTURE)).bottom());
        EXPECT_GT(line.top(), inWindow(d.Controls().Widget(IDC_ADJUST)).bottom());
        EXPECT_LE(line.bottom(), d.height() - 1);
        // A long text in the status line neither widens the window nor wraps.
        const QSize size = d.size();
        status->setText(QString(300, 'x'));
        QApplication::processEvents();
        EXPECT_EQ(d.size(), size);
        status->clear();
    }
}

// Enter presses "&CAPTURE" and never closes. Esc closes and saves, except while a still is under
// review: then Esc and the close box ask, and the default answer keeps the station and the still.
TEST_F(KestrelDlgTest, EnterNeverClosesEscClosesAndSaves)
{
    CKestrelDlg& d = Start();
    Ticks(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(link.IsOpen());
    ASSERT_EQ(d.Context().window.m_ControlsHidden, 1);  // "Preview Capture" "Yes": the still is under review

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    ASSERT_EQ(notifier.questions.size(), 1u);
    EXPECT_EQ(notifier.questions[0].caption, "Orbel Vistrel");
    EXPECT_EQ(notifier.questions[0].no, "Keep Reviewing");
    d.close();
    EXPECT_EQ(notifier.questions.size(), 2u);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(d.Context().window.m_ControlsHidden, 1);

    qobject_cast<QPushButton*>(d.Controls().Widget(IDC_DONT_SAVE))->click();
    ASSERT_EQ(d.Context().window.m_ControlsHidden, 0);
    ClearRegistry();
    QApplication::sendEvent(&d, &esc);
    EXPECT_EQ(notifier.questions.size(), 2u);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
}

// "Discard and Close" closes on a still under review; a termination signal closes without asking.
TEST_F(KestrelDlgTest, ClosingOnAReview)
{
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "signal" : "Discard and Close");
        CKestrelDlg& d = Start();
        Ticks(2);
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click();
        ASSERT_EQ(d.Context().window.m_ControlsHidden, 1);
        notifier = RecordingNotifier{};
        notifier.answer = true;
        if (signal)
            d.CloseNow();
        else
            d.close();
        EXPECT_EQ(notifier.questions.size(), signal ? 0u : 1u);
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(link.IsOpen());
        dialog.reset();
    }
}

TEST_F(KestrelDlgTest, CloseBoxRunsTheCloseSequence)
{
    CKestrelDlg& d = Start();
    ClearRegistry();
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(Registry().find("\"CropWidth\"="), std::string::npos);
}

// The window shows (and paints) while the camera is still being started, so its close box can be
// used then: the close waits until the camera is up, then runs the whole close sequence.
TEST_F(KestrelDlgTest, CloseAskedWhileTheCameraStartsRunsOnceItIsUp)
{
    // Closes the window in the first of the start-up's waits after the window has shown.
    struct CloseInAWait : VirtualClock {
        std::function<void()> close;
        std::function<bool()> shown;
        int waitsAfter = 0;  // waits of the start-up after the close
        void SleepMs(int ms) override
        {
            VirtualClock::SleepMs(ms);
            if (close && shown()) {
                std::exchange(close, nullptr)();
                return;
            }
            if (!close)
                ++waitsAfter;
        }
    } startUpClock;
    SetClock(&startUpClock);
    VirtualCameraOptions options;
    std::string error;
    ASSERT_TRUE(ParseVirtualCameraOptions("", &options, &error));
    camera = std::make_unique<VirtualCamera>(options, startUpClock);
    cameraSlot.Put(camera.get());
    dialog = std::make_unique<CKestrelDlg>(notifier, nullptr, link);
    dialog->exitHook = [this](int code) { exitCode = code; };
    startUpClock.close = [this] { dialog->close(); };
    startUpClock.shown = [this] { return dialog->isVisible(); };

    ASSERT_TRUE(dialog->Initialize());
    ASSERT_EQ(startUpClock.close, nullptr) << "the window never showed during the start-up";
    EXPECT_GT(startUpClock.waitsAfter, 0);  // the close came while the camera was being started
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_NE(dialog->Context().status.m_CameraType, 0);
    EXPECT_EQ(exitCode, -1);

    ClearRegistry();
    QApplication::processEvents();  // the event loop runs the close that waited
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(Registry().find("\"CropWidth\"="), std::string::npos);

    dialog.reset();
    cameraSlot.Put(nullptr);
    camera.reset();  // before its clock goes
}

TEST_F(KestrelDlgTest, SettingsSheetTabsAndPlacement)
{
    struct Case {
        std::string model;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {"model=62", {"Flesh Tones", "Advanced", "Capture Type", "Crop"}},
        {"model=14", {"Flesh Tones", "Advanced", "Capture Type", "Crop", "Auto Position"}},
    };
    for (const Case& c : cases) {
        CKestrelDlg& d = Start(c.model);
        d.move(100, 40);
        d.Logic().OnAdjust();
        CMyPropSheet& sheet = d.Sheet();
        ASSERT_TRUE(sheet.IsOpen());
        EXPECT_EQ(sheet.windowTitle(), "Adjust");
        ASSERT_EQ(sheet.PageCount(), static_cast<int>(c.tabs.size()));
        auto* tabs = sheet.findChild<QTabWidget*>();
        for (int i = 0; i < sheet.PageCount(); ++i)
            EXPECT_EQ(tabs->tabText(i).toStdString(), c.tabs[i]);
        // No room on the left of the main window: it moves right, the sheet goes to x = 2; both
        // frames touch.
        const int w = sheet.frameGeometry().width();
        EXPECT_EQ(sheet.frameGeometry().left(), 2);
        EXPECT_EQ(d.frameGeometry().left(), w + 2);
        EXPECT_EQ(sheet.frameGeometry().top(), d.frameGeometry().top());
        QWidget* firstPage = sheet.Page(0);
        d.Logic().OnAdjust();  // already open: the same pages
        EXPECT_EQ(sheet.Page(0), firstPage);
        sheet.close();
        EXPECT_EQ(sheet.PageCount(), 0);
        // The station moved the window, not the operator: the saved position is where it was.
        d.close();
        EXPECT_NE(Registry().find("\"Left\"=dword:00000064"), std::string::npos);
        EXPECT_NE(Registry().find("\"Top\"=dword:00000028"), std::string::npos);
        dialog.reset();
        link.CameraClose();
    }
}

// On the second screen the sheet and the main window stay on that screen, frames included.
TEST_F(KestrelDlgTest, SettingsSheetOnTheSecondScreen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const QRect second = screens[1]->availableGeometry();
    CKestrelDlg& d = Start();
    for (const QPoint at : {second.topLeft() + QPoint(60, 40), second.topLeft() + QPoint(second.width() - 100, -10)}) {
        d.move(at);
        QApplication::processEvents();
        ASSERT_EQ(d.screen(), screens[1]);
        d.Logic().OnAdjust();
        CMyPropSheet& sheet = d.Sheet();
        ASSERT_TRUE(sheet.IsOpen());
        EXPECT_TRUE(second.contains(sheet.frameGeometry())) << sheet.frameGeometry().x();
        EXPECT_TRUE(second.contains(d.frameGeometry())) << d.frameGeometry().x();
        EXPECT_EQ(sheet.frameGeometry().right() + 1, d.frameGeometry().left());
        sheet.close();
    }
}

TEST_F(KestrelDlgTest, PasswordDialogGatesTheSheet)
{
    const std::string hash = HashPassword("Badge");
    CKestrelDlg& d = Start("", "\"PassWord\"=\"" + hash + "\"\n");
    std::string entry = "badge";
    d.passwordHook = [&](std::string* entered) {
        *entered = entry;
        return true;
    };
    d.Logic().OnAdjust();
    EXPECT_FALSE(d.Sheet().IsOpen());
    entry = "Badge";
    d.Logic().OnAdjust();
    EXPECT_TRUE(d.Sheet().IsOpen());
}

// Every image button, of the main window (whose own words ControlsOfTheMainWindow checks) and of
// the settings sheet, says in words other than its caption what it does, as its tooltip and to
// screen readers; the tooltip also names the button's key.
TEST_F(KestrelDlgTest, ImageButtonsSayWhatTheyDo)
{
    CKestrelDlg& d = Start();
    d.Logic().OnAdjust();
    for (QWidget* root : {static_cast<QWidget*>(&d), static_cast<QWidget*>(&d.Sheet())})
        for (const QToolButton* button : root->findChildren<QToolButton*>()) {
            if (button->icon().isNull() || button->toolButtonStyle() != Qt::ToolButtonIconOnly)
                continue;
            const std::string name = button->objectName().toStdString();
            EXPECT_FALSE(button->toolTip().isEmpty()) << name;
            EXPECT_NE(button->toolTip(), button->text()) << name;
            // The tooltip is the accessible name, and the button's key after it when it has one.
            const QString key = button->shortcut().toString(QKeySequence::NativeText);
            EXPECT_EQ(button->toolTip(),
                      key.isEmpty() ? button->accessibleName() : QString("%1 (%2)").arg(button->accessibleName(), key))
                << name;
        }
}

// The controls that take the focus, in the order Tab walks them from the first.
std::vector<QWidget*> TabWalk(QWidget& window, QWidget* first, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    std::vector<QWidget*> walked = {first};
    first->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab, modifiers);
        if (window.focusWidget() == first)
            break;
        walked.push_back(window.focusWidget());
    }
    return walked;
}

// Tab walks the window's controls top to bottom and, on one line, left to right, the eight image
// buttons and every radio button among them, live and in review, wherever the crop puts them;
// Shift+Tab walks back.
TEST_F(KestrelDlgTest, TabFollowsTheLayout)
{
    CKestrelDlg& d = Start();
    Ticks(2);
    auto controls = [&d](std::initializer_list<ControlName> ids) {
        std::vector<QWidget*> widgets;
        for (const ControlName id : ids)
            widgets.push_back(d.Controls().Widget(id));
        return widgets;
    };
    // With the largest crop "&Adjust" lies lower than "&CAPTURE".
    const std::vector<QWidget*> live =
        controls({IDC_TILT_UP, IDC_PAN_LEFT, IDC_PAN_RIGHT, IDC_TILT_DOWN, IDC_HOME, IDC_FRAME, IDC_FRAMING_OVERLAY,
                  IDC_ZOOM_IN, IDC_ZOOM_OUT, IDC_IRIS, IDC_DARKER, IDC_DISTANCE, IDC_FLASH_OFF, IDC_FLASH_ON,
                  IDC_PREVIEW_YES, IDC_PREVIEW_NO, IDC_CAPTURE, IDC_ADJUST});
    EXPECT_EQ(TabWalk(d, live.front()), live);
    std::vector<QWidget*> back(live.rbegin(), live.rend() - 1);
    back.insert(back.begin(), live.front());
    EXPECT_EQ(TabWalk(d, live.front(), Qt::ShiftModifier), back);
    // The keyboard chooses a radio button with Space (the arrows aim the camera).
    d.Controls().Widget(IDC_FLASH_ON)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.focusWidget(), Qt::Key_Space);
    EXPECT_EQ(d.Context().settings.capture.m_FlashCapture, 1);

    qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click();
    ASSERT_EQ(d.Context().window.m_ControlsHidden, 1);
    const std::vector<QWidget*> review = controls({IDC_RED_SLIDER, IDC_BLUE_SLIDER, IDC_RED_EDIT, IDC_BLUE_EDIT,
                                                   IDC_CORRECTION_DEFAULT, IDC_SAVE, IDC_DONT_SAVE});
    EXPECT_EQ(TabWalk(d, review.front()), review);
    qobject_cast<QPushButton*>(d.Controls().Widget(IDC_DONT_SAVE))->click();

    // A small crop puts "&CAPTURE" above the column's lower controls: it comes among them.
    d.Context().settings.capture.m_CropWidth = 200;
    d.Context().settings.capture.m_CropHeight = 150;
    d.Logic().LayoutForCrop();
    QApplication::processEvents();
    const std::vector<QWidget*> walked = TabWalk(d, live.front());
    EXPECT_EQ(walked.size(), live.size());
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LE(walked[i - 1]->mapTo(&d, QPoint(0, 0)).y(), walked[i]->mapTo(&d, QPoint(0, 0)).y()) << i;
    EXPECT_NE(walked.back(), d.Controls().Widget(IDC_CAPTURE));
}

}  // namespace
