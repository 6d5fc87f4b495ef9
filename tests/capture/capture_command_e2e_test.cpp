// orbel-vistrel-capture as a separate process on the virtual camera: the still it writes is the
// camera's portrait in the crop (checked with libjpeg and Qt's reader against the scene's known
// features), with and without flash, named by --output or by the settings; and its failures.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "../platform/temp_folder.h"
#include "child_process.h"
#include "image_oracles.h"
#include "virtual_camera/portrait_scene.h"

namespace {

class CaptureCommandTest : public ::testing::Test {
protected:
    // Runs the command with these settings in the registry file; its exit code.
    int Run(const std::vector<std::string>& args, const std::string& registryLines = "")
    {
        if (!registryLines.empty())
            std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                                   << registryLines;
        std::vector<std::string> argv = {CAPTURE_EXE, "--registry=" + (folder / "registry.reg")};
        argv.insert(argv.end(), args.begin(), args.end());
        process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"ORBEL_VISTREL_CAMERA="},
                                                 folder / ("run" + std::to_string(++runs)));
        return process->Wait(60000);
    }
    // Red, green, blue of picture pixel (x, y) of a decoded still.
    static const uint8_t* At(const DecodedImage& image, double x, double y)
    {
        return &image.rgb[(static_cast<size_t>(y + 0.5) * image.width + static_cast<size_t>(x + 0.5)) * 3];
    }
    // The portrait as the camera sees it at start (its home view, centred on the face, at zoom
    // 0), in still coordinates.
    static PortraitPoint InStill(PortraitPoint p, int cropWidth, int cropHeight)
    {
        SceneView home;
        home.centreX = PORTRAIT_FACE_CENTRE.x;
        home.centreY = PORTRAIT_FACE_CENTRE.y;
        const PortraitPoint frame = PortraitPointInPicture(home, 640, 480, p);
        return {frame.x - (640 - cropWidth) / 2, frame.y - (480 - cropHeight) / 2};
    }
    // The face: skin at its centre (its tone unless the flash washes it out), dark pupils, the
    // blue wall in the corner.
    void ExpectPortrait(const DecodedImage& image, bool skinTone = true)
    {
        const PortraitPoint face = InStill(PORTRAIT_FACE_CENTRE, image.width, image.height);
        const uint8_t* skin = At(image, face.x, face.y);
        if (skinTone) {
            EXPECT_GT(skin[0], skin[2] + 20) << "face centre is not skin";
        }
        for (const PortraitPoint eye : {PORTRAIT_LEFT_EYE, PORTRAIT_RIGHT_EYE}) {
            // The darkest pixel within 2 pixels of the pupil's centre (its radius is under 3).
            const PortraitPoint p = InStill(eye, image.width, image.height);
            int darkest = 765;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const uint8_t* q = At(image, p.x + dx, p.y + dy);
                    darkest = std::min(darkest, q[0] + q[1] + q[2]);
                }
            EXPECT_LT(darkest, (skin[0] + skin[1] + skin[2]) / 2) << "no pupil at " << p.x << "," << p.y;
        }
        const uint8_t* wall = At(image, 4, 4);
        EXPECT_GT(wall[2], wall[0]) << "the wall is blue";
        EXPECT_GT(skin[0] + skin[1] + skin[2], wall[0] + wall[1] + wall[2]) << "the face is lit";
    }

    TempFolder folder;
    std::unique_ptr<ChildProcess> process;
    int runs = 0;
};

