// The shared tile pyramid of the portrait canvas and bilinear resampling from it.
#include "virtual_camera/scene_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr int LEVELS = 6;
constexpr double FINEST_DENSITY = 800.0;  // pixels per canvas unit of level 0
constexpr int TILE = 64;                  // tile side in pixels
constexpr int TILE_BYTES = TILE * TILE * 3;
constexpr double CANVAS_WIDTH = PORTRAIT_CANVAS_RIGHT - PORTRAIT_CANVAS_LEFT;
constexpr double CANVAS_HEIGHT = PORTRAIT_CANVAS_BOTTOM - PORTRAIT_CANVAS_TOP;

struct CanvasLevel {
    double density = 0;  // pixels per canvas unit
    int width = 0;       // pixels
    int height = 0;
    int tilesX = 0;
    int tilesY = 0;
    std::vector<std::unique_ptr<uint8_t[]>> tiles;  // row-major; null until shaded
};

class CanvasCache {
public:
    CanvasCache()
    {
        for (int k = 0; k < LEVELS; ++k) {
            CanvasLevel& l = m_Levels[k];
            l.density = SceneCanvasDensity(k);
            l.width = static_cast<int>(std::lround(CANVAS_WIDTH * l.density));
            l.height = static_cast<int>(std::lround(CANVAS_HEIGHT * l.density));
            l.tilesX = (l.width + TILE - 1) / TILE;
            l.tilesY = (l.height + TILE - 1) / TILE;
            l.tiles.resize(static_cast<size_t>(l.tilesX) * l.tilesY);
        }
    }

    const CanvasLevel& Level(int k) const { return m_Levels[k]; }

    // Copies pixels [x0, x1] x [y0, y1] (inclusive, inside the level) of level `k` into
    // `region`, row-major, shading the tiles they lie on first.
    void Gather(int k, int x0, int y0, int x1, int y1, std::vector<uint8_t>& region)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        CanvasLevel& l = m_Levels[k];
        const int regionWidth = x1 - x0 + 1;
        region.resize(static_cast<size_t>(regionWidth) * (y1 - y0 + 1) * 3);
        for (int ty = y0 / TILE; ty <= y1 / TILE; ++ty) {
            for (int tx = x0 / TILE; tx <= x1 / TILE; ++tx) {
                const uint8_t* tile = Tile(l, tx, ty);
                const int left = std::max(x0, tx * TILE);
                const int right = std::min(x1, tx * TILE + TILE - 1);
                const int top = std::max(y0, ty * TILE);
                const int bottom = std::min(y1, ty * TILE + TILE - 1);
                for (int y = top; y <= bottom; ++y)
                    std::memcpy(&region[(static_cast<size_t>(y - y0) * regionWidth + (left - x0)) * 3],
                                tile + ((y - ty * TILE) * TILE + (left - tx * TILE)) * 3,
                                static_cast<size_t>(right - left + 1) * 3);
            }
        }
    }

private:
    const uint8_t* Tile(CanvasLevel& l, int tx, int ty)
    {
        std::unique_ptr<uint8_t[]>& tile = l.tiles[static_cast<size_t>(ty) * l.tilesX + tx];
        if (!tile) {
            tile = std::make_unique<uint8_t[]>(TILE_BYTES);
            // Pixel (i, j) of the level shows canvas point LEFT + (i + 0.5) / density, ...
            SceneView view;
            view.centreX = PORTRAIT_CANVAS_LEFT + (tx * TILE + TILE / 2) / l.density;
            view.centreY = PORTRAIT_CANVAS_TOP + (ty * TILE + TILE / 2) / l.density;
            view.fieldWidth = TILE / l.density;
            view.grain = 0.0f;
            RenderPortrait(tile.get(), TILE, TILE, view);
        }
        return tile.get();
    }

    std::mutex m_Mutex;
    CanvasLevel m_Levels[LEVELS];
};

CanvasCache& Cache()
{
    static CanvasCache cache;
    return cache;
}

// Left tap index and right-tap weight (0..256) for position `u` in pixel-centre coordinates of
// a row of `size` pixels (size >= 2); positions outside repeat the edge.
inline void Taps(double u, int size, int* index, int* weight)
{
    u = std::clamp(u, 0.0, static_cast<double>(size - 1));
    const int i = std::min(static_cast<int>(u), size - 2);
    *index = i;
    *weight = static_cast<int>(std::lround((u - i) * 256.0));
}

}  // namespace

