// The two tuning pages as Qt widgets, offscreen, on the recording fake camera: every control
// with its id, kind and text, and the operator's clicks, keys and arrow presses reaching the
// camera through the pages' wiring.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tuning_fixture.h"
#include "tuning_pages/adjust_page.h"
#include "tuning_pages/advanced_page.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"
#include "tuning_pages/spin_button_ctrl.h"
#include "tuning_pages/tuning_page_controls.h"
#include "tuning_pages/tuning_page_ids.h"

namespace {

// Builds the two tuning pages as real Qt widgets and checks them from the outside. One group of
// tests compares each page with a table of expected controls, using this row type; the other sends
// clicks, mouse presses and keys to the widgets and reads the result from the settings, the edits
// and the recorded camera lines. An event travels from the widget through the page's wiring to its
// logic, which changes the shared settings and may send to the link. Constructing a page already
// opens it, so settings and driver answers must be in place first, and most tests forget the
// opening's traffic before they act.
struct Control {
    ControlName id;
    const char* kind;
    const char* text;  // caption; "" for edits and up-downs
    bool enabled;
};

// Finds each widget by its id and compares it with its row. It checks only the ids listed, so an
// extra control on the page would go unnoticed.
void ExpectControls(TuningPageControls& controls, const std::vector<Control>& expected)
{
    for (const Control& c : expected) {
        QWidget* w = controls.Widget(c.id);
        // A missing widget ends this helper, because the lines below use the pointer. It does not
        // end the calling test, which goes on with its own checks.
        ASSERT_NE(w, nullptr) << c.id;
        // Compares the exact class name, so even a subclass of the expected kind would fail.
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.id;
        // Captions are compared for buttons only; the empty text in the rows for edits and
        // up-downs is not checked.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text().toStdString(), c.text) << c.id;
        }
        // The page itself is not shown in these tests, so isVisible() would be false for every
        // child. isHidden() tells only whether the control was hidden explicitly.
        EXPECT_FALSE(w->isHidden()) << c.id;
        EXPECT_EQ(w->isEnabled(), c.enabled) << c.id;
    }
}

// Collects the titles at any depth. Being a set, it ignores the order of the boxes and merges
// equal titles.
std::set<std::string> GroupTitles(const QWidget& page)
{
    std::set<std::string> titles;
    for (const QGroupBox* g : page.findChildren<QGroupBox*>())
        titles.insert(g->title().toStdString());
    return titles;
}

