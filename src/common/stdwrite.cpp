// Writes to standard output and error; a failed write marks the stream lost.
#include "stdwrite.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <poll.h>
#include <unistd.h>

#include "strlib.h"

namespace {

// Lock-free flags: the signal handler reads and sets them too.
std::atomic<bool> g_lost[2] = {false, false};
static_assert(std::atomic<bool>::is_always_lock_free);

// At most 10 seconds for a non-blocking stream that is full.
constexpr int kMaxWaits = 100;
constexpr int kWaitMs = 100;

std::atomic<bool>* Flag(int fd)
{
    if (fd == STDOUT_FILENO) return &g_lost[0];
    if (fd == STDERR_FILENO) return &g_lost[1];
    return nullptr;
}

}  // namespace

bool OSStdWrite(int fd, const char* data, size_t length)
{
    std::atomic<bool>* lost = Flag(fd);
    if (lost == nullptr || lost->load()) return false;
    const int savedErrno = errno;
    bool ok = true;
    int waits = 0;
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        // A stream some other program left non-blocking: wait until it
        // takes more, within a bound (poll(2) is async-signal-safe too).
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits < kMaxWaits) {
            ++waits;
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, kWaitMs);
            continue;
        }
        if (n <= 0) {
            // SIGPIPE is handled without ending the process, so a closed
            // pipe shows here as EPIPE; any failure ends the stream.
            lost->store(true);
            ok = false;
            break;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    errno = savedErrno;
    return ok;
}

bool OSStdPrintf(int fd, const char* format, ...)
{
    if (format == nullptr) return false;
    std::string text;
    va_list args;
    va_start(args, format);
    const bool formatted = StrVFormatString(text, format, args);
    va_end(args);
    return formatted && OSStdWrite(fd, text);
}

bool OSStdProgressShown() { return isatty(STDOUT_FILENO) == 1; }

bool OSStdWriteProgress(std::string_view text) { return OSStdProgressShown() && OSStdWrite(STDOUT_FILENO, text); }

bool OSStdStreamLost(int fd)
{
    std::atomic<bool>* lost = Flag(fd);
    return lost != nullptr && lost->load();
}

bool OSStdOutputLost() { return g_lost[0].load() || g_lost[1].load(); }

void OSStdOutputReset()
{
    g_lost[0].store(false);
    g_lost[1].store(false);
}
