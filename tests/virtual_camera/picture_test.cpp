// What the picture settings do to the frames: iris, brightness, contrast, colour, the red and
// blue gains and the white-balance mode visibly change them; the tone table shapes them; an
// armed flash brightens one interlaced field of the next frame only. Also the scene sampler
// against the portrait's analytic renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "device_helpers.h"
#include "virtual_camera/picture_pipeline.h"
#include "virtual_camera/scene_sampler.h"

namespace {

using namespace vctest;
using namespace vcam;

struct Step {
    uint16_t code;
    int param1 = -1;
    int param2 = -1;
};

double LumaSpread(const Picture& p)
{
    const double mean = MeanLuma(p);
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            sum += (p.Luma(x, y) - mean) * (p.Luma(x, y) - mean);
    return std::sqrt(sum / (static_cast<double>(p.width) * p.height));
}

double Chroma(const Picture& p)
{
    double sum = 0;
    for (size_t i = 0; i < p.rgb.size(); i += 3)
        sum += std::abs(p.rgb[i] - p.rgb[i + 1]) + std::abs(p.rgb[i + 2] - p.rgb[i + 1]);
    return sum / (static_cast<double>(p.width) * p.height);
}

// Mean luma of the even (0, 2, ...) or odd rows.
double FieldLuma(const Picture& p, int parity)
{
    double sum = 0;
    for (int y = parity; y < p.height; y += 2)
        for (int x = 0; x < p.width; ++x)
            sum += p.Luma(x, y);
    return sum / (static_cast<double>(p.width) * (p.height / 2));
}

// The first frame after `steps`, packed (no compression noise) and small.
Picture FrameAfter(const std::vector<Step>& steps, const VirtualCameraOptions& options = {})
{
    Device d(options);
    d.Stream(160, 120, false);
    for (const Step& s : steps)
        d.Command(s.code, s.param1, s.param2);
    return d.Frame();
}

// Each case changes one setting and must move one measure of the picture by at least
// `amount` up or down, leave it within `amount`, or leave the picture exactly as it was.
TEST(VirtualCameraPicture, SettingsVisiblyChangeThePicture)
{
    using Measure = std::function<double(const Picture&)>;
    const Measure luma = MeanLuma;
    const Measure spread = LumaSpread;
    const Measure chroma = Chroma;
    const Measure red = [](const Picture& p) { return MeanChannel(p, 0); };
    const Measure green = [](const Picture& p) { return MeanChannel(p, 1); };
    const Measure blue = [](const Picture& p) { return MeanChannel(p, 2); };
    enum Expect { UP, DOWN, ABOUT_SAME, IDENTICAL };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Measure measure;
        Expect expect;
        double amount;
    };
    const std::vector<Case> cases = {
        {"iris brighter", {{CMD_BRIGHTER}, {CMD_BRIGHTER}, {CMD_BRIGHTER}, {CMD_BRIGHTER}}, luma, UP, 20},
        {"iris darker", {{CMD_DARKER}, {CMD_DARKER}, {CMD_DARKER}, {CMD_DARKER}}, luma, DOWN, 15},
        {"legacy iris", {{CMD_IRIS_MANUAL}, {CMD_BRIGHTER_LEGACY}, {CMD_BRIGHTER_LEGACY}}, luma, UP, 10},
        {"brightness up", {{CMD_SET_BRIGHTNESS, 200}}, luma, UP, 25},
        {"brightness down", {{CMD_SET_BRIGHTNESS, 40}}, luma, DOWN, 25},
        {"contrast up", {{CMD_SET_CONTRAST, 128}}, spread, UP, 15},
        {"contrast down", {{CMD_SET_CONTRAST, 20}}, spread, DOWN, 15},
        {"colour off", {{CMD_SET_COLOR, 0}}, chroma, DOWN, 25},
        {"colour up", {{CMD_SET_COLOR, 160}}, chroma, UP, 25},
        {"manual red gain", {{CMD_WHITE_MANUAL}, {CMD_SET_RED, 220}}, red, UP, 20},
        {"manual red gain, green", {{CMD_WHITE_MANUAL}, {CMD_SET_RED, 220}}, green, ABOUT_SAME, 2},
        {"manual blue gain", {{CMD_WHITE_MANUAL}, {CMD_SET_BLUE, -1, 60}}, blue, DOWN, 25},
        {"automatic ignores gains", {{CMD_SET_RED, 220}, {CMD_SET_BLUE, -1, 60}}, red, IDENTICAL, 0},
        {"back to automatic", {{CMD_WHITE_MANUAL}, {CMD_SET_RED, 220}, {CMD_WHITE_AUTO}}, red, IDENTICAL, 0},
        {"manual at neutral gains", {{CMD_WHITE_MANUAL}}, blue, IDENTICAL, 0},
        {"aperture", {{CMD_SET_APERTURE, 0x90}}, luma, IDENTICAL, 0},
        {"focus", {{CMD_FOCUS_MANUAL}}, luma, IDENTICAL, 0},
    };
    const Picture baseline = FrameAfter({});
    for (const Case& c : cases) {
        const Picture p = FrameAfter(c.steps);
        const double change = c.measure(p) - c.measure(baseline);
        switch (c.expect) {
        case UP:
            EXPECT_GE(change, c.amount) << c.what;
            break;
        case DOWN:
            EXPECT_LE(change, -c.amount) << c.what;
            break;
        case ABOUT_SAME:
            EXPECT_NEAR(change, 0.0, c.amount) << c.what;
            break;
        case IDENTICAL:
            EXPECT_EQ(p.rgb, baseline.rgb) << c.what;
            break;
        }
    }
}

