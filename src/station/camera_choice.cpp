// Choosing the camera backend of a start.
#include "station/camera_choice.h"

#include "camera_backend/camera_backend.h"
#include "platform/registry.h"
#include "platform/timing_trace.h"
#include "station/settings_store.h"

namespace {

// With the timing trace on, every call into the driver counts as the camera's time.
class TimedCameraDriver : public CameraDriver {
public:
    // Takes over the driver, which is then destroyed together with this wrapper.
    explicit TimedCameraDriver(std::unique_ptr<CameraDriver> driver) : m_Driver(std::move(driver)) {}
    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        // A local object, so it is destroyed only after the driver's call has returned and the
        // whole call lies within its lifetime.
        const TimingWaitScope wait(TimingWait::Camera);
        return m_Driver->FindInterfacePath(classGuid, path);
    }
    DeviceHandle Open(const char16_t* path) override
    {
        const TimingWaitScope wait(TimingWait::Camera);
        return m_Driver->Open(path);
    }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        const TimingWaitScope wait(TimingWait::Camera);
        return m_Driver->IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        const TimingWaitScope wait(TimingWait::Camera);
        return m_Driver->Read(handle, buffer, length, bytesRead);
    }
    // Forwarded as well, since otherwise the base class's version would run in place of the
    // wrapped driver's own.
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind) override
    {
        const TimingWaitScope wait(TimingWait::Camera);
        return m_Driver->ReadStream(handle, buffer, length, bytesRead, kind);
    }
    void Close(DeviceHandle handle) override
    {
        const TimingWaitScope wait(TimingWait::Camera);
        m_Driver->Close(handle);
    }

private:
    std::unique_ptr<CameraDriver> m_Driver;
};

}  // namespace

std::unique_ptr<CameraDriver> CreateChosenCamera(const std::string& given, Clock& clock, CameraChoice* choice,
                                                 std::string* error)
{
    *choice = CameraChoice{given, false};
    // A backend given by the caller wins outright: the stored value is then not even read, and
    // `stored` stays false.
    if (choice->backend.empty()) {
        std::string stored;
        // When the read itself fails, the start fails too instead of falling back to the default;
        // `backend` stays empty and the message is the one the read left in *error.
        if (!ReadStoredCamera(&stored, error)) {
            choice->stored = true;
            return nullptr;
        }
        // An empty stored text counts as no choice, so the default is taken and a later failure is
        // not blamed on the settings.
        choice->stored = !stored.empty();
        choice->backend = choice->stored ? stored : DEFAULT_CAMERA_BACKEND;
    }
    // Kept apart from *error so that the reason for a stored value can be wrapped with the value's
    // name and its file, while the reason for a given or default backend is passed on as it is.
    std::string why;
    std::unique_ptr<CameraDriver> driver = CreateCameraBackend(choice->backend, clock, &why);
    if (!driver)
        *error = choice->stored ? std::string("settings value \"") + CAMERA_VALUE + "\" in " + RegistryFilePath() +
                                      " cannot be used: " + why
                                : why;
    else if (TimingTraceOn())
        driver = std::make_unique<TimedCameraDriver>(std::move(driver));
    return driver;
}
