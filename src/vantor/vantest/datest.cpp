// Data-accessor plug-ins: their binding by name, and datest, which sends
// one command to a plug-in from several threads and iterations.
#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vantest.hpp"

// ---- binding ----

namespace {

// Binds a data-accessor library by name and drives it with one command from several threads.
// CMDDATest fills one DATestContext, has DAPluginImportsAlloc load the library and link its
// functions, then starts threads on DATestThread, which hands DATest to the iterator. The threads
// share that context: its mutex guards the response times, the status and the count of threads
// run, while the argument words are set up before the threads start. The library must stay loaded
// until the thread group is destroyed, because DATest calls straight into it.
astring* DupText(const std::string& text) {
    auto* p = static_cast<astring*>(SMAllocMem(text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Takes the pointer by reference so that the caller's field is cleared along with the memory and
// keeps no stale address.
void FreeText(astring*& p) {
    SMFreeMem(p);
    p = nullptr;
}

}  // namespace

// Returns 1 with *pImports filled, or 0 with it zeroed, so a caller may test the result alone. A
// missing, empty or overlong name is refused before anything is allocated.
s32 DAPluginImportsAlloc(DAPluginImports* pImports, const astring* pLibPath, const astring* pDAName) {
    if (pImports == nullptr) return 0;
    *pImports = DAPluginImports{};
    if (pDAName == nullptr || *pDAName == '\0' || std::strlen(pDAName) >= VNCMD_MAX_NAME_LEN) return 0;
    std::string name(pDAName);
    // The lower-cased name builds both the file name and the export names: "Kelda" gives
    // libkelda.so and kelda_sendCmd. The cast to unsigned char is needed because tolower is
    // undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string file =
        pLibPath != nullptr ? vantest::Format("%s%clib%s.so", pLibPath, '/', name.c_str()) : "lib" + name + ".so";

    // Built in a local first, so the caller's structure receives either a complete binding or
    // nothing.
    DAPluginImports imp{};
    imp.pDAName = DupText(name);
    imp.pSendCmdName = DupText(name + "_sendCmd");
    imp.pFreeDataName = DupText(name + "_freeData");
    imp.pDestroyName = DupText(name + "_destroy");
    // The library is loaded once the four names exist, since the names are needed both to link the
    // functions and to unlink them later.
    if (imp.pDAName != nullptr && imp.pSendCmdName != nullptr && imp.pFreeDataName != nullptr &&
        imp.pDestroyName != nullptr)
        imp.hLib = vncmdfile::LibLoad(file.c_str());
    if (imp.hLib != nullptr) {
        imp.fpSendCmd = reinterpret_cast<DASendCmdFN>(SMLibLinkToExportFN(imp.hLib, imp.pSendCmdName));
        imp.fpFreeData = reinterpret_cast<DAFreeDataFN>(SMLibLinkToExportFN(imp.hLib, imp.pFreeDataName));
        imp.fpDestroy = reinterpret_cast<DADestroyFN>(SMLibLinkToExportFN(imp.hLib, imp.pDestroyName));
        // The destroy function is optional; without the send or the free function the binding is
        // given up.
        if (imp.fpSendCmd != nullptr && imp.fpFreeData != nullptr) {
            *pImports = imp;
            return 1;
        }
    }
    // Reached on each failure after the first allocation. The release function checks the handle
    // and the function pointers, so it also handles a half-built binding.
    DAPluginImportsFree(&imp);
    return 0;
}

// Undoes a binding in reverse: functions are unlinked while the library is still loaded, and the
// names are freed last because unlinking needs them. The final reset leaves no handle or function
// pointer behind for a later call to use.
void DAPluginImportsFree(DAPluginImports* pImports) {
    if (pImports == nullptr) return;
    DAPluginImports& imp = *pImports;
    if (imp.hLib != nullptr) {
        if (imp.fpSendCmd != nullptr) SMLibUnLinkFromExportFN(imp.hLib, imp.pSendCmdName);
        if (imp.fpFreeData != nullptr) SMLibUnLinkFromExportFN(imp.hLib, imp.pFreeDataName);
        if (imp.fpDestroy != nullptr) SMLibUnLinkFromExportFN(imp.hLib, imp.pDestroyName);
        SMLibUnLoad(imp.hLib);
    }
    FreeText(imp.pDAName);
    FreeText(imp.pSendCmdName);
    FreeText(imp.pFreeDataName);
    FreeText(imp.pDestroyName);
    imp = DAPluginImports{};
}

// ---- datest ----

namespace {

constexpr char kXmlHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Pins the header's length without its NUL, the same count that is later given to fwrite.
static_assert(sizeof kXmlHeader - 1 == 38);
constexpr s32 kMaxThreads = 64;
constexpr s32 kJoinMsecs = 60000;

// One instance serves a whole run and lives on CMDDATest's stack. Its string pointers are
// borrowed, from the command's arguments or from the two identity buffers below.
struct DATestContext {
    VNCmdControl* pCtl = nullptr;
    const astring* pDAName = nullptr;
    const astring* pDACmd = nullptr;
    const astring* pLibPath = nullptr;
    const astring* pOutPath = nullptr;
    bool append = false;
    std::vector<astring*> cmdArgv;  // the parameter words, then the two identity words
    s32 numNVPair = 0;
    astring** ppNVPair = nullptr;
    DAPluginImports imports{};
    std::mutex lock;  // the times and the shared status
    // Starts at the largest value so that the first measured time replaces it; highResponse starts
    // at 0 for the same reason.
    s64 lowResponse = INT64_MAX;
    s64 highResponse = 0;
    // Counts the words handed to the plug-in, without the null pointer that ends cmdArgv.
    s32 numCmdArgs = 0;
    s32 status = 0;
    s32 threadsRun = 0;  // under lock
    u32 verboseMask = 0x100;
};

// Writable arrays, not string literals, because the argument vector holds pointers to non-const
// characters.
char kUserInfo[] = "luausrinfo=vantestuser";
char kUserMask[] = "luausrmask=7";

struct DAThreadContext {
    DATestContext* pCtx;
    s32 threadIndex;
};

// One iteration: sends the command, times it and, in a single chosen iteration, emits the XML. It
// returns a failure only when the plug-in gives no answer; a failed write goes into the shared
// status instead.
s32 DATest(void* pContext, s32 i, s32 n) {
    auto* tc = static_cast<DAThreadContext*>(pContext);
    DATestContext& c = *tc->pCtx;
    void* id = SMThreadGetID();
    if (n > 1) VNCmdOutfv(c.pCtl, 0xF00, c.verboseMask, "DATest: enter iteration: %d id: %p\n", i, id);
    const u64 start = SMRefTicksGet();
    // The argument dump needs all three bits of 0x700; a mask of 0x300, for instance, prints none
    // of it.
    if ((c.verboseMask & 0x700) == 0x700) {
        VNCmdOutf(c.pCtl, "DATest: numNVP: %d\n", c.numCmdArgs);
        for (s32 k = 0; k < c.numCmdArgs; ++k) VNCmdOutf(c.pCtl, "DATest: ppCmdArgv[%d] %s\n", k, c.cmdArgv[k]);
    }
    astring* xml = c.imports.fpSendCmd(c.numCmdArgs, c.cmdArgv.data());
    // A failed call leaves before the timing update, so the low and high times cover answered
    // requests alone.
    if (xml == nullptr) {
        VNCmdOutf(c.pCtl, "DATest: failed iteration: %d id: %p status: %d\n", i, id, VNCMD_STATUS_FAILURE);
        return VNCMD_STATUS_FAILURE;
    }
    const u64 elapsed = SMRefTicksDiffCheckTimer(start);
    // Clamps before the conversion, as a tick count above INT64_MAX would turn negative and become
    // the lowest time.
    const s64 ms = elapsed > static_cast<u64>(INT64_MAX) ? INT64_MAX : static_cast<s64>(elapsed);
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (ms > c.highResponse) c.highResponse = ms;
        if (ms < c.lowResponse) c.lowResponse = ms;
    }
    // The first iteration of the first thread emits the document, so 4 threads with 10 iterations
    // still give one result and not 40 interleaved ones.
    if (i == 0 && tc->threadIndex == 0) {
        const std::string doc = vantest::Format("<%s>%s</%s>\n", c.imports.pDAName, xml, c.imports.pDAName);
        if (c.pOutPath != nullptr) {
            FILE* fp = vncmdfile::OpenStream(c.pOutPath, c.append ? vncmdfile::Use::Append : vncmdfile::Use::Write);
            bool written = false;
            if (fp == nullptr) {
                VNCmdOutf(c.pCtl, "failed to open file: %s\n", c.pOutPath);
            } else {
                written = std::fwrite(kXmlHeader, 1, sizeof kXmlHeader - 1, fp) == sizeof kXmlHeader - 1 &&
                          std::fwrite(doc.data(), 1, doc.size(), fp) == doc.size();
                // fclose stands on the left so that it runs even after a short write. Its result
                // counts too, because buffered data may fail to reach the disk only at this point.
                written = std::fclose(fp) == 0 && written;
                if (!written) VNCmdOutf(c.pCtl, "failed to write file: %s\n", c.pOutPath);
            }
            // A result that did not reach its file fails the command.
            if (!written) {
                std::lock_guard<std::mutex> g(c.lock);
                if (c.status == 0) c.status = VNCMD_STATUS_FAILURE;
            }
        } else {
            VNCmdOutf(c.pCtl, "%s%s", kXmlHeader, doc.c_str());
        }
    }
    // The answer goes back through the plug-in's own free function, after the last use of xml
    // above.
    c.imports.fpFreeData(xml);
    if (n > 1) VNCmdOutfv(c.pCtl, 0xF00, c.verboseMask, "DATest: exit iteration: %d id: %p status: %d\n", i, id, 0);
    return 0;
}

s32 DATestThread(void* pContext, s32 t, s32 n) {
    auto* c = static_cast<DATestContext*>(pContext);
    void* id = SMThreadGetID();
    if (n >= 2) VNCmdOutf(c->pCtl, "DATestThread: enter thread: %d id: %p\n", t, id);
    // Lives on this thread's stack, which is enough because the iterator call below uses it before
    // the function returns.
    DAThreadContext tc{c, t};
    s32 status = 0;
    VNCmdFunctionIterator(c->pCtl, c->numNVPair, c->ppNVPair, DATest, &tc, &status, 1, 0, 1);
    {
        // The first failure stands: a later thread's success never
        // replaces it.
        std::lock_guard<std::mutex> g(c->lock);
        // Counted after the iterations, so CMDDATest can tell threads that finished from threads
        // that were asked for.
        ++c->threadsRun;
        if (c->status == 0) c->status = status;
    }
    if (n >= 2) VNCmdOutf(c->pCtl, "DATestThread: exit thread: %d id: %p status: %d\n", t, id, status);
    return status;
}

}  // namespace

s32 CMDDATest(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdParamRow kRows[] = {
        {"numiterate", SM_VT_S32, "(opt.) number of iterations"},
        {"numthreads", SM_VT_S32, "(opt.) number of threads to run"},
        {"pausemsecs", SM_VT_U32, "(opt.) pause in milliseconds"},
        {"verbose", SM_VT_U32, "(opt.) verbose level; default=1"},
        {"libpath", SM_VT_ASTRING, "(opt.) path prefix to DA binary"},
        {"daname", SM_VT_ASTRING, "(req.) name of the DA; example \"kelda\""},
        {"luacmd", SM_VT_ASTRING, "(req.) the DA command name; example \"getsummary\""},
        {"daoutpfn", SM_VT_ASTRING, "(opt.) file to redirect XML result"},
        {"daoutpfna", SM_VT_ASTRING, "(opt.) file to redirect (append) XML result"},
        {"[NVP]*", 255, "DA name-value pairs; example \"details=true ...\""},
    };
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Command (CMD) driven Data Accessor (DA) tester",
        "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\nRange for numthreads [1...64], "
        "default (1), and (-N) indicates maximum.\nVerbose level: 1=minimal 2=busy 3=verybusy 4=maximum.",
        kRows);
    // Every name=value word goes on to the plug-in: no validation.
    if (VNCmdPrintHelpCmdParamList(pCtl, &kHelp)) return SM_STATUS_SUCCESS;

    // The threads get a pointer to this local, so the function must not return before the thread
    // group is destroyed.
    DATestContext c;
    c.pCtl = pCtl;
    c.numNVPair = numNVPair;
    c.ppNVPair = ppNVPair;
    c.verboseMask = VTVerboseMask(vantest::ParamS32(numNVPair, ppNVPair, "verbose", 1));
    c.pLibPath = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "libpath", TRUE);
    const astring* outW = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "daoutpfn", TRUE);
    const astring* outA = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "daoutpfna", TRUE);
    c.pOutPath = outW != nullptr ? outW : outA;
    c.append = outA != nullptr;
    c.pDAName = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "daname", TRUE);
    c.pDACmd = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "luacmd", TRUE);
    // Leaves before anything is loaded, so there is nothing to release here.
    if (c.pDAName == nullptr || c.pDACmd == nullptr) return SM_STATUS_BAD_PARAMETER;

    // The words are passed on by pointer. With 3 name=value words the vector ends up with 6
    // entries: the 3 words, the 2 identity words and a null, while numCmdArgs is 5.
    c.cmdArgv.assign(ppNVPair, ppNVPair + numNVPair);
    c.cmdArgv.push_back(kUserInfo);
    c.cmdArgv.push_back(kUserMask);
    c.numCmdArgs = numNVPair + 2;
    c.cmdArgv.push_back(nullptr);

    // Bound once before any thread exists; the threads then share the same function pointers.
    if (DAPluginImportsAlloc(&c.imports, c.pLibPath, c.pDAName) == 0) return VNCMD_STATUS_FAILURE;
    s32 status = VNCMD_STATUS_FAILURE;
    s32 created = 0;
    VNCmdNThreadControl* group =
        VNCmdNThreadCreate(pCtl, numNVPair, ppNVPair, DATestThread, &c, &created, 1, kMaxThreads, 1);
    if (group == nullptr || created != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Failed to create thread\n");
    } else {
        // Each wait is bounded; the join returns once every thread has
        // ended, and the group is destroyed (every thread joined) before
        // the plug-in goes.
        VNCmdNThreadJoin(group, kJoinMsecs);
        VNCmdNThreadDestroy(group);
        group = nullptr;
        // A thread that never started is a failed one too.
        s32 wanted = vantest::ParamS32(numNVPair, ppNVPair, "numthreads", 1);
        // A negative count means the maximum, so -1 expects 64 threads to have run. If fewer were
        // counted and no other failure is recorded, the command fails.
        if (wanted < 0) wanted = kMaxThreads;
        if (c.threadsRun < wanted && c.status == 0) c.status = VNCMD_STATUS_FAILURE;
        // The times are kept in milliseconds, so 1500 is printed as 1.500000 secs.
        VNCmdOutf(pCtl, "LowResponseTime: %f secs\nHighResponseTime: %f secs\nStatus: %d\n",
                  static_cast<double>(c.lowResponse) / 1000, static_cast<double>(c.highResponse) / 1000, c.status);
        status = c.status == 0 ? SM_STATUS_SUCCESS : VNCMD_STATUS_FAILURE;
    }
    // Still set only when a group came back with a failed creation status. It too must go before
    // the plug-in is unloaded.
    if (group != nullptr) VNCmdNThreadDestroy(group);
    DAPluginImportsFree(&c.imports);
    return status;
}
