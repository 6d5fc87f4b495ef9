// SIGTERM, SIGINT and SIGHUP (systemctl stop, Ctrl+C, the end of a session) turned into a call
// on the user-interface thread, so the station can run its ordinary close sequence instead of
// dying where it stands. The signal handler only writes the signal's number into a pipe (a
// self-pipe: async-signal-safe); a QSocketNotifier on the pipe's other end makes the call from
// the event loop. On Windows (termination_signals_windows.cpp) the console's Ctrl+C, Ctrl+Break
// and close do the same, and the console's handler waits for the call to have run.
#pragma once

#include <functional>

class QObject;

// Installs the handlers and calls `onSignal` with the signal's number (on Windows the console
// event's: CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT) from the event loop of the
// calling thread, once per signal received, for as long as `context` lives. One watcher per
// process; a second call replaces the first's callback. False when the pipe cannot be made.
bool WatchTerminationSignals(QObject* context, std::function<void(int signalNumber)> onSignal);
