#pragma once

#include <sys/types.h>

namespace ServiceTag {

// The credential server one PyX_ServiceTag call started, if any. Stopping it
// kills and reaps exactly that child, so the call leaves no zombie and never
// touches a server (or any other child) it did not start.
class LaunchedServer
{
public:
    LaunchedServer() = default;
    ~LaunchedServer() { stop(); }
    LaunchedServer(const LaunchedServer &) = delete;
    LaunchedServer &operator=(const LaunchedServer &) = delete;

    // launch_server(); false when it could not start the server.
    bool launch();
    // True (and reaped) when the started server has already ended.
    bool hasEnded();
    void stop();

private:
    pid_t mPid = -1;
};

} // namespace ServiceTag
