// The synchronisation-object tests: named semaphores and mutexes held for a
// while (two instances can be watched against each other), and threaded
// self-checks of mutexes, events, a global semaphore and read/write locks.
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <cstring>

#include "vantest.hpp"

namespace {

using vantest::Help;
using vantest::ParamBool;
using vantest::ParamS32;

const char kAccessComment[] = "Supported access types: all, readonly, readwrite, readexecute";
const char kIterRange[] = "Range for numiterate [1...-1], default (1), and (-N) indicates infinite";
// LockTest passes the same upper bound of 64 to VNCmdNThreadCreate, and CMDSuptEvtTest carries its
// own copy of this text, so a changed limit has to be changed in all three places.
const char kIterThreadRange[] =
    "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\n"
    "Range for numthreads [1...64], default (1), and (-N) indicates maximum";

// One role's access field: the value of "all", shifted for the others.
struct AccessParam {
    // The parameter name as typed on the command line. The same three names appear in kAccessRows,
    // and a name changed in just one table would be listed in the help but not read here.
    const char* name;
    u32 allBits;
};
constexpr AccessParam kAccessParams[] = {
    {"adminaccess", SM_ACCESS_ADMIN_ALL}, {"poweraccess", SM_ACCESS_POWER_ALL}, {"useraccess", SM_ACCESS_USER_ALL}};
struct AccessValue {
    const char* text;
    // Multiplier for AccessParam::allBits. 0x2 moves the role's bits up by one, 0x6 combines
    // shifts by one and two, and 0xA combines shifts by one and three, so one table serves all
    // three roles.
    u32 nibble;
};
constexpr AccessValue kAccessValues[] = {{"all", 0x1}, {"readonly", 0x2}, {"readwrite", 0x6}, {"readexecute", 0xA}};

// The "_s" access mask of the three optional parameters (exact texts).
s32 AccessMask(VNCmdControl* pCtl, s32 n, astring** pp, u32* pMask) {
    // Roles that are not given add nothing, so a command without access parameters ends with mask
    // 0. *pMask is written only after every given value has been recognised; on a bad value the
    // caller's variable keeps its old content.
    u32 mask = 0;
    for (const AccessParam& p : kAccessParams) {
        const astring* v = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, p.name, TRUE);
        if (v == nullptr) continue;
        bool found = false;
        for (const AccessValue& a : kAccessValues)
            if (std::strcmp(v, a.text) == 0) {
                // Each role contributes its own product and the products are ORed together. With
                // useraccess=readwrite, for instance, the mask gains 6 * SM_ACCESS_USER_ALL.
                mask |= a.nibble * p.allBits;
                found = true;
            }
        // The comparison is exact and case-sensitive, so "ReadOnly" is rejected just like an
        // unknown word. The message is printed here, and the caller only has to return.
        if (!found) {
            VNCmdOutf(pCtl, "Invalid %s value\n", p.name);
            return SM_STATUS_BAD_PARAMETER;
        }
    }
    *pMask = mask;
    return SM_STATUS_SUCCESS;
}

// An acquire without a time-out, waited for in slices: SIGINT or SIGTERM
// ends it at once (status -1) and the command finishes on its normal path.
constexpr s32 kWaitSliceMsecs = 100;
// tryFor takes a time-out in milliseconds and returns a status. Success and real errors are passed
// straight back; only SM_STATUS_TIMEOUT leads to another slice. The exit flag is looked at after a
// slice has timed out, so an object that is free is still acquired while the module is exiting.
template <typename TryFor>
s32 AcquireUntilExit(TryFor tryFor) {
    while (true) {
        const s32 st = tryFor(kWaitSliceMsecs);
        if (st != SM_STATUS_TIMEOUT) return st;
        if (VNCmdIsModuleExiting()) return VNCMD_STATUS_FAILURE;
    }
}

// v starts as the default, which is therefore the result whenever ParamU32 stores nothing.
u32 ParamU32Or(s32 n, astring** pp, const char* name, u32 dflt) {
    u32 v = dflt;
    vantest::ParamU32(n, pp, name, &v);
    return v;
}

// The words of the two kinds of object.
struct HoldKind {
    const char* noun;     // "Semaphore" / "Mutex"
    const char* lower;    // "semaphore" / "mutex"
    const char* nameParam;
    // Selects the SMSemaphore or the SMMutex calls throughout HoldNamed; the strings only affect
    // the output and the parameter lookup.
    bool semaphore;
};
constexpr HoldKind kSem{"Semaphore", "semaphore", "semname", true};
constexpr HoldKind kMtx{"Mutex", "mutex", "mtxname", false};

