// The framing assistant's cost to the live picture: the preview pump simulated on the virtual
// camera at 30 frames per second on the real clock (read a frame, hand it to the assistant,
// paint the crop and the overlay, re-arm the 25 ms timer), once without the assistant and once
// with it. Reports the analyses per second and the frame interval's median, 95th percentile
// and largest value, and the hand-over's own time. Reports; asserts nothing.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/station_parts.h"
#include "camera_control/bring_up.h"
#include "camera_link/camera_link.h"
#include "framing_assistant/framing_assistant.h"
#include "framing_assistant/ui/framing_overlay.h"
#include "station/settings_store.h"
#include "station/station_constants.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

// One benchmark body runs twice, first without the assistant as the baseline and then with it.
// Setup and model loading come before the timed loop. Each pass of the pump then adds its
// read-to-read interval, hand-over time and paint time to vectors, which are reduced to counters
// at the end. This constant is both the pump's running time and the divisor of the per-second
// rates.
constexpr int PUMP_SECONDS = 10;
constexpr int TIMER_MS = 25;

using Steady = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p)
{
    // Needed before size() - 1, which would wrap on an empty vector; the run without the assistant
    // has no hand-over samples and reports 0 here.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[i];
}

void PreviewPump(benchmark::State& state)
{
    const bool withAssistant = state.range(0) != 0;
    RealClock clock;
    std::string error;
    std::unique_ptr<VirtualCamera> camera = CreateVirtualCamera("virtual:fps=30", clock, &error);
    CameraLink link(camera.get());
    if (!link.CameraOpen().Ok()) {
        state.SkipWithError("the virtual camera did not open");
        return;
    }
    link.CameraSetProperty(PROP_ENABLE, 1, 4);
    SetVideoMode(link);

    StationParts s;
    s.settings.capture.m_CropWidth = 624;
    s.settings.capture.m_CropHeight = 468;
    SetFramingDefaults(s.settings.framing);  // the overlay shown
    s.window.m_PreviewLive = 1;
    RecordingControls controls;
    RecordingNotifier notifier;
    StationContext context = s.Context(controls, notifier, link);
    // Declared after all that its context is built from, so an early return destroys it before
    // them.
    std::unique_ptr<FramingAssistant> assistant;
    if (withAssistant) {
        assistant = std::make_unique<FramingAssistant>(context);
        // Waiting here keeps the model's loading out of the measured passes.
        if (!assistant->Worker().WaitUntilLoaded(60000)) {
            state.SkipWithError(assistant->HintLine().c_str());
            return;
        }
    }

    std::vector<uint8_t> frame(FRAME_BYTES);
    QImage screen(s.settings.capture.m_CropWidth, s.settings.capture.m_CropHeight, QImage::Format_RGB32);
    std::vector<double> intervals;
    std::vector<double> offers;
    std::vector<double> paints;
    uint64_t analysesBefore = 0;
    for (auto _ : state) {
        const Steady::time_point end = Steady::now() + std::chrono::seconds(PUMP_SECONDS);
        // The worker's count is cumulative, so only the difference from this value belongs to the
        // run.
        analysesBefore = assistant ? assistant->Worker().AnalysesDone() : 0;
        Steady::time_point last = Steady::now();
        bool first = true;
        while (Steady::now() < end) {
            int count = 0;
            link.CameraReadFrame(frame.data(), FRAME_BYTES, &count);
            const Steady::time_point read = Steady::now();
            if (!first)
                intervals.push_back(std::chrono::duration<double, std::milli>(read - last).count());
            first = false;
            last = read;
            if (assistant) {
                const Steady::time_point t0 = Steady::now();
                assistant->OnPreviewFrame(frame.data());
                offers.push_back(std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
            }
            // The paint: the crop upright (the bitmap is bottom-up), then the overlay.
            const Steady::time_point p0 = Steady::now();
            // Wraps the frame buffer without copying it, so the buffer must stay unchanged until
            // the paint is done.
            const QImage bitmap(frame.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH * 3, QImage::Format_BGR888);
            QPainter painter(&screen);
            // Together these map y to m_CropHeight - y: with a height of 468, row 0 lands at the
            // bottom and 468 at the top.
            painter.translate(0, s.settings.capture.m_CropHeight);
            painter.scale(1, -1);
            // The source rectangle counts rows from the picture's bottom. For a 480-row frame, a
            // 468-row crop starting 4 rows below the top begins at buffer row 480 - 4 - 468 = 8.
            // Source and target sizes match, so nothing is scaled.
            painter.drawImage(
                QRect(0, 0, s.settings.capture.m_CropWidth, s.settings.capture.m_CropHeight), bitmap,
                QRect(s.settings.capture.CropLeft(), FRAME_HEIGHT - s.settings.capture.CropTop() - s.settings.capture.m_CropHeight, s.settings.capture.m_CropWidth, s.settings.capture.m_CropHeight));
            // Without this the overlay would be drawn upside down.
            painter.resetTransform();
            if (assistant && assistant->ShouldPaintOverlay())
                PaintFramingOverlay(painter, assistant->Guides(), assistant->Verdict());
            painter.end();
            paints.push_back(std::chrono::duration<double, std::micro>(Steady::now() - p0).count());
            // The pause follows the work, so 5 ms of work puts reads at least 30 ms apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(TIMER_MS));
        }
    }
    const double analyses = assistant ? static_cast<double>(assistant->Worker().AnalysesDone() - analysesBefore) : 0;
    state.counters["analyses_per_s"] = analyses / PUMP_SECONDS;
    // The first frame has no interval, hence the added one: 299 intervals mean 300 frames, 30 per
    // second.
    state.counters["frames_per_s"] = static_cast<double>(intervals.size() + 1) / PUMP_SECONDS;
    state.counters["interval_p50_ms"] = Percentile(intervals, 0.50);
    state.counters["interval_p95_ms"] = Percentile(intervals, 0.95);
    state.counters["interval_max_ms"] = Percentile(intervals, 1.0);
    state.counters["handover_p50_us"] = Percentile(offers, 0.50);
    state.counters["handover_p95_us"] = Percentile(offers, 0.95);
    state.counters["paint_p50_us"] = Percentile(paints, 0.50);
    state.counters["paint_p95_us"] = Percentile(paints, 0.95);
    // The assistant goes first, while the link its context was built with is still open.
    assistant.reset();
    link.CameraClose();
}

// The single iteration matters: samples accumulate over iterations, while the rates divide by one
// PUMP_SECONDS.
BENCHMARK(PreviewPump)->Arg(0)->Arg(1)->ArgName("assistant")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
