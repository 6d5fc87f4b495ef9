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

#include <windows.h>

#include <memory>
#include <mutex>

namespace {

// How long the handler waits for the call: less than the five seconds Windows gives a closing
// console before it ends the process anyway.
constexpr DWORD HANDLER_WAIT_MS = 4500;

// The watcher, read by the console's thread and changed by the user-interface thread under the
// lock. The context is cleared under the lock while it is being destroyed (its destroyed signal),
// so the handler, which posts to it under the same lock, never posts to an object that is gone;
// a call posted just before is dropped with the object's other pending events.
struct Watch {
    std::mutex lock;
    QObject* context = nullptr;
    std::function<void(int)> onSignal;
    QMetaObject::Connection forgetContext;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

// An event signalled once the call has run, closed by whichever of the handler and the call
// (run or dropped unrun) lets go of it last.
struct CallDone {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CallDone() = default;
    CallDone(const CallDone&) = delete;
    CallDone& operator=(const CallDone&) = delete;
    ~CallDone()
    {
        if (event != nullptr)
            CloseHandle(event);
    }
};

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
    const auto done = std::make_shared<CallDone>();
    if (done->event == nullptr)
        return FALSE;
    bool queued = false;
    {
        Watch& watch = TheWatch();
        const std::lock_guard<std::mutex> guard(watch.lock);
        if (watch.context == nullptr || !watch.onSignal)
            return FALSE;  // nobody to close: Windows' own handling ends the process
        queued = QMetaObject::invokeMethod(
            watch.context,
            [onSignal = watch.onSignal, done, event] {
                onSignal(static_cast<int>(event));
                SetEvent(done->event);
            },
            Qt::QueuedConnection);
    }
    if (!queued)
        return FALSE;
    WaitForSingleObject(done->event, HANDLER_WAIT_MS);
    return TRUE;
}

}  // namespace

bool WatchTerminationSignals(QObject* context, std::function<void(int signalNumber)> onSignal)
{
    Watch& watch = TheWatch();
    {
        const std::lock_guard<std::mutex> guard(watch.lock);
        QObject::disconnect(watch.forgetContext);
        watch.context = context;
        watch.onSignal = std::move(onSignal);
        if (context != nullptr)
            watch.forgetContext = QObject::connect(context, &QObject::destroyed, [context] {
                Watch& w = TheWatch();
                const std::lock_guard<std::mutex> g(w.lock);
                if (w.context == context)
                    w.context = nullptr;
            });
    }
    static const bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    return installed;
}
