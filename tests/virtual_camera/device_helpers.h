// Helpers of the virtual camera's tests: the device on a virtual clock, vendor requests built
// byte by byte, controller commands, frame reads, decoding with the station's own decoder, and
// measurements on decoded pictures (pupil position, channel means).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "platform/clock.h"
#include "camera_front/device_protocol.h"
#include "virtual_camera/virtual_camera.h"

namespace vctest {

// An 8-byte vendor-request header followed by `data`.
inline std::vector<uint8_t> Request(uint16_t direction, uint16_t request, uint16_t value, uint16_t index,
                                    const std::vector<uint8_t>& data = {})
{
    std::vector<uint8_t> r = {
        static_cast<uint8_t>(direction),    static_cast<uint8_t>(direction >> 8), static_cast<uint8_t>(request),
        static_cast<uint8_t>(request >> 8), static_cast<uint8_t>(value),          static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(index),        static_cast<uint8_t>(index >> 8),
    };
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// A picture as R, G, B bytes per pixel, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    int Luma(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8;
    }
};

// The station's full-range conversion of packed 4:2:2 rows, turned top-down and into R, G, B.
inline Picture FromPacked(const uint8_t* packed, int width, int height)
{
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    ConvertPackedToFormat2(bgr.data(), width, height, packed);
    Picture p{width, height, std::vector<uint8_t>(bgr.size())};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = &bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
            uint8_t* d = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return p;
}

// Decodes a compressed frame with the station's decoder; an empty picture when it is refused.
// `quant`, when not null, receives the decoder's two quantisation tables (natural order).
inline Picture DecodeFrame(const std::vector<uint8_t>& frame, uint16_t (*quant)[64] = nullptr)
{
    JpegDecoder* decoder = nullptr;
    if (JpegDecoderCreate(&decoder, JPEG_OUTPUT_YCBYCR, 0) != JPEG_OK)
        return {};
    int width = 0;
    int height = 0;
    Picture p;
    if (JpegDecodeHeader(decoder, frame.data(), static_cast<int>(frame.size()), &width, &height) == JPEG_OK) {
        std::vector<uint8_t> packed(static_cast<size_t>(width) * height * 2);
        if (JpegDecodeImage(decoder, packed.data(), packed.size()) == JPEG_OK)
            p = FromPacked(packed.data(), width, height);
        if (quant != nullptr)
            for (int t = 0; t < 2; ++t)
                for (int i = 0; i < 64; ++i)
                    quant[t][i] = decoder->quant[t][i];
    }
    JpegDecoderDestroy(&decoder);
    return p;
}

