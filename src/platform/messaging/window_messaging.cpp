// Client requests from window messages, and the station's messages to its client window.
#include "platform/messaging/window_messaging.h"

#include "platform/messaging/message_wire.h"

std::optional<WindowClientRequest> ClientRequestOf(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case UM_CLIENT_REGISTER: {
        const auto client = reinterpret_cast<HWND>(wParam);
        if (client == nullptr || !IsWindow(client))
            return std::nullopt;
        return WindowClientRequest{UM_CLIENT_REGISTER, client};
    }
    case UM_CLIENT_HIDE:
    case UM_CLIENT_SHOW:
        return WindowClientRequest{static_cast<uint32_t>(message), nullptr};
    default:
        return std::nullopt;
    }
}

bool SendToClientWindow(HWND client, uint32_t message, unsigned timeoutMs)
{
    if (client == nullptr || !IsWindow(client))
        return false;
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG: no wait at all for a window Windows already counts as hung. Without
    // SMTO_BLOCK the station's thread goes on handling messages sent to it while it waits, so a
    // client that answers with a message of its own does not deadlock the two.
    return SendMessageTimeoutW(client, message, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}
