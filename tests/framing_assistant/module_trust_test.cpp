// The face detector module and the landmark model are taken only from places no other user can
// change: the rules for one step of a path, for a station run by a user and by root; code planted
// in a folder its group or everyone may write never runs (it would leave a mark); and a module or
// model that is cut short turns the assistant off with a line, in a child process that must not
// crash.
#include "framing_assistant/framing_platform.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "framing_assistant/face_detector.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned USER = 1000;
constexpr unsigned OTHER_USER = 1001;
constexpr unsigned ROOT = 0;
// A user id no account here has.
constexpr unsigned STRANGER = 4242;
// Real time a child that loads a module and a model may take at most.
constexpr int CHILD_TIMEOUT_MS = 60000;

// ---- The rules for one step ------------------------------------------------------------------

TEST(ModuleTrust, StepRulesForAUserAndForRoot)
{
    struct Case {
        const char* what;
        unsigned self;
        unsigned owner;
        unsigned mode;
        PathStep step;
        PathDistrust expected;
    };
    const Case cases[] = {
        {"own file", USER, USER, S_IFREG | 0644, PathStep::File, PathDistrust::None},
        {"root's file", USER, ROOT, S_IFREG | 0755, PathStep::File, PathDistrust::None},
        {"another user's file", USER, OTHER_USER, S_IFREG | 0644, PathStep::File, PathDistrust::ForeignOwner},
        {"root: a user's file", ROOT, USER, S_IFREG | 0644, PathStep::File, PathDistrust::ForeignOwner},
        {"root: root's file", ROOT, ROOT, S_IFREG | 0755, PathStep::File, PathDistrust::None},
        {"group may write the file", USER, USER, S_IFREG | 0664, PathStep::File, PathDistrust::Writable},
        {"root: everyone may write the file", ROOT, ROOT, S_IFREG | 0646, PathStep::File, PathDistrust::Writable},
        {"a folder at the file's place", USER, USER, S_IFDIR | 0755, PathStep::File, PathDistrust::WrongType},
        {"own folder", USER, USER, S_IFDIR | 0755, PathStep::FilesFolder, PathDistrust::None},
        {"group may write the file's folder", USER, USER, S_IFDIR | 0775, PathStep::FilesFolder,
         PathDistrust::Writable},
        {"sticky file's folder everyone may write", USER, ROOT, S_IFDIR | 01777, PathStep::FilesFolder,
         PathDistrust::Writable},
        {"root: another user's folder", ROOT, USER, S_IFDIR | 0755, PathStep::FilesFolder,
         PathDistrust::ForeignOwner},
        {"sticky folder on the way (/tmp)", USER, ROOT, S_IFDIR | 01777, PathStep::FolderOnTheWay,
         PathDistrust::None},
        {"root: sticky folder on the way", ROOT, ROOT, S_IFDIR | 01777, PathStep::FolderOnTheWay, PathDistrust::None},
        {"folder on the way everyone may write", USER, ROOT, S_IFDIR | 0777, PathStep::FolderOnTheWay,
         PathDistrust::Writable},
        {"folder on the way its group may write", ROOT, ROOT, S_IFDIR | 0775, PathStep::FolderOnTheWay,
         PathDistrust::Writable},
        {"another user's sticky folder on the way", USER, OTHER_USER, S_IFDIR | 01777, PathStep::FolderOnTheWay,
         PathDistrust::ForeignOwner},
        {"a file on the way", USER, USER, S_IFREG | 0755, PathStep::FolderOnTheWay, PathDistrust::WrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DistrustOfStep({c.owner, c.mode}, c.step, c.self), c.expected);
    }
}

// ---- Planted code ----------------------------------------------------------------------------

void Copy(const std::string& from, const std::string& to, uintmax_t bytes = UINTMAX_MAX)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 16);
    while (bytes > 0 && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min<uintmax_t>(buffer.size(), bytes)));
        out.write(buffer.data(), in.gcount());
        bytes -= static_cast<uintmax_t>(in.gcount());
    }
    ASSERT_TRUE(out.good()) << to;
}