// The tone table the station writes shapes the picture: an identity table shows the sensor's
// linear light (darker mid-tones), an inverted one a negative.
TEST(VirtualCameraPicture, ToneTableShapesThePicture)
{
    Device d;
    d.Stream(160, 120, false);
    const Picture natural = d.Frame();
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_TONE_TABLE, identity)), 0);
    const Picture linear = d.Frame();
    EXPECT_LT(MeanLuma(linear), MeanLuma(natural) - 15);

    std::vector<uint8_t> inverted(256);
    for (int i = 0; i < 256; ++i)
        inverted[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_TONE_TABLE, inverted)), 0);
    const Picture negative = d.Frame();
    EXPECT_NEAR(MeanLuma(negative), 255 - MeanLuma(linear), 3.0);
}

// An armed flash at the level made for the subject's distance (level 17, "4 Feet", on the
// default model and scene): the next frame is exposed for the flash, one field (odd rows by
// default) about as bright as the live picture, the other, which catches a fifth of the flash,
// much darker, as the station's field choice at (row 100, column 320) sees it; the frame after
// it is normal again.
TEST(VirtualCameraPicture, FlashBrightensOneFieldOfTheNextFrame)
{
    for (const bool odd : {true, false}) {
        Device d(VirtualCameraOptions{.brighterFieldOdd = odd});
        d.Stream(640, 480);
        const Picture before = d.Frame();
        d.Command(CMD_FLASH_LEVEL_FIRST + 17);
        d.Command(CMD_FLASH_ARM);
        EXPECT_TRUE(d.camera.FlashArmed());
        const Picture flash = d.Frame();
        EXPECT_FALSE(d.camera.FlashArmed()) << "the flash is spent";
        const Picture after = d.Frame();

        const int bright = odd ? 1 : 0;
        EXPECT_GT(FieldLuma(flash, bright), FieldLuma(flash, 1 - bright) + 25) << "odd " << odd;
        EXPECT_NEAR(FieldLuma(flash, bright), FieldLuma(before, bright), 8.0) << "a good flash exposure";
        EXPECT_NEAR(FieldLuma(after, 0), FieldLuma(after, 1), 1.5);
        EXPECT_NEAR(MeanLuma(after), MeanLuma(before), 1.0);

        auto sum = [&flash](int row) {
            const uint8_t* p = flash.At(320, row);
            return p[0] + p[1] + p[2];
        };
        EXPECT_EQ(sum(100) < sum(101), odd) << "the station keeps the brighter field";
    }
}

