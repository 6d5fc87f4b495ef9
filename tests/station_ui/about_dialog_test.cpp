// The About box shows the project's version (CMakeLists.txt), the one --version prints.
#include <QLabel>

#include <gtest/gtest.h>

#include "station_ui/dialogs.h"

namespace {

TEST(AboutDialog, ShowsTheProjectsVersion)
{
    CAboutDlg dialog(nullptr);
    const auto* label = dialog.findChild<QLabel*>("versionLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), std::string("Orbel Vistrel ") + PROJECT_VERSION);
}

}  // namespace
