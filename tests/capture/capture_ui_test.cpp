// The capture on the real main window (offscreen, virtual camera, virtual clock): "&CAPTURE",
// the review with the still in the preview and the sliders, the busy cursor, the "Enter file
// Name" dialog, and the Capture Type and Crop pages in the settings sheet.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/ui/capture_type_widget.h"
#include "capture/ui/crop_page_widget.h"
#include "capture_fixture.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"

namespace {

class CaptureWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        dialog.reset();
        CameraClose();
        CameraInstallDriver(nullptr);
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    // The station with these settings, live.
    CKestrelDlg& Start(const std::string& registryLines)
    {
        std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                               << registryLines;
        VirtualCameraOptions options;
        camera = std::make_unique<VirtualCamera>(options, clock);
        CameraInstallDriver(camera.get());
        dialog = std::make_unique<CKestrelDlg>(notifier, nullptr);
        dialog->exitHook = [](int) {};
        EXPECT_TRUE(dialog->Initialize());
        dialog->Logic().OnTimer();
        dialog->Logic().OnTimer();
        QApplication::processEvents();
        return *dialog;
    }
    std::string Settings(int review, int saveFileType = 0) const
    {
        return "\"Capture Type\"=dword:00000001\n\"JPG File Name\"=\"" + (folder / "still.jpg") + "\"\n\"Path\"=\"" +
               folder.Path() + "/\"\n\"PreviewCapture\"=dword:0000000" + std::to_string(review) +
               "\n\"Save File Type\"=dword:0000000" + std::to_string(saveFileType) + "\n";
    }
    template <typename T> T* Widget(int id) { return qobject_cast<T*>(dialog->Controls().Widget(id)); }

    TempFolder folder;
    TracingClock clock;
    std::unique_ptr<VirtualCamera> camera;
    RecordingNotifier notifier;
    std::unique_ptr<CKestrelDlg> dialog;
};

// Review on the real window: the still at the preview's top-left, the sliders with -50 at the top
// moved by the operator, Enter does not capture again, "Save" writes and goes live.
TEST_F(CaptureWindowTest, ReviewAndSave)
{
    CKestrelDlg& d = Start(Settings(1));
    StationState& s = d.State();
    std::vector<bool> busyAtWaits;
    clock.onSleep = [&busyAtWaits] { busyAtWaits.push_back(QApplication::overrideCursor() != nullptr); };
    Widget<QPushButton>(IDC_CAPTURE)->click();
    clock.onSleep = nullptr;
    QApplication::processEvents();
    ASSERT_FALSE(busyAtWaits.empty());
    EXPECT_EQ(std::count(busyAtWaits.begin(), busyAtWaits.end(), false), 0);  // busy for every wait
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);                       // and not after

    ASSERT_EQ(s.m_ControlsHidden, 1);
    EXPECT_EQ(s.m_PreviewLive, 0);
    EXPECT_TRUE(Widget<QPushButton>(IDC_CAPTURE)->isHidden());
    EXPECT_FALSE(Widget<QPushButton>(IDC_SAVE)->isHidden());
    // "Save" and "Don't Save" share the line under the still, the sliders stand right of it.
    EXPECT_EQ(Widget<QPushButton>(IDC_SAVE)->geometry(), QRect(0, 469, 312, 25));
    EXPECT_EQ(Widget<QPushButton>(IDC_DONT_SAVE)->geometry(), QRect(312, 469, 312, 25));
    auto* red = Widget<QSlider>(IDC_RED_SLIDER);
    ASSERT_FALSE(red->isHidden());
    EXPECT_GT(red->mapTo(&d, QPoint(0, 0)).x(), 624);
    EXPECT_TRUE(red->invertedAppearance());  // -50 at the top

    // The preview child shows the still: its top-left pixel is the still's.
    const QImage shown = d.Display()->grab().toImage();
    const uint32_t first = s.m_pStillPixels[0];
    EXPECT_EQ(shown.pixel(0, 0), qRgb(ColourRed(first), ColourGreen(first), ColourBlue(first)));

    // The operator drags the red slider to the top.
    red->setValue(-50);
    EXPECT_EQ(Widget<QLineEdit>(IDC_RED_EDIT)->text(), "50");
    EXPECT_EQ(s.m_RedLiveCorrection, 50);
    const QImage corrected = d.Display()->grab().toImage();
    EXPECT_EQ(qRed(corrected.pixel(0, 0)), std::min(255, ColourRed(first) + 50));
    Widget<QPushButton>(IDC_CORRECTION_DEFAULT)->click();
    EXPECT_EQ(s.m_RedLiveCorrection, 0);
    EXPECT_EQ(red->value(), 0);

    // Enter activates the hidden default button: nothing happens.
    const int frames = camera->FramesDelivered();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_EQ(camera->FramesDelivered(), frames);
    EXPECT_EQ(s.m_ControlsHidden, 1);

    Widget<QPushButton>(IDC_SAVE)->click();
    EXPECT_TRUE(FileExists(folder / "still.jpg"));
    EXPECT_EQ(s.m_PreviewLive, 1);
    EXPECT_FALSE(Widget<QPushButton>(IDC_CAPTURE)->isHidden());
    EXPECT_TRUE(Widget<QPushButton>(IDC_SAVE)->isHidden());
    EXPECT_TRUE(red->isHidden());
    EXPECT_TRUE(notifier.messages.empty());
}

