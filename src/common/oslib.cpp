// Operating-system helpers: privilege, time, keys, files, programs, locks.
#include "oslib.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "strlib.h"
#include "tracelog.h"

// Wraps system calls behind small functions that report plain status values. File opening funnels
// through OpenJudged, which checks the kind of file on the open descriptor before handing it out.
// Programs start through posix_spawn and are reaped with waitpid, with a pipe in between when the
// caller wants their output; the process lookup and the shutdown calls build on that. Locks are
// System V semaphore sets whose record must come from OSLockInit, and OSLockUninit ends both the
// set and the record.
extern char** environ;

uint32_t OSIsAdmin() { return geteuid() == 0 ? 1 : 0; }

uint32_t OSSleep(uint32_t milliseconds)
{
    timespec request{};
    // 1500 ms becomes 1 s and 500,000,000 ns. The remainder keeps tv_nsec below one billion, which
    // nanosleep requires.
    request.tv_sec = static_cast<time_t>(milliseconds / 1000);
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted sleep goes on with the time remaining, at most 10 more times.
    for (int call = 0; call < 11; ++call) {
        // The same structure is passed as request and remainder: on EINTR nanosleep writes the
        // unslept time into it, so the next call continues rather than starting over.
        if (nanosleep(&request, &request) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return 1;
        }
    }
    return 1;
}

uint32_t OSGetTickCount() { return GetTickCount(); }

// Unsigned subtraction survives one wrap of the counter: a start of 0xFFFFFFF0 and a present value
// of 0x10 give 0x20, that is 32.
uint32_t OSGetTimeDiff(uint32_t start) { return OSGetTickCount() - start; }

int getch()
{
    termios saved{};
    // Fails when standard input is a pipe or a file; the character is then read without touching
    // any settings.
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    const int c = std::getchar();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    return c;
}

uint32_t OSFileExists(const char* path)
{
    if (path == nullptr) {
        return 0;
    }
    // Non-blocking, so that a FIFO does not hold the caller.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that exists but may not be read by this process also answers 0, while a readable
    // directory answers 1.
    if (fd < 0) {
        return 0;
    }
    close(fd);
    return 1;
}

