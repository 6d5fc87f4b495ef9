// The part of loading the detector module that is the same on every system.
#include "framing_assistant/framing_platform.h"

// Checks a module's entry points and returns the detector it makes, owned by the caller, or null
// with the reason in `why`.
std::unique_ptr<FaceDetector> DetectorFromEntryPoints(FaceDetectorVersionFunction version,
                                                      FaceDetectorCreateFunction create, const std::string& modulePath,
                                                      const std::string& modelPath, std::string* why)
{
    // The order matters: the pointers are tested before version() is called, and create runs only
    // once the versions match.
    if (version == nullptr || create == nullptr || version() != FACE_DETECTOR_INTERFACE_VERSION) {
        *why = "the face detector module " + modulePath + " is of another version";
        return nullptr;
    }
    char text[512] = {};
    std::unique_ptr<FaceDetector> detector(create(modelPath.c_str(), text, sizeof text));
    if (detector == nullptr)
        *why = text[0] != 0 ? text : "the face detector could not be made";
    return detector;
}
