// The virtual camera's image processing between the optics and the frame encoder (iris,
// white balance, flash, tone table, contrast, brightness, saturation, grain), and the RGB to
// packed 4:2:2 conversion of uncompressed frames.
#pragma once

#include <cstdint>
#include <vector>

#include "camera_front/picture_settings.h"

// A flash that fires during the frame. The camera then exposes for the flash: the ambient light
// gives only a small share of a good exposure, the flash the rest, `strength` times what a good
// exposure needs (flash_reach.h: 1 at the level made for the subject's distance). The brighter
// field gets the full flash, the other a fifth of it.
struct FlashExposure {
    bool fired = false;
    double strength = 1.0;
    bool brighterOdd = true;  // rows 1, 3, 5 ... brighter; else rows 0, 2, 4 ...
};

// Configure builds per-channel lookup tables once per frame (one set per interlaced field);
// Run is two tight passes over the pixels with no calls per pixel: the tone (the tables and the
// saturation) into a buffer of its own, then the grain. A camera standing still sees the same
// scene frame after frame: with the same tables the tone pass is then skipped and only the
// grain, which changes every frame, is added again.
class PicturePipeline {
public:
    // `toneTable`: 256 bytes. `grain`: noise amplitude in levels (0..64); `grainSeed` varies it.
    void Configure(const PictureSettings& settings, const uint8_t* toneTable, const FlashExposure& flash, float grain,
                   uint32_t grainSeed);
    // Processes `rgb` (width x height, R, G, B per pixel, top row first) in place.
    // `sameScene`: `rgb` holds the same pixels as at the last call.
    void Run(uint8_t* rgb, int width, int height, bool sameScene = false);

private:
    static constexpr int NOISE_SIZE = 4096;  // power of two: indexes are masked

    void Tone(const uint8_t* rgb, int width, int height);
    void Grain(uint8_t* rgb, int width, int height) const;

    uint8_t m_Lut[2][3][256] = {};  // [row parity][channel R, G, B][scene level]
    int m_Saturation = 256;         // 8.8 fixed point, 256 = unchanged
    int8_t m_Noise[NOISE_SIZE * 3] = {};  // each noise value three times, once per channel
    uint32_t m_GrainSeed = 0;

    // The tone pass's result, before the grain and its clamp, and what it was made with.
    std::vector<int16_t> m_Toned;
    uint8_t m_TonedLut[2][3][256] = {};
    int m_TonedSaturation = -1;
    int m_TonedWidth = 0;
    int m_TonedHeight = 0;
};

// Packed Y0 Cb Y1 Cr (width x 2 bytes per row, top row first, full-range samples) from R, G, B:
// the inverse of the station's full-range conversion (B = Y + 1774 u / 1024,
// G = Y - (716 v + 342 u) / 1024, R = Y + 1398 v / 1024), chroma averaged over each pixel pair.
// The width must be even.
void ConvertRgbToPacked(const uint8_t* rgb, int width, int height, uint8_t* packed);
