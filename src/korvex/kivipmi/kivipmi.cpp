// Start-up and tear-down of the controller interface table, its status and
// completion-code texts, and the discovery of the LAN and serial channels.
#include "kivipmi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string.h>
#include <string>
#include <unistd.h>

#include "kivext.h"
#include "stdwrite.h"
#include "tracelog.h"

// Builds and dismantles a caller-supplied slot table around one heap-allocated private data block,
// which hangs on slot 289 and carries the bound host library and the cached channel numbers.
// KivIpmiInit has to run first, because the other operations find their library through that
// block. A failed start and KivIpmiUninit both end in ReleasePrivate, so there is one place that
// knows what must be freed. The channel getters share loadChanNumbers, which scans the controller
// once and then answers from the private data. Two lookup functions turn status and completion
// codes into fixed texts.
KivIpmiPrivateData* g_pPrivateData = nullptr;

// Families of the table that may be linked or not: a family that is not part
// of the program leaves its slots empty.
#pragma weak KivIpmiDecoderAttach
#pragma weak KivIpmiDecoderDetach
#pragma weak detachSelCache
#pragma weak detachSdrCache
// Every operation of the slot list is a weak reference: one not linked
// leaves its slot null.
KIVIPMI_SLOT_LIST(KIVIPMI_WEAK_REF)

namespace {

// The function pointer is null when its weak reference was not linked, and copying it then leaves
// the slot null.
struct SlotFill {
    uint32_t slot;
    KivIpmiSlotFn fn;
};

// The operations of the table, by slot, derived from the slot list.
// Slot 289 holds the private data, not an operation.
#define KIVIPMI_FILL(n, name) SlotFill{n, &KivIpmiWeak_##name},
const SlotFill kSlotFills[] = {KIVIPMI_SLOT_LIST(KIVIPMI_FILL)};
#undef KIVIPMI_FILL

// The text ends without a newline; KivIpmiInit adds one when it prints it.
constexpr const char* kNoBmcNote =
    "\n\nIMPORTANT NOTE!\nThe KIV is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many KIV features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\nas a result.";

// Value-initialises the object, so the private data starts with null pointers and cleared flags,
// which ReleasePrivate and loadChanNumbers rely on. An allocation failure becomes a null result
// instead of an exception crossing the C interface.
template <class T>
std::unique_ptr<T> MakeZeroed() {
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// This also wipes the private data pointer in slot 289, so whoever still needs that pointer must
// fetch it first.
void ZeroSlots(KivIpmi* t) { std::memset(t->slot, 0, sizeof t->slot); }

// Releases what KivIpmiInit built, in reverse order; the private data is
// zeroed before it is freed.
void ReleasePrivate(KivIpmi* t) {
    // Takes ownership back from the slot. A table without private data, such as one already
    // released, only gets its slots zeroed.
    std::unique_ptr<KivIpmiPrivateData> priv(KivIpmiPriv(t));
    if (priv) {
        std::unique_ptr<TuloTable> tulo(priv->pTulo);
        // Unloading needs the table's contents, so it comes before the memory is freed. It also
        // runs after a failed loadTulo, because KivIpmiInit hands the library table over before
        // loading.
        if (tulo) unloadTulo(tulo.get());
        tulo.reset();
        std::unique_ptr<uint8_t[]> block(priv->pCallerBlock);
        block.reset();
        // The global is cleared only if it refers to this table's data; a pointer set for another
        // table stays in place.
        if (g_pPrivateData == priv.get()) g_pPrivateData = nullptr;
        // Unlike a plain memset just before a free, explicit_bzero is not optimised away.
        explicit_bzero(priv.get(), sizeof *priv);
    }
    ZeroSlots(t);
}

}  // namespace

void KivIpmiTraceBanner(TraceSite site, const char* name) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n****************************************\n%s:\n\n",
                    site.file, site.line, name);
}

// Handing the status back lets a caller trace and return in one statement. Status 4, for example,
// is logged as "Return Code: 4 -- Invalid input parameter".
uint32_t KivIpmiTraceFailure(TraceSite site, const char* name, uint32_t status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nKivIpmi::%s Return Code: %u -- %s\n\n", site.file,
                    site.line, name, status, KivIpmiGetStatusStr(status));
    return status;
}

