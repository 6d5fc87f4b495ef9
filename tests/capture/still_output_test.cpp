// Delivering the still: file names (fixed, derived BMP, operator-entered, refused and existing),
// JPEG and BMP files compared with the still by independent readers, the clipboard, failed writes
// and what the operator reads of them, the default folder.
#include "capture/still_output.h"
#include "support/still_parts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../platform/temp_folder.h"
#include "capture/enter_file_name.h"
#include "capture/file_naming.h"
#include "capture/still_processing.h"
#include "capture_fixture.h"
#include "image_oracles.h"
#include "station/settings_store.h"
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

TEST(FileNaming, FoldersFilesAndTypeTexts)
{
    EXPECT_EQ(FolderSetting("/media/Badges"), std::string("/media/Badges") + NATIVE_SEPARATOR);
    EXPECT_EQ(FolderSetting("/media/Badges/"), "/media/Badges/");
    EXPECT_EQ(FolderSetting("/"), "/");
    EXPECT_EQ(UserStillFileName("/media/Badges/", "smith", 1), "/media/Badges/smith.JPG");
    EXPECT_EQ(UserStillFileName("/media/Badges/", "smith", 2), "/media/Badges/smith.BMP");
    EXPECT_EQ(UserStillFileName("", "my.photo", 1), "my.photo.JPG");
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

// A name whose file is already in the folder (of the dialog's type; a link counts) is taken only
// when the operator answers "Replace"; Cancel keeps the dialog open with the name as typed.
TEST(EnterFileNameDialog, AsksBeforeReplacingAFile)
{
    TempFolder folder;
    std::ofstream(folder / "smith.JPG") << "a badge photo";
#ifdef _WIN32
    std::ofstream(folder / "linked.JPG") << "";  // Wine makes no symbolic links: a file stands in
#else
    std::filesystem::create_symlink(folder / "nowhere", folder / "linked.JPG");
#endif
    struct Case {
        int type;
        std::string typed;
        bool asked;        // the file exists
        bool replace;      // the operator's answer
        std::string file;  // named in the question
    };
    const Case cases[] = {
        {1, "smith.jpg", true, false, "smith.JPG"},
        {1, "smith", true, true, "smith.JPG"},
        {1, "linked", true, false, "linked.JPG"},
        {2, "smith", false, false, ""},
        {1, "jones", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RecordingControls controls;
        RecordingNotifier notifier;
        notifier.answer = c.replace;
        EnterFileName dialog(controls, notifier);
        dialog.m_nFileType = c.type;
        dialog.m_strPath = folder.Path() + "/";
        dialog.OnInitDialog();
        controls.SetText(IDC_ENTER_FILE_NAME, c.typed);
        const bool closes = dialog.OnOK();
        EXPECT_EQ(closes, !c.asked || c.replace);
        ASSERT_EQ(notifier.questions.size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(notifier.messages.empty());
        if (c.asked) {
            EXPECT_EQ(notifier.questions[0].text,
                      folder / c.file + "\nThis file already exists. Do you want to replace it?");
            EXPECT_EQ(notifier.questions[0].caption, "Enter file Name");
            EXPECT_EQ(notifier.questions[0].yes, "Replace");
        }
        if (!closes) {
            EXPECT_EQ(controls.Text(IDC_ENTER_FILE_NAME), c.typed);
            EXPECT_EQ(controls.focus, IDC_ENTER_FILE_NAME);
        }
    }
    EXPECT_EQ(ReadFileBytes(folder / "smith.JPG"), "a badge photo");  // the dialog itself writes nothing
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
        state.settings.capture.m_CompressionFactor = 10;
        state.settings.capture.m_Path = folder.Path() + "/";
        state.settings.capture.m_JpgFileName = folder / "Orbel Vistrel";
        NewStill();
    }
    void TearDown() override { FreeStill(StillOf(state)); }
    void NewStill()
    {
        MakePortrait(&state.still.m_StillBitmap, 376, 468);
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
    StationParts state;
    RecordingNotifier notifier;
    NameDialog dialog;
    ImageBitmap reference;  // the still's pixels, to compare the files with
    ~StillOutputTest() override { ImageFree(&reference); }
};

// The fixed name is written as it is (no extension added) as a JPEG of the still.
TEST_F(StillOutputTest, FixedJpgName)
{
    state.settings.capture.m_CaptureType = 1;
    EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok());
    EXPECT_EQ(Files(), (std::vector<std::string>{"Orbel Vistrel"}));
    DecodedImage decoded;
    ASSERT_TRUE(DecodeJpegFile(state.settings.capture.m_JpgFileName, &decoded));
    EXPECT_EQ(decoded.width, 376);
    EXPECT_EQ(decoded.height, 468);
    EXPECT_LT(MeanDifference(decoded, reference), 2.0);
    EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(notifier.messages.empty());
}

// BMP with a fixed name: the derived name, the still's exact pixels.
TEST_F(StillOutputTest, FixedBmpNames)
{
    state.settings.capture.m_CaptureType = 2;
    std::filesystem::create_directory(folder / "stills.old");
    struct Case {
        std::string fixed;
        std::string written;
    };
    for (const Case& c : {Case{"badge.JPG", "badge.BMP"}, Case{"Orbel Vistrel", "Orbel Vistrel.BMP"},
                          Case{"stills.old/photo", "stills.old/photo.BMP"}}) {
        state.settings.capture.m_JpgFileName = folder / c.fixed;
        EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok()) << c.fixed;
        const QImage read = ReadWithQt(folder / c.written);
        ASSERT_EQ(read.size(), QSize(376, 468)) << c.written;
        EXPECT_EQ(read.pixel(200, 100),
                  qRgb(ColourRed(ImageGetPixel(reference, 100, 200)), ColourGreen(ImageGetPixel(reference, 100, 200)),
                       ColourBlue(ImageGetPixel(reference, 100, 200))));
        EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
        NewStill();
    }
    EXPECT_FALSE(FileExists(folder / "stills.BMP"));
}

// Operator-entered names: the folder directly in front, the extension by type, the name kept;
// Cancel writes nothing and says nothing but frees the still.
TEST_F(StillOutputTest, OperatorEnteredNames)
{
    state.settings.capture.m_SaveFileType = 1;
    for (const auto& [type, file] : {std::pair{1, "smith.JPG"}, std::pair{2, "smith.BMP"}}) {
        state.settings.capture.m_CaptureType = type;
        dialog.answer = "smith";
        std::string deliveredTo;
        EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog, &deliveredTo).Ok());
        EXPECT_EQ(state.still.m_UserFileName, file);
        EXPECT_TRUE(FileExists(folder / file));
        EXPECT_EQ(deliveredTo, folder / file);
        NewStill();
    }
    dialog.answer = "";
    const int asked = dialog.asked;
    std::string deliveredTo = "untouched";
    EXPECT_EQ(OutputStill(StillOf(state), notifier, dialog, &deliveredTo).cause, Cause::Cancelled);
    EXPECT_EQ(deliveredTo, "untouched");
    EXPECT_EQ(dialog.asked, asked + 1);
    EXPECT_EQ(state.still.m_UserFileName, "smith.BMP");  // the last one stays
    EXPECT_EQ(Files(), (std::vector<std::string>{"smith.BMP", "smith.JPG"}));
    ASSERT_EQ(notifier.messages.size(), 1u);  // the operator learns the still went nowhere
    EXPECT_EQ(notifier.messages[0].text, "The still was not saved");
    EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
}

