// Round trip of PyX_ServiceTag against a credential server that is already
// running, next to the same exchange done by a minimal client (socket,
// connect, write, read, close). The two alternate call by call, so both see
// the same machine load. Prints medians and the 90th percentiles.
//
//   servicetaglatency FAKE_SERVER [COUNT]   (inside a private network namespace)
#include "servicetag/pyxservicetag.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sent without its terminating NUL: 28 bytes, which is also the length byte that the framed
// message in main carries.
const char Input[] = ":SSO_REGISTRATION:1781234567";
// 01 and a 32-byte tag.
const char Reply[] = "01000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Uses the monotonic clock in microseconds, so a change of wall-clock time cannot distort a
// sample.
double nowMicroseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Starts the fake server with the pipe's write end as its standard output, then waits for it to
// print ready. The parent closes its own write end first, so the read sees end of file, and -1 is
// returned, if fork fails, exec fails (exit code 127) or the child exits without writing.
pid_t startServer(const char *path)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ready[1], STDOUT_FILENO);
        setenv("FAKE_PYX_REPLY", Reply, 1);
        unsetenv("FAKE_PYX_LOG");
        execl(path, path, "--ready", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char line[16] = {};
    const bool ok = read(ready[0], line, sizeof(line) - 1) > 0 && std::strncmp(line, "ready", 5) == 0;
    close(ready[0]);
    return ok ? pid : -1;
}

bool ourClient()
{
    char output[64];
    int length = 0;
    unsigned error = 0;
    // Success needs a return of 1 and exactly 32 tag bytes.
    return PyX_ServiceTag(Input, int(sizeof(Input) - 1), output, &length, int(sizeof(output)), &error) == 1
        && length == 32;
}

// The same bytes on the wire, with nothing but the system calls.
bool minimalClient(const unsigned char *message, size_t messageLength)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The leading NUL puts the name in Linux's abstract namespace. The address length 6 is the
    // 2-byte family plus these 4 path bytes, so nothing after them is part of the name.
    std::memcpy(address.sun_path, "\0pyx", 4);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    unsigned char reply[4096];
    // Passes only when a single read returns 33 bytes starting with 1: the status byte and the
    // 32-byte tag.
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), 6) == 0
        && write(fd, message, messageLength) == ssize_t(messageLength) && read(fd, reply, sizeof(reply)) == 33
        && reply[0] == 1;
    close(fd);
    return ok;
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    // Takes the samples by value, so the caller's order is kept. The index is p·(n−1) rounded
    // down: with 10,000 samples the median is element 4,999 and the 90th percentile is element
    // 8,999.
    return samples[size_t(p * double(samples.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // Without a second argument, each client makes 10,000 timed calls.
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const pid_t server = startServer(argv[1]);
    if (server == -1) {
        std::fprintf(stderr, "the fake server did not start\n");
        return 1;
    }
    // The frame is a 7-byte header followed by the input. With 28 input bytes, the fourth header
    // byte is 31, the last header byte is 28 and the whole message is 35 bytes.
    const int inputLength = int(sizeof(Input) - 1);
    std::vector<unsigned char> message = {0x00, 0xC3, 0x00, static_cast<unsigned char>(inputLength + 3), 0x30, 0x00,
                                          static_cast<unsigned char>(inputLength)};
    message.insert(message.end(), Input, Input + inputLength);

    std::vector<double> ours, minimal;
    bool ok = true;
    // Runs one untimed warm-up pair per ten counted calls, 1,000 for the default; any failure
    // stops both this loop and the timed one.
    for (int i = 0; i < count / 10; ++i) // warm up
        ok = ok && ourClient() && minimalClient(message.data(), message.size());
    for (int i = 0; i < count && ok; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            // Even iterations time our client first and odd ones time the minimal client first, so
            // neither one always runs second.
            const bool oursNow = (turn == 0) == (i % 2 == 0);
            const double start = nowMicroseconds();
            ok = ok && (oursNow ? ourClient() : minimalClient(message.data(), message.size()));
            (oursNow ? ours : minimal).push_back(nowMicroseconds() - start);
        }
    }
    // The server is killed and reaped before the report, whether or not every exchange succeeded.
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    if (!ok) {
        std::fprintf(stderr, "an exchange failed\n");
        return 1;
    }
    const double oursMedian = percentile(ours, 0.5), minimalMedian = percentile(minimal, 0.5);
    std::printf("%d calls each, microseconds   median   90th percentile\n", count);
    std::printf("PyX_ServiceTag              %8.1f   %8.1f\n", oursMedian, percentile(ours, 0.9));
    std::printf("minimal client              %8.1f   %8.1f\n", minimalMedian, percentile(minimal, 0.9));
    // The 1.20 goal is only printed for the reader; the exit code does not depend on it.
    std::printf("ratio of medians            %8.2f   (goal: at most 1.20)\n", oursMedian / minimalMedian);
    return 0;
}
