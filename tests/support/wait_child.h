// Waiting for a forked child with a bound: a child that hangs is killed, not waited for forever.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Waits up to `timeoutMs` for `child` to end; its wait status, or -1 when it was still running
// (it is then killed and reaped).
inline int WaitOrKill(pid_t child, int timeoutMs)
{
    int status = -1;
    for (int waited = 0; waited < timeoutMs && waitpid(child, &status, WNOHANG) == 0; waited += 10)
        usleep(10000);
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}
