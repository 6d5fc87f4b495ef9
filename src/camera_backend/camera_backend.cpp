// Choosing the camera backend.
#include "camera_backend/camera_backend.h"

#include "camera_backend/usb_backend.h"
#include "camera_backend/v4l2_backend.h"
#include "virtual_camera/virtual_camera.h"

// Turns the command line's backend string into a driver and supplies the matching help rows. The
// name is matched exactly or by its prefix up to the colon, and the first branch that returns ends
// the search. The build's own help rows also decide which names the error message offers.
std::unique_ptr<CameraDriver> CreateCameraBackend(const std::string& backend, Clock& clock, std::string* error)
{
    if (backend == "usb") {
        // A null driver falls through to the error at the end, as for an unknown name.
        if (std::unique_ptr<CameraDriver> driver = CreateUsbCameraDriver())
            return driver;
    }
    if (backend == "virtual" || backend.rfind("virtual:", 0) == 0) {
        // 30 frames per second unless the settings name another rate (a later setting wins).
        const std::string settings = backend.size() > 8 ? backend.substr(8) : std::string();
        VirtualCameraOptions options;
        if (!ParseVirtualCameraOptions("fps=30" + (settings.empty() ? "" : "," + settings), &options, error))
            return nullptr;
        return std::make_unique<VirtualCamera>(options, clock);
    }
    if (backend == "v4l2" || backend.rfind("v4l2:", 0) == 0)
        return CreateV4l2Backend(backend, clock, error);
    // The backends this build has, by their help rows: v4l2 on Linux, usb on Windows.
    std::string known = "virtual, virtual:settings";
    if (!V4l2BackendRows().empty())
        known += ", v4l2 or v4l2:device=PATH";
    if (!UsbBackendRows().empty())
        known += " or usb";
    *error = "unknown camera backend '" + backend + "' (use " + known + ")";
    return nullptr;
}

std::vector<UsageRow> CameraBackendRows()
{
    std::vector<UsageRow> rows = {
        {"virtual", "the built-in virtual camera (the default)"},
        {"virtual:SETTING,...", "the same with settings, e.g. virtual:model=13,fps=15:"},
    };
    // The virtual camera's settings come first, directly under the row whose text ends in a colon
    // to introduce them.
    for (std::vector<UsageRow> more : {VirtualCameraOptionRows(), V4l2BackendRows(), UsbBackendRows()})
        rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}
