// The camera's property ids and controller command codes, shared by everything that talks to
// the camera through CameraGetProperty / CameraSetProperty.
//
// Ids 0..127 are properties; ids 256..511 are raw register requests (id = register number).
// A controller command is sent by setting PROP_COMMAND to its code (value, size 4); parameters
// go into PROP_PARAM1 / PROP_PARAM2 before it and replies are read from them after it. Signed
// parameters travel as the low 16 bits of the value (two's complement).
#pragma once

// ---- Properties ----------------------------------------------------------------------------
constexpr unsigned PROP_R01 = 1;
constexpr unsigned PROP_WINDOW_X = 2;
constexpr unsigned PROP_WINDOW_Y = 3;
constexpr unsigned PROP_TONE_LEVEL = 4;
constexpr unsigned PROP_R48 = 5;
constexpr unsigned PROP_PARAM2 = 6;
constexpr unsigned PROP_R05 = 7;
constexpr unsigned PROP_STREAM = 8;
constexpr unsigned PROP_COMPRESS = 9;
constexpr unsigned PROP_QUALITY = 10;
constexpr unsigned PROP_COMMAND = 11;
constexpr unsigned PROP_R09 = 12;
constexpr unsigned PROP_FORMAT = 13;
constexpr unsigned PROP_TONE_CURVE = 14;
constexpr unsigned PROP_R42 = 15;
constexpr unsigned PROP_R14 = 16;
constexpr unsigned PROP_R15 = 17;
constexpr unsigned PROP_R17 = 18;
constexpr unsigned PROP_R18 = 19;
constexpr unsigned PROP_INFO_WORD_2 = 20;
constexpr unsigned PROP_INFO_TEXT_1 = 21;
constexpr unsigned PROP_INFO_TEXT_1_W = 22;
constexpr unsigned PROP_R19 = 23;
constexpr unsigned PROP_R20 = 24;
constexpr unsigned PROP_ENABLE = 25;
constexpr unsigned PROP_INFO_WORD_3 = 26;
constexpr unsigned PROP_INFO_TEXT_2 = 27;
constexpr unsigned PROP_INFO_TEXT_2_W = 28;
constexpr unsigned PROP_PARAM1 = 29;
constexpr unsigned PROP_RESOLUTION = 30;
constexpr unsigned PROP_WIDTH = 31;
constexpr unsigned PROP_HEIGHT = 32;
constexpr unsigned PROP_WINDOW_WIDTH = 33;
constexpr unsigned PROP_WINDOW_HEIGHT = 34;
constexpr unsigned PROP_BEST_RESOLUTION = 35;
constexpr unsigned PROP_MAX_WIDTH = 36;
constexpr unsigned PROP_MAX_HEIGHT = 37;
constexpr unsigned PROP_R35 = 38;
constexpr unsigned PROP_INFO_TEXT_3 = 39;
constexpr unsigned PROP_INFO_TEXT_3_W = 40;
constexpr unsigned PROP_R36 = 41;
constexpr unsigned PROP_R37 = 42;
constexpr unsigned PROP_INFO_WORD_1 = 43;
constexpr unsigned PROP_R08 = 44;
constexpr unsigned PROP_R16 = 45;
constexpr unsigned PROP_R02 = 46;
constexpr unsigned PROP_SCALE = 47;
constexpr unsigned PROP_FRAME_BYTES = 48;

constexpr unsigned PROP_RAW_FIRST = 256;  // raw register requests: 256..511
constexpr unsigned PROP_RAW_LAST = 511;

// Output formats (PROP_FORMAT).
constexpr int FORMAT_BGR24 = 2;   // B, G, R bytes, bottom-up rows
constexpr int FORMAT_RGB565 = 4;  // 16-bit 5-6-5, bottom-up rows
constexpr int FORMAT_LUMA8 = 6;   // 8-bit luma, bottom-up rows
constexpr int FORMAT_RAW = 11;    // the stream's bytes as read (compressed frames)

