// The remaining support-library tests: threads and memory, INI files, value
// conversion, hash ids, the XML buffer and log, install paths, shutdown and
// two informational commands.
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "vantest.hpp"

namespace {

using vantest::Help;
using vantest::ParamBool;
using vantest::ParamS32;

const char kIterRange[] = "Range for numiterate [1...-1], default (1), and (-N) indicates infinite";
const char kTwoRanges[] =
    "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\n"
    "Range for numthreads [1...64], default (1), and (-N) indicates maximum";
// The commands do not parse numiterate, numthreads or pausemsecs themselves. These rows declare
// the options for the help record, and the raw name/value pairs are passed on to the iterator and
// the thread group.
const VNCmdParamRow kIterRow = {"numiterate", SM_VT_S32, "(opt.) number of iterations"};
const VNCmdParamRow kThreadsRow = {"numthreads", SM_VT_S32, "(opt.) number of threads to run"};
const VNCmdParamRow kPauseRow = {"pausemsecs", SM_VT_U32, "(opt.) pause in milliseconds"};

// Keeps the first failure and drops later ones. The exchange succeeds only while the status is
// still 0, so if one thread stores -1 and another then brings a different code, -1 stays. Callers
// pass non-zero values, since 0 means that nothing has failed.
void FailTowards(std::atomic<s32>& st, s32 value) {
    s32 expected = 0;
    st.compare_exchange_strong(expected, value);
}

// ---- memory and threads ----

struct ThreadTestContext {
    // One context is shared by every thread of a group. The fields down to suptMalloc are set
    // before the group starts and are only read afterwards, so they need no lock. The pointers are
    // borrowed from the running command, not owned.
    VNCmdControl* pCtl;
    s32 numNVPair;
    astring** ppNVPair;
    // Picks the allocating function and the freeing function alike, so it must keep its value for
    // as long as a thread holds a block.
    bool suptMalloc;
    // Written through FailTowards while threads run and read by RunGroup after the join. An atomic
    // member cannot be copied, so the context has to travel by pointer or reference.
    std::atomic<s32> status{0};
};
// An iteration function receives a single pointer, so this pairs the shared context with the index
// of the thread that runs it. Every thread has one of its own, on its stack.
struct ThreadArg {
    ThreadTestContext* c;
    s32 thread;
};

// One allocate, fill and free round. The thread index doubles as the block size and as the fill
// byte, so thread 5 asks for 5 bytes and sets each of them to 5. A failed allocation is recorded
// in the shared status here and is also returned to the iterator.
s32 MemoryIteration(void* p, s32 iteration, s32 count) {
    (void)count;
    auto* a = static_cast<ThreadArg*>(p);
    VNCmdControl* pCtl = a->c->pCtl;
    const s32 t = a->thread;
    VNCmdOutf(pCtl, "MemoryTestIteration: Enter iteration: %d threadIndex: %d\n", iteration, t);
    VNCmdOutf(pCtl, "MemoryTestIteration: threadIndex: %d allocating memory...\n", t);
    const size_t size = static_cast<size_t>(t);
    void* m = a->c->suptMalloc ? SMAllocMem(size) : std::malloc(size);
    s32 st = SM_STATUS_SUCCESS;
    if (m == nullptr) {
        VNCmdErrf(pCtl, "MemoryTestIteration: threadIndex: %d failed to allocate memory\n", t);
        st = VNCMD_STATUS_FAILURE;
        // Recorded at once, so the failure is in the shared status whatever the iterator makes of
        // the returned code.
        FailTowards(a->c->status, st);
    } else {
        VNCmdOutf(pCtl, "MemoryTestIteration: threadIndex: %d obtained memory chunk.\n", t);
        // Index 0 gives a block of no bytes, so there is nothing to write.
        if (size) std::memset(m, t, size);
        // The block must go back through the family it came from: SMAllocMem pairs with SMFreeMem
        // and malloc with free. Mixing the two would hand a heap a pointer it does not own.
        if (a->c->suptMalloc) SMFreeMem(m);
        else std::free(m);
        VNCmdOutf(pCtl, "MemoryTestIteration: threadIndex: %d passed iteration: %d\n", t, iteration);
    }
    VNCmdOutf(pCtl, "MemoryTestIteration: Exit iteration: %d threadIndex: %d status: %d\n", iteration, t, st);
    return st;
}

// Does no work besides pausing between two messages, which makes the overlap of the threads
// visible in the output.
s32 ThreadTestIteration(void* p, s32 iteration, s32 count) {
    (void)count;
    auto* a = static_cast<ThreadArg*>(p);
    VNCmdOutf(a->c->pCtl, "Enter: thread: %d, iteration: %d\n", a->thread, iteration);
    // The pause grows with the index, 600 for thread 1 and 1800 for thread 3, so threads that
    // start together leave one after another.
    VNCmdModExitListenerPause(a->thread * 600);
    VNCmdOutf(a->c->pCtl, "Exit: thread: %d, iteration: %d\n", a->thread, iteration);
    return SM_STATUS_SUCCESS;
}

// Thread body shared by the memory test and the plain thread test. Iteration is the function to
// repeat, and Memory switches the enter and exit messages on; both are fixed at compile time, so
// one function pointer with the signature the thread group expects comes out of each pairing.
template <VNCmdThreadFN Iteration, bool Memory>
s32 IteratingThread(void* p, s32 index, s32 count) {
    (void)count;
    auto* c = static_cast<ThreadTestContext*>(p);
    if (Memory) VNCmdOutf(c->pCtl, "MemoryTestThread: Enter threadIndex: %d\n", index);
    // Lives on this thread's stack and is handed to the iterator by address, so it has to stay in
    // scope until the iterator returns.
    ThreadArg arg{c, index};
    s32 st = 0;
    // Each thread runs an iterator of its own over the same option pairs, so the iteration count
    // applies per thread and not to the group as a whole.
    VNCmdFunctionIterator(c->pCtl, c->numNVPair, c->ppNVPair, Iteration, &arg, &st, 1, 0, 1);
    // The group status keeps SM_STATUS_NO_MEMORY apart and folds every other failure into
    // VNCMD_STATUS_FAILURE, while the thread itself still returns the unfolded code. If the
    // iteration has already recorded a failure, this call changes nothing.
    if (st != SM_STATUS_SUCCESS) FailTowards(c->status, st == SM_STATUS_NO_MEMORY ? st : VNCMD_STATUS_FAILURE);
    if (Memory) VNCmdOutf(c->pCtl, "MemoryTestThread: Exit threadIndex: %d status: %d\n", index, st);
    return st;
}

// Runs the group and gives the shared status (-1 when it did not start).
s32 RunGroup(VNCmdControl* pCtl, s32 n, astring** pp, VNCmdThreadFN fn, ThreadTestContext& c) {
    // Receives the reason when no group comes back. It is looked at only in that case.
    s32 createStatus = 0;
    VNCmdNThreadControl* group = VNCmdNThreadCreate(pCtl, n, pp, fn, &c, &createStatus, 1, 64, 1);
    // Lack of memory and bad parameters are passed through unchanged, and other causes become
    // VNCMD_STATUS_FAILURE. The callers depend on seeing SM_STATUS_BAD_PARAMETER, because they
    // then return without printing a closing result line.
    if (group == nullptr)
        return createStatus == SM_STATUS_NO_MEMORY || createStatus == SM_STATUS_BAD_PARAMETER ? createStatus
                                                                                              : VNCMD_STATUS_FAILURE;
    // The threads hold a pointer to the context on the caller's stack, so this waits without
    // limit. The order join, destroy, load also means that the status is read when no thread can
    // change it any more.
    VNCmdNThreadJoin(group, SM_WAIT_MSECS_INFINITE);
    VNCmdNThreadDestroy(group);
    return c.status.load();
}

// Number of detached threads that were started and have not finished. Such threads cannot be
// joined, so this counter is what CMDSuptThreadSandRTest can wait on before it returns.
std::atomic<u32> gDetachedRunning{0};

// Receives the command control directly instead of a context struct, since it needs nothing else.
// It prints its thread id on entry and exit so that the two lines can be matched.
s32 DetachedThread(void* p) {
    auto* pCtl = static_cast<VNCmdControl*>(p);
    void* id = SMThreadGetID();
    VNCmdOutf(pCtl, "[Thread %p] entry\n", id);
    // A quarter of a second, which gives the thread a visible lifetime of its own.
    usleep(250000);
    VNCmdOutf(pCtl, "[Thread %p] exit\n", id);
    // Has to stay after the last use of pCtl: once the counter reaches 0 the command may return,
    // and output from this thread after that point would use a control that is no longer its to
    // use.
    --gDetachedRunning;
    return 0;
}

// Prints a dot and then gives up the processor, so the dots show the progress of the yields.
s32 YieldIteration(void* p, s32 iteration, s32 count) {
    (void)iteration;
    (void)count;
    VNCmdOutf(static_cast<VNCmdControl*>(p), ".");
    SMThreadYield();
    return SM_STATUS_SUCCESS;
}

// ---- INI ----

s32 IniList(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord& help, bool keys) {
    s32 status = 0;
    // Preamble returns false when the command is to stop here, and status then holds the code to
    // return. Each command in these tests begins with this call and leaves the same way.
    if (!vantest::Preamble(pCtl, n, pp, help, &status)) return status;
    const astring* file = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "inipfname", TRUE);
    if (file == nullptr) {
        VNCmdErrf(pCtl, "Error! INI pathfilename not specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    // Stays null when sections are listed. The same null is later passed to the read call, where
    // it asks for the section names instead of the keys of one section.
    const astring* section = keys ? SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "secname", TRUE) : nullptr;
    if (keys && section == nullptr) {
        VNCmdErrf(pCtl, "Error! Section name not specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    const bool hex = ParamBool(n, pp, "hexdump", false);
    VNCmdOutf(pCtl, "\n");
    VNCmdOutf(pCtl, "INI file: %s\n", file);
    if (keys) VNCmdOutf(pCtl, "Section name: %s\n", section);
    VNCmdOutf(pCtl, "\n");
    // Opened once, read only when it is a regular file, and read through
    // that descriptor.
    const vncmdfile::UserFile ini = vncmdfile::Open(file, vncmdfile::Use::Read);
    // When the open fails, the read loop below is skipped by its own condition and this status
    // goes straight to the error messages after it.
    status = ini.Opened() ? SM_STATUS_SUCCESS : vncmdfile::StatusOf(ini);
    // The path stands for the descriptor held by ini, so ini must stay in scope for as long as
    // this path is read.
    const std::string from = ini.ProcPath();
    // Grown while the library asks for more, within a bound.
    constexpr u32 kMaxList = 16u << 20;
    // Starts far too small on purpose: the first call normally overruns and reports the size it
    // wants, and the next call has a buffer of that size. If the library asks for 300 bytes, the
    // rounds use 2 and then 300.
    std::vector<char> buf(2);
    u32 size = 2;
    for (int round = 0; ini.Opened() && round < 32; ++round) {
        // The size is both input and output. It must be set again to the capacity before every
        // call, since the previous call has changed it.
        size = static_cast<u32>(buf.size());
        // The null key asks for a list of names in place of one value. On success, size holds the
        // number of bytes delivered, which the printing loop and the hex dump use as their limit.
        status = SMReadINIPathFileValue(section, nullptr, SM_INI_TYPE_ASTRING, buf.data(), &size, nullptr, 0,
                                        from.c_str(), TRUE);
        if (status != SM_STATUS_DATA_OVERRUN) break;
        // A wanted size that is not larger than the present buffer would repeat the same call
        // without progress, and one above 16 MiB is refused. Both end as SM_STATUS_NO_MEMORY. The
        // file may grow between calls, hence several rounds, with 32 as the limit.
        if (size <= buf.size() || size > kMaxList) {
            status = SM_STATUS_NO_MEMORY;
            break;
        }
        buf.resize(size);
    }
    if (status == SM_STATUS_INI_FILE_NOT_FOUND) VNCmdErrf(pCtl, "Error! INI file not found\n");
    else if (status == SM_STATUS_INI_SECTION_NOT_FOUND && keys) VNCmdErrf(pCtl, "Error! Section not found\n");
    else if (status != SM_STATUS_SUCCESS) VNCmdErrf(pCtl, "Error! Command failed with status: %d\n", status);
    if (status != SM_STATUS_SUCCESS) return status;
    VNCmdOutf(pCtl, keys ? "Keys\n" : "Sections\n");
    VNCmdOutf(pCtl, keys ? "----\n" : "--------\n");
    // The names lie one after another, each ended by a NUL, and an empty name ends the list. For
    // ab, NUL, cd, NUL, NUL the offsets are 0 and 3, and at 6 the loop meets the closing NUL. The
    // size check comes first, so the buffer is not read past its data.
    for (size_t at = 0; at < size && buf[at] != '\0';) {
        // The length is bounded by what is left, and the print uses that length, so a last name
        // without its NUL is still printed correctly.
        const size_t len = strnlen(buf.data() + at, size - at);
        VNCmdOutf(pCtl, "%.*s\n", static_cast<int>(len), buf.data() + at);
        at += len + 1;
    }
    VNCmdOutf(pCtl, "\n");
    if (hex) {
        VNCmdOutf(pCtl, "Data size: %u\n", size);
        VNCmdDumpBufOutf(pCtl, buf.data(), size);
        VNCmdOutf(pCtl, "\n");
    }
    return status;
}

// Handed to each IniIteration. The file name is borrowed from the option pairs or is a literal, so
// it outlives the iterations.
struct IniTestContext {
    VNCmdControl* pCtl;
    const astring* file;
};

// Goes through 10 sections of 10 keys, 100 pairs in all. A pair that cannot be read is written
// with the key's number as its value, so a file that starts empty is filled during the first pass
// and later passes can read it: Key Number 7 holds 7 in every section.
s32 IniIteration(void* p, s32 iteration, s32 count) {
    (void)count;
    auto* c = static_cast<IniTestContext*>(p);
    // Once the module is exiting, an iteration that has not begun returns success without touching
    // the file. One that is under way still completes its 100 pairs.
    if (VNCmdIsModuleExiting()) return SM_STATUS_SUCCESS;
    VNCmdOutf(c->pCtl, "Enter iteration: %d\n", iteration);
    s32 status = SM_STATUS_SUCCESS;
    for (u32 i = 1; i <= 10; ++i) {
        const std::string section = vantest::Format("%s %d", "Section Header Number", i);
        for (u32 j = 1; j <= 10; ++j) {
            const std::string key = vantest::Format("%s %d", "Key Number", j);
            // The size goes in as the room available and may be changed by the call, so it is set
            // again for every key.
            u32 value = 0, size = sizeof value;
            status = SMReadINIPathFileValue(section.c_str(), key.c_str(), SM_INI_TYPE_U32, &value, &size, &j,
                                            sizeof j, c->file, TRUE);
            if (status == SM_STATUS_SUCCESS) {
                VNCmdOutf(c->pCtl, "SMReadINIPathFileValue: Read Section:%s Key:%s Value:%d\n", section.c_str(),
                          key.c_str(), static_cast<s32>(value));
            } else {
                VNCmdErrf(c->pCtl, "SMReadINIPathFileValue: Read Section:%s Key:%s failed with status:%d\n",
                          section.c_str(), key.c_str(), status);
                // Reached for any failed read, not only for a missing key. The status of the write
                // replaces that of the read, so a pair that was absent but could be stored counts
                // as a success.
                status = SMWriteINIPathFileValue(section.c_str(), key.c_str(), SM_INI_TYPE_U32, &j, sizeof j, c->file,
                                                 TRUE);
                VNCmdErrf(c->pCtl, "SMWriteINIPathFileValue: Write Section:%s Key:%s Value:%d returned with status:%d\n",
                          section.c_str(), key.c_str(), static_cast<s32>(j), status);
            }
            SMThreadYield();
        }
        SMThreadYield();
    }
    VNCmdOutf(c->pCtl, "Exit iteration: %d\n", iteration);
    return status;
}

// ---- conversions ----

struct XltLine {
    // State shared by the conversion steps. ToText overwrites text each time, and both helpers
    // leave the result of their call in status, which RunXlt returns when a helper says false.
    VNCmdControl* pCtl;
    FTestData* ftd;
    std::vector<char> text;
    s32 status = 0;
};

// Value to text; the size before is 256.
bool ToText(XltLine& x, const void* v, u32 vsize, u32 type, u32* pSize) {
    *pSize = static_cast<u32>(x.text.size());
    // Clearing the whole buffer keeps the tail of a longer earlier result from showing up behind a
    // shorter one.
    std::memset(x.text.data(), 0, x.text.size());
    x.status = SMXLTTypeValueToUTF8(v, vsize, x.text.data(), pSize, type);
    return x.status == SM_STATUS_SUCCESS;
}

// Text to value; the size before is the value's width.
bool ToValue(XltLine& x, const char* t, void* v, u32 width, u32 type, u32* pSize) {
    *pSize = width;
    x.status = SMXLTUTF8ToTypeValue(t, v, pSize, type);
    return x.status == SM_STATUS_SUCCESS;
}

// Runs every conversion in a fixed order and stops at the first that fails, returning its status.
// Most types go to text and back, so the printed pairs can be compared by eye; the code itself
// checks the status of each call and not whether the value survived.
s32 RunXlt(XltLine& x) {
    FTestData* f = x.ftd;
    u32 sz = 0;
    // Taken once and used throughout. This holds because text is never resized here; growing the
    // vector would leave the pointer dangling.
    const char* txt = x.text.data();
    // Spelled out element by element because ustring is the library's own character type. The
    // final 0 is counted by sizeof, so the terminator is converted too.
    static const ustring kUHello[] = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'u', 'W', 'o', 'r', 'l', 'd', 0};
    if (!ToText(x, kUHello, sizeof kUHello, SM_VT_USTRING, &sz)) return x.status;
    FTestOutf(f, "  ustr->astr size(%u)  val(%s)\n", sz, txt);
    ustring ubuf[128];
    // The width passed is the size of the array in bytes, not its 128 elements. The result is
    // reported by size only, as the plain text format cannot print it.
    if (!ToValue(x, "Hello, aWorld", ubuf, sizeof ubuf, SM_VT_USTRING, &sz)) return x.status;
    FTestOutf(f, "  astr->ustr size(%u)", sz);
    u32 langid = 1028;
    if (!ToText(x, &langid, sizeof langid, SM_VT_LANGID, &sz)) return x.status;
    FTestOutf(f, "  langid->astr size(%u)  val(%s)\n", sz, txt);
    // A copy, so that the input of the way back is independent of the shared text buffer.
    const std::string langText = txt;
    if (!ToValue(x, langText.c_str(), &langid, sizeof langid, SM_VT_LANGID, &sz)) return x.status;
    FTestOutf(f, "  astr->langid size(%u)  val(%u)\n", sz, langid);
    const s64 now = static_cast<s64>(std::time(nullptr));
    if (!ToText(x, &now, sizeof now, SM_VT_TIME, &sz)) return x.status;
    FTestOutf(f, "  timet->astr size(%u)  val(%s)\n", sz, txt);
    static const char kBytes[] = "Hello, aWorld";  // 14 bytes with the NUL
    u8 bin[64];
    // The two binary forms differ in type and in wording only, so a row holds the type and both
    // format strings. Each format takes a size and then a string, in this order, and a new row
    // must do the same.
    struct BinRow {
        u32 type;
        const char* toText;
        const char* toValue;
    };
    static const BinRow kBin[] = {
        {SM_VT_BINARY_HEXLIST, "  binary_hexlist->astr size(%u)  val:\n%s\n", "  astr->binary_hex_list size(%u)  val(%s)\n"},
        {SM_VT_BINARY, "  binary_hex->astr size(%u)  val:\n%s\n", "  astr->binary_hex size(%u)  val(%s)\n"}};
    for (const BinRow& r : kBin) {
        if (!ToText(x, kBytes, sizeof kBytes, r.type, &sz)) return x.status;
        // These texts contain line breaks of their own, so the flag is raised again before each
        // such print.
        f->flags |= FTEST_FLAG_UNWRAPPED;
        FTestOutf(f, r.toText, sz, txt);
        const std::string back = txt;
        if (!ToValue(x, back.c_str(), bin, sizeof bin, r.type, &sz)) return x.status;
        // The bytes can be printed as a string because the source was converted with its NUL: all
        // 14 bytes come back, and the last one ends the text.
        FTestOutf(f, r.toValue, sz, reinterpret_cast<const char*>(bin));
    }
    if (!ToText(x, kBytes, sizeof kBytes, SM_VT_BINARY_HEXDUMP, &sz)) return x.status;
    f->flags |= FTEST_FLAG_UNWRAPPED;
    FTestOutf(f, "  binary_hexdump->astr size(%u)  val:\n%s", sz, txt);
    FTestOutf(f, "  astr->binary_hex_dump !NOT YET SUPPORTED!\n");

    // The integers, boolean and d64: to text and back, printed in formats of
    // their own widths.
    booln b = 1;
    s8 s8v = -8;
    s16 s16v = -16;
    s32 s32v = -32;
    s64 s64v = -64;
    u8 u8v = 8;
    u16 u16v = 16;
    u32 u32v = 32;
    u64 u64v = 64;
    d64 d64v = 6.4;
    // Describes one scalar: the name to print, the type code, the variable and its width in bytes.
    // The pointer has no type, so type and width must agree with the variable behind it.
    struct NumRow {
        const char* name;
        u32 type;
        void* v;
        u32 width;
    };
    const NumRow rows[] = {{"booln", SM_VT_BOOLN, &b, sizeof b},   {"s8", SM_VT_S8, &s8v, 1},
                           {"s16", SM_VT_S16, &s16v, 2},           {"s32", SM_VT_S32, &s32v, 4},
                           {"s64", SM_VT_S64, &s64v, 8},           {"u8", SM_VT_U8, &u8v, 1},
                           {"u16", SM_VT_U16, &u16v, 2},           {"u32", SM_VT_U32, &u32v, 4},
                           {"u64", SM_VT_U64, &u64v, 8},           {"d64", SM_VT_D64, &d64v, 8}};
    for (const NumRow& r : rows) {
        if (!ToText(x, r.v, r.width, r.type, &sz)) return x.status;
        FTestOutf(f, "  %s->astr size(%u)  val(%s)\n", r.name, sz, txt);
        const std::string back = txt;
        // Writes the value back into the same variable it came from. For s8, -8 becomes text and
        // is then stored in s8v again, which the switch below prints.
        if (!ToValue(x, back.c_str(), r.v, r.width, r.type, &sz)) return x.status;
        // The switch reads the typed variables directly because each needs its own format. The
        // default branch prints d64v, so a new row in the table needs a case of its own here, or
        // the wrong variable is shown.
        switch (r.type) {
        case SM_VT_BOOLN: FTestOutf(f, "  astr->booln size(%u)  val(%u)\n", sz, b); break;
        case SM_VT_S8: FTestOutf(f, "  astr->s8 size(%u)  val(%d)\n", sz, s8v); break;
        case SM_VT_S16: FTestOutf(f, "  astr->s16 size(%u)  val(%d)\n", sz, s16v); break;
        case SM_VT_S32: FTestOutf(f, "  astr->s32 size(%u)  val(%d)\n", sz, s32v); break;
        // The cast makes the argument match the format, whatever type s64 is on the platform.
        case SM_VT_S64: FTestOutf(f, "  astr->s64 size(%u)  val(%lld)\n", sz, static_cast<long long>(s64v)); break;
        case SM_VT_U8: FTestOutf(f, "  astr->u8 size(%u)  val(%u)\n", sz, u8v); break;
        case SM_VT_U16: FTestOutf(f, "  astr->u16 size(%u)  val(%u)\n", sz, u16v); break;
        case SM_VT_U32: FTestOutf(f, "  astr->u32 size(%u)  val(%u)\n", sz, u32v); break;
        case SM_VT_U64: FTestOutf(f, "  astr->u64 size(%u)  val(%llu)\n", sz, static_cast<unsigned long long>(u64v)); break;
        default: FTestOutf(f, "  astr->d64 size(%u)  val(%f)\n", sz, d64v); break;
        }
    }
    return SM_STATUS_SUCCESS;
}

// ---- hash ids ----

s32 HashRun(VNCmdControl* pCtl, void* table) {
    // kMax is the highest id and has to match the table size computed in CMDSuptHashID. kSplit is
    // where filling stops for a while, so that searching and the minimum and maximum are tested on
    // a partly filled table.
    constexpr u32 kMax = 32767, kSplit = 3275;
    if (const s32 st = SMClearHashTable(table, kMax); st != 0) {
        VNCmdOutf(pCtl, "failed SMClearHashTable with status: %ld\n", static_cast<long>(st));
        return VNCMD_STATUS_FAILURE;
    }
    // Fills the table from one id to the next and leaves all of them in use. It needs every id
    // below from to be taken already, which is why the call for 1 to 3275 must come before the one
    // for 3276 to 32767. It stops at the first mismatch, having printed it.
    auto range = [&](u32 from, u32 to) -> bool {
        for (u32 n = from; n <= to; ++n) {
            u32 got = SMAcquireHashID(table, kMax, SM_HASH_TYPE_LOWEST_AVAILABLE);
            if (got != n) {
                VNCmdOutf(pCtl, "failed SMAcquireHashID SM_HASH_TYPE_LOWEST_AVAILABLE ii,jj:%lu,%lu\n",
                          static_cast<unsigned long>(n), static_cast<unsigned long>(got));
                return false;
            }
            if (const s32 st = SMVerifyHashID(table, kMax, n); st != 0) {
                VNCmdOutf(pCtl, "failed SMVerifyHashID for jj: %lu with status: %ld\n", static_cast<unsigned long>(n),
                          static_cast<long>(st));
                return false;
            }
            // The id is given back so that the same one can be acquired a second time in the other
            // mode.
            if (const s32 st = SMReleaseHashID(table, kMax, n); st != 0) {
                VNCmdOutf(pCtl, "failed SMReleaseHashID for jj: %lu with status: %ld\n", static_cast<unsigned long>(n),
                          static_cast<long>(st));
                return false;
            }
            // With 1 to n-1 in use, this mode is expected to give n too, although higher ids are
            // free: the answer is the one just above the highest in use. For n = 5, with 1 to 4
            // taken, both modes must return 5.
            got = SMAcquireHashID(table, kMax, SM_HASH_TYPE_HIGHEST_AVAILABLE);
            if (got != n) {
                VNCmdOutf(pCtl, "failed SMAcquireHashID SM_HASH_TYPE_HIGHEST_AVAILABLE ii,jj:%lu,%lu\n",
                          static_cast<unsigned long>(n), static_cast<unsigned long>(got));
                return false;
            }
        }
        return true;
    };
    if (!range(1, kSplit)) return VNCMD_STATUS_FAILURE;
    u32 id = SMFindFirstHashID(table, kMax);
    // Walks the ids in use, which must come out as 1, 2, 3 and so on without a gap up to 3275.
    // Each step continues from the id found before it.
    for (u32 n = 1; n <= kSplit; ++n) {
        if (id != n) {
            VNCmdOutf(pCtl, "failed SMFindFirstHashID, SMFindNextHashID ii,jj:%lu,%lu\n", static_cast<unsigned long>(n),
                      static_cast<unsigned long>(id));
            return VNCMD_STATUS_FAILURE;
        }
        id = SMFindNextHashID(table, kMax, id);
    }
    if (const u32 m = SMGetMinInUseID(table, kMax); m != 1) {
        VNCmdOutf(pCtl, "failed SMGetMinInUseID ii,jj:%lu,%lu\n", 1ul, static_cast<unsigned long>(m));
        return VNCMD_STATUS_FAILURE;
    }
    // Ids 1 to 3275 are in use at this point, so the largest must equal kSplit. The check has to
    // stay ahead of the second fill, which moves the maximum to 32767.
    if (const u32 m = SMGetMaxInUseID(table, kMax); m != kSplit) {
        VNCmdOutf(pCtl, "failed SMGetMaxInUseID ii,jj:%lu,%lu\n", static_cast<unsigned long>(kSplit),
                  static_cast<unsigned long>(m));
        return VNCMD_STATUS_FAILURE;
    }
    if (!range(kSplit + 1, kMax)) return VNCMD_STATUS_FAILURE;
    // Every id from 1 to 32767 is now taken. An acquire must then return 0, the value that means
    // no id, and both modes are tried.
    if (const u32 g = SMAcquireHashID(table, kMax, SM_HASH_TYPE_LOWEST_AVAILABLE); g != 0) {
        VNCmdOutf(pCtl, "failed SMAcquireHashID SM_HASH_TYPE_LOWEST_AVAILABLE boundary ii,jj:%lu,%lu\n",
                  static_cast<unsigned long>(kMax), static_cast<unsigned long>(g));
        return VNCMD_STATUS_FAILURE;
    }
    if (const u32 g = SMAcquireHashID(table, kMax, SM_HASH_TYPE_HIGHEST_AVAILABLE); g != 0) {
        VNCmdOutf(pCtl, "failed SMAcquireHashID SM_HASH_TYPE_HIGHEST_AVAILABLE boundary ii,jj:%lu,%lu\n",
                  static_cast<unsigned long>(kMax), static_cast<unsigned long>(g));
        return VNCMD_STATUS_FAILURE;
    }
    // Empties the full table in one call, so that the two checks below can confirm that an empty
    // table reports 0 as its minimum and as its maximum.
    if (const s32 st = SMClearHashTable(table, kMax); st != 0) {
        VNCmdOutf(pCtl, "failed SMClearHashTable with status: %ld\n", static_cast<long>(st));
        return VNCMD_STATUS_FAILURE;
    }
    if (const u32 m = SMGetMinInUseID(table, kMax); m != 0) {
        VNCmdOutf(pCtl, "failed SMGetMinInUseID  after clear ii,jj:%lu,%lu\n", 0ul, static_cast<unsigned long>(m));
        return VNCMD_STATUS_FAILURE;
    }
    if (const u32 m = SMGetMaxInUseID(table, kMax); m != 0) {
        VNCmdOutf(pCtl, "failed SMGetMaxInUseID after clear ii,jj:%lu,%lu\n", 0ul, static_cast<unsigned long>(m));
        return VNCMD_STATUS_FAILURE;
    }
    return SM_STATUS_SUCCESS;
}

// ---- install paths ----

struct PathProduct {
    s32 id;
    const char* constant;
    const char* description;
    // A row without a name still appears in the help text, but it is rejected as a productID and
    // skipped when all products are tested.
    const char* name;  // none: not accepted
};
constexpr PathProduct kProducts[] = {
    {SM_PRODUCT_ID_LUROOT, "SM_PRODUCT_ID_LUROOT", "lumaret root", "urvo"},
    {SM_PRODUCT_ID_STORAGE_SVC, "SM_PRODUCT_ID_STORAGE_SVC", "storage services", nullptr},
    {SM_PRODUCT_ID_VANTOR, "SM_PRODUCT_ID_VANTOR", "vantor", "LUVantor"},
    {SM_PRODUCT_ID_INST_SVC, "SM_PRODUCT_ID_INST_SVC", "instrumentation service", "Instrumentation"},
    {SM_PRODUCT_ID_TULO, "SM_PRODUCT_ID_TULO", "tulo", nullptr},
    {SM_PRODUCT_ID_SUPTLIB, "SM_PRODUCT_ID_SUPTLIB", "shared library platsvc", "suptlib"},
};
struct PathTypeRow {
    u32 type;
    const char* constant;
    const char* description;
};
// Feeds the help text only. The lookups use kAllPathTypes or the number given by the user, so a
// row added here does not by itself test another type.
constexpr PathTypeRow kPathTypes[] = {
    {SM_PATH_TYPE_INST, "SM_PATH_TYPE_INST", "Install Path"},
    {SM_PATH_TYPE_VDAT, "SM_PATH_TYPE_VDAT", "VarData Path"},
    {SM_PATH_TYPE_PLOG, "SM_PATH_TYPE_PLOG", "Product Log Path"},
    {SM_PATH_TYPE_CFGT, "SM_PATH_TYPE_CFGT", "Config Tool Path"},
    {SM_PATH_TYPE_LOG, "SM_PATH_TYPE_LOG", "Log Event (XML/UCS2) Path"},
    {SM_PATH_TYPE_INI, "SM_PATH_TYPE_INI", "INI Path"},
};
// The types tried when no pathType is given. The log event and INI types are left out and can be
// reached by naming their number.
constexpr u32 kAllPathTypes[] = {SM_PATH_TYPE_INST, SM_PATH_TYPE_VDAT, SM_PATH_TYPE_PLOG, SM_PATH_TYPE_CFGT};

// Builds the list of accepted numbers from the tables, so that the help follows them when a row is
// added.
std::string PathTestComments() {
    std::string s = "productID:\n";
    for (const PathProduct& p : kProducts) s += vantest::Format("\t%d = %s (%s)\n", p.id, p.constant, p.description);
    s += "pathType:\n";
    for (const PathTypeRow& t : kPathTypes) s += vantest::Format("\t%u = %s (%s)\n", t.type, t.constant, t.description);
    return s;
}

// One lookup: "path(%s)" on success; the step is ended with its status.
s32 PathLookup(FTestData* f, s32 product, u32 type) {
    astring path[256];
    // Goes in as the room in path, and is set afresh for every lookup because the call receives
    // its address.
    u32 size = sizeof path;
    const s32 st = SMGetPathByProductIDandType(product, type, path, &size);
    if (st == SM_STATUS_SUCCESS) FTestOutf(f, "path(%s)", path);
    FTestEndOutf(f, st);
    return st;
}

}  // namespace

// ---- the commands ----

s32 CMDSuptMemoryTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {kIterRow, kThreadsRow, kPauseRow,
                                          {"suptmallocfn", SM_VT_BOOLN, "(opt.) use SMAllocMem/malloc function"}};
    static const VNCmdHelpRecord kHelp =
        Help("Module platsvc memory alloc/free tests",
             "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\n"
             "Range for numthreads [1...64], default (1), and (-N) indicates maximum\n"
             "'suptmallocfn' has a default value of TRUE, to use malloc set the value to FALSE\n",
             kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // The list leaves status to its default of 0. The last value keeps the support library's
    // allocator as the choice when the option is absent.
    ThreadTestContext c{pCtl, n, pp, true};
    // Looks for the option itself first, to tell an absent option from one that is given as true;
    // the message about the default belongs to the first case alone.
    if (SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "suptmallocfn", TRUE) == nullptr)
        VNCmdOutf(pCtl, "Use default suptlib memory function\n");
    else c.suptMalloc = ParamBool(n, pp, "suptmallocfn", true);
    VNCmdOutf(pCtl, c.suptMalloc ? "Using suptlib memory functions SMAllocMem, SMReAllocMem and SMFreeMem\n"
                                 : "Using clib memory functions malloc, realloc and free\n");
    VNCmdOutf(pCtl, "Start testing memory allocation(s) and free(s) in tight threaded loops...\n");
    status = RunGroup(pCtl, n, pp, IteratingThread<MemoryIteration, true>, c);
    // The group did not run because of its parameters, so no closing line is printed.
    if (status == SM_STATUS_BAD_PARAMETER) return status;
    VNCmdOutf(pCtl, "\nDone, status: %d\n", status);
    return status;
}

