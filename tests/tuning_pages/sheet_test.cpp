// The tuning pages in the station's settings sheet: the real main window on the virtual camera
// builds them at each opening, they act on its state, and the first makes room on the left.
#include <QApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "support/station_parts.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/station_extensions.h"
#include "support/station_window.h"
#include "support/recording_controls.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"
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

}  // namespace
