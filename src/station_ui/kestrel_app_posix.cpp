// Single instance over the station's socket, and the clients served on it.
#include "station_ui/kestrel_app.h"

#include <cstdio>
#include <string>

#include "camera_control/bring_up.h"
#include "platform/messaging/client_messaging.h"
#include "platform/timing_trace.h"

// Here, where the claim's type is whole.
CKestrelApp::CKestrelApp(CameraDriver& driver) : m_Link(&driver)
{
}

CKestrelApp::~CKestrelApp() = default;

int CKestrelApp::ClaimStation()
{
    // A running station closes itself (zoom read, camera closed, settings saved, client told)
    // before it answers, so the camera is free from here on. One that does not close in time is
    // left alone, and this station does not start beside it.
    std::string problem;
    if (CloseRunningStation(STATION_CLOSE_WAIT_MS, &problem) == RunningStation::NotClosed) {
        std::fprintf(stderr, "orbel-vistrel: a station is already running and did not close: %s\n", problem.c_str());
        return EXIT_STATION_RUNNING;
    }
    TimingMark("running station closed");
    // The socket is claimed before the camera is opened: of two stations starting at once, the
    // one that finds the other listening ends here, without touching the camera.
    ClaimFailure failure = ClaimFailure::None;
    m_Socket = StationSocket::Claim(&problem, &failure);
    if (failure == ClaimFailure::StationRunning) {
        std::fprintf(stderr, "orbel-vistrel: %s; a second station does not start\n", problem.c_str());
        return EXIT_STATION_RUNNING;
    }
    if (!m_Socket)
        std::fprintf(stderr, "orbel-vistrel: client messaging is off: %s\n", problem.c_str());
    return 0;
}

int CKestrelApp::InitInstance(Notifier& notifier)
{
    if (!m_SwitchedOn)
        if (const int code = StartCamera())
            return code;
    StationServer server;
    // Clients are served once the station is up: what they sent during the start (a close
    // request from a newly started station among it) waited in the socket's queue, and no
    // request runs in the middle of the camera's bring-up.
    return RunWindow(notifier, &server, [this, &server] {
        if (m_Socket)
            server.Serve(std::move(m_Socket));
    });
}
