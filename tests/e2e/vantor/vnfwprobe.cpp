// vnfwprobe: a tool on the Vantor command-module framework whose commands
// exercise the framework itself (parameters, help layout, statuses, the
// printers, the exit listener, iteration and thread groups), for the
// end-to-end tests.
#include <atomic>
#include <cstring>
#include <iterator>

#include "vncmd.h"

namespace {

// ---- status value=N: returns N ----
const VNCmdParamRow kStatusRows[] = {{"value", 3, "status to return"}};
// The last field is the number of rows in the table and is written by hand here, so a row added to
// kStatusRows needs this 1 raised with it.
const VNCmdHelpRecord kStatusHelp = {"Returns the status given", nullptr, kStatusRows, 1};

// Help is tried first and ends the command with 0, so asking for help never fails on a missing or
// wrong value. Only then are the words validated and converted. The number goes back unchanged, so
// value=7 returns 7.
s32 CmdStatus(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kStatusHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kStatusHelp)) return SM_STATUS_BAD_PARAMETER;
    s32 v = 0;
    u32 size = sizeof v;
    if (SMNVPUTF8ToTypeValue(n, pp, "value", TRUE, &v, &size, SM_VT_S32) != 0) return SM_STATUS_BAD_PARAMETER;
    return v;
}

// ---- echo: prints its parameter words ----
const VNCmdParamRow kEchoRows[] = {
    {"text", 13, "text to print"},
    {"count", 7, "a number"},
    {"zerogapparam1", 13, "name and type fill the column"},
    {"averyveryverylongparametername", 5, "name longer than the column"},
    {"stderr", 0, "also print a line on the error stream"},
    {"free", 255, "a pass-through value"},
};
const VNCmdHelpRecord kEchoHelp = {"Prints its parameters", "One line per parameter word.\nIn command-line order.",
                                   kEchoRows, static_cast<u32>(std::size(kEchoRows))};

// Prints each word with its position, then looks text up by name, so the same value shows both raw
// and parsed: text=a in first place gives "[0] text=a" and later "text=<a>".
s32 CmdEcho(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kEchoHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kEchoHelp)) return SM_STATUS_BAD_PARAMETER;
    for (s32 i = 0; i < n; ++i) VNCmdOutf(pCtl, "[%d] %s\n", i, pp[i]);
    if (const astring* t = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "text", TRUE)) VNCmdOutf(pCtl, "text=<%s>\n", t);
    // The switch is optional: a failed conversion just skips the error-stream line and the command
    // still returns 0.
    booln toErr = FALSE;
    u32 size = sizeof toErr;
    if (SMNVPUTF8ToTypeValue(n, pp, "stderr", TRUE, &toErr, &size, SM_VT_BOOLN) == 0 && toErr)
        VNCmdErrf(pCtl, "echo: on the error stream\n");
    VNCmdOutfv(pCtl, 0x100, 0x110, "echo: stamped by its mask\n");
    return 0;
}

// ---- wait: until SIGINT, SIGTERM or detach ----
const VNCmdHelpRecord kWaitHelp = {"Waits for the module to exit", nullptr, nullptr, 0};

s32 CmdWait(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kWaitHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kWaitHelp)) return SM_STATUS_BAD_PARAMETER;
    // This has to come before the blocking call; after it, the line would show only once the wait
    // was over.
    VNCmdOutf(pCtl, "waiting\n");
    VNCmdModExitListenerWait();
    VNCmdOutf(pCtl, "exit noticed: %d\n", VNCmdIsModuleExiting());
    return 0;
}

// ---- iterate: counted iteration with pauses ----
const VNCmdParamRow kIterateRows[] = {
    {"numiterate", 3, "iterations, -1 endless"},
    {"pausemsecs", 3, "pause between iterations"},
};
const VNCmdHelpRecord kIterateHelp = {"Counted iteration", nullptr, kIterateRows, 2};

// The context is the control block itself, because CmdIterate passes pCtl as the context argument;
// the cast depends on that.
s32 IterateOnce(void* pCtx, s32 index, s32 count) {
    VNCmdOutf(static_cast<VNCmdControl*>(pCtx), "iteration %d of %d\n", index, count);
    return 0;
}

s32 CmdIterate(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kIterateHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kIterateHelp)) return SM_STATUS_BAD_PARAMETER;
    s32 status = 0;
    // The iterator gets the raw words and works out count and pause from them. The outcome is
    // taken from status, which starts at 0, and that is what the command returns.
    VNCmdFunctionIterator(pCtl, n, pp, IterateOnce, pCtl, &status, 1, 0, 1);
    VNCmdOutf(pCtl, "iterations done, status %d\n", status);
    return status;
}

