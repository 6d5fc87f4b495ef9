// Choosing the camera backend.
#include "station/camera_backend.h"

#include "virtual_camera/virtual_camera.h"
#ifdef __linux__
#include "v4l2_camera/v4l2_camera.h"
#endif

#ifdef _WIN32
// Turns a backend text into a camera driver that the caller owns. The text is tried against the
// backends compiled in for the system, and one that none of them takes ends as null with a
// message. The Windows driver is a shared instance, so it is handed out inside a thin forwarding
// object instead of being given away.
CameraDriver& WindowsCameraDriverInstance();

namespace {

// The process-wide Windows binding, owned elsewhere.
class BorrowedDriver : public CameraDriver {
public:
    // Holds only a reference, so destroying the unique_ptr's object leaves the shared driver
    // alone; that driver must outlive this one.
    explicit BorrowedDriver(CameraDriver& d) : m_D(d) {}
    int FindInterfacePath(const DeviceInterfaceGuid& g, char16_t* p) override { return m_D.FindInterfacePath(g, p); }
    DeviceHandle Open(const char16_t* p) override { return m_D.Open(p); }
    int IoControl(DeviceHandle h, uint32_t c, const void* i, uint32_t il, void* o, uint32_t ol, uint32_t* r) override
    {
        return m_D.IoControl(h, c, i, il, o, ol, r);
    }
    int Read(DeviceHandle h, void* b, uint32_t l, uint32_t* r) override { return m_D.Read(h, b, l, r); }
    void Close(DeviceHandle h) override { m_D.Close(h); }

private:
    CameraDriver& m_D;
};

}  // namespace
#endif

std::unique_ptr<CameraDriver> CreateCameraBackend(const std::string& backend, Clock& clock, std::string* error)
{
#ifdef _WIN32
    if (backend == "usb")
        return std::make_unique<BorrowedDriver>(WindowsCameraDriverInstance());
#endif
    if (backend == "virtual" || backend.rfind("virtual:", 0) == 0) {
        // 30 frames per second unless the settings name another rate (a later setting wins).
        const std::string settings = backend.size() > 8 ? backend.substr(8) : std::string();
        // The prefix "virtual:" is 8 characters long: "virtual:fps=10" becomes "fps=30,fps=10",
        // while "virtual" and "virtual:" both become "fps=30".
        VirtualCameraOptions options;
        if (!ParseVirtualCameraOptions("fps=30" + (settings.empty() ? "" : "," + settings), &options, error))
            return nullptr;
        return std::make_unique<VirtualCamera>(options, clock);
    }
#ifdef __linux__
    if (backend == "v4l2" || backend.rfind("v4l2:", 0) == 0)
        return CreateV4l2Camera(backend, SystemV4l2Seam(), clock, error);
#endif
    *error = "unknown camera backend '" + backend + "' (use virtual, virtual:settings, v4l2 or v4l2:device=PATH)";
    // Reached also by near misses such as "virtualx"; `error` is written without a check, so it
    // must not be null.
    return nullptr;
}

std::string ListCameras()
{
#ifdef __linux__
    return ListV4l2Cameras(SystemV4l2Seam());
#else
    return "no camera found\n";
#endif
}
