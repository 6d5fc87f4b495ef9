// Where the station's message boxes and dialogs open: each is a child of the window the operator
// works in, so a window manager keeps it above that window (the window tests under a real window
// manager check the stacking itself).
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

#include "capture/ui/enter_file_name_dialog.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_fixture.h"
#include "station_ui/dialogs.h"
#include "station_ui/qt_notifier.h"

namespace {

// Runs `look` on the modal window in front as soon as the event loop of `run` is up, which must
// close it; whatever is still open after five seconds is closed, so no test waits for ever, and
// the result is then false.
bool WithModal(const std::function<void(QWidget* modal)>& look, const std::function<void()>& run)
{
    QTimer::singleShot(0, [look] { look(QApplication::activeModalWidget()); });
    QTimer guard;
    guard.setSingleShot(true);
    bool late = false;
    QObject::connect(&guard, &QTimer::timeout, [&late] {
        late = true;
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(5000);
    run();
    return !late;
}

// WithModal for a message box: runs `reply` on the box in front, which must be one.
bool WithMessageBox(const std::function<void(QMessageBox* box)>& reply, const std::function<void()>& run)
{
    return WithModal(
        [reply](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            reply(box);
        },
        run);
}

TEST(QtNotifierTest, BoxesOpenOverTheWindowInFront)
{
    QWidget main;
    main.show();
    QtNotifier notifier(false);
    notifier.SetParent(&main);
    QWidget* owner = nullptr;
    auto closeBox = [&owner](QMessageBox* box) {
        owner = box->parentWidget();
        box->done(0);
    };
    EXPECT_TRUE(WithMessageBox(closeBox, [&notifier] { notifier.MessageBox("text", "caption"); }));
    EXPECT_EQ(owner, &main);

    // Inside the station's modal dialog (the file name, the password) a box opens over that.
    QDialog dialog(&main);
    owner = nullptr;
    WithModal(
        [&](QWidget* modal) {
            ASSERT_EQ(modal, &dialog);
            WithMessageBox(closeBox, [&notifier] { notifier.MessageBox("text", "caption"); });
            dialog.reject();
        },
        [&dialog] { dialog.exec(); });
    EXPECT_EQ(owner, &dialog);
}

// The question's answers: its `no` is the default and what Esc gives; only its `yes` says yes.
TEST(QtNotifierTest, QuestionsDefaultToNo)
{
    QWidget main;
    main.show();
    QtNotifier notifier(false);
    notifier.SetParent(&main);
    // The answer to the question when `reply` answers its box.
    auto answerBy = [&notifier](const std::function<void(QMessageBox*)>& reply) {
        bool answer = true;
        WithMessageBox(reply, [&] { answer = notifier.Ask("Close?", "caption", "Close", "Keep"); });
        return answer;
    };
    EXPECT_FALSE(answerBy([&main](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), &main);
        EXPECT_EQ(box->text(), "Close?");
        EXPECT_EQ(box->defaultButton()->text(), "Keep");
        QTest::keyClick(box, Qt::Key_Escape);
    }));
    EXPECT_FALSE(answerBy([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }));
    EXPECT_TRUE(answerBy([](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Close")
                button->click();
    }));
    // Nobody to answer: no box, the default answer.
    EXPECT_FALSE(QtNotifier(true).Ask("Close?", "caption", "Close", "Keep"));
}

// A box open when the station ends (a termination signal while the operator is asked) closes with
// it, with the default answer, so the process can end.
TEST(QtNotifierTest, BoxesCloseWithTheStation)
{
    QDialog station;
    station.show();
    QtNotifier notifier(false);
    notifier.SetParent(&station);
    bool answer = true;
    bool closed = false;
    EXPECT_TRUE(WithModal([&station](QWidget*) { station.done(0); },
                          [&] {
                              answer = notifier.Ask("Close?", "caption", "Close", "Keep");
                              closed = QApplication::activeModalWidget() == nullptr;
                          }));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(closed);
    station.show();
    EXPECT_TRUE(WithModal([&station](QWidget*) { station.done(0); }, [&] { notifier.MessageBox("text", "caption"); }));
}

// A window's controls are its own named widgets: a dialog it owns keeps its widgets, even those of
// the same name, to itself; a control added later is reachable by the name it is given.
// The settings password dialog, driven by keys: a wrong password is said in the dialog, which
// stays open with the edit emptied for another try; the right one closes it; Cancel and Esc give
// up. Its title names what it asks for.
TEST(PasswordDialogTest, WrongPasswordIsSaidAndCancelGivesUp)
{
    QWidget main;
    main.show();
    const auto matches = [](const std::string& entered) { return entered == "Kiosk7"; };
    const auto ask = [&] {
        bool accepted = true;
        const bool closed = WithModal(
            [](QWidget* modal) {
                auto* dialog = qobject_cast<CPass*>(modal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), "Settings Password");
                auto* edit = dialog->findChild<QLineEdit*>("passwordEdit");
                auto* wrong = dialog->findChild<QWidget*>("wrongLabel");
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(wrong, nullptr);
                EXPECT_FALSE(wrong->isVisible());
                QTest::keyClicks(edit, "kiosk7");
                QTest::keyClick(edit, Qt::Key_Return);
                ASSERT_TRUE(dialog->isVisible());
                EXPECT_TRUE(wrong->isVisible());
                EXPECT_TRUE(edit->text().isEmpty());
                QTest::keyClicks(edit, "Kiosk7");
                QTest::keyClick(edit, Qt::Key_Return);
            },
            [&] { accepted = CPass::AskForPassword(&main, matches); });
        EXPECT_TRUE(closed);
        return accepted;
    };
    EXPECT_TRUE(ask());

