// The worker's hand-over and start-up: the latest frame replaces one not yet taken (a slot, not
// a queue); a missing landmark model, a missing or foreign detector module turn the assistant
// off with one line saying why, and nothing then moves; the station's own paths load.
#include "framing_assistant/framing_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "../platform/temp_folder.h"
#include "framing_assistant/framing_assistant.h"
#include "framing_fixture.h"

namespace {

constexpr int WAIT_MS = 60000;  // real time, at most

// A detector that records the grey level of each picture's first pixel and, while `hold` is set,
// keeps the worker inside its first analysis.
class GateDetector : public FaceDetector {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool hold = true;
        bool inside = false;
        std::vector<int> seen;
    };
    explicit GateDetector(Shared& shared) : m_Shared(shared) {}
    bool FindFace(const GreyFrame& frame, FaceLandmarks*) override
    {
        std::unique_lock<std::mutex> lock(m_Shared.mutex);
        m_Shared.seen.push_back(frame.pixels[0]);
        m_Shared.inside = true;
        m_Shared.changed.notify_all();
        m_Shared.changed.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] { return !m_Shared.hold; });
        return false;
    }

private:
    Shared& m_Shared;
};

std::vector<uint8_t> GreyFrameOf(int level)
{
    return std::vector<uint8_t>(FRAME_BYTES, static_cast<uint8_t>(level));
}

TEST(FramingWorker, TheLatestFrameReplacesOneNotYetTaken)
{
    GateDetector::Shared shared;
    FramingWorker worker([&shared]() { return std::make_unique<GateDetector>(shared); });
    ASSERT_TRUE(worker.WaitUntilLoaded(WAIT_MS));
    EXPECT_EQ(worker.OfferFrame(GreyFrameOf(10).data(), FRAME_WIDTH, FRAME_HEIGHT, 100), 1u);
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        ASSERT_TRUE(shared.changed.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] { return shared.inside; }));
    }
    // The worker is busy with frame 1: frames 2 to 5 arrive; each replaces the one before.
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(worker.OfferFrame(GreyFrameOf(10 * k).data(), FRAME_WIDTH, FRAME_HEIGHT, 100 + 33 * k),
                  static_cast<uint64_t>(k));
    EXPECT_EQ(worker.LastOffered(), 5u);
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.hold = false;
    }
    shared.changed.notify_all();
    ASSERT_TRUE(worker.WaitForAnalysis(5, WAIT_MS));
    const FaceAnalysis latest = worker.Latest();
    EXPECT_EQ(latest.frameNumber, 5u);
    EXPECT_EQ(latest.frameTimeMs, 100 + 33 * 5);
    EXPECT_FALSE(latest.faceFound);
    EXPECT_EQ(worker.AnalysesDone(), 2u);
    std::lock_guard<std::mutex> lock(shared.mutex);
    EXPECT_EQ(shared.seen, (std::vector<int>{10, 50}));
}

// A picture unchanged since the detector's last one gets that analysis under its own number and
// time without the detector; a change of a block's mean by one grey level, a picture of another
// size, or two seconds gone, and the detector looks again.
TEST(FramingWorker, AnUnchangedPictureIsNotDetectedAgain)
{
    GateDetector::Shared shared;
    shared.hold = false;
    FramingWorker worker([&shared]() { return std::make_unique<GateDetector>(shared); });
    ASSERT_TRUE(worker.WaitUntilLoaded(WAIT_MS));
    std::vector<uint8_t> oneBlockBrighter = GreyFrameOf(10);
    for (int y = 0; y < FRAME_HEIGHT / FRAMING_CHANGE_BLOCKS_Y; ++y)  // the top-left block, in a bottom-up frame
        for (int x = 0; x < FRAME_WIDTH / FRAMING_CHANGE_BLOCKS_X; ++x)
            for (int c = 0; c < 3; ++c)
                oneBlockBrighter[(static_cast<size_t>(FRAME_HEIGHT - 1 - y) * FRAME_WIDTH + x) * 3 + c] = 11;
    struct Step {
        const char* what;
        std::vector<uint8_t> frame;
        int width, height;
        int64_t timeMs;
        bool detected;
    };
    const Step steps[] = {
        {"the first picture", GreyFrameOf(10), FRAME_WIDTH, FRAME_HEIGHT, 0, true},
        {"the same picture", GreyFrameOf(10), FRAME_WIDTH, FRAME_HEIGHT, 33, false},
        {"again, later", GreyFrameOf(10), FRAME_WIDTH, FRAME_HEIGHT, 1990, false},
        {"one block a level brighter", oneBlockBrighter, FRAME_WIDTH, FRAME_HEIGHT, 2023, true},
        {"the same, on the next frame", oneBlockBrighter, FRAME_WIDTH, FRAME_HEIGHT, 2056, false},
        {"another size", GreyFrameOf(10), FRAME_WIDTH / 2, FRAME_HEIGHT / 2, 2089, true},
        {"the same, two seconds on", GreyFrameOf(10), FRAME_WIDTH / 2, FRAME_HEIGHT / 2, 4089, true},
    };
    uint64_t detections = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t number = worker.OfferFrame(step.frame.data(), step.width, step.height, step.timeMs);
        ASSERT_TRUE(worker.WaitForAnalysis(number, WAIT_MS));
        detections += step.detected ? 1 : 0;
        EXPECT_EQ(worker.DetectionsRun(), detections);
        EXPECT_EQ(worker.Latest().frameNumber, number);
        EXPECT_EQ(worker.Latest().frameTimeMs, step.timeMs);
    }
    EXPECT_EQ(worker.AnalysesDone(), std::size(steps));
}

