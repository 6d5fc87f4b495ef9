// The virtual camera's image processing between the optics and the frame encoder (iris,
// white balance, flash, tone table, contrast, brightness, saturation, grain), and the RGB to
// packed 4:2:2 conversion of uncompressed frames.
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

// A flash that fires during the frame. The camera then exposes for the flash: the ambient light
// gives only a small share of a good exposure, the flash the rest, `strength` times what a good
// exposure needs (flash_reach.h: 1 at the level made for the subject's distance). The brighter
// field gets the full flash, the other a fifth of it.
struct FlashExposure {
    bool fired = false;
    double strength = 1.0;
    bool brighterOdd = true;  // rows 1, 3, 5 ... brighter; else rows 0, 2, 4 ...
};

// The tone table the camera starts with: a gamma of 1 / 1.5, the inverse of the scene's
// light curve, so that the picture shows the scene's own levels.
void BuildPowerOnToneTable(uint8_t table[256]);

// Configure builds per-channel lookup tables once per frame (one set per interlaced field);
// Run is one tight pass over the pixels with no calls per pixel.
class PicturePipeline {
public:
    // `toneTable`: 256 bytes. `grain`: noise amplitude in levels (0..64); `grainSeed` varies it.
    void Configure(const PictureSettings& settings, const uint8_t* toneTable, const FlashExposure& flash, float grain,
                   uint32_t grainSeed);
    // Processes `rgb` (width x height, R, G, B per pixel, top row first) in place.
    void Run(uint8_t* rgb, int width, int height) const;

private:
    static constexpr int NOISE_SIZE = 4096;  // power of two: indexes are masked

    uint8_t m_Lut[2][3][256] = {};  // [row parity][channel R, G, B][scene level]
    int m_Saturation = 256;         // 8.8 fixed point, 256 = unchanged
    int8_t m_Noise[NOISE_SIZE] = {};
    uint32_t m_GrainSeed = 0;
};

// Packed Y0 Cb Y1 Cr (width x 2 bytes per row, top row first, full-range samples) from R, G, B:
// the inverse of the station's full-range conversion (B = Y + 1774 u / 1024,
// G = Y - (716 v + 342 u) / 1024, R = Y + 1398 v / 1024), chroma averaged over each pixel pair.
// The width must be even.
void ConvertRgbToPacked(const uint8_t* rgb, int width, int height, uint8_t* packed);
