// A stand-in for the handset's credential server: listens on the abstract
// socket "\0pyx" and answers every request the same way.
//
//   FAKE_PYX_REPLY  the reply in hexadecimal, or "close" (hang up at once
//                   without reading) or "hang" (read the request, never answer)
//   FAKE_PYX_LOG    optional file; gets "start <pid>" when the server starts
//                   and "request <hex>" for every request, before the reply
//   FAKE_PYX_LISTEN_DELAY_MS  optional; wait this long before listening
//   --ready         print "ready" on standard output once listening
//
// Started by the tests directly, or by PyX_ServiceTag itself from
// /usr/sbin/pyxmngrlite-server (then with no arguments).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string fromHex(const char *hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes += char(std::strtoul(std::string(hex + i, 2).c_str(), nullptr, 16));
    return bytes;
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

void logLine(const char *path, const std::string &line)
{
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd == -1)
        return;
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != ssize_t(text.size()))
        perror("fakepyxserver: log");
    close(fd);
}

bool readExactly(int fd, char *buffer, size_t length)
{
    while (length > 0) {
        const ssize_t n = read(fd, buffer, length);
        if (n <= 0)
            return false;
        buffer += n;
        length -= size_t(n);
    }
    return true;
}

// The whole request: four header bytes, then as many as the length field says.
bool readRequest(int fd, std::string &request)
{
    char header[4];
    if (!readExactly(fd, header, sizeof(header)))
        return false;
    const size_t rest = (size_t((unsigned char)header[2]) << 8) | (unsigned char)header[3];
    request.assign(header, sizeof(header));
    request.resize(sizeof(header) + rest);
    return readExactly(fd, &request[sizeof(header)], rest);
}

} // namespace

int main(int argc, char **argv)
{
    const char *replySetting = std::getenv("FAKE_PYX_REPLY");
    const char *logPath = std::getenv("FAKE_PYX_LOG");
    const std::string mode = replySetting ? replySetting : "";
    const std::string reply = fromHex(mode.c_str());
    logLine(logPath, "start " + std::to_string(getpid()));
    if (const char *delay = std::getenv("FAKE_PYX_LISTEN_DELAY_MS"))
        usleep(useconds_t(std::atoi(delay)) * 1000);

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, "\0pyx", 4);
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), socklen_t(sizeof(address.sun_family) + 4)) != 0
        || listen(listener, 16) != 0) {
        perror("fakepyxserver: listen");
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--ready") == 0) {
        std::puts("ready");
        std::fflush(stdout);
    }

    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection == -1) {
            if (errno == EINTR)
                continue;
            perror("fakepyxserver: accept");
            return 1;
        }
        if (mode == "close") {
            close(connection);
            continue;
        }
        std::string request;
        if (!readRequest(connection, request)) {
            close(connection);
            continue;
        }
        logLine(logPath, "request " + toHex(request));
        if (mode == "hang")
            continue; // keep the connection open and never answer
        if (write(connection, reply.data(), reply.size()) != ssize_t(reply.size()))
            perror("fakepyxserver: reply");
        close(connection);
    }
}