    for (const bool byEscape : {false, true}) {
        bool accepted = true;
        EXPECT_TRUE(WithModal(
            [byEscape](QWidget* modal) {
                ASSERT_NE(modal, nullptr);
                if (byEscape)
                    QTest::keyClick(modal, Qt::Key_Escape);
                else
                    QTest::mouseClick(modal->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
            },
            [&] { accepted = CPass::AskForPassword(&main, [](const std::string&) { return true; }); }));
        EXPECT_FALSE(accepted) << byEscape;
    }
}

TEST(WidgetControlsTest, ReachesTheWindowsOwnWidgetsByName)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->setObjectName("nameEdit");
    new QLineEdit(&window);  // unnamed: no control
    auto* owned = new QDialog(&window);
    auto* ownedEdit = new QLineEdit(owned);
    ownedEdit->setObjectName("nameEdit");
    auto* inner = new QLineEdit(owned);
    inner->setObjectName("onlyInTheDialog");

    WidgetControls controls(&window);
    EXPECT_EQ(controls.Widget(ControlName("nameEdit")), edit);
    EXPECT_EQ(controls.Widget(ControlName("onlyInTheDialog")), nullptr);
    EXPECT_EQ(controls.Widget(ControlName("")), nullptr);
    controls.SetText(ControlName("nameEdit"), "typed");
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(ownedEdit->text(), "");

    auto* later = new QLineEdit(&window);
    controls.Register(ControlName("laterEdit"), later);
    EXPECT_EQ(later->objectName(), "laterEdit");
    EXPECT_EQ(controls.Widget(ControlName("laterEdit")), later);
}

// A control's text is what its kind of widget shows: a button's, edit's or label's text, a group
// box's title, an editor's plain text, a spin box's value, any other widget's accessible name. A
// name without a control reads as empty and takes no text.
TEST(WidgetControlsTest, TextIsWhatEachKindOfWidgetShows)
{
    struct Case {
        const char* kind;
        std::function<QWidget*(QWidget*)> make;
        std::function<QString(QWidget*)> shown;
        const char* set;
        const char* read;  // Text() after SetText(set)
    };
    const Case cases[] = {
        {"button", [](QWidget* p) { return new QPushButton(p); },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }, "OK", "OK"},
        {"edit", [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }, "typed", "typed"},
        {"label", [](QWidget* p) { return new QLabel(p); }, [](QWidget* w) { return static_cast<QLabel*>(w)->text(); },
         "NA", "NA"},
        {"group box", [](QWidget* p) { return new QGroupBox(p); },
         [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }, "Flash Brightness", "Flash Brightness"},
        {"text edit", [](QWidget* p) { return new QTextEdit(p); },
         [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); }, "two\nlines", "two\nlines"},
        {"plain text edit", [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, "plain", "plain"},
        {"spin box", [](QWidget* p) { return new QSpinBox(p); },
         [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }, "42", "42"},
        {"spin box, no number",
         [](QWidget* p) {
             auto* s = new QSpinBox(p);
             s->setValue(7);
             return s;
         },
         [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }, "abc", "0"},
        {"other widget", [](QWidget* p) { return new QWidget(p); }, [](QWidget* w) { return w->accessibleName(); },
         "preview", "preview"},
    };
    for (const Case& c : cases) {
        QWidget window;
        QWidget* widget = c.make(&window);
        widget->setObjectName("control");
        WidgetControls controls(&window);
        controls.SetText(ControlName("control"), c.set);
        EXPECT_EQ(c.shown(widget).toStdString(), c.read) << c.kind;
        EXPECT_EQ(controls.Text(ControlName("control")), c.read) << c.kind;
        controls.SetText(ControlName("missing"), "nothing");
        EXPECT_EQ(controls.Text(ControlName("missing")), "") << c.kind;
    }
}