// ---- threads: a group of iterating threads ----
const VNCmdParamRow kThreadsRows[] = {
    {"numthreads", 3, "threads, 1 to 64"},
    {"numiterate", 3, "iterations per thread, -1 endless"},
    {"pausemsecs", 3, "pause between iterations"},
};
const VNCmdHelpRecord kThreadsHelp = {"Iterating worker threads", nullptr, kThreadsRows, 3};

// One instance is shared by the whole thread group. The first three fields are set before the
// group is created and only read afterwards; iterations is written by all threads at once and so
// must be atomic.
struct ThreadsContext {
    VNCmdControl* pCtl;
    s32 numIterate;
    s32 pause;
    std::atomic<u32> iterations{0};
};

s32 CountOnce(void* pCtx, s32, s32) {
    static_cast<ThreadsContext*>(pCtx)->iterations.fetch_add(1);
    return 0;
}

// Each thread runs its own loop with the settings from the shared context, so numthreads=4 with
// numiterate=3 brings the common counter to 12.
s32 ThreadMain(void* pCtx, s32 index, s32 count) {
    auto* ctx = static_cast<ThreadsContext*>(pCtx);
    VNCmdOutf(ctx->pCtl, "thread %d of %d started\n", index, count);
    s32 status = 0;
    VNCmdFunctionIteratorNum(ctx->pCtl, CountOnce, ctx, &status, ctx->numIterate, ctx->pause);
    return status;
}

s32 CmdThreads(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kThreadsHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kThreadsHelp)) return SM_STATUS_BAD_PARAMETER;
    ThreadsContext ctx;
    ctx.pCtl = pCtl;
    ctx.numIterate = 1;
    ctx.pause = 0;
    // The size is passed by pointer, so it is set anew before the second call. Both results are
    // ignored: leaving out either parameter is no error, and the 1 and 0 set above are there for
    // that case.
    u32 size = sizeof(s32);
    SMNVPUTF8ToTypeValue(n, pp, "numiterate", TRUE, &ctx.numIterate, &size, SM_VT_S32);
    size = sizeof(s32);
    SMNVPUTF8ToTypeValue(n, pp, "pausemsecs", TRUE, &ctx.pause, &size, SM_VT_S32);
    s32 status = 0;
    VNCmdNThreadControl* group = VNCmdNThreadCreate(pCtl, n, pp, ThreadMain, &ctx, &status, 1, 64, 1);
    // Without a group there is nothing to join or destroy; the reason is in status.
    if (group == nullptr) return status;
    // The threads hold a pointer to ctx, which lives in this stack frame. The join therefore has
    // no time limit and comes before the destroy and the return. It also makes the total printed
    // below final.
    VNCmdNThreadJoin(group, SM_WAIT_MSECS_INFINITE);
    VNCmdNThreadDestroy(group);
    VNCmdOutf(pCtl, "threads done, iterations %u\n", ctx.iterations.load());
    return 0;
}

// ---- dump text=...: hex dump of the text ----
const VNCmdParamRow kDumpRows[] = {{"text", 13, "bytes to dump"}};
const VNCmdHelpRecord kDumpHelp = {"Hex dump", nullptr, kDumpRows, 1};

// A missing text is a bad parameter. The length comes from strlen, so the terminating zero is not
// dumped: text=abc prints a length of 3.
s32 CmdDump(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kDumpHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kDumpHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* t = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "text", TRUE);
    if (t == nullptr) return SM_STATUS_BAD_PARAMETER;
    VNCmdOutNVLinef(pCtl, "Length:", 10, "%zu\n", std::strlen(t));
    return VNCmdDumpBufOutf(pCtl, t, static_cast<u32>(std::strlen(t)));
}

// Not in name order: the framework sorts it.
CDTEntry cdt[] = {
    {"wait", CmdWait},     {"status", CmdStatus}, {"iterate", CmdIterate}, {"hello", CMDHello},
    {"echo", CmdEcho},     {"threads", CmdThreads}, {"dump", CmdDump},
};

const VNCmdModuleInfo kModuleInfo = {"vnfwprobe", "framework probe", "0.0.1"};

}  // namespace

// The array itself is passed on and no count is written here, so a command added to cdt needs no
// change in this function.
CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

// The object is static, so the pointer stays valid for the whole run.
const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
