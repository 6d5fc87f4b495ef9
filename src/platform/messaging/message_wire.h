// The station's client messages on the wire: the message numbers, the 12-byte record and its
// pure encode and decode. No sockets and no Qt here; the server (client_messaging.h) and any
// client build on these.
#pragma once

#include <cstdint>

// Message numbers. Requests a client (or a newly started station) sends to the station:
constexpr uint32_t UM_CLIENT_REGISTER = 0x4C8;  // wParam: the client's own id (free for the client)
constexpr uint32_t UM_CLIENT_HIDE = 0x4D2;
constexpr uint32_t UM_CLIENT_SHOW = 0x4FA;
constexpr uint32_t STATION_CLOSE_REQUEST = 0x0010;  // from a newly started station
// Messages the station sends to its registered client:
constexpr uint32_t UM_STILL_READY = 0x52C;
constexpr uint32_t UM_STATION_CLOSED = 0x52D;

// One message, or the answer to one. An answer repeats the message number and carries the
// result in lParam (a signed 32-bit value stored as its two's complement; -1 is 0xFFFFFFFF).
struct WireMessage {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

// On the wire: message, wParam, lParam, each an unsigned 32-bit little-endian number.
constexpr int WIRE_MESSAGE_BYTES = 12;

void EncodeWireMessage(const WireMessage& m, uint8_t out[WIRE_MESSAGE_BYTES]);
WireMessage DecodeWireMessage(const uint8_t in[WIRE_MESSAGE_BYTES]);

// The answer to a message numbered `message`, carrying `result`.
WireMessage WireAnswer(uint32_t message, int32_t result);
// The result an answer carries.
inline int32_t WireResult(const WireMessage& answer)
{
    return static_cast<int32_t>(answer.lParam);
}

// True for a request the station acts on: register (lParam 0), hide, show and close (both
// parameters 0). Any other message sent to the station is unknown or malformed and is answered
// with -1, except the station's own numbers below, which the station only takes as answers.
bool IsValidStationRequest(const WireMessage& m);
// True for the numbers the station sends (still ready, station closed). On the station's side a
// message with one of these numbers is a client's answer, never a request.
bool IsStationMessageNumber(uint32_t message);
