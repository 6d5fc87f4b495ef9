// The capture on the real main window (offscreen, virtual camera, virtual clock): "&CAPTURE",
// the review with the still in the preview and the sliders, the busy cursor, the "Enter file
// Name" dialog, and the Capture Type and Crop pages in the settings sheet.
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/enter_file_name.h"
#include "capture/ui/capture_type_widget.h"
#include "capture/ui/crop_page_widget.h"
#include "capture_fixture.h"
#include "image_oracles.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/qt_notifier.h"
#include "station_ui/status_line.h"
#include "support/station_window.h"

namespace {

class CaptureWindowTest : public StationWindowSetup<TracingClock> {
protected:
    // The station with these settings, live.
    CKestrelDlg& Start(const std::string& registryLines)
    {
        WriteRegistry(registryLines);
        PutCamera();
        OpenWindow();
        Ticks(2);
        return *dialog;
    }
    std::string Settings(int review, int saveFileType = 0) const
    {
        return "\"Capture Type\"=dword:00000001\n\"JPG File Name\"=\"" + (folder / "still.jpg") + "\"\n\"Path\"=\"" +
               folder.Path() + "/\"\n\"PreviewCapture\"=dword:0000000" + std::to_string(review) +
               "\n\"Save File Type\"=dword:0000000" + std::to_string(saveFileType) + "\n";
    }
    template <typename T> T* Widget(ControlName id) { return qobject_cast<T*>(dialog->Controls().Widget(id)); }
    // Closes any dialog still open every few seconds, so a dialog the test failed to answer cannot
    // hang the run (the test then fails on what it expected instead).
    void GuardDialogs()
    {
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(3000);
    }
    // The main window's status line, found by its name as an operator's tool would.
    std::string StatusLineText() const
    {
        const auto* line = dialog->findChild<QLabel*>("statusLine");
        return line != nullptr ? line->text().toStdString() : "(no status line)";
    }

    QTimer guard;
};

// Review on the real window: the still at the preview's top-left, the sliders with -50 at the top
// moved by the operator, Enter does not capture again, "Save" writes and goes live.
TEST_F(CaptureWindowTest, ReviewAndSave)
{
    CKestrelDlg& d = Start(Settings(1));
    StationContext& s = d.Context();
    std::vector<bool> busyAtWaits;
    clock.onSleep = [&busyAtWaits] { busyAtWaits.push_back(QApplication::overrideCursor() != nullptr); };
    Widget<QPushButton>(IDC_CAPTURE)->click();
    clock.onSleep = nullptr;
    QApplication::processEvents();
    ASSERT_FALSE(busyAtWaits.empty());
    EXPECT_EQ(std::count(busyAtWaits.begin(), busyAtWaits.end(), false), 0);  // busy for every wait
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);                       // and not after

    ASSERT_EQ(s.window.m_ControlsHidden, 1);
    EXPECT_EQ(s.window.m_PreviewLive, 0);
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
    const uint32_t first = d.Capture()->Still().m_pStillPixels[0];
    EXPECT_EQ(shown.pixel(0, 0), qRgb(ColourRed(first), ColourGreen(first), ColourBlue(first)));

    // The operator drags the red slider to the top.
    red->setValue(-50);
    EXPECT_EQ(Widget<QLineEdit>(IDC_RED_EDIT)->text(), "50");
    EXPECT_EQ(s.settings.capture.m_RedLiveCorrection, 50);
    const QImage corrected = d.Display()->grab().toImage();
    EXPECT_EQ(qRed(corrected.pixel(0, 0)), std::min(255, ColourRed(first) + 50));
    Widget<QPushButton>(IDC_CORRECTION_DEFAULT)->click();
    EXPECT_EQ(s.settings.capture.m_RedLiveCorrection, 0);
    EXPECT_EQ(red->value(), 0);