// Runs the four open and create commands: read the parameters, print them, get a handle, wait for
// the object, hold it for sleepsecs, release it and close the handle. k picks the kind of object
// and create picks between making a new one and opening an existing one. Once there is a handle,
// every path runs through the destroy call at the end.
s32 HoldNamed(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord& help, const HoldKind& k, bool create) {
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, help, &status)) return status;
    const astring* name = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, k.nameParam, TRUE);
    if (name == nullptr) {
        VNCmdErrf(pCtl, "Error! %s name not specified\n", k.noun);
        return SM_STATUS_BAD_PARAMETER;
    }
    // The creator holds for 15 seconds by default and the opener for 1, which leaves time to start
    // an opener in a second console and see it wait for the creator.
    const u32 sleepSecs = ParamU32Or(n, pp, "sleepsecs", create ? 15 : 1);
    // Read for every variant, but used only when a semaphore is created.
    const s32 initial = ParamS32(n, pp, "initialcnt", 1);
    u32 mask = 0;
    // Checked before any object is made, so a bad access word leaves nothing to clean up.
    if (create && AccessMask(pCtl, n, pp, &mask) != SM_STATUS_SUCCESS) return SM_STATUS_BAD_PARAMETER;
    VNCmdOutf(pCtl, "\n");
    if (k.semaphore) {
        VNCmdOutf(pCtl, "Semaphore name: %s\n", name);
        if (create) {
            VNCmdOutf(pCtl, "Initial count:  %d\n", initial);
            VNCmdOutf(pCtl, "ACL attribute:  0x%08X\n", mask);
        }
    } else if (create) {
        VNCmdOutf(pCtl, "Mutex name:    %s\n", name);
        VNCmdOutf(pCtl, "ACL attribute: 0x%08X\n", mask);
    } else {
        VNCmdOutf(pCtl, "Mutex name: %s\n", name);
    }
    VNCmdOutf(pCtl, "\n");
    void* h = k.semaphore ? (create ? SMSemaphoreCreate_s(name, initial, mask) : SMSemaphoreOpen(name))
                          : (create ? SMMutexCreate_s(name, mask) : SMMutexOpen(name));
    if (h == nullptr) {
        VNCmdErrf(pCtl, "Error! Failed to %s %s\n", create ? "create" : "open", k.lower);
        return VNCMD_STATUS_FAILURE;
    }
    VNCmdOutf(pCtl, "%s %s\n", k.noun, create ? "created" : "opened");
    VNCmdOutf(pCtl, "Waiting to acquire %s\n", k.lower);
    // The wait has no limit of its own. If another holder never releases, only a module exit ends
    // it, and that shows up below as a failed acquire.
    status = AcquireUntilExit([&](s32 ms) { return k.semaphore ? SMSemaphoreAcquire(h, ms) : SMMutexLock(h, ms); });
    // Nothing was acquired on this branch, so nothing is released; the handle is still closed
    // below.
    if (status != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Error! Failed to acquire %s\n", k.lower);
    } else {
        VNCmdOutf(pCtl, "%s acquired\n", k.noun);
        VNCmdOutf(pCtl, "Sleeping for %u second%s\n", sleepSecs, sleepSecs == 1 ? "" : "s");
        // The pause takes signed milliseconds, so the seconds are capped at one day before
        // multiplying. 86400 gives 86400000, which fits in an s32, while 5000000 seconds would not
        // fit after the multiplication and becomes one day as well.
        VNCmdModExitListenerPause(static_cast<s32>(sleepSecs > 3600 * 24 ? 3600 * 24 * 1000 : sleepSecs * 1000));
        if (k.semaphore) SMSemaphoreRelease(h, 1, nullptr);
        else SMMutexUnLock(h);
        if (create) VNCmdOutf(pCtl, "%s released\n", k.noun);
    }
    // Needed after a failed acquire too, since the handle was obtained before the wait.
    if (k.semaphore) SMSemaphoreDestroy(h);
    else SMMutexDestroy(h);
    VNCmdOutf(pCtl, "%s %s\n", k.noun, create ? "destroyed" : "closed");
    return status;
}

// Shared by the semaphore and mutex create commands, which copy the rows one by one into their own
// tables.
const VNCmdParamRow kAccessRows[] = {{"adminaccess", SM_VT_ASTRING, "(opt.) Administrator access type"},
                                     {"poweraccess", SM_VT_ASTRING, "(opt.) Power User access type"},
                                     {"useraccess", SM_VT_ASTRING, "(opt.) User access type"}};

// ---- threaded mutex and event tests ----

