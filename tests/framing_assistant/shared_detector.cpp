// The one face detector the test program shares.
#include <memory>
#include <string>

#include "framing_assistant/face_detector.h"
#include "framing_fixture.h"

FaceDetector* SharedDetector()
{
    static std::string why;
    static std::unique_ptr<FaceDetector> detector =
        LoadFaceDetector(DefaultFaceDetectorModule(), DEFAULT_LANDMARK_MODEL, &why);
    EXPECT_NE(detector, nullptr) << why;
    return detector.get();
}
