// The station's own images (buttons, icon) as one Qt resource, resources/images.qrc.
#pragma once

// Registers the images with Qt's resource system, once: a resource compiled into a static
// library is registered only when asked for. Call before loading any ":/images/..." path.
void RegisterStationImages();