// ---- Controller commands (values of PROP_COMMAND) -----------------------------------------
constexpr int CMD_ZOOM_IN = 0x01;
constexpr int CMD_ZOOM_OUT = 0x02;
constexpr int CMD_ZOOM_STOP = 0x03;
constexpr int CMD_DARKER = 0x05;
constexpr int CMD_BRIGHTER = 0x06;
constexpr int CMD_WHITE_AUTO = 0x07;
constexpr int CMD_FOCUS_AUTO = 0x09;
constexpr int CMD_FOCUS_MANUAL = 0x0A;
constexpr int CMD_WHITE_MANUAL = 0x0C;
constexpr int CMD_ZOOM_IN_SLOW = 0x15;
constexpr int CMD_ZOOM_OUT_SLOW = 0x16;
constexpr int CMD_ZOOM_IN_FAST = 0x17;
constexpr int CMD_ZOOM_OUT_FAST = 0x18;
constexpr int CMD_BRIGHTER_LEGACY = 0x1B;
constexpr int CMD_IRIS_MANUAL = 0x1D;
constexpr int CMD_HOME = 0x20;
constexpr int CMD_TILT_UP_MED = 0x3D;
constexpr int CMD_TILT_DOWN_MED = 0x3E;
constexpr int CMD_PAN_LEFT_MED = 0x3F;
constexpr int CMD_PAN_RIGHT_MED = 0x40;
constexpr int CMD_PAN_TILT_STOP = 0x41;
constexpr int CMD_TILT_UP_SLOW = 0x45;
constexpr int CMD_TILT_DOWN_SLOW = 0x46;
constexpr int CMD_TILT_UP_FAST = 0x47;
constexpr int CMD_TILT_DOWN_FAST = 0x48;
constexpr int CMD_PAN_LEFT_SLOW = 0x49;
constexpr int CMD_PAN_RIGHT_SLOW = 0x4A;
constexpr int CMD_PAN_LEFT_FAST = 0x4B;
constexpr int CMD_PAN_RIGHT_FAST = 0x4C;
constexpr int CMD_FLASH_LEVEL = 100;  // + flash brightness level (camera_models.h)
constexpr int CMD_STATUS = 0x89;      // reply in PROP_PARAM2; 175 = ready
constexpr int CMD_FLASH_ARM = 0x8C;
constexpr int CMD_FLASH_DISARM = 0x8D;
constexpr int CMD_SET_RED = 0x8E;         // PROP_PARAM1 = red gain
constexpr int CMD_SET_BLUE = 0x8F;        // PROP_PARAM2 = blue gain
constexpr int CMD_GET_RED = 0x90;         // reply in PROP_PARAM1
constexpr int CMD_GET_BLUE = 0x91;        // reply in PROP_PARAM2
constexpr int CMD_SET_COLOR = 0x92;       // PROP_PARAM1 = colour (saturation)
constexpr int CMD_SET_BRIGHTNESS = 0x93;  // PROP_PARAM1
constexpr int CMD_SET_CONTRAST = 0x94;    // PROP_PARAM1
constexpr int CMD_SET_APERTURE = 0x97;    // PROP_PARAM1 = aperture code
constexpr int CMD_GET_MODEL = 0x98;       // reply in PROP_PARAM1
constexpr int CMD_GET_ZOOM = 0x9B;        // PROP_PARAM1 = 0 before; reply in PROP_PARAM1
constexpr int CMD_ZOOM_TO = 0x9D;         // PROP_PARAM1 = zoom position
constexpr int CMD_MOVE_BY = 0x9F;         // PROP_PARAM1 = pan steps, PROP_PARAM2 = tilt steps
constexpr int CMD_STEP_UP = 0xA1;
constexpr int CMD_STEP_DOWN = 0xA2;
constexpr int CMD_STEP_RIGHT = 0xA3;
constexpr int CMD_STEP_LEFT = 0xA4;
constexpr int CMD_GET_FOCUS_MODE = 0xAA;  // reply in PROP_PARAM1; 2 = auto focus on

constexpr int CAMERA_STATUS_READY = 175;
constexpr int CAMERA_FOCUS_AUTO = 2;
