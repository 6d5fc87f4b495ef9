// The tuning pages in the station's settings sheet: the real main window on the virtual camera
// builds them at each opening, they act on its state, the first makes room on the left, and what
// the pages changed stays by OK and goes back by Cancel, Esc or the close box.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "support/station_parts.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "station/main_window_ids.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/station_extensions.h"
#include "support/station_window.h"
#include "support/recording_controls.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"
#include "tuning_pages/spin_button_ctrl.h"
#include "tuning_pages/tuning_page_controls.h"
#include "tuning_pages/tuning_page_ids.h"
#include "virtual_camera/virtual_camera.h"

namespace {

class TuningSheetTest : public StationWindowSetup<> {
protected:
    CKestrelDlg& Start(const std::string& registryLines)
    {
        WriteRegistry(registryLines);
        PutCamera();
        return OpenWindow();
    }
};

TEST_F(TuningSheetTest, EachOpeningBuildsBothPagesOnTheStationParts)
{
    CKestrelDlg& d = Start("\"AutoFocus\"=dword:00000000\n\"Aperature\"=dword:00000000\n");
    ASSERT_EQ(camera->FocusMode(), CAMERA_FOCUS_AUTO);  // the bring-up forces auto focus
    for (int opening = 0; opening < 2; ++opening) {
        d.Logic().OnAdjust();
        auto* adjust = SheetPage<CPropAdjust>(d, 0);
        auto* advanced = SheetPage<CPropAdvanced>(d, 1);
        ASSERT_TRUE(adjust != nullptr && advanced != nullptr);
        // The Advanced page opened with the sheet: the stored manual focus went to the camera,
        // and the stored level 0 is shown as 3.
        EXPECT_NE(camera->FocusMode(), CAMERA_FOCUS_AUTO);
        EXPECT_EQ(d.Context().settings.camera.m_Aperature, 3);
        EXPECT_EQ(advanced->Controls().Text(IDC_ADV_BEFORE_EDIT), "3");
        d.Sheet().close();
        EXPECT_EQ(d.Sheet().PageCount(), 0);
        d.Context().settings.camera.m_Aperature = 0;
    }
}

TEST_F(TuningSheetTest, FleshTonesPageMovesTheMainWindowRightWhenTheSheetHasNoRoom)
{
    CKestrelDlg& d = Start("");
    d.move(100, 40);
    std::unique_ptr<QWidget> page(CreateFleshTonesPage(d.Logic(), nullptr));
    EXPECT_EQ(d.frameGeometry().left(), page->width() + 2);
    EXPECT_EQ(d.frameGeometry().top(), 40);

    d.move(page->width() + 50, 40);
    std::unique_ptr<QWidget> again(CreateFleshTonesPage(d.Logic(), nullptr));
    EXPECT_EQ(d.frameGeometry().left(), page->width() + 50);
}

// The widget `name` of page `page` of the open sheet, as a `W`.
template <typename W> W* PageWidget(CMyPropSheet& sheet, int page, const char* name)
{
    W* w = sheet.Page(page) != nullptr ? sheet.Page(page)->findChild<W*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << "page " << page << " has no " << name;
    return w;
}

void Click(CMyPropSheet& sheet, int page, const char* name)
{
    if (auto* button = PageWidget<QAbstractButton>(sheet, page, name))
        button->click();
}

void Step(CMyPropSheet& sheet, int page, const char* name, int delta)
{
    if (auto* spin = PageWidget<CSpinButtonCtrl>(sheet, page, name))
        spin->Step(delta);
}

void Type(CMyPropSheet& sheet, int page, const char* name, const char* text)
{
    if (auto* edit = PageWidget<QLineEdit>(sheet, page, name)) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
}

void Press(CMyPropSheet& sheet, QDialogButtonBox::StandardButton which)
{
    sheet.findChild<QDialogButtonBox*>()->button(which)->click();
}

// What the sheet's pages change, and the camera values it got: the camera's picture settings and
// focus, and the window laid out around the crop.
struct SheetOutcome {
    CameraSettings camera;
    CaptureSettings capture;
    FramingSettings framing;
    PictureSettings picture;
    uint16_t focus = 0;
    QRect captureButton;
    bool operator==(const SheetOutcome&) const = default;
};

// Changes on each page of the sheet, each closed in every way: OK keeps the settings, the camera's
// values and the layout as the pages left them; Cancel, Esc and the close box put them back as
// they were when the sheet opened.
TEST_F(TuningSheetTest, OkKeepsWhatThePagesChangedCancelPutsItBack)
{
    // Manual white balance with its gains and offsets, a picture away from the pages' defaults.
    CKestrelDlg& d =
        Start("\"Auto White\"=dword:00000001\n\"Red Lock Gain\"=dword:0000008c\n"
              "\"Blue Lock Gain\"=dword:00000082\n\"RedPreviewOffset\"=dword:00000005\n"
              "\"Brightness\"=dword:00000040\n\"Contrast\"=dword:00000050\n\"Aperature\"=dword:00000002\n");
    CMyPropSheet& sheet = d.Sheet();
    auto outcome = [&] {
        const StationSettings& s = d.Context().settings;
        return SheetOutcome{s.camera,          s.capture,           s.framing,
                            camera->Picture(), camera->FocusMode(), d.Controls().Widget(IDC_CAPTURE)->geometry()};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"live and flash colour spins",
         [&] {
             Step(sheet, 0, "liveRedSpin", 1);
             Step(sheet, 0, "liveBlueSpin", -1);
             Step(sheet, 0, "liveColorSpin", 1);
             Step(sheet, 0, "flashRedSpin", 1);
         }},
        {"automatic white balance, speed, flash correction",
         [&] {
             Click(sheet, 0, "autoWhiteRadio");
             Click(sheet, 0, "fastRadio");
             Click(sheet, 0, "fluorescentRadio");
         }},
        {"Flesh Tones page defaults", [&] { Click(sheet, 0, "pageDefaultsButton"); }},
        {"aperture, sharpness, focus, locks, live capture",
         [&] {
             Step(sheet, 1, "beforeSpin", 1);
             Step(sheet, 1, "afterSpin", -1);
             Click(sheet, 1, "manualFocusRadio");
             Click(sheet, 1, "lockZoomCheck");
             Click(sheet, 1, "bestRadio");
         }},
        {"Advanced page defaults", [&] { Click(sheet, 1, "pageDefaultsButton"); }},
        {"capture type, file naming, compression",
         [&] {
             Click(sheet, 2, "jpgRadio");
             Click(sheet, 2, "userFileNameRadio");
             Type(sheet, 2, "compressionEdit", "40");
             Type(sheet, 2, "fixedFileNameEdit", "badge");
         }},
        {"crop", [&] { Click(sheet, 3, "crop34Radio"); }},
        {"pan and tilt reversed",
         [&] {
             Click(sheet, 4, "panReverseCheck");
             Click(sheet, 4, "tiltReverseCheck");
         }},
    };
    struct Close {
        const char* how;
        bool keeps;
        std::function<void()> close;
    };
    const Close closes[] = {
        {"Cancel", false, [&] { Press(sheet, QDialogButtonBox::Cancel); }},
        {"Esc", false, [&] { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"close box", false, [&] { sheet.close(); }},
        {"OK", true, [&] { Press(sheet, QDialogButtonBox::Ok); }},
    };
    for (const Case& c : cases)
        for (const Close& close : closes) {
            SCOPED_TRACE(std::string(c.what) + ", then " + close.how);
            const SheetOutcome opened = outcome();
            d.Logic().OnAdjust();
            ASSERT_TRUE(sheet.IsOpen());
            c.change();
            const SheetOutcome changed = outcome();
            ASSERT_FALSE(changed == opened) << "the pages changed nothing";
            close.close();
            EXPECT_FALSE(sheet.IsOpen());
            if (close.keeps)
                EXPECT_TRUE(outcome() == changed);
            else
                EXPECT_TRUE(outcome() == opened);
        }
}

}  // namespace
