// Placeholder: this part of the station plugs in here.
#include "station/ui/station_extensions.h"

void WireCameraControls(CKestrelDlg&) {}
QWidget* CreateAutoPositionPage(MainWindow&, QWidget* parent)
{
    return CreateEmptyPage(parent);
}
