// The data-manager request tests: object fetch timing, the event listener,
// the abrupt end while attached, and the tree stress test.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include "vantest.hpp"

namespace {

// Runs four commands against the data manager: timing repeated fetches of one object, printing
// events as they arrive, ending the process abruptly after a fetch, and checking the object tree
// from several threads. Each of them handles its parameters first and then waits for the manager
// to be ready. Events pass from SamConEventListener to SamConEventText and on to stdout. The
// stress test goes from CMDSTReqStressTest through thread and iteration functions to the recursive
// DMReqStressTest; its threads share one ReqLContext, whose mutex guards both the output and the
// combined result.
constexpr s32 kNotReady = 3;
// The segmentation fault command reports a manager that is not ready as 17, where the other three
// commands return 3.
constexpr s32 kSegFaultNotReady = 17;
constexpr s32 kNoChassis = 256;
constexpr s32 kSegFaultExit = 1;
constexpr u32 kEventLineRoom = 84;
constexpr u32 kQuietMarksPerLine = 40;
// The byte size of the two-word request, the OID and a zero, that the stress test sends.
constexpr u32 kPassThruReqSize = 8;

const char kNotReadyText[] = "Failed to connect to Data Manager, try later\n";

const VNCmdParamRow kRowsTiming[] = {
    {"oid", SM_VT_U32, "target OID"},
    {"numreqs", SM_VT_U32, "number of requests"},
    {"smiltimeout", SM_VT_S32, "wait in millisecs for DataManager, -1 for infinite"},
    {"smilping", SM_VT_S32, "ping in millisecs while timeout < smiltimeout"},
};
const VNCmdParamRow kRowsListener[] = {
    {"smiltimeout", SM_VT_S32, "wait in millisecs for DataManager, -1 for infinite"},
    {"smilping", SM_VT_S32, "ping in millisecs while timeout, < smiltimeout"},
    {"listenmsecs", SM_VT_S32, "milliseconds for listening duration"},
};
const VNCmdParamRow kRowsSegFault[] = {
    {"smiltimeout", SM_VT_S32, "wait in millisecs for Data Manager, -1 for infinite"},
    {"smilping", SM_VT_S32, "ping in millisecs while Data Manager wait time < smiltimeout"},
};
const VNCmdParamRow kRowsStress[] = {
    {"smiltimeout", SM_VT_S32, "wait in millisecs for DataManager, -1 for infinite"},
    {"smilping", SM_VT_S32, "ping in millisecs while timeout, < smiltimeout"},
    {"verbose", SM_VT_BOOLN, "turn on verbose display, default is FALSE"},
    {"numthreads", SM_VT_S32, "(opt.) number of threads to run"},
    {"numiterate", SM_VT_S32, "(opt.) number of iterations"},
};

// Returns 0 when the manager is not ready and prints nothing, so the caller chooses the message
// and the status. Both times fall back to 0 when not given.
s16 SilentWait(s32 n, astring** pp) {
    return VTModIsDataManagerReady(vantest::ParamS32(n, pp, "smiltimeout", 0), vantest::ParamS32(n, pp, "smilping", 0));
}

// Copies the bytes because a field inside an event body need not be aligned for a u32. The value
// is taken in the host's byte order.
u32 Get32(const unsigned char* p) {
    u32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ---- the event callback's text ----

std::string Alias(u32 oid) {
    // The holder owns the returned text, so the name is copied into a string before it is
    // released. A missing name becomes an empty string.
    const vantest::SMILText alias(SMILDOGetCreatorAliasNameByOID(&oid));
    return alias != nullptr ? alias.get() : "";
}

std::string OIDLine(const char* caption, u32 oid) {
    return vantest::Format("%s%08X created by: %s\n", caption, oid, Alias(oid).c_str());
}

std::string BodyDump(const unsigned char* body, u32 len) {
    if (len == 0) return "None";
    return vantest::HexDumpText(body, len, kEventLineRoom);
}

// An OID list inside the body: its count must fit the body.
bool ListText(const unsigned char* body, u32 len, std::string& out) {
    if (len < 4) return false;
    const u32 count = Get32(body);
    // Divides instead of multiplying, as count * 4 could wrap. A body of 20 bytes has room for (20
    // - 4) / 4 = 4 OIDs, so a count of 5 is refused; a count of 0x40000000 would wrap to 0 bytes
    // and pass a multiplied check.
    if (count > (len - 4) / 4) return false;
    out = vantest::Format("objCount: %u\n", count);
    for (u32 i = 0; i < count; ++i) {
        // Entry i starts after the 4-byte count, so entry 2 is read from offset 12.
        const u32 oid = Get32(body + 4 + 4 * i);
        out += vantest::Format("objID[%u]: %08X created by: %s\n", i, oid, Alias(oid).c_str());
    }
    return true;
}

// Maps ranges of 1023 or 1024 types to a source: 1023 is still DataManager and 1024 is already
// Pextals. Type 0 and types from 3072 up give an empty name.
const char* SourceOf(u16 type) {
    if (type >= 1 && type <= 1023) return "DataManager";
    if (type >= 1024 && type <= 2047) return "Pextals";
    if (type >= 2048 && type <= 3071) return "StorageSvcs";
    return "";
}

}  // namespace

// Builds the full text of one event without printing it. totalSize must not exceed the readable
// bytes at pEvent, because the length checks below rest on it.
std::string SamConEventText(const void* pEvent, u32 totalSize) {
    if (pEvent == nullptr || totalSize < 16) {
        // No header to read; an event that small has nothing to show.
        return "SamConEventListener: Recieved event\nData Consumer recieved non-base event body: None\n\n";
    }
    const auto* e = static_cast<const unsigned char*>(pEvent);
    // The type is put together low byte first: bytes 0x01 0x04 give 0x0401, which is 1025. The
    // fields read here end at byte 15, which is why fewer than 16 bytes are turned away above.
    const u16 type = static_cast<u16>(e[4] | e[5] << 8);
    const u8 flags = e[6];
    const u32 timeLow = Get32(e + 8), timeHigh = Get32(e + 12);
    const unsigned char* body = e + SMIL_EVENT_HEADER_SIZE;
    const u32 len = totalSize - SMIL_EVENT_HEADER_SIZE;

    const vantest::SMILText timeText(SMILDOGetObjTimeUTF8Str(timeLow, timeHigh));
    std::string out = vantest::Format("SamConEventListener: Recieved event\nType: %u Time: %s Flags: 0x%02X Source: %s\n",
                                   type, timeText != nullptr ? timeText.get() : "", flags, SourceOf(type));
    // The fallback for types without a case and for bodies too short for their type: the raw bytes
    // are shown instead of reading past the end.
    const auto nonBase = [&] {
        return std::string("Data Consumer recieved non-base event body: ") + BodyDump(body, len) + "\n";
    };
    std::string list;
    switch (type) {
    case 1:
        // Two OIDs are read, at offsets 0 and 4, so the body needs 8 bytes.
        if (len < 8) return out + nonBase() + "\n";
        out += "Data Consumer recieved obsolete event: DATA_EVENT_SINGLEPARENT_CREATE_OBJ_BY_OID\n";
        out += OIDLine("parentID: ", Get32(body)) + OIDLine("objID: ", Get32(body + 4));
        break;
    case 2:
        if (len < 4) return out + nonBase() + "\n";
        out += "Data Consumer recieved obsolete event: DATA_EVENT_SINGLE_DESTROY_OBJTREE_BY_OID\n";
        out += OIDLine("objID: ", Get32(body));
        break;
    case 4:
        // The OID at offset 8 ends at byte 11, hence 12 bytes, although just two of the first
        // eight are shown.
        if (len < 12) return out + nonBase() + "\n";
        out += "Data Consumer recieved DATA_EVENT_OBJ_STATUS_CHG\n";
        out += vantest::Format("prevObjStatus: %02X prevRedStatus: %02X\n", body[0], body[1]);
        out += OIDLine("objID: ", Get32(body + 8));
        break;
    case 3: case 7: case 8: case 9: case 10: {
        // Indexed by type - 3, so type 7 takes entry 4. The empty entries stand for types 4 to 6,
        // which have cases of their own; a new type added to this case needs its name at the
        // matching place.
        static const char* const kNames[] = {"DATA_EVENT_DATA_OBJ_DIRTY_LIST", "", "", "",
                                             "DATA_EVENT_DATA_OBJ_CREATE", "DATA_EVENT_DATA_OBJ_DESTROY",
                                             "DATA_EVENT_DATA_OBJ_BRANCH_CREATE",
                                             "DATA_EVENT_DATA_OBJ_BRANCH_DESTROY"};
        // A count that does not fit the body sends the event to the raw dump.
        if (!ListText(body, len, list)) return out + nonBase() + "\n";
        out += std::string("Data Consumer recieved ") + kNames[type - 3] + "\n" + list;
        break;
    }
    case 5: out += "Data Consumer attached to Data Manager\nData Manager started\n"; break;
    case 6: out += "Data Consumer detached from Data Manager\nData Manager stopped\n"; break;
    case 11: out += "Data Manager attached event\n"; break;
    case 12: out += "Data Manager detached event\n"; break;
    case 14: out += "Data Consumer recieved DATA_EVENT_POWER_SUSPEND\n"; break;
    case 15: out += "Data Consumer recieved DATA_EVENT_POWER_RESUME\n"; break;
    case 16: out += "Data Consumer recieved DATA_EVENT_DEVICE_ADD\n" + BodyDump(body, len) + "\n"; break;
    case 17: out += "Data Consumer recieved DATA_EVENT_DEVICE_REMOVE\n" + BodyDump(body, len) + "\n"; break;
    default: out += nonBase(); break;
    }
    return out + "\n";
}

// The callback registered with the data manager. The text is completed first and written with one
// call, so an event is not printed piece by piece.
s32 SamConEventListener(const DataEventHeader* pEvent) {
    if (pEvent == nullptr) return 0;
    const std::string text = SamConEventText(pEvent, pEvent->totalSize);
    VNCmdWriteStream(stdout, text.data(), text.size());
    return 0;
}

s32 CMDSMILGetObjTimingTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help("SMIL Get Object Timing Test", "None.", kRowsTiming);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    u32 oid = 0, numreqs = 0;
    if (vantest::ParamOID(n, pp, "oid", &oid) != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Error! oid parameter not specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    if (vantest::ParamU32(n, pp, "numreqs", &numreqs) != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Error! numreqs parameter not specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    if (SilentWait(n, pp) == 0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        return kNotReady;
    }
    // One fetch ahead of the timing proves that the OID exists and supplies the type and size for
    // the heading. The inner block releases that object before the clock starts.
    vantest::DMObjHeader h{};
    {
        const vantest::SMILBlock obj(SMILGetObjByOID(&oid));
        if (obj == nullptr || !vantest::DMHeader(obj.get(), &h)) {
            VNCmdErrf(pCtl, "Error! SMILGetObjByOID returned NULL for OID: %08X\n", oid);
            return VNCMD_STATUS_FAILURE;
        }
    }
    VNCmdOutf(pCtl, "\nOID: 0x%08X objType: 0x%04X objSize: %u\n\n", oid, h.type, h.size);
    VNCmdOutf(pCtl, "Performing test...\n\n");
    const time_t start = time(nullptr);
    u32 done = 0;
    // done counts completed fetches, so a failure or a module exit part way is reported with the
    // number really made. With numreqs at 0 the loop is skipped and the command succeeds.
    for (; done < numreqs && !VNCmdIsModuleExiting(); ++done) {
        // The object is released at the end of each turn, so the measured time includes freeing
        // it.
        const vantest::SMILBlock obj(SMILGetObjByOID(&oid));
        if (obj == nullptr) {
            VNCmdErrf(pCtl, "Error! SMILGetObjByOID returned NULL for OID: %08X\n", oid);
            status = VNCMD_STATUS_FAILURE;
            break;
        }
    }
    // time() counts whole seconds, so a short run can show 0; a larger numreqs gives a more useful
    // figure.
    VNCmdOutf(pCtl, "Num requests: %u Elapsed time: %u sec(s)\n", done, static_cast<u32>(time(nullptr) - start));
    return status;
}

s32 CMDSTEventListener(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Data Manager Event Listener Test", "Press Ctrl-C to exit or unload to terminate the test", kRowsListener);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // A positive value limits the listening; 0, the default, or a negative value listens until the
    // module exits.
    const s32 listen = vantest::ParamS32(n, pp, "listenmsecs", 0);
    if (SilentWait(n, pp) == 0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        return kNotReady;
    }
    const s32 st = SMILAddEventListener(SamConEventListener);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Failed to register event listener %d\n", st);
        return st;
    }
    VNCmdOutf(pCtl, "Connected to Data Manager, listening ... \n\n");
    if (listen > 0) {
        // Splits the milliseconds into seconds and nanoseconds: 2500 becomes 2 s and 500000000 ns,
        // which keeps the nanosecond part below one second as nanosleep requires.
        timespec ts{listen / 1000, static_cast<long>(listen % 1000) * 1000000L};
        // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so the
        // next turn sleeps just the rest.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
        VNCmdOutf(pCtl, "Command: %s\n%d milliseconds expired, exit listening\n", pCtl->command, listen);
    } else {
        VNCmdModExitListenerWait();
        VNCmdOutf(pCtl, "Command: %s\nUser interrupt recieved, exiting.\n", pCtl->command);
    }
    // Both ways of waiting arrive here, so the callback is unregistered before the command
    // returns.
    SMILRemoveEventListener(SamConEventListener);
    return SM_STATUS_SUCCESS;
}

// Returns only for help, bad parameters, a manager that is not ready or a missing chassis object.
// Otherwise the process ends here with exit status 1.
s32 CMDSTReqSegFault(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Data Manager Request with Segmentation Fault", "Generate segmentation fault after performing SMIL request",
        kRowsSegFault);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    if (SilentWait(n, pp) == 0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        return kSegFaultNotReady;
    }
    VNCmdOutf(pCtl, "Getting main chassis object\n");
    u32 oid = vantest::kOIDMainChassis;
    void* obj = SMILGetObjByOID(&oid);
    if (obj == nullptr) {
        VNCmdErrf(pCtl, "Failed to get main chassis object\n");
        return kNoChassis;
    }
    VNCmdOutf(pCtl, "Got main chassis object\n");
    SMILFreeGeneric(obj);
    VNCmdOutf(pCtl, "Generating segmentation fault\n");
    // The abrupt end the test is about: no detach, no clean-up, no more
    // output. The printers flush each line, so nothing printed is lost.
    std::fflush(nullptr);
    _exit(kSegFaultExit);
}

