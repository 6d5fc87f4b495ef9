// Decodes a device's MJPEG frames to R, G, B with libjpeg-turbo. One decompressor and its memory
// live as long as the decoder, so a stream of frames of one size allocates nothing once the
// first is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class MjpegDecoder {
public:
    MjpegDecoder();
    ~MjpegDecoder();
    MjpegDecoder(const MjpegDecoder&) = delete;
    MjpegDecoder& operator=(const MjpegDecoder&) = delete;

    // Decodes `data` into `rgb` (width x height x 3 bytes, R, G, B, top row first) with the fast
    // integer DCT. False, with `rgb` in any state, for a frame of another size and for one that
    // decodes only with a warning (cut short, corrupt data): the caller reads the next frame.
    bool Decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb);

private:
    struct Decompressor;
    std::unique_ptr<Decompressor> m_Decompressor;
};