// A JPEG of the face in the default crop, then in a 4/5 crop from the settings.
TEST_F(CaptureCommandTest, WritesThePortraitInTheCrop)
{
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "still.jpg")}), 0) << process->Err();
    EXPECT_EQ(process->Out(), (folder / "still.jpg") + "\n");
    DecodedImage image;
    ASSERT_TRUE(DecodeJpegFile(folder / "still.jpg", &image));
    EXPECT_EQ(image.width, 624);
    EXPECT_EQ(image.height, 468);
    ExpectPortrait(image);

    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "narrow.jpeg")},
                  "\"CropWidth\"=dword:00000178\n\"CropHeight\"=dword:000001d4\n"),
              0)
        << process->Err();
    ASSERT_TRUE(DecodeJpegFile(folder / "narrow.jpeg", &image));
    EXPECT_EQ(image.width, 376);
    EXPECT_EQ(image.height, 468);
    ExpectPortrait(image);
}

// With flash, to a BMP named by its extension: the face is there and brighter than without.
TEST_F(CaptureCommandTest, FlashStillAsBmp)
{
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "plain.bmp")}), 0) << process->Err();
    ASSERT_EQ(Run({"--camera=virtual:fps=0,flash-field=even", "--flash", "--output=" + (folder / "flash.BMP")}), 0)
        << process->Err();
    auto decode = [](const QImage& q) {
        DecodedImage d;
        d.width = q.width();
        d.height = q.height();
        const QImage rgb = q.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < d.height; ++y)
            d.rgb.insert(d.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + d.width * 3);
        return d;
    };
    QByteArray format;
    const DecodedImage plain = decode(ReadWithQt(folder / "plain.bmp", &format));
    EXPECT_EQ(format, "bmp");
    const DecodedImage flash = decode(ReadWithQt(folder / "flash.BMP"));
    ASSERT_EQ(flash.width, 624);
    ExpectPortrait(plain);
    ExpectPortrait(flash, false);
    const PortraitPoint face = InStill(PORTRAIT_FACE_CENTRE, 624, 468);
    auto sum = [&face](const DecodedImage& d) {
        const uint8_t* p = At(d, face.x, face.y + 60);
        return p[0] + p[1] + p[2];
    };
    EXPECT_GT(sum(flash), sum(plain));
}

// Without --output the settings name the file: BMP under the fixed name with its extension
// replaced.
TEST_F(CaptureCommandTest, SettingsNameTheFile)
{
    const std::string fixed = folder / "badge.JPG";
    ASSERT_EQ(Run({"--camera=virtual:fps=0"}, "\"Capture Type\"=dword:00000002\n\"JPG File Name\"=\"" + fixed + "\"\n"),
              0)
        << process->Err();
    EXPECT_EQ(process->Out(), (folder / "badge.BMP") + "\n");
    EXPECT_EQ(ReadWithQt(folder / "badge.BMP").size(), QSize(624, 468));
    EXPECT_FALSE(std::ifstream(fixed).good());
}

// Every failure: a message on standard error, a non-zero exit code, no file.
TEST_F(CaptureCommandTest, Failures)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string registry;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"clipboard setting",
         {"--camera=virtual:fps=0"},
         "\"Capture Type\"=dword:00000000\n",
         1,
         "sends stills to the clipboard; give --output=FILE"},
        {"operator names",
         {"--camera=virtual:fps=0"},
         "\"Capture Type\"=dword:00000001\n\"Save File Type\"=dword:00000001\n",
         1,
         "give --output=FILE"},
        {"missing folder",
         {"--camera=virtual:fps=0", "--output=" + (folder / "none/still.jpg")},
         "",
         1,
         "Error in JPG file save"},
        {"no camera", {"--camera=virtual:absent", "--output=" + (folder / "x.jpg")}, "", 1, "Failure to start device"},
        {"unknown option", {"--shutter=5"}, "", 2, "unknown option: --shutter=5"},
        {"bad camera", {"--camera=virtual:model=x", "--output=" + (folder / "x.jpg")}, "", 2, "model"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args, c.registry), c.code) << c.what;
        EXPECT_NE(process->Err().find(c.message), std::string::npos) << c.what << ": " << process->Err();
        EXPECT_TRUE(process->Out().empty()) << c.what;
    }
    EXPECT_FALSE(std::ifstream(folder / "x.jpg").good());
}

}  // namespace