const char kGlobalName[] = "Unified Test Utility";

// One instance lives on LockTest's stack and is shared by all test threads. The handles and flags
// are set before the threads start and only read afterwards; status is the one field the threads
// write, hence the atomic.
struct LockTestContext {
    VNCmdControl* pCtl;
    s32 numNVPair;
    astring** ppNVPair;
    // True for the event test, false for the mutex test. It selects both the calls and the message
    // wording.
    bool events;
    // Can be true only for events; LockTest forces it to false for mutexes.
    bool manualReset;
    void* local;
    void* global;
    // 0 until something fails, then the first failure recorded through FailTowards.
    std::atomic<s32> status{0};
};

// The iterator hands its callback a single pointer, so the thread index travels with the shared
// context. Each thread has its own copy on its stack.
struct IterArg {
    LockTestContext* c;
    s32 thread;
};

// Stores value only while st is still 0. When several threads fail, the first one to arrive
// decides the result and later calls change nothing.
void FailTowards(std::atomic<s32>& st, s32 value) {
    s32 expected = 0;
    st.compare_exchange_strong(expected, value);
}

// Lets an event stand in for a lock: a successful wait takes the signal and setting the event
// gives it back. The same check sequence can then run on both kinds of object.
s32 Lock(LockTestContext* c, void* h, s32 ms) { return c->events ? SMEventWait(h, ms) : SMMutexLock(h, ms); }
void Unlock(LockTestContext* c, void* h) {
    if (c->events) SMEventSet(h);
    else SMMutexUnLock(h);
}

// One object of an iteration: lock, both re-lock checks, pause, unlock.
s32 CheckObject(LockTestContext* c, s32 t, void* h, const char* which, u32 pause) {
    VNCmdControl* pCtl = c->pCtl;
    const bool ev = c->events;
    const char* P = ev ? "EVTTestIteration" : "MTXTestIteration";
    // which is "Lcl", "GlbC" or "GlbO". For events, "GlbO" yields the name pGlbEvtO and "Lcl"
    // yields pLclEvtC. Events print the waiting and obtained lines only for the local object,
    // mutexes for all three.
    const bool local = std::strcmp(which, "Lcl") == 0;
    // Names in the messages: pLclMtxC, pGlbMtxC, pGlbMtxO (events alike).
    const std::string obj = std::string("p") + (local ? "Lcl" : "Glb") + (ev ? "Evt" : "Mtx") +
                            (std::strcmp(which, "GlbO") == 0 ? "O" : "C");
    if (!ev) VNCmdOutf(pCtl, "%s: threadIndex: %d waiting to obtain %s\n", P, t, obj.c_str());
    else if (local) VNCmdOutf(pCtl, "%s: threadIndex: %d waiting to obtain local event.\n", P, t);
    const char* waitWord = ev ? "wait on event" : "lock";
    // A module exit during the wait comes back as VNCMD_STATUS_FAILURE, so an interrupted test is
    // reported like a failed lock.
    if (AcquireUntilExit([&](s32 ms) { return Lock(c, h, ms); }) != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "%s: threadIndex: %d failed %s %s on create\n", P, t, obj.c_str(), waitWord);
        return VNCMD_STATUS_FAILURE;
    }
    // A manual-reset event stays signalled after a wait succeeds. Without this reset the re-lock
    // checks below would succeed at once and be counted as failures.
    if (ev && c->manualReset) SMEventReset(h);
    if (!ev) VNCmdOutf(pCtl, "%s: threadIndex: %d obtained %s\n", P, t, obj.c_str());
    else if (local) VNCmdOutf(pCtl, "%s: threadIndex: %d obtained local event.\n", P, t);
    // The same check is made once as a pure poll (0 ms) and once with a real, very short wait (1
    // ms).
    static const struct {
        s32 ms;
        const char* what;
    } kRelock[] = {{0, "without timeout"}, {1, "with timeout"}};
    for (const auto& r : kRelock) {
        // The object is already held here, so a time-out is the one correct answer, even for a
        // mutex tried again by the thread that owns it. Any other result, an error code included,
        // fails the check.
        if (Lock(c, h, r.ms) != SM_STATUS_TIMEOUT) {
            Unlock(c, h);
            VNCmdErrf(pCtl, "%s: threadIndex: %d failed %s %s on recursion %s\n", P, t, obj.c_str(), waitWord, r.what);
            return VNCMD_STATUS_FAILURE;
        }
    }
    if (ev) VNCmdOutf(pCtl, "%s: threadIndex: %d sleeping on %s event for %lu ms.\n", P, t, obj.c_str(),
                      static_cast<unsigned long>(pause));
    else VNCmdOutf(pCtl, "%s: threadIndex: %d sleeping on %s lock for %lu ms.\n", P, t, obj.c_str(),
                   static_cast<unsigned long>(pause));
    // The pause happens while the object is held, so other threads of the test have to queue for
    // it.
    VNCmdModExitListenerPause(static_cast<s32>(pause));
    Unlock(c, h);
    return SM_STATUS_SUCCESS;
}