// Fails with invalid parameter, no memory or library failed, and then leaves every slot null. The
// table may hold garbage on entry, but one already in use must first go through KivIpmiUninit,
// since clearing the slots forgets its private data.
extern "C" uint32_t KivIpmiInit(KivIpmi* t, const void* callerBlock) {
    KivIpmiTraceBanner(TULO_SITE, "KivIpmiInit");
    if (!t) return KIVIPMI_INVALID_PARAMETER;
    ZeroSlots(t);

    uint32_t status = KIVIPMI_SUCCESS;
    auto priv = MakeZeroed<KivIpmiPrivateData>();
    std::unique_ptr<uint8_t[]> block;
    std::unique_ptr<TuloTable> tulo;
    if (priv) {
        // Stored this early so that ReleasePrivate can find the block through the table on the
        // failure path.
        t->slot[KIVIPMI_SLOT_pPrivateData].data = priv.get();
        // The exception is swallowed because block then stays null, and the joint check below
        // reports the shortage.
        try {
            block = std::make_unique<uint8_t[]>(kKivIpmiCallerBlockSize);
        } catch (const std::bad_alloc&) {
        }
        tulo = MakeZeroed<TuloTable>();
    }
    // Whatever was allocated for block and tulo still belongs to the local pointers here and is
    // freed on return.
    if (!priv || !block || !tulo) {
        status = KIVIPMI_NO_MEMORY;
    } else {
        // A given block must be readable for all 80 bytes; without one the copy stays all zero.
        if (callerBlock) std::memcpy(block.get(), callerBlock, kKivIpmiCallerBlockSize);
        // Ownership moves into the private data before loadTulo runs, so ReleasePrivate can undo a
        // failed load.
        priv->pCallerBlock = block.release();
        priv->pTulo = tulo.release();
        if (loadTulo(priv->pTulo) != 0) status = KIVIPMI_LIBRARY_FAILED;
    }

    if (status != KIVIPMI_SUCCESS) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Error: %d\n\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        if (status == KIVIPMI_LIBRARY_FAILED) {
            OSStdWrite(STDOUT_FILENO, std::string(kNoBmcNote) + "\n");
        }
        KivIpmiTraceFailure(TULO_SITE, "KivIpmiInit", status);
        priv.release();  // owned by the table's slot until ReleasePrivate
        ReleasePrivate(t);
        return status;
    }

    KivIpmiPrivateData* p = priv.release();
    // Set before the decoder is attached, because the decoder's callbacks take no table and reach
    // the private data through this global.
    g_pPrivateData = p;
    // A weak function that was not linked has a null address, hence the test before the call.
    if (KivIpmiDecoderAttach) KivIpmiDecoderAttach();
    for (const SlotFill& f : kSlotFills)
        if (f.slot != KIVIPMI_SLOT_pPrivateData) t->slot[f.slot].op = f.fn;
    // KivIpmiUninit detaches a cache only when its flag here is non-zero.
    p->selCacheAttached = 0;
    p->sdrCacheAttached = 0;

    uint32_t state = 0;
    // Asked only after the slots are filled, since getKivStatus works through the table.
    status = getKivStatus(t, &state);
    if (status == KIVIPMI_SUCCESS) {
        // Presence is tested first, so a state with neither bit set counts as not present rather
        // than as IPMI not ready.
        if (!(state & KIV_READY_PRESENT)) status = KIVIPMI_KIV_NOT_PRESENT;
        else if (!(state & KIV_READY_IPMI)) status = KIVIPMI_IPMI_NOT_READY;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Error: %d\n\n", TRACE_FILE, __LINE__,
                    static_cast<int>(status));
    // A controller that is absent or not ready does not fail the start; its status is only logged
    // and the table stays filled.
    return KIVIPMI_SUCCESS;
}

// Detaches the decoder and then the caches while the private data and the library still exist,
// because the cache functions receive that data. A table without private data still returns
// success.
extern "C" uint32_t KivIpmiUninit(KivIpmi* t) {
    KivIpmiTraceBanner(TULO_SITE, "KivIpmiUninit");
    if (!t) return KivIpmiTraceFailure(TULO_SITE, "KivIpmiUninit", KIVIPMI_INVALID_PARAMETER);
    if (KivIpmiPrivateData* priv = KivIpmiPriv(t)) {
        if (KivIpmiDecoderDetach) KivIpmiDecoderDetach();
        if (priv->sdrCacheAttached && detachSdrCache) detachSdrCache(priv);
        if (priv->selCacheAttached && detachSelCache) detachSelCache(priv);
    }
    ReleasePrivate(t);
    return KIVIPMI_SUCCESS;
}

extern "C" const char* KivIpmiGetStatusStr(uint32_t status) {
    static const char* const kTexts[] = {
        "Command successful",
        "Initialization failed",
        "Memory Allocation failed",
        "Loading of shared library failed",
        "Invalid input parameter",
        "Input buffer too small",
        "KIV not present",
        "IPMI interface to KIV is not ready",
        "KIV is in not ready state",
        "IPMI command reservation failed",
        "Invalid buffer length returned by KIV",
        "Command failed",
        "Unknown value returned by KIV",
        "Invalid data format returned by BMC",
        "Raw SEL data to text conversion failed",
        "Function failed",
        nullptr,
        "SD absent and/or SD write protected",
        "Object Absent",
    };
    // The index is the status value itself. Status 17 gives the SD text, while 16, whose entry is
    // null, and 19, past the end, both fall through to the unknown text.
    if (status < sizeof kTexts / sizeof kTexts[0] && kTexts[status]) return kTexts[status];
    return "Unknown status code";
}

