// Single instance on Windows through the session's station mutex; the clients' window messages
// reach the main window itself (client_wiring_windows.cpp).
#include "station_ui/kestrel_app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "camera_control/bring_up.h"
#include "platform/program_name.h"
#include "platform/timing_trace.h"

// Last: <windows.h> names functions after methods of the station's classes (MessageBox).
#include "platform/messaging/station_instance_windows.h"

// Here, where the claim's type is whole.
CKestrelApp::CKestrelApp(CameraDriver& driver) : m_Link(&driver)
{
}

CKestrelApp::~CKestrelApp() = default;

int CKestrelApp::ClaimStation()
{
    // The running station's window (its title is the product's name) is asked to close; its
    // close sequence runs before it lets go of the mutex, so the camera is free from here on.
    std::string problem;
    const std::wstring title(PRODUCT_NAME, PRODUCT_NAME + std::strlen(PRODUCT_NAME));
    m_Instance = StationInstance::Claim(title, STATION_CLOSE_WAIT_MS, &problem);
    if (!m_Instance) {
        std::fprintf(stderr, "orbel-vistrel: %s; a second station does not start\n", problem.c_str());
        return EXIT_STATION_RUNNING;
    }
    TimingMark("running station closed");
    return 0;
}

int CKestrelApp::InitInstance(Notifier& notifier)
{
    if (!m_SwitchedOn)
        if (const int code = StartCamera())
            return code;
    // No server: the clients' messages come to the main window as window messages from the
    // start on (those of the start-up wait for its end there).
    return RunWindow(notifier, nullptr, [] {});
}