// Takes the unnamed object, then the named one through the creator's handle, then the named one
// through a freshly opened handle. The first failure skips the remaining steps.
s32 LockTestIteration(void* p, s32 iteration, s32 count) {
    (void)count;
    auto* a = static_cast<IterArg*>(p);
    LockTestContext* c = a->c;
    const s32 t = a->thread;
    const char* P = c->events ? "EVTTestIteration" : "MTXTestIteration";
    VNCmdOutf(c->pCtl, "%s: Enter iteration: %d threadIndex: %d\n", P, iteration, t);
    if (c->events) VNCmdOutf(c->pCtl, "%s: threadIndex: %d manualResetFlag: %u\n", P, t, c->manualReset ? 1u : 0u);
    // The pause grows by 7 ms per iteration and is kept between 7 and 1000 ms: iteration 0 gives
    // 7, iteration 5 gives 35, and iteration 143 would give 1001 and is cut to 1000. The 64-bit
    // product cannot overflow for a large iteration number.
    s64 ms = 7LL * iteration;
    const u32 pause = static_cast<u32>(ms < 7 ? 7 : ms > 1000 ? 1000 : ms);
    s32 st = CheckObject(c, t, c->local, "Lcl", pause);
    if (st == SM_STATUS_SUCCESS) st = CheckObject(c, t, c->global, "GlbC", pause);
    if (st == SM_STATUS_SUCCESS) {
        // This refers to the same object as c->global. It works because the "GlbC" check has
        // already released that object; were it still held, the wait on the new handle would not
        // end before a module exit.
        void* opened = c->events ? SMEventOpen(kGlobalName) : SMMutexOpen(kGlobalName);
        if (opened == nullptr) {
            VNCmdErrf(c->pCtl, "failed to create %s\n", c->events ? "pGlbEvtO" : "pGlbMtxO");
            st = VNCMD_STATUS_FAILURE;
        } else {
            st = CheckObject(c, t, opened, "GlbO", pause);
            // Closes just the handle opened in this iteration. c->global stays open for the next
            // iteration and the other threads.
            if (c->events) SMEventDestroy(opened);
            else SMMutexDestroy(opened);
        }
    }
    if (st == SM_STATUS_SUCCESS) VNCmdOutf(c->pCtl, "%s: threadIndex: %d passed iteration: %d\n", P, t, iteration);
    else FailTowards(c->status, VNCMD_STATUS_FAILURE);
    VNCmdOutf(c->pCtl, "%s: Exit iteration: %d threadIndex: %d status: %d\n", P, iteration, t, st);
    return st;
}

// Thread body: runs LockTestIteration as often as numiterate asks and reports the outcome in two
// ways, as its return value and through the shared status that LockTest reads.
s32 LockTestThread(void* p, s32 index, s32 count) {
    (void)count;
    auto* c = static_cast<LockTestContext*>(p);
    const char* P = c->events ? "EVTTestThread" : "MTXTestThread";
    VNCmdOutf(c->pCtl, "%s: Enter threadIndex: %d\n", P, index);
    IterArg arg{c, index};
    s32 st = 0;
    VNCmdFunctionIterator(c->pCtl, c->numNVPair, c->ppNVPair, LockTestIteration, &arg, &st, 1, 0, 1);
    // A failed iteration has already recorded its failure, so this matters when the iterator
    // itself fails. Running out of memory keeps its own code; everything else becomes the general
    // failure.
    if (st != SM_STATUS_SUCCESS) FailTowards(c->status, st == SM_STATUS_NO_MEMORY ? st : VNCMD_STATUS_FAILURE);
    VNCmdOutf(c->pCtl, "%s: Exit threadIndex: %d status: %d\n", P, index, st);
    return st;
}

