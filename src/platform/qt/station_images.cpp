// Registration of the station's image resource.
#include "platform/qt/station_images.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names the resource's registration function, which is declared at global scope.
static bool RegisterOnce()
{
    Q_INIT_RESOURCE(images);
    return true;
}

void RegisterStationImages()
{
    static const bool registered = RegisterOnce();
    (void)registered;
}
