// The virtual camera's option text: good texts give the settings they name, bad ones a
// one-line message and no change.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "virtual_camera/camera_options.h"
#include "virtual_camera/virtual_camera.h"

namespace {

// These tests feed option texts to the parser and compare the resulting settings, then build
// cameras from a text and from a hand-filled structure. The parser starts from the defaults,
// applies comma-separated items from left to right, and writes to the caller's structure only when
// the whole text is good. The factory passes a parse failure on as a null camera with a message.
// The camera's constructor limits values itself, because options built in code never pass through
// the parser.
TEST(VirtualCameraOptions, GoodTexts)
{
    using O = VirtualCameraOptions;
    // The expected value is a full set of options, so settings that a text does not name are
    // checked to be at their defaults.
    struct Case {
        const char* text;
        O expected;
    };
    // The prefix may be left out, and a repeated key takes its last value. Distances are stored in
    // tenths, so 2.5 becomes 25 and 7 becomes 70. Several rows sit exactly on a limit, such as
    // 4096, fps 1000 and distance 0.2. Designated initialisers must follow the order in which the
    // members are declared.
    const Case cases[] = {
        {"virtual", O{}},
        {"virtual:", O{}},
        {"", O{}},
        {"virtual:model=4,sensor=1280x1024,fps=0,unplug=300",
         O{.model = 4, .sensorWidth = 1280, .sensorHeight = 1024, .unplugAt = 300}},
        {"model=64", O{.model = 64}},
        {"virtual:fps=30,flash-field=even", O{.fps = 30, .brighterFieldOdd = false}},
        {"flash-field=odd", O{}},
        {"virtual:absent,busy,noinfo,never-ready,no-autofocus",
         O{.absent = true, .busy = true, .noInfo = true, .neverReady = true, .noAutofocus = true}},
        {"corrupt=5,truncate=7", O{.corruptEvery = 5, .truncateEvery = 7}},
        {"unplug=30,replug=2000", O{.unplugAt = 30, .replugAfterMs = 2000}},
        {"model=2,model=13", O{.model = 13}},
        {"sensor=2x2", O{.sensorWidth = 2, .sensorHeight = 2}},
        {"sensor=4096x4096,model=0,fps=1000", O{.model = 0, .sensorWidth = 4096, .sensorHeight = 4096, .fps = 1000}},
        {"unplug=1000000000", O{.unplugAt = 1000000000}},
        {"distance=2.5", O{.subjectTenthsFoot = 25}},
        {"distance=30,distance=0.2", O{.subjectTenthsFoot = 2}},
        {"distance=7", O{.subjectTenthsFoot = 70}},
    };
    for (const Case& c : cases) {
        VirtualCameraOptions o;
        o.model = 99;  // overwritten from the defaults
        std::string error = "untouched";
        ASSERT_TRUE(ParseVirtualCameraOptions(c.text, &o, &error)) << c.text << ": " << error;
        // Fields are compared one by one, so a failure shows which setting is wrong. A new option
        // needs its own line here, or it goes unchecked.
        const O& e = c.expected;
        EXPECT_EQ(o.model, e.model) << c.text;
        EXPECT_EQ(o.sensorWidth, e.sensorWidth) << c.text;
        EXPECT_EQ(o.sensorHeight, e.sensorHeight) << c.text;
        EXPECT_EQ(o.fps, e.fps) << c.text;
        EXPECT_EQ(o.brighterFieldOdd, e.brighterFieldOdd) << c.text;
        EXPECT_EQ(o.absent, e.absent) << c.text;
        EXPECT_EQ(o.busy, e.busy) << c.text;
        EXPECT_EQ(o.noInfo, e.noInfo) << c.text;
        EXPECT_EQ(o.neverReady, e.neverReady) << c.text;
        EXPECT_EQ(o.noAutofocus, e.noAutofocus) << c.text;
        EXPECT_EQ(o.unplugAt, e.unplugAt) << c.text;
        EXPECT_EQ(o.corruptEvery, e.corruptEvery) << c.text;
        EXPECT_EQ(o.truncateEvery, e.truncateEvery) << c.text;
        EXPECT_EQ(o.replugAfterMs, e.replugAfterMs) << c.text;
        EXPECT_EQ(o.subjectTenthsFoot, e.subjectTenthsFoot) << c.text;
    }
}

TEST(VirtualCameraOptions, BadTextsAreRefusedWithOneLine)
{
    // The elements are std::string because one text holds a zero byte: its length of 16 counts the
    // 15 visible characters and the zero. As a plain C string it would end early and read as a
    // good text. Others lie just past a limit, such as 4097, 1001 and 30.1, or break the syntax
    // with an empty item, a space or a capital letter.
    const std::string cases[] = {
        "usb",
        "virtual:model",
        "virtual:model=",
        "virtual:model=-1",
        "virtual:model=+4",
        "virtual:model=65536",
        "virtual:model=4x",
        "virtual:model=99999999999999999999",
        "virtual:sensor=640",
        "virtual:sensor=640x",
        "virtual:sensor=x480",
        "virtual:sensor=1x480",
        "virtual:sensor=4097x480",
        "virtual:sensor=640x480x2",
        "virtual:sensor=640X480",
        "virtual:fps=1001",
        "virtual:flash-field=both",
        "virtual:flash-field",
        "virtual:absent=1",
        "virtual:busy=",
        "virtual:unplug=1000000001",
        "virtual:corrupt=-3",
        "virtual:truncate=",
        "virtual:distance=0.1",
        "virtual:distance=30.1",
        "virtual:distance=2.55",
        "virtual:distance=2.",
        "virtual:distance=.5",
        "virtual:distance=-1",
        "virtual:distance",
        "virtual:model=4,",
        "virtual:,model=4",
        "virtual:model=4,,fps=0",
        "virtual:Model=4",
        "virtual: model=4",
        "virtual:model=4\nfps=0",
        "virtual:virtual",
        "virtual::",
        std::string("virtual:model=4\0", 16),
        std::string(500, 'x'),
    };
    for (const std::string& text : cases) {
        VirtualCameraOptions o;
        // 77 occurs in none of the texts, so any write to the structure would show. This matters
        // for "virtual:model=4,", where a good item comes before the error.
        o.model = 77;
        std::string error;
        EXPECT_FALSE(ParseVirtualCameraOptions(text, &o, &error)) << text;
        EXPECT_EQ(o.model, 77) << "unchanged: " << text;
        EXPECT_FALSE(error.empty()) << text;
        // One of the texts contains a line break, so a message that quotes its input must not
        // carry the break along.
        EXPECT_EQ(error.find('\n'), std::string::npos) << text;
        // The 500-character text makes this bound bite: a message cannot repeat its input in full.
        EXPECT_LT(error.size(), 120u) << text;
        // Both pointers may be null for a bad text; the refusal then comes back only as the return
        // value.
        EXPECT_FALSE(ParseVirtualCameraOptions(text, nullptr, nullptr)) << "no error pointer: " << text;
    }
}

TEST(VirtualCameraOptions, FactoryBuildsTheCameraTheTextNames)
{
    // Declared before the camera so that it is destroyed after it, since the camera keeps time by
    // this object.
    VirtualClock clock;
    std::string error;
    const auto camera = CreateVirtualCamera("virtual:model=13,sensor=1280x1024", clock, &error);
    ASSERT_NE(camera, nullptr) << error;
    EXPECT_EQ(camera->Options().model, 13);
    // Registers 33 and 34 hold the sensor's width and height as soon as the camera is built,
    // before any open.
    EXPECT_EQ(camera->Register(33), 1280);
    EXPECT_EQ(camera->Register(34), 1024);
    EXPECT_EQ(CreateVirtualCamera("virtual:sensor=big", clock, &error), nullptr);
    // The message has to name the option at fault, not merely report a failure.
    EXPECT_NE(error.find("sensor"), std::string::npos) << error;
}

// Options built in code rather than parsed are brought into their limits.
TEST(VirtualCameraOptions, OutOfRangeOptionsAreLimited)
{
    VirtualClock clock;
    // Each value lies outside its range: negative numbers rise to 0, a width of 0 rises to the
    // sensor minimum, and a height of 100000 drops to the maximum.
    VirtualCamera camera(
        VirtualCameraOptions{
            .model = -5, .sensorWidth = 0, .sensorHeight = 100000, .fps = -1, .unplugAt = -2, .corruptEvery = -1},
        clock);
    // Options() reports the limited values, not those passed in, so later readers see what the
    // camera really uses.
    EXPECT_EQ(camera.Options().model, 0);
    EXPECT_EQ(camera.Register(33), VIRTUAL_SENSOR_MIN);
    EXPECT_EQ(camera.Register(34), VIRTUAL_SENSOR_MAX);
    EXPECT_EQ(camera.Options().fps, 0);
    EXPECT_EQ(camera.Options().unplugAt, 0);
    EXPECT_EQ(camera.Options().corruptEvery, 0);
}

}  // namespace
