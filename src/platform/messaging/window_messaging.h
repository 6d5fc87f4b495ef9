// The station's client protocol as window messages, the way its Windows clients speak it: a
// client finds the station's top-level window by its title and sends it UM_CLIENT_REGISTER
// (wParam: the client's own window), UM_CLIENT_HIDE and UM_CLIENT_SHOW; the station sends the
// registered window UM_STILL_READY and UM_STATION_CLOSED, both parameters 0, and waits for each
// to be handled. The message numbers are those of message_wire.h. Windows only, and no Qt here:
// the main window's native event filter hands each message it gets to ClientRequestOf.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

// A request a client's window message carries.
struct WindowClientRequest {
    uint32_t message = 0;  // UM_CLIENT_REGISTER, UM_CLIENT_HIDE or UM_CLIENT_SHOW
    // UM_CLIENT_REGISTER: the window to send the station's messages to. Null for the others: a
    // window message does not say who sent it.
    HWND client = nullptr;
};

// The request that `message` to the station's window carries, or none: another number, or a
// UM_CLIENT_REGISTER whose wParam is not a window (a handle that names no window would take the
// station's messages nowhere, or to whatever window gets that handle later). Hide and show carry
// no parameters; what a client puts there is not looked at.
std::optional<WindowClientRequest> ClientRequestOf(UINT message, WPARAM wParam, LPARAM lParam);

// How long the station waits for a client to handle one of its messages.
constexpr unsigned CLIENT_SEND_TIMEOUT_MS = 5000;

// Sends `message` with both parameters 0 to `client` and waits until its window procedure has
// handled it, at most `timeoutMs`: a client whose thread does not answer (hung, or busy) makes
// the station wait no longer than that, and one that Windows already knows as hung not at all.
// The station's own window keeps handling messages sent to it meanwhile. False when `client` is
// no longer a window or did not answer in time.
bool SendToClientWindow(HWND client, uint32_t message, unsigned timeoutMs = CLIENT_SEND_TIMEOUT_MS);
