// The framing assistant's worker thread: it loads the face detector in the background after
// start-up, then analyses a copy of the latest preview frame, one after the other, at most
// FRAMING_MAX_ANALYSES_PER_SECOND. The preview hands frames over through a one-frame slot: a
// new frame replaces one that the worker has not taken yet, so the worker always takes the
// latest and the preview never waits for it (the frame is copied outside the lock, which either
// side holds only to swap two buffers). This is the station's one thread besides the
// user-interface thread; it touches nothing but its own slot, its detector and its result, and
// runs at a lower priority.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framing_assistant/face_analysis.h"
#include "framing_assistant/face_detector.h"
#include "platform/result.h"

enum class AssistantStatus { Loading, Ready, Off };

// The largest frame the worker takes, in pixels a side.
constexpr int FRAMING_MAX_FRAME_SIDE = 4096;
// The worker rests between analyses so as not to start more than this many a second: enough
// for the overlay and "Frame" to follow the face, and most of a processor left to the rest.
constexpr int FRAMING_MAX_ANALYSES_PER_SECOND = 15;

// A picture that has not changed since the last one the detector saw is not shown to it again:
// its analysis is that one's. "Not changed": cut into FRAMING_CHANGE_BLOCKS_X x _Y blocks, no
// block's mean grey level moved by FRAMING_CHANGE_LEVELS or more. A subject or a camera that
// moves by one pixel moves some block's mean by several levels; sensor noise, averaged over a
// block of some 1,600 pixels, by a few hundredths. A scene standing still then costs almost
// nothing; the detector looks again at least every FRAMING_REDETECT_MS all the same.
constexpr int FRAMING_CHANGE_BLOCKS_X = 16;
constexpr int FRAMING_CHANGE_BLOCKS_Y = 12;
constexpr double FRAMING_CHANGE_LEVELS = 1.0;
constexpr int64_t FRAMING_REDETECT_MS = 2000;

class FramingWorker {
public:
    // Makes the detector on the worker thread; a failure (Unavailable, its message the reason)
    // turns the assistant off.
    using DetectorFactory = std::function<Result<std::unique_ptr<FaceDetector>>()>;

    // Starts the thread, which makes the detector first.
    explicit FramingWorker(DetectorFactory factory);
    // Stops the thread; waits for the analysis under way (and for the model, while it loads).
    ~FramingWorker();
    FramingWorker(const FramingWorker&) = delete;
    FramingWorker& operator=(const FramingWorker&) = delete;

    AssistantStatus Status() const { return m_Status.load(); }
    // Why the assistant is off (one line); empty otherwise.
    std::string OffReason() const;
    // How loading the detector ended: Ok once ready, the factory's failure once off (Ok while
    // loading).
    ::Status LoadOutcome() const;

    // User-interface thread: hands over a 24-bit bottom-up B, G, R frame of width x height taken
    // at `nowMs`. Returns its number (1, 2, ...), or 0 when the assistant is not ready or the
    // size is outside 1..FRAMING_MAX_FRAME_SIDE (nothing is copied then).
    uint64_t OfferFrame(const uint8_t* bgr, int width, int height, int64_t nowMs);
    // The number of the last frame handed over (0: none).
    uint64_t LastOffered() const { return m_LastOffered.load(); }

    // The analysis of the latest frame analysed (frameNumber 0 before the first).
    FaceAnalysis Latest() const;
    // Analyses finished since the start, and how many of them ran the detector (the others were
    // of a picture unchanged since the detector's last one).
    uint64_t AnalysesDone() const { return m_AnalysesDone.load(); }
    uint64_t DetectionsRun() const { return m_DetectionsRun.load(); }
    // Blocks until the analysis of frame `frameNumber` or a later one is done, or the
    // assistant is off, at most `timeoutMs` of real time. True when such an analysis is there.
    // For tests and benchmarks; the station itself never waits for the worker.
    bool WaitForAnalysis(uint64_t frameNumber, int timeoutMs) const;
    // Blocks until the detector is made or has failed, at most `timeoutMs` of real time; true
    // when the assistant is ready.
    bool WaitUntilLoaded(int timeoutMs) const;

private:
    void Run(DetectorFactory factory);
    void Analyse(FaceDetector& detector);
    // Worker thread: the block means of the grey picture in m_Grey into m_Blocks; true when they
    // differ from m_DetectedBlocks (the picture the detector saw last) by the change threshold.
    bool PictureChanged(int width, int height);

    mutable std::mutex m_Mutex;  // guards everything below it up to m_Thread
    mutable std::condition_variable m_Changed;
    bool m_Stop = false;
    ::Status m_LoadOutcome;
    // The slot: the latest frame handed over and not yet taken (its buffer swaps with
    // m_Incoming and m_Work).
    std::vector<uint8_t> m_Slot;
    bool m_SlotFresh = false;
    int m_SlotWidth = 0;
    int m_SlotHeight = 0;
    uint64_t m_SlotNumber = 0;
    int64_t m_SlotTimeMs = 0;
    FaceAnalysis m_Latest;

    std::atomic<AssistantStatus> m_Status{AssistantStatus::Loading};
    std::atomic<uint64_t> m_LastOffered{0};
    std::atomic<uint64_t> m_AnalysesDone{0};
    std::atomic<uint64_t> m_DetectionsRun{0};

    // User-interface thread only: the frame being copied in.
    std::vector<uint8_t> m_Incoming;
    // Worker thread only.
    std::vector<uint8_t> m_Work;
    std::vector<uint8_t> m_Grey;
    std::vector<double> m_Blocks;          // the block means of the picture at hand
    std::vector<double> m_DetectedBlocks;  // and of the picture the detector saw last
    int m_DetectedWidth = 0;
    int m_DetectedHeight = 0;
    FaceAnalysis m_Detected;  // what it found there (frameNumber 0: nothing yet)
    std::thread m_Thread;  // last: it starts once everything above exists
};

// The detector of the station: the dlib module and the landmark model at the given paths.
FramingWorker::DetectorFactory DlibDetectorFactory(const std::string& modulePath, const std::string& modelPath);
