// The framing assistant's worker thread and its one-frame slot.
#include "framing_assistant/framing_worker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framing_assistant/framing_platform.h"
#include "platform/program_name.h"

// Runs face detection on a thread of its own, so whoever offers frames does not wait for an
// analysis. Construction starts Run, which makes the detector, announces Ready or Off and, when
// Ready, stays in Analyse until the destructor stops it. Pixels move by buffer swaps from
// m_Incoming through m_Slot to m_Work, and the result comes back through m_Latest. m_Mutex guards
// the slot, the stop flag, the load outcome and m_Latest; m_Changed wakes both the worker and the
// waiting callers.
FramingWorker::FramingWorker(DetectorFactory factory) : m_Thread(&FramingWorker::Run, this, std::move(factory))
{
}

FramingWorker::~FramingWorker()
{
    {
        // Set under the lock, so the worker cannot test m_Stop, miss the notification and then
        // sleep on.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    // Waits for a load or detection already running to end, as the thread still uses the members.
    m_Thread.join();
}

std::string FramingWorker::OffReason() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LoadOutcome.message;
}

::Status FramingWorker::LoadOutcome() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LoadOutcome;
}

// Returns the frame's number for WaitForAnalysis, or 0 when the frame is not taken.
uint64_t FramingWorker::OfferFrame(const uint8_t* bgr, int width, int height, int64_t nowMs)
{
    if (m_Status.load() != AssistantStatus::Ready || bgr == nullptr || width < 1 || height < 1 ||
        width > FRAMING_MAX_FRAME_SIDE || height > FRAMING_MAX_FRAME_SIDE)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    m_Incoming.resize(bytes);  // allocates only while the three buffers grow to the frame's size
    // Copied before locking, so the worker is held up only for the swap; m_Incoming therefore
    // allows one offering thread at a time.
    std::memcpy(m_Incoming.data(), bgr, bytes);
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A frame the worker has not fetched yet comes back in m_Incoming and is overwritten by
        // the next offer: the newest frame wins.
        m_Slot.swap(m_Incoming);
        m_SlotWidth = width;
        m_SlotHeight = height;
        m_SlotTimeMs = nowMs;
        m_SlotFresh = true;
        number = ++m_SlotNumber;
    }
    m_LastOffered.store(number);
    m_Changed.notify_all();
    return number;
}

FaceAnalysis FramingWorker::Latest() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Latest;
}

// Frames may be skipped, so a later one also counts: waiting for 5 ends when 6 is analysed. Off
// ends the wait early, as no analysis will follow.
bool FramingWorker::WaitForAnalysis(uint64_t frameNumber, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_Latest.frameNumber >= frameNumber || m_Status.load() == AssistantStatus::Off; });
    return m_Latest.frameNumber >= frameNumber;
}

// False means either still loading at the timeout or Off.
bool FramingWorker::WaitUntilLoaded(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_Status.load() != AssistantStatus::Loading; });
    return m_Status.load() == AssistantStatus::Ready;
}

// ---- Worker thread -------------------------------------------------------------------------

void FramingWorker::Run(DetectorFactory factory)
{
    LowerThisThreadsPriority();
    Result<std::unique_ptr<FaceDetector>> made = factory ? factory() : Failure(Cause::Unavailable);
    std::unique_ptr<FaceDetector> detector = made.Ok() ? std::move(made.Value()) : nullptr;
    {
        // Outcome and status change under one lock, so a waiter that wakes to Off finds the reason
        // already set.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (detector == nullptr) {
            m_LoadOutcome = made.Ok() ? Failure(Cause::Unavailable) : made.Error();
            if (m_LoadOutcome.message.empty())
                m_LoadOutcome.message = "the face detector could not be made";
            m_Status.store(AssistantStatus::Off);
        } else {
            m_Status.store(AssistantStatus::Ready);
        }
    }
    m_Changed.notify_all();
    if (detector == nullptr) {
        // OffReason takes m_Mutex itself, so it is called only after the block above has released
        // it.
        std::fprintf(stderr, "%s: framing assistant off: %s\n", ProgramName(), OffReason().c_str());
        return;
    }
    Analyse(*detector);
}