s32 CMDSuptThreadTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {kIterRow, kThreadsRow, kPauseRow};
    static const VNCmdHelpRecord kHelp = Help("Module platsvc thread tests", kTwoRanges, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "Start thread test\n");
    // The final true fills suptMalloc, which ThreadTestIteration does not read.
    ThreadTestContext c{pCtl, n, pp, true};
    status = RunGroup(pCtl, n, pp, IteratingThread<ThreadTestIteration, false>, c);
    if (status == SM_STATUS_BAD_PARAMETER) return status;
    VNCmdOutf(pCtl, status == SM_STATUS_SUCCESS ? "\nTest successful\n" : "\nTest failed\n");
    return status;
}

s32 CMDSuptThreadSandRTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    // An array cannot have zero elements, so a command without options has one row of nulls, and
    // its record is written by hand with 0 as the last field.
    static const VNCmdParamRow kRows[] = {{nullptr, 0, nullptr}};
    static const VNCmdHelpRecord kHelp = {"Platsvc thread start and release test",
                                          "Tests the platsvc SMThreadStartAndRelease API.", kRows, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "Start Thread Start and Release Test\n\n");
    VNCmdOutf(pCtl, "Monitor resource usage of vantest process for resource leaks\n");
    VNCmdOutf(pCtl, "Press Ctrl-C to stop test\n\n");
    u32 threadCount = 0;
    // Starts a new detached thread in every round and leaves in two ways: when a start fails or
    // when the module is exiting. There is no limit on the number of rounds.
    while (true) {
        ++threadCount;
        VNCmdOutf(pCtl, "Starting thread: threadCount: %u\n", threadCount);
        // Counted before the start, because the new thread may finish before the start call
        // returns. Counting afterwards could take the unsigned counter below 0 and wrap it to a
        // huge value.
        ++gDetachedRunning;
        const s32 st = SMThreadStartAndRelease(DetachedThread, pCtl);
        if (st != SM_STATUS_SUCCESS) {
            // No thread runs after a failed start, so nobody else would take this count back.
            --gDetachedRunning;
            VNCmdOutf(pCtl, "SMThreadStartAndRelease failed: status: %d\n", st);
            break;
        }
        VNCmdModExitListenerPause(1000);
        if (VNCmdIsModuleExiting()) {
            // Let the last thread finish: its pause ends early once exiting,
            // and the wait is bounded.
            for (int i = 0; i < 20 && gDetachedRunning.load() != 0; ++i) usleep(25000);
            break;
        }
    }
    VNCmdOutf(pCtl, "\nEnd Thread Start and Release Test\n");
    return SM_STATUS_SUCCESS;
}