using StationDialogsTest = StationWindowFixture;

// "Enter file Name" is the main window's child: it opens above the main window, modal.
TEST_F(StationDialogsTest, FileNameDialogBelongsToTheMainWindow)
{
    CKestrelDlg& d = Start("", "\"Capture Type\"=dword:00000001\n\"Save File Type\"=dword:00000001\n"
                               "\"PreviewCapture\"=dword:00000000\n\"Path\"=\"" +
                                   folder.Path() + "/\"\n");
    Ticks(2);
    // The dialog lives while it is open: what it is and whose child, seen then.
    bool fileNameDialog = false;
    QWidget* owner = nullptr;
    bool modal = false;
    WithModal(
        [&](QWidget* front) {
            ASSERT_NE(front, nullptr);
            fileNameDialog = qobject_cast<CDialogEnterFileName*>(front) != nullptr;
            owner = front->parentWidget();
            modal = front->isModal();
            front->close();
        },
        [&d] { qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click(); });
    EXPECT_TRUE(fileNameDialog);
    EXPECT_EQ(owner, &d);
    EXPECT_TRUE(modal);
}

// The station with its own message boxes, on a camera that goes away after three frames and
// comes back five seconds later.
class CameraAwayBoxTest : public StationWindowFixture {
protected:
    CKestrelDlg& StartAway()
    {
        Prepare("unplug=3,replug=5000", "");
        dialog = std::make_unique<CKestrelDlg>(boxes, nullptr, link);
        boxes.SetParent(dialog.get());
        EXPECT_TRUE(dialog->Initialize());
        return *dialog;
    }

    QtNotifier boxes{false};
};

// "Home" while the camera is away: the box says so; pressed again meanwhile, no second box comes.
// The camera comes back (its bring-up runs from the box's event loop, as the preview's timer runs
// it): the box closes by itself. A later absence says so again.
TEST_F(CameraAwayBoxTest, TheBoxClosesWhenTheCameraIsBack)
{
    CKestrelDlg& d = StartAway();
    for (int i = 0; i < 100 && d.Context().status.m_CameraLost == 0; ++i)
        Ticks(1);
    ASSERT_EQ(d.Context().status.m_CameraLost, 1);
    auto* home = qobject_cast<QPushButton*>(d.Controls().Widget(IDC_HOME));
    ASSERT_NE(home, nullptr);
    std::string said;
    const bool closedByItself = WithMessageBox(
        [&](QMessageBox* box) {
            said = box->text().toStdString();
            home->click();
            EXPECT_EQ(QApplication::activeModalWidget(), box) << "a second box";
            clock.SleepMs(5000);
            d.Logic().OnTimer();
        },
        [home] { home->click(); });
    EXPECT_TRUE(closedByItself) << "the box stayed open";
    EXPECT_EQ(said, CAMERA_DISCONNECTED_TEXT);
    EXPECT_EQ(d.Context().status.m_CameraLost, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    d.Context().status.m_CameraLost = 1;
    said.clear();
    const bool answered = WithMessageBox(
        [&](QMessageBox* box) {
            said = box->text().toStdString();
            box->done(0);
        },
        [home] { home->click(); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(said, CAMERA_DISCONNECTED_TEXT);
    d.Context().status.m_CameraLost = 0;
}

}  // namespace