// The flash field grows with the level, from far darker than the live picture (a level made for
// a few inches, the subject at 4 feet) to far brighter (one made for 18 to 20 feet).
TEST(VirtualCameraPicture, FlashLevelScalesTheFlashAndDisarmCancelsIt)
{
    auto flashField = [](std::vector<Step> steps) {
        steps.push_back({CMD_FLASH_ARM});
        return FieldLuma(FrameAfter(steps), 1);
    };
    const double level0 = flashField({{CMD_FLASH_LEVEL_FIRST}});
    const double level16 = flashField({{CMD_FLASH_LEVEL_FIRST + 16}});
    const double level32 = flashField({{CMD_FLASH_LEVEL_LAST}});
    const double none = FieldLuma(FrameAfter({}), 1);
    EXPECT_LT(level0, none - 40);
    EXPECT_GT(level16, level0 + 40);
    EXPECT_GT(level32, level16 + 10);
    EXPECT_GT(level32, none + 10);

    EXPECT_EQ(FrameAfter({{CMD_FLASH_ARM}, {CMD_FLASH_DISARM}}).rgb, FrameAfter({}).rgb);
}

// Flash gains of about 210 and 155 (what the station programs for a flash still) bring the
// cool flash light back to neutral: at the level made for the subject the flash field's colour
// balance is close to the normal picture's.
TEST(VirtualCameraPicture, FlashGainsNeutraliseTheFlashLight)
{
    const Picture normal = FrameAfter({});
    const Picture flash = FrameAfter({{CMD_WHITE_MANUAL},
                                      {CMD_SET_RED, 210},
                                      {CMD_SET_BLUE, -1, 155},
                                      {CMD_FLASH_LEVEL_FIRST + 17},
                                      {CMD_FLASH_ARM}});
    auto ratio = [](const Picture& p, int c) {
        double channel = 0;
        double green = 0;
        for (int y = 1; y < p.height; y += 2)
            for (int x = 0; x < p.width; ++x) {
                channel += p.At(x, y)[c];
                green += p.At(x, y)[1];
            }
        return channel / green;
    };
    EXPECT_NEAR(ratio(flash, 0), ratio(normal, 0), 0.08);
    EXPECT_NEAR(ratio(flash, 2), ratio(normal, 2), 0.08);
}

// Sampling the canvas pyramid gives the analytic picture: exactly where the picture's pixels
// fall on canvas pixels, closely elsewhere.
TEST(VirtualCameraPicture, SamplerMatchesTheAnalyticPortrait)
{
    struct Case {
        SceneView view;
        int width;
        int height;
        double maxMeanDifference;
        int maxDifference;
    };
    const Case cases[] = {
        // 200 pixels per unit with pixel centres on level 2's (left edge 500 pixels in).
        {{0.1, -0.2, 1.6, 0.0f, 0}, 320, 240, 0.05, 2},
        {{-0.9, 0.3, 0.4, 0.0f, 0}, 160, 120, 0.05, 2},
        {{0.0123, -0.0456, 2.345, 0.0f, 0}, 320, 240, 2.0, 255},
        {{0.0, -0.06, 0.05, 0.0f, 0}, 64, 48, 2.0, 255},  // finer than the finest level
    };
    SceneSampler sampler;
    for (const Case& c : cases) {
        std::vector<uint8_t> sampled(static_cast<size_t>(c.width) * c.height * 3);
        std::vector<uint8_t> analytic(sampled.size());
        sampler.Sample(c.view, c.width, c.height, sampled.data());
        RenderPortrait(analytic.data(), c.width, c.height, c.view);
        double sum = 0;
        int worst = 0;
        for (size_t i = 0; i < sampled.size(); ++i) {
            const int difference = std::abs(sampled[i] - analytic[i]);
            sum += difference;
            worst = std::max(worst, difference);
        }
        EXPECT_LE(sum / sampled.size(), c.maxMeanDifference) << "field " << c.view.fieldWidth;
        EXPECT_LE(worst, c.maxDifference) << "field " << c.view.fieldWidth;
    }

    // Views that are not numbers give mid-grey; far outside the canvas the edge repeats.
    std::vector<uint8_t> grey(8 * 6 * 3);
    sampler.Sample({NAN, 0.0, 1.0, 0.0f, 0}, 8, 6, grey.data());
    EXPECT_EQ(grey, std::vector<uint8_t>(grey.size(), 128));
    sampler.Sample({0.0, 0.0, -1.0, 0.0f, 0}, 8, 6, grey.data());
    EXPECT_EQ(grey, std::vector<uint8_t>(grey.size(), 128));
    sampler.Sample({1e9, -1e9, 1e-9, 0.0f, 0}, 8, 6, grey.data());
}