s32 CMDSuptThreadYield(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {kIterRow};
    static const VNCmdHelpRecord kHelp = Help("Tests the ThreadYield and ThreadYieldDelay API", kIterRange, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "Start thread yield test\n");
    // The control is passed twice: once for the iterator and once as the argument of
    // YieldIteration, which needs nothing more for its output.
    VNCmdFunctionIterator(pCtl, n, pp, YieldIteration, pCtl, &status, 1, 0, 1);
    VNCmdOutf(pCtl, status == SM_STATUS_SUCCESS ? "\nTest successful\n" : "\nTest failed\n");
    return status;
}

s32 CMDSuptIniListSections(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"inipfname", SM_VT_ASTRING, "(req.) Absolute pathfilename of INI file"},
                                          {"hexdump", SM_VT_BOOLN, "(opt.) Dump section data in hex format"}};
    static const VNCmdHelpRecord kHelp = Help("List all section names in INI file", "None", kRows);
    return IniList(pCtl, n, pp, kHelp, false);
}

s32 CMDSuptIniListSecKeys(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"inipfname", SM_VT_ASTRING, "(req.) Absolute pathfilename of INI file"},
                                          {"secname", SM_VT_ASTRING, "(req.) Section name"},
                                          {"hexdump", SM_VT_BOOLN, "(opt.) Dump key data in hex format"}};
    static const VNCmdHelpRecord kHelp = Help("List all keys for specified section in INI file", "None", kRows);
    return IniList(pCtl, n, pp, kHelp, true);
}