    // The operator types 30 into the red value box: the slider and the still follow at once. 300
    // is out of range and changes nothing; when the typing ends the box shows 30 again.
    auto* redEdit = Widget<QLineEdit>(IDC_RED_EDIT);
    ASSERT_TRUE(redEdit->isEnabled());
    redEdit->selectAll();
    QTest::keyClicks(redEdit, "30");
    EXPECT_EQ(s.settings.capture.m_RedLiveCorrection, 30);
    EXPECT_EQ(red->value(), -30);
    EXPECT_EQ(qRed(d.Display()->grab().toImage().pixel(0, 0)), std::min(255, ColourRed(first) + 30));
    QTest::keyClicks(redEdit, "0");
    EXPECT_EQ(s.settings.capture.m_RedLiveCorrection, 30);
    EXPECT_EQ(redEdit->text(), "300");
    QTest::keyClick(redEdit, Qt::Key_Return);
    EXPECT_EQ(redEdit->text(), "30");
    EXPECT_EQ(s.settings.capture.m_RedLiveCorrection, 30);
    Widget<QPushButton>(IDC_CORRECTION_DEFAULT)->click();

    // Enter activates the hidden default button: nothing happens.
    const int frames = camera->FramesDelivered();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_EQ(camera->FramesDelivered(), frames);
    EXPECT_EQ(s.window.m_ControlsHidden, 1);

    Widget<QPushButton>(IDC_SAVE)->click();
    EXPECT_TRUE(FileExists(folder / "still.jpg"));
    EXPECT_EQ(StatusLineText(), "Still saved to " + (folder / "still.jpg") + "; no badge application is registered.");
    EXPECT_EQ(s.window.m_PreviewLive, 1);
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
            seen.push_back(controls.Text(IDC_ENTER_FILE_TYPE) + "|" + controls.Text(IDC_ENTER_PATH));
            auto* edit = qobject_cast<QLineEdit*>(controls.Widget(IDC_ENTER_FILE_NAME));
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
    EXPECT_EQ(d.Capture()->Still().m_UserFileName, "smith.JPG");
    EXPECT_EQ(d.Context().window.m_PreviewLive, 1);
}

// A name whose file exists: the operator is asked; Cancel goes back to the dialog with the typed
// name still there, "Replace" writes over the file. The status line then names the file.
TEST_F(CaptureWindowTest, EnterFileNameAsksBeforeReplacing)
{
    CKestrelDlg& d = Start(Settings(0, 1));
    std::ofstream(folder / "smith.JPG") << "a badge photo";
    notifier.answer = false;
    std::string keptName;
    GuardDialogs();
    QTimer first;
    QTimer second;
    for (QTimer* t : {&first, &second})
        t->setSingleShot(true);
    QObject::connect(&first, &QTimer::timeout, [] {
        WidgetControls controls(QApplication::activeModalWidget());
        auto* edit = qobject_cast<QLineEdit*>(controls.Widget(IDC_ENTER_FILE_NAME));
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "smith");
        QTest::keyClick(edit, Qt::Key_Return);  // asked, answered Cancel
    });
    QObject::connect(&second, &QTimer::timeout, [this, &keptName] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);  // still open
        WidgetControls controls(modal);
        keptName = controls.Text(IDC_ENTER_FILE_NAME);
        notifier.answer = true;
        QTest::keyClick(controls.Widget(IDC_ENTER_FILE_NAME), Qt::Key_Return);  // asked again, answered "Replace"
    });
    first.start(0);
    second.start(50);
    Widget<QPushButton>(IDC_CAPTURE)->click();
    EXPECT_EQ(keptName, "smith");
    ASSERT_EQ(notifier.questions.size(), 2u);
    EXPECT_EQ(notifier.questions[0].text,
              folder / "smith.JPG" + "\nThis file already exists. Do you want to replace it?");
    EXPECT_EQ(notifier.questions[0].yes, "Replace");
    DecodedImage decoded;
    EXPECT_TRUE(DecodeJpegFile(folder / "smith.JPG", &decoded));
    EXPECT_EQ(StatusLineText(), "Still saved to " + (folder / "smith.JPG") + "; no badge application is registered.");
    EXPECT_EQ(d.Context().window.m_PreviewLive, 1);
}

