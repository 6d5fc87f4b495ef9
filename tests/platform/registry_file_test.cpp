// The settings key in its file: queries, sizes, atomic saves, permissions, damaged files, what
// is not a file, read-only files and leftovers of interrupted saves.
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "temp_folder.h"
#include "../support/wait_child.h"

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryFilePath(folder / "cfg/orbel-tandor/registry.reg"); }
    void TearDown() override { SetRegistryFilePath(""); }
    std::string Path() const { return RegistryFilePath(); }
    TempFolder folder;
};

TEST_F(RegistryFileTest, CreateSetQueryClose)
{
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
        const uint8_t number[4] = {0x7C, 0, 0, 0};
        const uint8_t text[] = "C:\\";
        EXPECT_EQ(key.SetValue("Top", REG_DWORD, number, 4), REGISTRY_OK);
        EXPECT_EQ(key.SetValue("Path", REG_SZ, text, sizeof text), REGISTRY_OK);
        EXPECT_EQ(key.Close(), REGISTRY_OK);
    }
    EXPECT_EQ(ReadFileBytes(Path()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Top\"=dword:0000007c\n\"Path\"=\"C:\\\\\"\n");
    // Owner-only: the file holds the password hash.
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder / "cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    RegistryKey key;
    ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    uint8_t data[8] = {};
    uint32_t size = 4;
    uint32_t type = 0;
    EXPECT_EQ(key.QueryValue("Top", &type, data, &size), REGISTRY_OK);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 0x7C);
    size = 3;  // too small: the size needed comes back
    EXPECT_EQ(key.QueryValue("Path", &type, data, &size), REGISTRY_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = 0;
    EXPECT_EQ(key.QueryValue("Path", &type, nullptr, &size), REGISTRY_OK);
    EXPECT_EQ(size, 4u);
    size = 4;
    EXPECT_EQ(key.QueryValue("Nothing", &type, data, &size), REGISTRY_NOT_FOUND);
}

TEST_F(RegistryFileTest, EnvironmentAndDefaultLocation)
{
    SetRegistryFilePath("");
    setenv("ORBEL_VISTREL_REGISTRY", "/some/where.reg", 1);
    EXPECT_EQ(RegistryFilePath(), "/some/where.reg");
    unsetenv("ORBEL_VISTREL_REGISTRY");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(RegistryFilePath(), "/xdg/orbel-tandor/registry.reg");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(RegistryFilePath(), "/home/op/.config/orbel-tandor/registry.reg");
}

// A save that dies after writing the new file but before renaming it leaves the old file.
TEST_F(RegistryFileTest, InterruptedSaveKeepsThePreviousFile)
{
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
        const uint8_t one[4] = {1, 0, 0, 0};
        key.SetValue("Top", REG_DWORD, one, 4);
    }
    const std::string before = ReadFileBytes(Path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetRegistryBeforeRenameHook([] { _exit(0); });
        RegistryKey key;
        key.Create("Software\\Orbel Tandor");
        const uint8_t two[4] = {2, 0, 0, 0};
        key.SetValue("Top", REG_DWORD, two, 4);
        key.Close();
        _exit(1);  // not reached
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(Path()), before);
}

TEST_F(RegistryFileTest, DamagedFilesAreMovedAsideNotLost)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"binary", std::string("\x7f"
                               "ELF\0\0\1",
                               7)},
        {"truncated", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Path\"=\"C:\\\\Pi"},
        {"corrupt", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\nTop=12\n"},
        {"huge", "REGEDIT4\n; " + std::string(2 << 20, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder / "cfg");
        std::filesystem::create_directories(folder / "cfg/orbel-tandor");
        WriteFile(Path(), c.content);
        {
            RegistryKey key;
            ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK) << c.name;
            uint32_t size = 4;
            uint8_t data[4];
            EXPECT_EQ(key.QueryValue("Path", nullptr, data, &size), REGISTRY_NOT_FOUND) << c.name;
        }
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "cfg/orbel-tandor")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("registry.reg.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(ReadFileBytes(entry.path().string()), c.content) << c.name;
            }
        }
        EXPECT_EQ(aside, 1) << c.name;
        EXPECT_EQ(ReadFileBytes(Path()).rfind("REGEDIT4\n", 0), 0u) << c.name;  // a fresh file
    }
}