// The darkness-weighted centroid of the dark pixels within `radius` of `guess`: one pupil when
// the guess is near it. NaN when none is dark enough.
inline PortraitPoint PupilNear(const Picture& p, PortraitPoint guess, double radius, int threshold = 32)
{
    double sum = 0;
    double sx = 0;
    double sy = 0;
    const int x0 = std::max(0, static_cast<int>(guess.x - radius));
    const int x1 = std::min(p.width - 1, static_cast<int>(guess.x + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(guess.y - radius));
    const int y1 = std::min(p.height - 1, static_cast<int>(guess.y + radius) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int w = threshold - p.Luma(x, y);
            if (w > 0 && std::hypot(x - guess.x, y - guess.y) <= radius) {
                sum += w;
                sx += w * x;
                sy += w * y;
            }
        }
    if (sum == 0)
        return {NAN, NAN};
    return {sx / sum, sy / sum};
}

// Mean of channel `c` (0 R, 1 G, 2 B) over the picture.
inline double MeanChannel(const Picture& p, int c)
{
    double sum = 0;
    for (size_t i = c; i < p.rgb.size(); i += 3)
        sum += p.rgb[i];
    return sum / (static_cast<double>(p.width) * p.height);
}

inline double MeanLuma(const Picture& p)
{
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            sum += p.Luma(x, y);
    return sum / (static_cast<double>(p.width) * p.height);
}

// The virtual camera on a virtual clock, opened.
struct Device {
    explicit Device(const VirtualCameraOptions& options = {}) : camera(options, clock)
    {
        char16_t path[DEVICE_PATH_UNITS] = {};
        if (camera.FindInterfacePath(CAMERA_INTERFACE_GUID, path) == 0)
            handle = camera.Open(path);
    }

    int Io(const std::vector<uint8_t>& input, void* output = nullptr, uint32_t outputLength = 0,
           uint32_t* returned = nullptr)
    {
        uint32_t ignored = 0;
        return camera.IoControl(handle, IOCTL_CAMERA_VENDOR_REQUEST, input.data(), static_cast<uint32_t>(input.size()),
                                output, outputLength, returned != nullptr ? returned : &ignored);
    }
    int Write(int index, uint16_t value)
    {
        return Io(Request(vcam::DIRECTION_WRITE, vcam::REQUEST_WRITE, value, static_cast<uint16_t>(index)));
    }
    uint16_t ReadRegister(int index)
    {
        uint8_t b[2] = {0xEE, 0xEE};
        EXPECT_EQ(Io(Request(vcam::DIRECTION_READ, vcam::REQUEST_READ, 0, static_cast<uint16_t>(index)), b, 2), 0);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    // Parameters (when >= 0) into registers 26 and 4, then the code into register 7.
    void Command(uint16_t code, int param1 = -1, int param2 = -1)
    {
        if (param1 >= 0)
            Write(vcam::REG_PARAM1, static_cast<uint16_t>(param1));
        if (param2 >= 0)
            Write(vcam::REG_PARAM2, static_cast<uint16_t>(param2));
        Write(vcam::REG_COMMAND, code);
    }
    void Stream(int width, int height, bool compressed = true)
    {
        Write(vcam::REG_OUTPUT_WIDTH, static_cast<uint16_t>(width));
        Write(vcam::REG_OUTPUT_HEIGHT, static_cast<uint16_t>(height));
        Write(vcam::REG_TRANSFER_MODE, compressed ? vcam::TRANSFER_COMPRESSED : vcam::TRANSFER_PACKED);
        Write(vcam::REG_ENABLE, 1);
        Write(vcam::REG_STREAM_RUN, 1);
    }
    // One stream read of at most `length` bytes (default: width x height x 3 of the output
    // registers); `result` receives the read's result. The bytes read.
    std::vector<uint8_t> ReadRaw(int* result = nullptr, uint32_t length = 0)
    {
        if (length == 0)
            length = std::max<uint32_t>(
                camera.Register(vcam::REG_OUTPUT_WIDTH) * camera.Register(vcam::REG_OUTPUT_HEIGHT) * 3u, 16u);
        std::vector<uint8_t> buffer(length);
        uint32_t got = 0;
        const int r = camera.Read(handle, buffer.data(), length, &got);
        if (result != nullptr)
            *result = r;
        buffer.resize(r == 0 ? got : 0);
        return buffer;
    }
    // One frame as a picture (compressed or packed as the transfer mode register says).
    Picture Frame()
    {
        int result = 1;
        const std::vector<uint8_t> bytes = ReadRaw(&result);
        EXPECT_EQ(result, 0);
        if (camera.Register(vcam::REG_TRANSFER_MODE) == vcam::TRANSFER_PACKED) {
            const int w = camera.Register(vcam::REG_OUTPUT_WIDTH);
            const int h = camera.Register(vcam::REG_OUTPUT_HEIGHT);
            if (bytes.size() != static_cast<size_t>(w) * h * 2)
                return {};
            return FromPacked(bytes.data(), w, h);
        }
        return DecodeFrame(bytes);
    }

    VirtualClock clock;
    VirtualCamera camera;
    DeviceHandle handle = INVALID_DEVICE_HANDLE;
};

}  // namespace vctest
