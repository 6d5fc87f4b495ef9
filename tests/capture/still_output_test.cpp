// Delivering the still: file names (fixed, derived BMP, operator-entered and refused), JPEG and
// BMP files compared with the still by independent readers, the clipboard, failed writes.
#include "capture/still_output.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../platform/temp_folder.h"
#include "capture/enter_file_name.h"
#include "capture/file_naming.h"
#include "capture/still_processing.h"
#include "capture_fixture.h"
#include "image_oracles.h"
#include "support/recording_controls.h"

namespace {

// ---- Names -----------------------------------------------------------------------------------

TEST(FileNaming, OperatorNames)
{
    struct Case {
        std::string typed;
        FileNameCheck check;
        std::string name;
    };
    const Case cases[] = {
        {"smith", FileNameCheck::Accepted, "smith"},
        {"smith.jpg", FileNameCheck::Accepted, "smith"},
        {"my.photo.jpg", FileNameCheck::Accepted, "my.photo"},
        {"Anna Maria Dorin", FileNameCheck::Accepted, "Anna Maria Dorin"},
        {"M\xC3\xBCller", FileNameCheck::Accepted, "M\xC3\xBCller"},
        {std::string(251, 'a'), FileNameCheck::Accepted, std::string(251, 'a')},
        {std::string(251, 'a') + ".jpg", FileNameCheck::Accepted, std::string(251, 'a')},
        {"", FileNameCheck::Empty, ""},
        {std::string(252, 'a'), FileNameCheck::Refused, ""},
        {"../smith", FileNameCheck::Refused, ""},
        {"..", FileNameCheck::Refused, ""},
        {"x..y", FileNameCheck::Refused, ""},
        {"badges/smith", FileNameCheck::Refused, ""},
        {"/etc/passwd", FileNameCheck::Refused, ""},
        {"C:\\Windows\\smith", FileNameCheck::Refused, ""},
        {"smith\n", FileNameCheck::Refused, ""},
        {"tab\there", FileNameCheck::Refused, ""},
        {std::string("nul\0l", 5), FileNameCheck::Refused, ""},
        {"del\x7F", FileNameCheck::Refused, ""},
        {".jpg", FileNameCheck::Refused, ""},
        {".", FileNameCheck::Refused, ""},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(CheckOperatorFileName(c.typed, &name), c.check) << c.typed;
        if (c.check == FileNameCheck::Accepted)
            EXPECT_EQ(name, c.name) << c.typed;
        else
            EXPECT_EQ(name, "untouched") << c.typed;
    }
}

// The BMP name from the fixed name: its extension replaced, or ".BMP" added; a "." in a folder
// name is not an extension.
TEST(FileNaming, BmpNameFromTheFixedName)
{
    struct Case {
        const char* fixed;
        const char* bmp;
    };
    for (const Case c : {Case{"/stills/badge.JPG", "/stills/badge.BMP"},
                         Case{"/home/op/Pictures/Orbel Vistrel", "/home/op/Pictures/Orbel Vistrel.BMP"},
                         Case{"/stills.old/photo", "/stills.old/photo.BMP"}, Case{"a.b.c", "a.b.BMP"},
                         Case{"badge.", "badge.BMP"}, Case{"", ".BMP"}})
        EXPECT_EQ(BmpFileName(c.fixed), c.bmp) << c.fixed;
}

TEST(FileNaming, FolderOfChosenPathAndTypeTexts)
{
    EXPECT_EQ(FolderOfChosenPath("/media/Badges/Dorin Default.JPG"), "/media/Badges/");
    EXPECT_EQ(FolderOfChosenPath("/x"), "/");
    EXPECT_EQ(FolderOfChosenPath("Dorin Default.JPG"), "");
    EXPECT_STREQ(FileTypeText(0), "Clipboard");
    EXPECT_STREQ(FileTypeText(1), "JPG");
    EXPECT_STREQ(FileTypeText(2), "BMP");
    EXPECT_STREQ(FileTypeText(3), "Undefined");
    EXPECT_STREQ(FileTypeText(-1), "Undefined");
}

// The "Enter file Name" dialog's handler: the type text, OK with an empty name stays open
// silently, a refused name stays open with a message, a typed extension is dropped.
TEST(EnterFileNameDialog, OkAndItsRefusals)
{
    RecordingControls controls;
    RecordingNotifier notifier;
    for (const auto& [type, text] :
         {std::pair{0, "Clipboard"}, std::pair{1, "JPG"}, std::pair{2, "BMP"}, std::pair{5, "Undefined"}}) {
        EnterFileName dialog(controls, notifier);
        dialog.m_nFileType = type;
        dialog.m_strPath = "/badges/";
        EXPECT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(controls.Text(IDC_ENTER_FILE_TYPE), text);
        EXPECT_EQ(controls.Text(IDC_ENTER_PATH), "/badges/");
    }
    EnterFileName dialog(controls, notifier);
    dialog.OnInitDialog();
    controls.SetText(IDC_ENTER_FILE_NAME, "");
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_TRUE(notifier.messages.empty());
    controls.SetText(IDC_ENTER_FILE_NAME, "../../etc/cron.d/x");
    EXPECT_FALSE(dialog.OnOK());
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, REFUSED_FILE_NAME_TEXT);
    EXPECT_EQ(notifier.messages[0].caption, "Enter file Name");
    EXPECT_EQ(controls.focus, IDC_ENTER_FILE_NAME);
    controls.SetText(IDC_ENTER_FILE_NAME, "my.photo.jpg");
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_strFileName, "my.photo");
}

// ---- Output ----------------------------------------------------------------------------------

