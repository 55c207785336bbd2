#include "instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "oslib.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// Attempts at replacing a stale pid file before giving up; each waits a
// little while another process examines the same file.
constexpr int kClaimAttempts = 50;
constexpr uint32_t kBusyWaitMs = 20;
constexpr size_t kProcPathSize = 255;
constexpr size_t kPidTextSize = 32;
constexpr size_t kCmdlineSize = 4096;
constexpr std::string_view kProgramName = "korvex";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// At most size bytes of the file, or -1.
ssize_t ReadSome(int fd, char* buf, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// The decimal process id the file holds (trailing white space allowed), or 0.
pid_t ReadPid(int fd)
{
    char text[kPidTextSize] = {};
    ssize_t n = ReadSome(fd, text, sizeof text - 1);
    if (n <= 0) return 0;
    long long value = 0;
    ssize_t i = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return 0;
    }
    if (i == 0) return 0;
    for (; i < n; ++i) {
        if (text[i] != ' ' && text[i] != '\n' && text[i] != '\t' && text[i] != '\r') return 0;
    }
    return static_cast<pid_t>(value);
}

// Another live process whose command line is korvex (by the base name of
// its first word). A zombie or a kernel thread has an empty command line.
bool IsOtherKorvex(pid_t pid)
{
    char path[kProcPathSize];
    if (!StrFormatBounded(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(pid))) return false;
    Fd fd(pid > 0 && pid != getpid() ? open(path, O_RDONLY | O_CLOEXEC) : -1);
    char cmdline[kCmdlineSize] = {};
    ssize_t n = fd.ok() ? ReadSome(fd.get(), cmdline, sizeof cmdline - 1) : -1;
    if (n <= 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG,
                        "DEBUG: %s [%d]: ERROR: Cannot open filename: %s. Process is probably not running.\n\n",
                        TRACE_FILE, __LINE__, path);
        return false;
    }
    std::string_view first(cmdline);
    size_t slash = first.rfind('/');
    if (slash != std::string_view::npos) first.remove_prefix(slash + 1);
    if (first != kProgramName) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: process %d is not korvex, pid file is stale\n",
                        TRACE_FILE, __LINE__, static_cast<int>(pid));
        return false;
    }
    return true;
}

bool SameFile(int fd, const char* path)
{
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

enum class Examined { Gone, Busy, Removed, Retry, Failed };

// Looks at the pid file in place. A stale file is removed while it is
// locked and still the one at path, so that a file another process has just
// put there is never removed instead.
Examined ExaminePidFile(const char* path)
{
    Fd fd(open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.ok()) {
        if (errno == ENOENT) return Examined::Gone;
        if (errno == ELOOP) return unlink(path) == 0 || errno == ENOENT ? Examined::Removed : Examined::Failed;
        return Examined::Failed;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK || errno == EINTR ? Examined::Retry : Examined::Failed;
    }
    if (!SameFile(fd.get(), path)) return Examined::Retry;
    if (IsOtherKorvex(ReadPid(fd.get()))) return Examined::Busy;
    if (unlink(path) != 0 && errno != ENOENT) return Examined::Failed;
    return Examined::Removed;
}

// This process's id, written whole into a new file beside path; its name
// goes to tmp.
bool WriteAside(const char* path, char* tmp, size_t tmpSize)
{
    if (!StrFormatBounded(tmp, tmpSize, "%s.XXXXXX", path)) return false;
    Fd fd(mkstemp(tmp));
    if (!fd.ok()) return false;
    char text[kPidTextSize];
    bool ok = StrFormatBounded(text, sizeof text, "%d", static_cast<int>(getpid())) &&
              fchmod(fd.get(), 0644) == 0 &&
              write(fd.get(), text, StrLength(text)) == static_cast<ssize_t>(StrLength(text));
    if (!ok) unlink(tmp);
    return ok;
}

}  // namespace

KorvexInstanceResult KorvexClaimInstance(const char* path)
{
    if (path == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_INSTANCE_FAILED;
    }
    char tmp[PATH_MAX];
    if (!WriteAside(path, tmp, sizeof tmp)) return KORVEX_INSTANCE_FAILED;
    KorvexInstanceResult result = KORVEX_INSTANCE_FAILED;
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        Examined e = ExaminePidFile(path);
        if (e == Examined::Busy) {
            result = KORVEX_INSTANCE_BUSY;
            break;
        }
        if (e == Examined::Failed) break;
        if (e == Examined::Retry) {
            OSSleep(kBusyWaitMs);
            continue;
        }
        // link() creates the name only when it is free: of two processes
        // that found it free, one wins and the other examines the winner's.
        if (link(tmp, path) == 0) {
            result = KORVEX_INSTANCE_CLAIMED;
            break;
        }
        if (errno != EEXIST) break;
    }
    unlink(tmp);
    return result;
}
