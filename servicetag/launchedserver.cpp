/*
 * Starts the credential server as a child process and tracks its pid so it can be reaped or
 * killed; mPid of -1 means no child is held.
 */
#include "servicetag/launchedserver.h"

#include "servicetag/pyxservicetag.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace ServiceTag {

bool LaunchedServer::launch()
{
    // Stopping first kills and reaps any child from an earlier launch.
    stop();
    mPid = launch_server();
    return mPid != -1;
}

bool LaunchedServer::hasEnded()
{
    if (mPid <= 0 || waitpid(mPid, nullptr, WNOHANG) != mPid)
        return false;
    mPid = -1;
    return true;
}

void LaunchedServer::stop()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGKILL);
    while (waitpid(mPid, nullptr, 0) == -1 && errno == EINTR) {
    }
    mPid = -1;
}

} // namespace ServiceTag

extern "C" int launch_server(void)
{
    const pid_t pid = fork();
    if (pid == -1)
        return -1;
    if (pid == 0) {
        execl("/usr/sbin/pyxmngrlite-server", "pyxmngrlite-server", static_cast<char *>(nullptr));
        // Reached only when execl fails, so the child ends at once.
        _exit(0);
    }
    // Give the server time to create its socket.
    timespec wait = {0, 500000000};
    while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
    }
    return int(pid);
}