// Creates an unnamed and a named object, lets the threads work on both, then destroys them.
// Threads are started only if both objects exist, and the cleanup copes with a half-finished setup
// because the handles start as null.
s32 LockTest(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord& help, bool events) {
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, help, &status)) return status;
    LockTestContext c{pCtl, n, pp, events, events && ParamBool(n, pp, "manualreset", false), nullptr, nullptr};
    VNCmdOutf(pCtl, events ? "Start testing event\n" : "Start testing mutex\n");
    // Nothing in this test sets the event before the first thread waits on it, so the first wait
    // depends on the event starting out signalled.
    c.local = events ? SMEventCreate(nullptr, c.manualReset, TRUE) : SMMutexCreate(nullptr);
    if (c.local == nullptr) {
        VNCmdErrf(pCtl, "failed to create %s\n", events ? "pLclEvtC" : "pLclMtxC");
        status = VNCMD_STATUS_FAILURE;
    } else {
        c.global = events ? SMEventCreate(kGlobalName, c.manualReset, TRUE) : SMMutexCreate(kGlobalName);
        if (c.global == nullptr) {
            VNCmdErrf(pCtl, "failed to create %s\n", events ? "pGlbEvtC" : "pGlbMtxC");
            status = VNCMD_STATUS_FAILURE;
        }
    }
    if (status == SM_STATUS_SUCCESS) {
        s32 createStatus = 0;
        VNCmdNThreadControl* group = VNCmdNThreadCreate(pCtl, n, pp, LockTestThread, &c, &createStatus, 1, 64, 1);
        if (group == nullptr) {
            // Out of memory and a bad parameter are passed on unchanged; any other reason for a
            // missing group becomes the general failure.
            status = createStatus == SM_STATUS_NO_MEMORY || createStatus == SM_STATUS_BAD_PARAMETER
                         ? createStatus : VNCMD_STATUS_FAILURE;
        } else {
            // The threads use c, which is on this stack frame, and the two handles destroyed
            // below. The join therefore has no time limit, and the status is read only after it.
            VNCmdNThreadJoin(group, SM_WAIT_MSECS_INFINITE);
            VNCmdNThreadDestroy(group);
            status = c.status.load();
        }
    }
    // A null entry means that object was never created, which happens when one of the two create
    // calls failed.
    for (void* h : {c.global, c.local}) {
        if (h == nullptr) continue;
        if (events) SMEventDestroy(h);
        else SMMutexDestroy(h);
    }
    // This code can come only from creating the thread group. No test has run in that case, so the
    // closing status line is left out.
    if (status == SM_STATUS_BAD_PARAMETER) return status;
    VNCmdOutf(pCtl, "\nDone, status: %d\n", status);
    return status;
}

// ---- global semaphore ----

struct GlbSemContext {
    VNCmdControl* pCtl;
    void* h;
};

s32 GlbSemIteration(void* p, s32 iteration, s32 count) {
    (void)count;
    auto* g = static_cast<GlbSemContext*>(p);
    VNCmdControl* pCtl = g->pCtl;
    // An exit noticed before the iteration starts counts as success, unlike one that interrupts
    // the wait below.
    if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
    VNCmdOutf(pCtl, "Enter iteration: %d\n", iteration);
    VNCmdOutf(pCtl, "\nWaiting to obtain the semaphore...\n");
    if (AcquireUntilExit([&](s32 ms) { return SMSemaphoreAcquire(g->h, ms); }) != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "failed SMSemaphoreAcquireWait on SM_WAIT_MSECS_INFINITE\n");
        return VNCMD_STATUS_FAILURE;
    }
    VNCmdOutf(pCtl, "Got the Semaphore. Doing a finitely large task before releasing the semaphore\n");
    // Keeps the semaphore taken for a while without a timed sleep, so that a second instance can
    // be seen waiting. The carriage return makes the message overwrite itself on one line.
    for (int i = 0; i < 100000; ++i) {
        VNCmdOutf(pCtl, "Holding the Semaphore...\r");
        SMThreadYield();
    }
    VNCmdOutf(pCtl, "Releasing the Semaphore...\n");
    // A release count of -1 has to be refused. The test expects an error here, and success is the
    // failure case.
    if (SMSemaphoreRelease(g->h, -1, nullptr) == SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "failed negative SMSemaphoreRelease test\n");
        SMSemaphoreRelease(g->h, 1, nullptr);
        return VNCMD_STATUS_FAILURE;
    }
    // The real release, giving back the one count acquired above. Its status is returned as it is,
    // not turned into the general failure.
    if (const s32 st = SMSemaphoreRelease(g->h, 1, nullptr); st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "failed SMSemaphoreRelease \n");
        return st;
    }
    SMThreadYield();
    VNCmdOutf(pCtl, "Released the Semaphore.\n");
    VNCmdOutf(pCtl, "Exit iteration: %d\n", iteration);
    return SM_STATUS_SUCCESS;
}

// ---- read/write locks ----

