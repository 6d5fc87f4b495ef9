// Looking into a station frame (640 x 480-style, 24-bit B, G, R, stored bottom-up) from tests:
// the luma of a pixel and the darkest small spot near a point, where the portrait's pupil is.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// The 640 x 480 preview and the 624 x 468 crop centred in it that the aiming tests set.
namespace aiming_frame {
constexpr int W = 640;
constexpr int H = 480;
constexpr int CROP_WIDTH = 624;
constexpr int CROP_HEIGHT = 468;
constexpr int CROP_LEFT = (W - CROP_WIDTH) / 2;
constexpr int CROP_TOP = (H - CROP_HEIGHT) / 2;
}  // namespace aiming_frame

// A point of the picture in pixels, fractions kept.
struct FramePoint {
    double x;
    double y;
};

// The darkest 3 x 3 spot within `radius` of the pixel nearest `near`: the pupil, in frame pixels.
inline FramePoint DarkestSpotNear(const std::vector<uint8_t>& f, int width, int height, FramePoint near, int radius)
{
    const auto [x, y] = DarkestFrameSpot(f, width, height, static_cast<int>(std::lround(near.x)),
                                         static_cast<int>(std::lround(near.y)), radius);
    return {static_cast<double>(x), static_cast<double>(y)};
}

// The eye is at `target`: where the geometry puts it (`eye`) within 2 pixels, and the pupil seen
// in `frame` within `seenTolerance`.
inline void ExpectEyeAtTarget(const std::vector<uint8_t>& frame, int width, int height, FramePoint eye,
                              FramePoint target, double seenTolerance)
{
    EXPECT_NEAR(eye.x, target.x, 2.0);
    EXPECT_NEAR(eye.y, target.y, 2.0);
    const FramePoint seen = DarkestSpotNear(frame, width, height, target, 8);
    EXPECT_NEAR(seen.x, target.x, seenTolerance);
    EXPECT_NEAR(seen.y, target.y, seenTolerance);
}
