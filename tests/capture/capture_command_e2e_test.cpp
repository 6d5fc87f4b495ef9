// orbel-vistrel-capture as a separate process on the virtual camera: the still it writes is the
// camera's portrait in the crop (checked with libjpeg and Qt's reader against the scene's known
// features), with and without flash, named by --output or by the settings; and its failures.
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../platform/temp_folder.h"
#include "support/child_process.h"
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

// With flash, to a BMP named by its extension: the face is there, and brighter than without when
// the subject stands nearer than the flash level is made for.
TEST_F(CaptureCommandTest, FlashStillAsBmp)
{
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "plain.bmp")}), 0) << process->Err();
    ASSERT_EQ(
        Run({"--camera=virtual:fps=0,flash-field=even,distance=3", "--flash", "--output=" + (folder / "flash.BMP")}), 0)
        << process->Err();
    QByteArray format;
    const DecodedImage plain = DecodedFromQt(ReadWithQt(folder / "plain.bmp", &format));
    EXPECT_EQ(format, "bmp");
    const DecodedImage flash = DecodedFromQt(ReadWithQt(folder / "flash.BMP"));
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

// Frames that are not whole never become a still: when every frame is bad the capture fails and
// nothing is written; when only some are, the next whole frame is the still (with flash too).
TEST_F(CaptureCommandTest, BadFramesNeverBecomeAStill)
{
    struct Case {
        const char* camera;
        bool flash;
        bool written;
    };
    const Case cases[] = {
        {"virtual:fps=0,corrupt=1", false, false},  {"virtual:fps=0,corrupt=1", true, false},
        {"virtual:fps=0,truncate=1", false, false}, {"virtual:fps=0,truncate=1", true, false},
        {"virtual:fps=0,unplug=1", false, false},   {"virtual:fps=0,corrupt=2", false, true},
        {"virtual:fps=0,corrupt=2", true, true},    {"virtual:fps=0,truncate=2", true, true},
    };
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "plain.bmp")}), 0) << process->Err();
    const QImage plain = ReadWithQt(folder / "plain.bmp");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + (c.flash ? " flash" : ""));
        const std::string still = folder / ("still" + std::to_string(++n) + ".bmp");
        std::vector<std::string> args = {std::string("--camera=") + c.camera, "--output=" + still};
        if (c.flash)
            args.push_back("--flash");
        const int code = Run(args);
        if (!c.written) {
            EXPECT_EQ(code, 1);
            EXPECT_NE(process->Err().find("Failure in Capture"), std::string::npos) << process->Err();
            EXPECT_FALSE(std::ifstream(still).good());
            continue;
        }
        ASSERT_EQ(code, 0) << process->Err();
        const QImage image = ReadWithQt(still);
        ExpectPortrait(DecodedFromQt(image), !c.flash);
        // Every row of a flash still is lit by the flash, not only the lines of one frame.
        const PortraitPoint face = InStill(PORTRAIT_FACE_CENTRE, 624, 468);
        const QColor plainFace = plain.pixelColor(static_cast<int>(face.x), static_cast<int>(face.y) + 60);
        const QColor face1 = image.pixelColor(static_cast<int>(face.x), static_cast<int>(face.y) + 60);
        const QColor face2 = image.pixelColor(static_cast<int>(face.x), static_cast<int>(face.y) + 61);
        if (c.flash) {
            EXPECT_GT(face1.lightness(), plainFace.lightness() + 10);
            EXPECT_GT(face2.lightness(), plainFace.lightness() + 10);
        }
    }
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

// A new account: the settings' default fixed name is "Orbel Vistrel.JPG" in the pictures folder,
// which the first still makes when it is missing; a name an administrator stored is used as
// stored, without an extension.
TEST_F(CaptureCommandTest, DefaultNameInAMissingPicturesFolder)
{
    const std::string pictures = folder / "home/Pictures";
    std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                           << "\"Capture Type\"=dword:00000001\n";
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{CAPTURE_EXE, "--registry=" + (folder / "registry.reg"), "--camera=virtual:fps=0"},
        std::vector<std::string>{"ORBEL_VISTREL_CAMERA=", "XDG_PICTURES_DIR=" + pictures}, folder / "default");
    ASSERT_EQ(process->Wait(60000), 0) << process->Err();
    EXPECT_EQ(process->Out(), pictures + "/Orbel Vistrel.JPG\n");
    DecodedImage image;
    ASSERT_TRUE(DecodeJpegFile(pictures + "/Orbel Vistrel.JPG", &image));
    ExpectPortrait(image);

    const std::string stored = folder / "home/Pictures/Orbel Vistrel";
    ASSERT_EQ(
        Run({"--camera=virtual:fps=0"}, "\"Capture Type\"=dword:00000001\n\"JPG File Name\"=\"" + stored + "\"\n"), 0)
        << process->Err();
    EXPECT_EQ(process->Out(), stored + "\n");
    EXPECT_TRUE(DecodeJpegFile(stored, &image));
}

