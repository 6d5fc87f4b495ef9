// The console's Ctrl+C, Ctrl+Break and close on Windows, turned into a call on the user-interface
// thread. Windows runs a console control handler on a thread of its own and ends the process as
// soon as the handler returns from a close (or at once, after a few seconds, when it does not):
// the handler hands the call to the watcher's thread and waits until it has run, at most
// HANDLER_WAIT_MS, so the close sequence (camera closed, settings saved, client told) is done
// before the process goes. The session's end reaches a program with windows as window messages,
// not here: the main window handles those.
#include "platform/termination_signals.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <windows.h>

#include <mutex>

namespace {

// How long the handler waits for the call: less than the five seconds Windows gives a closing
// console before it ends the process anyway.
constexpr DWORD HANDLER_WAIT_MS = 4500;

struct Watch {
    std::mutex lock;
    QPointer<QObject> context;
    std::function<void(int)> onSignal;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        break;
    default:
        return FALSE;  // log-off and shut-down: the window's session messages handle them
    }
    Watch& watch = TheWatch();
    QPointer<QObject> context;
    std::function<void(int)> onSignal;
    {
        const std::lock_guard<std::mutex> guard(watch.lock);
        context = watch.context;
        onSignal = watch.onSignal;
    }
    if (context.isNull() || !onSignal)
        return FALSE;  // nobody to close: Windows' own handling ends the process
    // Signalled once the call has run; the handler's own, so a late call finds it still there
    // after a wait that timed out.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr)
        return FALSE;
    HANDLE forCall = nullptr;
    DuplicateHandle(GetCurrentProcess(), done, GetCurrentProcess(), &forCall, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const bool queued = QMetaObject::invokeMethod(
        context.data(),
        [onSignal, forCall, event] {
            onSignal(static_cast<int>(event));
            if (forCall != nullptr) {
                SetEvent(forCall);
                CloseHandle(forCall);
            }
        },
        Qt::QueuedConnection);
    if (queued)
        WaitForSingleObject(done, HANDLER_WAIT_MS);
    CloseHandle(done);
    return queued ? TRUE : FALSE;
}

}  // namespace

bool WatchTerminationSignals(QObject* context, std::function<void(int signalNumber)> onSignal)
{
    Watch& watch = TheWatch();
    {
        const std::lock_guard<std::mutex> guard(watch.lock);
        watch.context = context;
        watch.onSignal = std::move(onSignal);
    }
    static const bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    return installed;
}
