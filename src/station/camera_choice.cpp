// Choosing the camera backend of a start.
#include "station/camera_choice.h"

#include "camera_backend/camera_backend.h"
#include "platform/registry.h"
#include "station/settings_store.h"

std::unique_ptr<CameraDriver> CreateChosenCamera(const std::string& given, Clock& clock, CameraChoice* choice,
                                                 std::string* error)
{
    *choice = CameraChoice{given, false};
    if (choice->backend.empty()) {
        std::string stored;
        if (!ReadStoredCamera(&stored, error)) {
            choice->stored = true;
            return nullptr;
        }
        choice->stored = !stored.empty();
        choice->backend = choice->stored ? stored : DEFAULT_CAMERA_BACKEND;
    }
    std::string why;
    std::unique_ptr<CameraDriver> driver = CreateCameraBackend(choice->backend, clock, &why);
    if (!driver)
        *error = choice->stored ? std::string("settings value \"") + CAMERA_VALUE + "\" in " + RegistryFilePath() +
                                      " cannot be used: " + why
                                : why;
    return driver;
}
