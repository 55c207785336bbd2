// Thin layer over the operating system: privilege check, sleep and ticks,
// raw key reading, file existence, process execution and lookup, shutdown
// and restart, time-zone queries and semaphore locks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/sem.h>

uint32_t OSIsAdmin();                         // 1 when the effective uid is 0
// 0 when the whole time was slept; an interrupted sleep resumes with the time
// remaining at most 10 times, after which (or on another failure) non-zero.
uint32_t OSSleep(uint32_t milliseconds);
uint32_t OSGetTickCount();                    // same clock as GetTickCount
uint32_t OSGetTimeDiff(uint32_t start);       // now - start, modulo 2^32
// One character from standard input with canonical mode and echo off for
// that read only; -1 (EOF) at the end of input. Terminal settings are restored.
int getch();
uint32_t OSFileExists(const char* path);      // 1 when it opens for reading

// A file the user named is opened once and then used only through that
// descriptor: opened without waiting (a FIFO or a device never holds the
// caller), judged by fstat on the descriptor itself, then O_NONBLOCK is
// cleared. extraFlags adds flags such as O_NOFOLLOW.
enum class OSOpenFailure : uint32_t { None, CannotOpen, NotRegular };
// For reading: only a regular file is kept. The descriptor (close-on-exec),
// or -1 with the reason in *failure (when not null) and errno set.
int OSOpenUserFile(const char* path, int extraFlags = 0, OSOpenFailure* failure = nullptr);
// The same, as a binary read stream; null on failure.
std::FILE* OSOpenUserFileStream(const char* path, int extraFlags = 0, OSOpenFailure* failure = nullptr);
// A save target that is a FIFO or a character device, for writing where it
// is: kept only when a reader holds it (the non-blocking open for writing
// succeeds); -1 when none does or the node is of another kind.
int OSOpenStreamTarget(const char* path, int extraFlags = 0);
// The name under /proc/self/fd of an open descriptor, for an interface that
// takes a path: it names that open file, whatever the user's path names now.
// False when it does not fit.
bool OSDescriptorPath(int fd, char* out, uint32_t size);
// A file the user named, opened once for reading (OSOpenUserFile) and
// closed when the object goes. Name() is its descriptor's entry, which goes
// where an interface takes a path, so the user's path is not opened again.
class OSUserFile {
public:
    explicit OSUserFile(const char* path, int extraFlags = 0);
    ~OSUserFile();
    OSUserFile(const OSUserFile&) = delete;
    OSUserFile& operator=(const OSUserFile&) = delete;
    bool Opened() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const char* Name() const { return name_; }
    OSOpenFailure Failure() const { return failure_; }

private:
    OSOpenFailure failure_ = OSOpenFailure::None;   // before fd_: its open sets it
    int fd_ = -1;
    char name_[32] = {};
};

int32_t OSGetDaylightOffset();                // 60 when the zone observes DST, else 0
int32_t OSGetTimezoneOffset();                // minutes east of UTC

// Program execution without a shell: argv[0] is the program's path (no
// search of PATH), argv ends with a null pointer; the environment is kept.
// With output: standard output is read into output[size] (at most size-1
// bytes, the rest is discarded), 0 once the program has ended, 1 when it
// could not be started. Without output: wait 0 starts the program and
// answers 1 (no status known); otherwise its exit code 0..255 (127 when it
// could not be started, as for a child whose exec failed), or 1 when it could
// not be forked or waited for, was killed by a signal or stopped.
int32_t OSExecuteCommand(const char* const argv[], uint32_t wait, char* output, int32_t size);
constexpr int32_t OS_EXEC_CHILD_FAILED = 127;  // exit code of a child whose exec failed

uint32_t OSProcessRunning(const char* processName);   // name occurs in the ps listing
uint32_t OSRestartSystem();                   // 0 when "shutdown -r now" succeeded
uint32_t OSShutdownSystem();                  // 0 when "shutdown -h now" succeeded

// Process-level lock on a private one-semaphore set, mode 0600.
constexpr uint32_t OSLOCK_MAGIC = 0x13517537u;
constexpr uint32_t OSLOCK_NAME_SIZE = 256;
struct OSLock {
    int32_t semId;                  // semaphore set of this lock
    char name[OSLOCK_NAME_SIZE];
    struct sembuf op;
    uint32_t magic;                 // OSLOCK_MAGIC
};
OSLock* OSLockInit(const char* name);         // name may be null; null on failure
uint32_t OSLockAcquire(OSLock* lock);         // 1 or 0
uint32_t OSLockRelease(OSLock* lock);         // 1 or 0
uint32_t OSLockUninit(OSLock* lock);          // 1 or 0; frees the record
