// Exposure, white balance, flash, tone, contrast, brightness, saturation and grain as lookup
// tables and one pixel pass; RGB to packed 4:2:2.
#include "virtual_camera/picture_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The pipeline works on light: the scene's levels raised to SCENE_GAMMA.
// One iris step changes the exposure by 2^(1/5) (about 15 %).
constexpr double IRIS_STEPS_PER_DOUBLING = 5.0;
// In a flash frame the ambient light gives this share of a good exposure, the flash the rest.
constexpr double FLASH_AMBIENT = 0.1;
constexpr double FLASH_OTHER_FIELD = 0.2;  // share of the flash the other field catches
// The knee of the camera's flash exposure, as video cameras have one: light up to KNEE_POINT
// (white = 1) passes as it is, light above it is compressed so that KNEE_WHITE (four stops over
// white) just reaches white. A flash too strong for the subject brightens the face towards white
// and clips it only far beyond a good exposure. Live pictures are left as they are.
constexpr double KNEE_POINT = 0.85;
constexpr double KNEE_WHITE = 16.0;
// The flash is cool: its light per channel (R, G, B). The station's flash gains (red about
// 210, blue about 155) bring it back to neutral.
constexpr double FLASH_TINT[3] = {double(WHITE_NEUTRAL_RED) / 210, 1.0, double(WHITE_NEUTRAL_BLUE) / 155};

inline uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Unit noise in -1..1 from a lattice hash.
float HashNoise(uint32_t i)
{
    uint32_t h = i * 2654435761u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

// Tone table lookup with linear interpolation; `x` is light x 255 (may exceed 255).
double ToneAt(const uint8_t* tone, double x)
{
    if (!(x > 0.0))
        return tone[0];
    if (x >= 255.0)
        return tone[255];
    const int i = static_cast<int>(x);
    return tone[i] + (tone[i + 1] - tone[i]) * (x - i);
}

// The knee's scale s: above the knee, light x becomes
//   KNEE_POINT + (1 - KNEE_POINT) ln(1 + (x - KNEE_POINT) / s) / ln(1 + (KNEE_WHITE - KNEE_POINT) / s),
// and s makes the slope 1 at the knee, so the curve bends without a kink. Found once by bisection
// (the slope falls as s grows).
double KneeScale()
{
    static const double scale = [] {
        double low = 1e-6;
        double high = 1.0;
        for (int i = 0; i < 100; ++i) {
            const double s = (low + high) / 2;
            const double slope = (1.0 - KNEE_POINT) / (s * std::log(1.0 + (KNEE_WHITE - KNEE_POINT) / s));
            (slope > 1.0 ? low : high) = s;
        }
        return (low + high) / 2;
    }();
    return scale;
}

// Light through the knee: unchanged up to KNEE_POINT, then compressed towards 1 at KNEE_WHITE.
double Knee(double x)
{
    if (x <= KNEE_POINT)
        return x;
    if (x >= KNEE_WHITE)
        return 1.0;
    const double s = KneeScale();
    return KNEE_POINT +
           (1.0 - KNEE_POINT) * std::log(1.0 + (x - KNEE_POINT) / s) / std::log(1.0 + (KNEE_WHITE - KNEE_POINT) / s);
}

}  // namespace

void PicturePipeline::Configure(const PictureSettings& s, const uint8_t* toneTable, const FlashExposure& flash,
                                float grain, uint32_t grainSeed)
{
    const double exposure =
        std::exp2((std::clamp(s.iris, IRIS_MIN, IRIS_MAX) - IRIS_DEFAULT) / IRIS_STEPS_PER_DOUBLING);
    const double gains[3] = {
        s.whiteAuto ? 1.0 : std::clamp(s.redGain, 0, 255) / double(WHITE_NEUTRAL_RED),
        1.0,
        s.whiteAuto ? 1.0 : std::clamp(s.blueGain, 0, 255) / double(WHITE_NEUTRAL_BLUE),
    };
    const double contrast = std::clamp(s.contrast, 0, 255) / double(CONTRAST_NEUTRAL);
    const double brightness = (std::clamp(s.brightness, 0, 255) - BRIGHTNESS_NEUTRAL) / 2.0;
    const double flashStrength = std::isfinite(flash.strength) ? std::clamp(flash.strength, 0.0, 1e6) : 0.0;

    for (int parity = 0; parity < 2; ++parity) {
        const bool brighter = (parity == 1) == flash.brighterOdd;
        const double share = brighter ? 1.0 : FLASH_OTHER_FIELD;
        for (int c = 0; c < 3; ++c) {
            const double lit =
                flash.fired ? FLASH_AMBIENT + (1.0 - FLASH_AMBIENT) * flashStrength * share * FLASH_TINT[c] : 1.0;
            const double light = exposure * gains[c] * lit;
            for (int v = 0; v < 256; ++v) {
                const double x = std::pow(v / 255.0, SCENE_GAMMA) * light;
                const double tone = ToneAt(toneTable, 255.0 * (flash.fired ? Knee(x) : x));
                const double out = (tone - 128.0) * contrast + 128.0 + brightness;
                m_Lut[parity][c][v] = Clamp255(static_cast<int>(std::lround(std::clamp(out, -1.0, 256.0))));
            }
        }
    }
    m_Saturation = std::clamp(s.colour, 0, 255) * 256 / COLOUR_NEUTRAL;
    const float amplitude = std::clamp(std::isfinite(grain) ? grain : 0.0f, 0.0f, 64.0f);
    for (int i = 0; i < NOISE_SIZE; ++i) {
        const auto n = static_cast<int8_t>(std::lround(amplitude * HashNoise(static_cast<uint32_t>(i))));
        m_Noise[3 * i] = m_Noise[3 * i + 1] = m_Noise[3 * i + 2] = n;
    }
    m_GrainSeed = grainSeed;
}