// The module planted at TEMP/way/own/liborbel-framing-dlib.so with the given permissions: the
// planted code runs (it leaves its mark) only where no other user could have put it. The real
// model is handed over; the planted module is not a detector, so even a load says "another
// version".
TEST(ModuleTrust, PlantedCodeRunsOnlyFromATrustedPlace)
{
    struct Case {
        const char* what;
        mode_t way;
        mode_t own;
        mode_t file;
        bool runs;
        const char* distrusted;  // the step named in the line: "way", "own", "file"
    };
    const Case cases[] = {
        {"nobody else may write", 0755, 0755, 0755, true, ""},
        {"sticky folder on the way that everyone may write", 01777, 0755, 0755, true, ""},
        {"its group may write the module", 0755, 0755, 0775, false, "file"},
        {"everyone may write the module", 0755, 0755, 0757, false, "file"},
        {"its group may write the module's folder", 0755, 0775, 0755, false, "own"},
        {"everyone may write the module's sticky folder", 0755, 01777, 0755, false, "own"},
        {"everyone may write a folder on the way", 0777, 0755, 0755, false, "way"},
        {"its group may write a folder on the way", 0775, 0755, 0755, false, "way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string way = temp / "way";
        const std::string own = way + "/own";
        const std::string module = own + "/" + FACE_DETECTOR_MODULE_NAME;
        const std::string mark = temp / "mark";
        fs::create_directories(own);
        Copy(PLANTED_MODULE, module);
        ASSERT_EQ(chmod(module.c_str(), c.file), 0);
        ASSERT_EQ(chmod(own.c_str(), c.own), 0);
        ASSERT_EQ(chmod(way.c_str(), c.way), 0);
        setenv("ORBEL_TEST_PLANTED_MARK", mark.c_str(), 1);

        std::string why;
        EXPECT_EQ(LoadFaceDetector(module, DefaultLandmarkModel(), &why), nullptr);
        unsetenv("ORBEL_TEST_PLANTED_MARK");
        EXPECT_EQ(fs::exists(mark), c.runs);
        if (c.runs) {
            EXPECT_EQ(why, "the face detector module " + module + " is of another version");
        } else {
            const std::string step = std::string(c.distrusted) == "file" ? module
                                     : std::string(c.distrusted) == "own" ? own
                                                                          : way;
            EXPECT_EQ(why, "the face detector module " + module + " is refused: " + step +
                               " can be written by its group or by everyone");
        }
    }
}

// A link to a module in a trusted place: taken from a folder nobody else may write, refused from
// one its group may write (whoever may write there chooses what the link leads to).
TEST(ModuleTrust, ALinkCountsWhereItLies)
{
    for (const mode_t linkFolderMode : {0755, 0775}) {
        const bool runs = linkFolderMode == 0755;
        SCOPED_TRACE(runs ? "link in a trusted folder" : "link in a folder its group may write");
        TempFolder temp;
        const std::string trusted = temp / "trusted";
        const std::string links = temp / "links";
        const std::string module = trusted + "/" + FACE_DETECTOR_MODULE_NAME;
        const std::string link = links + "/" + FACE_DETECTOR_MODULE_NAME;
        const std::string mark = temp / "mark";
        fs::create_directories(trusted);
        fs::create_directories(links);
        Copy(PLANTED_MODULE, module);
        fs::create_symlink(module, link);
        ASSERT_EQ(chmod(trusted.c_str(), 0755), 0);
        ASSERT_EQ(chmod(links.c_str(), linkFolderMode), 0);
        setenv("ORBEL_TEST_PLANTED_MARK", mark.c_str(), 1);
        std::string why;
        EXPECT_EQ(LoadFaceDetector(link, DefaultLandmarkModel(), &why), nullptr);
        unsetenv("ORBEL_TEST_PLANTED_MARK");
        EXPECT_EQ(fs::exists(mark), runs);
        EXPECT_EQ(why, "the face detector module " + link +
                           (runs ? " is of another version" : " is refused: " + links + " can be written by its group or by everyone"));
    }
}

// A module or its folder that belongs to a user other than root and the station's own. Root
// gives the file or folder to a stranger; a user cannot give a file away, so there the station
// runs as the stranger, to whom the user's own folders are foreign from the first one on the way.
TEST(ModuleTrust, AnotherUsersModuleOrFolderIsRefused)
{
    const unsigned me = static_cast<unsigned>(geteuid());
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the module's folder" : "the module");
        TempFolder temp;
        const std::string own = temp / "own";
        const std::string module = own + "/" + FACE_DETECTOR_MODULE_NAME;
        fs::create_directories(own);
        Copy(PLANTED_MODULE, module);
        ASSERT_EQ(chmod(own.c_str(), 0755), 0);
        const std::string foreign = folder ? own : module;
        if (me == ROOT) {
            ASSERT_EQ(chown(foreign.c_str(), STRANGER, static_cast<gid_t>(-1)), 0);
        }
        const unsigned self = me == ROOT ? ROOT : STRANGER;
        const unsigned owner = me == ROOT ? STRANGER : me;
        std::string resolved;
        std::string why;
        EXPECT_EQ(CheckTrustedFile(module, self, &resolved, &why), PathCheck::Refused);
        const std::string said = " belongs to another user (uid " + std::to_string(owner) + ")";
        if (me == ROOT) {
            EXPECT_EQ(why, foreign + said);
        } else {
            EXPECT_TRUE(why.size() > said.size() && why.compare(why.size() - said.size(), said.size(), said) == 0)
                << why;
        }
        // For the owner the same path is trusted.
        EXPECT_EQ(CheckTrustedFile(module, owner, &resolved, &why), PathCheck::Trusted) << why;
        EXPECT_EQ(resolved, module);
    }
}

