// Module-wide state: the exit semaphore, the saved export context, and the
// SIGINT/SIGTERM handler that marks the module as exiting so that a running
// command stops at its next check and the framework finishes normally.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "vncmdint.hpp"

namespace {

constexpr int kDetachWaitRounds = 1000;
constexpr useconds_t kDetachWaitPauseUsec = 1000;

struct GlobalContextData {
    void* pExitSem = nullptr;
    void* pSavedECI = nullptr;
    // 1 plus the waits in progress on the exit semaphore: a release posts
    // that many, which wakes every waiter, and the count stays bounded by
    // the number of threads.
    std::atomic<u32> waiterCount{0};
    std::atomic<u32> active{0};
    std::atomic<u32> handlersRunning{0};
};
static_assert(std::atomic<u32>::is_always_lock_free);

GlobalContextData gCD;

void GlobalContextDataInit() {
    gCD.pExitSem = nullptr;
    gCD.pSavedECI = nullptr;
    gCD.waiterCount = 1;
    gCD.active = 0;
}

void GlobalContextDataDestroy() {
    if (gCD.pExitSem != nullptr) SMSemaphoreDestroy(gCD.pExitSem);
    gCD.pExitSem = nullptr;
    gCD.waiterCount = 0;
    gCD.active = 0;
}

// Async-signal-safe: atomics and one semaphore release.
void ReleaseWaiters() {
    const u32 waiters = gCD.waiterCount.load();
    if (gCD.pExitSem != nullptr)
        SMSemaphoreRelease(gCD.pExitSem, waiters > INT_MAX ? INT_MAX : static_cast<s32>(waiters), nullptr);
}

void VNCmdModSignalHandler(int) { VNCmdModRequestExit(); }

bool InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = VNCmdModSignalHandler;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sa.sa_flags = SA_RESTART;
    // A closed pipe is a failed write (VNCmdWriteStream), not the end of
    // the process in the middle of a command.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0 &&
           sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// One wait on the exit semaphore while the module is active; false when it
// was not active. Counting first, then checking, means a release that
// clears the flag after the check still counts this waiter.
bool WaitForExit(s32 msecs) {
    gCD.waiterCount.fetch_add(1);
    bool waited = false;
    if (gCD.active.load() != 0 && gCD.pExitSem != nullptr) {
        SMSemaphoreAcquire(gCD.pExitSem, msecs);
        waited = true;
    }
    gCD.waiterCount.fetch_sub(1);
    return waited;
}

}  // namespace

booln VNCmdModuleAttach(void) {
    GlobalContextDataInit();
    gCD.pSavedECI = SMGetExportContext();
    if (!InstallSignalHandlers() || !vncmd::SortDispatchTable()) {
        GlobalContextDataDestroy();
        return FALSE;
    }
    gCD.pExitSem = SMSemaphoreCreate(nullptr, 0);
    if (gCD.pExitSem == nullptr || (CUSTOM_MODULE_ATTACH != nullptr && CUSTOM_MODULE_ATTACH() == 0)) {
        GlobalContextDataDestroy();
        return FALSE;
    }
    gCD.active = 1;
    return TRUE;
}

void VNCmdModuleDetach(void) {
    if (CUSTOM_MODULE_DETACH != nullptr) CUSTOM_MODULE_DETACH();
    // No handler of this thread runs while the state goes away; one already
    // running on another thread is waited for (briefly: it never blocks).
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    gCD.active = 0;
    ReleaseWaiters();
    // Released waiters leave the semaphore before it is destroyed (bounded:
    // a waiter that does not come back within a second is not waited for).
    for (int i = 0; i < kDetachWaitRounds && (gCD.handlersRunning.load() != 0 || gCD.waiterCount.load() > 1); ++i)
        usleep(kDetachWaitPauseUsec);
    GlobalContextDataDestroy();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void VNCmdModRequestExit(void) {
    const int savedErrno = errno;
    gCD.handlersRunning.fetch_add(1);
    void* previous = SMGetExportContext();
    SMSetExportContext(gCD.pSavedECI);
    if (gCD.active.exchange(0) != 0) ReleaseWaiters();
    SMSetExportContext(previous);
    gCD.handlersRunning.fetch_sub(1);
    errno = savedErrno;
}

booln VNCmdIsModuleExiting(void) {
    return (gCD.active.load() == 0 || vncmd::ThreadGroupStopping()) ? TRUE : FALSE;
}

void VNCmdModExitListenerWait(void) {
    while (WaitForExit(SM_WAIT_MSECS_INFINITE)) {
    }
}

void VNCmdModExitListenerPause(s32 msecs) {
    // A negative pause is no pause; it never means "until Ctrl-C".
    if (msecs > 0) WaitForExit(msecs);
}

void* VNCmdModGetOrigECI(void) { return gCD.pSavedECI; }
