// Worker-thread groups and counted iteration of the test commands.
#include <signal.h>

#include <atomic>
#include <climits>
#include <new>
#include <vector>

#include "vncmdint.hpp"

// Runs a callback on a group of worker threads, or repeatedly on the calling thread.
// VNCmdNThreadCreate reads and checks the thread count, and VNCmdNThreadCreateNum allocates the
// group and starts one VNCmdNThreadRunner per slot. Each runner calls the callback, lowers
// runningCount under hMutex and releases the exit semaphore, which VNCmdNThreadJoin waits on.
// VNCmdNThreadDestroy raises stopRequested, which callbacks can poll through ThreadGroupStopping,
// then stops the threads and frees the group, so it has to be the last call on a group. The
// iterator functions need no group and call the callback in a plain loop.
struct VNCmdNThreadEntry {
    VNCmdNThreadControl* pGroup;
    VNCmdThreadFN pfnThread;
    void* pContext;
    void* hThread;  // none when the start failed
    s32 index;
    s32 count;
};

// Header and slots live in one allocation.
struct VNCmdNThreadControl {
    VNCmdControl* pCtl = nullptr;
    void* hMutex = nullptr;              // guards runningCount
    void* pThreadCtrlExitEvt = nullptr;  // released once by each finishing thread
    u32 runningCount = 0;
    // Stays 0 until the start loop is done; VNCmdNThreadDestroy walks this many slots, including
    // those whose start failed.
    u32 slotCount = 0;
    std::atomic<u32> stopRequested{0};
    // Points just behind this header in the same allocation, so it is never freed on its own.
    VNCmdNThreadEntry* pSlots = nullptr;
};

