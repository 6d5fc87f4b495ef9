// Analytic portrait: background wall, shoulders, neck, face with hair, eyes, nose and mouth,
// shading and a fine texture so frames carry realistic high-frequency content.
#include "virtual_camera/portrait_scene.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    float r, g, b;
};

inline Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb Scale(Rgb a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

// Value noise in -1..1 from an integer lattice hash, smooth between lattice points.
inline float Hash(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>(h ^ (h >> 16)) / 2147483648.0f - 1.0f;
}

inline float Noise(float x, float y)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    float tx = x - fx;
    float ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Hash(ix, iy) + (Hash(ix + 1, iy) - Hash(ix, iy)) * tx;
    const float b = Hash(ix, iy + 1) + (Hash(ix + 1, iy + 1) - Hash(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// Signed "inside" measure of an axis-aligned ellipse: < 1 inside.
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx;
    const float dy = (y - cy) / ry;
    return dx * dx + dy * dy;
}

// Soft edge: 1 well inside, 0 outside, over a band of `soft` in ellipse units.
inline float Inside(float e, float soft)
{
    return std::clamp((1.0f - e) / soft, 0.0f, 1.0f);
}

Rgb Shade(float x, float y)
{
    // Wall: a blue-grey gradient with a coarse cloth texture.
    Rgb c = Mix({92, 108, 138}, {52, 62, 86}, std::clamp((y + 1.2f) / 2.4f, 0.0f, 1.0f));
    c = Scale(c, 1.0f + 0.06f * Noise(x * 9, y * 9) + 0.03f * Noise(x * 60, y * 60));

    // Shoulders and jacket; below the shoulders' widest line the torso goes straight down.
    const float shoulders = y <= 1.25f ? Inside(Ellipse(x, y, 0, 1.25f, 0.95f, 0.62f), 0.04f)
                                       : std::clamp((0.95f - std::fabs(x)) / (0.95f * 0.04f), 0.0f, 1.0f);
    if (shoulders > 0) {
        Rgb jacket = Scale({46, 48, 58}, 1.0f + 0.08f * Noise(x * 40, y * 40));
        // Shirt collar opening.
        const float collar = Inside(Ellipse(x, y, 0, 0.72f, 0.16f, 0.2f), 0.1f);
        jacket = Mix(jacket, {225, 228, 232}, collar);
        c = Mix(c, jacket, shoulders);
    }

    // Neck.
    const Rgb skin = {214, 166, 138};
    const float neck = std::clamp((0.15f - std::fabs(x)) / 0.02f, 0.0f, 1.0f) *
                       std::clamp((0.75f - y) / 0.02f, 0.0f, 1.0f) * (y > 0.2f ? 1.0f : 0.0f);
    if (neck > 0)
        c = Mix(c, Scale(skin, 0.78f), neck);

    // Hair behind and above the face: an oval whose upper half is flattened so that its top is
    // PORTRAIT_HAIR_TOP.
    constexpr float HAIR_Y = -0.22f;
    constexpr float HAIR_UP = HAIR_Y - static_cast<float>(PORTRAIT_HAIR_TOP.y);
    const float hair = Inside(Ellipse(x, y, 0, HAIR_Y, 0.48f, y < HAIR_Y ? HAIR_UP : 0.6f), 0.03f);
    if (hair > 0)
        c = Mix(c, Scale({58, 40, 28}, 1.0f + 0.2f * Noise(x * 80, y * 20)), hair);

    // Face with side shading.
    constexpr float FACE_X = static_cast<float>(PORTRAIT_FACE_CENTRE.x);
    constexpr float FACE_Y = static_cast<float>(PORTRAIT_FACE_CENTRE.y);
    const float faceE = Ellipse(x, y, FACE_X, FACE_Y, static_cast<float>(PORTRAIT_FACE_HALF_WIDTH),
                                static_cast<float>(PORTRAIT_FACE_HALF_HEIGHT));
    // The fringe: hair over the top of the forehead, with a soft wavy edge.
    const float fringeEdge = -0.4f + 0.03f * std::sin(x * 18.0f) - 0.08f * x * x;
    const float fringe = hair * std::clamp((fringeEdge - y) / 0.015f, 0.0f, 1.0f);
    const float face = Inside(faceE, 0.04f) * (1.0f - fringe);
    if (face > 0) {
        const float light = 1.05f - 0.25f * std::clamp(faceE, 0.0f, 1.0f) - 0.12f * x;
        Rgb f = Scale(skin, light * (1.0f + 0.025f * Noise(x * 150, y * 150)));
        // Cheeks.
        f = Mix(f, {222, 140, 126}, 0.35f * Inside(Ellipse(std::fabs(x), y, 0.2f, 0.08f, 0.1f, 0.07f), 1.0f));
        // Eyes: brows, whites, irises, pupils.
        constexpr float EYE_X = static_cast<float>(PORTRAIT_RIGHT_EYE.x);
        constexpr float EYE_Y = static_cast<float>(PORTRAIT_RIGHT_EYE.y);
        constexpr float PUPIL = static_cast<float>(PORTRAIT_PUPIL_RADIUS);
        const float ax = std::fabs(x);
        f = Mix(f, {70, 48, 34}, Inside(Ellipse(ax, y, EYE_X, EYE_Y - 0.1f, 0.1f, 0.022f), 0.3f));
        const float white = Inside(Ellipse(ax, y, EYE_X, EYE_Y, 0.075f, 0.035f), 0.15f);
        f = Mix(f, {236, 236, 232}, white);
        f = Mix(f, {78, 112, 74}, white * Inside(Ellipse(ax, y, EYE_X, EYE_Y, 0.032f, 0.032f), 0.2f));
        f = Mix(f, {12, 12, 14}, white * Inside(Ellipse(ax, y, EYE_X, EYE_Y, PUPIL, PUPIL), 0.3f));
        // Nose: a shaded ridge and nostrils.
        f = Scale(f, 1.0f - 0.15f * Inside(Ellipse(x, y, 0.035f, 0.0f, 0.02f, 0.12f), 1.0f));
        f = Mix(f, {120, 80, 70}, 0.7f * Inside(Ellipse(ax, y, 0.04f, 0.1f, 0.022f, 0.012f), 0.4f));
        // Mouth.
        constexpr float MOUTH_Y = static_cast<float>(PORTRAIT_MOUTH.y);
        f = Mix(f, {170, 72, 76}, Inside(Ellipse(x, y, 0, MOUTH_Y, 0.12f, 0.03f), 0.3f));
        f = Mix(f, {96, 36, 40}, Inside(Ellipse(x, y, 0, MOUTH_Y, 0.11f, 0.006f), 0.5f));
        c = Mix(c, f, face);
    }
    return c;
}

inline uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void RenderPortrait(uint8_t* rgb, int width, int height, const SceneView& view)
{
    const double unit = view.fieldWidth / width;  // canvas units per pixel
    for (int py = 0; py < height; ++py) {
        const float y = static_cast<float>(view.centreY + (py + 0.5 - height / 2.0) * unit);
        uint8_t* row = rgb + static_cast<size_t>(py) * width * 3;
        for (int px = 0; px < width; ++px) {
            const float x = static_cast<float>(view.centreX + (px + 0.5 - width / 2.0) * unit);
            const Rgb c = Shade(x, y);
            const int gx = px + static_cast<int>(view.grainSeed * 7919u);
            const float n0 = view.grain * Hash(gx, py);
            const float n1 = view.grain * Hash(gx + 100003, py);
            row[3 * px + 0] = ToByte(c.r + n0);
            row[3 * px + 1] = ToByte(c.g + 0.6f * n0 + 0.4f * n1);
            row[3 * px + 2] = ToByte(c.b + n1);
        }
    }
}
