// The socket path rules: override, runtime folder, /tmp-style fallback, and the private folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "messaging_test_support.h"
#include "platform/messaging/socket_path.h"

namespace {

// File type and permission bits, 0 when missing.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a link to a private folder shows up as a link and cannot
    // pass for the folder itself.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string FallbackFolder(const ShortTempFolder& temp)
{
    // Builds the expected name from the effective user id; for id 1000 it ends in
    // "orbel-vistrel-1000".
    return temp / ("orbel-vistrel-" + std::to_string(geteuid()));
}

// Restores the process umask at the end of a scope.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one, so this one call both saves and replaces
    // it. The mask belongs to the whole process, hence the restore in the destructor.
    explicit ScopedUmask(mode_t mask) : m_Old(umask(mask)) {}
    ~ScopedUmask() { umask(m_Old); }

private:
    mode_t m_Old;
};

TEST(SocketPath, OverrideIsUsedAsGiven)
{
    ShortTempFolder temp;
    // The override's folder does not exist, yet the path comes back unchanged: an override is
    // neither checked nor prepared. Both other folders are usable, so only precedence can explain
    // the result.
    SocketPathSettings settings{"/some/where/else.sock", temp.Path(), temp.Path()};
    EXPECT_EQ(StationSocketPath(settings), "/some/where/else.sock");
    EXPECT_FALSE(std::filesystem::exists(FallbackFolder(temp)));
    EXPECT_FALSE(std::filesystem::exists(temp / "orbel-vistrel"));

    // The slash plus MAX_SOCKET_PATH_BYTES letters is one byte over the limit. The refusal is an
    // empty path with the reason in the error text.
    settings.overridePath = "/" + std::string(MAX_SOCKET_PATH_BYTES, 'x');
    std::string error;
    EXPECT_EQ(StationSocketPath(settings, &error), "");
    EXPECT_NE(error.find("too long"), std::string::npos);
}

TEST(SocketPath, RuntimeFolderGetsAPrivateSubfolder)
{
    ShortTempFolder runtime;
    ShortTempFolder temp;
    ScopedUmask permissive(0);  // the folder must be 0700 whatever the umask
    SocketPathSettings settings{"", runtime.Path(), temp.Path()};
    EXPECT_EQ(StationSocketPath(settings), runtime / "orbel-vistrel/station.sock");
    EXPECT_EQ(ModeOf(runtime / "orbel-vistrel"), S_IFDIR | 0700);
    // Again, with the folder there.
    EXPECT_EQ(StationSocketPath(settings), runtime / "orbel-vistrel/station.sock");
    // The fallback folder must not appear as a side effect while the runtime folder works.
    EXPECT_FALSE(std::filesystem::exists(FallbackFolder(temp)));
}

TEST(SocketPath, FallsBackWhenTheRuntimeFolderIsMissingOrUnusable)
{
    struct Case {
        const char* name;
        std::function<std::string(const ShortTempFolder& runtime)> runtimeDir;
    };
    // A relative runtime folder counts as unusable, just like an unset one. Each row receives its
    // own fresh runtime folder, so it can spoil the subfolder before the path is asked for.
    const Case cases[] = {
        {"unset", [](const ShortTempFolder&) { return std::string(); }},
        {"relative", [](const ShortTempFolder&) { return std::string("run/user"); }},
        {"subfolder open to others",
         [](const ShortTempFolder& runtime) {
             mkdir((runtime / "orbel-vistrel").c_str(), 0700);
             // An existing subfolder with loose permissions is passed over in favour of the
             // fallback, not reported as an error.
             chmod((runtime / "orbel-vistrel").c_str(), 0755);
             return runtime.Path();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder runtime;
        ShortTempFolder temp;
        SocketPathSettings settings{"", c.runtimeDir(runtime), temp.Path()};
        EXPECT_EQ(StationSocketPath(settings), FallbackFolder(temp) + "/station.sock");
        EXPECT_EQ(ModeOf(FallbackFolder(temp)), S_IFDIR | 0700);
    }
}

TEST(SocketPath, FallbackFolderMustBePrivateToThisUser)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const ShortTempFolder& temp)> prepare;
        bool usable;
        bool needsRoot = false;
    };
    // Every unusable row breaks one condition on what already stands at the fallback path; nothing
    // there may be replaced or accepted as it is.
    const Case cases[] = {
        {"missing", [](const std::string&, const ShortTempFolder&) {}, true},
        {"private already", [](const std::string& folder, const ShortTempFolder&) { mkdir(folder.c_str(), 0700); },
         true},
        {"open to the group",
         [](const std::string& folder, const ShortTempFolder&) {
             mkdir(folder.c_str(), 0700);
             // The mode is set by chmod because mkdir filters its mode through the umask: under
             // 077, 0750 would shrink to 0700 and the folder would be private after all.
             chmod(folder.c_str(), 0750);
         },
         false},
        {"open to others",
         [](const std::string& folder, const ShortTempFolder&) {
             mkdir(folder.c_str(), 0700);
             // A single execute bit for others is already enough for a refusal.
             chmod(folder.c_str(), 0701);
         },
         false},
        {"a link to a private folder",
         [](const std::string& folder, const ShortTempFolder& temp) {
             // The target is private and belongs to this user, so the link itself is the only
             // ground for refusal. A check that followed links would accept it.
             mkdir((temp / "elsewhere").c_str(), 0700);
             symlink((temp / "elsewhere").c_str(), folder.c_str());
         },
         false},
        {"a file", [](const std::string& folder, const ShortTempFolder&) { std::ofstream(folder) << "x"; }, false},
        {"another user's",
         [](const std::string& folder, const ShortTempFolder&) {
             mkdir(folder.c_str(), 0700);
             // The mode stays 0700, which leaves the owner as the only thing wrong.
             [[maybe_unused]] int ignored = chown(folder.c_str(), 65534, 65534);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;  // only root can give a folder away
        ShortTempFolder temp;
        std::string folder = FallbackFolder(temp);
        c.prepare(folder, temp);
        // With no override and no runtime folder, only the fallback is left, so refusing it must
        // yield an empty path.
        SocketPathSettings settings{"", "", temp.Path()};
        std::string error;
        std::string path = StationSocketPath(settings, &error);
        if (c.usable) {
            EXPECT_EQ(path, folder + "/station.sock");
            EXPECT_EQ(ModeOf(folder), S_IFDIR | 0700);
        } else {
            EXPECT_EQ(path, "");
            // The error has to name the refused folder, so a failure that does not mention it
            // fails the test too.
            EXPECT_NE(error.find(folder), std::string::npos) << error;
        }
    }
}

TEST(SocketPath, ReadsTheEnvironment)
{
    ShortTempFolder runtime;
    {
        // Both variables are set, which shows that the override wins over the runtime folder. The
        // inner block ends before the second half, so its values are undone first.
        ScopedEnv socket("ORBEL_VISTREL_SOCKET", (runtime / "test.sock").c_str());
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Path().c_str());
        EXPECT_EQ(StationSocketPath(), runtime / "test.sock");
    }
    // Unsetting matters here: a value inherited from the caller's environment would otherwise
    // decide the path.
    ScopedEnv socket("ORBEL_VISTREL_SOCKET", nullptr);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Path().c_str());
    EXPECT_EQ(StationSocketPath(), runtime / "orbel-vistrel/station.sock");
}

}  // namespace