// The moved-aside copy is owner-only (it may hold a plain-text password), and the damage is
// reported to the caller: now, and in later runs while the copy lies beside the file.
TEST_F(RegistryFileTest, DamageIsReportedAndTheCopyIsOwnerOnly)
{
    std::filesystem::create_directories(folder / "cfg/orbel-tandor");
    WriteFile(Path(), "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"PassWord\"=\"secret\nTop=1\n");
    chmod(Path().c_str(), 0644);
    RegistryKey key;
    ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    EXPECT_EQ(key.Problem(), RegistryProblem::MovedAside);
    key.Close();
    for (const auto& entry : std::filesystem::directory_iterator(folder / "cfg/orbel-tandor")) {
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }
    ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    EXPECT_EQ(key.Problem(), RegistryProblem::DamagedBefore);
}

// A folder, a FIFO or a device in place of the file is refused without a byte being read and
// without blocking (a FIFO with no writer would block a plain open for ever).
TEST_F(RegistryFileTest, AnythingButARegularFileIsRefusedWithoutBlocking)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"folder", [](const std::string& path) { mkdir(path.c_str(), 0700); }},
        {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
        {"device", [](const std::string& path) { symlink("/dev/zero", path.c_str()); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder / "cfg");
        std::filesystem::create_directories(folder / "cfg/orbel-tandor");
        c.make(Path());
        // In a child, so a blocking open is seen as such (and killed) rather than hanging the test.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegistryKey key;
            const bool refused = key.Create("Software\\Orbel Tandor") == REGISTRY_ACCESS_DENIED;
            _exit(refused && key.Problem() == RegistryProblem::NotAFile ? 0 : 1);
        }
        const int status = WaitOrKill(child, 5000);
        if (status == -1) {
            ADD_FAILURE() << c.name << ": opening the settings blocked";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
}

// A file without write permission (the administrator's way to freeze the settings) is read but
// never rewritten, also for the superuser, who could write it anyway.
TEST_F(RegistryFileTest, ReadOnlyFileIsNeverRewritten)
{
    std::filesystem::create_directories(folder / "cfg/orbel-tandor");
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Top\"=dword:00000007\n";
    WriteFile(Path(), text);
    chmod(Path().c_str(), 0444);
    RegistryKey key;
    ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    EXPECT_EQ(key.Problem(), RegistryProblem::ReadOnly);
    uint8_t data[4] = {};
    uint32_t size = 4;
    EXPECT_EQ(key.QueryValue("Top", nullptr, data, &size), REGISTRY_OK);
    EXPECT_EQ(data[0], 7);
    const uint8_t two[4] = {2, 0, 0, 0};
    key.SetValue("Top", REG_DWORD, two, 4);
    EXPECT_NE(key.Close(), REGISTRY_OK);
    EXPECT_EQ(ReadFileBytes(Path()), text);
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// The temporary files an interrupted save left are removed when the key is next opened; one that
// a live writer still holds, and files of other names, are kept.
TEST_F(RegistryFileTest, LeftoverTemporaryFilesAreRemoved)
{
    std::filesystem::create_directories(folder / "cfg/orbel-tandor");
    const std::string dir = folder / "cfg/orbel-tandor/";
    WriteFile(Path(), "REGEDIT4\n");
    for (const char* name : {"registry.reg.tmp-a1B2c3", "registry.reg.tmp-zzzzzz", "registry.reg.tmp-held01",
                             "registry.reg.tmp-toolong", "other.reg.tmp-a1B2c3"})
        WriteFile(dir + name, "partial");
    const int held = open((dir + "registry.reg.tmp-held01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    }
    close(held);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.reg.tmp-a1B2c3", "registry.reg", "registry.reg.tmp-held01",
                                               "registry.reg.tmp-toolong"}));
}

// The file never grows past what Create reads back, 1 MiB: a file of exactly that size is read,
// and a value that would push it past is refused at SetValue; the key then writes nothing, so the
// file stays as it was. A change that fits is written.
TEST_F(RegistryFileTest, NoValuePushesTheFilePastOneMiB)
{
    constexpr size_t ONE_MIB = 1 << 20;  // the promised limit
    std::filesystem::create_directories(folder / "cfg/orbel-tandor");
    std::string full = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"PassWord\"=\"secret\"\n; ";
    full += std::string(ONE_MIB - full.size() - 1, 'n') + "\n";
    ASSERT_EQ(full.size(), ONE_MIB);
    WriteFile(Path(), full);
    const uint8_t same[] = "terces";
    const uint8_t longer[] = "secret, and longer";
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
        EXPECT_EQ(key.Problem(), RegistryProblem::None);
        uint8_t data[16] = {};
        uint32_t size = sizeof data;
        ASSERT_EQ(key.QueryValue("PassWord", nullptr, data, &size), REGISTRY_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(data), "secret");
        testing::internal::CaptureStderr();
        EXPECT_EQ(key.SetValue("PassWord", REG_SZ, same, sizeof same), REGISTRY_OK);
        EXPECT_EQ(key.SetValue("PassWord", REG_SZ, longer, sizeof longer), REGISTRY_NO_ROOM);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("1 MiB"), std::string::npos);
        EXPECT_NE(key.Close(), REGISTRY_OK);
    }
    EXPECT_EQ(ReadFileBytes(Path()), full);
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
        EXPECT_EQ(key.SetValue("PassWord", REG_SZ, same, sizeof same), REGISTRY_OK);
        EXPECT_EQ(key.Close(), REGISTRY_OK);
    }
    const std::string written = ReadFileBytes(Path());
    EXPECT_EQ(written.size(), ONE_MIB);
    EXPECT_NE(written.find("\"PassWord\"=\"terces\"\n"), std::string::npos);
}

