// The application's start-up: one station at a time (a newly started station closes the running
// one, which saves and releases the camera first), then the main window, run until it ends.
#pragma once

class Notifier;

class CKestrelApp {
public:
    // Runs the station; returns the process exit code. Start-up failures end the process from
    // inside (exit codes 1 and 2).
    int InitInstance(Notifier& notifier);
};
