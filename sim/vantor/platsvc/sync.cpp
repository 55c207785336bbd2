// Threads, mutexes, semaphores, events and read/write locks.
//
// Semaphores are POSIX semaphores, so that a release is one sem_post and may
// come from a signal handler. Mutexes are binary semaphores: not recursive,
// and a named one is shared between processes like a named semaphore.
#include "internal.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

// ---- threads ----

struct Thread {
    pthread_t tid{};
    SMThreadStartFN fn = nullptr;
    void* ctx = nullptr;
    bool detached = false;
};

void* ThreadMain(void* p) {
    auto* t = static_cast<Thread*>(p);
    std::unique_ptr<Thread> own(t->detached ? t : nullptr);
    t->fn(t->ctx);
    return nullptr;
}

Thread* StartThread(SMThreadStartFN fn, void* ctx, bool detached) {
    if (fn == nullptr) return nullptr;
    auto t = std::unique_ptr<Thread>(new (std::nothrow) Thread);
    if (!t) return nullptr;
    t->fn = fn;
    t->ctx = ctx;
    t->detached = detached;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int rc = pthread_create(&t->tid, &attr, ThreadMain, t.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return nullptr;
    return t.release();
}

// ---- semaphores and mutexes ----

// A named semaphore is a process-shared sem_t in a file of its own under
// PLATSVC_ROOT, mode 0600: shared with the owner's other processes only.
//
// Every process that has the object open holds a shared flock on its file,
// so a file that nobody holds was left by processes that are gone: it is
// removed and the name is free again. The counts each process has taken
// are recorded beside the semaphore; a waiter gives back those of a
// process that has ended without giving them back, as a robust mutex does.
constexpr u32 kHolderSlots = 32;
constexpr u32 kReaping = 0xFFFFFFFFu;
struct Holder {
    std::atomic<u32> pid;
    std::atomic<u64> start;  // the process's start time, against a reused pid
    std::atomic<s32> count;
};
struct SharedSem {
    sem_t sem;
    std::atomic<u32> ready;
    Holder holders[kHolderSlots];
};
constexpr u32 kSharedReady = 0x53454D32u;  // "SEM2"
constexpr int kOpenRounds = 200;            // 5 ms apart: 1 s for a busy name to settle
constexpr s32 kWaitSliceMsecs = 100;        // a waiter looks for ended holders this often

struct Sem {
    sem_t local{};
    sem_t* p = nullptr;
    SharedSem* shared = nullptr;
    int fd = -1;
    bool named = false;
    bool creator = false;
    std::string path;
};

// Object names may hold any character (Windows-style paths included): keep
// a readable part and add a hash so that distinct names stay distinct.
std::string FileName(std::string_view kind, std::string_view name) {
    u64 h = 1469598103934665603ull;
    for (char c : name) {
        h ^= static_cast<u8>(c);
        h *= 1099511628211ull;
    }
    std::string out(kind);
    out += '.';
    for (char c : name.substr(0, 100)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        out += plain ? c : '_';
    }
    char hex[20];
    std::snprintf(hex, sizeof hex, ".%016llx", static_cast<unsigned long long>(h));
    out += hex;
    return out;
}

bool MakeFolders(const std::string& dir) {
    for (size_t at = 1; (at = dir.find('/', at)) != std::string::npos; ++at) mkdir(dir.substr(0, at).c_str(), 0700);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

SharedSem* MapShared(int fd) {
    void* m = mmap(nullptr, sizeof(SharedSem), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return m == MAP_FAILED ? nullptr : static_cast<SharedSem*>(m);
}

// Field 22 of /proc/PID/stat; 0 when it cannot be read, 1 for a process
// that has ended and not yet been waited for (a zombie holds nothing).
u64 ProcessStart(pid_t pid) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);  // file-open: a process's /proc entry
    if (fd < 0) return 0;
    char buf[1024];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0) return 0;
    buf[got] = '\0';
    // The name in parentheses may hold blanks: count from its end.
    const char* p = std::strrchr(buf, ')');
    if (p == nullptr) return 0;
    if (p[1] == ' ' && (p[2] == 'Z' || p[2] == 'X')) return 1;
    for (int field = 2; field < 22 && *p != '\0'; ++p)
        if (*p == ' ') ++field;
    return std::strtoull(p, nullptr, 10);
}

u64 OwnStart() {
    static const u64 start = ProcessStart(getpid());
    return start;
}

