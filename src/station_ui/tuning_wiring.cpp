// The Flesh Tones and Advanced pages of the settings sheet, built on the main window's state.
#include "station_ui/station_extensions.h"

#include "main_window/main_window.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"

QWidget* CreateFleshTonesPage(MainWindow& mainWindow, QWidget* parent)
{
    // The main window's host moves it right when the sheet has no room on its left.
    return new CPropAdjust(mainWindow.Context().settings, mainWindow.Context().status, &mainWindow.Host(), mainWindow.Link(), parent);
}

QWidget* CreateAdvancedPage(MainWindow& mainWindow, QWidget* parent)
{
    return new CPropAdvanced(mainWindow.Context().settings, mainWindow.Context().status, mainWindow.Link(), parent);
}