namespace {

// Hard ceiling checked in VNCmdNThreadCreateNum; it holds even when the caller of
// VNCmdNThreadCreate sets no maximum.
constexpr s32 kMaxThreads = 4096;
constexpr s32 kEndlessCount = INT_MAX;

// Set by the runner on its own thread. On a thread that no group started it stays null, and
// ThreadGroupStopping then answers false.
thread_local VNCmdNThreadControl* tCurrentGroup = nullptr;

// A status other than success yields the fallback, and the caller is not told why the read failed.
s32 ReadS32(s32 numNVPair, astring** ppNVPair, const char* name, s32 fallback) {
    s32 v = 0;
    u32 size = sizeof v;
    return SMNVPUTF8ToTypeValue(numNVPair, ppNVPair, name, TRUE, &v, &size, SM_VT_S32) == SM_STATUS_SUCCESS ? v
                                                                                                           : fallback;
}

s32 VNCmdNThreadRunner(void* pSlot) {
    auto* slot = static_cast<VNCmdNThreadEntry*>(pSlot);
    VNCmdNThreadControl* group = slot->pGroup;
    tCurrentGroup = group;
    slot->pfnThread(slot->pContext, slot->index, slot->count);
    // The count drops before the semaphore is released. In the other order a joiner could wake,
    // still see the old count and wait again, with no further release coming from the last thread.
    SMMutexLock(group->hMutex, SM_WAIT_MSECS_INFINITE);
    --group->runningCount;
    SMMutexUnLock(group->hMutex);
    SMSemaphoreRelease(group->pThreadCtrlExitEvt, 1, nullptr);
    return 0;
}

// Also serves half-built groups, hence the null checks. The destructor is called by hand because
// the header was built with placement new in SMAllocMem memory.
void FreeGroup(VNCmdNThreadControl* pNTC) {
    if (pNTC->pThreadCtrlExitEvt != nullptr) SMSemaphoreDestroy(pNTC->pThreadCtrlExitEvt);
    if (pNTC->hMutex != nullptr) SMMutexDestroy(pNTC->hMutex);
    pNTC->~VNCmdNThreadControl();
    SMFreeMem(pNTC);
}

// Worker threads leave SIGINT and SIGTERM to the main flow: they start with
// both blocked.
class SignalsBlocked {
public:
    // A new thread inherits the signal mask of its creator, so blocking here, around the start
    // loop, covers the workers from their first instruction. The destructor restores the creator's
    // mask.
    SignalsBlocked() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &block, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

void SetStatus(s32* pStatus, s32 status) {
    if (pStatus != nullptr) *pStatus = status;
}

}  // namespace

namespace vncmd {
bool ThreadGroupStopping() { return tCurrentGroup != nullptr && tCurrentGroup->stopRequested.load() != 0; }
}  // namespace vncmd

VNCmdNThreadControl* VNCmdNThreadCreate(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                        VNCmdThreadFN pfn, void* pContext, s32* pStatus, s32 minimum,
                                        s32 maximum, s32 defaultNum) {
    if (pCtl == nullptr || pfn == nullptr) {
        SetStatus(pStatus, VNCMD_STATUS_FAILURE);
        return nullptr;
    }
    s32 num = ReadS32(numNVPair, ppNVPair, "numthreads", defaultNum);
    // A negative count asks for the maximum. With minimum 1 and maximum 16, -1 becomes 16, while 0
    // and 17 are refused. A maximum of 0 or less means no upper limit at this point.
    if (num < 0) num = maximum;
    if (num < minimum || (maximum > 0 && num > maximum)) {
        VNCmdErrf(pCtl, "Parameter %s exceeds limits min: %d max: %d\n", "numthreads", minimum, maximum);
        SetStatus(pStatus, SM_STATUS_BAD_PARAMETER);
        return nullptr;
    }
    return VNCmdNThreadCreateNum(pCtl, pfn, pContext, pStatus, num);
}

VNCmdNThreadControl* VNCmdNThreadCreateNum(VNCmdControl* pCtl, VNCmdThreadFN pfn, void* pContext,
                                           s32* pStatus, s32 num) {
    if (pCtl == nullptr || pfn == nullptr || num < 0 || num > kMaxThreads) {
        SetStatus(pStatus, VNCMD_STATUS_FAILURE);
        return nullptr;
    }
    const size_t bytes = sizeof(VNCmdNThreadControl) + static_cast<size_t>(num) * sizeof(VNCmdNThreadEntry);
    void* memory = SMAllocMem(bytes);
    if (memory == nullptr) {
        SetStatus(pStatus, SM_STATUS_NO_MEMORY);
        return nullptr;
    }
    auto* group = new (memory) VNCmdNThreadControl;
    group->pCtl = pCtl;
    group->pSlots = reinterpret_cast<VNCmdNThreadEntry*>(group + 1);
    group->hMutex = SMMutexCreate(nullptr);
    if (group->hMutex == nullptr) {
        FreeGroup(group);
        SetStatus(pStatus, VNCMD_STATUS_FAILURE);
        return nullptr;
    }
    // The done semaphore exists before any thread can finish: created first,
    // so that its failure leaves no thread behind.
    group->pThreadCtrlExitEvt = SMSemaphoreCreate(nullptr, 0);
    if (group->pThreadCtrlExitEvt == nullptr) {
        VNCmdErrf(pCtl, "SMSemaphoreCreate failed on pNTC->pThreadCtrlExitEvt\n");
        FreeGroup(group);
        SetStatus(pStatus, VNCMD_STATUS_FAILURE);
        return nullptr;
    }
    // Held over the whole start loop: a worker that finishes at once has to wait here before it
    // lowers runningCount. Otherwise it could decrement the unsigned count from 0 before the
    // matching increment.
    SMMutexLock(group->hMutex, SM_WAIT_MSECS_INFINITE);
    {
        SignalsBlocked blocked;
        for (s32 i = 0; i < num; ++i) {
            VNCmdNThreadEntry& slot = group->pSlots[i];
            slot = VNCmdNThreadEntry{group, pfn, pContext, nullptr, i, num};
            slot.hThread = SMThreadStart(VNCmdNThreadRunner, &slot);
            // A failed start does not fail the group. If index 2 of 4 fails, workers 0, 1 and 3
            // run, each is still told a count of 4, and runningCount is 3.
            if (slot.hThread == nullptr) VNCmdErrf(pCtl, "Failed to create thread index: %d\n", i);
            else ++group->runningCount;
        }
    }
    group->slotCount = static_cast<u32>(num);
    SMMutexUnLock(group->hMutex);
    SetStatus(pStatus, SM_STATUS_SUCCESS);
    return group;
}

// The count decides, the semaphore only wakes. msecs limits one wait, not the whole join: after a
// timeout the loop checks again and gives up only when the module is exiting, so threads may still
// be running on return.
void VNCmdNThreadJoin(VNCmdNThreadControl* pNTC, s32 msecs) {
    if (pNTC == nullptr) return;
    while (true) {
        SMMutexLock(pNTC->hMutex, SM_WAIT_MSECS_INFINITE);
        const u32 running = pNTC->runningCount;
        SMMutexUnLock(pNTC->hMutex);
        if (running == 0) return;
        if (SMSemaphoreAcquire(pNTC->pThreadCtrlExitEvt, msecs) != SM_STATUS_SUCCESS && VNCmdIsModuleExiting())
            return;
        SMThreadYield();
    }
}

void VNCmdNThreadDestroy(VNCmdNThreadControl* pNTC) {
    if (pNTC == nullptr) return;
    // Stop cooperatively, then wait for every thread: the group's memory is
    // never freed under a running thread.
    pNTC->stopRequested = 1;
    // Handles are taken out under the mutex but stopped after it is released, because a finishing
    // worker needs the same mutex to lower runningCount.
    std::vector<void*> started;
    SMMutexLock(pNTC->hMutex, SM_WAIT_MSECS_INFINITE);
    for (u32 i = 0; i < pNTC->slotCount; ++i) {
        if (pNTC->pSlots[i].hThread != nullptr) started.push_back(pNTC->pSlots[i].hThread);
        pNTC->pSlots[i].hThread = nullptr;
    }
    SMMutexUnLock(pNTC->hMutex);
    for (void* h : started) SMThreadStop(h);
    FreeGroup(pNTC);
}

s32 VNCmdFunctionIterator(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair, VNCmdThreadFN pfn,
                          void* pContext, s32* pStatus, s32 minimum, s32 maximum, s32 defaultNum) {
    if (pCtl == nullptr || pfn == nullptr) {
        SetStatus(pStatus, SM_STATUS_BAD_PARAMETER);
        return SM_STATUS_BAD_PARAMETER;
    }
    const s32 num = ReadS32(numNVPair, ppNVPair, "numiterate", defaultNum);
    // A negative count skips the limits and means endless iteration, unlike "numthreads", where it
    // means the maximum.
    if (num >= 0 && (num < minimum || (maximum > 0 && num > maximum))) {
        VNCmdErrf(pCtl, "Parameter %s exceeds limits min: %d max: %d\n", "numiterate", minimum, maximum);
        SetStatus(pStatus, SM_STATUS_BAD_PARAMETER);
        return SM_STATUS_BAD_PARAMETER;
    }
    const s32 pause = ReadS32(numNVPair, ppNVPair, "pausemsecs", 0);
    return VNCmdFunctionIteratorNum(pCtl, pfn, pContext, pStatus, num, pause);
}

s32 VNCmdFunctionIteratorNum(VNCmdControl* pCtl, VNCmdThreadFN pfn, void* pContext, s32* pStatus,
                             s32 num, s32 pauseMsecs) {
    (void)pCtl;
    if (pfn == nullptr) {
        SetStatus(pStatus, SM_STATUS_BAD_PARAMETER);
        return SM_STATUS_BAD_PARAMETER;
    }
    const bool endless = num < 0;
    const s32 count = endless ? kEndlessCount : num;
    s32 status = SM_STATUS_SUCCESS;
    // With num 3 the callback gets 0, 1 and 2, with a pause after the first two calls only; with
    // num 0 it is not called and the status is success. A module exit ends the loop without
    // changing the status, while a failing callback ends it with its own status.
    for (s32 i = 0; endless || i < num;) {
        if (VNCmdIsModuleExiting()) break;
        const s32 rc = pfn(pContext, i, count);
        if (rc != SM_STATUS_SUCCESS) {
            status = rc;
            break;
        }
        if (!endless && i + 1 >= num) break;
        SMThreadYield();
        VNCmdModExitListenerPause(pauseMsecs);
        // An endless run restarts at 0 before the index reaches INT_MAX, so the index stays below
        // the count passed to the callback and never overflows.
        i = (endless && i + 1 == kEndlessCount) ? 0 : i + 1;
    }
    SetStatus(pStatus, status);
    return status;
}
