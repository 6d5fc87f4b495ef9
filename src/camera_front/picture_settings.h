// The picture settings the camera's controller keeps, their neutral and power-on values, and
// the tone table the camera starts with. The protocol front changes them by controller
// commands; what lies behind it turns them into pictures.
#pragma once

#include <cstdint>

#include "camera_link/camera_models.h"

// Neutral and power-on values of the picture settings. At these the picture shows the scene's
// own colours (with the power-on tone table).
constexpr int WHITE_NEUTRAL_RED = 140;   // red gain of a neutral white balance
constexpr int WHITE_NEUTRAL_BLUE = 130;  // blue gain
constexpr int IRIS_MIN = 0;              // iris steps: 0 darkest .. 16 brightest
constexpr int IRIS_MAX = 16;
constexpr int IRIS_DEFAULT = 8;
constexpr int BRIGHTNESS_NEUTRAL = 124;  // 0..255
constexpr int CONTRAST_NEUTRAL = 64;     // 0..255, gain = contrast / 64
constexpr int COLOUR_NEUTRAL = 72;       // 0..255, saturation = colour / 72
constexpr int APERTURE_DEFAULT = 0x95;
constexpr int FLASH_LEVEL_DEFAULT = 17;

// What the controller holds of the picture.
struct PictureSettings {
    bool whiteAuto = true;              // automatic white balance holds the neutral gains
    int redGain = WHITE_NEUTRAL_RED;    // 0..255
    int blueGain = WHITE_NEUTRAL_BLUE;  // 0..255
    int iris = IRIS_DEFAULT;            // IRIS_MIN..IRIS_MAX
    bool irisManual = false;
    int brightness = BRIGHTNESS_NEUTRAL;
    int contrast = CONTRAST_NEUTRAL;
    int colour = COLOUR_NEUTRAL;
    int aperture = APERTURE_DEFAULT;       // kept; the pipeline does not sharpen
    int flashLevel = FLASH_LEVEL_DEFAULT;  // FLASH_LEVEL_MIN..FLASH_LEVEL_MAX

    bool operator==(const PictureSettings&) const = default;
};

// The scene's levels are light raised to 1 / SCENE_GAMMA.
constexpr double SCENE_GAMMA = 1.5;

// The tone table the camera starts with: a gamma of 1 / 1.5, the inverse of the scene's
// light curve, so that the picture shows the scene's own levels.
void BuildPowerOnToneTable(uint8_t table[256]);
