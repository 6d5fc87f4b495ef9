// Running the built station executables from a benchmark: a private folder for their settings
// file, socket, pictures and timing trace, starting one with its output thrown away, and
// waiting for its end with a bound.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `argv` with `env` added to the environment, output to /dev/null.
pid_t StartStationProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// The exit code, or -1 when it did not end within `timeoutMs` (it is killed then).
int WaitForStationProcess(pid_t pid, int timeoutMs);

// A temporary folder (removed with everything in it at the end) and the environment that points
// a station at it: offscreen, its settings file, socket, runtime and pictures folders, and its
// timing trace (trace.tsv).
class StationFolder {
public:
    StationFolder();
    ~StationFolder();
    StationFolder(const StationFolder&) = delete;
    StationFolder& operator=(const StationFolder&) = delete;

    bool Made() const { return !m_Path.empty(); }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }
    std::vector<std::string> Env() const;

private:
    std::string m_Path;
};
