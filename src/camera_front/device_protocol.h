// The camera's side of the driver boundary as the protocol front speaks it: the register
// numbers, the vendor-request header fields it decodes and the controller codes it executes.
#pragma once

#include <cstdint>

// In a namespace of their own so the device's names never clash with the camera link's PROP_
// and CMD_ constants in code that sees both (integration tests).
namespace vcam {

// ---- Register file -------------------------------------------------------------------------
constexpr int REGISTER_COUNT = 512;  // 16-bit registers 0..511

// Register numbers with a meaning inside the device; every other register only stores.
constexpr int REG_PARAM2 = 4;          // controller parameter 2 / reply
constexpr int REG_STREAM_RUN = 6;      // 1 = the stream runs
constexpr int REG_COMMAND = 7;         // a write executes a controller code
constexpr int REG_TRANSFER_MODE = 10;  // 16 = compressed frames, 0 = packed 4:2:2 frames
constexpr int REG_TONE_TABLE = 13;     // block target: 256-byte tone table
constexpr int REG_ENABLE = 23;         // 1 = the camera is enabled (run/enable)
constexpr int REG_QUANT_TABLES = 25;   // block target: 128 u16 quantisation entries
constexpr int REG_PARAM1 = 26;         // controller parameter 1 / reply
constexpr int REG_WINDOW_WIDTH = 27;   // stored only
constexpr int REG_WINDOW_HEIGHT = 28;  // stored only
constexpr int REG_OUTPUT_WIDTH = 29;
constexpr int REG_OUTPUT_HEIGHT = 30;
constexpr int REG_WINDOW_X = 31;       // stored only
constexpr int REG_WINDOW_Y = 32;       // stored only
constexpr int REG_SENSOR_WIDTH = 33;   // read-only: sensor maximum width
constexpr int REG_SENSOR_HEIGHT = 34;  // read-only: sensor maximum height

constexpr uint16_t TRANSFER_COMPRESSED = 16;
constexpr uint16_t TRANSFER_PACKED = 0;

// ---- Vendor request header (8 bytes, little-endian u16 fields) -----------------------------
constexpr uint32_t VENDOR_HEADER_BYTES = 8;
constexpr uint16_t DIRECTION_READ = 0;   // device to host
constexpr uint16_t DIRECTION_WRITE = 1;  // host to device
constexpr uint16_t REQUEST_READ = 0x61;
constexpr uint16_t REQUEST_WRITE = 0x60;
constexpr uint32_t TABLE_BLOCK_BYTES = 256;  // tone table, or 128 u16 quantisation entries
constexpr uint32_t RAW_BLOCK_MAX_BYTES = 4;  // raw writes: one or two registers

// ---- Device information block (1542 bytes) -------------------------------------------------
constexpr uint32_t INFO_BLOCK_BYTES = 1542;
constexpr int INFO_TEXT_UNITS = 256;  // UTF-16 units per text field, zero-terminated inside
constexpr int INFO_WORD_1_OFFSET = 0;
constexpr int INFO_WORD_2_OFFSET = 2;
constexpr int INFO_TEXT_1_OFFSET = 4;
constexpr int INFO_WORD_3_OFFSET = 516;
constexpr int INFO_TEXT_2_OFFSET = 518;
constexpr int INFO_TEXT_3_OFFSET = 1030;

// ---- Controller codes (written to REG_COMMAND) ---------------------------------------------
constexpr uint16_t CMD_ZOOM_IN = 0x01;
constexpr uint16_t CMD_ZOOM_OUT = 0x02;
constexpr uint16_t CMD_ZOOM_STOP = 0x03;
constexpr uint16_t CMD_DARKER = 0x05;
constexpr uint16_t CMD_BRIGHTER = 0x06;
constexpr uint16_t CMD_WHITE_AUTO = 0x07;
constexpr uint16_t CMD_FOCUS_AUTO = 0x09;
constexpr uint16_t CMD_FOCUS_MANUAL = 0x0A;
constexpr uint16_t CMD_WHITE_MANUAL = 0x0C;
constexpr uint16_t CMD_ZOOM_IN_SLOW = 0x15;
constexpr uint16_t CMD_ZOOM_OUT_SLOW = 0x16;
constexpr uint16_t CMD_ZOOM_IN_FAST = 0x17;
constexpr uint16_t CMD_ZOOM_OUT_FAST = 0x18;
constexpr uint16_t CMD_BRIGHTER_LEGACY = 0x1B;
constexpr uint16_t CMD_IRIS_MANUAL = 0x1D;
constexpr uint16_t CMD_HOME = 0x20;
constexpr uint16_t CMD_TILT_UP_MED = 0x3D;
constexpr uint16_t CMD_TILT_DOWN_MED = 0x3E;
constexpr uint16_t CMD_PAN_LEFT_MED = 0x3F;
constexpr uint16_t CMD_PAN_RIGHT_MED = 0x40;
constexpr uint16_t CMD_PAN_TILT_STOP = 0x41;
constexpr uint16_t CMD_TILT_UP_SLOW = 0x45;
constexpr uint16_t CMD_TILT_DOWN_SLOW = 0x46;
constexpr uint16_t CMD_TILT_UP_FAST = 0x47;
constexpr uint16_t CMD_TILT_DOWN_FAST = 0x48;
constexpr uint16_t CMD_PAN_LEFT_SLOW = 0x49;
constexpr uint16_t CMD_PAN_RIGHT_SLOW = 0x4A;
constexpr uint16_t CMD_PAN_LEFT_FAST = 0x4B;
constexpr uint16_t CMD_PAN_RIGHT_FAST = 0x4C;
constexpr uint16_t CMD_FLASH_LEVEL_FIRST = 100;  // 100 + level, level 0..32
constexpr uint16_t CMD_FLASH_LEVEL_LAST = 132;
constexpr uint16_t CMD_STATUS = 0x89;
constexpr uint16_t CMD_FLASH_ARM = 0x8C;
constexpr uint16_t CMD_FLASH_DISARM = 0x8D;
constexpr uint16_t CMD_SET_RED = 0x8E;
constexpr uint16_t CMD_SET_BLUE = 0x8F;
constexpr uint16_t CMD_GET_RED = 0x90;
constexpr uint16_t CMD_GET_BLUE = 0x91;
constexpr uint16_t CMD_SET_COLOR = 0x92;
constexpr uint16_t CMD_SET_BRIGHTNESS = 0x93;
constexpr uint16_t CMD_SET_CONTRAST = 0x94;
constexpr uint16_t CMD_SET_APERTURE = 0x97;
constexpr uint16_t CMD_GET_MODEL = 0x98;
constexpr uint16_t CMD_GET_ZOOM = 0x9B;
constexpr uint16_t CMD_ZOOM_TO = 0x9D;
constexpr uint16_t CMD_MOVE_BY = 0x9F;
constexpr uint16_t CMD_STEP_UP = 0xA1;
constexpr uint16_t CMD_STEP_DOWN = 0xA2;
constexpr uint16_t CMD_STEP_RIGHT = 0xA3;
constexpr uint16_t CMD_STEP_LEFT = 0xA4;
constexpr uint16_t CMD_GET_FOCUS_MODE = 0xAA;

// Replies.
constexpr uint16_t STATUS_READY = 175;  // CMD_STATUS once booted
constexpr uint16_t STATUS_BOOTING = 0x80;
constexpr uint16_t FOCUS_MODE_AUTO = 2;  // CMD_GET_FOCUS_MODE
constexpr uint16_t FOCUS_MODE_MANUAL = 1;

}  // namespace vcam
