/*
 * Starts and stops the object layer as one unit. MapInit brings up the memory manager, then the
 * controller access core, then the object manager, which takes its records from the memory
 * manager's pools. MapUninit stops the managed system first and then those three in reverse order.
 * Both share bMapInitialized, which makes a repeated start or stop return 0 at once.
 */
#include "map.h"

#include "managedsystem.h"
#include "mempool.h"
#include "omapi.h"
#include "oslib.h"
#include "syscore.h"
#include "tracelog.h"

uint32_t bMapInitialized = 0;

namespace {

// The controller needs a moment after its interface is bound.
constexpr uint32_t kSettleMilliseconds = 20;

}  // namespace

uint32_t MapInit()
{
    uint32_t start = OSGetTickCount();
    if (bMapInitialized != 0) {
        return 0;
    }
    // A failed step leaves what was started in place: the process ends.
    if (MemMgrInit() != 0) {
        MapUninit();
        return CIM_MEMMGR_FAILED;
    }
    if (uint32_t status = FwcoreInit(); status != 0) {
        MapUninit();
        return status;
    }
    if (uint32_t status = ObjMgrInit(); status != 0) {
        MapUninit();
        return status;
    }
    OSSleep(kSettleMilliseconds);
    // Set only after the last step, so the MapUninit call of a failed start still sees 0 and
    // returns early.
    bMapInitialized = 1;
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: MAP Initialized, time to init = %u milliseconds\n",
                    TRACE_FILE, __LINE__, OSGetTimeDiff(start));
    return 0;
}

uint32_t MapUninit()
{
    uint32_t start = OSGetTickCount();
    if (bMapInitialized == 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: MAP is not initialized, exiting...\n",
                        TRACE_FILE, __LINE__);
        return 0;
    }
    ManagedSystemUninit();
    ObjMgrUninit();
    FwcoreUninit();
    MemMgrUninit();
    bMapInitialized = 0;
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: MAP Uninitialized, time to uninit = %u milliseconds\n",
                    TRACE_FILE, __LINE__, OSGetTimeDiff(start));
    return 0;
}