s32 CMDSuptIniTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"iniPFName", SM_VT_ASTRING, "ini path file name"}, kIterRow};
    static const VNCmdHelpRecord kHelp = Help("Module platsvc ini file tests", kIterRange, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    const astring* file = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "iniPFName", TRUE);
    // Without the option, a relative name is used, so the file is looked for in the current
    // working directory.
    IniTestContext c{pCtl, file != nullptr ? file : "vantest.ini"};
    // The library reads and replaces the file by its name: what is there
    // must be a regular file (or nothing yet), reached by no planted link.
    std::string why;
    // Runs before the first iteration, so a name that is refused leaves the file unread and
    // unwritten.
    if (const s32 st = vncmdfile::CheckByName(c.file, true, &why); st != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Error! INI file %s: %s\n", c.file, why.c_str());
        return st;
    }
    VNCmdOutf(pCtl, "Start testing INI file routines\n");
    VNCmdFunctionIterator(pCtl, n, pp, IniIteration, &c, &status, 1, 0, 1);
    VNCmdOutf(pCtl, status == SM_STATUS_SUCCESS ? "\nTest successful\n" : "\nTest failed\n");
    return status;
}

s32 CMDSuptXLTAPITest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{nullptr, 0, nullptr}};
    static const VNCmdHelpRecord kHelp = {"Basal tests for PLATSVC XLT Convertion API", nullptr, kRows, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    FTestData ftd;
    FTestDataInit(&ftd, pCtl);
    // The 256 bytes are the limit for every text that ToText can produce in this test.
    XltLine x{pCtl, &ftd, std::vector<char>(256)};
    FTestBeginOutf(&ftd, "Test begin\n\n");
    status = RunXlt(x);
    FTestOutf(&ftd, "\n");
    // The step is ended with the status on success and failure alike, so a begun test always gets
    // its result line.
    FTestEndOutf(&ftd, status);
    return status;
}

