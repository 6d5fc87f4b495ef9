// The application's start-up: one station at a time (a newly started station closes the running
// one, which saves and releases the camera first), then the main window, run until it ends.
#pragma once

#include <memory>

class CameraSwitchOn;
class Notifier;

class CKestrelApp {
public:
    CKestrelApp();
    ~CKestrelApp();
    // The start-up's first steps, taken before the application object exists: the running
    // station closed (the camera is free once it answers), then the camera switched on, so the
    // pause it needs after that runs while the window is built.
    void StartCamera();
    // Runs the station; returns the process exit code. Start-up failures end the process from
    // inside (exit codes 1 and 2).
    int InitInstance(Notifier& notifier);

private:
    std::unique_ptr<CameraSwitchOn> m_SwitchedOn;
};
