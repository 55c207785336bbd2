// Services shared by vantest's commands: the preamble and typed
// parameters, the step-line printer, the readiness waits, object and list
// reading, and the command that is a placeholder.
#include <cstring>
#include <string>

#include "vantest.hpp"

// ---- step lines ----

void FTestDataInit(FTestData* pFTD, VNCmdControl* pCtl) {
    if (pFTD == nullptr) return;
    // A missing control or a control without a stream falls back to stdout, so the step lines that
    // follow have somewhere to go.
    pFTD->pOutStream = (pCtl != nullptr && pCtl->pOutStream != nullptr) ? pCtl->pOutStream : stdout;
    pFTD->column = 0;
    pFTD->flags = 0;
}

// Returns 1 once a text has been handed to the stream and 0 when it was dropped. The column left
// in pFTD carries over to the next call, which is how several texts share one step line.
s32 FTestOutfv(FTestData* pFTD, const astring* pFormat, va_list args) {
    if (pFTD == nullptr || pFormat == nullptr) return 0;
    char buf[FTEST_BUFFER_SIZE];
    // vsnprintf returns the length the whole text needs, not what it stored, so a result of sizeof
    // buf or more means the text was cut. An empty text also ends here with 0.
    const int n = std::vsnprintf(buf, sizeof buf, pFormat, args);
    // A text that does not fit is dropped whole, never cut.
    if (n <= 0 || static_cast<u32>(n) >= sizeof buf) return 0;
    std::string text;
    // The flag works for one text only: it is cleared as it is used, and the column restarts at 0
    // even if the text does not end in a newline.
    if (pFTD->flags & FTEST_FLAG_UNWRAPPED) {
        pFTD->flags &= ~FTEST_FLAG_UNWRAPPED;
        pFTD->column = 0;
        text.assign(buf, static_cast<size_t>(n));
    } else {
        const u32 reach = static_cast<u32>(n) + pFTD->column;
        // Estimates the wrapped size as the text plus its starting column plus one for every 68 of
        // these: 136 characters from column 0 count as 138. The check stands before the loop so
        // that a dropped text leaves the column as it was.
        if (reach + reach / 68 > FTEST_BUFFER_SIZE) return 0;
        for (int i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                pFTD->column = 0;
            } else {
                // The test runs before the character is counted, so a line takes FTEST_WRAP_COLUMN
                // + 1 characters before a break is put in. Columns count bytes, so a multi-byte
                // UTF-8 character takes several.
                if (pFTD->column > FTEST_WRAP_COLUMN) {
                    text += '\n';
                    pFTD->column = 0;
                }
                ++pFTD->column;
            }
            text += c;
        }
    }
    VNCmdWriteStream(pFTD->pOutStream, text.data(), text.size());
    return 1;
}

// Takes the same path as FTestOutf and does not reset the column: a step begun before the last
// line was ended continues on that line.
s32 FTestBeginOutf(FTestData* pFTD, const astring* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    const s32 r = FTestOutfv(pFTD, pFormat, args);
    va_end(args);
    return r;
}

s32 FTestOutf(FTestData* pFTD, const astring* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    const s32 r = FTestOutfv(pFTD, pFormat, args);
    va_end(args);
    return r;
}

s32 FTestEndOutf(FTestData* pFTD, s32 status) {
    if (pFTD == nullptr) return 0;
    // Dots fill the line up to the tag column. At or past that column there are none, and the
    // comparison keeps the subtraction from going below zero. After a text ending in a newline the
    // column is 0, so dots and tag form a full line of their own.
    std::string line(pFTD->column < FTEST_TAG_COLUMN ? FTEST_TAG_COLUMN - pFTD->column : 0, '.');
    // Only 0 counts as passed and only 302 as a warning; any other status, negative ones included,
    // shows as failed.
    line += status == 0 ? "[  OK  ]" : status == 302 ? "[ WARN ]" : "[FAILED]";
    line += '\n';
    VNCmdWriteStream(pFTD->pOutStream, line.data(), line.size());
    pFTD->column = 0;
    return 1;
}

// ---- readiness ----

