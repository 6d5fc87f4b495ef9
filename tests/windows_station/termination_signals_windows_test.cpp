// The console's Ctrl+C on Windows, raised with GenerateConsoleCtrlEvent: while the watched object
// lives, the call runs on its thread and the console's handler says it handled the event; once the
// object is gone, the handler leaves the event to the next handler (here the test's own, which
// stands in for Windows' default of ending the process) and nothing is posted to the dead object.
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> g_PassedOn{0};

// Installed before the station's handler, so it runs only when that one declines.
BOOL WINAPI PassedOn(DWORD event)
{
    if (event != CTRL_C_EVENT)
        return FALSE;
    ++g_PassedOn;
    return TRUE;
}

// Runs the event loop until `done` holds or 10 s have passed.
template <typename Done> bool SpinUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(ConsoleControl, CtrlCReachesTheLivingWatcherOnlyThenTheNextHandler)
{
    int argc = 1;
    char name[] = "termination_signals_windows_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // A console of the test's own (run from a pipe, it has none), which the events go to.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleCtrlHandler(PassedOn, TRUE));

    std::atomic<int> calls{0};
    int lastEvent = -1;
    auto watched = std::make_unique<QObject>();
    ASSERT_TRUE(WatchTerminationSignals(watched.get(), [&](int event) {
        lastEvent = event;
        ++calls;
    }));

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    ASSERT_TRUE(SpinUntil([&] { return calls.load() == 1; })) << "the call never ran";
    EXPECT_EQ(lastEvent, static_cast<int>(CTRL_C_EVENT));
    EXPECT_EQ(g_PassedOn.load(), 0);  // handled: not passed on

    watched.reset();
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    ASSERT_TRUE(SpinUntil([&] { return g_PassedOn.load() == 1; })) << "the event was not passed on";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 1);
}

}  // namespace