// Returns the first label whose text matches exactly, or null. Hidden labels are found too, which
// the check of "Flash Delay" relies on.
const QLabel* LabelWithText(const QWidget& page, const char* text)
{
    for (const QLabel* l : page.findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// Gives null both for an unknown widget and for one of another kind, since qobject_cast passes
// null through.
CSpinButtonCtrl* Spin(TuningPageControls& controls, ControlName id)
{
    return qobject_cast<CSpinButtonCtrl*>(controls.Widget(id));
}

QLineEdit* Edit(TuningPageControls& controls, ControlName id)
{
    return qobject_cast<QLineEdit*>(controls.Widget(id));
}

// Sends only the press, straight to the widget, so no keyboard focus is needed. sendEvent returns
// after the event is handled, and the caller can check the result at once.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A click on one half of an up-down: +1 for the up (right) half, -1 for the other.
void ClickArrow(CSpinButtonCtrl* spin, int delta)
{
    // The point lies two pixels inside the outer edge of the wanted half. Up is the top half of a
    // vertical control and the right half of a horizontal one.
    const QRect r = spin->rect();
    QPointF point;
    if (spin->Orientation() == Qt::Vertical)
        point = QPointF(r.width() / 2.0, delta > 0 ? 2.0 : r.height() - 2.0);
    else
        point = QPointF(delta > 0 ? r.width() - 2.0 : 2.0, r.height() / 2.0);
    // While a button goes down, Qt lists it among the pressed buttons; in the release below that
    // list is empty.
    QMouseEvent press(QEvent::MouseButtonPress, point, spin->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(spin, &press);
    // Without the release the control would count as held and go on stepping, as
    // HeldArrowRepeatsUntilReleased shows.
    QMouseEvent release(QEvent::MouseButtonRelease, point, spin->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(spin, &release);
}

class PropPagesTest : public TuningTest {
protected:
    PropPagesTest()
    {
        // Both sets of settings are applied here, before a test body builds its page.
        UseAdjustPageSettings();
        UseAdvancedPageSettings();
    }
    std::string LastLine() const
    {
        const std::vector<std::string> lines = Lines();
        // back() on an empty vector is undefined, so no traffic gives an empty string and the
        // comparison simply fails.
        return lines.empty() ? std::string() : lines.back();
    }
};

// ---- Flesh Tones ---------------------------------------------------------------------------

TEST_F(PropPagesTest, ControlsOfTheFleshTonesPage)
{
    CPropAdjust page(state.settings, state.status, nullptr, link);
    EXPECT_EQ(page.windowTitle(), "Flesh Tones");
    // With automatic white balance on, the Live Red and Live Blue spins start disabled while their
    // edits stay enabled. "Accurate" is disabled as well.
    ExpectControls(page.Controls(), {
                                        {IDC_ADJ_LIVE_RED_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_LIVE_RED_SPIN, "CSpinButtonCtrl", "", false},
                                        {IDC_ADJ_LIVE_BLUE_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_LIVE_BLUE_SPIN, "CSpinButtonCtrl", "", false},
                                        {IDC_ADJ_LIVE_COLOR_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_LIVE_COLOR_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADJ_FLASH_RED_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_FLASH_RED_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADJ_FLASH_BLUE_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_FLASH_BLUE_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADJ_FLASH_COLOR_EDIT, "QLineEdit", "", true},
                                        {IDC_ADJ_FLASH_COLOR_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADJ_AUTO_WHITE, "QRadioButton", "Auto White", true},
                                        {IDC_ADJ_MANUAL_WHITE, "QRadioButton", "Manual", true},
                                        {IDC_ADJ_ACCURATE, "QPushButton", "Accurate", false},
                                        {IDC_ADJ_CORRECTION_DEFAULT, "QRadioButton", "Default", true},
                                        {IDC_ADJ_CORRECTION_FLUORESCENT, "QRadioButton", "Fluorescent", true},
                                        {IDC_ADJ_SPEED_SLOW, "QRadioButton", "Slow", true},
                                        {IDC_ADJ_SPEED_MED, "QRadioButton", "Med", true},
                                        {IDC_ADJ_SPEED_FAST, "QRadioButton", "Fast", true},
                                        {IDC_ADJ_PAGE_DEFAULTS, "QPushButton", "Page Defaults", true},
                                    });
    // Titles are compared exactly, including the blank at the end of "Auto White Balance ".
    EXPECT_EQ(GroupTitles(page), (std::set<std::string>{"Live Adjustments", "Auto White Balance ", "Flash Adjustments",
                                                        "Flash Color Correction", "Pan/Tilt/Zoom Speed"}));
    for (const char* text : {"Live Red", "Live Blue", "Live Color", "Flash Red", "Flash Blue", "Flash Color"}) {
        const QLabel* label = LabelWithText(page, text);
        ASSERT_NE(label, nullptr) << text;
        EXPECT_FALSE(label->isHidden()) << text;
    }
    // This label has to exist but be hidden, so both facts are checked.
    const QLabel* delay = LabelWithText(page, "Flash Delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_TRUE(delay->isHidden());

    // Each spin with its range and the edit beside it, which shows the value.
    for (const AdjustSpin& s : ADJUST_SPINS) {
        CSpinButtonCtrl* spin = Spin(page.Controls(), s.spinId);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->Minimum(), s.minimum) << s.spinId;
        EXPECT_EQ(spin->Maximum(), s.maximum) << s.spinId;
        // The buddy link is what ties a spin to the edit that shows its value. The edit is
        // read-only, so the operator changes the value with arrows and not by typing digits.
        EXPECT_EQ(spin->Buddy(), Edit(page.Controls(), s.editId)) << s.spinId;
        EXPECT_TRUE(spin->Buddy()->isReadOnly());
    }
    EXPECT_EQ(Edit(page.Controls(), IDC_ADJ_LIVE_COLOR_EDIT)->text(), "72");
    EXPECT_EQ(Edit(page.Controls(), IDC_ADJ_FLASH_COLOR_EDIT)->text(), "80");
    EXPECT_TRUE(page.Controls().IsChecked(IDC_ADJ_AUTO_WHITE));
    EXPECT_TRUE(page.Controls().IsChecked(IDC_ADJ_SPEED_MED));
    EXPECT_TRUE(page.Controls().IsChecked(IDC_ADJ_CORRECTION_FLUORESCENT));
}

TEST_F(PropPagesTest, FleshTonesClicksAndKeysReachTheCamera)
{
    // Answers for the colour reads that follow the click on "Manual". They become the base values:
    // red 140 and blue 130, each shown as offset 0.
    driver.redAnswers = {140};
    driver.blueAnswers = {130};
    CPropAdjust page(state.settings, state.status, nullptr, link);
    TuningPageControls& c = page.Controls();
    Forget();

    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_MANUAL_WHITE))->click();
    EXPECT_TRUE(Sent(CMD_GET_RED));
    EXPECT_EQ(LastLine(), WaitLine(50));
    // Choosing "Manual" stores 1 here, despite the member's name.
    EXPECT_EQ(state.settings.camera.m_AutoWhite, 1);
    // The clicks below need an enabled spin, so there is no point in going on without one.
    ASSERT_TRUE(c.IsEnabled(IDC_ADJ_LIVE_RED_SPIN));

    // Three clicks on the up arrow of Live Red, then the arrow keys in its edit.
    for (int i = 0; i < 3; ++i)
        ClickArrow(Spin(c, IDC_ADJ_LIVE_RED_SPIN), +1);
    EXPECT_EQ(Edit(c, IDC_ADJ_LIVE_RED_EDIT)->text(), "3");
    EXPECT_EQ(Lines().back(), CommandLine(CMD_SET_RED));
    // A colour step sends the parameter and then the command, so the parameter is the last line
    // but one. Three steps up from 140 give 143.
    EXPECT_EQ(Lines()[Lines().size() - 2], Param1(143));
    // The edit passes its arrow keys to the spin beside it. One up and two down take the offset
    // from 3 to 4 and then to 2, which sends 140 + 2 = 142.
    Key(Edit(c, IDC_ADJ_LIVE_RED_EDIT), Qt::Key_Up);
    EXPECT_EQ(Edit(c, IDC_ADJ_LIVE_RED_EDIT)->text(), "4");
    Key(Edit(c, IDC_ADJ_LIVE_RED_EDIT), Qt::Key_Down);
    Key(Edit(c, IDC_ADJ_LIVE_RED_EDIT), Qt::Key_Down);
    EXPECT_EQ(Edit(c, IDC_ADJ_LIVE_RED_EDIT)->text(), "2");
    EXPECT_EQ(Lines()[Lines().size() - 2], Param1(142));

    ClickArrow(Spin(c, IDC_ADJ_LIVE_BLUE_SPIN), -1);
    EXPECT_EQ(Edit(c, IDC_ADJ_LIVE_BLUE_EDIT)->text(), "-1");
    EXPECT_EQ(LastLine(), CommandLine(CMD_SET_BLUE));
    // Blue travels in the second parameter, red in the first. One step down from 130 gives 129.
    EXPECT_EQ(Lines()[Lines().size() - 2], Param2(129));

    // The flash values are stored and shown, nothing is sent.
    Forget();
    ClickArrow(Spin(c, IDC_ADJ_FLASH_BLUE_SPIN), +1);
    Key(Edit(c, IDC_ADJ_FLASH_COLOR_EDIT), Qt::Key_Down);
    EXPECT_EQ(Edit(c, IDC_ADJ_FLASH_BLUE_EDIT)->text(), "1");
    EXPECT_EQ(Edit(c, IDC_ADJ_FLASH_COLOR_EDIT)->text(), "79");
    EXPECT_EQ(state.settings.camera.m_BlueFlashOffset, 1);
    EXPECT_EQ(state.settings.camera.m_FlashChromaLevel, 79);
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_CORRECTION_DEFAULT))->click();
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_SPEED_FAST))->click();
    // The radios store their position in the group: "Default" is 0 and "Fast" is 2.
    EXPECT_EQ(state.settings.camera.m_FlashColorCorrection, 0);
    EXPECT_EQ(state.settings.camera.m_PTZSpeed, 2);
    qobject_cast<QPushButton*>(c.Widget(IDC_ADJ_ACCURATE))->click();  // "Accurate" is disabled
    EXPECT_TRUE(Lines().empty());

    // Back to automatic: the live spins are disabled and their keys do nothing.
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_AUTO_WHITE))->click();
    // Nothing has been forgotten since before the flash steps, so these two lines also prove that
    // the click on "Accurate" sent nothing.
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_WHITE_AUTO), WaitLine(200)}));
    EXPECT_FALSE(c.IsEnabled(IDC_ADJ_LIVE_RED_SPIN));
    EXPECT_EQ(Edit(c, IDC_ADJ_LIVE_RED_EDIT)->text(), "0");
    Forget();
    // The edit itself is still enabled; the key has no effect because its spin is disabled.
    Key(Edit(c, IDC_ADJ_LIVE_RED_EDIT), Qt::Key_Up);
    EXPECT_TRUE(Lines().empty());

    qobject_cast<QPushButton*>(c.Widget(IDC_ADJ_PAGE_DEFAULTS))->click();
    // The same two lines as a click on "Auto White", followed by one more wait of 100 ms.
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_WHITE_AUTO), WaitLine(200), WaitLine(100)}));
    EXPECT_EQ(Edit(c, IDC_ADJ_FLASH_BLUE_EDIT)->text(), "0");
    EXPECT_EQ(Edit(c, IDC_ADJ_FLASH_COLOR_EDIT)->text(), "80");
    // The delay is reset too, although its label is hidden on the page.
    EXPECT_EQ(state.settings.camera.m_FlashDelay, 500);
    EXPECT_TRUE(c.IsChecked(IDC_ADJ_SPEED_FAST));  // the speed is left as it was
}