namespace {

constexpr s32 kEndlessInterval = 3000;
constexpr s32 kNotReady = 3;

// interval is the length of one pause, step is what a pause adds to the elapsed time, and timeout
// is the bound that elapsed plus the next interval must not exceed.
struct WaitPlan {
    s32 interval;
    s32 step;
    s32 timeout;
};

WaitPlan Plan(s32 timeout, s32 ping) {
    // With timeout 10000 and ping 3000, Wait asks after 3000, 6000 and 9000 and then stops,
    // because a further pause would reach 12000. A ping that is not positive, or not below the
    // timeout, gives one pause of the whole timeout.
    if (ping > 0 && ping < timeout) return {ping, ping, timeout};
    // A step of 0 keeps elapsed at 0, and 0 + 3000 never exceeds 3001, so only an answer or the
    // module's exit ends this wait. The ping value has no effect here.
    if (timeout < 0) return {kEndlessInterval, 0, kEndlessInterval + 1};
    return {timeout, timeout, timeout};
}

// The first non-zero answer within the wait, else 0. onPause runs before
// the first pause, onEnd after the last.
template <typename Begin, typename End>
s16 Wait(s32 timeout, s32 ping, Begin onFirstPause, End onEnd) {
    s16 r = static_cast<s16>(SMILIsDataManagerReady());
    // A timeout of 0 means a single question with no pause, and neither callback runs.
    if (r != 0 || timeout == 0) return r;
    const WaitPlan p = Plan(timeout, ping);
    onFirstPause();
    s64 elapsed = 0;
    while (true) {
        VNCmdModExitListenerPause(p.interval);
        r = static_cast<s16>(SMILIsDataManagerReady());
        // The question is repeated before the exit check, so an answer that arrived during the
        // last pause is still returned.
        if (r != 0 || VNCmdIsModuleExiting()) break;
        // The sum is kept in 64 bits, so a timeout near the s32 limit cannot overflow it.
        elapsed += p.step;
        if (elapsed + p.interval > p.timeout) break;
    }
    onEnd();
    return r;
}

}  // namespace

s16 VTModIsDataManagerReady(s32 timeoutMsecs, s32 pingMsecs) {
    return Wait(timeoutMsecs, pingMsecs, [] {}, [] {});
}

s32 VNCmdIsDataManagerReady(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    const s32 timeout = vantest::ParamS32(numNVPair, ppNVPair, "smiltimeout", 0);
    const s32 ping = vantest::ParamS32(numNVPair, ppNVPair, "smilping", 0);
    const s16 r = Wait(
        timeout, ping, [pCtl] { VNCmdErrf(pCtl, "Trying to connect to Data Manager..."); },
        [pCtl] { VNCmdErrf(pCtl, "\n"); });
    // Wait stops at any non-zero answer, but only 1 counts as connected here. Without smiltimeout
    // the manager is asked just once.
    if (r == 1) return SM_STATUS_SUCCESS;
    VNCmdErrf(pCtl, "Failed to connect to Data Manager, try later\n");
    return kNotReady;
}

s32 ProcHelpRequest_ValidateInput_CheckDataManager(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                                   const VNCmdHelpRecord* pHelp, s32* pStatus) {
    s32 status = 0;
    if (pHelp == nullptr || !vantest::Preamble(pCtl, numNVPair, ppNVPair, *pHelp, &status)) {
        // A null pHelp is a bad parameter; otherwise the status is the one Preamble set, which is
        // success when help was printed. The return value 0 tells the caller to stop in either
        // case.
        if (pStatus != nullptr) *pStatus = pHelp == nullptr ? SM_STATUS_BAD_PARAMETER : status;
        return 0;
    }
    status = VNCmdIsDataManagerReady(pCtl, numNVPair, ppNVPair);
    if (pStatus != nullptr) *pStatus = status;
    return status == SM_STATUS_SUCCESS ? 1 : 0;
}

u32 VTVerboseMask(s32 verbose) {
    // Each level from 2 to 4 adds the next higher bit to 0x100. Other values, such as 0, 1 or 5,
    // give 0x100 alone.
    switch (verbose) {
    case 2: return 0x300;
    case 3: return 0x700;
    case 4: return 0xF00;
    default: return 0x100;
    }
}

// ---- preamble and parameters ----

namespace vantest {

bool Preamble(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord& help, s32* pStatus) {
    // Help comes first, so a help request ends with success before its parameters are validated.
    // When the result is true, *pStatus has not been written.
    if (VNCmdPrintHelpCmdParamList(pCtl, &help)) {
        *pStatus = SM_STATUS_SUCCESS;
        return false;
    }
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &help)) {
        *pStatus = SM_STATUS_BAD_PARAMETER;
        return false;
    }
    return true;
}

s32 ParamS32(s32 n, astring** pp, const char* name, s32 dflt) {
    s32 v = 0;
    u32 size = sizeof v;
    // A missing value and a malformed one both yield dflt; callers that must tell them apart need
    // a function that returns the status.
    return SMNVPUTF8ToTypeValue(n, pp, name, TRUE, &v, &size, SM_VT_S32) == SM_STATUS_SUCCESS ? v : dflt;
}

s32 ParamU32(s32 n, astring** pp, const char* name, u32* pValue, u32 type) {
    u32 v = 0, size = sizeof v;
    const s32 st = SMNVPUTF8ToTypeValue(n, pp, name, TRUE, &v, &size, type);
    // *pValue changes only on success, so a caller can put its default there beforehand.
    if (st == SM_STATUS_SUCCESS) *pValue = v;
    return st;
}

s32 ParamU16(s32 n, astring** pp, const char* name, u16* pValue, u32 type) {
    u16 v = 0;
    u32 size = sizeof v;
    const s32 st = SMNVPUTF8ToTypeValue(n, pp, name, TRUE, &v, &size, type);
    if (st == SM_STATUS_SUCCESS) *pValue = v;
    return st;
}

