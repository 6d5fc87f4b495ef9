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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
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

// Where the line is drawn: an allocation made inside one of these Qt functions, called by the
// station's tick or paint, is Qt's painting machinery (the painter's own state and engine, the
// paint request QWidget::update posts), not the station's work. Everything else the tick and the
// paint allocate is the station's own: strings, containers, pens and brushes, timers, events.
const char* const QT_PAINTING[] = {
    "_ZN8QPainter",             // QPainter::QPainter, begin, save, setClipRect, draw...
    "_ZNK8QPainter",            //
    "_ZN18QRasterPaintEngine",  // the raster engine behind them
    "_ZN14QPaintEngineEx",      //
    "_ZN7QWidget6update",       // QWidget::update: the dirty region and the posted paint request
};

const void* g_ExecutableBase = nullptr;
long g_QtPainting = 0;

bool StartsWith(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Runs at each counted allocation: walks the call stack outwards from the allocator; the first
// frame that is the station's (this executable) or one of QT_PAINTING decides.
void SortAllocation()
{
    void* frames[96];
    const int n = backtrace(frames, 96);
    int i = 0;
    for (; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr &&
            (std::strcmp(info.dli_sname, "malloc") == 0 || std::strcmp(info.dli_sname, "calloc") == 0 ||
             std::strcmp(info.dli_sname, "realloc") == 0 || std::strcmp(info.dli_sname, "posix_memalign") == 0 ||
             std::strcmp(info.dli_sname, "aligned_alloc") == 0 || std::strcmp(info.dli_sname, "memalign") == 0))
            break;
    }
    for (++i; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) == 0)
            continue;
        if (info.dli_fbase == g_ExecutableBase)
            return;  // the station's own
        if (info.dli_sname != nullptr)
            for (const char* prefix : QT_PAINTING)
                if (StartsWith(info.dli_sname, prefix)) {
                    ++g_QtPainting;
                    return;
                }
    }
}

// Allocations counted: all of them, and those inside Qt's painting machinery.
struct Count {
    long all = 0;
    long qt = 0;
    Count operator-(const Count& o) const { return {all - o.all, qt - o.qt}; }
    Count& operator+=(const Count& o)
    {
        all += o.all;
        qt += o.qt;
        return *this;
    }
};

Count Now()
{
    return {ThreadAllocationCount(), g_QtPainting};
}

// Counts the allocations of the events it delivers while counting: the preview tick (the event
// that read a frame) and the preview child's paint (wherever Qt delivers it, and taken out of
// the event it was delivered in).
class CountingApplication : public QApplication {
public:
    using QApplication::QApplication;

    const ReplayDriver* driver = nullptr;
    CDisplayWindow* display = nullptr;
    bool counting = false;
    bool trace = false;
    bool sorting = true;  // sort the allocations (slow: off while timing)
    Count tick;
    Count paint;
    long ticks = 0;
    long paints = 0;
    double paintUs = 0;  // the paint events' time
    int ticksWanted = 0;
    QEventLoop* loop = nullptr;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!counting)
            return QApplication::notify(receiver, event);
        const bool isPaint = event->type() == QEvent::Paint && receiver == display;
        if (!isPaint && m_Depth > 0)
            return QApplication::notify(receiver, event);
        const long reads = driver->Reads();
        const Count paintBefore = paint;
        ++m_Depth;
        TraceAllocations(trace);
        WatchAllocations(sorting ? SortAllocation : nullptr);
        const Count before = Now();
        const auto start = std::chrono::steady_clock::now();
        const bool result = QApplication::notify(receiver, event);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const Count made = Now() - before;
        --m_Depth;
        WatchAllocations(sorting && m_Depth > 0 ? SortAllocation : nullptr);
        TraceAllocations(trace && m_Depth > 0);
        if (isPaint) {
            paint += made;
            paintUs += us;
            ++paints;
            return result;
        }
        const Count own = made - (paint - paintBefore);
        if (driver->Reads() != reads) {
            tick += own;
            if (++ticks >= ticksWanted && loop != nullptr)
                loop->quit();
        } else if (trace && own.all > 0) {
            std::fprintf(stderr, "(the allocations above: Qt's event %d, not the tick or the paint)\n",
                         static_cast<int>(event->type()));
        }
        return result;
    }

    void Reset()
    {
        tick = {};
        paint = {};
        paints = 0;
        paintUs = 0;
    }