// A stored value outside a radio group leaves the whole group unchecked, also after a choice.
TEST_F(PropPagesTest, ValueOutsideARadioGroupChecksNone)
{
    // The speeds run from 0 to 2, so 7 matches no radio.
    state.settings.camera.m_PTZSpeed = 7;
    CPropAdjust page(state.settings, state.status, nullptr, link);
    TuningPageControls& c = page.Controls();
    for (ControlName id : {IDC_ADJ_SPEED_SLOW, IDC_ADJ_SPEED_MED, IDC_ADJ_SPEED_FAST})
        EXPECT_FALSE(c.IsChecked(id)) << id;
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_SPEED_MED))->click();
    EXPECT_EQ(state.settings.camera.m_PTZSpeed, 1);
    // "Med" is checked at this point. Qt does not let the checked button of an exclusive group be
    // unchecked by a plain setChecked(false), so going from one choice to none is the hard case
    // for the exchange.
    page.Logic().m_nPTZSpeed = -1;
    page.Logic().DoDataExchange(DataDirection::ToControls);
    for (ControlName id : {IDC_ADJ_SPEED_SLOW, IDC_ADJ_SPEED_MED, IDC_ADJ_SPEED_FAST})
        EXPECT_FALSE(c.IsChecked(id)) << id;
    // Reading a group with nothing checked must give -1 again. If it gave 0, a mere refresh would
    // turn "no choice" into "Slow".
    page.Logic().DoDataExchange(DataDirection::ToMembers);
    EXPECT_EQ(page.Logic().m_nPTZSpeed, -1);
    // The group stays exclusive.
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_SPEED_SLOW))->click();
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADJ_SPEED_FAST))->click();
    EXPECT_FALSE(c.IsChecked(IDC_ADJ_SPEED_SLOW));
    EXPECT_TRUE(c.IsChecked(IDC_ADJ_SPEED_FAST));
}