// Clipboard (type 0, or any type but 1 and 2): no file, no name dialog, the still on the
// clipboard.
TEST_F(StillOutputTest, ClipboardWritesNoFile)
{
    state.settings.capture.m_SaveFileType = 1;
    for (const int type : {0, 3, -1}) {
        state.settings.capture.m_CaptureType = type;
        QGuiApplication::clipboard()->clear();
        std::string deliveredTo = "untouched";
        EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog, &deliveredTo).Ok());
        EXPECT_EQ(deliveredTo, "");
        const QImage pasted = QGuiApplication::clipboard()->image();
        ASSERT_EQ(pasted.size(), QSize(376, 468)) << type;
        const ColourValue want = ImageGetPixel(reference, 300, 100);
        EXPECT_EQ(pasted.pixel(100, 300), qRgb(ColourRed(want), ColourGreen(want), ColourBlue(want)));
        EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
        NewStill();
    }
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(Files().empty());
}

// A failed write: the message of its type, then the file's path and the system's reason on lines
// of their own; nothing written anywhere (a missing folder that is not the default one is not
// made), the still freed.
TEST_F(StillOutputTest, FailedWrites)
{
    for (const auto& [type, text] : {std::pair{1, "Error in JPG file save"}, std::pair{2, "Error in BMP file save"}}) {
        state.settings.capture.m_CaptureType = type;
        state.settings.capture.m_JpgFileName = folder / "missing/still.jpg";
        const std::string file = type == 1 ? state.settings.capture.m_JpgFileName : folder / "missing/still.BMP";
        notifier.messages.clear();
        EXPECT_EQ(OutputStill(StillOf(state), notifier, dialog).cause, Cause::Io);
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].text, std::string(text) + "\n" + file + "\nNo such file or directory");
        EXPECT_EQ(notifier.messages[0].caption, "Orbel Vistrel");
        EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
        NewStill();
    }
    state.settings.capture.m_CaptureType = 1;
    state.settings.capture.m_JpgFileName = "";
    notifier.messages.clear();
    EXPECT_EQ(OutputStill(StillOf(state), notifier, dialog).cause, Cause::BadArgument);
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(Files().empty());
}