void FramingWorker::Analyse(FaceDetector& detector)
{
    constexpr auto period = std::chrono::microseconds(1000000 / FRAMING_MAX_ANALYSES_PER_SECOND);
    auto nextStart = std::chrono::steady_clock::now();
    for (;;) {
        FaceAnalysis result;
        int width = 0;
        int height = 0;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The rest first (a stop ends it), then the next frame.
            m_Changed.wait_until(lock, nextStart, [&] { return m_Stop; });
            m_Changed.wait(lock, [&] { return m_Stop || m_SlotFresh; });
            if (m_Stop)
                return;
            // Counted from the start of this analysis: one that takes longer than the period is
            // followed by the next without a rest.
            nextStart = std::chrono::steady_clock::now() + period;
            m_Slot.swap(m_Work);
            m_SlotFresh = false;
            width = m_SlotWidth;
            height = m_SlotHeight;
            result.frameNumber = m_SlotNumber;
            result.frameTimeMs = m_SlotTimeMs;
        }
        m_Grey.resize(static_cast<size_t>(width) * height);
        GreyFromBottomUpBgr(m_Work.data(), width, height, m_Grey.data());
        const GreyFrame grey{m_Grey.data(), width, height};
        // Kept aside because MeasureFace replaces the whole result.
        const uint64_t number = result.frameNumber;
        const int64_t timeMs = result.frameTimeMs;
        // PictureChanged must stay first: it fills m_Blocks, which the branch below keeps as the
        // detected picture's blocks.
        if (PictureChanged(width, height) || timeMs - m_Detected.frameTimeMs >= FRAMING_REDETECT_MS) {
            FaceLandmarks landmarks;
            if (detector.FindFace(grey, &landmarks))
                result = MeasureFace(landmarks, grey);
            result.frameNumber = number;
            result.frameTimeMs = timeMs;
            // Stored without a face too, so an unchanged empty picture is not searched again
            // before FRAMING_REDETECT_MS. Reused results leave it alone, so its age runs from the
            // last detection.
            m_Detected = result;
            m_DetectedBlocks.swap(m_Blocks);
            m_DetectedWidth = width;
            m_DetectedHeight = height;
            m_DetectionsRun.fetch_add(1);
        } else {
            result = m_Detected;
            result.frameNumber = number;
            result.frameTimeMs = timeMs;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Latest = result;
        }
        m_AnalysesDone.fetch_add(1);
        m_Changed.notify_all();
    }
}

// Compares block means with those of the last detected frame, not the previous one, so slow drift
// adds up until it counts as a change.
bool FramingWorker::PictureChanged(int width, int height)
{
    constexpr int BX = FRAMING_CHANGE_BLOCKS_X;
    constexpr int BY = FRAMING_CHANGE_BLOCKS_Y;
    m_Blocks.assign(static_cast<size_t>(BX) * BY, 0.0);
    std::array<uint64_t, BX> sums{};
    for (int by = 0; by < BY; ++by) {
        // Neighbouring blocks share their bounds, so no row is lost or counted twice: 10 rows in 3
        // blocks would split at 0, 3, 6 and 10.
        const int y0 = by * height / BY;
        const int y1 = (by + 1) * height / BY;
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = m_Grey.data() + static_cast<size_t>(y) * width;
            for (int bx = 0; bx < BX; ++bx) {
                const int x1 = (bx + 1) * width / BX;
                uint64_t sum = 0;
                for (int x = bx * width / BX; x < x1; ++x)
                    sum += row[x];
                sums[bx] += sum;
            }
        }
        for (int bx = 0; bx < BX; ++bx) {
            // Zero when the picture has fewer rows or columns than the grid has blocks; the mean
            // is then 0 instead of a division by zero.
            const int64_t pixels = static_cast<int64_t>(y1 - y0) * ((bx + 1) * width / BX - bx * width / BX);
            m_Blocks[static_cast<size_t>(by) * BX + bx] = pixels > 0 ? static_cast<double>(sums[bx]) / pixels : 0.0;
        }
    }
    if (m_Detected.frameNumber == 0 || width != m_DetectedWidth || height != m_DetectedHeight ||
        m_DetectedBlocks.size() != m_Blocks.size())
        return true;
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (std::fabs(m_Blocks[i] - m_DetectedBlocks[i]) >= FRAMING_CHANGE_LEVELS)
            return true;
    return false;
}

FramingWorker::DetectorFactory DlibDetectorFactory(const std::string& modulePath, const std::string& modelPath)
{
    // The paths are captured by copy, as the factory runs later on the worker thread.
    return [modulePath, modelPath]() -> Result<std::unique_ptr<FaceDetector>> {
        std::string why;
        std::unique_ptr<FaceDetector> detector = LoadFaceDetector(modulePath, modelPath, &why);
        if (detector == nullptr)
            return Failure(Cause::Unavailable, why);
        return detector;
    };
}