TEST_F(PropPagesTest, FleshTonesMakesRoomLeftOfTheMainWindow)
{
    RecordingHost host;
    // The window starts at x = 100. The page moves it so that its left edge lies two pixels beyond
    // the page's own width, and keeps y at 40.
    host.rect = {100, 40, 754, 528};
    CPropAdjust page(state.settings, state.status, &host, link);
    // The move is made while the page is constructed, and only once. The assertion also guards the
    // index below.
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_EQ(host.moves[0], std::make_pair(page.width() + 2, 40));
}

// ---- Advanced ------------------------------------------------------------------------------

TEST_F(PropPagesTest, ControlsOfTheAdvancedPage)
{
    CPropAdvanced page(state.settings, state.status, link);
    EXPECT_EQ(page.windowTitle(), "Advanced");
    ExpectControls(page.Controls(), {
                                        {IDC_ADV_AFTER_EDIT, "QLineEdit", "", true},
                                        {IDC_ADV_AFTER_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADV_BEFORE_EDIT, "QLineEdit", "", true},
                                        {IDC_ADV_BEFORE_SPIN, "CSpinButtonCtrl", "", true},
                                        {IDC_ADV_LOCK_IRIS, "QCheckBox", "Lock Iris", true},
                                        {IDC_ADV_LOCK_ZOOM, "QCheckBox", "Lock Zoom", true},
                                        {IDC_ADV_LOCK_COLOR, "QCheckBox", "Lock Color", true},
                                        {IDC_ADV_AUTO_FOCUS, "QRadioButton", "Auto Focus", true},
                                        {IDC_ADV_MANUAL_FOCUS, "QRadioButton", "Manual Focus", true},
                                        {IDC_ADV_FINE_ZOOM_IN, "QToolButton", "", true},
                                        {IDC_ADV_FINE_ZOOM_OUT, "QToolButton", "", true},
                                        {IDC_ADV_SPEED_FASTEST, "QRadioButton", "Fastest", true},
                                        {IDC_ADV_SPEED_MED, "QRadioButton", "Med", true},
                                        {IDC_ADV_SPEED_BEST, "QRadioButton", "Best", true},
                                        {IDC_ADV_PAGE_DEFAULTS, "QPushButton", "Page Defaults", true},
                                    });
    // Only these two titles are looked for, so other group boxes on the page do not matter here.
    const std::set<std::string> titles = GroupTitles(page);
    EXPECT_TRUE(titles.count("Fine Zoom Control"));
    EXPECT_TRUE(titles.count("Live Capture Speed/Quality"));
    EXPECT_NE(LabelWithText(page, "Before Capture"), nullptr);
    EXPECT_NE(LabelWithText(page, "After Capture"), nullptr);
    // The fine zoom buttons have no caption, so the icon is what the operator sees. An unknown
    // bitmap id, such as 999, gives a null image.
    for (ControlName id : {IDC_ADV_FINE_ZOOM_IN, IDC_ADV_FINE_ZOOM_OUT})
        EXPECT_FALSE(qobject_cast<QToolButton*>(page.Controls().Widget(id))->icon().isNull()) << id;
    EXPECT_FALSE(LoadTuningBitmap(IDB_FINE_ZOOM_IN).isNull());
    EXPECT_FALSE(LoadTuningBitmap(IDB_FINE_ZOOM_OUT).isNull());
    EXPECT_TRUE(LoadTuningBitmap(999).isNull());

    for (const auto& [spinId, editId, maximum] : {std::tuple{IDC_ADV_BEFORE_SPIN, IDC_ADV_BEFORE_EDIT, 4},
                                                  std::tuple{IDC_ADV_AFTER_SPIN, IDC_ADV_AFTER_EDIT, 3}}) {
        CSpinButtonCtrl* spin = Spin(page.Controls(), spinId);
        // These spins are horizontal, so a click on the right half steps up, unlike on the Flesh
        // Tones page.
        EXPECT_EQ(spin->Orientation(), Qt::Horizontal);
        EXPECT_EQ(spin->Minimum(), 0);
        EXPECT_EQ(spin->Maximum(), maximum);
        EXPECT_EQ(spin->Buddy(), Edit(page.Controls(), editId));
    }
    EXPECT_EQ(Edit(page.Controls(), IDC_ADV_BEFORE_EDIT)->text(), "3");
    EXPECT_EQ(Edit(page.Controls(), IDC_ADV_AFTER_EDIT)->text(), "2");
    EXPECT_TRUE(page.Controls().IsChecked(IDC_ADV_AUTO_FOCUS));
    EXPECT_TRUE(page.Controls().IsChecked(IDC_ADV_SPEED_MED));
}

