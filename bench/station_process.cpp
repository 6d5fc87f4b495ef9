// Starting and ending the station's executables for the benchmarks.
#include "station_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Runs a station executable as a child process and gives it a temporary folder of its own. The
// strings from Env() enter the environment between fork and execv, so the benchmark's own
// environment stays unchanged. The returned pid then goes to the wait, which polls for the child's
// end and reaps it.
pid_t StartStationProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);  // or the child's freopen writes this process's pending output again
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers inherited from the
        // benchmark.
        _exit(127);
    }
    return pid;
}

int WaitForStationProcess(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        int status = 0;
        // A child killed by SIGTERM (15) gives 128 + 15 = 143.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(pid, nullptr, 0);
    return -1;
}

StationFolder::StationFolder()
{
    // A writable array, because mkdtemp replaces the Xs in place; if it fails, m_Path stays empty
    // and the destructor removes nothing.
    char name[] = "/tmp/orbel_station_bench.XXXXXX";
    if (mkdtemp(name) != nullptr)
        m_Path = name;
}

StationFolder::~StationFolder()
{
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path);
}

std::vector<std::string> StationFolder::Env() const
{
    return {"QT_QPA_PLATFORM=offscreen",
            "ORBEL_VISTREL_REGISTRY=" + *this / "registry.reg",
            "ORBEL_VISTREL_SOCKET=" + *this / "station.sock",
            "XDG_RUNTIME_DIR=" + m_Path,
            "XDG_PICTURES_DIR=" + m_Path,
            "ORBEL_VISTREL_TIMING=" + *this / "trace.tsv"};
}
