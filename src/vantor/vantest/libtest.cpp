// The support library's library loading: plain loading and linking
// (suptlibtest), loading by client tag (suptflibtest) and the attach/detach
// protocol of the Vantor's service libraries (svclibtest).
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "vantest.hpp"

// ---- suptlibtest ----

s32 CMDSuptLibTest(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdParamRow kRows[] = {
        {"libPathFileName", SM_VT_ASTRING, "Library complete PathFileName to be loaded"},
        {"symbolName", SM_VT_ASTRING, "Known symbol name in the library to be linked into"},
    };
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Library Load/UnLoad Test",
        "libPathFileName:\n\tComplete path and filename of the library to be tested\n\tfor load/unload "
        "sequence\nsymbolName:\n\tKnown library symbol name to be linked into\n\n\tdefault test parameters will "
        "attempt to load/unload the platsvc library\n\tdefault test also attempts to link to the SMLibLoad symbol\n",
        kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, numNVPair, ppNVPair, kHelp, &status)) return status;

    static const char kDefaultLib[] = "libplatsvc.so";
    const astring* lib = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "libPathFileName", TRUE);
    if (lib == nullptr) lib = kDefaultLib;
    const astring* symbol = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "symbolName", TRUE);
    // The default symbol belongs to the default library only. Naming libplatsvc.so explicitly also
    // selects it, since the text is compared; any other library without symbolName skips the link
    // steps.
    if (symbol == nullptr && std::strcmp(lib, kDefaultLib) == 0) symbol = "SMLibLoad";

    FTestData ftd;
    FTestDataInit(&ftd, pCtl);
    // Remains the overall result if the library cannot be loaded.
    s32 result = VNCMD_STATUS_FAILURE;
    FTestBeginOutf(&ftd, "Testing SMLibLoad for libPathFileName: %s", lib);
    void* h = vncmdfile::LibLoad(lib);
    if (h == nullptr) {
        FTestEndOutf(&ftd, VNCMD_STATUS_FAILURE);
    } else {
        FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
        // Without a symbol there is nothing to link, and the link part counts as passed.
        s32 linkStatus = SM_STATUS_SUCCESS;
        if (symbol != nullptr) {
            // This text ends in a newline, unlike the load step, so the column is 0 when
            // FTestEndOutf runs and the dots and tag go on a line of their own.
            FTestBeginOutf(&ftd, "Testing SMLibLinkToExportFN for symbol: %s in libPathFileName: %s\n", symbol, lib);
            // The address is only compared with null; the symbol is not called, so it may name
            // anything the library exports.
            if (SMLibLinkToExportFN(h, symbol) == nullptr) {
                linkStatus = VNCMD_STATUS_FAILURE;
                FTestEndOutf(&ftd, linkStatus);
            } else {
                FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
                FTestBeginOutf(&ftd, "Testing SMLibUnLinkFromExportFN for symbol: %s in libPathFileName: %s\n",
                               symbol, lib);
                // The symbol has to be released while the handle is still valid, that is, before
                // the unload below.
                linkStatus = SMLibUnLinkFromExportFN(h, symbol);
                FTestEndOutf(&ftd, linkStatus);
            }
        }
        // Reached whether or not linking worked, so a handle that was obtained is given back on
        // every path.
        FTestBeginOutf(&ftd, "Testing SMLibUnLoad for libPathFileName: %s", lib);
        const s32 unload = SMLibUnLoad(h);
        FTestEndOutf(&ftd, unload);
        // An unload error outranks a link error; the link status counts only if the unload
        // succeeded.
        result = unload != SM_STATUS_SUCCESS ? unload : linkStatus;
    }
    FTestBeginOutf(&ftd, "Overall Test Status:");
    FTestEndOutf(&ftd, result);
    return result;
}

// ---- suptflibtest ----

