// The built station's --set-password with its standard input closed, empty, or ending early: the
// end of input is no answer, so the settings file stays as it was and the exit code is the data
// error's (65); an explicit empty line given twice removes the password.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../support/wait_child.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SetPasswordE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vistrel-set-password-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { (void)!system(("rm -rf '" + m_Folder + "'").c_str()); }

    std::string Registry() const { return m_Folder + "/registry.reg"; }

    // Runs `orbel-vistrel --set-password` with `input` as its standard input (/dev/null when
    // null), waits at most 60 s, and gives its exit code (-1 when it had to be killed) and its
    // standard error.
    int SetPassword(const char* input, std::string* said)
    {
        const std::string inPath = m_Folder + "/stdin";
        const std::string errPath = m_Folder + "/stderr";
        if (input != nullptr)
            std::ofstream(inPath, std::ios::binary) << input;
        const std::string registryArg = "--registry=" + Registry();
        const pid_t child = fork();
        if (child == 0) {
            const int in = open(input != nullptr ? inPath.c_str() : "/dev/null", O_RDONLY);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0)
                _exit(126);
            execl(STATION_EXE, STATION_EXE, "--set-password", registryArg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const int status = WaitOrKill(child, 60000);
        if (status == -1)
            return -1;
        *said = ReadAll(errPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Folder;
};

TEST_F(SetPasswordE2e, EndOfInputChangesNothing)
{
    std::string said;
    ASSERT_EQ(SetPassword("Before-1\n", &said), 0) << said;
    const std::string withPassword = ReadAll(Registry());
    ASSERT_NE(withPassword.find("\"PassWord\"=\"$argon2id$"), std::string::npos) << withPassword;

    struct Case {
        const char* name;
        const char* input;  // null: /dev/null
    };
    const Case cases[] = {
        {"closed (/dev/null)", nullptr},
        {"empty", ""},
        {"a line without its end", "Kiosk7"},
        {"one empty line", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetPassword(c.input, &said), 65) << said;
        EXPECT_NE(said.find("unchanged"), std::string::npos) << said;
        EXPECT_EQ(ReadAll(Registry()), withPassword);
    }

    // Without a settings file none is made.
    unlink(Registry().c_str());
    EXPECT_EQ(SetPassword(nullptr, &said), 65) << said;
    EXPECT_NE(access(Registry().c_str(), F_OK), 0);
}

TEST_F(SetPasswordE2e, AnEmptyLineTwiceRemovesThePassword)
{
    std::string said;
    ASSERT_EQ(SetPassword("Before-1\n", &said), 0) << said;
    EXPECT_EQ(SetPassword("\n\n", &said), 0) << said;
    EXPECT_NE(ReadAll(Registry()).find("\"PassWord\"=\"Nada\"\n"), std::string::npos) << ReadAll(Registry());
}

}  // namespace