// ---- the stress test ----

namespace {

// The log shared by the stress threads. The lock guards progressCount and keeps lines from
// different threads apart; the other fields are set before the threads start.
struct ReqLContext {
    VNCmdControl* pCtl;
    s32 smiltimeout;
    s32 smilping;
    u16 progressCount;
    u16 verbose;
    std::mutex lock;
};

// What the stress threads work on and where they leave their outcome; result and stored are
// written under the log's lock.
struct StressContext {
    ReqLContext* pLog;
    s32 numNVPair;
    astring** ppNVPair;
    u32 startOID;
    s32 result;
    // Tells the starting failure value in result from a failure that a thread reported.
    bool stored;
};

// Progress marks are drawn when verbose is off and the output goes to stdout; on another stream a
// quiet run writes no marks.
bool QuietOnStdout(const ReqLContext& c) { return c.verbose == 0 && c.pCtl->pOutStream == stdout; }

// Takes the lock itself, so a caller must not hold it: the mutex is not recursive. In verbose mode
// the level becomes leading dashes, three for level 3; in quiet mode the text is dropped and one
// mark is drawn.
void ReqLOutf(ReqLContext& c, u32 level, const char* text) {
    std::lock_guard<std::mutex> g(c.lock);
    if (c.verbose != 0) {
        VNCmdOutf(c.pCtl, "%s%s", std::string(level, '-').c_str(), text);
        return;
    }
    if (!QuietOnStdout(c)) return;
    // After 40 marks the line is wiped by stepping back, overwriting with spaces and stepping back
    // again, so the marks restart on the same line.
    if (c.progressCount >= kQuietMarksPerLine) {
        const std::string b(41, '\b'), s(41, ' ');
        VNCmdOutf(c.pCtl, "%s%s%s", b.c_str(), s.c_str(), b.c_str());
        c.progressCount = 0;
    }
    VNCmdOutf(c.pCtl, "#");
    ++c.progressCount;
}

// A separate declaration carries the attribute because GCC does not accept it in this place on a
// definition. It has the compiler check the arguments from the fourth on against the format in the
// third.
void ReqLOut(ReqLContext& c, u32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ReqLOut(ReqLContext& c, u32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vantest::FormatV(format, args);
    va_end(args);
    // The text is formatted before the lock is taken, so other threads do not wait for the
    // formatting.
    ReqLOutf(c, level, text.c_str());
}

s32 ReqLErr(ReqLContext& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Its result is VNCMD_STATUS_FAILURE whatever the message, so a check can report and leave in one
// return statement.
s32 ReqLErr(ReqLContext& c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vantest::FormatV(format, args);
    va_end(args);
    std::lock_guard<std::mutex> g(c.lock);
    // Ends the row of progress marks first, so the error starts on its own line.
    if (QuietOnStdout(c)) VNCmdOutf(c.pCtl, "\n");
    VNCmdErrf(c.pCtl, "%s", text.c_str());
    return VNCMD_STATUS_FAILURE;
}

// The walk's check of one parent's typed children (by status or by type).
s32 CheckTypedChildren(ReqLContext& c, const char* fn, u32 parent, u32 oid, const vantest::SMILBlock& list) {
    std::vector<u32> oids;
    // A missing list and one that cannot be parsed are reported with the same message. The other
    // two checks tell an empty list from one that lacks the OID.
    if (list == nullptr || !vantest::DMOIDList(list.get(), oids))
        return ReqLErr(c, "%s parent(0x%08X) returned NULL for OID(0x%08X)\n", fn, parent, oid);
    if (oids.empty()) return ReqLErr(c, "%s parent(0x%08X) list is empty for OID(0x%08X)\n", fn, parent, oid);
    if (!vantest::DMOIDListHas(oids, oid))
        return ReqLErr(c, "%s parent(0x%08X) list does not contain OID(0x%08X)\n", fn, parent, oid);
    return SM_STATUS_SUCCESS;
}

// Checks one object and then its children, depth first, and stops at the first failure. Nothing
// records visited objects, so one with two parents in the tree is checked once under each.
s32 DMReqStressTest(ReqLContext& c, u32 oid, u32 level) {
    // A module exit ends the walk as a success, so stopping the test early is not reported as a
    // fault in the tree.
    if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
    // The walk starts at level 1. The limit also ends a walk through objects that are their own
    // descendants, which would otherwise recurse until the stack ran out.
    if (level > vantest::kMaxTreeLevel)
        return ReqLErr(c, "Error! object tree deeper than %u levels at OID(0x%08X)\n", vantest::kMaxTreeLevel, oid);
    // Asked again for each object, so a manager that stops during the walk is reported as not
    // ready and not as a missing object.
    if (VTModIsDataManagerReady(c.smiltimeout, c.smilping) == 0) {
        ReqLErr(c, "%s", kNotReadyText);
        return kNotReady;
    }
    if (oid == 0) return ReqLErr(c, "Invalid OID(0x%08X) encountered\n", oid);
    ReqLOut(c, level, "Processing object from OID(0x%08X)\n", oid);
    vantest::DMObjHeader h{};
    {
        // The block frees the object as soon as its header is copied to h, so the recursion does
        // not hold one object per level.
        const vantest::SMILBlock obj(SMILGetObjByOID(&oid));
        if (obj == nullptr) return ReqLErr(c, "SMILGetObjByOID returned NULL on OID(0x%08X)\n", oid);
        if (!vantest::DMHeader(obj.get(), &h))
            return ReqLErr(c, "SMILGetObjByOID obj size smaller than MIN for OID(0x%08X)\n", oid);
    }
    ReqLOut(c, level, "Verifying populator name for given OID\n");
    {
        const vantest::SMILText alias(SMILDOGetCreatorAliasNameByOID(&oid));
        if (alias == nullptr) return ReqLErr(c, "Cannot get populator name for OID(0x%08X)\n", oid);
        ReqLOut(c, level, "populator name(%s)\n", alias.get());
    }
    // OIDs with a zero top byte skip the parent, pass-through and set checks: 0x00000001 >> 24 is
    // 0, while 0x01000001 >> 24 is 1. Their children are still checked.
    if ((oid >> 24) != 0) {
        ReqLOut(c, level, "Verifying parents of ROOT type\n");
        std::vector<u32> roots;
        {
            const vantest::SMILBlock list(SMILListParentOIDByType(&oid, 1));
            if (list == nullptr || !vantest::DMOIDList(list.get(), roots))
                return ReqLErr(c, "SMILListParentOIDByType returned NULL for OID(0x%08X)\n", oid);
        }
        if (roots.empty()) return ReqLErr(c, "SMILListParentOIDByType list is empty for OID(0x%08X)\n", oid);
        // One parent that differs from the root OID is enough to fail, even if the others match.
        for (const u32 p : roots)
            if (p != vantest::kOIDRoot)
                return ReqLErr(c, "SMILListParentOIDByType entry(0x%08X) is not ROOT for OID(0x%08X)\n", p, oid);
        ReqLOut(c, level, "Verifying ROOT parents query by objtype and status\n");
        // Asks the question from the other side: among the parent's children of this object's own
        // type, the object itself must appear. The second loop repeats it without the status
        // filter.
        for (u32 p : roots) {
            if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
            const vantest::SMILBlock list(SMILListChildOIDByStatus(&p, h.type, 1, 0));
            if (const s32 st = CheckTypedChildren(c, "SMILListChildOIDByStatus", p, oid, list); st != 0) return st;
        }
        ReqLOut(c, level, "Verifying ROOT parents query by objtype only\n");
        for (u32 p : roots) {
            if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
            const vantest::SMILBlock list(SMILListChildOIDByType(&p, h.type));
            if (const s32 st = CheckTypedChildren(c, "SMILListChildOIDByType", p, oid, list); st != 0) return st;
        }
        ReqLOut(c, level, "Performing pass thru test\n");
        const u32 req[2] = {oid, 0};
        u32 outSize = 0;
        const s32 pst = SMILPassThruObjByReq(req, kPassThruReqSize, nullptr, 0, &outSize);
        // A negative test: the request must be refused and must report no output. outSize starts
        // at 0, so a refusal that leaves it alone passes, while status 0 or a size of 4 fails.
        if (pst == 0 || outSize != 0)
            return ReqLErr(c, "SMILPassThruObjByReq size(%u) stat(%d) test failed for OID(0x%08X)\n", outSize, pst, oid);
        ReqLOut(c, level, "Performing invalid set test\n");
        const s32 sst = SMILSetObjByReq(req, kPassThruReqSize);
        // The same request must be refused as a set as well, so here a status of 0 is the failure.
        if (sst == 0) return ReqLErr(c, "SMILSetObjByReq stat (%d) test failed for OID(0x%08X)\n", sst, oid);
    }
    ReqLOut(c, level, "Checking that each child of curOID has its parent the curOID\n");
    std::vector<u32> children;
    {
        // The OIDs are copied into the vector and the list is freed here, before the recursion
        // starts.
        const vantest::SMILBlock list(SMILListChildOID(&oid));
        if (list == nullptr || !vantest::DMOIDList(list.get(), children))
            return ReqLErr(c, "SMILListChildOID returned NULL for OID(0x%08X)\n", oid);
    }
    // An object without children is a leaf and ends this branch successfully.
    if (children.empty()) return SM_STATUS_SUCCESS;
    // The parent links of all children are verified before the walk goes down, so a broken link
    // here is reported ahead of faults deeper in the tree.
    for (u32 child : children) {
        if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
        const vantest::SMILBlock list(SMILListParentOID(&child));
        std::vector<u32> parents;
        if (list == nullptr || !vantest::DMOIDList(list.get(), parents))
            return ReqLErr(c, "SMILListParentOID returned NULL on child(0x%08X) of OID(0x%08X)\n", child, oid);
        if (parents.empty())
            return ReqLErr(c, "SMILListParentOID list is empty on child(0x%08X) of OID(0x%08X)\n", child, oid);
        if (!vantest::DMOIDListHas(parents, oid))
            return ReqLErr(c, "SMILListParentOID current OID is not a parent of child(0x%08X) of OID(0x%08X)\n", child,
                           oid);
    }
    ReqLOut(c, level, "Now recursing through children of curOID\n");
    // Turns any deeper status into the general failure. A manager that is not ready therefore
    // gives 3 from the starting object, but VNCMD_STATUS_FAILURE when it is noticed further down.
    for (const u32 child : children)
        if (DMReqStressTest(c, child, level + 1) != SM_STATUS_SUCCESS) return VNCMD_STATUS_FAILURE;
    return SM_STATUS_SUCCESS;
}

// Carries the thread's number and the thread count to the iterations, as the iterator passes on
// just one context pointer.
struct IterationArg {
    StressContext* pStress;
    s32 thread;
    s32 threads;
};

// Walks the whole tree once. Indexes count from 0 and are printed from 1, so index 0 of 5 reads "1
// of 5".
s32 DMReqStressTestIteration(void* pContext, s32 index, s32 count) {
    auto* arg = static_cast<IterationArg*>(pContext);
    ReqLContext& c = *arg->pStress->pLog;
    ReqLOut(c, 1, "DMReqStressTestIteration: entry iteration: %d of %d, thread %d\n", index + 1, count, arg->thread + 1);
    const s32 st = DMReqStressTest(c, arg->pStress->startOID, 1);
    ReqLOut(c, 1, "DMReqStressTestIteration: exit iteration: %d of %d, thread %d\n", index + 1, count, arg->thread + 1);
    return st;
}

s32 DMReqStressTestThread(void* pContext, s32 index, s32 count) {
    auto* s = static_cast<StressContext*>(pContext);
    ReqLContext& c = *s->pLog;
    ReqLOut(c, 1, "DMReqStressTestThread: entry thread: %d of %d\n", index + 1, count);
    // Local to this thread, so the threads do not overwrite each other's number; the shared data
    // is reached through its pointer.
    IterationArg arg{s, index, count};
    // Starts as a failure, so a status that the iterator leaves untouched does not count as a
    // success.
    s32 st = VNCMD_STATUS_FAILURE;
    VNCmdFunctionIterator(c.pCtl, s->numNVPair, s->ppNVPair, DMReqStressTestIteration, &arg, &st, 1, 0, 1);
    {
        // A failure stays: a later thread's success never hides it.
        std::lock_guard<std::mutex> g(c.lock);
        // A success is stored just by the first thread to finish. Success then failure ends as
        // failure, and failure then success stays failure because stored is already set.
        if (st != SM_STATUS_SUCCESS) s->result = VNCMD_STATUS_FAILURE;
        else if (!s->stored) s->result = SM_STATUS_SUCCESS;
        s->stored = true;
    }
    ReqLOut(c, 1, "DMReqStressTestThread: exit thread: %d of %d\n", index + 1, count);
    return st;
}

}  // namespace

s32 CMDSTReqStressTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Data Manager Request Stress Tester",
        "Range for numthreads [1...64], default (1)\nRange for numiterate [1...-1], default (1), and (-1) indicates "
        "infinite",
        kRowsStress);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    ReqLContext log{pCtl, vantest::ParamS32(n, pp, "smiltimeout", 0), vantest::ParamS32(n, pp, "smilping", 0), 0,
                    static_cast<u16>(vantest::ParamBool(n, pp, "verbose", false) ? 1 : 0), {}};
    VNCmdOutf(pCtl, "%s", "ReqStressTest begin\n");
    // Failure is assumed from here on; the status changes when the manager is not ready or when
    // the threads deliver their result.
    status = VNCMD_STATUS_FAILURE;
    if (VTModIsDataManagerReady(log.smiltimeout, log.smilping) == 0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        status = kNotReady;
    } else {
        ReqLOutf(log, 1, "Checking get object on invalid OID\n");
        // OID 0 must yield no object. This is tried once, before any thread starts, and an object
        // returned here ends the test as failed.
        u32 invalid = 0;
        void* obj = SMILGetObjByOID(&invalid);
        if (obj != nullptr) {
            VNCmdErrf(pCtl, "SMILGetObjByOID returned an object on an invalid OID\n");
            SMILFreeGeneric(obj);
        } else {
            // The threads use this local and log through pointers, so both must outlive the group
            // that is joined and destroyed below. The result starts as a failure in case no thread
            // stores one.
            StressContext stress{&log, n, pp, vantest::kOIDRoot, VNCMD_STATUS_FAILURE, false};
            VNCmdOutf(pCtl, "CMDSTReqStressTest: Create threads\n");
            s32 createStatus = 0;
            VNCmdNThreadControl* group =
                VNCmdNThreadCreate(pCtl, n, pp, DMReqStressTestThread, &stress, &createStatus, 1, 64, 1);
            if (group == nullptr) {
                VNCmdErrf(pCtl, "\nCMDSTReqStressTest:create thread failed\n");
            } else {
                VNCmdOutf(pCtl, "\nCMDSTReqStressTest:joining all threads ...\n");
                // Waits without a limit, since a run may be asked to iterate for ever and then
                // ends with the module's exit.
                VNCmdNThreadJoin(group, SM_WAIT_MSECS_INFINITE);
                VNCmdOutf(pCtl, "\nCMDSTReqStressTest:all threads joined\n");
                VNCmdOutf(pCtl, "\nCMDSTReqStressTest:destroying thread group ...\n");
                VNCmdNThreadDestroy(group);
                VNCmdOutf(pCtl, "\nCMDSTReqStressTest:thread group destroyed\n");
                // Read without the lock, which is fine once the group is destroyed and no thread
                // is left to write it.
                status = stress.result;
                VNCmdOutf(pCtl, "\nCMDSTReqStressTest: thread running %s", status == 0 ? "sucessful\n" : "failed\n");
                // Closes the row of progress marks before the last message; after a failure
                // ReqLErr has already ended that row.
                if (status == 0 && QuietOnStdout(log)) VNCmdOutf(pCtl, "\n");
            }
        }
    }
    VNCmdOutf(pCtl, "%s", status == 0 ? "CMDSTReqStressTest end: success\n" : "CMDSTReqStressTest end: failed\n");
    return status;
}