s32 CMDSuptHashID(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{nullptr, 0, nullptr}};
    static const VNCmdHelpRecord kHelp = {"Tests the hash id generation API", nullptr, kRows, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "Start testing hash id generation\nThis may take a while\n");
    const u32 bytes = SMHashTableBytesNeeded(32767);
    // 4096 bytes are 32768 bits, one for each number from 0 to 32767. Another answer would mean
    // that the table is laid out differently, so the test stops before it allocates anything.
    if (bytes != 4096) {
        VNCmdOutf(pCtl, "failed SMHashTableBytesNeeded returned: %lu\n", static_cast<unsigned long>(bytes));
        return VNCMD_STATUS_FAILURE;
    }
    void* table = SMAllocMem(bytes);
    if (table == nullptr) {
        VNCmdOutf(pCtl, "failed to allocate the table\n");
        return VNCMD_STATUS_FAILURE;
    }
    status = HashRun(pCtl, table);
    // HashRun has many early returns and never frees the table, so the release stands here, ahead
    // of the look at the status, and covers them all.
    SMFreeMem(table);
    if (status != SM_STATUS_SUCCESS) return status;
    VNCmdOutf(pCtl, "\nDone\n");
    return SM_STATUS_SUCCESS;
}

s32 CMDSuptXMLBufTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{nullptr, 0, nullptr}};
    static const VNCmdHelpRecord kHelp = {"Basal tests for PLATSVC XML Buffer API", nullptr, kRows, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    FTestData f;
    FTestDataInit(&f, pCtl);
    // Holds the document being built, while b holds the attributes for one node at a time. Both
    // start as null so that the shared exit can run before either has been allocated.
    SMXGBuf* a = nullptr;
    SMXGBuf* b = nullptr;
    // The single way out after the preamble, used for success as well: it ends the current step
    // with the status and releases both buffers. It captures a and b by reference and so sees
    // their values at the time of the call.
    auto fail = [&](s32 st) {
        FTestEndOutf(&f, st);
        SMXGBufFree(b);
        SMXGBufFree(a);
        return st;
    };
    FTestBeginOutf(&f, "Testing SMXGBufAlloc");
    if ((a = SMXGBufAlloc(64, 1)) == nullptr) return fail(VNCMD_STATUS_FAILURE);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatAttribute");
    if ((b = SMXGBufAlloc(64, 0)) == nullptr) return fail(VNCMD_STATUS_FAILURE);
    // The length counts the NUL: 3 characters and the terminator make 4. The library reports
    // success as 0, so any other value enters the branch.
    if (s32 st = SMXGBufCatAttribute(b, "type", "u32", 4, SM_VT_ASTRING, nullptr)) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatBeginNode");
    // TESTING stays open until the end of the test. The nodes that follow become its children, so
    // the begin and end calls have to nest.
    if (s32 st = SMXGBufCatBeginNode(a, "TESTING", nullptr)) return fail(st);
    if (s32 st = SMXGBufCatBeginNode(a, "u32Test", b)) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatNodeValue");
    const u32 u = 320;
    if (s32 st = SMXGBufCatNodeValue(a, &u, sizeof u, SM_VT_U32, nullptr)) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatEndNode");
    if (s32 st = SMXGBufCatEndNode(a, "u32Test")) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufFree");
    SMXGBufFree(b);
    // The buffer is gone, and the shared exit frees whatever b points to. Without this line, a
    // failure before the next allocation takes effect would free it twice.
    b = nullptr;
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatAttribute");
    if ((b = SMXGBufAlloc(64, 0)) == nullptr) return fail(VNCMD_STATUS_FAILURE);
    const SMXGValOpts opts{0, 3};
    static const char kDisplay[] = "You're Friend";
    // The text contains an apostrophe, which has a special meaning in XML, and is passed with
    // options, unlike the type attribute after it.
    if (s32 st = SMXGBufCatAttribute(b, "displayName", kDisplay, sizeof kDisplay, SM_VT_ASTRING, &opts)) return fail(st);
    if (s32 st = SMXGBufCatAttribute(b, "type", "s32", 4, SM_VT_ASTRING, nullptr)) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatNode");
    const s32 sv = -320;
    // Writes begin, value and end in a single call, where the u32 node above needed three.
    if (s32 st = SMXGBufCatNode(a, "s32Test", b, &sv, sizeof sv, SM_VT_S32, nullptr)) return fail(st);
    FTestEndOutf(&f, 0);
    FTestBeginOutf(&f, "Testing SMXGBufCatEmptyNode");
    if (s32 st = SMXGBufCatEmptyNode(a, "EmptyNodeTest", nullptr)) return fail(st);
    // Closes the outer node. The result is then TESTING with three children: u32Test with 320,
    // s32Test with -320 and EmptyNodeTest.
    if (s32 st = SMXGBufCatEndNode(a, "TESTING")) return fail(st);
    f.flags |= FTEST_FLAG_UNWRAPPED;
    FTestOutf(&f, "Result XML:\n%s\n", a->pContent);
    // Not an error: the shared exit also ends the last step with success and frees both buffers,
    // which is why the content is printed before it.
    return fail(SM_STATUS_SUCCESS);
}

