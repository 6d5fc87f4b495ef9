// The 12-byte message record: byte layout both ways, and which requests the station accepts.
#include <gtest/gtest.h>

#include <array>

#include "platform/messaging/message_wire.h"

namespace {

// Checks the record codec and the request filter as plain functions, with no socket or server
// involved. The first test compares encoding and decoding separately with hand-written bytes, so a
// mistake made alike in both directions still fails instead of cancelling out. The second gives
// single records to IsValidStationRequest, which looks at the number and both parameters together.
TEST(MessageWire, EncodesAndDecodesLittleEndian)
{
    struct Case {
        WireMessage message;
        std::array<uint8_t, WIRE_MESSAGE_BYTES> bytes;
    };
    // Each field takes four bytes, low byte first, in the order message, wParam, lParam:
    // 0x12345678 becomes 78 56 34 12 at offset 4. An answer carries its result in lParam, so -1
    // fills the last four bytes with FF.
    const Case cases[] = {
        {{UM_CLIENT_REGISTER, 0x12345678, 0}, {0xC8, 0x04, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}},
        {{UM_STATION_CLOSED, 0, 0}, {0x2D, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {WireAnswer(UM_CLIENT_HIDE, -1), {0xD2, 0x04, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0xFFFFFFFF, 0x80000000, 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "message 0x" << c.message.message);
        std::array<uint8_t, WIRE_MESSAGE_BYTES> encoded{};
        EncodeWireMessage(c.message, encoded.data());
        EXPECT_EQ(encoded, c.bytes);
        WireMessage decoded = DecodeWireMessage(c.bytes.data());
        EXPECT_EQ(decoded.message, c.message.message);
        EXPECT_EQ(decoded.wParam, c.message.wParam);
        EXPECT_EQ(decoded.lParam, c.message.lParam);
    }
    EXPECT_EQ(WireResult(WireAnswer(UM_CLIENT_SHOW, -1)), -1);
    EXPECT_EQ(WireResult(WireAnswer(UM_CLIENT_SHOW, 7)), 7);
}

TEST(MessageWire, AcceptsOnlyWellFormedRequests)
{
    struct Case {
        WireMessage message;
        bool valid;
    };
    // Register may carry any wParam, even 0, but needs a zero lParam. 0x100004C8 shares its low 16
    // bits with UM_CLIENT_REGISTER (0x04C8), so a comparison cut to 16 bits would wrongly accept
    // it.
    const Case cases[] = {
        {{UM_CLIENT_REGISTER, 4711, 0}, true},
        {{UM_CLIENT_REGISTER, 0, 0}, true},
        {{UM_CLIENT_REGISTER, 4711, 1}, false},
        {{UM_CLIENT_HIDE, 0, 0}, true},
        {{UM_CLIENT_HIDE, 1, 0}, false},
        {{UM_CLIENT_SHOW, 0, 0}, true},
        {{UM_CLIENT_SHOW, 0, 2}, false},
        {{STATION_CLOSE_REQUEST, 0, 0}, true},
        {{STATION_CLOSE_REQUEST, 3, 0}, false},
        {{UM_STILL_READY, 0, 0}, false},  // the station's own numbers are never requests
        {{UM_STATION_CLOSED, 0, 0}, false},
        {{UM_CLIENT_REGISTER + 1, 0, 0}, false},
        {{0, 0, 0}, false},
        {{0x100004C8, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "message 0x" << c.message.message << " w 0x" << c.message.wParam
                                        << " l 0x" << c.message.lParam);
        EXPECT_EQ(IsValidStationRequest(c.message), c.valid);
    }
}

}  // namespace