struct RWLContext {
    VNCmdControl* pCtl;
    s32 numNVPair;
    astring** ppNVPair;
    void* hRWL;
    // Thread counts are 1 to 64 and pauses 0 to 0xFFFF once CMDSuptRWLTest has limited them.
    s32 readers, readPause, writers, writePause;
    s32 total;
    // Used only to decide whether the enter and exit lines of each iteration are traced.
    s32 iterations;
    std::atomic<s32> status{0};
    u32 mask;
};

struct RWLArg {
    RWLContext* c;
    s32 thread;
    // State for rand_r. Being private to the thread, it needs no lock.
    unsigned seed;
};

// Limits a pause to 0 through 65535 ms, so the later casts to s32 cannot change its value.
u32 Capped(s64 ms) { return static_cast<u32>(ms < 0 ? 0 : ms > 0xFFFF ? 0xFFFF : ms); }

// One lock cycle: work out the pauses, acquire as reader or writer, hold, release, and rest before
// the next cycle.
s32 RWLIteration(void* p, s32 iteration, s32 count) {
    auto* a = static_cast<RWLArg*>(p);
    RWLContext* c = a->c;
    VNCmdControl* pCtl = c->pCtl;
    const s32 t = a->thread;
    void* id = SMThreadGetID();
    const bool traceIter = c->iterations != 1;
    if (traceIter) VNCmdOutfv(pCtl, 0xF00, c->mask, "RWLTest: enter iteration: %d id: %p\n", iteration, id);
    const s64 r = rand_r(&a->seed);
    // The thread index alone fixes the role. With 2 writers and 3 readers, threads 0 and 1 write
    // and threads 2 to 4 read.
    const bool writer = t < c->writers;
    const bool last = iteration + 1 >= count;
    const char* who = writer ? "writer" : "reader";
    s64 hold;
    s64 after;
    if (writer) {
        // A configured pause of 2 ms or more is used as it is; 0 and 1, the default, draw from 0
        // to t. Thread 0 therefore always holds for 0 ms in the random case.
        hold = c->writePause >= 2 ? c->writePause : r % (t + 1);
        // Writers rest for a power of two in seconds: thread 0 for 2000 ms, thread 4 for 32000 ms.
        // Thread 6 would get 128000 ms, which Capped cuts to 65535. The remainder by 16 starts the
        // series again, so thread 15 gets 1000 ms.
        after = (s64{1} << ((t + 1) % 16)) * 1000;
    } else {
        // For thread 3 and r = 10 the remainder is 2, giving a hold of 20 ms and a rest of 200 ms.
        // A drawn hold of 0 is raised to 1, so a reader always asks for some pause while holding
        // the lock.
        hold = c->readPause >= 2 ? c->readPause : (r % (t + 1)) * 10;
        if (hold == 0) hold = 1;
        after = (r % (t + 1)) * 100;
    }
    VNCmdOutfv(pCtl, 0x300, c->mask, "%s: %p: %d: requesting\n", who, id, t);
    s32 st = AcquireUntilExit([&](s32 ms) {
        return writer ? SMRWLAcquireWriteLock(c->hRWL, ms) : SMRWLAcquireReadLock(c->hRWL, ms);
    });
    if (st == SM_STATUS_SUCCESS) {
        VNCmdOutfv(pCtl, 0x300, c->mask, "%s: %p: %d: locked: %d:%d\n", who, id, t, static_cast<s32>(hold),
                   static_cast<s32>(Capped(after)));
        VNCmdModExitListenerPause(static_cast<s32>(Capped(hold)));
        VNCmdOutfv(pCtl, 0x300, c->mask, "%s: %p: %d: releasing\n", who, id, t);
        st = writer ? SMRWLReleaseWriteLock(c->hRWL) : SMRWLReleaseReadLock(c->hRWL);
        // The rest comes after the release, so it does not block others. It is skipped on the last
        // iteration, where no further acquire follows, and after a failed release.
        if (!last && st == SM_STATUS_SUCCESS) VNCmdModExitListenerPause(static_cast<s32>(Capped(after)));
        VNCmdOutfv(pCtl, 0x300, c->mask, "%s: %p: %d: exit\n", who, id, t);
    }
    // Failures are ORed: a sum could come back to 0.
    if (st != SM_STATUS_SUCCESS) c->status.fetch_or(st);
    if (traceIter)
        VNCmdOutfv(pCtl, 0xF00, c->mask, "RWLTest: exit iteration: %d id: %p status: %d\n", iteration, id, st);
    return st;
}

