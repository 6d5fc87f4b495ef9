// The still's sharpening and colour rows against the plain routines they replaced: the unsharp
// mask that sharpened the whole frame before the crop, kept here as the reference, and the
// per-pixel colour copy and correction. Every table runs on each vector set the processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/still_parts.h"
#include "capture/still_processing.h"
#include "platform/imaging/imaging_filters.h"
#include "platform/imaging/imaging_kernel.h"
#include "station/station_constants.h"
#include "virtual_camera/portrait_scene.h"

namespace {

// ---- The reference ---------------------------------------------------------------------------

// The unsharp mask as the station first had it: scalar, in place, over the whole picture, with
// rolling rows of horizontal 1 2 1 sums.
void ReferenceSharpen(ImageBitmap* bitmap, int strength)
{
    const int width = bitmap->width;
    const int height = bitmap->height;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    std::vector<int> sums(3 * rowValues);
    auto horizontal = [width](const uint8_t* row, int* out) {
        const int last = (width - 1) * 3;
        for (int k = 0; k < 3; ++k) {
            const int right = width > 1 ? row[3 + k] : row[k];
            const int left = width > 1 ? row[last - 3 + k] : row[last + k];
            out[k] = 3 * row[k] + right;
            out[last + k] = 3 * row[last + k] + left;
        }
        for (int i = 3; i < last; ++i)
            out[i] = row[i - 3] + 2 * row[i] + row[i + 3];
    };
    const int amount = (strength * 256 + 250) / 500;
    int* above = sums.data();
    int* here = above + rowValues;
    int* below = here + rowValues;
    horizontal(ImageRow(*bitmap, 0), here);
    std::copy(here, here + rowValues, above);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = ImageRow(*bitmap, y);
        if (y + 1 < height)
            horizontal(ImageRow(*bitmap, y + 1), below);
        else
            std::copy(here, here + rowValues, below);
        for (size_t i = 0; i < rowValues; ++i) {
            const int blur16 = above[i] + 2 * here[i] + below[i];
            const int detail16 = row[i] * 16 - blur16;
            const int v = row[i] + ((detail16 * amount + 2048) >> 12);
            row[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        int* done = above;
        above = here;
        here = below;
        below = done;
    }
}

// ---- Pictures --------------------------------------------------------------------------------

// A device-independent bitmap of `width` x `height` (bottom-up unless `topDown`) and its header.
struct Dib {
    BitmapInfoHeader header;
    std::vector<uint8_t> bits;
    uint8_t* Pixel(int row, int column)
    {
        const int stride = ImageRowBytes(header.width);
        const int height = header.height < 0 ? -header.height : header.height;
        const int stored = header.height < 0 ? row : height - 1 - row;
        return &bits[static_cast<size_t>(stored) * stride + static_cast<size_t>(column) * 3];
    }
};

enum class Picture { Portrait, Checkers, Noise };
const char* Name(Picture p)
{
    return p == Picture::Portrait ? "portrait" : (p == Picture::Checkers ? "checkers" : "noise");
}

// The portrait with grain; checkers of black and white with each channel on its own phase (the
// largest details there are, clamped at both ends); or noise over the whole byte range.
Dib MakeDib(Picture picture, int width, int height, bool topDown = false)
{
    Dib d;
    d.header.width = width;
    d.header.height = topDown ? -height : height;
    d.header.bitCount = 24;
    d.bits.assign(static_cast<size_t>(ImageRowBytes(width)) * height, 0xEE);  // padding never read
    std::vector<uint8_t> rgb;
    if (picture == Picture::Portrait) {
        rgb.resize(static_cast<size_t>(width) * height * 3);
        RenderPortrait(rgb.data(), width, height, SceneView{});
    }
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                uint8_t v = 0;
                if (picture == Picture::Portrait) {
                    v = rgb[(static_cast<size_t>(y) * width + x) * 3 + 2 - k];
                } else if (picture == Picture::Checkers) {
                    v = ((x + y + k) & 1) != 0 ? 255 : 0;
                } else {
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<uint8_t>(seed >> 24);
                }
                d.Pixel(y, x)[k] = v;
            }
    return d;
}

// Runs `body` once per vector set the processor has, then goes back to the best one.
template <typename Body> void ForEachVectorSet(Body body)
{
    for (const ImageVectorSet set : {ImageVectorSet::Sse2, ImageVectorSet::Avx2}) {
        if (!ImageSelectVectorSet(set))
            continue;
        body(set == ImageVectorSet::Avx2 ? "AVX2" : "SSE2");
    }
    ImageSelectVectorSet(ImageVectorSet::Avx2);
}

// Counts the bytes of `got` that differ from `want` and the largest difference.
struct Difference {
    long differing = 0;
    int largest = 0;
    bool sameSize = true;
};
Difference Compare(const ImageBitmap& got, const ImageBitmap& want)
{
    Difference d;
    if (got.width != want.width || got.height != want.height) {
        d.sameSize = false;
        return d;
    }
    for (int y = 0; y < want.height; ++y)
        for (int i = 0; i < want.width * 3; ++i) {
            const int diff = std::abs(ImageRow(got, y)[i] - ImageRow(want, y)[i]);
            d.differing += diff != 0;
            d.largest = std::max(d.largest, diff);
        }
    return d;
}

struct Owned {
    ImageBitmap bitmap;
    Owned() = default;
    Owned(Owned&& other) noexcept : bitmap(other.bitmap) { other.bitmap = ImageBitmap{}; }
    Owned& operator=(Owned&&) = delete;
    ~Owned() { ImageFree(&bitmap); }
};

// ---- The still ---------------------------------------------------------------------------------

// ProcessStill against the reference pipeline (the whole frame copied and sharpened, then
// cropped; with flash the field stretched and cropped, then sharpened) at every "Sharpness"
// level, on crops that are centred, touch the frame's edges, are odd or one pixel wide or high,
// and on pictures with hard edges and extremes. Every byte is within 1; the count of bytes that
// differ at all is printed.
TEST(StillSharpening, ProcessStillMatchesTheReference)
{
    struct Crop {
        int width, height;
    };
    const Crop crops[] = {{624, 468}, {640, 480}, {639, 479}, {375, 401}, {1, 1},
                          {1, 480},   {640, 1},   {3, 2},     {17, 478}};
    // The reference pipeline's frames, made once: each level's sharpened frame (no flash), and
    // the flash frame's kept field stretched back over the whole frame (sharpened after the crop).
    struct Reference {
        Picture picture;
        Dib dib;
        std::vector<Owned> sharpened = std::vector<Owned>(4);
        Owned field;
    };
    std::vector<Reference> references;
    for (const Picture picture : {Picture::Portrait, Picture::Checkers, Picture::Noise}) {
        Reference& r = references.emplace_back(Reference{picture, MakeDib(picture, FRAME_WIDTH, FRAME_HEIGHT)});
        for (int level = 0; level < 4; ++level) {
            ASSERT_EQ(
                ImageCreateFromDib(&r.sharpened[level].bitmap, r.dib.header, r.dib.bits.data(), r.dib.bits.size()),
                IMAGE_SUCCESS);
            ReferenceSharpen(&r.sharpened[level].bitmap, SharpenStrength(level));
        }
        // The field choice itself is unchanged: the reference uses it as it is, uncropped.
        StationParts field;
        field.settings.capture.m_CropWidth = FRAME_WIDTH;
        field.settings.capture.m_CropHeight = FRAME_HEIGHT;
        ASSERT_EQ(ImageCreateFromDib(&field.still.m_StillBitmap, r.dib.header, r.dib.bits.data(), r.dib.bits.size()),
                  IMAGE_SUCCESS);
        const int chosen = SelectFlashField(StillOf(field));
        std::swap(field.still.m_StillBitmap, r.field.bitmap);
        ASSERT_EQ(chosen, IMAGE_SUCCESS);
    }
    // A copy of `from` cut to the crop.
    auto cut = [](const ImageBitmap& from, const Crop& crop, Owned* to) {
        ImageAllocate(&to->bitmap, from.width, from.height);
        for (int y = 0; y < from.height; ++y)
            std::copy_n(ImageRow(from, y), from.width * 3, ImageRow(to->bitmap, y));
        ImageTrim(&to->bitmap, CropLeftFor(crop.width), CropTopFor(crop.height), crop.width, crop.height);
    };

    long differing = 0;
    long compared = 0;
    ForEachVectorSet([&](const char* set) {
        for (Reference& r : references)
            for (const int flash : {0, 1})
                for (const Crop crop : crops)
                    for (const int level : {0, 1, 2, 3}) {
                        // The still takes a portrait with every crop, the other pictures with a few.
                        if (r.picture != Picture::Portrait && crop.width != 624 && crop.width != 639 && crop.width != 1)
                            continue;
                        const std::string what = std::string(set) + " " + Name(r.picture) + " flash " +
                                                 std::to_string(flash) + " " + std::to_string(crop.width) + "x" +
                                                 std::to_string(crop.height) + " level " + std::to_string(level);
                        StationParts s;
                        s.window.m_pCaptureBits = r.dib.bits.data();
                        s.window.m_CaptureBitmapInfo = r.dib.header;
                        s.settings.capture.m_FlashCapture = flash;
                        s.status.m_CameraHasFlash = 1;
                        s.settings.camera.m_Sharpness = level;
                        s.settings.capture.m_CropWidth = crop.width;
                        s.settings.capture.m_CropHeight = crop.height;
                        ASSERT_EQ(ProcessStill(StillOf(s)), IMAGE_SUCCESS) << what;

                        Owned want;
                        if (flash == 1) {
                            cut(r.field.bitmap, crop, &want);
                            ReferenceSharpen(&want.bitmap, SharpenStrength(level));
                        } else {
                            cut(r.sharpened[level].bitmap, crop, &want);
                        }
                        const Difference d = Compare(s.still.m_StillBitmap, want.bitmap);
                        ASSERT_TRUE(d.sameSize) << what;
                        EXPECT_LE(d.largest, 1) << what << ": " << d.differing << " bytes differ";
                        differing += d.differing;
                        compared += static_cast<long>(crop.width) * crop.height * 3;
                        // The uncorrected copy holds the still's own pixels.
                        bool copyMatches = true;
                        for (int y = 0; y < crop.height; ++y) {
                            const uint8_t* p = ImageRow(s.still.m_StillBitmap, y);
                            for (int x = 0; x < crop.width; ++x, p += 3)
                                copyMatches &= s.still.m_pStillPixels[static_cast<size_t>(y) * crop.width + x] ==
                                               MakeColour(p[2], p[1], p[0]);
                        }
                        EXPECT_TRUE(copyMatches) << what;
                        ReleaseStillPixels(StillOf(s));
                        FreeStill(StillOf(s));
                    }
    });
    std::printf("sharpened still bytes differing from the reference routine: %ld of %ld\n", differing, compared);
}

// ---- The toolkit -------------------------------------------------------------------------------

// Every rectangle of a small noisy picture (both row orders), sharpened straight from the bitmap,
// against the reference on the whole picture then trimmed; and ImageSharpen in place on whole
// pictures as narrow as one pixel and as wide as several vector steps.
TEST(StillSharpening, RectanglesAndWholePicturesMatchTheReference)
{
    constexpr int W = 21;
    constexpr int H = 6;
    ForEachVectorSet([](const char* set) {
        for (const bool topDown : {false, true}) {
            Dib dib = MakeDib(Picture::Noise, W, H, topDown);
            for (const int strength : {200, 250, 600, 900}) {
                Owned sharpened;
                ASSERT_EQ(ImageCreateFromDib(&sharpened.bitmap, dib.header, dib.bits.data(), dib.bits.size()),
                          IMAGE_SUCCESS);
                ReferenceSharpen(&sharpened.bitmap, strength);
                int worst = 0;
                for (int top = 0; top < H; ++top)
                    for (int height = 1; top + height <= H; ++height)
                        for (int left = 0; left < W; ++left)
                            for (int width = 1; left + width <= W; ++width) {
                                Owned got;
                                ASSERT_EQ(ImageCreateSharpenedFromDib(&got.bitmap, dib.header, dib.bits.data(),
                                                                      dib.bits.size(), left, top, width, height,
                                                                      strength),
                                          IMAGE_SUCCESS);
                                Owned want;
                                ImageCreateFromDib(&want.bitmap, dib.header, dib.bits.data(), dib.bits.size());
                                for (int y = 0; y < H; ++y)
                                    std::copy_n(ImageRow(sharpened.bitmap, y), W * 3, ImageRow(want.bitmap, y));
                                ImageTrim(&want.bitmap, left, top, width, height);
                                const Difference d = Compare(got.bitmap, want.bitmap);
                                ASSERT_TRUE(d.sameSize);
                                worst = std::max(worst, d.largest);
                                if (d.largest > 1)
                                    ADD_FAILURE() << set << " rectangle " << left << "," << top << " " << width << "x"
                                                  << height << " strength " << strength << ": " << d.differing
                                                  << " bytes differ, by up to " << d.largest;
                            }
                EXPECT_LE(worst, 1) << set << " strength " << strength;
            }
        }
        for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2},
                                            std::pair{6, 5}, std::pair{37, 4}, std::pair{640, 480}}) {
            for (const Picture picture : {Picture::Checkers, Picture::Noise, Picture::Portrait}) {
                Dib dib = MakeDib(picture, width, height);
                Owned got;
                Owned want;
                ImageCreateFromDib(&got.bitmap, dib.header, dib.bits.data(), dib.bits.size());
                ImageCreateFromDib(&want.bitmap, dib.header, dib.bits.data(), dib.bits.size());
                ASSERT_EQ(ImageSharpen(&got.bitmap, 900), IMAGE_SUCCESS);
                ReferenceSharpen(&want.bitmap, 900);
                const Difference d = Compare(got.bitmap, want.bitmap);
                EXPECT_LE(d.largest, 1) << set << " " << Name(picture) << " " << width << "x" << height << ": "
                                        << d.differing << " bytes differ";
            }
        }
    });
}