// The status line clears itself after its time; a newer text replaces an older one. A window
// without a "statusLine" label shows nothing and does not fail.
TEST(StatusLineTest, ShowsForAWhile)
{
    QWidget window;
    auto* label = new QLabel(&window);
    label->setObjectName("statusLine");
    label->resize(600, 20);
    StatusLine line(&window, 30);
    line.Show("first");
    line.Show("Still copied to the clipboard; the badge application was told.");
    EXPECT_EQ(label->text(), "Still copied to the clipboard; the badge application was told.");
    EXPECT_EQ(line.Text(), "Still copied to the clipboard; the badge application was told.");
    QElapsedTimer waited;
    waited.start();
    while (!label->text().isEmpty() && waited.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_TRUE(label->text().isEmpty());
    QWidget bare;
    StatusLine none(&bare, 30);
    none.Show("nowhere");
    EXPECT_EQ(none.Text(), "");
}

// A text wider than the line (a long path under a narrow crop) is shortened in its middle: its
// start and its end stay, the tooltip and the accessible name hold it whole, and a wider line
// shows more of it, all of it when it fits.
TEST(StatusLineTest, ALongTextKeepsItsEndsAndIsWholeInTheTooltip)
{
    const std::string text = "Still saved to /home/operator/Pictures/Badges/2026/December/front desk/smith.JPG; "
                             "no badge application is registered.";
    QWidget window;
    auto* label = new QLabel(&window);
    label->setObjectName("statusLine");
    label->setIndent(4);
    label->resize(300, 20);
    window.show();  // a hidden widget's resizes are told only when it is shown
    StatusLine line(&window, 60000);
    line.Show(text);
    const QString whole = QString::fromStdString(text);
    const QString narrow = label->text();
    EXPECT_LT(narrow.size(), whole.size());
    EXPECT_TRUE(narrow.startsWith("Still saved to ")) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith("is registered.")) << narrow.toStdString();
    EXPECT_TRUE(narrow.contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(narrow), 300 - 8);
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_EQ(label->accessibleName(), whole);
    EXPECT_EQ(line.Text(), text);

    label->resize(label->fontMetrics().horizontalAdvance(whole) / 2 + 40, 20);
    EXPECT_GT(label->text().size(), narrow.size());
    label->resize(label->fontMetrics().horizontalAdvance(whole) + 40, 20);
    EXPECT_EQ(label->text(), whole);
}

// The station's question box: "Replace" and "Cancel", Cancel the default; without an operator
// (non-interactive) the question is printed and counts as Cancel without a box.
TEST(QtNotifierTest, QuestionAnsweredByItsButtons)
{
    QtNotifier notifier(false);
    for (const bool replace : {true, false}) {
        QString defaultButton;
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&defaultButton, replace] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultButton = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons())
                if ((b->text() == "Replace") == replace)
                    b->click();
        });
        answer.start(0);
        EXPECT_EQ(notifier.Ask("/badges/smith.JPG", "Enter file Name", "Replace", "Cancel"), replace);
        EXPECT_EQ(defaultButton, "Cancel");
    }
    QtNotifier unattended(true);
    QTimer guard;  // should a box open anyway, it is closed and the test fails
    bool opened = false;
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    guard.start(500);
    EXPECT_FALSE(unattended.Ask("/badges/smith.JPG", "Enter file Name", "Replace", "Cancel"));
    EXPECT_FALSE(opened);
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
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string(), "registry.reg");  // the settings only (on Linux)
    EXPECT_EQ(d.Context().window.m_PreviewLive, 1);
}