// The model is data the module parses: the same rules. A model in a folder its group may write
// is refused before the module sees it; the same file in a trusted folder reaches the module
// (which finds it is no model).
TEST(ModuleTrust, TheModelFollowsTheSameRules)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "folder its group may write" : "trusted folder");
        TempFolder temp;
        const std::string folder = temp / "models";
        const std::string model = folder + "/shape_predictor_68_face_landmarks.dat";
        fs::create_directories(folder);
        std::ofstream(model) << "not a model\n";
        ASSERT_EQ(chmod(folder.c_str(), shared ? 0775 : 0755), 0);
        std::string why;
        EXPECT_EQ(LoadFaceDetector(DefaultFaceDetectorModule(), model, &why), nullptr);
        const std::string start = "the face landmark model " + model;
        EXPECT_EQ(why.rfind(start + (shared ? " is refused: " + folder + " can be written" : " cannot be read"), 0),
                  0u)
            << why;
    }
}

// ---- Damaged files ---------------------------------------------------------------------------

struct ChildEnd {
    bool exited = false;  // exited by itself, code 0
    std::string what;     // what it said, or how it ended
};

// Runs LoadFaceDetector in a child process, so that a crash ends only the child; its answer comes
// back over a pipe: "loaded", or the reason.
ChildEnd LoadInAChild(const std::string& module, const std::string& model)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {false, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string why;
        const bool loaded = LoadFaceDetector(module, model, &why) != nullptr;
        const std::string answer = loaded ? "loaded" : why;
        const ssize_t written = write(ends[1], answer.data(), answer.size());
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    close(ends[1]);
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CHILD_TIMEOUT_MS);
    bool open = child > 0;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            kill(child, SIGKILL);
            end.what = "no answer in time; ";
            break;
        }
        char buffer[512];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0)
            open = false;
        else
            end.what.append(buffer, static_cast<size_t>(n));
    }
    close(ends[0]);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return {false, "no child"};
    end.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        end.what += "killed by signal " + std::to_string(WTERMSIG(status));
    return end;
}

// A module or model cut short (a broken copy, a full disk while installing) turns the assistant
// off with its line; the loader is never handed a module whose segments run past its end, which
// would end the station with SIGBUS at every start.
TEST(ModuleTrust, AModuleOrModelCutShortIsRefusedWithoutACrash)
{
    TempFolder temp;
    const std::string module = DefaultFaceDetectorModule();
    const uintmax_t modelSize = fs::file_size(DefaultLandmarkModel());
    struct Case {
        const char* what;
        bool cutModule;  // else the model
        uintmax_t bytes;
    };
    const Case cases[] = {
        {"module: its header alone", true, 64},
        {"module: its program headers", true, 1000},
        {"module: part of its code", true, 30000},
        {"module: most of its code", true, 100000},
        {"model: empty", false, 0},
        {"model: its first megabyte", false, 1 << 20},
        {"model: all but its last kilobyte", false, modelSize - 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = temp / (c.cutModule ? FACE_DETECTOR_MODULE_NAME : "model.dat");
        ASSERT_NO_FATAL_FAILURE(Copy(c.cutModule ? module : DefaultLandmarkModel(), cut, c.bytes));
        ASSERT_EQ(fs::file_size(cut), c.bytes);
        const ChildEnd end = c.cutModule ? LoadInAChild(cut, DefaultLandmarkModel()) : LoadInAChild(module, cut);
        EXPECT_TRUE(end.exited) << end.what;
        const std::string expected = c.cutModule ? "the face detector could not be loaded (" + cut + ": it is cut short"
                                                 : "the face landmark model " + cut + " cannot be read (";
        EXPECT_EQ(end.what.rfind(expected, 0), 0u) << end.what;
        fs::remove(cut);
    }
    // The whole module and model, for comparison.
    const ChildEnd whole = LoadInAChild(module, DefaultLandmarkModel());
    EXPECT_TRUE(whole.exited);
    EXPECT_EQ(whole.what, "loaded");
}

}  // namespace
