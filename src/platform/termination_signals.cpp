// The self-pipe behind WatchTerminationSignals.
#include "platform/termination_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Each signal crosses from the handler to the event loop as one byte in a pipe shared by the whole
// process. WatchTerminationSignals makes the pipe on its first call and installs the handlers
// last, so that no signal reaches the handler before there is a pipe to write to.
int g_PipeWrite = -1;  // written by the handler only
int g_PipeRead = -1;

void OnTerminationSignal(int signalNumber)
{
    // A failing write changes errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: when the pipe is full, signals already waiting there will close the station.
    [[maybe_unused]] const ssize_t n = write(g_PipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

bool WatchTerminationSignals(QObject* context, std::function<void(int signalNumber)> onSignal)
{
    if (g_PipeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        g_PipeRead = fds[0];
        g_PipeWrite = fds[1];
    }
    auto* notifier = new QSocketNotifier(g_PipeRead, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char bytes[16];
        ssize_t n;
        // Empties the pipe, ending when the non-blocking read fails: 20 waiting bytes come as 16,
        // then 4.
        while ((n = read(g_PipeRead, bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                onSignal(static_cast<unsigned char>(bytes[i]));
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
    return true;
}