TEST_F(PropPagesTest, AdvancedClicksReachTheCamera)
{
    // Set before the page is built, because its constructor sends the focus command and reads the
    // zoom position.
    state.settings.camera.m_AutoFocus = 0;
    state.settings.camera.m_Aperature = 4;
    driver.zoomPosition = 1000;
    CPropAdvanced page(state.settings, state.status, link);
    TuningPageControls& c = page.Controls();
    EXPECT_EQ(Lines().front(), CommandLine(CMD_FOCUS_MANUAL));
    EXPECT_EQ(page.Logic().m_ZoomPos, 1000);
    Forget();

    ClickArrow(Spin(c, IDC_ADV_BEFORE_SPIN), +1);  // already at 4: sent again
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{Param1(0x91), WaitLine(20), CommandLine(CMD_SET_APERTURE), WaitLine(20)}));
    ClickArrow(Spin(c, IDC_ADV_BEFORE_SPIN), -1);
    EXPECT_EQ(Edit(c, IDC_ADV_BEFORE_EDIT)->text(), "3");
    // An aperture step sends four lines: parameter, wait, command, wait. Its parameter is
    // therefore the fourth from the end, and level 3 is 0x93.
    EXPECT_EQ(Lines()[Lines().size() - 4], Param1(0x93));
    Forget();
    // After Capture goes from 2 to 1 in the settings and the edit only, with no camera traffic.
    ClickArrow(Spin(c, IDC_ADV_AFTER_SPIN), -1);
    EXPECT_EQ(Edit(c, IDC_ADV_AFTER_EDIT)->text(), "1");
    EXPECT_EQ(state.settings.camera.m_Sharpness, 1);
    EXPECT_TRUE(Lines().empty());

    qobject_cast<QToolButton*>(c.Widget(IDC_ADV_FINE_ZOOM_IN))->click();
    EXPECT_EQ(LastLine(), CommandLine(CMD_ZOOM_TO));
    // The position read is 1000, and one press adds 200. The target comes just before the zoom
    // command.
    EXPECT_EQ(Lines()[Lines().size() - 2], Param1(1200));
    EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, 1200);

    Forget();
    // Clicking a radio that is already checked emits clicked() but not toggled(), so the page's
    // wiring must not depend on a change of state.
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADV_MANUAL_FOCUS))->click();  // already selected
    EXPECT_EQ(Lines(), (std::vector<std::string>{CommandLine(CMD_FOCUS_MANUAL)}));
    qobject_cast<QAbstractButton*>(c.Widget(IDC_ADV_LOCK_ZOOM))->click();
    qobject_cast<QAbstractButton*>(c.Widget(IDC_ADV_LOCK_COLOR))->click();
    qobject_cast<QRadioButton*>(c.Widget(IDC_ADV_SPEED_BEST))->click();
    EXPECT_EQ(state.settings.camera.m_LockZoom, 1);
    EXPECT_EQ(state.settings.capture.m_ColorCorrectionLock, 1);
    EXPECT_EQ(state.settings.capture.m_LiveCapture, 2);
    // A step refreshes the page from the members: the choices just made stay shown.
    ClickArrow(Spin(c, IDC_ADV_AFTER_SPIN), +1);
    EXPECT_TRUE(c.IsChecked(IDC_ADV_MANUAL_FOCUS));
    EXPECT_TRUE(c.IsChecked(IDC_ADV_SPEED_BEST));
    EXPECT_TRUE(c.IsChecked(IDC_ADV_LOCK_ZOOM));

    Forget();
    qobject_cast<QPushButton*>(c.Widget(IDC_ADV_PAGE_DEFAULTS))->click();
    // Aperture level 3 goes out as 0x95 here, while the step to 3 above sent 0x93: the defaults
    // use their own table of codes.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{Param1(124), CommandLine(CMD_SET_BRIGHTNESS), Param1(64),
                                        CommandLine(CMD_SET_CONTRAST), Param1(0x95), CommandLine(CMD_SET_APERTURE)}));
    EXPECT_EQ(Edit(c, IDC_ADV_BEFORE_EDIT)->text(), "3");
    EXPECT_EQ(Edit(c, IDC_ADV_AFTER_EDIT)->text(), "2");
}