bool HolderGone(u32 pid, u64 start) {
    const u64 now = ProcessStart(static_cast<pid_t>(pid));
    if (now != 0) return now != start;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RecordTaken(Sem* s, s32 count) {
    if (!s->named || count <= 0) return;
    const u32 me = static_cast<u32>(getpid());
    for (Holder& h : s->shared->holders)
        if (h.pid.load() == me) {
            h.count.fetch_add(count);
            return;
        }
    for (Holder& h : s->shared->holders) {
        u32 expected = 0;
        if (h.pid.compare_exchange_strong(expected, kReaping)) {
            h.start.store(OwnStart());
            h.count.store(count);
            h.pid.store(me);
            return;
        }
    }
}

void RecordGivenBack(Sem* s, s32 count) {
    if (!s->named || count <= 0) return;
    const u32 me = static_cast<u32>(getpid());
    for (Holder& h : s->shared->holders) {
        if (h.pid.load() != me) continue;
        s32 held = h.count.load();
        while (held > 0 && !h.count.compare_exchange_weak(held, held - std::min(held, count))) {
        }
        return;
    }
}

// Gives back what ended processes held; one reaper per slot.
void ReapEndedHolders(Sem* s) {
    if (!s->named) return;
    const u32 me = static_cast<u32>(getpid());
    for (Holder& h : s->shared->holders) {
        u32 pid = h.pid.load();
        if (pid == 0 || pid == kReaping || pid == me || !HolderGone(pid, h.start.load())) continue;
        if (!h.pid.compare_exchange_strong(pid, kReaping)) continue;
        const s32 held = h.count.exchange(0);
        for (s32 i = 0; i < held; ++i) sem_post(s->p);
        h.pid.store(0);
    }
}

bool SameFile(int fd, const std::string& path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

enum class Found { Live, Stale, Absent, Failed };

// Opens the object of that name when some process holds it.
Found OpenExisting(Sem& s) {
    // file-open: a named object in the library's own folder, judged below
    const int fd = open(s.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Found::Absent : Found::Failed;
    struct stat st {};
    // Only the owner's own objects are opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return Found::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody has it open: left by processes that are gone.
        if (SameFile(fd, s.path)) unlink(s.path.c_str());  // file-open: a stale object of ours
        close(fd);
        return Found::Stale;
    }
    bool locked = false;
    for (int i = 0; i < kOpenRounds && !(locked = flock(fd, LOCK_SH | LOCK_NB) == 0); ++i) usleep(5000);
    // A name removed or replaced meanwhile is looked up again.
    if (!locked || !SameFile(fd, s.path) || fstat(fd, &st) != 0 ||
        st.st_size < static_cast<off_t>(sizeof(SharedSem))) {
        close(fd);
        return locked ? Found::Stale : Found::Failed;
    }
    s.shared = MapShared(fd);
    if (s.shared == nullptr || s.shared->ready.load() != kSharedReady) {
        if (s.shared != nullptr) munmap(s.shared, sizeof(SharedSem));
        s.shared = nullptr;
        close(fd);
        return Found::Failed;
    }
    s.fd = fd;
    return Found::Live;
}

// Makes the object under a private name, holding it, and only then gives it
// its name: whoever finds the name finds it ready and held.
Found CreateNew(Sem& s, s32 initial) {
    std::string tmpl = s.path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return Found::Failed;
    bool ok = fchmod(fd, 0600) == 0 && flock(fd, LOCK_SH | LOCK_NB) == 0 &&
              ftruncate(fd, sizeof(SharedSem)) == 0 && (s.shared = MapShared(fd)) != nullptr;
    ok = ok && sem_init(&s.shared->sem, 1, static_cast<unsigned>(initial)) == 0;
    if (ok) {
        for (Holder& h : s.shared->holders) {
            h.pid.store(0);
            h.count.store(0);
        }
        s.shared->ready.store(kSharedReady);
    }
    Found result = Found::Failed;
    if (ok) {
        if (link(name.data(), s.path.c_str()) == 0) result = Found::Live;
        else if (errno == EEXIST) result = Found::Absent;  // another creator was first
    }
    unlink(name.data());  // file-open: our own temporary name
    if (result != Found::Live) {
        if (s.shared != nullptr) munmap(s.shared, sizeof(SharedSem));
        s.shared = nullptr;
        close(fd);
        return result;
    }
    s.fd = fd;
    s.creator = true;
    return Found::Live;
}

bool OpenNamed(Sem& s, s32 initial, bool create) {
    const std::string dir = platsvc::SyncFolder();
    if (!MakeFolders(dir)) return false;
    for (int round = 0; round < kOpenRounds; ++round) {
        const Found f = OpenExisting(s);
        if (f == Found::Live) break;
        if (f == Found::Failed) return false;
        if (!create) {
            if (f == Found::Absent) return false;
            continue;  // a stale file went: perhaps a live one is there now
        }
        if (f == Found::Absent) {
            const Found c = CreateNew(s, initial);
            if (c == Found::Live) break;
            if (c == Found::Failed) return false;
        }
    }
    if (s.shared == nullptr) return false;
    s.p = &s.shared->sem;
    return true;
}

Sem* SemCreate(std::string_view kind, const astring* pName, s32 initial, bool create) {
    if (initial < 0) return nullptr;
    auto s = std::unique_ptr<Sem>(new (std::nothrow) Sem);
    if (!s) return nullptr;
    if (pName == nullptr || *pName == '\0') {
        if (!create || sem_init(&s->local, 0, static_cast<unsigned>(initial)) != 0) return nullptr;
        s->p = &s->local;
        return s.release();
    }
    s->named = true;
    s->path = platsvc::SyncFolder() + "/" + FileName(kind, pName);
    if (!OpenNamed(*s, initial, create)) return nullptr;
    return s.release();
}

timespec DeadlineIn(s32 msecs) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += msecs / 1000;
    deadline.tv_nsec += static_cast<long>(msecs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// One wait until the deadline: 0, ETIMEDOUT or another errno.
int WaitUntil(sem_t* p, const timespec& deadline) {
    while (sem_clockwait(p, CLOCK_MONOTONIC, &deadline) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

s32 SemAcquire(Sem* s, s32 msecs) {
    if (s == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (msecs < 0 && msecs != SM_WAIT_MSECS_INFINITE) return SM_STATUS_BAD_PARAMETER;
    if (!s->named && msecs == SM_WAIT_MSECS_INFINITE) {
        while (sem_wait(s->p) != 0)
            if (errno != EINTR) return SM_STATUS_GENERIC_FAILURE;
        return SM_STATUS_SUCCESS;
    }
    if (msecs == 0) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (sem_trywait(s->p) == 0) {
                RecordTaken(s, 1);
                return SM_STATUS_SUCCESS;
            }
            if (errno != EAGAIN && errno != EINTR) return SM_STATUS_GENERIC_FAILURE;
            if (errno == EAGAIN) ReapEndedHolders(s);
        }
        return SM_STATUS_TIMEOUT;
    }
    // A named object is waited for in slices, so that what an ended
    // process held comes back to the waiters.
    const bool forever = msecs == SM_WAIT_MSECS_INFINITE;
    const timespec deadline = DeadlineIn(forever ? 0 : msecs);
    while (true) {
        timespec slice = DeadlineIn(s->named ? kWaitSliceMsecs : msecs);
        if (!forever && Before(deadline, slice)) slice = deadline;
        const int rc = WaitUntil(s->p, slice);
        if (rc == 0) {
            RecordTaken(s, 1);
            return SM_STATUS_SUCCESS;
        }
        if (rc != ETIMEDOUT) return SM_STATUS_GENERIC_FAILURE;
        if (!s->named) return SM_STATUS_TIMEOUT;
        ReapEndedHolders(s);
        if (!forever && !Before(slice, deadline)) {
            if (sem_trywait(s->p) != 0) return SM_STATUS_TIMEOUT;
            RecordTaken(s, 1);
            return SM_STATUS_SUCCESS;
        }
    }
}

// Nothing here but sem_post: safe in a signal handler.
s32 SemRelease(Sem* s, s32 count) {
    if (s == nullptr || count < 0) return SM_STATUS_BAD_PARAMETER;
    for (s32 i = 0; i < count; ++i)
        if (sem_post(s->p) != 0) return SM_STATUS_GENERIC_FAILURE;
    return SM_STATUS_SUCCESS;
}

// A release by a process of what it took (not from a signal handler).
s32 SemGiveBack(Sem* s, s32 count) {
    if (s == nullptr || count < 0) return SM_STATUS_BAD_PARAMETER;
    RecordGivenBack(s, count);
    return SemRelease(s, count);
}

s32 SemDestroy(Sem* s) {
    if (s == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (s->named) {
        // The creator removes the name; handles already open keep working.
        if (s->creator && SameFile(s->fd, s->path)) unlink(s->path.c_str());  // file-open: the object it made
        munmap(s->shared, sizeof(SharedSem));
        close(s->fd);
    } else {
        sem_destroy(&s->local);
    }
    std::unique_ptr<Sem> own(s);
    return SM_STATUS_SUCCESS;
}

// ---- events ----

struct EventState {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    bool manual = false;
};

struct Event {
    std::shared_ptr<EventState> state;
};

std::mutex gEventNamesLock;
std::map<std::string, std::weak_ptr<EventState>>& EventNames() {
    static std::map<std::string, std::weak_ptr<EventState>> names;
    return names;
}

Event* EventGet(const astring* pName, bool create, booln manual, booln initial) {
    auto e = std::unique_ptr<Event>(new (std::nothrow) Event);
    if (!e) return nullptr;
    const bool named = pName != nullptr && *pName != '\0';
    std::lock_guard<std::mutex> g(gEventNamesLock);
    if (named) {
        auto it = EventNames().find(pName);
        if (it != EventNames().end()) e->state = it->second.lock();
    }
    if (!e->state) {
        if (!create) return nullptr;
        e->state = std::make_shared<EventState>();
        e->state->manual = manual != 0;
        e->state->signalled = initial != 0;
        if (named) EventNames()[pName] = e->state;
    }
    return e.release();
}

template <typename Lockable, typename TryFor>
s32 TimedAcquire(s32 msecs, Lockable lock, TryFor tryFor) {
    if (msecs == SM_WAIT_MSECS_INFINITE) {
        lock();
        return SM_STATUS_SUCCESS;
    }
    if (msecs < 0) return SM_STATUS_BAD_PARAMETER;
    return tryFor(std::chrono::milliseconds(msecs)) ? SM_STATUS_SUCCESS : SM_STATUS_TIMEOUT;
}

struct RWLock {
    std::shared_timed_mutex m;
};

}  // namespace

extern "C" {

void* SMThreadStart(SMThreadStartFN pfn, void* pContext) { return StartThread(pfn, pContext, false); }

s32 SMThreadStop(void* hThread) {
    auto* t = static_cast<Thread*>(hThread);
    if (t == nullptr || t->detached) return SM_STATUS_BAD_PARAMETER;
    if (pthread_join(t->tid, nullptr) != 0) return SM_STATUS_GENERIC_FAILURE;
    std::unique_ptr<Thread> own(t);
    return SM_STATUS_SUCCESS;
}

s32 SMThreadStartAndRelease(SMThreadStartFN pfn, void* pContext) {
    return StartThread(pfn, pContext, true) != nullptr ? SM_STATUS_SUCCESS : SM_STATUS_GENERIC_FAILURE;
}

void SMThreadYield(void) { sched_yield(); }

void* SMThreadGetID(void) { return reinterpret_cast<void*>(static_cast<uintptr_t>(pthread_self())); }

void* SMMutexCreate(const astring* pName) { return SemCreate("mtx", pName, 1, true); }

void* SMMutexOpen(const astring* pName) {
    if (pName == nullptr || *pName == '\0') return nullptr;
    return SemCreate("mtx", pName, 0, false);
}

s32 SMMutexLock(void* hMutex, s32 msecs) { return SemAcquire(static_cast<Sem*>(hMutex), msecs); }

s32 SMMutexUnLock(void* hMutex) {
    auto* s = static_cast<Sem*>(hMutex);
    if (s == nullptr) return SM_STATUS_BAD_PARAMETER;
    int value = 0;
    if (sem_getvalue(s->p, &value) == 0 && value > 0) return SM_STATUS_GENERIC_FAILURE;  // not locked
    return SemGiveBack(s, 1);
}

s32 SMMutexDestroy(void* hMutex) { return SemDestroy(static_cast<Sem*>(hMutex)); }

void* SMSemaphoreCreate(const astring* pName, s32 initialCount) {
    return SemCreate("sem", pName, initialCount, true);
}

void* SMSemaphoreOpen(const astring* pName) {
    if (pName == nullptr || *pName == '\0') return nullptr;
    return SemCreate("sem", pName, 0, false);
}

s32 SMSemaphoreAcquire(void* hSemaphore, s32 msecs) { return SemAcquire(static_cast<Sem*>(hSemaphore), msecs); }

s32 SMSemaphoreRelease(void* hSemaphore, s32 count, s32* pPrevCount) {
    auto* s = static_cast<Sem*>(hSemaphore);
    if (s == nullptr || count < 0) return SM_STATUS_BAD_PARAMETER;
    if (pPrevCount != nullptr) {
        int value = 0;
        *pPrevCount = sem_getvalue(s->p, &value) == 0 ? value : 0;
    }
    return SemGiveBack(s, count);
}

s32 SMSemaphoreDestroy(void* hSemaphore) { return SemDestroy(static_cast<Sem*>(hSemaphore)); }

// The access mask is logged; the object itself stays owner-only.
void* SMSemaphoreCreate_s(const astring* pName, s32 initialCount, u32 accessMask) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "%08X", accessMask);
    if (platsvc::SimCall("platsvc", "SMSemaphoreCreate_s", {{"name", pName ? pName : ""}, {"mask", mask}}) != 0)
        return nullptr;
    return SMSemaphoreCreate(pName, initialCount);
}

void* SMMutexCreate_s(const astring* pName, u32 accessMask) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "%08X", accessMask);
    if (platsvc::SimCall("platsvc", "SMMutexCreate_s", {{"name", pName ? pName : ""}, {"mask", mask}}) != 0)
        return nullptr;
    return SMMutexCreate(pName);
}

void* SMEventCreate(const astring* pName, booln manualReset, booln initialState) {
    return EventGet(pName, true, manualReset, initialState);
}

void* SMEventOpen(const astring* pName) {
    if (pName == nullptr || *pName == '\0') return nullptr;
    return EventGet(pName, false, 0, 0);
}

s32 SMEventWait(void* hEvent, s32 msecs) {
    auto* e = static_cast<Event*>(hEvent);
    if (e == nullptr) return SM_STATUS_BAD_PARAMETER;
    EventState& st = *e->state;
    std::unique_lock<std::mutex> g(st.m);
    auto ready = [&] { return st.signalled; };
    const s32 rc = TimedAcquire(
        msecs, [&] { st.cv.wait(g, ready); },
        [&](std::chrono::milliseconds d) { return st.cv.wait_for(g, d, ready); });
    if (rc == SM_STATUS_SUCCESS && !st.manual) st.signalled = false;
    return rc;
}

s32 SMEventSet(void* hEvent) {
    auto* e = static_cast<Event*>(hEvent);
    if (e == nullptr) return SM_STATUS_BAD_PARAMETER;
    {
        std::lock_guard<std::mutex> g(e->state->m);
        e->state->signalled = true;
    }
    if (e->state->manual) e->state->cv.notify_all();
    else e->state->cv.notify_one();
    return SM_STATUS_SUCCESS;
}

s32 SMEventReset(void* hEvent) {
    auto* e = static_cast<Event*>(hEvent);
    if (e == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::lock_guard<std::mutex> g(e->state->m);
    e->state->signalled = false;
    return SM_STATUS_SUCCESS;
}

s32 SMEventDestroy(void* hEvent) {
    auto* e = static_cast<Event*>(hEvent);
    if (e == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::lock_guard<std::mutex> g(gEventNamesLock);
    std::unique_ptr<Event>{e}.reset();
    for (auto it = EventNames().begin(); it != EventNames().end();) {
        if (it->second.expired()) it = EventNames().erase(it);
        else ++it;
    }
    return SM_STATUS_SUCCESS;
}

void* SMRWLCreate(void) { return new (std::nothrow) RWLock; }

s32 SMRWLAcquireReadLock(void* hRWL, s32 msecs) {
    auto* l = static_cast<RWLock*>(hRWL);
    if (l == nullptr) return SM_STATUS_BAD_PARAMETER;
    return TimedAcquire(
        msecs, [&] { l->m.lock_shared(); },
        [&](std::chrono::milliseconds d) { return l->m.try_lock_shared_for(d); });
}

s32 SMRWLReleaseReadLock(void* hRWL) {
    auto* l = static_cast<RWLock*>(hRWL);
    if (l == nullptr) return SM_STATUS_BAD_PARAMETER;
    l->m.unlock_shared();
    return SM_STATUS_SUCCESS;
}

s32 SMRWLAcquireWriteLock(void* hRWL, s32 msecs) {
    auto* l = static_cast<RWLock*>(hRWL);
    if (l == nullptr) return SM_STATUS_BAD_PARAMETER;
    return TimedAcquire(
        msecs, [&] { l->m.lock(); }, [&](std::chrono::milliseconds d) { return l->m.try_lock_for(d); });
}

s32 SMRWLReleaseWriteLock(void* hRWL) {
    auto* l = static_cast<RWLock*>(hRWL);
    if (l == nullptr) return SM_STATUS_BAD_PARAMETER;
    l->m.unlock();
    return SM_STATUS_SUCCESS;
}

s32 SMRWLDestroy(void* hRWL) {
    auto* l = static_cast<RWLock*>(hRWL);
    if (l == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::unique_ptr<RWLock>{l}.reset();
    return SM_STATUS_SUCCESS;
}

}  // extern "C"
