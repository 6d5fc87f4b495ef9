// Source pictures for generated camera frames: smooth gradients, noise and a portrait.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "virtual_camera/portrait_scene.h"

// Builds repeatable RGB test pictures in memory, three bytes per pixel with no row padding; the
// kind selects the fill, and the seed changes noise and portrait but not the gradient.
enum class PictureKind { Gradient, Noise, Portrait };

inline std::vector<uint8_t> MakePicture(PictureKind kind, int width, int height, unsigned seed = 1)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    switch (kind) {
    case PictureKind::Gradient:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                // Dividing by width - 1 makes the last column reach exactly 255, so gradients need
                // both sides at least 2; at width 160, x = 80 gives 20400 / 159 = 128.
                p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
                p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
                p[2] = static_cast<uint8_t>((x + y) * 255 / (width + height - 2));
            }
        break;
    case PictureKind::Noise: {
        std::mt19937 rng(seed);
        for (auto& v : rgb)
            v = static_cast<uint8_t>(rng());
        break;
    }
    case PictureKind::Portrait:
        // The remainders 5, 3 and 4 share no factor, so views repeat after 60 seeds; seed 1 gives
        // 0.05, -0.03, 2.2.
        RenderPortrait(rgb.data(), width, height,
                       SceneView{0.05 * (seed % 5), -0.03 * (seed % 3), 2.0 + 0.2 * (seed % 4)});
        break;
    }
    return rgb;
}
