// The heap allocations of the live preview's tick in the real main window (offscreen Qt
// platform), on a camera that replays one pre-made frame (control requests go to the virtual
// camera, so the bring-up is the real one). The window runs its own event loop with its own
// preview timer; every event is counted as it is delivered:
// - the tick: the preview timer's event (frame read, decode, conversion, the framing
//   assistant's hand-over and hint, the paint requested, the timer armed again);
// - the paint: the preview child's paint event (the crop drawn, the overlay over it);
// - the rest: what Qt's event loop does around them (the posted paint request, the window's
//   repaint and flush to the backing store, the event dispatcher).
// Once with the framing assistant off (no detector) and once on (detector loaded, guides shown).
// Allocations are counted on the user-interface thread only (the assistant's worker thread
// analyses frames at its own pace). ORBEL_ALLOC_TRACE=1 prints the call stack of every counted
// allocation of the station's tick and paint.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_table.h"
#include "camera_link/camera_link.h"
#include "counting_allocator.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "replay_driver.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/qt_notifier.h"
#include "virtual_camera/virtual_camera.h"

namespace {

constexpr int WARM_UP_TICKS = 40;
constexpr int COUNTED_TICKS = 200;
constexpr int MODEL_LOAD_TIMEOUT_MS = 60000;

enum Part { TICK, PARTS };

// Counts the allocations of the events it delivers, by part, while counting.
class CountingApplication : public QApplication {
public:
    using QApplication::QApplication;

    const ReplayDriver* driver = nullptr;
    CDisplayWindow* display = nullptr;
    bool counting = false;
    bool trace = false;
    long parts[PARTS] = {};
    long ticks = 0;
    long paints = 0;
    int ticksWanted = 0;
    QEventLoop* loop = nullptr;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!counting)
            return QApplication::notify(receiver, event);
        const bool paint = event->type() == QEvent::Paint && receiver == display;
        if (!paint && m_Depth > 0)
            return QApplication::notify(receiver, event);
        // The preview's paint is counted wherever it is delivered (inside Qt's repaint of the
        // window), and taken out of the event it was delivered in.
        const long reads = driver->Reads();
        const long paintsBefore = m_PaintAllocations;
        ++m_Depth;
        TraceAllocations(trace && (paint || m_Depth == 1));
        const long before = ThreadAllocationCount();
        const bool result = QApplication::notify(receiver, event);
        const long made = ThreadAllocationCount() - before;
        --m_Depth;
        TraceAllocations(trace && m_Depth > 0);
        if (paint) {
            m_PaintAllocations += made;
            ++paints;
            return result;
        }
        const long own = made - (m_PaintAllocations - paintsBefore);
        if (driver->Reads() != reads) {  // the event that read a frame: the preview timer's
            parts[TICK] += own;
            if (++ticks >= ticksWanted && loop != nullptr)
                loop->quit();
        } else if (trace && own > 0) {
            std::fprintf(stderr, "(the allocations above: Qt's event %d, not the tick or the paint)\n",
                         static_cast<int>(event->type()));
        }
        return result;
    }

    long PaintAllocations() const { return m_PaintAllocations; }
    void Reset()
    {
        parts[TICK] = 0;
        m_PaintAllocations = 0;
        paints = 0;
    }

private:
    int m_Depth = 0;
    long m_PaintAllocations = 0;
};

struct Result {
    bool ran = false;
    double tick = 0;
    double paint = 0;
    double whole = 0;  // everything on the user-interface thread, event loop included
};

void RunLoop(CountingApplication& app, int ticks)
{
    QEventLoop loop;
    app.loop = &loop;
    app.ticks = 0;
    app.ticksWanted = ticks;
    // Bounded: 25 ms a tick, with ample room on a busy machine.
    QTimer::singleShot(ticks * 25 * 20 + 5000, &loop, &QEventLoop::quit);
    loop.exec();
    app.loop = nullptr;
}

Result Measure(CountingApplication& app, bool withAssistant, const char* title)
{
    Result r;
    QtNotifier notifier(true);
    CKestrelDlg dialog(notifier, nullptr);
    notifier.SetParent(&dialog);
    int exitCode = -1;
    dialog.exitHook = [&exitCode](int code) { exitCode = code; };
    if (!withAssistant)
        dialog.framingOptions.modulePath = "/nonexistent/face detector module";
    if (!dialog.Initialize()) {
        std::printf("%s: the station did not start (exit code %d)\n", title, exitCode);
        return r;
    }
    dialog.show();
    if (withAssistant) {
        if (!dialog.Framing()->Worker().WaitUntilLoaded(MODEL_LOAD_TIMEOUT_MS)) {
            std::printf("%s: not measured: %s\n", title, dialog.Framing()->HintLine().c_str());
            dialog.CloseNow();
            return r;
        }
        dialog.Framing()->SetOverlayShown(true);
    }
    app.counting = true;
    RunLoop(app, WARM_UP_TICKS);  // the preview child, the first frames, the caches filled
    app.display = dialog.Display();
    app.Reset();
    const long before = ThreadAllocationCount();
    app.trace = std::getenv("ORBEL_ALLOC_TRACE") != nullptr;
    RunLoop(app, COUNTED_TICKS);
    app.trace = false;
    const long whole = ThreadAllocationCount() - before;
    app.counting = false;
    app.display = nullptr;
    if (app.ticks < COUNTED_TICKS || app.paints == 0) {
        std::printf("%s: only %ld ticks and %ld paints ran\n", title, app.ticks, app.paints);
        dialog.CloseNow();
        return r;
    }
    r.ran = true;
    r.tick = static_cast<double>(app.parts[TICK]) / app.ticks;
    r.paint = static_cast<double>(app.PaintAllocations()) / app.paints;
    r.whole = static_cast<double>(whole) / app.ticks;
    std::printf("%s (%ld ticks, %ld paints):\n", title, app.ticks, app.paints);
    std::printf("  preview tick (read, decode, convert, hand-over, hint, paint requested): %.2f per tick\n", r.tick);
    std::printf("  preview paint event (crop and overlay drawn):                         %.2f per paint\n", r.paint);
    std::printf("  allocations per frame: %g\n", r.tick + r.paint);
    std::printf("  with Qt's event loop, repaint and flush around them:                  %.2f per tick\n", r.whole);
    dialog.CloseNow();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char folderName[] = "/tmp/preview_tick_bench.XXXXXX";
    if (mkdtemp(folderName) == nullptr) {
        std::perror("preview_tick_bench: temporary folder");
        return 1;
    }
    const std::filesystem::path folder(folderName);
    SetRegistryFilePath((folder / "registry.reg").string());

    CountingApplication app(argc, argv);
    RealClock clock;
    VirtualCameraOptions options;
    VirtualCamera camera(options, clock);
    ReplayDriver driver(ReplayPortraitFrame(), &camera);
    app.driver = &driver;
    CameraInstallDriver(&driver);

    std::printf("Heap allocations of the preview on the user-interface thread, after %d warm-up ticks\n",
                WARM_UP_TICKS);
    const Result off = Measure(app, false, "framing assistant off");
    const Result on = Measure(app, true, "framing assistant on, guides shown");

    CameraClose();
    CameraInstallDriver(nullptr);
    SetRegistryFilePath("");
    std::filesystem::remove_all(folder);
    if (!off.ran)
        return 1;
    double worst = off.tick + off.paint;
    if (on.ran && on.tick + on.paint > worst)
        worst = on.tick + on.paint;
    AddBenchLimitRow("preview tick: heap allocations per frame after the first", worst, "", 0);
    return 0;
}