s32 CMDSuptXMLLogTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {kIterRow, {"poid", SM_VT_U32, "the parent oid, defaults to ROOT"}};
    static const VNCmdHelpRecord kHelp = Help("XML logging API test", kIterRange, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    VNCmdOutf(pCtl, "XML Log API test begin\n");
    u32 poid = vantest::kOIDRoot;
    // The number is read as decimal first and then as hexadecimal. If neither works, or the option
    // is absent, the root is used; it is assigned again because a failed conversion may have
    // changed poid.
    if (vantest::ParamU32(n, pp, "poid", &poid) != SM_STATUS_SUCCESS &&
        vantest::ParamU32(n, pp, "poid", &poid, SM_VT_U32 | SM_VT_MOD_HEX) != SM_STATUS_SUCCESS)
        poid = vantest::kOIDRoot;
    vantest::SMILBlock list(SMILListChildOID(&poid));
    std::vector<u32> oids;
    // An empty list counts as an error too, since the iterations would otherwise succeed without
    // having logged anything.
    if (!vantest::DMOIDList(list.get(), oids) || oids.empty()) {
        VNCmdOutf(pCtl, "Error: failed to get child objects for oid: %u\n", poid);
        return SM_STATUS_NVP_NOT_FOUND;
    }
    // Carries what the iteration needs. The lambda below captures nothing, because only such a
    // lambda converts to a plain function pointer, so its data must come through the void pointer.
    struct LogCtx {
        VNCmdControl* pCtl;
        const std::vector<u32>* oids;
    } ctx{pCtl, &oids};
    auto iteration = [](void* p, s32 iter, s32 count) -> s32 {
        (void)iter;
        (void)count;
        auto* c = static_cast<LogCtx*>(p);
        VNCmdOutf(c->pCtl, ".");
        // Each iteration fetches every child object again and appends one log entry for it. The
        // first object that cannot be read or logged ends the iteration with its status.
        for (u32 oid : *c->oids) {
            vantest::SMILBlock obj(SMILGetObjByOID(&oid));
            vantest::DMObjHeader h{};
            if (!vantest::DMHeader(obj.get(), &h)) {
                VNCmdOutf(c->pCtl, "Error: failed to get object for oid: %u\n", oid);
                return SM_STATUS_NVP_NOT_FOUND;
            }
            const std::string desc = vantest::Format("OID(0x%08X)", oid);
            // The size from the object's own header tells the log how many bytes of the object to
            // take, so the header must have been read successfully before this call.
            const s32 st = SMAppendToXMLLog("xlogtst.xml", 12, 1, oid, "vntst32", desc.c_str(), desc.c_str(), 0,
                                            obj.get(), h.size, 0x8000);
            if (st != SM_STATUS_SUCCESS) return st;
        }
        return SM_STATUS_SUCCESS;
    };
    VNCmdFunctionIterator(pCtl, n, pp, iteration, &ctx, &status, 1, 0, 1);
    if (status == SM_STATUS_SUCCESS) VNCmdOutf(pCtl, "\nXML Log API test success\n");
    else VNCmdErrf(pCtl, "\nXML Log API test failed status: %d\n", status);
    return status;
}