s32 RWLThread(void* p, s32 index, s32 count) {
    auto* c = static_cast<RWLContext*>(p);
    void* id = SMThreadGetID();
    if (count >= 2) VNCmdOutf(c->pCtl, "RWLTestThread: enter thread: %d id: %p\n", index, id);
    // Threads started in the same second still get different seeds: the multiplier is odd, so
    // distinct indexes give distinct products modulo 2^32, and the XOR with the same time value
    // keeps them distinct.
    RWLArg arg{c, index, static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(index * 2654435761u)};
    s32 st = 0;
    VNCmdFunctionIterator(c->pCtl, c->numNVPair, c->ppNVPair, RWLIteration, &arg, &st, 1, 0, 1);
    // Setting bits that RWLIteration has already set changes nothing, so this adds something only
    // when the iterator returns a different code.
    if (st != SM_STATUS_SUCCESS) c->status.fetch_or(st);
    if (count >= 2) VNCmdOutf(c->pCtl, "RWLTestThread: exit thread: %d id: %p status: %d\n", index, id, st);
    return st;
}

}  // namespace

// With create false, HoldNamed neither reads access words nor prints a count or a mask.
s32 CMDSuptSemOpen(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {
        {"semname", SM_VT_ASTRING, "(req.) Semaphore name"},
        {"sleepsecs", SM_VT_U32, "(opt.) Number of seconds to sleep after semaphore acquired"}};
    static const VNCmdHelpRecord kHelp = Help("Open a semaphore", "", kRows);
    return HoldNamed(pCtl, n, pp, kHelp, kSem, false);
}

s32 CMDSuptSemCreate(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {
        {"semname", SM_VT_ASTRING, "(req.) Semaphore name"}, kAccessRows[0], kAccessRows[1], kAccessRows[2],
        {"initialcnt", SM_VT_S32, "(opt.) Initial count"},
        {"sleepsecs", SM_VT_U32, "(opt.) Number of seconds to sleep after semaphore acquired"}};
    static const VNCmdHelpRecord kHelp = Help("Create a semaphore", kAccessComment, kRows);
    return HoldNamed(pCtl, n, pp, kHelp, kSem, true);
}

s32 CMDSuptMtxOpen(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"mtxname", SM_VT_ASTRING, "(req.) Mutex name"},
                                          {"sleepsecs", SM_VT_U32, "Number of seconds to sleep after mutex acquired"}};
    static const VNCmdHelpRecord kHelp = Help("Open a mutex", "", kRows);
    return HoldNamed(pCtl, n, pp, kHelp, kMtx, false);
}

// There is no initialcnt row, since a mutex has no count to set.
s32 CMDSuptMtxCreate(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {
        {"mtxname", SM_VT_ASTRING, "(req.) Mutex name"}, kAccessRows[0], kAccessRows[1], kAccessRows[2],
        {"sleepsecs", SM_VT_U32, "(opt.) Number of seconds to sleep after mutex acquired"}};
    static const VNCmdHelpRecord kHelp = Help("Create a mutex", kAccessComment, kRows);
    return HoldNamed(pCtl, n, pp, kHelp, kMtx, true);
}

// Runs in the calling thread only; contention comes from starting a second instance, which finds
// the semaphore by its fixed name.
s32 CMDSuptGlbSmpTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"initialCnt", SM_VT_S32, "initial count for the semaphore"},
                                          {"numiterate", SM_VT_S32, "(opt.) number of iterations"}};
    static const VNCmdHelpRecord kHelp = Help("Module platsvc global semaphore tests", kIterRange, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    static const char kName[] = "C:\\mydirname\\TestGlobalSemaphore";
    VNCmdOutf(pCtl, "Start Global Semaphore test\n");
    // Opening comes first so that a later instance joins the existing semaphore. In that case
    // initialCnt has no effect, because the count was set by whichever instance created it.
    void* h = SMSemaphoreOpen(kName);
    if (h == nullptr) {
        VNCmdErrf(pCtl, "SMSemaphoreOpen returned no handle. Creating the semaphore\n");
        h = SMSemaphoreCreate(kName, ParamS32(n, pp, "initialCnt", 1));
        if (h == nullptr) {
            VNCmdErrf(pCtl, "failed SMSemaphoreCreate returned no handle\n");
            return VNCMD_STATUS_FAILURE;
        }
    }
    GlbSemContext g{pCtl, h};
    VNCmdFunctionIterator(pCtl, n, pp, GlbSemIteration, &g, &status, 1, 0, 1);
    VNCmdOutf(pCtl, status == SM_STATUS_SUCCESS ? "\nTest successful\n" : "\nTest failed\n");
    SMSemaphoreDestroy(h);
    return status;
}

