// The conversion library binding and ndxtest: every thread reads the dump
// file back in every iteration, converts each object to XML, checks that
// each pass gives the same XML and measures the mean conversion time.
#include <mutex>
#include <string>

#include "vantest.hpp"

namespace {

// Link and NDXLibraryFree pass this same tag, so the unload names the client under which the
// exports were linked.
constexpr const char kClientTag[] = "vantest.exe_NDXTEST";
constexpr u32 kXmlBufSize = 256;
// ConvertDump tells the library this capacity for each object, so the vector built in
// NDXTestIterator has to be at least this long.
constexpr u32 kConvBufSize = 65535;

// The order counts: NDXLibraryAlloc picks the names by index, 0 to 9. A name moved here would be
// bound to another function's pointer, and the cast in Link would hide that from the compiler.
const char* const kNDXNames[] = {
    "NDXchangeCObjToSDO", "NDXchangeCObjTypedToSDO", "NDXchangeDOHToSDO", "NDXchangeCObjToXML",
    "NDXchangeCObjTypedToXML", "NDXchangeDOHToXML", "NDXchangeSDOToXML", "NDXNamespaceFree",
    "NDXchangeOIDToONS", "NDXchangeONSToOID",
};

// Fn is deduced from the table field passed in, so the export takes that field's signature
// unchecked. A false return stops the && chain in NDXLibraryAlloc at the first export that is not
// found.
template <typename Fn>
bool Link(const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(vncmdfile::FLibLinkToExportFN(kClientTag, NDX_LIBRARY_NAME, name));
    return fn != nullptr;
}

struct XmlBufFree {
    void operator()(SMXGBuf* b) const { SMXGBufFree(b); }
};
using XmlBuf = std::unique_ptr<SMXGBuf, XmlBufFree>;

// Closes the dump on each way out of ConvertDump, including the failure return inside the loop.
// The record is declared later than the dump, so it is freed first.
struct DumpClose {
    void operator()(BinObjDumpIO* io) const { BinObjDumpIOReadWriteClose(io); }
};
using DumpIn = std::unique_ptr<BinObjDumpIO, DumpClose>;

struct RecordFree {
    void operator()(void* p) const { SMFreeMem(p); }
};
using Record = std::unique_ptr<void, RecordFree>;

// One instance lives on the stack of CMDNDXTest and is shared by the threads, so they must be
// joined before it goes away. While they run, highestMean and result change under lock; the other
// fields are set beforehand and then just read.
struct NDXTestContext {
    VNCmdControl* pCtl;
    astring** ppNVPair;
    const astring* pDumpPath;
    const astring* pMapPath;
    const astring* pXmlOutPath;
    NDXFunctionTable* pTable;
    // The largest of the per-pass means, not a mean over the run: passes with means 40, 55 and 48
    // leave 55.
    s64 highestMean;
    s32 numNVPair;
    // Starts at 0. A failing thread overwrites it and a succeeding one leaves it alone, so one
    // failure is enough to fail the command.
    s32 result;
    u16 verbose;
    u16 sdoconv;
    std::mutex lock;
    // The dump opened once: each pass of each thread reads it afresh through
    // this descriptor's name (an offset of its own), never by the user's path.
    std::string dumpFrom;
};

// Lives on one thread's stack and carries the last XML from pass to pass. It needs no lock, and a
// pass is compared with its own thread's earlier XML, not with that of other threads.
struct ThreadState {
    NDXTestContext* pCtx;
    std::string previous;
    bool hasPrevious;
    u16 index;
};

// CMDNDXTest does not read numiterate, numthreads or pausemsecs itself; the raw name and value
// pairs are handed on to VNCmdNThreadCreate and VNCmdFunctionIterator.
const VNCmdParamRow kRows[] = {
    {"numiterate", SM_VT_S32, "(opt.) number of iterations"},
    {"numthreads", SM_VT_S32, "(opt.) number of threads to run"},
    {"pausemsecs", SM_VT_U32, "(opt.) pause in milliseconds"},
    {"bindumppfn", SM_VT_ASTRING, "(req) binary dump pathfilename to read"},
    {"ndxmappfn", SM_VT_ASTRING, "(opt) NDX map pathfilename"},
    {"xmloutpfn", SM_VT_ASTRING, "(opt) output the result XML into this pathfilename"},
    {"sdoconv", SM_VT_BOOLN, "(opt) convert to SDO first then to XML"},
    {"verbose", SM_VT_BOOLN, "(opt) verbose output if TRUE"},
};

// One pass over the dump; the XML in xml. Its status.
s32 ConvertDump(NDXTestContext& c, SMXGBuf* xml, SMXGBuf* attr, std::vector<unsigned char>& conv) {
    const DumpIn dump(BinObjDumpIOReadOpen(c.dumpFrom.empty() ? c.pDumpPath : c.dumpFrom.c_str(), VNBINOBJDUMP_TAG));
    if (dump == nullptr) {
        VNCmdErrf(c.pCtl, "Failed to get file dump from: %s, may be corrupt or not present\n", c.pDumpPath);
        return VNCMD_STATUS_FAILURE;
    }
    const NDXMapRecord map{c.pMapPath, 0};
    // The root node gathers all the objects of the pass. A failure return leaves it unclosed,
    // which does no harm as NDXTestIterator then neither compares nor writes the buffer.
    SMXGBufCatBeginNode(xml, "root", nullptr);
    u64 sum = 0, counted = 0;
    for (Record rec(BinObjDumpIORead(dump.get())); rec != nullptr; rec.reset(BinObjDumpIORead(dump.get()))) {
        u32 len = 0;
        const void* data = BinObjDumpGetBinary(rec.get(), &len);
        const astring* name = BinObjDumpGetObjectName(rec.get());
        // The clock starts before the optional SDO step, so with sdoconv set the measured time
        // covers both conversions.
        const u64 start = SMRefTicksGet();
        if (c.sdoconv) {
            // Set afresh for each object, since the call gets its address and can change it.
            u32 size = kConvBufSize;
            c.pTable->fpNDXchangeCObjToSDO(data, len, name, &map, conv.data(), &size);
        }
        // The attribute buffer is renewed for each object; xml is not, because it collects the
        // whole pass.
        SMXGBufReAllocContent(attr, kXmlBufSize);
        const s32 st = c.pTable->fpNDXchangeCObjToXML(data, len, name, &map, xml, attr);
        if (st != SM_STATUS_SUCCESS) {
            VNCmdErrf(c.pCtl, "ERROR: NDXchangeCObjToXML failed status: %ld\n", static_cast<long>(st));
            return VNCMD_STATUS_FAILURE;
        }
        // An object too quick for the timer gives 0 and is left out of both sum and count. Times
        // of 0, 30 and 50 give 80 / 2 = 40, not 26.
        if (const u64 elapsed = SMRefTicksDiffCheckTimer(start); elapsed != 0) {
            sum += elapsed;
            ++counted;
        }
    }
    SMXGBufCatEndNode(xml, "root");
    // With an empty dump, or with times that are all 0, counted stays 0 and the mean is set to 0
    // instead of dividing by zero.
    const s64 mean = counted != 0 ? static_cast<s64>(sum / counted) : 0;
    // Taken after the loop, so threads do not wait for each other while conversions are being
    // timed.
    std::lock_guard<std::mutex> g(c.lock);
    if (mean > c.highestMean) c.highestMean = mean;
    return SM_STATUS_SUCCESS;
}

// Runs one pass with fresh buffers: convert the dump, compare the XML with the thread's previous
// pass, then perhaps write it out. Each step runs only if the status is still good.
s32 NDXTestIterator(void* pContext, s32 iteration, s32 count) {
    (void)count;
    auto* t = static_cast<ThreadState*>(pContext);
    NDXTestContext& c = *t->pCtx;
    if (c.verbose) VNCmdOutf(c.pCtl, "NDXTestIterator: Enter iteration: 0x%04x tindex: 0x%04x\n", iteration, t->index);
    else VNCmdOutf(c.pCtl, "%s", c.sdoconv ? "*" : "+");
    const XmlBuf xml(SMXGBufAlloc(kXmlBufSize, TRUE));
    const XmlBuf attr(SMXGBufAlloc(kXmlBufSize, TRUE));
    std::vector<unsigned char> conv;
    s32 status = SM_STATUS_SUCCESS;
    // The vector reports lack of memory by throwing; it is caught here so that it becomes a status
    // like the failed buffer allocations below.
    try {
        conv.assign(kConvBufSize, 0);
    } catch (const std::bad_alloc&) {
        status = SM_STATUS_NO_MEMORY;
    }
    if (xml == nullptr || attr == nullptr) status = SM_STATUS_NO_MEMORY;
    if (status == SM_STATUS_SUCCESS) status = ConvertDump(c, xml.get(), attr.get(), conv);
    if (status == SM_STATUS_SUCCESS) {
        const std::string current(xml->pContent, xml->length);
        // Sizes are compared first, so a difference in length is reported as two numbers; both
        // texts are printed in full only when the lengths agree.
        if (t->hasPrevious && t->previous.size() != current.size()) {
            VNCmdErrf(c.pCtl, "XML result mismatch: previous size: %d current size: %d\n",
                      static_cast<int>(t->previous.size()), static_cast<int>(current.size()));
            status = VNCMD_STATUS_FAILURE;
        } else if (t->hasPrevious && t->previous != current) {
            VNCmdErrf(c.pCtl, "XML result mismatch: previous and current values:\n=======\n%s\n=======\n%s",
                      t->previous.c_str(), current.c_str());
            status = VNCMD_STATUS_FAILURE;
        } else {
            // After the first good pass the text stored here equals the one already held, so later
            // passes are in effect checked against the first. A mismatch leaves the held text as
            // it was.
            t->previous = current;
            t->hasPrevious = true;
        }
    }
    // One pass of one thread writes the file; otherwise the threads would overwrite each other's
    // output at the same path.
    if (status == SM_STATUS_SUCCESS && iteration == 0 && t->index == 0 && c.pXmlOutPath != nullptr &&
        *c.pXmlOutPath != '\0') {
        FILE* out = vncmdfile::OpenStream(c.pXmlOutPath, vncmdfile::Use::Write);
        if (out == nullptr) {
            VNCmdErrf(c.pCtl, "Failed to open file %s for writing\n", c.pXmlOutPath);
            status = VNCMD_STATUS_FAILURE;
        } else {
            const bool written = std::fwrite(xml->pContent, 1, xml->length, out) == xml->length;
            // fclose stands first in the condition so that the stream is closed even after a short
            // write. Its own failure counts too, since buffered data may reach the disk only at
            // the close.
            if (std::fclose(out) != 0 || !written) status = VNCMD_STATUS_FAILURE;
        }
    }
    if (c.verbose) {
        s64 highest;
        {
            std::lock_guard<std::mutex> g(c.lock);
            highest = c.highestMean;
        }
        VNCmdOutf(c.pCtl, "NDXTestIterator: Exit  iteration: 0x%04x tindex: 0x%04x mean reponse time: %u\n", iteration,
                  t->index, static_cast<u32>(highest));
    } else {
        VNCmdOutf(c.pCtl, "-");
    }
    return status;
}

s32 NDXTestThread(void* pContext, s32 index, s32 count) {
    (void)count;
    auto* c = static_cast<NDXTestContext*>(pContext);
    if (c->verbose)
        VNCmdOutf(c->pCtl, "NDXTestThread: Enter tindex: 0x%04x tid: 0x%08x\n", index,
                  static_cast<u32>(reinterpret_cast<uintptr_t>(SMThreadGetID())));
    ThreadState t{c, {}, false, static_cast<u16>(index)};
    t.previous.reserve(kXmlBufSize);
    // Starts as a failure, so a run in which the iterator sets no status is not taken for a
    // success.
    s32 st = VNCMD_STATUS_FAILURE;
    VNCmdFunctionIterator(c->pCtl, c->numNVPair, c->ppNVPair, NDXTestIterator, &t, &st, 1, 0, 1);
    if (st != SM_STATUS_SUCCESS) {
        std::lock_guard<std::mutex> g(c->lock);
        c->result = VNCMD_STATUS_FAILURE;
    }
    if (c->verbose) VNCmdOutf(c->pCtl, "NDXTestThread: Exit  tindex: 0x%04x\n", index);
    return st;
}

}  // namespace

