// Child processes forked to hold connections to a station's socket. Each runs the test's `hold`
// (plain system calls only: the parent may be a Qt process), reports once through a pipe, then
// waits until the object ends and kills it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "poll_until.h"

class ForkedHolders {
public:
    ForkedHolders(int processes, const std::function<void()>& hold)
    {
        if (pipe(m_Done) != 0)
            return;
        for (int p = 0; p < processes; ++p) {
            const pid_t child = fork();
            if (child == 0)
                Live(hold, m_Done[1]);
            if (child > 0)
                m_Pids.push_back(child);
        }
        close(m_Done[1]);
        m_Done[1] = -1;
    }
    ~ForkedHolders()
    {
        for (pid_t pid : m_Pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (m_Done[0] >= 0)
            close(m_Done[0]);
    }
    ForkedHolders(const ForkedHolders&) = delete;
    ForkedHolders& operator=(const ForkedHolders&) = delete;

    // Takes the reports that have come, without waiting; true once every child has reported.
    bool AllHeld()
    {
        char flags[64];
        pollfd waitFor{m_Done[0], POLLIN, 0};
        if (poll(&waitFor, 1, 0) == 1) {
            const ssize_t n = read(m_Done[0], flags, sizeof(flags));
            if (n > 0)
                m_Reported += static_cast<size_t>(n);
        }
        return !m_Pids.empty() && m_Reported == m_Pids.size();
    }
    // Waits until every child has reported; false after `timeoutMs`.
    bool WaitUntilHeld(int timeoutMs)
    {
        return PollUntil(timeoutMs, 5, [this] { return AllHeld(); });
    }

private:
    // The child's whole life.
    [[noreturn]] static void Live(const std::function<void()>& hold, int done)
    {
        hold();
        if (write(done, "d", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }

    int m_Done[2] = {-1, -1};
    std::vector<pid_t> m_Pids;
    size_t m_Reported = 0;
};
