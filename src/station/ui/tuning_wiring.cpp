// The Flesh Tones and Advanced pages of the settings sheet, built on the main window's state.
#include "station/ui/station_extensions.h"

#include <QApplication>

#include "station/ui/kestrel_dlg.h"
#include "tuning_pages/prop_adjust.h"
#include "tuning_pages/prop_advanced.h"

namespace {

// The Qt main window whose logic is `mainWindow`: it moves itself when the sheet needs room on
// its left. Null when that logic runs without a window (then nothing moves).
MainWindowHost* HostOf(MainWindow& mainWindow)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CKestrelDlg*>(widget); dialog != nullptr && &dialog->Logic() == &mainWindow)
            return dialog;
    return nullptr;
}

}  // namespace

QWidget* CreateFleshTonesPage(MainWindow& mainWindow, QWidget* parent)
{
    return new CPropAdjust(mainWindow.State(), HostOf(mainWindow), parent);
}

QWidget* CreateAdvancedPage(MainWindow& mainWindow, QWidget* parent)
{
    return new CPropAdvanced(mainWindow.State(), parent);
}