// Two processes never change the file at once: a key opened with Create holds the file's lock
// until it is closed, and a Create in another process waits for it, then reads what the first
// wrote. No lock file is left once no key is open.
TEST_F(RegistryFileTest, CreateWaitsForAKeyOpenElsewhere)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        RegistryKey key;
        key.Create("Software\\Orbel Tandor");
        const uint8_t one[4] = {1, 0, 0, 0};
        key.SetValue("Top", REG_DWORD, one, 4);
        (void)!write(ready[1], "k", 1);
        usleep(300000);  // time for a Create that does not wait to read the file first
        _exit(key.Close() == REGISTRY_OK ? 0 : 1);
    }
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);  // the child's key is open
    close(ready[0]);
    {
        RegistryKey key;
        ASSERT_EQ(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
        uint8_t data[4] = {};
        uint32_t size = 4;
        EXPECT_EQ(key.QueryValue("Top", nullptr, data, &size), REGISTRY_OK) << "read before the other key closed";
        const uint8_t two[4] = {2, 0, 0, 0};
        key.SetValue("Left", REG_DWORD, two, 4);
        EXPECT_EQ(key.Close(), REGISTRY_OK);
    }
    const int status = WaitOrKill(child, 10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = ReadFileBytes(Path());
    EXPECT_NE(text.find("\"Top\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Left\"=dword:00000002\n"), std::string::npos) << text;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "cfg/orbel-tandor"))
        EXPECT_EQ(entry.path().filename().string(), "registry.reg");
}

TEST_F(RegistryFileTest, UnreachableFileGivesAccessDenied)
{
    WriteFile(folder / "plain", "x");
    SetRegistryFilePath(folder / "plain/sub/registry.reg");  // a file where a folder should be
    RegistryKey key;
    EXPECT_NE(key.Create("Software\\Orbel Tandor"), REGISTRY_OK);
    EXPECT_FALSE(key.IsOpen());
    uint32_t size = 4;
    EXPECT_EQ(key.QueryValue("Top", nullptr, nullptr, &size), REGISTRY_INVALID);
}

}  // namespace
