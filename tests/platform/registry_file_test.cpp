// The settings key in its file: queries, sizes, atomic saves, permissions, damaged files.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    EXPECT_EQ(ReadFile(Path()),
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
    const std::string before = ReadFile(Path());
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
    EXPECT_EQ(ReadFile(Path()), before);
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
                EXPECT_EQ(ReadFile(entry.path().string()), c.content) << c.name;
            }
        }
        EXPECT_EQ(aside, 1) << c.name;
        EXPECT_EQ(ReadFile(Path()).rfind("REGEDIT4\n", 0), 0u) << c.name;  // a fresh file
    }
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