TEST(FramingWorker, FramesOfAnotherSizeAreRefused)
{
    GateDetector::Shared shared;
    shared.hold = false;
    FramingWorker worker([&shared]() { return std::make_unique<GateDetector>(shared); });
    ASSERT_TRUE(worker.WaitUntilLoaded(WAIT_MS));
    const std::vector<uint8_t> frame = GreyFrameOf(0);
    EXPECT_EQ(worker.OfferFrame(frame.data(), 0, FRAME_HEIGHT, 0), 0u);
    EXPECT_EQ(worker.OfferFrame(frame.data(), FRAME_WIDTH, FRAMING_MAX_FRAME_SIDE + 1, 0), 0u);
    EXPECT_EQ(worker.OfferFrame(nullptr, FRAME_WIDTH, FRAME_HEIGHT, 0), 0u);
    EXPECT_EQ(worker.LastOffered(), 0u);
}

// What an administrator sees when the assistant cannot run: one line on standard error, the
// same line under the picture, no frame taken, and "Frame" moving nothing.
TEST(FramingWorker, MissingPartsTurnTheAssistantOffWithOneLine)
{
    TempFolder folder;
    const std::string notALibrary = (folder / "liborbel-framing-dlib.so");
    std::ofstream(notALibrary) << "not a library\n";
    struct Case {
        const char* what;
        std::string module;
        std::string model;
        std::string line;  // the start of the line
    };
    const std::string missingModel = (folder / "shape_predictor_68_face_landmarks.dat");
    const Case cases[] = {
        {"model missing", DefaultFaceDetectorModule(), missingModel,
         "Framing assistant off: the face landmark model " + missingModel +
             " is missing (Debian package libdlib-data)"},
        {"model not a model", DefaultFaceDetectorModule(), notALibrary,
         "Framing assistant off: the face landmark model " + notALibrary + " cannot be read"},
        {"module missing", (folder / "nowhere.so"), DefaultLandmarkModel(),
         "Framing assistant off: the face detector module " + (folder / "nowhere.so") + " is missing"},
        {"module not a library", notALibrary, DefaultLandmarkModel(),
         "Framing assistant off: the face detector could not be loaded ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualCameraStation station;
        station.Start(14);
        station.Aim(0.5, 0.2, 0);
        const SceneView before = station.camera->CurrentView();
        FramingAssistantOptions options;
        options.modulePath = c.module;
        options.modelPath = c.model;
        testing::internal::CaptureStderr();
        {
            FramingAssistant assistant(station.context, options);
            EXPECT_FALSE(assistant.Worker().WaitUntilLoaded(WAIT_MS));
            EXPECT_EQ(assistant.Status(), AssistantStatus::Off);
            EXPECT_EQ(assistant.Worker().LoadOutcome().cause, Cause::Unavailable);
            const std::string line = assistant.HintLine();
            std::printf("%s\n", line.c_str());
            EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            const std::vector<uint8_t> frame = station.ReadFrame();
            EXPECT_FALSE(assistant.OnPreviewFrame(frame.data()));
            EXPECT_EQ(assistant.Worker().LastOffered(), 0u);
            EXPECT_FALSE(assistant.ShouldPaintOverlay());
            EXPECT_FALSE(assistant.Frame());
            station.clock.Advance(5000);
            assistant.OnPreviewFrame(station.ReadFrame().data());
            const SceneView after = station.camera->CurrentView();
            EXPECT_EQ(after.centreX, before.centreX);
            EXPECT_EQ(after.fieldWidth, before.fieldWidth);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string expected = "orbel-vistrel: framing assistant off: ";
        EXPECT_EQ(said.rfind(expected, 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// The station's own paths (the module beside the build's libraries, the model Debian installs)
// give a ready assistant that finds the virtual camera's face.
TEST(FramingWorker, TheStationsOwnPathsLoad)
{
    VirtualCameraStation station;
    station.Start(14);
    FramingAssistant assistant(station.context);
    EXPECT_EQ(assistant.HintLine(), FRAME_LOADING_TEXT);
    ASSERT_TRUE(assistant.Worker().WaitUntilLoaded(WAIT_MS)) << assistant.HintLine();
    station.state.settings.framing.m_FramingOverlay = 1;
    assistant.OnPreviewFrame(station.ReadFrame().data());
    ASSERT_TRUE(assistant.Worker().WaitForAnalysis(1, WAIT_MS));
    assistant.OnPreviewFrame(nullptr);
    EXPECT_TRUE(assistant.Worker().Latest().faceFound);
    EXPECT_TRUE(assistant.Verdict().faceFound);
    EXPECT_TRUE(assistant.ShouldPaintOverlay());
    // The home position at the widest zoom: a small face.
    EXPECT_EQ(assistant.HintLine(), "Move closer");
}

}  // namespace