// Rectangles and bitmaps that cannot be sharpened: refused, and the record left empty.
TEST(StillSharpening, RefusedRectangles)
{
    Dib dib = MakeDib(Picture::Noise, 8, 4);
    struct Case {
        const char* what;
        int left, top, width, height, strength;
        size_t length;
    };
    const size_t whole = dib.bits.size();
    for (const Case c :
         {Case{"past the right", 1, 0, 8, 4, 200, whole}, Case{"past the bottom", 0, 1, 8, 4, 200, whole},
          Case{"negative left", -1, 0, 2, 2, 200, whole}, Case{"no width", 0, 0, 0, 2, 200, whole},
          Case{"strength too large", 0, 0, 2, 2, 1001, whole}, Case{"negative strength", 0, 0, 2, 2, -1, whole},
          Case{"bits too short", 0, 0, 2, 2, 200, whole - 1}}) {
        Owned o;
        EXPECT_EQ(ImageCreateSharpenedFromDib(&o.bitmap, dib.header, dib.bits.data(), c.length, c.left, c.top, c.width,
                                              c.height, c.strength),
                  IMAGE_INVALID)
            << c.what;
        EXPECT_FALSE(ImageIsAllocated(o.bitmap)) << c.what;
    }
}

// The colour rows against the per-pixel formula, for every length up to several vector steps and
// offsets across their range; nothing is written past the row.
TEST(StillSharpening, ColourRowsMatchThePlainLoop)
{
    ForEachVectorSet([](const char* set) {
        Dib dib = MakeDib(Picture::Noise, 64, 1);
        const uint8_t* bgr = dib.bits.data();
        for (int count = 1; count <= 64; ++count) {
            std::vector<ColourValue> colours(static_cast<size_t>(count) + 4, 0xDEADBEEF);
            ImageRowToColours(bgr, count, colours.data());
            for (int j = 0; j < count; ++j)
                ASSERT_EQ(colours[j], MakeColour(bgr[j * 3 + 2], bgr[j * 3 + 1], bgr[j * 3])) << set << " " << j;
            for (int j = count; j < count + 4; ++j)
                ASSERT_EQ(colours[j], 0xDEADBEEF) << set << " written past " << count;
            for (const auto& [red, blue] : {std::pair{0, 0}, std::pair{50, -50}, std::pair{-128, 127},
                                            std::pair{255, -255}, std::pair{-1, 1}, std::pair{400, -400}}) {
                std::vector<uint8_t> row(static_cast<size_t>(count) * 3 + 16, 0xA5);
                ImageColoursToRow(colours.data(), count, red, blue, row.data());
                for (int j = 0; j < count; ++j) {
                    const ColourValue v = colours[j];
                    const int r = std::clamp(ColourRed(v) + red, 0, 255);
                    const int b = std::clamp(ColourBlue(v) + blue, 0, 255);
                    ASSERT_EQ(row[j * 3], b) << set << " " << count << " " << j << " offsets " << red << "," << blue;
                    ASSERT_EQ(row[j * 3 + 1], ColourGreen(v)) << set << " " << j;
                    ASSERT_EQ(row[j * 3 + 2], r)
                        << set << " " << count << " " << j << " offsets " << red << "," << blue;
                }
                for (size_t i = static_cast<size_t>(count) * 3; i < row.size(); ++i)
                    ASSERT_EQ(row[i], 0xA5) << set << " written past " << count;
            }
        }
    });
}

}  // namespace