class NameDialog : public StillOutputHost {
public:
    std::string answer;  // "" = Cancel
    int asked = 0;
    bool AskFileName(const std::string&, int, std::string* name) override
    {
        ++asked;
        if (answer.empty())
            return false;
        *name = answer;
        return true;
    }
};

class StillOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.m_CompressionFactor = 10;
        state.m_Path = folder.Path() + "/";
        state.m_JpgFileName = folder / "Orbel Vistrel";
        NewStill();
    }
    void TearDown() override { FreeStill(state); }
    void NewStill()
    {
        MakePortrait(&state.m_StillBitmap, 376, 468);
        MakePortrait(&reference, 376, 468);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    StationState state;
    RecordingNotifier notifier;
    NameDialog dialog;
    ImageBitmap reference;  // the still's pixels, to compare the files with
    ~StillOutputTest() override { ImageFree(&reference); }
};

// The fixed name is written as it is (no extension added) as a JPEG of the still.
TEST_F(StillOutputTest, FixedJpgName)
{
    state.m_CaptureType = 1;
    EXPECT_GE(OutputStill(state, notifier, dialog), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Orbel Vistrel"}));
    DecodedImage decoded;
    ASSERT_TRUE(DecodeJpegFile(state.m_JpgFileName, &decoded));
    EXPECT_EQ(decoded.width, 376);
    EXPECT_EQ(decoded.height, 468);
    EXPECT_LT(MeanDifference(decoded, reference), 2.0);
    EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(notifier.messages.empty());
}

// BMP with a fixed name: the derived name, the still's exact pixels.
TEST_F(StillOutputTest, FixedBmpNames)
{
    state.m_CaptureType = 2;
    std::filesystem::create_directory(folder / "stills.old");
    struct Case {
        std::string fixed;
        std::string written;
    };
    for (const Case& c : {Case{"badge.JPG", "badge.BMP"}, Case{"Orbel Vistrel", "Orbel Vistrel.BMP"},
                          Case{"stills.old/photo", "stills.old/photo.BMP"}}) {
        state.m_JpgFileName = folder / c.fixed;
        EXPECT_GE(OutputStill(state, notifier, dialog), 1) << c.fixed;
        const QImage read = ReadWithQt(folder / c.written);
        ASSERT_EQ(read.size(), QSize(376, 468)) << c.written;
        EXPECT_EQ(read.pixel(200, 100),
                  qRgb(ColourRed(ImageGetPixel(reference, 100, 200)), ColourGreen(ImageGetPixel(reference, 100, 200)),
                       ColourBlue(ImageGetPixel(reference, 100, 200))));
        EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
        NewStill();
    }
    EXPECT_FALSE(FileExists(folder / "stills.BMP"));
}

// Operator-entered names: the folder directly in front, the extension by type, the name kept;
// Cancel writes nothing and says nothing but frees the still.
TEST_F(StillOutputTest, OperatorEnteredNames)
{
    state.m_SaveFileType = 1;
    for (const auto& [type, file] : {std::pair{1, "smith.JPG"}, std::pair{2, "smith.BMP"}}) {
        state.m_CaptureType = type;
        dialog.answer = "smith";
        EXPECT_GE(OutputStill(state, notifier, dialog), 1);
        EXPECT_EQ(state.m_UserFileName, file);
        EXPECT_TRUE(FileExists(folder / file));
        NewStill();
    }
    dialog.answer = "";
    const int asked = dialog.asked;
    EXPECT_EQ(OutputStill(state, notifier, dialog), 0);
    EXPECT_EQ(dialog.asked, asked + 1);
    EXPECT_EQ(state.m_UserFileName, "smith.BMP");  // the last one stays
    EXPECT_EQ(Files(), (std::vector<std::string>{"smith.BMP", "smith.JPG"}));
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
}

// Clipboard (type 0, or any type but 1 and 2): no file, no name dialog, the still on the
// clipboard.
TEST_F(StillOutputTest, ClipboardWritesNoFile)
{
    state.m_SaveFileType = 1;
    for (const int type : {0, 3, -1}) {
        state.m_CaptureType = type;
        QGuiApplication::clipboard()->clear();
        EXPECT_GE(OutputStill(state, notifier, dialog), 1);
        const QImage pasted = QGuiApplication::clipboard()->image();
        ASSERT_EQ(pasted.size(), QSize(376, 468)) << type;
        const ColourValue want = ImageGetPixel(reference, 300, 100);
        EXPECT_EQ(pasted.pixel(100, 300), qRgb(ColourRed(want), ColourGreen(want), ColourBlue(want)));
        EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
        NewStill();
    }
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(Files().empty());
}

// A failed write: the message of its type, nothing written anywhere, the still freed.
TEST_F(StillOutputTest, FailedWrites)
{
    for (const auto& [type, text] : {std::pair{1, "Error in JPG file save"}, std::pair{2, "Error in BMP file save"}}) {
        state.m_CaptureType = type;
        state.m_JpgFileName = folder / "missing/still.jpg";
        notifier.messages.clear();
        EXPECT_LT(OutputStill(state, notifier, dialog), 1);
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].text, text);
        EXPECT_EQ(notifier.messages[0].caption, "orbel-vistrel");
        EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
        NewStill();
    }
    state.m_CaptureType = 1;
    state.m_JpgFileName = "";
    notifier.messages.clear();
    EXPECT_LT(OutputStill(state, notifier, dialog), 1);
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(Files().empty());
}

// A destination given outside the settings (the headless command): exactly that name.
TEST_F(StillOutputTest, OutputToAGivenFile)
{
    EXPECT_GE(OutputStillTo(state, notifier, folder / "given.bmp", 2), 1);
    EXPECT_EQ(ReadWithQt(folder / "given.bmp").size(), QSize(376, 468));
    EXPECT_FALSE(ImageIsAllocated(state.m_StillBitmap));
}

}  // namespace
