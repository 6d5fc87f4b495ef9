// The built executables' --version and --help: one version, the project's, everywhere; help in
// aligned columns that names what an operator needs (backends and their settings, environment,
// the settings file, the client's steps and message numbers).
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Standard output of `command` and its exit code.
std::string RunCommand(const std::string& command, int* code)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    // `*code` is left untouched here, so a caller that sets it to -1 first sees -1 when the pipe
    // could not be opened.
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n = 0;
    // Reads to the end of the output before `pclose`, which waits for the command: a command still
    // writing into a pipe that nobody reads could block or be ended by SIGPIPE.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // This is a wait status, not an exit code: it needs the macros to unpack it. A shell that did
    // not exit normally, or a `pclose` that failed, gives -1.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Blank lines inside the text are kept, but the newline at the end adds no empty last line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Executable {
    const char* name;
    const char* path;
};
// The order matters: the help test picks its entries by index and tells the client by the address
// of the third.
const Executable EXECUTABLES[] = {
    {"orbel-vistrel", STATION_EXE},
    {"orbel-vistrel-capture", CAPTURE_EXE},
    {"vistrel-client", CLIENT_EXE},
};

// The whole output is compared, so an extra line or a missing final newline fails as well.
TEST(CommandLine, EveryExecutablePrintsTheProjectsVersion)
{
    for (const Executable& e : EXECUTABLES) {
        int code = -1;
        EXPECT_EQ(RunCommand(std::string(e.path) + " --version", &code),
                  std::string(e.name) + " " + PROJECT_VERSION + "\n");
        EXPECT_EQ(code, 0) << e.name;
    }
}

// Every table row of the help ("  name   text", or a continuation "      text") starts its
// text in one column across the whole help, and nothing runs past 100 characters.
TEST(CommandLine, HelpIsAlignedAndComplete)
{
    // Expected from the station and the capture program only; the client's help is not checked for
    // these.
    const std::vector<std::string> common = {"--camera=BACKEND",
                                             "--registry=FILE",
                                             "virtual:SETTING",
                                             "model=N",
                                             "sensor=WxH",
                                             "fps=N",
                                             "distance=FEET",
                                             "flash-field=odd|even",
                                             "absent",
                                             "busy",
                                             "noinfo",
                                             "never-ready",
                                             "no-autofocus",
                                             "unplug=N",
                                             "replug=MS",
                                             "corrupt=N",
                                             "truncate=N",
                                             "v4l2",
                                             "device=PATH",
                                             "fov=DEGREES",
                                             "ORBEL_VISTREL_CAMERA",
                                             "ORBEL_VISTREL_REGISTRY",
                                             "ORBEL_VISTREL_SOCKET",
                                             "ORBEL_VISTREL_TIMING",
                                             "XDG_CONFIG_HOME",
                                             "XDG_RUNTIME_DIR",
                                             "XDG_PICTURES_DIR",
                                             "\"Camera\" setting",
                                             "orbel-tandor/registry.reg",
                                             "--help",
                                             "--version"};
    struct Case {
        // A reference, not a copy: the address comparison below would never match the client's
        // entry if the case held its own `Executable`.
        const Executable& exe;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {EXECUTABLES[0], {"--non-interactive", "--list-cameras", "--set-password"}},
        {EXECUTABLES[1], {"--output=FILE", ".png", ".bmp", ".jpeg", "--flash"}},
        {EXECUTABLES[2],
         {"--socket=PATH", "--timeout=MS", "register", "hide", "show", "close", "sleep=MS", "stall=MS", "wait=NUMBER",
          "expect-closed", "0x4C8", "0x4D2", "0x4FA", "0x52C", "0x52D", "ORBEL_VISTREL_SOCKET"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe.name);
        int code = -1;
        const std::string help = RunCommand(std::string(c.exe.path) + " --help", &code);
        EXPECT_EQ(code, 0);
        std::vector<std::string> names = c.names;
        if (&c.exe != &EXECUTABLES[2])
            names.insert(names.end(), common.begin(), common.end());
        for (const std::string& name : names)
            EXPECT_NE(help.find(name), std::string::npos) << "not in the help: " << name;

        // Zero means that no row has been seen yet. It cannot be a real column, since only lines
        // starting with two spaces are measured.
        size_t column = 0;
        for (const std::string& line : Lines(help)) {
            EXPECT_LE(line.size(), 100u) << line;
            if (line.rfind("  ", 0) != 0)
                continue;
            // The text starts after a gap of two or more spaces (a row), or the whole line is
            // indented past the names (a continuation).
            const size_t first = line.find_first_not_of(' ');
            // For "  --flash     text", `first` is 2, the gap begins at 9 and the text at 14; a
            // continuation must then be indented by 14. Two adjacent spaces inside an indented
            // paragraph line would make it count as a row too.
            const size_t gap = first == std::string::npos ? first : line.find("  ", first);
            size_t text = std::string::npos;
            // A line of nothing but spaces also comes this way, because `npos` is the largest
            // `size_t`; `text` then stays `npos` and the line is skipped below.
            if (first >= 10)
                text = first;
            else if (gap != std::string::npos)
                text = line.find_first_not_of(' ', gap);
            if (text == std::string::npos || text == 2)
                continue;  // a plain indented paragraph line
            // The first row sets the column for this executable's help, so if that row is the
            // misplaced one, the correct rows after it are the ones reported.
            if (column == 0)
                column = text;
            EXPECT_EQ(text, column) << "out of line: '" << line << "'";
        }
        // Without this, a help with no table rows, or no output at all, would pass the alignment
        // check unmeasured.
        EXPECT_GT(column, 0u);
    }
}

}  // namespace