namespace {

// One tag for each try. The same library is linked under all three, and each tag is unloaded by
// itself.
constexpr const char* kFLibTags[] = {"vantest.exe_FLIBTEST1", "vantest.exe_FLIBTEST2", "vantest.exe_FLIBTEST3"};
using FLibTestFN = void (*)(void);

// The column of the step line the called library code interrupts, and the
// stream it is on: read by the fault handler.
std::atomic<u32> gFLibTestColumn{0};
// The handler needs a descriptor because write(2) cannot use a stdio stream. Both values are
// atomic so that a signal handler may read them.
std::atomic<int> gFLibTestFd{STDOUT_FILENO};

// Async-signal-safe: the closing tag and the message go out with write(2).
void FLibTestSignalHandler(int) {
    // Holds at most FTEST_TAG_COLUMN dots, and the 16 extra bytes cover the nine characters of the
    // tag with its newline.
    char line[FTEST_TAG_COLUMN + 16];
    size_t n = 0;
    // Repeats the padding of FTestEndOutf by hand, because that function builds a std::string and
    // writes to a stream, which is not allowed in a signal handler.
    for (u32 c = gFLibTestColumn.load(); c < FTEST_TAG_COLUMN && n < FTEST_TAG_COLUMN; ++c) line[n++] = '.';
    static const char kTag[] = "[FAILED]\n";
    std::memcpy(line + n, kTag, sizeof kTag - 1);
    n += sizeof kTag - 1;
    ssize_t rc = write(gFLibTestFd.load(), line, n);
    static const char kMsg[] = "FLibTestSignalHandler: error: SIGSEGV, rethrowing SIGINT\n";
    rc = write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
    (void)rc;
    // The handler must not return: the faulting instruction would run again. If SIGINT is ignored
    // or its handler comes back, _exit ends the process with the usual code for death by SIGSEGV,
    // without flushing stdio or running exit handlers.
    raise(SIGINT);
    _exit(128 + SIGSEGV);
}

// The SIGSEGV handler for the duration of the test.
class FaultHandler {
public:
    FaultHandler() {
        struct sigaction sa {};
        sa.sa_handler = FLibTestSignalHandler;
        // No further signals are held back while the handler runs, so the SIGINT it raises is not
        // delayed by this mask.
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_NODEFER;
        // previous_ is meaningful only if this call succeeded, so installed_ decides whether the
        // destructor restores it.
        installed_ = sigaction(SIGSEGV, &sa, &previous_) == 0;
    }
    ~FaultHandler() {
        if (installed_) sigaction(SIGSEGV, &previous_, nullptr);
    }
    // A copy would restore the old handler a second time, possibly over one set in between.
    FaultHandler(const FaultHandler&) = delete;
    FaultHandler& operator=(const FaultHandler&) = delete;

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

void Execute(FTestData* pFTD, FLibTestFN fn) {
    if (pFTD->pOutStream != nullptr) {
        // The handler writes straight to the descriptor. Text still in the stream's buffer would
        // appear after the closing tag, or be lost when the process ends through _exit.
        std::fflush(pFTD->pOutStream);
        gFLibTestFd = fileno(pFTD->pOutStream);
    }
    // Must be set before the call, since the handler works out its padding from it.
    gFLibTestColumn = pFTD->column;
    fn();
}

// Step "Try1: unloading" after a failure; always -1.
s32 UnloadFirst(FTestData* pFTD) {
    // Called from each early exit of the test, so the step is printed and the first tag unloaded
    // even when the failure was in loading that very tag.
    FTestBeginOutf(pFTD, "Try1: unloading");
    FTestEndOutf(pFTD, SMFLibUnLoad(kFLibTags[0]) == SM_STATUS_SUCCESS ? SM_STATUS_SUCCESS : VNCMD_STATUS_FAILURE);
    return VNCMD_STATUS_FAILURE;
}

}  // namespace

s32 CMDSuptFLibTest(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdParamRow kRows[] = {
        {"librarypfn", SM_VT_ASTRING, "(req.) The library to test load"},
        {"symbolname", SM_VT_ASTRING, "(req.) An exported symbol in the library"},
        {"suptautounload", SM_VT_BOOLN, "(opt.) Let SUPT unload the library"},
    };
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "SUPT FLib API tester",
        "symbolname must name a function that takes no arguments and returns no result.", kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, numNVPair, ppNVPair, kHelp, &status)) return status;
    const astring* lib = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "librarypfn", TRUE);
    const astring* symbol = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "symbolname", TRUE);
    // Either one missing ends the command with a status but no message.
    if (lib == nullptr || symbol == nullptr) return SM_STATUS_BAD_PARAMETER;
    const astring* autoText = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "suptautounload", TRUE);
    // Only the text "true", in any letter case, turns this on; every other value leaves it off.
    const bool autoUnload = autoText != nullptr && strcasecmp(autoText, "true") == 0;

    // Lives until the command returns, on every path. It also covers faults during loading, where
    // the column is that of the last Execute, or 0 before the first.
    FaultHandler handler;
    FTestData ftd;
    FTestDataInit(&ftd, pCtl);
    FLibTestFN fn[3] = {};
    // All three tries are linked before any is executed, so the library is held under three tags
    // at once.
    for (int t = 0; t < 3; ++t) {
        FTestBeginOutf(&ftd, "Try%d: load library: %s symbol: %s", t + 1, lib, symbol);
        // The cast cannot check the signature: a symbol that takes arguments or returns a result
        // would be called wrongly.
        fn[t] = reinterpret_cast<FLibTestFN>(vncmdfile::FLibLinkToExportFN(kFLibTags[t], lib, symbol));
        if (fn[t] == nullptr) {
            FTestEndOutf(&ftd, VNCMD_STATUS_FAILURE);
            return UnloadFirst(&ftd);
        }
        FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    }
    FTestBeginOutf(&ftd, "Try3: executing");
    // The tries are undone in reverse order, each executed before its own unload. Try2 and Try1
    // thus show that the function still runs after another tag has been released.
    Execute(&ftd, fn[2]);
    FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    if (autoUnload) {
        // Only the wording differs here; the step is closed as passed by the same FTestEndOutf as
        // a real unload. Tags 2 and 1 are unloaded explicitly in both modes.
        FTestBeginOutf(&ftd, "Try3: unload skipped! SUPT is expected to autounload");
    } else {
        FTestBeginOutf(&ftd, "Try3: unloading");
        if (SMFLibUnLoad(kFLibTags[2]) != SM_STATUS_SUCCESS) {
            FTestEndOutf(&ftd, VNCMD_STATUS_FAILURE);
            return UnloadFirst(&ftd);
        }
    }
    FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    FTestBeginOutf(&ftd, "Try2: executing");
    Execute(&ftd, fn[1]);
    FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    FTestBeginOutf(&ftd, "Try2: unloading");
    if (SMFLibUnLoad(kFLibTags[1]) != SM_STATUS_SUCCESS) {
        FTestEndOutf(&ftd, VNCMD_STATUS_FAILURE);
        return UnloadFirst(&ftd);
    }
    FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    FTestBeginOutf(&ftd, "Try1: executing");
    Execute(&ftd, fn[0]);
    FTestEndOutf(&ftd, SM_STATUS_SUCCESS);
    FTestBeginOutf(&ftd, "Try1: unloading");
    // Any library error is reduced to VNCMD_STATUS_FAILURE, so the exact status is not passed on.
    const s32 result = SMFLibUnLoad(kFLibTags[0]) == SM_STATUS_SUCCESS ? SM_STATUS_SUCCESS : VNCMD_STATUS_FAILURE;
    FTestEndOutf(&ftd, result);
    return result;
}

