// Placeholder: this part of the station plugs in here.
#include "station/ui/station_extensions.h"

void WireCapture(CKestrelDlg&) {}
QWidget* CreateCaptureTypePage(MainWindow&, QWidget* parent)
{
    return CreateEmptyPage(parent);
}
QWidget* CreateCropPage(MainWindow&, QWidget* parent)
{
    return CreateEmptyPage(parent);
}