// The grain: each value moves by at most its amplitude from the picture without grain, as
// often up as down, and is clamped at black and white (a saturated picture has both).
TEST(VirtualCameraPicture, GrainStaysWithinItsAmplitudeAndClamps)
{
    constexpr int W = 250;  // not a multiple of the 16 values done at once
    constexpr int H = 40;
    constexpr float AMPLITUDE = 12.0f;
    uint8_t tone[256];
    BuildPowerOnToneTable(tone);
    PictureSettings vivid;
    vivid.colour = 255;
    vivid.contrast = CONTRAST_NEUTRAL * 2;
    std::vector<uint8_t> scene(W * H * 3);
    SceneSampler().Sample({0.0, -0.06, 1.2, 0.0f, 0}, W, H, scene.data());
    std::vector<uint8_t> plain = scene;
    std::vector<uint8_t> grainy = scene;
    PicturePipeline pipeline;
    pipeline.Configure(vivid, tone, FlashExposure(), 0.0f, 5);
    pipeline.Run(plain.data(), W, H);
    pipeline.Configure(vivid, tone, FlashExposure(), AMPLITUDE, 5);
    pipeline.Run(grainy.data(), W, H, true);
    int up = 0, down = 0, black = 0, white = 0, worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const int d = grainy[i] - plain[i];
        worst = std::max(worst, std::abs(d));
        up += d > 0;
        down += d < 0;
        black += plain[i] == 0;
        white += plain[i] == 255;
        if (plain[i] == 0)
            EXPECT_GE(d, 0) << i;
        if (plain[i] == 255)
            EXPECT_LE(d, 0) << i;
    }
    EXPECT_LE(worst, static_cast<int>(AMPLITUDE));
    EXPECT_GE(worst, static_cast<int>(AMPLITUDE) - 1);
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_NEAR(static_cast<double>(up) / (up + down), 0.5, 0.05);
}

// A camera standing still: the sampler copies the view it was asked for last time and says so,
// and the pipeline then only adds the new frame's grain. Each frame of a sequence on one sampler
// and pipeline (views, settings and grain changing or not) is the frame a new sampler and
// pipeline make of it.
TEST(VirtualCameraPicture, AStillSceneGivesTheFramesANewOneWould)
{
    constexpr int W = 96;
    constexpr int H = 72;
    uint8_t tone[256];
    BuildPowerOnToneTable(tone);
    PictureSettings brighter;
    brighter.brightness = BRIGHTNESS_NEUTRAL + 40;
    PictureSettings paler = brighter;
    paler.colour = COLOUR_NEUTRAL / 2;
    const SceneView home{0.0, -0.06, 1.6, 3.0f, 0};
    const SceneView panned{0.1, -0.06, 1.6, 3.0f, 0};
    struct Frame {
        SceneView view;
        PictureSettings settings;
        uint32_t seed;
        bool sameScene;  // what the sampler is to say
    };
    const Frame frames[] = {
        {home, {}, 1, false},      {home, {}, 2, true},      {home, brighter, 3, true}, {home, paler, 4, true},
        {panned, paler, 5, false}, {panned, paler, 6, true}, {panned, paler, 6, true},  {home, paler, 7, false},
    };
    SceneSampler sampler;
    PicturePipeline pipeline;
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << ++n);
        std::vector<uint8_t> rgb(W * H * 3);
        EXPECT_EQ(sampler.Sample(f.view, W, H, rgb.data()), f.sameScene);
        pipeline.Configure(f.settings, tone, FlashExposure(), f.view.grain, f.seed);
        pipeline.Run(rgb.data(), W, H, f.sameScene);

        SceneSampler newSampler;
        PicturePipeline newPipeline;
        std::vector<uint8_t> expected(rgb.size());
        EXPECT_FALSE(newSampler.Sample(f.view, W, H, expected.data()));
        newPipeline.Configure(f.settings, tone, FlashExposure(), f.view.grain, f.seed);
        newPipeline.Run(expected.data(), W, H);
        EXPECT_EQ(rgb, expected);
    }
}

}  // namespace
