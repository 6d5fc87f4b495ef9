// Test runner for the window tests: one QApplication on the offscreen platform, with two screens
// side by side. By default 1920 x 1080, then 1280 x 1024, so windows have room and a second screen
// to go to. Built with SMALL_FIRST_SCREEN, 1280 x 1024, then 3840 x 2160: run at scale factor 2,
// the first has less room than the main window needs and the second holds it.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include "../platform/temp_folder.h"
#include "support/offscreen_fonts.h"

namespace {

#ifdef SMALL_FIRST_SCREEN
constexpr const char* SCREENS =
    R"({"name": "first", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96},)"
    R"({"name": "second", "x": 1280, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96})";
#else
constexpr const char* SCREENS =
    R"({"name": "first", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},)"
    R"({"name": "second", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96})";
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Qt splits the platform's arguments at colons, a drive letter's too: the file is named by a
    // path relative to the current folder (and made by TempFolder: QTemporaryDir's random name
    // crashed in the static Qt's QRandomGenerator under Wine).
    const TempFolder folder("screens-XXXXXX");
    const QString config = QString::fromStdString(folder / "screens.json");
#else
    QTemporaryDir folder;
    const QString config = folder.filePath("screens.json");
#endif
    std::ofstream(config.toStdString()) << R"({"screens": [)" << SCREENS << "]}";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    UseTestFonts();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