extern "C" const char* getIpmiCompletionCodeStr(uint32_t code) {
    static const char* const kTable[] = {
        "Node Busy",
        "Invalid Command",
        "Command invalid for given LUN",
        "Timeout while processing command",
        "Command not completed because of a lack of storage space",
        "Reservation Canceled or Invalid Reservation ID",
        "Request data truncated",
        "Request data length invalid",
        "Request data field length limit exceeded",
        "Parameter out of range",
        "Cannot return number of requested data bytes",
        "Requested Sensor, data, or record not present",
        "Invalid data field in Request",
        "Command illegal for specified sensor or record type",
        "Command response could not be provided",
        "Cannot execute duplicated request",
        "SDR Repository in update mode",
        "Device in firmware update mode",
        "BMC initialization in progress",
        "Destination unavailable",
        "Insufficient privilege level",
        "Command parameter(s), not supported in present state",
        "Parameter is illegal because, sub-function unavailable",
    };
    // The range holds 23 codes; a missing or extra text would shift the lookup or read past the
    // table, so it stops the build.
    static_assert(sizeof kTable / sizeof kTable[0] == 0xD6 - 0xC0 + 1, "0xC0 to 0xD6");
    if (code == 0) return "Command Completed Normally";
    if (code >= 0x01 && code <= 0x7E) return "Device specific (OEM) completion code";
    if (code >= 0x80 && code <= 0xBE) return "Command Specific completion code";
    // Code 0xC3 gives index 3, "Timeout while processing command".
    if (code >= 0xC0 && code <= 0xD6) return kTable[code - 0xC0];
    if (code == 0xFF) return "Unknown Status Code";
    // Reached by the gaps 0x7F, 0xBF and 0xD7 to 0xFE, and by values above 0xFF.
    return "Unknown Completion Code";
}

// ---- Channel discovery -------------------------------------------------------------

extern "C" uint32_t loadChanNumbers(KivIpmiPrivateData* priv) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n loadChanNumbers:\n\n", TRACE_FILE, __LINE__);
    if (!priv || !priv->pTulo) return KivIpmiTraceFailure(TULO_SITE, "loadChanNumbers", KIVIPMI_INVALID_PARAMETER);
    // The flag is set only after a complete scan, so a scan that failed is repeated on the next
    // call.
    if (priv->chanLoaded) return KIVIPMI_SUCCESS;
    const TuloTable* tulo = priv->pTulo;
    // Default for a controller that reports no LAN channel; the serial channel gets no such
    // default.
    priv->lanChan = 1;
    for (uint8_t ch = 1; ch <= 7; ++ch) {
        HBRIDGEStatus status = 0;
        uint8_t* reply = TuloFetch(
            tulo, &status, TULO_SITE, {"HBRIDGEGetChannelInfo"},
            [&] { TuloTraceRequest(TULO_SITE, "HBRIDGEGetChannelInfo", {{"reqChannelNumber", ch}}); },
            [&](HBRIDGEStatus* s) { return tulo->HBRIDGEGetChannelInfo(0, ch, s, HBRIDGE_CALL_TIMEOUT); });
        if (status == 0 && reply) {
            TraceHexDump(TRACE_LEVEL_DEBUG, "IPMIChannelInfo:\n", reply, HBRIDGE_CHANNEL_INFO_LEN);
            // Byte 1 tells the kind of channel and byte 0 its number. If several channels share a
            // kind, the last one scanned wins.
            if (reply[1] == 4) priv->lanChan = reply[0];
            else if (reply[1] == 5) priv->serialChan = reply[0];
            TuloFree(tulo, reply);
            continue;
        }
        TuloFree(tulo, reply);
        if (status == HBRIDGE_STATUS_CC_INVALID_FIELD) continue;  // no such channel
        // Any other error, or a success without a reply, ends the scan with chanLoaded still 0.
        TuloTraceCompletion(TULO_SITE, "HBRIDGEGetChannelInfo", status);
        return KivIpmiTraceFailure(TULO_SITE, "loadChanNumbers", KIVIPMI_COMMAND_FAILED);
    }
    priv->chanLoaded = 1;
    return KIVIPMI_SUCCESS;
}

// The first call may send up to seven requests; later ones read the cached number. The output is
// written only on success.
extern "C" uint32_t getLanChanNumb(KivIpmiPrivateData* priv, uint8_t* channel) {
    if (!priv || !channel) return KIVIPMI_INVALID_PARAMETER;
    uint32_t rc = loadChanNumbers(priv);
    if (rc == KIVIPMI_SUCCESS) *channel = priv->lanChan;
    return rc;
}

// A result of 0 with success means that the scan found no serial channel.
extern "C" uint32_t getSerialChanNumb(KivIpmiPrivateData* priv, uint8_t* channel) {
    if (!priv || !channel) return KIVIPMI_INVALID_PARAMETER;
    uint32_t rc = loadChanNumbers(priv);
    if (rc == KIVIPMI_SUCCESS) *channel = priv->serialChan;
    return rc;
}
