// The main window at scale factor 2 on a screen with less room than it needs (1280 x 1024, the
// first screen of this run) and on one that holds it (3840 x 2160, the second). It stays within
// the screen's available area; on the small screen its content scrolls, every control can be
// scrolled into view and a click on the scrolled picture takes the crop pixel under the pointer;
// on the large screen it is the whole window, fixed, with nothing to scroll.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_fixture.h"
#include "station_ui/display_window.h"

namespace {

std::string Text(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

bool AnyScrollBar(const QScrollArea* scroll)
{
    return scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible();
}

// The controls shown in the scroll area (the widgets that hold no other shown widget), the picture
// apart, that do not lie wholly inside its viewport once the scroll area has brought each into view.
std::vector<std::string> OutOfReach(QScrollArea* scroll)
{
    std::vector<std::string> out;
    const QWidget* window = scroll->window();
    const QWidget* viewport = scroll->viewport();
    const QWidget* picture = scroll->widget()->findChild<QWidget*>("pictureArea");
    auto holdsShown = [window](const QWidget* w) {
        const QList<QWidget*> children = w->findChildren<QWidget*>();
        return std::any_of(children.begin(), children.end(),
                           [window](const QWidget* child) { return child->isVisibleTo(window); });
    };
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w == picture || picture->isAncestorOf(w) || holdsShown(w))
            continue;
        scroll->ensureWidgetVisible(w, 0, 0);
        const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
        if (!viewport->rect().contains(shown))
            out.push_back(w->metaObject()->className() + (" " + w->objectName().toStdString()) + " " + Text(shown));
    }
    return out;
}

class WindowFitTest : public StationWindowFixture {
protected:
    // The window with the crop `width` x `height`, laid out at `at` on screen `index`.
    void LayOutAt(CKestrelDlg& d, int index, QPoint at, int width, int height)
    {
        const QScreen* screen = QGuiApplication::screens().at(index);
        d.move(screen->availableGeometry().topLeft() + at);
        QApplication::processEvents();
        d.Context().settings.capture.m_CropWidth = width;
        d.Context().settings.capture.m_CropHeight = height;
        d.Logic().LayoutForCrop();
        QApplication::processEvents();
        ASSERT_EQ(d.screen(), screen);
    }
};

TEST_F(WindowFitTest, WithinTheScreenEveryControlWithinReach)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    struct Case {
        int screen;
        QPoint at;  // from the screen's top-left
        int cropWidth;
        int cropHeight;
        bool fits;
    };
    const Case cases[] = {
        {0, {40, 30}, 624, 468, false},  // too wide and too high
        {0, {0, 0}, 312, 468, false},    // too high only
        {1, {60, 40}, 624, 468, true},  {1, {60, 40}, 200, 150, true},
        {0, {0, 0}, 624, 468, false},  // back from the large screen
    };
    CKestrelDlg& d = Start();
    Ticks(2);
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.screen) + ", crop " + std::to_string(c.cropWidth) + "x" +
                     std::to_string(c.cropHeight));
        LayOutAt(d, c.screen, c.at, c.cropWidth, c.cropHeight);
        const QRect room = d.screen()->availableGeometry();
        EXPECT_TRUE(room.contains(d.frameGeometry())) << Text(d.frameGeometry()) << " on " << Text(room);
        EXPECT_EQ(d.Display()->size(), QSize(c.cropWidth, c.cropHeight));  // the picture at 1:1
        const QRect content = scroll->widget()->geometry();
        if (c.fits) {
            // The whole window, fixed, as the layout makes it: the scroll area shows all of the
            // content with nothing around it.
            EXPECT_FALSE(AnyScrollBar(scroll));
            EXPECT_EQ(scroll->viewport()->rect(), content);
            EXPECT_EQ(d.minimumSize(), d.size());
            EXPECT_EQ(d.maximumSize(), d.size());
            continue;
        }
        EXPECT_TRUE(AnyScrollBar(scroll));
        EXPECT_EQ(OutOfReach(scroll), std::vector<std::string>{}) << "live";
        // The review's controls, in the same place.
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click();
        QApplication::processEvents();
        ASSERT_EQ(d.Context().window.m_ControlsHidden, 1);
        EXPECT_EQ(OutOfReach(scroll), std::vector<std::string>{}) << "review";
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_DONT_SAVE))->click();
        QApplication::processEvents();
        ASSERT_EQ(d.Context().window.m_ControlsHidden, 0);
        // The operator may make the window larger, up to the whole content with nothing to scroll.
        EXPECT_NE(d.minimumSize(), d.maximumSize());
        d.resize(d.maximumSize());
        QApplication::processEvents();
        EXPECT_FALSE(AnyScrollBar(scroll));
        EXPECT_TRUE(scroll->viewport()->rect().contains(scroll->widget()->geometry()));
    }
}

// A position saved where the window would reach past the small screen's edges (or off it): the
// window opens wholly within that screen, and again from the position the close saved.
TEST_F(WindowFitTest, SavedPositionKeepsTheWindowOnTheScreen)
{
    const QScreen* small = QGuiApplication::screens().at(0);
    for (const char* saved : {"\"Left\"=dword:000000c8\n\"Top\"=dword:000000c8\n",     // 200, 200
                              "\"Left\"=dword:00000258\n\"Top\"=dword:000001f4\n",     // 600, 500
                              "\"Left\"=dword:00001388\n\"Top\"=dword:00001388\n"}) {  // 5000, 5000
        SCOPED_TRACE(saved);
        for (const std::string& registry : {std::string(saved), std::string()}) {  // then as the close saved it
            CKestrelDlg& d = Start("", registry);
            Ticks(1);
            EXPECT_EQ(d.screen(), small);
            EXPECT_TRUE(small->availableGeometry().contains(d.frameGeometry())) << Text(d.frameGeometry());
            d.close();
            dialog.reset();
            link.CameraClose();
        }
    }
}

// The picture scrolled to its bottom-right: "Set Offset" takes the crop pixel under the pointer,
// which lies the scrolled distance further into the picture than the point in the window.
TEST_F(WindowFitTest, ClickOnTheScrolledPictureTakesTheCropPixelUnderIt)
{
    CKestrelDlg& d = Start();
    Ticks(2);
    const CaptureSettings& crop = d.Context().settings.capture;
    ASSERT_EQ(crop.m_CropWidth, 624);
    ASSERT_EQ(crop.m_CropHeight, 468);
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QPoint scrolled(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value());
    ASSERT_GT(scrolled.x(), 0);
    ASSERT_GT(scrolled.y(), 0);
    // The picture's last pixel, the first one in view, one in between.
    for (const QPoint pixel : {QPoint(623, 467), scrolled + QPoint(1, 1), QPoint(500, 300)}) {
        SCOPED_TRACE(std::to_string(pixel.x()) + "," + std::to_string(pixel.y()));
        const QPoint inViewport = pixel - scrolled;
        ASSERT_TRUE(scroll->viewport()->rect().contains(inViewport));
        d.Context().status.m_SetOffsetArmed = 1;
        QTest::mouseClick(d.windowHandle(), Qt::LeftButton, Qt::NoModifier, scroll->viewport()->mapTo(&d, inViewport));
        QApplication::processEvents();
        EXPECT_EQ(d.Context().status.m_SetOffsetArmed, 0);
        EXPECT_EQ(d.Context().settings.camera.m_XCenterOffset, pixel.x() - crop.m_CropWidth / 2);
        EXPECT_EQ(d.Context().settings.camera.m_YCenterOffset, crop.m_CropHeight / 2 - pixel.y());
    }
}

}  // namespace
