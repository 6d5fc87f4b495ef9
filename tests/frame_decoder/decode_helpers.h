// Decoding helpers shared by the image tests: a decoder destroyed with its scope, and one frame
// decoded into a prefilled buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"

struct Decoded {
    int header = -1;
    int image = -1;
    std::vector<uint8_t> pixels;
};

// Decodes `frame` into a buffer of `size` bytes prefilled with `fill`.
inline Decoded Decode(JpegDecoder* d, const std::vector<uint8_t>& frame, size_t size, uint8_t fill = 0xAA)
{
    Decoded r;
    r.pixels.assign(size, fill);
    int w = 0;
    int h = 0;
    r.header = JpegDecodeHeader(d, frame.data(), static_cast<int>(frame.size()), &w, &h);
    r.image = JpegDecodeImage(d, r.pixels.data(), r.pixels.size());
    return r;
}

struct DecoderGuard {
    explicit DecoderGuard(int type = 1) { JpegDecoderCreate(&d, type, 0); }
    ~DecoderGuard() { JpegDecoderDestroy(&d); }
    JpegDecoder* d = nullptr;
};

inline int Clamp(int v)
{
    return std::clamp(v, 0, 255);
}