void PicturePipeline::Run(uint8_t* rgb, int width, int height, bool sameScene)
{
    if (width <= 0 || height <= 0)
        return;
    if (!sameScene || width != m_TonedWidth || height != m_TonedHeight || m_Saturation != m_TonedSaturation ||
        std::memcmp(m_Lut, m_TonedLut, sizeof m_Lut) != 0)
        Tone(rgb, width, height);
    Grain(rgb, width, height);
}

void PicturePipeline::Tone(const uint8_t* rgb, int width, int height)
{
    const int sat = m_Saturation;
    m_Toned.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t(*lut)[256] = m_Lut[y & 1];
        const uint8_t* p = rgb + static_cast<size_t>(y) * width * 3;
        int16_t* t = m_Toned.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, p += 3, t += 3) {
            const int r = lut[0][p[0]];
            const int g = lut[1][p[1]];
            const int b = lut[2][p[2]];
            const int luma = (77 * r + 150 * g + 29 * b + 128) >> 8;
            t[0] = static_cast<int16_t>(luma + (((r - luma) * sat) >> 8));
            t[1] = static_cast<int16_t>(luma + (((g - luma) * sat) >> 8));
            t[2] = static_cast<int16_t>(luma + (((b - luma) * sat) >> 8));
        }
    }
    std::memcpy(m_TonedLut, m_Lut, sizeof m_Lut);
    m_TonedSaturation = sat;
    m_TonedWidth = width;
    m_TonedHeight = height;
}

namespace {

// The grain of one stretch of a row: n values of `toned` plus `noise`, clamped.
void AddGrain(const int16_t* toned, const int8_t* noise, uint8_t* out, int n)
{
    int k = 0;
#if defined(__SSE2__)
    // Sixteen at a time: the noise widened to 16 bits with its sign, added (no overflow: the
    // tones lie within -1024..1280, the noise within +-64), and packed back with unsigned saturation,
    // which is the clamp to 0..255.
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(toned + k));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(toned + k + 8));
        const __m128i grain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + k));
        const __m128i sign = _mm_cmpgt_epi8(zero, grain);
        const __m128i v0 = _mm_add_epi16(t0, _mm_unpacklo_epi8(grain, sign));
        const __m128i v1 = _mm_add_epi16(t1, _mm_unpackhi_epi8(grain, sign));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v0, v1));
    }
#endif
    for (; k < n; ++k) {
        const int v = toned[k] + noise[k];
        out[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

}  // namespace

void PicturePipeline::Grain(uint8_t* rgb, int width, int height) const
{
    for (int y = 0; y < height; ++y) {
        // A different stretch of the noise table for every row and frame, wrapping at its end.
        const uint32_t start =
            ((static_cast<uint32_t>(y) * 2654435761u ^ m_GrainSeed * 40503u) >> 7) & (NOISE_SIZE - 1);
        const int16_t* toned = m_Toned.data() + static_cast<size_t>(y) * width * 3;
        uint8_t* out = rgb + static_cast<size_t>(y) * width * 3;
        int x = 0;
        uint32_t at = start;
        while (x < width) {
            const int run = std::min(width - x, static_cast<int>(NOISE_SIZE - at));
            AddGrain(toned + 3 * x, m_Noise + 3 * at, out + 3 * x, 3 * run);
            x += run;
            at = 0;
        }
    }
}

void ConvertRgbToPacked(const uint8_t* rgb, int width, int height, uint8_t* packed)
{
    // Y = (308 R + 601 G + 115 B) / 1024 is the luma for which the station's three equations
    // hold; u = (B - Y) x 1024 / 1774 and v = (R - Y) x 1024 / 1398, here for the pair's
    // summed differences: 512 / 1774 = 1182 / 4096, 512 / 1398 = 1500 / 4096.
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rgb + static_cast<size_t>(y) * width * 3;
        uint8_t* d = packed + static_cast<size_t>(y) * width * 2;
        for (int j = 0; j < pairs; ++j, s += 6, d += 4) {
            const int y0 = (308 * s[0] + 601 * s[1] + 115 * s[2] + 512) >> 10;
            const int y1 = (308 * s[3] + 601 * s[4] + 115 * s[5] + 512) >> 10;
            const int db = s[2] - y0 + s[5] - y1;
            const int dr = s[0] - y0 + s[3] - y1;
            d[0] = static_cast<uint8_t>(y0);
            d[1] = Clamp255(128 + ((db * 1182 + 2048) >> 12));
            d[2] = static_cast<uint8_t>(y1);
            d[3] = Clamp255(128 + ((dr * 1500 + 2048) >> 12));
        }
    }
}