s32 CMDSuptGetPathTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {
        {"productID", SM_VT_S32, "Product ID from the product registry, see comments for values"},
        {"pathType", SM_VT_U32, "Path type needed from luref config file"}};
    // Must be declared before kHelp, which takes a pointer into this string. Being static, the
    // text is built on the first call and keeps its address afterwards.
    static const std::string kComments = PathTestComments();
    static const VNCmdHelpRecord kHelp = Help("Get InstallPath test", kComments.c_str(), kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    FTestData f;
    FTestDataInit(&f, pCtl);
    // Presence is recorded apart from the value, because an absent option means all products or
    // all types, while a given but unusable one is an error.
    const bool haveProduct = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "productID", TRUE) != nullptr;
    const bool haveType = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "pathType", TRUE) != nullptr;
    const s32 productID = ParamS32(n, pp, "productID", INT_MIN);
    u32 pathType = 0;
    // An absent type is fine. A given one must be a single bit from 2 to 64: for 8, 8 & 7 is 0 and
    // it passes, while for 6, 6 & 5 is 4 and it is refused.
    const bool typeOK = !haveType || (vantest::ParamU32(n, pp, "pathType", &pathType) == SM_STATUS_SUCCESS &&
                                      pathType >= 2 && pathType <= 64 && (pathType & (pathType - 1)) == 0);
    // Stays null when the number matches no row or matches a row without a name. The check below
    // then treats it as a bad parameter, so product is not null in the branches that use it.
    const PathProduct* product = nullptr;
    for (const PathProduct& p : kProducts)
        if (haveProduct && p.id == productID && p.name != nullptr) product = &p;
    s32 result = SM_STATUS_SUCCESS;
    // Notes a failure without stopping, so the remaining lookups still run and the overall result
    // is a failure if any one of them failed.
    auto lookup = [&](s32 id, u32 type) {
        if (PathLookup(&f, id, type) != SM_STATUS_SUCCESS) result = VNCMD_STATUS_FAILURE;
    };
    if ((haveProduct && product == nullptr) || !typeOK) {
        result = SM_STATUS_BAD_PARAMETER;
    } else if (haveProduct && haveType) {
        FTestBeginOutf(&f, "Testing SMGetPathByProductIDandType for product: %s and pathType: %u", product->name, pathType);
        lookup(product->id, pathType);
    } else if (haveProduct) {
        FTestBeginOutf(&f, "Testing SMGetPathByProductIDandType for all pathType(s) for product: %s", product->name);
        for (u32 t : kAllPathTypes) lookup(product->id, t);
    } else if (haveType) {
        FTestBeginOutf(&f, "Testing SMGetPathByProductIDandType for all productID(s) and pathType: %u\n", pathType);
        for (const PathProduct& p : kProducts) {
            if (p.name == nullptr) continue;
            FTestBeginOutf(&f, "Testing product: %s", p.name);
            lookup(p.id, pathType);
        }
    } else {
        FTestBeginOutf(&f, "Testing SMGetPathByProductIDandType for all productID and pathType\n");
        for (const PathProduct& p : kProducts) {
            // Leaves out the same rows that would be refused if they were asked for by number.
            if (p.name == nullptr) continue;
            FTestBeginOutf(&f, "\nTesting product: %s\n", p.name);
            for (u32 t : kAllPathTypes) lookup(p.id, t);
        }
    }
    FTestBeginOutf(&f, "\nOverall Test Status:");
    FTestEndOutf(&f, result);
    return result;
}

