// Encode and decode of the 12-byte message record, and the request rules.
#include "platform/messaging/message_wire.h"

namespace {

void PutU32(uint32_t value, uint8_t* out)
{
    // Shifts give the same bytes on any host: 0x4C8 goes out as C8 04 00 00.
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetU32(const uint8_t* in)
{
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // be shifted into the sign bit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

void EncodeWireMessage(const WireMessage& m, uint8_t out[WIRE_MESSAGE_BYTES])
{
    PutU32(m.message, out);
    PutU32(m.wParam, out + 4);
    PutU32(m.lParam, out + 8);
}

WireMessage DecodeWireMessage(const uint8_t in[WIRE_MESSAGE_BYTES])
{
    return WireMessage{GetU32(in), GetU32(in + 4), GetU32(in + 8)};
}

WireMessage WireAnswer(uint32_t message, int32_t result)
{
    return WireMessage{message, 0, static_cast<uint32_t>(result)};
}

bool IsValidStationRequest(const WireMessage& m)
{
    switch (m.message) {
    case UM_CLIENT_REGISTER:
        // wParam is left unchecked, because it carries the client's own id and any value is valid.
        return m.lParam == 0;
    case UM_CLIENT_HIDE:
    case UM_CLIENT_SHOW:
    case STATION_CLOSE_REQUEST:
        return m.wParam == 0 && m.lParam == 0;
    default:
        return false;
    }
}

bool IsStationMessageNumber(uint32_t message)
{
    // Neither number is accepted by IsValidStationRequest, so no message can count as both a
    // request and an answer.
    return message == UM_STILL_READY || message == UM_STATION_CLOSED;
}