// Operator-named stills through the real "Enter file Name" dialog: a name that leaves the folder
// is refused and the dialog stays; a good one is written with the type's extension.
TEST_F(CaptureWindowTest, EnterFileNameDialog)
{
    CKestrelDlg& d = Start(Settings(0, 1));
    std::vector<std::string> seen;
    auto answer = [&seen](const QString& typed) {
        QTimer::singleShot(0, [&seen, typed] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            WidgetControls controls(modal);
            seen.push_back(controls.Text(1217) + "|" + controls.Text(1215));
            auto* edit = qobject_cast<QLineEdit*>(controls.Widget(1214));
            ASSERT_NE(edit, nullptr);
            edit->setText(typed);
            QTest::keyClick(edit, Qt::Key_Return);  // the default button "OK"
        });
    };
    // The refused name is answered first; its message box comes through the notifier, and the
    // dialog is still open for the second answer.
    answer("../outside");
    QTimer::singleShot(50, [&answer] { answer("smith.jpg"); });
    Widget<QPushButton>(IDC_CAPTURE)->click();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].caption, "Enter file Name");
    EXPECT_EQ(seen.front(), "JPG|" + folder.Path() + "/");
    EXPECT_TRUE(FileExists(folder / "smith.JPG"));
    EXPECT_FALSE(FileExists(folder.Path() + "/../outside.JPG"));
    EXPECT_EQ(d.State().m_UserFileName, "smith.JPG");
    EXPECT_EQ(d.State().m_PreviewLive, 1);
}

// In a non-interactive run nobody can answer "Enter file Name": it is not opened, the still goes
// nowhere and the operator's line says so.
TEST_F(CaptureWindowTest, NameDialogWithoutAnOperatorCountsAsCancelled)
{
    notifier.canAsk = false;
    CKestrelDlg& d = Start(Settings(0, 1));
    // Should the dialog open anyway, this closes it (and the test fails) instead of waiting.
    bool opened = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    guard.start(500);
    Widget<QPushButton>(IDC_CAPTURE)->click();
    EXPECT_FALSE(opened);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "The still was not saved");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // the settings only
    EXPECT_EQ(d.State().m_PreviewLive, 1);
}

// The Capture Type and Crop pages in the sheet: a fixed crop lays the window out again; a factor
// typed too small is stored as 4 when the sheet closes.
TEST_F(CaptureWindowTest, PagesInTheSheet)
{
    CKestrelDlg& d = Start(Settings(1));
    d.Logic().OnAdjust();
    CMyPropSheet& sheet = d.Sheet();
    ASSERT_TRUE(sheet.IsOpen());
    auto* captureType = qobject_cast<CCaptureType*>(sheet.Page(2));
    auto* crop = qobject_cast<CPropPageCrop*>(sheet.Page(3));
    ASSERT_NE(captureType, nullptr);
    ASSERT_NE(crop, nullptr);

    WidgetControls cropControls(crop);
    auto* width = qobject_cast<QLineEdit*>(cropControls.Widget(1109));
    EXPECT_TRUE(width->isReadOnly());
    EXPECT_EQ(width->text(), "624");
    EXPECT_EQ(cropControls.Text(1131), "PTZ Rev 3");
    for (const int id : {1193, 1194, 1195})
        EXPECT_FALSE(cropControls.IsEnabled(id));
    qobject_cast<QRadioButton*>(cropControls.Widget(1104))->click();  // "4/5"
    EXPECT_EQ(d.State().m_CropWidth, 376);
    EXPECT_EQ(d.State().m_CropLeft, 132);
    EXPECT_EQ(Widget<QPushButton>(IDC_CAPTURE)->geometry(), QRect(0, 469, 376, 25));
    qobject_cast<QRadioButton*>(cropControls.Widget(1107))->click();  // "Custom"
    EXPECT_FALSE(width->isReadOnly());

    WidgetControls typeControls(captureType);
    auto* factor = qobject_cast<QLineEdit*>(typeControls.Widget(1011));
    EXPECT_EQ(factor->text(), "10");
    factor->clear();
    QTest::keyClicks(factor, "2");
    EXPECT_EQ(d.State().m_CompressionFactor, 2);
    QTest::keyClicks(factor, "x");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Please enter an integer.");
    EXPECT_FALSE(typeControls.IsEnabled(1213));
    qobject_cast<QRadioButton*>(typeControls.Widget(1203))->click();  // "User File Name"
    EXPECT_TRUE(typeControls.IsEnabled(1213));
    EXPECT_EQ(d.State().m_SaveFileType, 1);
    factor->setText("2");
    sheet.close();
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(d.State().m_CompressionFactor, 4);
}

}  // namespace