// The output is replaced whole: a symbolic link planted at the name is replaced and its target
// untouched; with no room for the new still (a 4 KiB file size limit, writes failing as on a
// full disk) the previous still stays and the command fails.
TEST_F(CaptureCommandTest, OutputIsReplacedWholeOrNotAtAll)
{
    auto readBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string still = folder / "still.jpg";
    std::ofstream(folder / "victim") << "someone else's file";
    ASSERT_EQ(symlink((folder / "victim").c_str(), still.c_str()), 0);
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + still}), 0) << process->Err();
    EXPECT_EQ(readBytes(folder / "victim"), "someone else's file");
    DecodedImage image;
    ASSERT_TRUE(DecodeJpegFile(still, &image));
    const std::string previous = readBytes(still);

    // dash counts ulimit -f in 512-byte blocks; the ignored SIGXFSZ turns the limit into failing
    // writes instead of a killed process.
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$@\"", "sh", CAPTURE_EXE,
                                 "--registry=" + (folder / "registry.reg"), "--camera=virtual:fps=0",
                                 "--output=" + still},
        std::vector<std::string>{"ORBEL_VISTREL_CAMERA="}, folder / "full");
    EXPECT_EQ(process->Wait(60000), 1) << process->Err();
    EXPECT_NE(process->Err().find("Error in JPG file save"), std::string::npos) << process->Err();
    EXPECT_EQ(readBytes(still), previous);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Settings exported by regedit on Windows (version 5, UTF-16LE with a byte-order mark, CR LF)
// are read, and the defaults the load adds are written in the same format.
TEST_F(CaptureCommandTest, ReadsAVersion5UnicodeExport)
{
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\r\n"
                             "\"CropWidth\"=dword:00000178\r\n\"CropHeight\"=dword:000001d4\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : text)
        wide += std::string{c, '\0'};
    std::ofstream(folder / "registry.reg", std::ios::binary) << wide;
    ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / "still.jpg")}), 0) << process->Err();
    DecodedImage image;
    ASSERT_TRUE(DecodeJpegFile(folder / "still.jpg", &image));
    EXPECT_EQ(image.width, 376);
    EXPECT_EQ(image.height, 468);

    std::ifstream in(folder / "registry.reg", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    std::string narrow;
    for (size_t i = 2; i + 1 < saved.size(); i += 2) {
        EXPECT_EQ(saved[i + 1], '\0');
        narrow += saved[i];
    }
    EXPECT_EQ(narrow.rfind(text, 0), 0u) << narrow;
    EXPECT_NE(narrow.find("\"Brightness\"=dword:0000007c\r\n"), std::string::npos) << narrow;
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
        // What the settings store says of a value it cannot use names this program too.
        {"unusable value beside the clipboard setting",
         {"--camera=virtual:fps=0"},
         "\"Capture Type\"=dword:00000000\n\"Brightness\"=dword:00009999\n",
         1,
         "orbel-vistrel-capture: settings value \"Brightness\""},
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
        {"unsupported model",
         {"--camera=virtual:model=3,fps=0", "--output=" + (folder / "x.jpg")},
         "",
         2,
         "Camera not found"},
        {"unknown option", {"--shutter=5"}, "", 64, "unknown option: --shutter=5"},
        {"bad camera", {"--camera=virtual:model=x", "--output=" + (folder / "x.jpg")}, "", 64, "model"},
        // The camera an administrator stored in the settings, when neither the command line nor
        // the environment names one.
        {"stored camera not there",
         {"--output=" + (folder / "x.jpg")},
         "\"Camera\"=\"virtual:absent\"\n",
         1,
         "Failure to start device"},
        {"bad stored camera",
         {"--output=" + (folder / "x.jpg")},
         "\"Camera\"=\"v4l3\"\n",
         64,
         "settings value \"Camera\" in " + (folder / "registry.reg") + " cannot be used"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args, c.registry), c.code) << c.what;
        const std::string err = process->Err();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(process->Out().empty()) << c.what;
        // Every line names this program, and a usage error points to --help instead of printing it.
        EXPECT_EQ(err.find("orbel-vistrel:"), std::string::npos) << c.what << ": " << err;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 4) << c.what << ": " << err;
    }
    EXPECT_FALSE(std::ifstream(folder / "x.jpg").good());
}

// --output decides the file format by its extension, in any letter case, and the bytes are that
// format (as a reader that looks at the content finds): PNG holds exactly the still a BMP holds.
// Any other extension is a usage error that writes nothing.
TEST_F(CaptureCommandTest, OutputFormatFollowsTheExtension)
{
    struct Written {
        const char* name;
        QByteArray format;
        bool sameAsBmp;  // lossless: pixel for pixel the BMP's still
    };
    QImage reference;
    for (const Written& c : {Written{"still.Bmp", "bmp", true}, Written{"still.png", "png", true},
                             Written{"STILL.PNG", "png", true}, Written{"still.jpeg", "jpeg", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        ASSERT_EQ(Run({"--camera=virtual:fps=0", "--output=" + path}), 0) << process->Err();
        EXPECT_EQ(process->Out(), path + "\n");
        QByteArray format;
        const QImage image = ReadWithQt(path, &format);
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(image.size(), QSize(624, 468));
        if (reference.isNull())
            reference = image;
        if (c.sameAsBmp) {
            EXPECT_EQ(image, reference);
        }
    }
    DecodedImage decoded;  // and libjpeg-turbo reads the JPEG
    EXPECT_TRUE(DecodeJpegFile(folder / "still.jpeg", &decoded));

    for (const char* name : {"still.gif", "still", "still.png.txt", ".png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run({"--camera=virtual:fps=0", "--output=" + (folder / name)}), 64);
        EXPECT_NE(process->Err().find("the name must end in .jpg, .jpeg, .bmp or .png"), std::string::npos)
            << process->Err();
        EXPECT_TRUE(process->Out().empty());
        EXPECT_FALSE(std::filesystem::exists(folder / name));
    }
}

}  // namespace