#ifndef _WIN32
// POSIX alone: a folder's permissions and a child process as another user; the XDG pictures
// folder; a file size limit, the umask and symbolic links (on Windows: tests/windows,
// whole_file_windows_test.cpp).
// A folder the station may not write to: the operator reads the path and "Permission denied".
// The write runs in a child process as a user other than the folder's owner (root writes
// anywhere, so a root run becomes "nobody" there).
TEST_F(StillOutputTest, ReadOnlyFolderSaysPathAndReason)
{
    std::filesystem::create_directory(folder / "locked");
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
    state.settings.capture.m_CaptureType = 1;
    state.settings.capture.m_JpgFileName = folder / "locked/still.JPG";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        OutputStill(StillOf(state), notifier, dialog);
        const std::string said = notifier.messages.size() == 1 ? notifier.messages[0].text : "";
        const bool written = write(pipeEnds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 3);
    }
    close(pipeEnds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(said, "Error in JPG file save\n" + (folder / "locked/still.JPG") + "\nPermission denied");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "locked"));
    chmod((folder / "locked").c_str(), 0755);
}

// The default fixed name goes to the default pictures folder, which is made when it is missing
// (a new account), as "Orbel Vistrel.JPG" and, for BMP, "Orbel Vistrel.BMP"; the files are read
// back by independent readers.
TEST_F(StillOutputTest, DefaultFolderIsMadeWhenMissing)
{
    const std::string pictures = folder / "home/Pictures";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    state.settings.capture.m_JpgFileName = DefaultJpgFileName();
    EXPECT_EQ(state.settings.capture.m_JpgFileName, pictures + "/Orbel Vistrel.JPG");
    state.settings.capture.m_CaptureType = 1;
    std::string deliveredTo;
    EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog, &deliveredTo).Ok());
    EXPECT_EQ(deliveredTo, pictures + "/Orbel Vistrel.JPG");
    DecodedImage decoded;
    EXPECT_TRUE(DecodeJpegFile(pictures + "/Orbel Vistrel.JPG", &decoded));
    std::filesystem::remove_all(folder / "home");
    NewStill();
    state.settings.capture.m_CaptureType = 2;
    EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok());
    EXPECT_EQ(ReadWithQt(pictures + "/Orbel Vistrel.BMP").size(), QSize(376, 468));
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_TRUE(notifier.messages.empty());
}

