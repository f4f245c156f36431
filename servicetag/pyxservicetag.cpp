#include "servicetag/pyxservicetag.h"

#include "servicetag/launchedserver.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using ServiceTag::LaunchedServer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int HeaderLength = 7;
constexpr int ReplyBufferSize = 4096;
constexpr int FailureReplyLength = 5; // status byte and a 32-bit code

class Socket
{
public:
    Socket() : mFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (mFd != -1)
            close(mFd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

// The server listens on the abstract name "\0pyx": family plus four bytes.
bool connectToServer(int fd)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, "\0pyx", 4);
    const socklen_t length = socklen_t(sizeof(address.sun_family) + 4);
    return connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
}

// A server just started may need longer than launch_server's 500 ms to
// listen (on a loaded handset): try again until it does, it ends, or the time
// is up, rather than fail a call that would have succeeded a moment later.
bool connectToStartedServer(int fd, LaunchedServer &server)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(PYX_REPLY_TIMEOUT_MS);
    for (;;) {
        if (connectToServer(fd))
            return true;
        if (server.hasEnded() || Clock::now() >= deadline)
            return false;
        timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }
}

// Bounds connect() (which waits while the server's backlog is full) and send().
void limitSendTime(int fd)
{
    timeval limit = {PYX_REPLY_TIMEOUT_MS / 1000, (PYX_REPLY_TIMEOUT_MS % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool sendRequest(int fd, const char *input, int inputLength)
{
    unsigned char message[HeaderLength + PYX_MAX_INPUT_LENGTH];
    message[0] = 0x00;
    message[1] = 0xC3;
    message[2] = static_cast<unsigned char>((inputLength + 3) >> 8);
    message[3] = static_cast<unsigned char>(inputLength + 3);
    message[4] = 0x30;
    message[5] = static_cast<unsigned char>(inputLength >> 8);
    message[6] = static_cast<unsigned char>(inputLength);
    std::memcpy(message + HeaderLength, input, size_t(inputLength));
    const size_t total = size_t(HeaderLength + inputLength);
    // MSG_NOSIGNAL: a server that hung up must not kill the calling process with SIGPIPE.
    return send(fd, message, total, MSG_NOSIGNAL) == ssize_t(total);
}

// Waits at most PYX_REPLY_TIMEOUT_MS for the reply, then reads it once.
ssize_t readReply(int fd, unsigned char *reply)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(PYX_REPLY_TIMEOUT_MS);
    pollfd watched = {fd, POLLIN, 0};
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const int ready = poll(&watched, 1, int(left.count()));
        if (ready > 0)
            break;
        if (ready == -1 && errno != EINTR)
            return -1;
    }
    std::memset(reply, 0, ReplyBufferSize);
    ssize_t n;
    while ((n = recv(fd, reply, ReplyBufferSize, 0)) == -1 && errno == EINTR) {
    }
    return n;
}

unsigned bigEndian32(const unsigned char *bytes)
{
    return (unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16) | (unsigned(bytes[2]) << 8) | unsigned(bytes[3]);
}

int fail(unsigned *error, unsigned code)
{
    *error = code;
    return 0;
}

} // namespace

extern "C" int PyX_ServiceTag(const char *input, int inputLength, char *output, int *outputLength,
                              int outputCapacity, unsigned *error)
{
    if (!error || *error != 0)
        return 0;
    if (outputLength)
        *outputLength = 0;
    if (!input || !output || !outputLength)
        return fail(error, PYX_ERROR_NULL_POINTER);
    if (inputLength < 0 || inputLength > PYX_MAX_INPUT_LENGTH)
        return fail(error, PYX_ERROR_BAD_INPUT_LENGTH);

    LaunchedServer launched; // declared before the socket: the socket closes first
    Socket socket;
    if (socket.fd() == -1)
        return fail(error, PYX_ERROR_NO_SOCKET);
    limitSendTime(socket.fd());
    if (!connectToServer(socket.fd())) {
        if (!launched.launch())
            return fail(error, PYX_ERROR_SERVER_NOT_STARTED);
        if (!connectToStartedServer(socket.fd(), launched))
            return fail(error, PYX_ERROR_NOT_CONNECTED);
    }

    unsigned char reply[ReplyBufferSize];
    if (!sendRequest(socket.fd(), input, inputLength))
        return fail(error, PYX_ERROR_NO_REPLY);
    const ssize_t n = readReply(socket.fd(), reply);
    if (n < 1)
        return fail(error, PYX_ERROR_NO_REPLY);

    if (reply[0] != 0) {
        const int tagLength = int(n) - 1;
        if (tagLength > outputCapacity)
            return fail(error, PYX_ERROR_OUTPUT_TOO_SMALL);
        std::memcpy(output, reply + 1, size_t(tagLength));
        *outputLength = tagLength;
        return 1;
    }
    // A failure without a code would read as "no error": report it as no usable reply.
    const unsigned code = n >= FailureReplyLength ? bigEndian32(reply + 1) : 0;
    return fail(error, code != 0 ? code : unsigned(PYX_ERROR_NO_REPLY));
}