bool ParamBool(s32 n, astring** pp, const char* name, bool dflt) {
    booln v = 0;
    u32 size = sizeof v;
    if (SMNVPUTF8ToTypeValue(n, pp, name, TRUE, &v, &size, SM_VT_BOOLN) != SM_STATUS_SUCCESS) return dflt;
    return v != 0;
}

s32 ParamOID(s32 n, astring** pp, const char* name, u32* pOID) {
    // The hexadecimal reading wins whenever it succeeds; the any-base reading is tried only for a
    // value that is present but was refused. A missing parameter returns at once.
    const s32 st = ParamU32(n, pp, name, pOID, SM_VT_U32 | SM_VT_MOD_HEX);
    if (st == SM_STATUS_SUCCESS || st == SM_STATUS_NVP_NOT_FOUND) return st;
    return ParamU32(n, pp, name, pOID, SM_VT_U32 | SM_VT_MOD_ANYBASE);
}

s32 ParamObjType(s32 n, astring** pp, const char* name, u16* pType) {
    const s32 st = ParamU16(n, pp, name, pType, SM_VT_U16 | SM_VT_MOD_HEX);
    if (st == SM_STATUS_SUCCESS || st == SM_STATUS_NVP_NOT_FOUND) return st;
    return ParamU16(n, pp, name, pType, SM_VT_U16 | SM_VT_MOD_ANYBASE);
}

// ---- objects and lists ----

namespace {

u32 Get32(const void* p, size_t at) {
    u32 v;
    // Copying the bytes allows an offset that is not aligned for u32. The value is in host byte
    // order, and the caller must make sure four bytes are readable there.
    std::memcpy(&v, static_cast<const char*>(p) + at, sizeof v);
    return v;
}

}  // namespace

bool DMHeader(const void* pObj, DMObjHeader* pHeader) {
    if (pObj == nullptr) return false;
    const u32 size = Get32(pObj, 0);
    // The size is checked before the other fields are read, and *pHeader stays untouched when it
    // is out of range.
    if (size < SMIL_OBJ_HEADER_SIZE || size > kMaxObjectSize) return false;
    // The 16-bit field is put together low byte first on any host: bytes 0x34, 0x12 at offsets 8
    // and 9 give 0x1234.
    const auto* b = static_cast<const unsigned char*>(pObj);
    *pHeader = {size, Get32(pObj, 4), static_cast<u16>(b[8] | b[9] << 8), b[10], b[11], b[12]};
    return true;
}

bool DMOIDList(const void* pList, std::vector<u32>& oids) {
    oids.clear();
    if (pList == nullptr) return false;
    const u32 count = Get32(pList, 0);
    // The list is a u32 count followed by that many u32 values. Bounding the count before the
    // resize keeps a corrupt one from asking for a huge allocation; oids is then left empty.
    if (count > kMaxOIDListCount) return false;
    oids.resize(count);
    // For an empty vector data() may be null, which memcpy must not be given even for a length of
    // 0.
    if (count != 0) std::memcpy(oids.data(), static_cast<const char*>(pList) + sizeof(u32), count * sizeof(u32));
    return true;
}

bool DMOIDListHas(const std::vector<u32>& oids, u32 oid) {
    for (const u32 o : oids)
        if (o == oid) return true;
    return false;
}

std::string HexDumpText(const void* pData, u32 length, u32 lineRoom) {
    // Room for one text line per 16 bytes begun, plus one spare: 20 bytes with a lineRoom of 80
    // give 2 * 80 + 80 = 240.
    u32 size = ((length + 15) / 16) * lineRoom + lineRoom;
    std::vector<char> text(size);
    s32 st = SMXLTTypeValueToUTF8(pData, length, text.data(), &size, SM_VT_BINARY_HEXDUMP);
    // On an overrun size holds the room the library asks for, and the conversion is repeated once
    // with it.
    if (st == SM_STATUS_DATA_OVERRUN) {
        text.resize(size);
        st = SMXLTTypeValueToUTF8(pData, length, text.data(), &size, SM_VT_BINARY_HEXDUMP);
    }
    if (st != SM_STATUS_SUCCESS || text.empty()) return {};
    std::string out(text.data(), strnlen(text.data(), text.size()));
    // Removes the '\r' of each "\r\n" pair; a '\r' standing alone stays.
    for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.erase(at, 1);
    return out;
}

}  // namespace vantest

// ---- placeholders ----

s32 CMDDirList(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdParamRow kRows[] = {{"startdir", SM_VT_ASTRING, "start list from absolute path DIR"}};
    static const VNCmdHelpRecord kHelp =
        vantest::Help("Tests text tree viewing using directory list", nullptr, kRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, numNVPair, ppNVPair, kHelp, &status)) return status;
    VNCmdErrf(pCtl, "CMDDirList: not implemented yet\n");
    return VNCMD_STATUS_FAILURE;
}