namespace {

// Opens without waiting, keeps the descriptor when fstat's mode passes, and
// clears O_NONBLOCK on it; -1 (errno set) otherwise.
int OpenJudged(const char* path, int flags, bool (*wanted)(mode_t), OSOpenFailure* failure)
{
    OSOpenFailure ignored = OSOpenFailure::None;
    OSOpenFailure& why = failure != nullptr ? *failure : ignored;
    // Set before any step can fail, so the early returns need not report a reason. Only the kind
    // check and the final success replace it.
    why = OSOpenFailure::CannotOpen;
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    do {
        fd = open(path, flags | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // close may overwrite errno, so the cause of the failure is kept across it.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (!wanted(info.st_mode)) {
        close(fd);
        why = OSOpenFailure::NotRegular;
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // The current flags are read first so that only O_NONBLOCK is dropped and the others set at
    // open survive. From here on reads and writes wait as usual.
    const int current = fcntl(fd, F_GETFL);
    if (current < 0 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    why = OSOpenFailure::None;
    return fd;
}

bool IsRegular(mode_t mode) { return S_ISREG(mode); }
bool IsStream(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

}  // namespace

int OSOpenUserFile(const char* path, int extraFlags, OSOpenFailure* failure)
{
    return OpenJudged(path, O_RDONLY | extraFlags, IsRegular, failure);
}

std::FILE* OSOpenUserFileStream(const char* path, int extraFlags, OSOpenFailure* failure)
{
    const int fd = OSOpenUserFile(path, extraFlags, failure);
    if (fd < 0) {
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it. On failure ownership stays
    // here, hence the close below.
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
        if (failure != nullptr) {
            *failure = OSOpenFailure::CannotOpen;
        }
    }
    return stream;
}

int OSOpenStreamTarget(const char* path, int extraFlags)
{
    // A FIFO without a reader answers ENXIO here instead of waiting for one.
    return OpenJudged(path, O_WRONLY | extraFlags, IsStream, nullptr);
}

bool OSDescriptorPath(int fd, char* out, uint32_t size)
{
    // Descriptor 7 gives /proc/self/fd/7. The name is good only while that descriptor stays open,
    // and "self" makes it refer to whichever process looks it up.
    return fd >= 0 && out != nullptr && StrFormatBounded(out, size, "/proc/self/fd/%d", fd);
}

OSUserFile::OSUserFile(const char* path, int extraFlags) : fd_(OSOpenUserFile(path, extraFlags, &failure_))
{
    // The object is either fully usable or closed with a reason. The 14-character prefix, at most
    // 10 digits and the terminator need 25 bytes of the 32 in name_.
    if (fd_ >= 0 && !OSDescriptorPath(fd_, name_, sizeof name_)) {
        close(fd_);
        fd_ = -1;
        failure_ = OSOpenFailure::CannotOpen;
    }
}

OSUserFile::~OSUserFile()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

int32_t OSGetDaylightOffset()
{
    // The C library fills timezone and daylight in tzset. In a zone with offset zero the value
    // stays 0, so tzset simply runs again on each call.
    if (timezone == 0) {
        tzset();
    }
    // daylight says whether the zone has daylight-saving rules, not whether they apply today, so
    // the answer is 60 in winter too.
    return daylight != 0 ? 60 : 0;
}

int32_t OSGetTimezoneOffset()
{
    if (timezone == 0) {
        tzset();
    }
    // timezone counts seconds west of UTC, hence the sign change: -3600 gives 60 and 18000 gives
    // -300. Daylight saving is not included.
    return static_cast<int32_t>(-timezone / 60);
}

// ---------------------------------------------------------------------------
// Programs

namespace {

// RAII for the two ends of a pipe.
struct Fd {
    int fd = -1;
    ~Fd() { Close(); }
    // Resetting fd to -1 makes a second call harmless, so RunWithOutput can close an end early and
    // the destructor will not close it again.
    void Close()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions{};
    bool ready = false;
    // The destructor may only destroy actions that were initialised, so the outcome is remembered;
    // RunWithOutput also tests it before adding an action.
    SpawnActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~SpawnActions()
    {
        if (ready) {
            posix_spawn_file_actions_destroy(&actions);
        }
    }
};

// Starts argv[0] (a path) with argv; 0 with the child's pid, else the errno.
int Start(const char* const argv[], const posix_spawn_file_actions_t* actions, pid_t* pid)
{
    // posix_spawn takes char* const[]; the vector is never written through.
    std::vector<char*> args;
    for (const char* const* a = argv; *a != nullptr; ++a) {
        args.push_back(const_cast<char*>(*a));
    }
    args.push_back(nullptr);
    // posix_spawn returns the error number itself instead of setting errno, so callers use the
    // result directly.
    return posix_spawn(pid, argv[0], actions, nullptr, args.data(), environ);
}

// Returns 0 once the child has ended and been reaped, -1 on any failure other than an interrupting
// signal. With no options set, a merely stopped child does not end the wait.
int WaitFor(pid_t pid, int* status)
{
    while (true) {
        const pid_t r = waitpid(pid, status, 0);
        if (r == pid) {
            return 0;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
}

// Reads the child's standard output into output[size]; the rest is discarded
// by closing the pipe (as a pipe reader that stops early would).
int32_t RunWithOutput(const char* const argv[], char* output, int32_t size)
{
    if (size < 1) {
        TRACE_ASSERT_FAILED();
        return 1;
    }
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child; the copy that dup2 places on
    // standard output does not inherit that flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to open redirected pipe for execution\n",
                        TRACE_FILE, __LINE__);
        return 1;
    }
    Fd readEnd{ends[0]};
    Fd writeEnd{ends[1]};
    SpawnActions spawn;
    if (!spawn.ready || posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.fd, STDOUT_FILENO) != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to open redirected pipe for execution\n",
                        TRACE_FILE, __LINE__);
        return 1;
    }
    pid_t pid = -1;
    const int err = Start(argv, &spawn.actions, &pid);
    // The parent must drop its own write end, or read would never see the end of input after the
    // child finishes.
    writeEnd.Close();
    if (err != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: execve failed, errno = %d\n", TRACE_FILE, __LINE__,
                        err);
        return 1;
    }
    std::memset(output, 0, static_cast<size_t>(size));
    size_t used = 0;
    // A size of 4096 allows 4095 bytes; the buffer was zeroed, so the last byte remains as
    // terminator.
    const size_t limit = static_cast<size_t>(size) - 1;
    while (used < limit) {
        const ssize_t n = read(readEnd.fd, output + used, limit - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    // Closed before waiting: a child still writing then gets SIGPIPE or EPIPE. With the pipe left
    // open it could block on a full pipe and WaitFor would never return.
    readEnd.Close();
    int status = 0;
    WaitFor(pid, &status);
    // The child's exit code is dropped, so 0 means only that it was started and its output read.
    return 0;
}

}  // namespace

// A non-null output selects the capturing path, and wait then plays no part. Otherwise wait
// decides only between returning at once and waiting without a time limit; its size does not
// matter.
int32_t OSExecuteCommand(const char* const argv[], uint32_t wait, char* output, int32_t size)
{
    if (argv == nullptr || argv[0] == nullptr) {
        return 1;
    }
    if (output != nullptr) {
        return RunWithOutput(argv, output, size);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Executing command: %s\n", TRACE_FILE, __LINE__, argv[0]);
    pid_t pid = -1;
    const int err = Start(argv, nullptr, &pid);
    // These two errors are taken as the process not having been created; other errors count as a
    // failed exec, which answers 127 when the caller waits.
    if (err == EAGAIN || err == ENOMEM) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to fork process!\n", TRACE_FILE, __LINE__);
        return 1;
    }
    if (err != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: execve failed, errno = %d\n", TRACE_FILE, __LINE__,
                        err);
        return wait == 0 ? 1 : OS_EXEC_CHILD_FAILED;
    }
    if (wait == 0) {
        return 1;  // started; no exit status is known
    }
    int status = 0;
    if (WaitFor(pid, &status) != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Error waiting for process to complete, pid = %d\n",
                        TRACE_FILE, __LINE__, static_cast<int>(pid));
        return 1;
    }
    if (WIFSIGNALED(status)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Process exited because of uncaught signal\n",
                        TRACE_FILE, __LINE__);
        return 1;
    }
    if (!WIFEXITED(status)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Process not running\n", TRACE_FILE, __LINE__);
        return 1;
    }
    // A program that itself exits with 1 or 127 gives the same answer as the failures above.
    return WEXITSTATUS(status);
}

