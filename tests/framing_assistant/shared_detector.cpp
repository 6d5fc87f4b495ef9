// The one face detector the test program shares.
#include <memory>
#include <string>

#include "framing_assistant/face_detector.h"
#include "framing_fixture.h"

FaceDetector* SharedDetector()
{
    // Static like the detector, so that calls after a failed load still print the reason below.
    static std::string why;
    // The load runs once, on the first call; a failure stays null and is not retried.
    static std::unique_ptr<FaceDetector> detector =
        LoadFaceDetector(DefaultFaceDetectorModule(), DefaultLandmarkModel(), &why);
    EXPECT_NE(detector, nullptr) << why;
    return detector.get();
}

namespace {

// Lends the shared detector to one worker at a time.
class LentDetector : public FaceDetector {
public:
    explicit LentDetector(FaceDetector& detector) : m_Detector(detector) {}
    bool FindFace(const GreyFrame& frame, FaceLandmarks* face) override { return m_Detector.FindFace(frame, face); }

private:
    FaceDetector& m_Detector;
};

}  // namespace

FramingWorker::DetectorFactory SharedDetectorFactory()
{
    // The load waits until the factory is called, not when it is made.
    return []() -> Result<std::unique_ptr<FaceDetector>> {
        FaceDetector* shared = SharedDetector();
        if (shared == nullptr)
            return Failure(Cause::Unavailable, "the shared detector could not be loaded");
        // The caller owns just this wrapper; destroying it leaves the shared detector loaded for
        // the next worker.
        return std::make_unique<LentDetector>(*shared);
    };
}
