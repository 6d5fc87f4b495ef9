// Placeholder: this part of the station plugs in here.
#include "station/ui/station_extensions.h"

QWidget* CreateFleshTonesPage(MainWindow&, QWidget* parent)
{
    return CreateEmptyPage(parent);
}
QWidget* CreateAdvancedPage(MainWindow&, QWidget* parent)
{
    return CreateEmptyPage(parent);
}
