// Test runner for the tuning pages' widget tests: one QApplication on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include "support/offscreen_fonts.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UseTestFonts();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