// The Capture Type and Crop pages in the sheet: a fixed crop lays the window out again; a factor
// typed too small is stored as 4 when the sheet closes.
TEST_F(CaptureWindowTest, PagesInTheSheet)
{
    CKestrelDlg& d = Start(Settings(1));
    d.Logic().OnAdjust();
    auto* captureType = SheetPage<CCaptureType>(d, 2);
    auto* crop = SheetPage<CPropPageCrop>(d, 3);
    ASSERT_TRUE(captureType != nullptr && crop != nullptr);

    WidgetControls cropControls(crop);
    auto* width = qobject_cast<QLineEdit*>(cropControls.Widget(IDC_CROP_WIDTH));
    EXPECT_TRUE(width->isReadOnly());
    EXPECT_EQ(width->text(), "624");
    EXPECT_EQ(cropControls.Text(IDC_CAMERA_TYPE), "PTZ Rev 3");
    for (const ControlName id : {IDC_ROTATION_0, IDC_ROTATION_90, IDC_ROTATION_270})
        EXPECT_FALSE(cropControls.IsEnabled(id));
    qobject_cast<QRadioButton*>(cropControls.Widget(IDC_CROP_4_5))->click();  // "4/5"
    EXPECT_EQ(d.Context().settings.capture.m_CropWidth, 376);
    EXPECT_EQ(d.Context().settings.capture.CropLeft(), 132);
    EXPECT_EQ(Widget<QPushButton>(IDC_CAPTURE)->geometry(), QRect(0, 469, 376, 25));
    qobject_cast<QRadioButton*>(cropControls.Widget(IDC_CROP_CUSTOM))->click();  // "Custom"
    EXPECT_FALSE(width->isReadOnly());
    // 700 does not fit: refused, and the field shows the width in force again.
    width->setText("700");
    qobject_cast<QPushButton*>(cropControls.Widget(IDC_CROP_RESIZE))->click();  // "Resize"
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, CROP_REFUSED_TEXT);
    EXPECT_EQ(width->text(), "376");
    EXPECT_EQ(d.Context().settings.capture.m_CropWidth, 376);
    notifier.messages.clear();

    WidgetControls typeControls(captureType);
    auto* factor = qobject_cast<QLineEdit*>(typeControls.Widget(IDC_COMPRESSION_FACTOR));
    EXPECT_EQ(factor->text(), "10");
    factor->clear();
    QTest::keyClicks(factor, "2");
    EXPECT_EQ(d.Context().settings.capture.m_CompressionFactor, 2);
    QTest::keyClicks(factor, "x");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Please enter an integer.");
    EXPECT_FALSE(typeControls.IsEnabled(IDC_SELECT_PATH));
    qobject_cast<QRadioButton*>(typeControls.Widget(IDC_USER_FILE_NAME_RADIO))->click();  // "User File Name"
    EXPECT_TRUE(typeControls.IsEnabled(IDC_SELECT_PATH));
    EXPECT_EQ(d.Context().settings.capture.m_SaveFileType, 1);

    // "Select Path": a folder dialog starting at the folder in force; the chosen folder is shown
    // on the page.
    EXPECT_EQ(typeControls.Text(IDC_USER_FILE_FOLDER), folder.Path() + "/");
    std::filesystem::create_directory(folder / "Badges");
    QString startedIn;
    bool foldersOnly = false;
    GuardDialogs();
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        startedIn = files->directory().absolutePath();
        foldersOnly = files->fileMode() == QFileDialog::Directory;
        files->setDirectory(QString::fromStdString(folder / "Badges"));
        QMetaObject::invokeMethod(files, "accept");  // the dialog's own "Choose"
    });
    answer.start(0);
    qobject_cast<QPushButton*>(typeControls.Widget(IDC_SELECT_PATH))->click();
    EXPECT_EQ(startedIn.toStdString(), folder.Path());
    EXPECT_TRUE(foldersOnly);
    EXPECT_EQ(d.Context().settings.capture.m_Path, NativePath(folder / "Badges/"));
    EXPECT_EQ(typeControls.Text(IDC_USER_FILE_FOLDER), NativePath(folder / "Badges/"));
    factor->setText("2");
    // OK keeps what the pages hold: the factor is written as the page closes, into its range.
    d.Sheet().findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d.Sheet().IsOpen());
    EXPECT_EQ(d.Context().settings.capture.m_CompressionFactor, 4);
}

}  // namespace
