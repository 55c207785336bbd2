/*
 * Trace output, a lazily built mutex, a monotonic tick count, a sleep and a frame checksum over
 * POSIX calls. A trace call passes three filters, takes the lock, is formatted into one bounded
 * line and goes to standard output in one piece. The mutex wrapper reports its own allocation
 * failure through that same trace.
 */
#include "oscommon.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "stdwrite.h"
#include "strlib.h"

namespace libkiv {

namespace {
constexpr size_t kTraceLineSize = 1024;           // a line as the trace prints it, NUL included
constexpr size_t kTraceFormatLimit = 64 * 1024;   // what is formatted before the cut
}  // namespace

OSCommonTrace tracelog;

namespace {

// Only puts itself back: a connection closed by the peer then shows up as a
// failed write and never ends the process.
void libkiv_sig_handler(int sig)
{
    if (sig == SIGPIPE) std::signal(SIGPIPE, libkiv_sig_handler);
}

}  // namespace

int libkivOsInit()
{
    std::signal(SIGPIPE, libkiv_sig_handler);
    return 0;
}

int libkivOsUninit() { return 0; }

void OSCommonCriticalSection::init()
{
    // A second call keeps the existing mutex, which another thread may be holding.
    if (mutex_) return;
    std::unique_ptr<pthread_mutex_t> m(new (std::nothrow) pthread_mutex_t);
    if (!m) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, "LinuxOSCommonSvc", "Failed to allocate memory for mutex object");
        return;
    }
    pthread_mutex_init(m.get(), nullptr);
    mutex_ = std::move(m);
}

void OSCommonCriticalSection::lock()
{
    // A section that was uninitialised gets a new mutex here. If that allocation fails, the call
    // returns without holding anything, and unlock() then does nothing either.
    if (!mutex_) init();
    if (mutex_) pthread_mutex_lock(mutex_.get());
}

void OSCommonCriticalSection::unlock()
{
    if (mutex_) pthread_mutex_unlock(mutex_.get());
}

void OSCommonCriticalSection::uninit()
{
    if (!mutex_) return;
    pthread_mutex_destroy(mutex_.get());
    mutex_.reset();
}

int OSCommonTrace::LogMessage(uint32_t component, uint32_t level, const char* format, ...)
{
    if (levelMask_ == 0 || target_ == 0 || componentMask_ == 0) return 0;
    // Level and component must each share a bit with their mask: level 8 passes mask 12, level 4
    // does not pass mask 8.
    if (!(level & levelMask_) || !(component & componentMask_) || !(target_ & 1)) return 0;
    if (!lock_) lock_.reset(new (std::nothrow) OSCommonCriticalSection);
    if (lock_) lock_->lock();
    // The clock, the formatting and the write may change errno, and callers may still test it
    // after tracing.
    int saved = errno;
    // A line of the access library's trace may carry the Kiv's answer: its
    // arguments pass the Kiv-text filter. The line keeps its 1,023-byte cut.
    char head[16] = {};
    std::snprintf(head, sizeof head, "%08u ", OSCommonGetTickCount());
    std::string line(head);
    va_list ap;
    va_start(ap, format);
    StrVFormatShown(line, kTraceFormatLimit, false, format, ap);
    va_end(ap);
    if (line.size() > kTraceLineSize - 1) line.resize(kTraceLineSize - 1);
    OSStdWrite(STDOUT_FILENO, line);
    errno = saved;
    if (lock_) lock_->unlock();
    return 0;
}

uint32_t OSCommonGetTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The 64-bit product keeps the seconds from overflowing before the cut: 4294967 s and 296 ms
    // give 4294967296, which becomes 0.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms & 0xFFFFFFFFu);
}

int OSCommonSleep(int milliseconds)
{
    if (milliseconds <= 0) return 0;
    // nanosleep wants less than one second in the nanosecond field: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec want{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec left{};
    for (int i = 0; i <= 10; ++i) {
        if (nanosleep(&want, &left) == 0) return 0;
        if (errno != EINTR) return -1;
        // Going on with the remainder keeps interruptions from lengthening the sleep.
        want = left;
    }
    return -1;
}

uint8_t OSCommonGetChecksum(const void* buffer, int length)
{
    if (!buffer || length < 1) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, "LinuxOSCommonSvc", "OSCommonGetChecksum: Invalid parameters!");
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum += p[i];
    // Bytes 0x50 and 0x08 add up to 0x58 and give 0xA8. The outer mask turns 0x100 into 0 when the
    // sum is already a multiple of 256.
    return static_cast<uint8_t>((0x100u - (sum & 0xFFu)) & 0xFFu);
}

const char* OSCommonBaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace libkiv
