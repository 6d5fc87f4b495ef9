// The framing assistant where no detector module can be loaded yet: the assistant is off.
#include "framing_assistant/face_detector.h"
#include "framing_assistant/framing_platform.h"

std::string DefaultFaceDetectorModule()
{
    return "";
}

std::string DefaultLandmarkModel()
{
    return "";
}

std::unique_ptr<FaceDetector> LoadFaceDetector(const std::string&, const std::string&, std::string* why)
{
    if (why != nullptr)
        *why = "the face detector cannot be loaded on this system";
    return nullptr;
}

void LowerThisThreadsPriority()
{
}
