// Looking into a station frame (640 x 480-style, 24-bit B, G, R, stored bottom-up) from tests:
// the luma of a pixel and the darkest small spot near a point, where the portrait's pupil is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The luma of picture pixel (x, y) (row 0 at the top) of a bottom-up frame of `width` x `height`.
inline int FrameLuma(const std::vector<uint8_t>& f, int width, int height, int x, int y)
{
    const uint8_t* p = &f[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
    return (p[0] * 115 + p[1] * 601 + p[2] * 308) / 1024;
}

// The centre of the darkest 3 x 3 spot within `radius` of (cx, cy), in picture pixels.
inline std::pair<int, int> DarkestFrameSpot(const std::vector<uint8_t>& f, int width, int height, int cx, int cy,
                                            int radius)
{
    long best = -1;
    std::pair<int, int> at{0, 0};
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1)
                continue;
            long sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += FrameLuma(f, width, height, x + dx, y + dy);
            if (best < 0 || sum < best) {
                best = sum;
                at = {x, y};
            }
        }
    return at;
}