// A held arrow repeats its step; letting go stops it.
TEST_F(PropPagesTest, HeldArrowRepeatsUntilReleased)
{
    state.settings.camera.m_AutoWhite = 1;
    CPropAdjust page(state.settings, state.status, nullptr, link);
    CSpinButtonCtrl* spin = Spin(page.Controls(), IDC_ADJ_FLASH_COLOR_SPIN);
    int steps = 0;
    // A second receiver beside the page's own. Each step up delivers +1, so the sum is the number
    // of steps.
    QObject::connect(spin, &CSpinButtonCtrl::DeltaPos, [&steps](int delta) { steps += delta; });
    const QPointF top(spin->width() / 2.0, 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, top, spin->mapToGlobal(top), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(spin, &press);
    QElapsedTimer held;
    held.start();
    // The repeat runs on real time, so the event loop has to be run here. The five-second limit
    // keeps a repeat that does not start from hanging the test.
    while (steps < 3 && held.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QMouseEvent release(QEvent::MouseButtonRelease, top, spin->mapToGlobal(top), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(spin, &release);
    // Tells a repeat that timed out from one that worked. Without it, a dead arrow would pass the
    // check for no steps after the release.
    ASSERT_GE(steps, 3);
    const int afterRelease = steps;
    QElapsedTimer idle;
    idle.start();
    // Events are processed for another 300 ms so that a repeat still running would show up in the
    // count.
    while (idle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(steps, afterRelease);
    // The number of steps depends on timing, so the level is compared with the count: three steps
    // from 80 give 83.
    EXPECT_EQ(state.settings.camera.m_FlashChromaLevel, 80 + steps);
}

}  // namespace