// Returns a table with all ten functions linked, or null. The caller gives it back through
// NDXLibraryFree.
NDXFunctionTable* NDXLibraryAlloc(void) {
    auto* t = static_cast<NDXFunctionTable*>(SMAllocMem(sizeof(NDXFunctionTable)));
    if (t == nullptr) return nullptr;
    std::memset(t, 0, sizeof *t);
    // This needs NDX_LIBRARY_NAME to be a literal or a char array: sizeof then counts the ending
    // NUL and the copy brings it along. For a pointer it would give the pointer's size.
    const size_t nameLen = sizeof NDX_LIBRARY_NAME;
    t->pLibName = static_cast<astring*>(SMAllocMem(nameLen));
    if (t->pLibName == nullptr) {
        SMFreeMem(t);
        return nullptr;
    }
    std::memcpy(t->pLibName, NDX_LIBRARY_NAME, nameLen);
    const bool linked = Link(kNDXNames[0], t->fpNDXchangeCObjToSDO) && Link(kNDXNames[1], t->fpNDXchangeCObjTypedToSDO) &&
                        Link(kNDXNames[2], t->fpNDXchangeDOHToSDO) && Link(kNDXNames[3], t->fpNDXchangeCObjToXML) &&
                        Link(kNDXNames[4], t->fpNDXchangeCObjTypedToXML) && Link(kNDXNames[5], t->fpNDXchangeDOHToXML) &&
                        Link(kNDXNames[6], t->fpNDXchangeSDOToXML) && Link(kNDXNames[7], t->fpNDXNamespaceFree) &&
                        Link(kNDXNames[8], t->fpNDXchangeOIDToONS) && Link(kNDXNames[9], t->fpNDXchangeONSToOID);
    // By now some exports may have been linked, so the library has to be unloaded as well. The
    // earlier failure on pLibName comes before any link and just frees the table.
    if (!linked) {
        NDXLibraryFree(t);
        return nullptr;
    }
    return t;
}