// ---- svclibtest ----

namespace {

using SvcLibFN = u16 (*)(void);

// The table supplies only pServiceName; loading fills the rest and Discard clears it. The entry
// owns the path text and the handle. The two names are kept because unlinking needs them again,
// and loaded becomes 1 only after a successful attach.
struct SvcLibEntry {
    const astring* pServiceName;
    astring* pLibPathFileName;
    std::string attachName;
    std::string detachName;
    void* hLib;
    SvcLibFN fpAttach;
    SvcLibFN fpDetach;
    u32 loaded;
};

std::string Upper(const char* text) {
    std::string s(text);
    // toupper is undefined for negative values, which a plain char may hold, hence the detour
    // through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Works on an entry filled to any point, so each failure while loading can call it, and a second
// call finds nothing left to do. Symbols are unlinked before the library is unloaded. pServiceName
// is kept for later messages.
void Discard(SvcLibEntry& e) {
    if (e.hLib != nullptr) {
        if (e.fpAttach != nullptr) SMLibUnLinkFromExportFN(e.hLib, e.attachName.c_str());
        if (e.fpDetach != nullptr) SMLibUnLinkFromExportFN(e.hLib, e.detachName.c_str());
        SMLibUnLoad(e.hLib);
    }
    if (e.pLibPathFileName != nullptr) SMFreeGeneric(e.pLibPathFileName);
    e.pLibPathFileName = nullptr;
    e.attachName.clear();
    e.detachName.clear();
    e.hLib = nullptr;
    e.fpAttach = e.fpDetach = nullptr;
    e.loaded = 0;
}

s32 SvcLibTestLoadSvcLib(VNCmdControl* pCtl, SvcLibEntry& e) {
    VNCmdOutf(pCtl, "Loading service library: %s\n", e.pServiceName);
    // For vansvc_snmp this gives "libvansvc_snmp.so".
    const std::string file = std::string("lib") + e.pServiceName + ".so";
    e.pLibPathFileName =
        SMMakePathFileNameByPIDAndType(SM_PRODUCT_ID_VANTOR, SM_PATH_TYPE_INST, "lib/lumaret", file.c_str());
    // Nothing has been acquired yet, so this exit needs no Discard.
    if (e.pLibPathFileName == nullptr) {
        VNCmdErrf(pCtl, "Failed to get pathfilename for service library: %s\n", e.pServiceName);
        return SM_STATUS_NO_MEMORY;
    }
    VNCmdOutf(pCtl, "PathFileName: %s\n", e.pLibPathFileName);
    const std::string upper = Upper(e.pServiceName);
    // For vansvc_snmp the names become VANSVC_SNMP_SMSvcLibAttach and VANSVC_SNMP_SMSvcLibDetach.
    e.attachName = upper + "_SMSvcLibAttach";
    VNCmdOutf(pCtl, "AttachAPIName: %s\n", e.attachName.c_str());
    e.detachName = upper + "_SMSvcLibDetach";
    VNCmdOutf(pCtl, "DetachAPIName: %s\n", e.detachName.c_str());

    e.hLib = vncmdfile::LibLoad(e.pLibPathFileName);
    if (e.hLib == nullptr) {
        VNCmdErrf(pCtl, "SMLibLoad failed for file: %s\n", e.pLibPathFileName);
        Discard(e);
        return VNCMD_STATUS_FAILURE;
    }
    e.fpAttach = reinterpret_cast<SvcLibFN>(SMLibLinkToExportFN(e.hLib, e.attachName.c_str()));
    // The detach symbol is looked up only once attach was found, so the message below can name the
    // first one that is missing.
    if (e.fpAttach != nullptr)
        e.fpDetach = reinterpret_cast<SvcLibFN>(SMLibLinkToExportFN(e.hLib, e.detachName.c_str()));
    if (e.fpAttach == nullptr || e.fpDetach == nullptr) {
        VNCmdErrf(pCtl, "SMLibLinkToExportFN failed for API: %s\n",
                  (e.fpAttach == nullptr ? e.attachName : e.detachName).c_str());
        Discard(e);
        return VNCMD_STATUS_FAILURE;
    }
    // Zero means failure here, the reverse of the s32 status codes. Detach is not called after a
    // failed attach; the library is just released.
    if (e.fpAttach() == 0) {
        VNCmdErrf(pCtl, "Attach API failed for service library: %s\n", e.pServiceName);
        Discard(e);
        return VNCMD_STATUS_FAILURE;
    }
    e.loaded = 1;
    VNCmdOutf(pCtl, "Loaded service library: %s\n", e.pServiceName);
    return SM_STATUS_SUCCESS;
}

void SvcLibTestUnLoadSvcLib(VNCmdControl* pCtl, SvcLibEntry& e) {
    // Entries that failed to load are skipped, so the caller can pass the whole table. A loaded
    // entry has a detach function that is not null.
    if (e.loaded == 0) return;
    VNCmdOutf(pCtl, "Unloading service library: %s\n", e.pServiceName);
    // A failed detach is reported but does not stop the unload.
    if (e.fpDetach() == 0) VNCmdErrf(pCtl, "Detach API failed for service library: %s\n", e.pServiceName);
    Discard(e);
    VNCmdOutf(pCtl, "Unloaded service library: %s\n", e.pServiceName);
}

}  // namespace

s32 CMDSvcLibTest(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdHelpRecord kHelp = {"Service Library Test", "None.", nullptr, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, numNVPair, ppNVPair, kHelp, &status)) return status;
    // The table is local to the call, so each run starts with empty entries.
    SvcLibEntry gSvcLibTable[] = {
        {"vansvc_datamgr", nullptr, {}, {}, nullptr, nullptr, nullptr, 0},
        {"vansvc_eventmgr", nullptr, {}, {}, nullptr, nullptr, nullptr, 0},
        {"vansvc_snmp", nullptr, {}, {}, nullptr, nullptr, nullptr, 0},
    };
    u32 loaded = 0;
    for (SvcLibEntry& e : gSvcLibTable)
        if (SvcLibTestLoadSvcLib(pCtl, e) == SM_STATUS_SUCCESS) ++loaded;
    // One loaded library is enough to go on; those that failed have already printed their message
    // and do not change the final status.
    if (loaded == 0) {
        VNCmdErrf(pCtl, "Failed to load any service libraries\n");
        return VNCMD_STATUS_FAILURE;
    }
    VNCmdOutf(pCtl, "\nPress Ctrl-C to unload service libraries and terminate...\n\n");
    // Blocks here with the libraries attached until the wait for the module's exit is over.
    VNCmdModExitListenerWait();
    // Unloads in the reverse of the loading order. The index is compared before it is decremented,
    // so the body sees 2, 1 and 0 and the unsigned value is never used after passing below zero.
    for (size_t i = sizeof gSvcLibTable / sizeof gSvcLibTable[0]; i-- > 0;) SvcLibTestUnLoadSvcLib(pCtl, gSvcLibTable[i]);
    return SM_STATUS_SUCCESS;
}
