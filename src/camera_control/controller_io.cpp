// Controller parameters, commands, replies and waits over the camera link and the clock.
#include "camera_control/controller_io.h"

#include <cstdint>

#include "camera_link/camera_link.h"
#include "platform/clock.h"

namespace {

// Every controller value crosses the link as a 4-byte quantity.
constexpr unsigned CONTROLLER_VALUE_BYTES = 4;

}  // namespace

void SetControllerParameter(CameraLink& link, unsigned parameterId, int value)
{
    link.CameraSetProperty(parameterId, value, CONTROLLER_VALUE_BYTES);
}

void SendControllerCommand(CameraLink& link, int code)
{
    link.CameraSetProperty(PROP_COMMAND, code, CONTROLLER_VALUE_BYTES);
}

int ReadControllerReply(CameraLink& link, unsigned parameterId)
{
    uint8_t reply[CONTROLLER_VALUE_BYTES] = {0, 0, 0, 0};
    unsigned count = 0;
    link.CameraGetProperty(parameterId, reply, CONTROLLER_VALUE_BYTES, &count);
    // Little-endian, as the link stores it; the link fills only the low 16 bits.
    const uint32_t value = static_cast<uint32_t>(reply[0]) | static_cast<uint32_t>(reply[1]) << 8 |
                           static_cast<uint32_t>(reply[2]) << 16 | static_cast<uint32_t>(reply[3]) << 24;
    return static_cast<int>(value);
}

void WaitMs(int ms)
{
    GetClock().SleepMs(ms);
}