double SceneCanvasDensity(int level)
{
    return FINEST_DENSITY / (1 << std::clamp(level, 0, LEVELS - 1));
}

int SceneCanvasLevelFor(int width, double fieldWidth)
{
    const double needed = width / fieldWidth;  // picture pixels per canvas unit
    int level = 0;
    while (level + 1 < LEVELS && SceneCanvasDensity(level + 1) >= needed)
        ++level;
    return level;
}

bool SceneSampler::Sample(const SceneView& view, int width, int height, uint8_t* rgb)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    if (!std::isfinite(view.centreX) || !std::isfinite(view.centreY) || !std::isfinite(view.fieldWidth) ||
        !(view.fieldWidth > 0.0)) {
        std::memset(rgb, 128, bytes);
        m_LastWidth = 0;  // the next picture is sampled anew
        return false;
    }
    if (width == m_LastWidth && height == m_LastHeight && view.centreX == m_LastX && view.centreY == m_LastY &&
        view.fieldWidth == m_LastField) {
        std::memcpy(rgb, m_Last.data(), bytes);
        return true;
    }
    Resample(view, width, height, rgb);
    m_Last.assign(rgb, rgb + bytes);
    m_LastX = view.centreX;
    m_LastY = view.centreY;
    m_LastField = view.fieldWidth;
    m_LastWidth = width;
    m_LastHeight = height;
    return false;
}

void SceneSampler::Resample(const SceneView& view, int width, int height, uint8_t* rgb)
{
    CanvasCache& cache = Cache();
    const int k = SceneCanvasLevelFor(width, view.fieldWidth);
    const CanvasLevel& level = cache.Level(k);
    const double unit = view.fieldWidth / width;  // canvas units per picture pixel

    // Taps of every column and row, in level pixels first.
    m_ColumnOffset.resize(width);
    m_ColumnWeight.resize(width);
    m_RowIndex.resize(height);
    m_RowWeight.resize(height);
    for (int px = 0; px < width; ++px) {
        const double x = view.centreX + (px + 0.5 - width / 2.0) * unit;
        Taps((x - PORTRAIT_CANVAS_LEFT) * level.density - 0.5, level.width, &m_ColumnOffset[px], &m_ColumnWeight[px]);
    }
    for (int py = 0; py < height; ++py) {
        const double y = view.centreY + (py + 0.5 - height / 2.0) * unit;
        Taps((y - PORTRAIT_CANVAS_TOP) * level.density - 0.5, level.height, &m_RowIndex[py], &m_RowWeight[py]);
    }
    // Taps are non-decreasing, so the region runs from the first left tap to the last right one.
    const int x0 = m_ColumnOffset.front();
    const int x1 = m_ColumnOffset.back() + 1;
    const int y0 = m_RowIndex.front();
    const int y1 = m_RowIndex.back() + 1;
    cache.Gather(k, x0, y0, x1, y1, m_Region);
    const size_t stride = static_cast<size_t>(x1 - x0 + 1) * 3;
    for (int px = 0; px < width; ++px)
        m_ColumnOffset[px] = (m_ColumnOffset[px] - x0) * 3;

    for (int py = 0; py < height; ++py) {
        const uint8_t* upper = m_Region.data() + (m_RowIndex[py] - y0) * stride;
        const uint8_t* lower = upper + stride;
        const int wy = m_RowWeight[py];
        uint8_t* out = rgb + static_cast<size_t>(py) * width * 3;
        for (int px = 0; px < width; ++px, out += 3) {
            const uint8_t* a = upper + m_ColumnOffset[px];
            const uint8_t* b = lower + m_ColumnOffset[px];
            const int wx = m_ColumnWeight[px];
            for (int c = 0; c < 3; ++c) {
                const int top = a[c] * 256 + (a[c + 3] - a[c]) * wx;
                const int bottom = b[c] * 256 + (b[c + 3] - b[c]) * wx;
                out[c] = static_cast<uint8_t>((top * 256 + (bottom - top) * wy + 32768) >> 16);
            }
        }
    }
}
