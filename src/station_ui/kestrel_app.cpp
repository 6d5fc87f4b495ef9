// The main window's run, the same on every system; the single-instance step and the clients are
// each system's (kestrel_app_posix.cpp, kestrel_app_windows.cpp).
#include "station_ui/kestrel_app.h"

#include "camera_control/bring_up.h"
#include "platform/termination_signals.h"
#include "platform/timing_trace.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/qt_notifier.h"

int CKestrelApp::StartCamera()
{
    if (const int code = ClaimStation())
        return code;
    m_SwitchedOn = std::make_unique<CameraSwitchOn>(m_Link);
    TimingMark("camera switched on");
    return 0;
}

int CKestrelApp::RunWindow(Notifier& notifier, StationServer* server, const std::function<void()>& serve)
{
    CKestrelDlg dialog(notifier, server, m_Link);
    TimingMark("window built");
    if (auto* qtNotifier = dynamic_cast<QtNotifier*>(&notifier))
        qtNotifier->SetParent(&dialog);
    // SIGTERM, SIGINT and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and close) run the
    // close sequence (settings saved, client told) without asking anything: a logout or a
    // service stop does not wait for an answer.
    WatchTerminationSignals(&dialog, [&dialog](int) { dialog.CloseNow(); });
    if (!dialog.Initialize(std::move(m_SwitchedOn)))
        return 1;
    serve();
    dialog.Run();
    return 0;
}
