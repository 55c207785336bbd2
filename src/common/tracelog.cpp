// Developer trace: process-wide switches, one formatted message per call.
#include "tracelog.h"

#include "stdwrite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/times.h>
#include <unistd.h>
#include <vector>

#include "strlib.h"

namespace {

// Atomics so that a signal handler may read the switches.
std::atomic<uint32_t> g_levelMask{0};
// Only tested against zero: no single component bit is compared with a message.
std::atomic<uint32_t> g_componentMask{0xFFFFFFFFu};
std::atomic<uint32_t> g_target{TRACE_TARGET_STDOUT};
std::atomic<uint32_t> g_timeStamps{1};
// An empty path turns file output off.
char g_logFile[TRACE_PATH_SIZE] = "/tmp/tracelog.txt";

// A zero in any of the three switches silences everything; otherwise one shared bit is enough.
// With mask 0x5, level 0x4 passes and level 0x2 does not.
bool Enabled(uint32_t level)
{
    return g_levelMask.load() != 0 && g_componentMask.load() != 0 && g_target.load() != 0 &&
           (level & g_levelMask.load()) != 0;
}

// write(2) until done; async-signal-safe.
void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 also ends the loop, which could otherwise spin forever; the rest of the
        // text is dropped without a report.
        if (n <= 0) {
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// Appends to the trace file: never through a symlink, created owner-only.
// open/write/close are async-signal-safe.
void AppendToTraceFile(const char* text, size_t length)
{
    if (g_logFile[0] == '\0') {
        return;
    }
    // Opened anew for each message, so a changed path takes effect with the next one. The mode
    // counts only when the file is created.
    int fd = open(g_logFile, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    WriteAll(fd, text, length);
    close(fd);
}

// Minimal formatter for the signal path: %s, %d, %u, %%.
class SignalSafeText {
public:
    void Put(char c)
    {
        // One byte stays in reserve, so at most 1023 characters are held. The first one beyond
        // that sets the overflow flag, which is never cleared, and the caller then drops the whole
        // message.
        if (length_ + 1 < buffer_.size()) {
            buffer_[length_++] = c;
        } else {
            overflow_ = true;
        }
    }
    void Put(const char* s)
    {
        for (; s != nullptr && *s != '\0'; ++s) {
            Put(*s);
        }
    }
    // Digits are produced lowest first and emitted in reverse after the zero padding: 1234 with
    // minDigits 8 gives "00001234". The do-while makes 0 print as one digit, and 24 places are
    // enough for the 20 digits of the largest 64-bit value.
    void PutUnsigned(uint64_t value, int minDigits = 1)
    {
        std::array<char, 24> digits{};
        int n = 0;
        do {
            digits[static_cast<size_t>(n++)] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = n; i < minDigits; ++i) {
            Put('0');
        }
        while (n > 0) {
            Put(digits[static_cast<size_t>(--n)]);
        }
    }
    void PutSigned(int64_t value)
    {
        if (value < 0) {
            Put('-');
            // Adding 1 before negating keeps INT64_MIN from overflowing; for -5 this is 4 + 1 = 5.
            PutUnsigned(static_cast<uint64_t>(-(value + 1)) + 1);
        } else {
            PutUnsigned(static_cast<uint64_t>(value));
        }
    }
    const char* data() const { return buffer_.data(); }
    size_t size() const { return length_; }
    bool overflow() const { return overflow_; }

private:
    // A fixed member array, because a signal handler must not allocate.
    std::array<char, 1024> buffer_{};
    size_t length_ = 0;
    bool overflow_ = false;
};

}  // namespace

uint32_t GetTickCount()
{
    // times() counts at 100 ticks per second on Linux; the product wraps at 2^32.
    clock_t ticks = times(nullptr);
    // One tick is 10 ms, so 12345 ticks give 123450. The wrap comes after about 49.7 days;
    // unsigned 32-bit differences stay right across a single wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 10u);
}

// The trace shows what the Kiv answered: its %s and %c arguments pass the
// Kiv-text filter like every other line korvex prints.
void TraceLogMessage(uint32_t level, const char* format, ...)
{
    if (!Enabled(level) || format == nullptr) {
        return;
    }
    // Restored at the end, so a trace call placed between a failing call and its error check does
    // not change what the caller sees.
    const int savedErrno = errno;
    std::string text;
    bool ok = false;
    try {
        if (g_timeStamps.load() != 0) {
            std::array<char, 16> stamp{};
            // The stamp counts against the message limit below: its usual 9 characters leave
            // TRACE_MESSAGE_SIZE - 10 for the message itself.
            std::snprintf(stamp.data(), stamp.size(), "%08u ", GetTickCount());
            text = stamp.data();
        }
        va_list args;
        va_start(args, format);
        // A message that does not fit TRACE_MESSAGE_SIZE with its NUL is dropped whole.
        ok = StrVFormatShown(text, TRACE_MESSAGE_SIZE - 1 - text.size(), false, format, args);
        va_end(args);
    } catch (const std::bad_alloc&) {
        // Out of memory costs only this message; the exception does not reach the caller.
        ok = false;
    }
    if (ok) {
        const uint32_t target = g_target.load();
        if ((target & TRACE_TARGET_STDOUT) != 0) {
            OSStdWrite(STDOUT_FILENO, text.data(), text.size());
        }
        if ((target & TRACE_TARGET_FILE) != 0) {
            AppendToTraceFile(text.data(), text.size());
        }
    }
    errno = savedErrno;
}

// Walks the format by hand, since the printf family is not async-signal-safe. Only bare
// conversions work: "%5d" is printed literally and its argument stays unread, so a later
// conversion would pick up the wrong one.
void TraceLogSignalMessage(uint32_t level, const char* format, ...)
{
    if (!Enabled(level) || format == nullptr) {
        return;
    }
    const int savedErrno = errno;
    SignalSafeText text;
    if (g_timeStamps.load() != 0) {
        text.PutUnsigned(GetTickCount(), 8);
        text.Put(' ');
    }
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            text.Put(*p);
            continue;
        }
        const char conv = p[1];
        if (conv == 's') {
            const char* s = va_arg(args, const char*);
            text.Put(s != nullptr ? s : "(null)");
        } else if (conv == 'd') {
            text.PutSigned(va_arg(args, int));
        } else if (conv == 'u') {
            text.PutUnsigned(va_arg(args, unsigned int));
        } else if (conv == '%') {
            text.Put('%');
        } else {
            // Unknown conversion: shown as it stands, no argument consumed.
            text.Put('%');
            // A lone '%' at the end must stop here, or the two steps forward would carry p past
            // the NUL.
            if (conv == '\0') {
                break;
            }
            text.Put(conv);
        }
        // Skips the conversion character; the loop's own increment then moves to the next one.
        ++p;
    }
    va_end(args);
    if (!text.overflow()) {
        const uint32_t target = g_target.load();
        // Once standard output is lost this writes nothing: the handler of
        // SIGPIPE never raises SIGPIPE again.
        if ((target & TRACE_TARGET_STDOUT) != 0) {
            OSStdWrite(STDOUT_FILENO, text.data(), text.size());
        }
        if ((target & TRACE_TARGET_FILE) != 0) {
            AppendToTraceFile(text.data(), text.size());
        }
    }
    errno = savedErrno;
}