private:
    int m_Depth = 0;
};

struct TickResult {
    bool ran = false;
    double station = 0;  // the station's own, per frame
    double qt = 0;       // Qt's painting machinery called by the tick and the paint, per frame
    double whole = 0;    // everything on the user-interface thread, event loop included, per frame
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

TickResult Measure(CountingApplication& app, CameraLink& link, bool withAssistant, const char* title)
{
    TickResult r;
    QtNotifier notifier(true);
    CKestrelDlg dialog(notifier, nullptr, link);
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
    if (app.ticks < COUNTED_TICKS || app.paints == 0) {
        std::printf("%s: only %ld ticks and %ld paints ran\n", title, app.ticks, app.paints);
        app.display = nullptr;
        dialog.CloseNow();
        return r;
    }
    r.ran = true;
    const double perTick = 1.0 / static_cast<double>(app.ticks);
    const double perPaint = 1.0 / static_cast<double>(app.paints);
    r.station = (app.tick.all - app.tick.qt) * perTick + (app.paint.all - app.paint.qt) * perPaint;
    r.qt = app.tick.qt * perTick + app.paint.qt * perPaint;
    r.whole = static_cast<double>(whole) * perTick;
    std::printf("%s (%ld ticks, %ld paints):\n", title, app.ticks, app.paints);
    std::printf("  station's tick (read, decode, convert, hand-over, hint, timer):  %.2f per tick\n",
                (app.tick.all - app.tick.qt) * perTick);
    std::printf("  station's paint (crop copied upright, drawn, overlay):          %.2f per paint\n",
                (app.paint.all - app.paint.qt) * perPaint);
    std::printf("  allocations per frame: %g\n", r.station);
    std::printf("  inside Qt's painting called by them (QPainter and its engine, QWidget::update): "
                "%.2f per tick + %.2f per paint\n",
                app.tick.qt * perTick, app.paint.qt * perPaint);
    std::printf("  everything on the thread, Qt's event loop, repaint and flush included: %.2f per tick\n", r.whole);

    // The paint's time, in another run without the sorting of allocations (which is slow).
    app.sorting = false;
    app.counting = true;
    app.Reset();
    RunLoop(app, COUNTED_TICKS);
    app.counting = false;
    app.sorting = true;
    app.display = nullptr;
    if (app.paints > 0)
        std::printf("  preview paint event's time: %.0f us on average\n",
                    app.paintUs / static_cast<double>(app.paints));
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
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&SortAllocation), &self) != 0)
        g_ExecutableBase = self.dli_fbase;
    RealClock clock;
    VirtualCameraOptions options;
    VirtualCamera camera(options, clock);
    ReplayDriver driver(ReplayPortraitFrame(), &camera);
    app.driver = &driver;
    CameraLink link(&driver);

    std::printf("Heap allocations of the preview on the user-interface thread, after %d warm-up ticks\n",
                WARM_UP_TICKS);
    const TickResult off = Measure(app, link, false, "framing assistant off");
    const TickResult on = Measure(app, link, true, "framing assistant on, guides shown");

    link.CameraClose();
    SetRegistryFilePath("");
    std::filesystem::remove_all(folder);
    if (!off.ran)
        return 1;
    const double worst = on.ran && on.station > off.station ? on.station : off.station;
    AddBenchLimitRow("preview tick: heap allocations per frame after the first", worst, "", 0);
    return 0;
}
