// Output packers of the JPEG decoder and the frame-read conversions.
#include "frame_decoder/pixel_convert.h"

namespace {

constexpr int SLOT = 128;  // bytes between the blocks of an MCU in the work buffer

inline uint8_t Clamp255(int x)
{
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// Luma sample of pixel p (0..15) in row r of an MCU.
inline const uint8_t* LumaRow(const uint8_t* mcu, int r, int half)
{
    return mcu + half * SLOT + r * 8;
}

// Packs the 16-bit types; `yFirst` selects Y Cb Y Cr (type 1) or Cb Y Cr Y (type 2).
template <bool yFirst>
inline void PackMcu16(const uint8_t* mcu, uint8_t* out, int stride)
{
    for (int r = 0; r < 8; ++r) {
        const uint8_t* cb = mcu + 2 * SLOT + r * 8;
        const uint8_t* cr = mcu + 3 * SLOT + r * 8;
        uint8_t* o = out + r * stride;
        for (int half = 0; half < 2; ++half) {
            const uint8_t* y = LumaRow(mcu, r, half);
            for (int k = 0; k < 4; ++k) {
                const int j = half * 4 + k;
                if constexpr (yFirst) {
                    o[4 * j + 0] = y[2 * k];
                    o[4 * j + 1] = cb[j];
                    o[4 * j + 2] = y[2 * k + 1];
                    o[4 * j + 3] = cr[j];
                } else {
                    o[4 * j + 0] = cb[j];
                    o[4 * j + 1] = y[2 * k];
                    o[4 * j + 2] = cr[j];
                    o[4 * j + 3] = y[2 * k + 1];
                }
            }
        }
    }
}

// Packs the 24-bit types with the video-range BT.601 conversion (10-bit fixed point);
// `bgr` selects B G R (type 3) or R G B (type 4) byte order.
template <bool bgr>
inline void PackMcu24(const uint8_t* mcu, uint8_t* out, int stride)
{
    for (int r = 0; r < 8; ++r) {
        const uint8_t* cbRow = mcu + 2 * SLOT + r * 8;
        const uint8_t* crRow = mcu + 3 * SLOT + r * 8;
        uint8_t* o = out + r * stride;
        for (int j = 0; j < 8; ++j) {
            const uint8_t* y = LumaRow(mcu, r, j >> 2) + 2 * (j & 3);
            const int cb = cbRow[j] - 128;
            const int cr = crRow[j] - 128;
            const int bTerm = 2066 * cb;
            const int gTerm = -832 * cr - 400 * cb;
            const int rTerm = 1634 * cr;
            for (int p = 0; p < 2; ++p) {
                const int yy = 1192 * (y[p] - 16);
                const uint8_t b = Clamp255((yy + bTerm) >> 10);
                const uint8_t g = Clamp255((yy + gTerm) >> 10);
                const uint8_t rr = Clamp255((yy + rTerm) >> 10);
                uint8_t* px = o + 6 * j + 3 * p;
                px[0] = bgr ? b : rr;
                px[1] = g;
                px[2] = bgr ? rr : b;
            }
        }
    }
}

// Full-range conversion of one packed pair to B, G, R for each of its two pixels.
struct PairRgb {
    uint8_t b0, g0, r0, b1, g1, r1;
};

inline PairRgb ConvertPair(const uint8_t* s)
{
    const int l0 = s[0] * 1024;
    const int l1 = s[2] * 1024;
    const int u = s[1] - 128;
    const int v = s[3] - 128;
    const int bTerm = 1774 * u;
    const int gTerm = -(716 * v + 342 * u);
    const int rTerm = 1398 * v;
    return {Clamp255((l0 + bTerm) >> 10), Clamp255((l0 + gTerm) >> 10),
            Clamp255((l0 + rTerm) >> 10), Clamp255((l1 + bTerm) >> 10),
            Clamp255((l1 + gTerm) >> 10), Clamp255((l1 + rTerm) >> 10)};
}

inline void Store565(uint8_t* d, uint8_t r, uint8_t g, uint8_t b)
{
    const unsigned v = ((r >> 3) << 11) | ((g & 0xFCu) << 3) | (b >> 3);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---- Decoder packers and band writers ------------------------------------------------------

void PackMcuYCbYCr(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu16<true>(mcu, out, stride);
}

void PackMcuCbYCrY(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu16<false>(mcu, out, stride);
}

void PackMcuBgr(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu24<true>(mcu, out, stride);
}

void PackMcuRgb(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu24<false>(mcu, out, stride);
}

void WriteBandTopDown(const JpegDecoder* decoder, int band, uint8_t* output)
{
    const int stride = decoder->rowStride;
    uint8_t* bandStart = output + static_cast<size_t>(stride) * 8 * band;
    for (int m = 0; m < decoder->mcusPerBand; ++m)
        decoder->packer(decoder->work + 512 * m, bandStart + 32 * m, stride);
}

void WriteBandBottomUp(const JpegDecoder* decoder, int band, uint8_t* output)
{
    const int stride = decoder->rowStride;
    uint8_t* bandStart = output + decoder->imageSize - static_cast<size_t>(band + 1) * 8 * stride;
    uint8_t* topRow = bandStart + static_cast<size_t>(7) * stride;
    for (int m = 0; m < decoder->mcusPerBand; ++m)
        decoder->packer(decoder->work + 512 * m, topRow + 48 * m, -stride);
}

// ---- Frame-read conversions ----------------------------------------------------------------

void ConvertPackedToFormat2(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = source + static_cast<size_t>(r) * width * 2;
        uint8_t* d = dest + static_cast<size_t>(height - 1 - r) * width * 3;
        for (int j = 0; j < pairs; ++j, s += 4, d += 6) {
            const PairRgb p = ConvertPair(s);
            d[0] = p.b0;
            d[1] = p.g0;
            d[2] = p.r0;
            d[3] = p.b1;
            d[4] = p.g1;
            d[5] = p.r1;
        }
    }
}

void ConvertPackedToFormat4(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = source + static_cast<size_t>(r) * width * 2;
        uint8_t* d = dest + static_cast<size_t>(height - 1 - r) * width * 2;
        for (int j = 0; j < pairs; ++j, s += 4, d += 4) {
            const PairRgb p = ConvertPair(s);
            Store565(d, p.r0, p.g0, p.b0);
            Store565(d + 2, p.r1, p.g1, p.b1);
        }
    }
}

void ConvertPackedToFormat6(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = source + static_cast<size_t>(r) * width * 2;
        uint8_t* d = dest + static_cast<size_t>(height - 1 - r) * width;
        for (int j = 0; j < pairs; ++j, s += 4, d += 2) {
            d[0] = s[0];
            d[1] = s[2];
        }
    }
}
