// Whole-file replacement on Windows, read back through the system: new and replaced files hold
// exactly the bytes, failures leave the old file and no temporary behind, and the clean-ups take
// abandoned temporary files but never one a live writer holds or one that is not theirs.
#include "platform/whole_file.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

class WholeFileWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        char narrow[MAX_PATH * 3];
        WideCharToMultiByte(CP_UTF8, 0, temp, -1, narrow, sizeof narrow, nullptr, nullptr);
        folder = std::string(narrow) + "whole-file-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const std::string& name : Names())
            DeleteFileA((folder + "\\" + name).c_str()) || RemoveDirectoryA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }

    std::string Path(const std::string& name) const { return folder + "\\" + name; }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.insert(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Makes the file look last written `seconds` ago.
    static void Age(const std::string& path, int seconds)
    {
        const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{};
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000u;
        FILETIME then{t.LowPart, t.HighPart};
        SetFileTime(file, nullptr, nullptr, &then);
        CloseHandle(file);
    }

    std::string folder;
};

TEST_F(WholeFileWindows, NewAndReplacedFilesHoldExactlyTheBytes)
{
    const std::string bytes("still\0with\r\nbinary\xff", 20);
    ASSERT_TRUE(ReplaceFileWhole(Path("still.jpg"), bytes, FileMode::UserUmask));
    EXPECT_EQ(Read(Path("still.jpg")), bytes);
    // Forward slashes too, and a shorter replacement leaves nothing of the longer file.
    ASSERT_TRUE(ReplaceFileWhole(folder + "/still.jpg", "new", FileMode::OwnerOnly));
    EXPECT_EQ(Read(Path("still.jpg")), "new");
    EXPECT_EQ(Names(), std::set<std::string>{"still.jpg"});
}

TEST_F(WholeFileWindows, TheOldFileStaysUntilTheMoveAndALiveTemporaryIsNotCleanedUp)
{
    Write(Path("settings.reg"), "old");
    // What the hook sees, just before the move (a plain function pointer: no captures).
    static std::string target, dir, seen;
    static int cleaned;
    target = Path("settings.reg");
    dir = folder;
    seen.clear();
    cleaned = -1;
    ASSERT_TRUE(ReplaceFileWhole(target, "new", FileMode::OwnerOnly, nullptr, [] {
        seen = Read(target);
        cleaned = RemoveLeftoverTemporaries(target) + RemoveStaleTemporaries(dir, 0);
    }));
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(cleaned, 0);
    EXPECT_EQ(Read(Path("settings.reg")), "new");
    EXPECT_EQ(Names(), std::set<std::string>{"settings.reg"});
}

TEST_F(WholeFileWindows, FailuresSayWhyAndLeaveNothingBehind)
{
    CreateDirectoryA(Path("a folder").c_str(), nullptr);
    struct Case {
        std::string path;
        int error;  // 0: any error number
    } cases[] = {
        {Path("missing\\still.jpg"), ENOENT},
        {Path("ends with a separator\\"), EINVAL},
        {"", EINVAL},
        {Path("a folder"), 0},  // a folder at the name is not replaced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        EXPECT_FALSE(ReplaceFileWhole(c.path, "bytes", FileMode::UserUmask, &error));
        if (c.error != 0)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_NE(error, 0);
    }
    EXPECT_EQ(Names(), std::set<std::string>{"a folder"});
}

TEST_F(WholeFileWindows, CleanUpsTakeOnlyAbandonedTemporaries)
{
    const std::set<std::string> kept = {"still.jpg", "still.jpg.tmp-abc",    "other.jpg.tmp-Zz0099",
                                        "notes.txt", "still.jpg.tmp-ab_def", "still.jpg.tmp-fresh1"};
    for (const std::string& name : kept)
        Write(Path(name), "x");
    Write(Path("still.jpg.tmp-Ab12cd"), "abandoned");
    Write(Path("still.jpg.tmp-Qq77rr"), "abandoned");
    CreateDirectoryA(Path("still.jpg.tmp-folder").c_str(), nullptr);
    for (const char* name : {"still.jpg.tmp-Ab12cd", "still.jpg.tmp-Qq77rr", "other.jpg.tmp-Zz0099"})
        Age(Path(name), 600);

    // The leftovers of one file: its own temporaries, whatever their age.
    EXPECT_EQ(RemoveLeftoverTemporaries(Path("still.jpg")), 3);  // Ab12cd, Qq77rr, fresh1
    std::set<std::string> expected = kept;
    expected.erase("still.jpg.tmp-fresh1");
    expected.insert("still.jpg.tmp-folder");
    EXPECT_EQ(Names(), expected);

    // Stale ones of any file, only when old enough.
    Write(Path("still.jpg.tmp-young1"), "x");
    EXPECT_EQ(RemoveStaleTemporaries(folder, 60), 1);  // other.jpg.tmp-Zz0099
    expected.erase("other.jpg.tmp-Zz0099");
    expected.insert("still.jpg.tmp-young1");
    EXPECT_EQ(Names(), expected);
}

}  // namespace