uint32_t OSProcessRunning(const char* processName)
{
    if (processName == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    std::vector<char> listing;
    try {
        listing.assign(4096, '\0');
    } catch (const std::bad_alloc&) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to allocate memory\n", TRACE_FILE, __LINE__);
        return 0;
    }
    const char* const ps[] = {"/bin/ps", nullptr};
    // The buffer selects the capturing path, so 5000 is no time limit here: the call returns only
    // when ps has ended.
    if (OSExecuteCommand(ps, 5000, listing.data(), static_cast<int32_t>(listing.size())) != 0) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Process Buffer: \n%s\n", TRACE_FILE, __LINE__,
                    listing.data());
    // A plain substring search over at most 4095 bytes of listing: "cron" is also found inside
    // "crond", and a name beyond that point is not seen.
    if (std::strstr(listing.data(), processName) == nullptr) {
        return 0;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: found process name in output\n", TRACE_FILE, __LINE__);
    return 1;
}

uint32_t OSRestartSystem()
{
    const char* const argv[] = {"/sbin/shutdown", "-r", "now", nullptr};
    // Waiting is needed to learn the exit code; every nonzero result is folded into 1.
    return OSExecuteCommand(argv, 1, nullptr, 0) == 0 ? 0 : 1;
}

uint32_t OSShutdownSystem()
{
    const char* const argv[] = {"/sbin/shutdown", "-h", "now", nullptr};
    return OSExecuteCommand(argv, 1, nullptr, 0) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Locks

namespace {

// On Linux the program has to define this union itself for semctl's fourth argument.
union SemUnion {
    int val;
    semid_ds* buf;
    unsigned short* array;
};

bool ValidLock(const OSLock* lock)
{
    if (lock == nullptr || lock->magic != OSLOCK_MAGIC) {
        TRACE_ASSERT_FAILED();
        return false;
    }
    return true;
}

// A delta of -1 waits while the semaphore is 0, and +1 wakes a waiter. Without SEM_UNDO the kernel
// does not give the lock back when its holder exits. The wait can also end with 0, for instance
// through a signal, so only an answer of 1 means the lock is held.
uint32_t SemOperation(OSLock* lock, short delta)
{
    if (!ValidLock(lock)) {
        return 0;
    }
    lock->op.sem_num = 0;
    lock->op.sem_op = delta;
    lock->op.sem_flg = 0;
    return semop(lock->semId, &lock->op, 1) == 0 ? 1 : 0;
}

}  // namespace

OSLock* OSLockInit(const char* name)
{
    const char* text = name != nullptr ? name : "";
    // The longest accepted name is 255 characters, which leaves room for the terminator.
    if (std::strlen(text) >= OSLOCK_NAME_SIZE) {
        TRACE_ASSERT_FAILED();
        return nullptr;
    }
    std::unique_ptr<OSLock> lock;
    try {
        lock = std::make_unique<OSLock>();
    } catch (const std::bad_alloc&) {
        TRACE_ASSERT_FAILED();
        return nullptr;
    }
    // A private set: only this process knows its id; owner-only permissions.
    lock->semId = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    if (lock->semId < 0) {
        return nullptr;
    }
    SemUnion value{};
    // One means free, so the first acquire passes at once.
    value.val = 1;
    if (semctl(lock->semId, 0, SETVAL, value) != 0) {
        // A semaphore set outlives the process until it is removed, so it must not be left behind
        // when setup fails.
        semctl(lock->semId, 0, IPC_RMID);
        return nullptr;
    }
    StrCopyBounded(lock->name, text);
    // Written last, so ValidLock accepts only a record whose set and name are complete.
    lock->magic = OSLOCK_MAGIC;
    return lock.release();
}

uint32_t OSLockAcquire(OSLock* lock) { return SemOperation(lock, -1); }

uint32_t OSLockRelease(OSLock* lock) { return SemOperation(lock, 1); }

uint32_t OSLockUninit(OSLock* lock)
{
    if (!ValidLock(lock)) {
        return 0;
    }
    // The record is freed on return whatever semctl answers, so the pointer must not be used again
    // even after a result of 0.
    std::unique_ptr<OSLock> owner(lock);
    owner->magic = 0;
    return semctl(owner->semId, 0, IPC_RMID) == 0 ? 1 : 0;
}
