// Constants the whole station shares: the frame geometry, the client messages the station sends
// and the caption of message boxes without one of their own.
#pragma once

#include <cstdint>

// The frame geometry of the station.
constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT * 3;

// The window messages of the client protocol that the logic sends.
constexpr uint32_t MSG_STILL_READY = 0x52C;
constexpr uint32_t MSG_STATION_CLOSED = 0x52D;

// The caption of message boxes that have no caption of their own: the executable's name, as no
// title string is defined.
constexpr const char* APPLICATION_NAME = "orbel-vistrel";