void NDXLibraryFree(NDXFunctionTable* pTable) {
    if (pTable == nullptr) return;
    SMFLibUnLoad(kClientTag);
    SMFreeMem(pTable->pLibName);
    SMFreeMem(pTable);
}

s32 CMDNDXTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "NDX API tester",
        "Range for numiterate [1...-1], default (1), and (-N) indicates infinite\nRange for numthreads [1...64], "
        "default (1), and (-N) indicates maximum",
        kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // The values go by position: n lands in numNVPair because it follows highestMean. A field
    // added to the struct needs its value at the same place here.
    NDXTestContext ctx{pCtl, pp, nullptr, nullptr, nullptr, nullptr, 0, n, 0, 0, 0, {}, {}};
    ctx.pDumpPath = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "bindumppfn", TRUE);
    if (ctx.pDumpPath == nullptr) return SM_STATUS_BAD_PARAMETER;
    // A dump that does not open is reported by each pass, as ever.
    const vncmdfile::UserFile dumpFile = vncmdfile::Open(ctx.pDumpPath, vncmdfile::Use::Read);
    // ProcPath names the descriptor held by dumpFile, so dumpFile must stay open until the threads
    // are joined.
    if (dumpFile.Opened()) ctx.dumpFrom = dumpFile.ProcPath();
    ctx.pMapPath = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "ndxmappfn", TRUE);
    ctx.pXmlOutPath = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "xmloutpfn", TRUE);
    ctx.verbose = vantest::ParamBool(n, pp, "verbose", false) ? 1 : 0;
    ctx.sdoconv = vantest::ParamBool(n, pp, "sdoconv", false) ? 1 : 0;
    // Loaded after the parameter checks, so the earlier returns have no library to release.
    ctx.pTable = NDXLibraryAlloc();
    if (ctx.pTable == nullptr) return VNCMD_STATUS_FAILURE;
    VNCmdOutf(pCtl, "Begin Test\n");
    VNCmdNThreadControl* group = VNCmdNThreadCreate(pCtl, n, pp, NDXTestThread, &ctx, &status, 1, 64, 1);
    if (group != nullptr && status == SM_STATUS_SUCCESS) {
        // The join must come before result and highestMean are read without the lock, and before
        // the library is freed, as the threads call through pTable.
        VNCmdNThreadJoin(group, SM_WAIT_MSECS_INFINITE);
        VNCmdNThreadDestroy(group);
        status = ctx.result;
        if (!ctx.verbose) VNCmdOutf(pCtl, "\n");
        if (status == SM_STATUS_SUCCESS)
            VNCmdOutf(pCtl, "End Test: maximum mean response time: %u\n", static_cast<u32>(ctx.highestMean));
        else
            VNCmdOutf(pCtl, "End Test\n");
    } else {
        VNCmdNThreadDestroy(group);
        // No group together with a good status would look like a passed test although no thread
        // was joined, so it is turned into a failure.
        if (status == SM_STATUS_SUCCESS) status = VNCMD_STATUS_FAILURE;
    }
    NDXLibraryFree(ctx.pTable);
    return status;
}