s32 CMDSuptMtxTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"numiterate", SM_VT_S32, "(opt.) number of iterations"},
                                          {"numthreads", SM_VT_S32, "(opt.) number of threads to run"},
                                          {"pausemsecs", SM_VT_U32, "(opt.) pause in milliseconds"}};
    static const VNCmdHelpRecord kHelp = Help("Module platsvc local mutex tests", kIterThreadRange, kRows);
    return LockTest(pCtl, n, pp, kHelp, false);
}

s32 CMDSuptEvtTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"manualreset", SM_VT_BOOLN, "(opt.) create manual-reset event"},
                                          {"numiterate", SM_VT_S32, "(opt.) number of iterations"},
                                          {"numthreads", SM_VT_S32, "(opt.) number of threads to run"},
                                          {"pausemsecs", SM_VT_U32, "(opt.) pause in milliseconds"}};
    static const VNCmdHelpRecord kHelp = Help(
        "Module platsvc event tests",
        "Default for manualreset is false.\n"
        "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\n"
        "Range for numthreads [1...64], default (1), and (-N) indicates maximum",
        kRows);
    return LockTest(pCtl, n, pp, kHelp, true);
}

// Starts readers and writers on one lock and combines their failures into one status. The
// parameters are brought into range here, and the thread code relies on that.
s32 CMDSuptRWLTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"verbose", SM_VT_U32, "(opt.) verbose level; default=1"},
                                          {"numiterate", SM_VT_S32, "(opt.) number of iterations"},
                                          {"readthreads", SM_VT_S32, "number of reader threads to run"},
                                          {"readpause", SM_VT_S32, "reader pause in milliseconds"},
                                          {"writethreads", SM_VT_S32, "number of writer threads to run"},
                                          {"writepause", SM_VT_S32, "writer pause in milliseconds"}};
    static const VNCmdHelpRecord kHelp = Help(
        "ReadWriteLock API Test",
        "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\n"
        "Range for read/write threads [1...64], default (1), and (-N) indicates maximum\n"
        "Read/write pause max value is 0xffff. Value of less than 1 indicates random pause. Verbose level: "
        "1=minimal 2=busy 3=verybusy 4=maximum.",
        kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "ReadWriteLock: begin testing...\n");
    RWLContext c{};
    c.pCtl = pCtl;
    c.numNVPair = n;
    c.ppNVPair = pp;
    c.readers = ParamS32(n, pp, "readthreads", 1);
    c.writers = ParamS32(n, pp, "writethreads", 1);
    // Zero, negative and too large counts all become 64, so readthreads=-1 asks for the maximum.
    // Each role has at least one thread, and the total lies between 2 and 128.
    if (c.readers <= 0 || c.readers > 64) c.readers = 64;
    if (c.writers <= 0 || c.writers > 64) c.writers = 64;
    c.readPause = ParamS32(n, pp, "readpause", 1);
    c.writePause = ParamS32(n, pp, "writepause", 1);
    // Out-of-range pauses are moved to the nearest limit: -5 becomes 0 and 70000 becomes 65535.
    // Values 0 and 1 then select the random pauses in RWLIteration.
    if (c.readPause < 0) c.readPause = 0;
    if (c.writePause < 0) c.writePause = 0;
    if (c.readPause > 0xFFFF) c.readPause = 0xFFFF;
    if (c.writePause > 0xFFFF) c.writePause = 0xFFFF;
    u32 verbose = 1;
    vantest::ParamU32(n, pp, "verbose", &verbose);
    // A level above 4 falls back to 1, not to the highest level; 0 is passed on as 0.
    c.mask = VTVerboseMask(static_cast<s32>(verbose > 4 ? 1 : verbose));
    c.iterations = ParamS32(n, pp, "numiterate", 1);
    c.total = c.readers + c.writers;
    c.hRWL = SMRWLCreate();
    if (c.hRWL == nullptr) {
        status = SM_STATUS_NO_MEMORY;
    } else {
        s32 createStatus = 0;
        VNCmdNThreadControl* group = VNCmdNThreadCreateNum(pCtl, RWLThread, &c, &createStatus, c.total);
        if (group == nullptr) {
            // The creation code is kept when there is one, so a missing group can never be
            // reported as success.
            status = createStatus != 0 ? createStatus : VNCMD_STATUS_FAILURE;
        } else {
            VNCmdNThreadJoin(group, 60000);
            VNCmdNThreadDestroy(group);
            status = c.status.load();
        }
        SMRWLDestroy(c.hRWL);
    }
    VNCmdOutf(pCtl, "\nReadWriteLock: end testing status: %d\n", status);
    return status;
}