void TraceHexDump(uint32_t level, const char* title, const void* data, int32_t length)
{
    if (!Enabled(level) || data == nullptr || length <= 0) {
        return;
    }
    const int savedErrno = errno;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Only the low 32 bits of the address are shown, to fit the eight-digit column.
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    std::string out = title != nullptr ? title : "";
    char head[96];
    std::snprintf(head, sizeof head, "             Starting Address: 0x%08X   Length: %d(0x%02X)\n", address, length,
                  static_cast<unsigned>(length));
    out += head;

    constexpr std::string_view kTemplate =
        "00000000  __ __ __ __ __ __ __ __-__ __ __ __ __ __ __ __|        -        |";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int32_t offset = 0; offset < length; offset += 16) {
        // The extra zero byte terminates the row, which is appended as a C string below.
        std::array<char, kTemplate.size() + 1> line{};
        kTemplate.copy(line.data(), kTemplate.size());
        std::array<char, 9> addr{};
        std::snprintf(addr.data(), addr.size(), "%08X", address + static_cast<uint32_t>(offset));
        // Copies just the 8 digits; the NUL from snprintf would cut the row short.
        std::copy_n(addr.data(), 8, line.data());
        // With length 20 the second row has a run of 4, and its other places keep the template's
        // "__" and blanks.
        const int32_t run = length - offset < 16 ? length - offset : 16;
        for (int32_t i = 0; i < run; ++i) {
            const unsigned char b = bytes[offset + i];
            const size_t hexAt = static_cast<size_t>(10 + 3 * i);
            line[hexAt] = kHex[b >> 4];
            line[hexAt + 1] = kHex[b & 0x0F];
            // Column 66 holds the dash between the halves, so byte 7 goes to 65 and byte 8 to 67.
            const size_t charAt = static_cast<size_t>(i < 8 ? 58 + i : 59 + i);
            line[charAt] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        }
        out.append("   ").append(line.data()).append("\n");
        // A long dump goes out in pieces; a lost stream stops it.
        if (out.size() >= 4096) {
            if (!OSStdWrite(STDOUT_FILENO, out)) break;
            out.clear();
        }
    }
    out += "\n";
    OSStdWrite(STDOUT_FILENO, out);
    errno = savedErrno;
}

void TraceLogSetLevel(uint32_t mask) { g_levelMask.store(mask); }
void TraceLogSetComponent(uint32_t mask) { g_componentMask.store(mask); }
void TraceLogSetTarget(uint32_t bits) { g_target.store(bits); }
void TraceLogEnableTimestamps(uint32_t flag) { g_timeStamps.store(flag); }

void TraceLogSetLogFile(const char* path)
{
    if (path == nullptr) {
        return;
    }
    const size_t length = std::strlen(path);
    if (length > TRACE_PATH_SIZE - 1) {
        return;  // at most 254 characters; the old path stays
    }
    // The extra byte is the NUL, which hides whatever remains of a longer old path.
    std::copy_n(path, length + 1, g_logFile);
}

uint32_t TraceLogGetLevel() { return g_levelMask.load(); }

// Each switch is loaded separately, so a setter running meanwhile can leave a mix of old and new
// values.
void TraceLogGetSettings(TraceLogSettings* out)
{
    if (out == nullptr) {
        return;
    }
    out->levelMask = g_levelMask.load();
    out->componentMask = g_componentMask.load();
    out->target = g_target.load();
    out->timeStamps = g_timeStamps.load();
    // Copies the full size of the destination field, which therefore must not be larger than
    // g_logFile.
    std::copy_n(g_logFile, sizeof(out->logFile), out->logFile);
}

void TraceLogResetSettings()
{
    // A zero mask keeps the trace silent until TraceLogSetLevel sets a bit.
    g_levelMask.store(0);
    g_componentMask.store(0xFFFFFFFFu);
    g_target.store(TRACE_TARGET_STDOUT);
    g_timeStamps.store(1);
    TraceLogSetLogFile(TRACE_DEFAULT_FILE);
}
