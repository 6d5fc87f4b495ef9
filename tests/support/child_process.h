// A child process for end-to-end tests: started with its own arguments and extra environment
// (and, when given, a limit on its descriptors, set in the child before exec), its standard
// output and error in files, waited for with a bound, killed (by its id) if the test ends first.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outPath,
                 rlimit descriptors = {0, 0})
        : m_Out(outPath + ".out"), m_Err(outPath + ".err")
    {
        m_Pid = fork();
        if (m_Pid == 0) {
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            if (std::freopen(m_Out.c_str(), "w", stdout) == nullptr ||
                std::freopen(m_Err.c_str(), "w", stderr) == nullptr)
                _exit(126);
            if (descriptors.rlim_max != 0 && setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
                _exit(125);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~ChildProcess()
    {
        if (m_Pid > 0 && !m_Done) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or -1 while it still runs after `timeoutMs`. `idle` runs between polls (a
    // test that is itself the peer of the child keeps its event loop going there).
    int Wait(int timeoutMs, const std::function<void()>& idle = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            if (m_Done)
                return m_Code;
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Done = true;
                m_Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_Code;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            if (idle)
                idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // True while the process runs; an exit it finds is kept for Wait.
    bool Running()
    {
        int status = 0;
        if (!m_Done && waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Done = true;
            m_Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !m_Done;
    }
    pid_t Pid() const { return m_Pid; }
    std::string Out() const { return Read(m_Out); }
    std::string Err() const { return Read(m_Err); }

private:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    pid_t m_Pid = -1;
    bool m_Done = false;
    int m_Code = -1;
    std::string m_Out;
    std::string m_Err;
};
