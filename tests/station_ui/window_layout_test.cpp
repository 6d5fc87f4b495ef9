// Every control of the main window, live and in review, for several crops, at the scale factor of
// the run (CTest runs this program with QT_SCALE_FACTOR 1 and 2): each lies inside its parent
// (inside a group box's frame, clear of its title), overlaps no visible sibling, and shows its
// whole text.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_control/subject_distance.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_fixture.h"

namespace {

std::string NameOf(const QWidget* w)
{
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        name += " " + w->objectName().toStdString();
    return name;
}

std::string Text(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// Where a group box's children may lie (inside the frame, below the title) and where its title is,
// as the style draws them.
struct GroupBoxAreas {
    QRect contents;
    QRect title;
};
GroupBoxAreas AreasOf(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!group->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (group->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QStyle* style = group->style();
    return {style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group),
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)};
}

// What cuts a control's own text: a label, button or group box smaller than it asks for, or an
// edit narrower than its text.
void CheckTextFits(const QWidget* w, std::vector<std::string>* problems)
{
    QSize needed;
    if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !label->text().isEmpty())
        needed = label->sizeHint();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        needed = button->sizeHint();
    else if (const auto* group = qobject_cast<const QGroupBox*>(w))
        needed = group->minimumSizeHint();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // The text, the edit's inner margins (2 on each side) and its frame.
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        needed = QSize(edit->fontMetrics().horizontalAdvance(edit->text()) + 4 + 2 * frame,
                       edit->minimumSizeHint().height());
    }
    if (needed.isValid() && (needed.width() > w->width() || needed.height() > w->height()))
        problems->push_back(NameOf(w) + " is " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                            " but needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()));
}

// Every visible widget of the window, checked against its parent and its visible siblings.
std::vector<std::string> LayoutProblems(const QWidget* window)
{
    std::vector<std::string> problems;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        const QWidget* parent = w->parentWidget();
        QRect room = parent->rect();
        QRect title;
        if (const auto* group = qobject_cast<const QGroupBox*>(parent)) {
            const GroupBoxAreas areas = AreasOf(group);
            room = areas.contents;
            title = areas.title;
        }
        if (!room.contains(w->geometry()))
            problems.push_back(NameOf(w) + " " + Text(w->geometry()) + " leaves " + NameOf(parent) + " " + Text(room));
        if (!title.isEmpty() && title.intersects(w->geometry()))
            problems.push_back(NameOf(w) + " " + Text(w->geometry()) + " covers the title of " + NameOf(parent));
        for (const QObject* o : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(o);
            if (sibling == nullptr || sibling <= w || sibling->isWindow() || !sibling->isVisibleTo(window))
                continue;
            if (sibling->geometry().intersects(w->geometry()))
                problems.push_back(NameOf(w) + " " + Text(w->geometry()) + " overlaps " + NameOf(sibling) + " " +
                                   Text(sibling->geometry()));
        }
        CheckTextFits(w, &problems);
    }
    return problems;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

using WindowLayoutTest = StationWindowFixture;

TEST_F(WindowLayoutTest, NothingCutNothingOverlaps)
{
    // The two crops of the Crop page at the extremes, a low one, and a small custom one.
    CKestrelDlg& d = Start();
    Ticks(2);
    for (auto [w, h] : {std::pair{624, 468}, {312, 468}, {400, 300}, {200, 150}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at scale " +
                     qgetenv("QT_SCALE_FACTOR").toStdString());
        d.Context().settings.capture.m_CropWidth = w;
        d.Context().settings.capture.m_CropHeight = h;
        d.Logic().LayoutForCrop();
        QApplication::processEvents();
        const QSize live = d.size();
        EXPECT_EQ(LayoutProblems(&d), std::vector<std::string>{}) << "live:\n" << Joined(LayoutProblems(&d));

        // The other caption of the brightness group fits as well, in the same window.
        d.Controls().SetText(IDC_BRIGHTNESS_GROUP, "Flash Brightness");
        QApplication::processEvents();
        EXPECT_EQ(LayoutProblems(&d), std::vector<std::string>{}) << "flash:\n" << Joined(LayoutProblems(&d));
        EXPECT_EQ(d.size(), live);
        d.Controls().SetText(IDC_BRIGHTNESS_GROUP, "Live Brightness");

        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click();
        QApplication::processEvents();
        ASSERT_EQ(d.Context().window.m_ControlsHidden, 1);
        EXPECT_EQ(LayoutProblems(&d), std::vector<std::string>{}) << "review:\n" << Joined(LayoutProblems(&d));
        EXPECT_EQ(d.size(), live);  // the review keeps the window's size
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_DONT_SAVE))->click();
        QApplication::processEvents();
        ASSERT_EQ(d.Context().window.m_ControlsHidden, 0);
    }
}

// Every subject distance the read-out can show, on every camera type, fits in it.
TEST_F(WindowLayoutTest, EverySubjectDistanceFits)
{
    CKestrelDlg& d = Start();
    Ticks(1);
    auto* edit = qobject_cast<QLineEdit*>(d.Controls().Widget(IDC_DISTANCE));
    ASSERT_NE(edit, nullptr);
    for (const int type : {1, 3, 4, 5})
        for (int level = 1; level <= 32; ++level) {
            d.Context().status.m_CameraType = type;
            d.Context().settings.camera.m_FlashIrisLevel = level;
            UpdateSubjectDistance(d.Logic().Context());
            std::vector<std::string> problems;
            CheckTextFits(edit, &problems);
            EXPECT_EQ(problems, std::vector<std::string>{})
                << type << " " << level << " \"" << edit->text().toStdString() << "\"";
        }
}

}  // namespace
