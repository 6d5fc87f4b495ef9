// The client protocol in window messages on Windows: the main window's own messages 0x4C8, 0x4D2
// and 0x4FA go to the logic's handlers, the station's messages go to the registered client's
// window with a bounded wait, WM_CLOSE sent by a newly started station runs the close sequence
// before it returns, and the session's end saves the settings and closes the station.
#include "station_ui/kestrel_dlg.h"

// After the station's headers: <windows.h> names functions after methods of the notifier
// (MessageBox).
#include <windows.h>

#include "platform/messaging/message_wire.h"
#include "platform/messaging/window_messaging.h"

namespace {

// Requests waiting while the station is busy; a client that sends more meanwhile is flooding,
// and what does not fit is refused.
constexpr size_t MAX_QUEUED_CLIENT_MESSAGES = 64;
// How often the station looks for the registered client's window: one that is gone (its
// application ended or crashed) ends the registration, and a hide it asked for.
constexpr int CLIENT_WATCH_MS = 1000;
// How soon a queued request is tried again while the station is still busy.
constexpr int DRAIN_RETRY_MS = 50;

HWND AsWindow(WindowHandle handle)
{
    return static_cast<HWND>(handle);
}

}  // namespace

void CKestrelDlg::WireClients()
{
    m_ClientWatch.setInterval(CLIENT_WATCH_MS);
    connect(&m_ClientWatch, &QTimer::timeout, this, [this] {
        const WindowHandle client = Context().window.m_hClientWnd;
        if (client == nullptr) {
            m_ClientWatch.stop();
            return;
        }
        if (!IsWindow(AsWindow(client)) && m_ClientCallDepth == 0 && !m_Ended)
            m_Logic->OnClientGone(client);
    });
}

void CKestrelDlg::SendToClient(WindowHandle client, uint32_t message)
{
    // Requests that come while the client handles this one wait for the event loop.
    ++m_ClientCallDepth;
    SendToClientWindow(AsWindow(client), message);
    --m_ClientCallDepth;
}

int32_t CKestrelDlg::OnClientMessage(uint32_t message, WindowHandle client)
{
    if (m_Ended)
        return -1;
    if (m_StartingUp || m_ClientCallDepth > 0) {
        if (m_QueuedClientMessages.size() >= MAX_QUEUED_CLIENT_MESSAGES)
            return -1;
        m_QueuedClientMessages.push_back({message, client});
        if (!m_DrainScheduled) {
            m_DrainScheduled = true;
            QTimer::singleShot(DRAIN_RETRY_MS, this, [this] { DrainClientMessages(); });
        }
        return 0;
    }
    ++m_ClientCallDepth;
    int32_t result = -1;
    switch (message) {
    case UM_CLIENT_REGISTER:
        result = m_Logic->OnClientRegister(client);
        m_ClientWatch.start();
        break;
    case UM_CLIENT_HIDE:
        // A window message does not say who sent it: the hide is the registered client's, and
        // ends when its window does.
        result = m_Logic->OnClientHide(Context().window.m_hClientWnd);
        break;
    case UM_CLIENT_SHOW:
        result = m_Logic->OnClientShow();
        break;
    case STATION_CLOSE_REQUEST:
        // A newly started station: restore, then the whole close sequence.
        showNormal();
        m_Logic->OnClose();
        result = 0;
        break;
    default:
        break;
    }
    --m_ClientCallDepth;
    return result;
}

void CKestrelDlg::DrainClientMessages()
{
    m_DrainScheduled = false;
    while (!m_QueuedClientMessages.empty() && !m_StartingUp && m_ClientCallDepth == 0 && !m_Ended) {
        const QueuedClientMessage next = m_QueuedClientMessages.front();
        m_QueuedClientMessages.pop_front();
        OnClientMessage(next.message, next.client);
    }
    if (m_Ended)
        m_QueuedClientMessages.clear();
    if (!m_QueuedClientMessages.empty() && !m_DrainScheduled) {
        m_DrainScheduled = true;
        QTimer::singleShot(DRAIN_RETRY_MS, this, [this] { DrainClientMessages(); });
    }
}

bool CKestrelDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const auto* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || msg->hwnd != reinterpret_cast<HWND>(internalWinId()))
        return QDialog::nativeEvent(eventType, message, result);
    switch (msg->message) {
    case WM_CLOSE:
        // The close box and the window menu send it from this thread, and go to closeEvent (the
        // operator's close). Sent from another thread, it is a newly started station's: the
        // whole close sequence runs before the send returns, so the camera is free then.
        if (!InSendMessage())
            break;
        // During the start-up it waits behind the clients' requests that came before it.
        OnClientMessage(STATION_CLOSE_REQUEST, nullptr);
        *result = 0;
        return true;
    case WM_QUERYENDSESSION:
        // The session may end: the settings are saved now (the close sequence's save), in case
        // the process does not get to its close; the session is not held up.
        if (!m_Ended && !m_StartingUp)
            m_Logic->SaveNow();
        *result = TRUE;
        return true;
    case WM_ENDSESSION:
        // The session ends once this returns: the whole close sequence runs first.
        if (msg->wParam != FALSE && !m_StartingUp)
            CloseNow();
        *result = 0;
        return true;
    default:
        break;
    }
    if (const auto request = ClientRequestOf(msg->message, msg->wParam, msg->lParam)) {
        *result = OnClientMessage(request->message, request->client);
        return true;
    }
    if (msg->message == UM_CLIENT_REGISTER) {
        *result = -1;  // no window in wParam: ignored
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