// Every still replaces its name whole: a symbolic link at the name is replaced (its target, a
// file of someone else, is untouched; a dangling link's target is not created), a write that
// runs out of room (a file size limit, as on a full disk) keeps the previous still and leaves
// no temporary file, and the new file has the permissions the umask gives. JPEG and BMP, fixed
// and operator-entered names alike.
TEST_F(StillOutputTest, FilesAreReplacedWholeOrNotAtAll)
{
    auto readBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto isLink = [](const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    std::filesystem::create_directory(folder / "other");
    const std::string victim = folder / "other/victim";
    struct Case {
        int type;
        int saveFileType;
        std::string answer;  // typed into the name dialog
        std::string name;    // as written in the folder
    };
    const std::string longest(251, 'n');  // the longest name the dialog takes
    const Case cases[] = {{1, 0, "", "fixed.JPG"},
                          {2, 0, "", "fixed.BMP"},
                          {1, 1, "smith", "smith.JPG"},
                          {2, 1, "smith", "smith.BMP"},
                          {1, 1, longest, longest + ".JPG"}};
    for (const Case& c : cases) {
        const std::string target = folder / c.name;
        state.settings.capture.m_CaptureType = c.type;
        state.settings.capture.m_SaveFileType = c.saveFileType;
        state.settings.capture.m_JpgFileName = folder / "fixed.JPG";
        dialog.answer = c.answer;
        notifier.messages.clear();

        // A link to another file: the name becomes the still, the other file keeps its bytes.
        std::ofstream(victim) << "someone else's file";
        std::filesystem::remove(target);
        std::filesystem::create_symlink(victim, target);
        EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok()) << c.name;
        EXPECT_FALSE(isLink(target)) << c.name;
        EXPECT_EQ(readBytes(victim), "someone else's file") << c.name;
        if (c.type == 1) {
            DecodedImage decoded;
            EXPECT_TRUE(DecodeJpegFile(target, &decoded)) << c.name;
        } else {
            EXPECT_EQ(ReadWithQt(target).size(), QSize(376, 468)) << c.name;
        }
        NewStill();

        // A dangling link: replaced, its target not created.
        std::filesystem::remove(target);
        std::filesystem::create_symlink(folder / "other/nowhere", target);
        EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok()) << c.name;
        EXPECT_FALSE(isLink(target)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder / "other/nowhere")) << c.name;
        NewStill();

        // No room for the new still (writes beyond 4 KiB fail, as on a full disk): the previous
        // still stays byte for byte, the operator is told, no temporary file is left.
        const std::string previous = readBytes(target);
        ASSERT_GT(previous.size(), 4096u) << c.name;
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const Status result = OutputStill(StillOf(state), notifier, dialog);
            _exit(result.cause == Cause::Io && notifier.messages.size() == 1 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": the write did not fail and say so";
        EXPECT_EQ(readBytes(target), previous) << c.name;

        // The umask decides the permissions, as for any new document.
        for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
            const mode_t saved = umask(mask);
            EXPECT_TRUE(OutputStill(StillOf(state), notifier, dialog).Ok()) << c.name;
            umask(saved);
            struct stat info {};
            ASSERT_EQ(stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << c.name;
            NewStill();
        }
        EXPECT_TRUE(notifier.messages.empty()) << c.name;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"fixed.BMP", "fixed.JPG", longest + ".JPG", "other", "smith.BMP",
                                                 "smith.JPG"}));
}

#endif

// A destination given outside the settings (the headless command): exactly that name.
TEST_F(StillOutputTest, OutputToAGivenFile)
{
    EXPECT_TRUE(OutputStillTo(StillOf(state), notifier, folder / "given.bmp", 2).Ok());
    EXPECT_EQ(ReadWithQt(folder / "given.bmp").size(), QSize(376, 468));
    EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
}

}  // namespace
