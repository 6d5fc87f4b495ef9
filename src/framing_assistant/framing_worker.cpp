// The framing assistant's worker thread and its one-frame slot.
#include "framing_assistant/framing_worker.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "framing_assistant/framing_platform.h"
#include "platform/program_name.h"

FramingWorker::FramingWorker(DetectorFactory factory) : m_Thread(&FramingWorker::Run, this, std::move(factory))
{
}

FramingWorker::~FramingWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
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

uint64_t FramingWorker::OfferFrame(const uint8_t* bgr, int width, int height, int64_t nowMs)
{
    if (m_Status.load() != AssistantStatus::Ready || bgr == nullptr || width < 1 || height < 1 ||
        width > FRAMING_MAX_FRAME_SIDE || height > FRAMING_MAX_FRAME_SIDE)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    m_Incoming.resize(bytes);  // allocates only while the three buffers grow to the frame's size
    std::memcpy(m_Incoming.data(), bgr, bytes);
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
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

bool FramingWorker::WaitForAnalysis(uint64_t frameNumber, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_Latest.frameNumber >= frameNumber || m_Status.load() == AssistantStatus::Off; });
    return m_Latest.frameNumber >= frameNumber;
}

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
        FaceLandmarks landmarks;
        if (detector.FindFace(grey, &landmarks)) {
            const uint64_t number = result.frameNumber;
            const int64_t timeMs = result.frameTimeMs;
            result = MeasureFace(landmarks, grey);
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

FramingWorker::DetectorFactory DlibDetectorFactory(const std::string& modulePath, const std::string& modelPath)
{
    return [modulePath, modelPath]() -> Result<std::unique_ptr<FaceDetector>> {
        std::string why;
        std::unique_ptr<FaceDetector> detector = LoadFaceDetector(modulePath, modelPath, &why);
        if (detector == nullptr)
            return Failure(Cause::Unavailable, why);
        return detector;
    };
}