s32 CMDDataTypeInfo(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{nullptr, 0, nullptr}};
    static const VNCmdHelpRecord kHelp = {"Show data type info", "Shows data type info.", kRows, 0};
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
#if defined(__x86_64__)
    const char* processor = "NATIVE_PROCESSOR_TYPE_X86_64";
#elif defined(__i386__)
    const char* processor = "NATIVE_PROCESSOR_TYPE_X86";
#elif defined(__aarch64__)
    const char* processor = "NATIVE_PROCESSOR_TYPE_ARM64";
#else
    const char* processor = "NATIVE_PROCESSOR_TYPE_UNKNOWN";
#endif
    // Both macros are predefined by the compiler, so this states the byte order the program was
    // built for. Nothing is probed at run time.
    const char* endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "LITTLE_ENDIAN" : "BIG_ENDIAN";
    VNCmdOutf(pCtl, "NATIVE_PROCESSOR_TYPE:  %s\n", processor);
    VNCmdOutf(pCtl, "NATIVE_ENDIAN_TYPE:     %s\n", endian);
    // Width of a pointer in bits: 8 bytes give 64.
    VNCmdOutf(pCtl, "NATIVE_DATA_WIDTH:      %u\n", static_cast<u32>(sizeof(void*) * 8));
    VNCmdOutf(pCtl, "\n");
    struct Row {
        const char* label;
        size_t size;
    };
    // The library's own types come first and the language's types follow in kSecond, so the two
    // groups can be compared for the current build. The sizes are fixed by the compiler.
    static const Row kFirst[] = {{"sizeof(s8):", sizeof(s8)},         {"sizeof(s16):", sizeof(s16)},
                                 {"sizeof(s32):", sizeof(s32)},       {"sizeof(s64):", sizeof(s64)},
                                 {"sizeof(u8):", sizeof(u8)},         {"sizeof(u16):", sizeof(u16)},
                                 {"sizeof(u32):", sizeof(u32)},       {"sizeof(u64):", sizeof(u64)},
                                 {"sizeof(d64):", sizeof(d64)},       {"sizeof(booln):", sizeof(booln)},
                                 {"sizeof(astring):", sizeof(astring)}, {"sizeof(ustring):", sizeof(ustring)}};
    // sizeof(0) is the size of an int, as the literal 0 has that type. The size of long depends on
    // the platform.
    static const Row kSecond[] = {{"sizeof(char):", sizeof(char)},         {"sizeof(short):", sizeof(short)},
                                  {"sizeof(int):", sizeof(int)},           {"sizeof(long):", sizeof(long)},
                                  {"sizeof(long long):", sizeof(long long)}, {"sizeof(size_t):", sizeof(size_t)},
                                  {"sizeof(time_t):", sizeof(time_t)},     {"sizeof(0):", sizeof(0)},
                                  {"sizeof(void *):", sizeof(void*)}};
    for (const Row& r : kFirst) VNCmdOutNVLinef(pCtl, r.label, 24, "%u\n", static_cast<u32>(r.size));
    VNCmdOutf(pCtl, "\n");
    for (const Row& r : kSecond) VNCmdOutNVLinef(pCtl, r.label, 24, "%u\n", static_cast<u32>(r.size));
    return SM_STATUS_SUCCESS;
}

s32 CMDSysDebugSet(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"loglevel", SM_VT_S32, "log level, see comments for values"},
                                          {"logtarget", SM_VT_S32, "log target, see comments for values"},
                                          {"default", SM_VT_BOOLN, "set loglevel and logtarget to default"},
                                          {"clear", SM_VT_BOOLN, "clears the log file"}};
    static const VNCmdHelpRecord kHelp = Help(
        "Sets SysDebug log level and target",
        "Important note: this command will fail if another process writes to the log\n"
        "file at the same time the update occurs since the method is not atomic.\n"
        "Values for loglevel: 0=DebugOff, 2=HighSev, 3=MediumSev, 4=LowSev\n"
        "Values for logtarget: -1=None, 0,1=File, 2=STDOUT, 4=SCREEN\n"
        "On error, a .tmp and/or .bak file may exist to allow for recovery.\n",
        kRows);
    s32 status = 0;
    // A parameter error gets the closing failure line as well, while other early ends, whose
    // status differs, return without it.
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) {
        if (status == SM_STATUS_BAD_PARAMETER) VNCmdErrf(pCtl, "SysDebugSet failed\n");
        return status;
    }
    // None of the options is read. Once the preamble has passed, the command always ends with this
    // message and a failure status.
    VNCmdErrf(pCtl, "Error! %s\n", "SysDebug is not compiled in.");
    VNCmdErrf(pCtl, "SysDebugSet failed\n");
    return VNCMD_STATUS_FAILURE;
}

s32 CMDSMOSShutdown(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {
        {"restartaftershutdown", SM_VT_BOOLN, "if true system will reboot after shutdown"},
        {"forceit", SM_VT_BOOLN, "(opt.) force the OS to shutdown despite unfinished tasks"}};
    static const VNCmdHelpRecord kHelp = Help("Shut down OS", "Tests OS shutdown support.", kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    booln restart = 0;
    u32 size = sizeof restart;
    // This option has no default: the machine is not shut down unless the caller has said whether
    // it should restart. Any result other than success, a missing option included, leaves here
    // before the shutdown call.
    if (SMNVPUTF8ToTypeValue(n, pp, "restartaftershutdown", TRUE, &restart, &size, SM_VT_BOOLN) != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! restartaftershutdown parameter not specified\n");
        return SM_STATUS_UNSUCCESSFUL;
    }
    // Optional, and false when it is not given, so unfinished tasks are overridden only on
    // request.
    const bool force = ParamBool(n, pp, "forceit", false);
    // This call reports success as 1, unlike the status codes elsewhere, where 0 is success.
    // Comparing it with SM_STATUS_SUCCESS would turn the result round.
    if (SMOSShutdown(force ? TRUE : FALSE, restart ? TRUE : FALSE) == 1) {
        VNCmdOutf(pCtl, "SMOSShutdown called successfully\n");
        return SM_STATUS_SUCCESS;
    }
    VNCmdOutf(pCtl, "Error! SMOSShutdown failed\n");
    return VNCMD_STATUS_FAILURE;
}
