// Constants the whole station shares: the frame geometry and the crop corner, the white balance
// modes and the caption of message boxes without one of their own. The client messages the
// station sends (UM_STILL_READY, UM_STATION_CLOSED) are those of the message wire.
#pragma once

#include <cstdint>

#include "platform/messaging/message_wire.h"
#include "platform/program_name.h"

// The frame geometry of the station.
constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT * 3;

// The crop rectangle's corner inside the frame: the crop centred, truncated toward zero.
constexpr int CropLeftFor(int cropWidth)
{
    return (FRAME_WIDTH - cropWidth) / 2;
}
constexpr int CropTopFor(int cropHeight)
{
    return (FRAME_HEIGHT - cropHeight) / 2;
}

// m_AutoWhite: the camera balances white itself, or holds the balance it has reached.
constexpr int AUTO_WHITE_BALANCE = 0;
constexpr int MANUAL_WHITE_BALANCE = 1;

// The caption of message boxes that have no caption of their own: the product's name.
constexpr const char* APPLICATION_NAME = PRODUCT_NAME;
