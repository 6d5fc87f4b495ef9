// The client protocol over the station's local socket: the server's requests to the main
// window's logic, and the station's messages to the client's connection.
#include "platform/messaging/client_messaging.h"
#include "station_ui/kestrel_dlg.h"

void CKestrelDlg::WireClients()
{
    if (m_Server == nullptr)
        return;
    m_Server->SetHandler([this](const WireMessage& m, ClientId from) -> int32_t {
        const auto client = reinterpret_cast<WindowHandle>(from);
        switch (m.message) {
        case UM_CLIENT_REGISTER:
            return m_Logic->OnClientRegister(client);
        case UM_CLIENT_HIDE:
            return m_Logic->OnClientHide(client);
        case UM_CLIENT_SHOW:
            return m_Logic->OnClientShow();
        case STATION_CLOSE_REQUEST:
            // A newly started station: restore, then the whole close sequence, then answer.
            showNormal();
            m_Logic->OnClose();
            return 0;
        default:
            return -1;
        }
    });
    connect(m_Server, &StationServer::ClientDisconnected, this,
            [this](ClientId client) { m_Logic->OnClientGone(reinterpret_cast<WindowHandle>(client)); });
}

void CKestrelDlg::SendToClient(WindowHandle client, uint32_t message)
{
    if (m_Server != nullptr)
        m_Server->SendToClient(reinterpret_cast<ClientId>(client), WireMessage{message, 0, 0});
}
