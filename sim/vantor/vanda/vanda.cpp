// libvanda stand-in: converts objects to XML and to self-describing
// binaries. The XML is made from the object's bytes alone, so that a second
// conversion gives the same text, unless area vantor_vanda says "vary"
// (kivctl vantor vanda vary on): then every call carries its own number.
// Name spaces exist for the OIDs of the data manager's model. Calls are
// logged (face vanda) and a rule's status=HEX answers first.
//
// As the data accessor "vanda", vanda_sendCmd answers a get request with one
// element per key of the area (machineID, systemIDExt, ObjCount, SMStatus
// and whatever was set), in key order; a request whose luacmd begins with
// "set" keeps its other name=value words as elements and answers with
// SMStatus alone. A rule on vanda_sendCmd answers with no XML.
#pragma GCC visibility push(default)
#include "vanda.h"
#pragma GCC visibility pop

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dmmodel.hpp"
#include "simstate.hpp"
#include "vantorarea.hpp"
#include "vantorcall.hpp"

namespace {

// Turns raw object bytes into XML or a small binary, maps OIDs to name space texts and back, and
// answers word-list requests from a stored area. The conversion functions first pass through Call,
// which takes a fault rule's status and logs the call, and go on to ToXml or ToSdo only when that
// status is 0. Requests go through vanda_sendCmd, which holds the state lock while Answer reads or
// updates the area. Returned texts and name spaces are heap blocks that the caller hands back to
// the matching free function.
std::atomic<unsigned> gCallNumber{0};

// The rule's status for the call, or 0; whether XML should vary.
s32 Call(const char* op, bool* pVary = nullptr) {
    s32 status = 0;
    {
        // The lock covers the rule and the area only; the call is logged after it is released.
        kivsim::StateLock lock;
        if (const auto fault = vantorsim::TakeFaultStatus(op, {})) status = *fault;
        if (pVary != nullptr) *pVary = vantorsim::Flag(vantorsim::LoadArea(vantorsim::VandaArea()), "vary");
    }
    kivsim::LogRequest("vanda", op, {}, status);
    return status;
}

// A node name made of the record's name: letters, digits, '_', '-', '.'.
std::string NodeName(const astring* pName) {
    std::string n;
    // Other characters are dropped, not replaced, and the scan stops once 64 have been kept.
    for (const char* p = pName; p != nullptr && *p != '\0' && n.size() < 64; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.')
            n += c;
    }
    // A name may not start with a digit, '-' or '.', nor be empty: "3 disk!" is reduced to "3disk"
    // and becomes "object3disk", and a null name becomes "object".
    if (n.empty() || (n[0] >= '0' && n[0] <= '9') || n[0] == '-' || n[0] == '.') n = "object" + n;
    return n;
}

// Writes one node with the attributes size and sum and the bytes as hex text. For the bytes 01 02,
// size is 2, sum is 1 * 31 + 2 = 33, written in hex, and the text is 0102. The sum wraps modulo
// 2^32, and null data is accepted when len is 0.
s32 ToXml(const void* pData, u32 len, const std::string& name, SMXGBuf* pXml, SMXGBuf* pAttr, bool vary) {
    if ((pData == nullptr && len != 0) || pXml == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const unsigned char*>(pData);
    u32 sum = 0;
    for (u32 i = 0; i < len; ++i) sum = sum * 31 + b[i];
    // The caller's attribute buffer is scratch room for the library.
    SMXGBuf* attr = pAttr != nullptr ? pAttr : SMXGBufAlloc(64, TRUE);
    // Emptying the buffer keeps attributes of an earlier conversion out of this node; whatever the
    // caller had in it is lost.
    if (attr == nullptr || SMXGBufReAllocContent(attr, 64) != 0) {
        // Only a buffer allocated here is freed; the caller keeps its own. SMXGBufFree accepts the
        // null of a failed allocation.
        if (attr != pAttr) SMXGBufFree(attr);
        return SM_STATUS_NO_MEMORY;
    }
    const SMXGValOpts hex{SM_VT_MOD_HEX, 0};
    s32 st = SMXGBufCatAttribute(attr, "size", &len, sizeof len, SM_VT_U32, nullptr);
    if (st == 0) st = SMXGBufCatAttribute(attr, "sum", &sum, sizeof sum, SM_VT_U32, &hex);
    if (st == 0 && vary) {
        // The atomic increment gives concurrent calls different numbers; the first is 1.
        const u32 n = ++gCallNumber;
        st = SMXGBufCatAttribute(attr, "call", &n, sizeof n, SM_VT_U32, nullptr);
    }
    if (st == 0) st = SMXGBufCatBeginNode(pXml, name.c_str(), attr);
    // The begin node has copied the attribute text by now, so the scratch buffer can go on success
    // and on failure alike.
    if (attr != pAttr) SMXGBufFree(attr);
    if (st != 0) return st;
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    // High half first, so the byte 0xA5 gives "A5". Hex digits need no escaping, which
    // SMXGBufCatText would not do.
    for (u32 i = 0; i < len; ++i) (text += kHex[b[i] >> 4]) += kHex[b[i] & 15];
    st = SMXGBufCatText(pXml, text.c_str(), static_cast<u32>(text.size()));
    return st != 0 ? st : SMXGBufCatEndNode(pXml, name.c_str());
}

// A binary of one u32 field (id 1): the data's length.
s32 ToSdo(u32 len, void* pOut, u32* pOutSize) {
    if (pOutSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    // Zeroed, so the bytes not set below are 0 in the output.
    unsigned char b[SM_SDOB_HEADER_SIZE + SM_SDOB_ENTRY_SIZE + 4] = {};
    // Copies in the machine's own byte order; memcpy avoids any need for alignment.
    auto put32 = [&b](size_t at, u32 v) { std::memcpy(b + at, &v, 4); };
    put32(0, SM_SDOB_SIGNATURE);
    put32(4, sizeof b);
    b[8] = 1;
    b[12] = 1;
    b[14] = SM_VT_U32 + 1;  // field type codes count from 1 (booln)
    put32(16, 4);
    // The field's data begins right behind the header and its single entry.
    put32(20, SM_SDOB_HEADER_SIZE + SM_SDOB_ENTRY_SIZE);
    put32(24, len);
    // pOutSize is the room on entry and the needed size on return. A null pOut serves as a size
    // query and gets DATA_OVERRUN, with nothing written to the output.
    if (pOut == nullptr || *pOutSize < sizeof b) {
        *pOutSize = sizeof b;
        return SM_STATUS_DATA_OVERRUN;
    }
    std::memcpy(pOut, b, sizeof b);
    *pOutSize = sizeof b;
    return 0;
}


// ---- the data accessor ----

bool ElementName(std::string_view n) {
    // Accepts the same characters as NodeName, but refuses a bad name instead of repairing it.
    if (n.empty() || n.size() > 64) return false;
    for (const char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

bool ElementText(std::string_view v) {
    if (v.size() > 255) return false;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and be
    // refused as control characters.
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') return false;
    return true;
}

// Only the word is lowered, so name must be given in lower case: "LuaCmd=get" matches "luacmd". An
// empty value still matches.
bool IsWord(std::string_view word, std::string_view name) {
    if (word.size() <= name.size() || word[name.size()] != '=') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != name[i]) return false;
    return true;
}

// The words a set request keeps: all but the request's own.
bool RequestWord(std::string_view w) {
    return IsWord(w, "luausrinfo") || IsWord(w, "luausrmask") || IsWord(w, "luacmd") || IsWord(w, "ons");
}

// The caller must hold the state lock, since the area is loaded, changed and saved here as one
// step. pStatus is written only when a set request fails.
std::string Answer(s32 count, astring** words, s32* pStatus) {
    std::string cmd;
    // The 7 skips "luacmd=". If the word occurs more than once, the last one counts.
    for (s32 i = 0; i < count; ++i)
        if (words[i] != nullptr && IsWord(words[i], "luacmd")) cmd = words[i] + 7;
    const bool set = cmd.size() >= 3 && (cmd.compare(0, 3, "set") == 0 || cmd.compare(0, 3, "Set") == 0);
    const vantorsim::AreaDef& def = vantorsim::VandaArea();
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    const std::string status = values["SMStatus"];
    if (!set) {
        std::string xml;
        // Values go out unescaped; ElementText keeps '<', '>' and '&' out of what a set request
        // stores.
        for (const auto& [k, v] : values)
            if (k != "vary") xml += "<" + k + ">" + v + "</" + k + ">";
        return xml;
    }
    // While the area's status is not "0", a set request changes nothing and gets that status back.
    if (status != "0") {
        *pStatus = 1;
        return "<SMStatus>" + status + "</SMStatus>";
    }
    // Changes gather in a copy that is saved only after every word has passed, so one bad word
    // leaves the stored area untouched.
    vantorsim::AreaValues kept = values;
    for (s32 i = 0; i < count; ++i) {
        const std::string_view w = words[i] != nullptr ? words[i] : "";
        if (RequestWord(w)) continue;
        const size_t eq = w.find('=');
        const std::string_view name = w.substr(0, eq);
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a". The test for npos is needed
        // because npos + 1 would wrap to 0 and take the whole word as the value.
        const std::string_view value = eq == std::string_view::npos ? "" : w.substr(eq + 1);
        if (eq == std::string_view::npos || !ElementName(name) || name == "vary" || !ElementText(value)) {
            *pStatus = SM_STATUS_BAD_PARAMETER;
            return "<SMStatus>271</SMStatus>";
        }
        kept[std::string(name)] = std::string(value);
    }
    if (!vantorsim::SaveArea(def, kept)) {
        *pStatus = SM_STATUS_FILE_IO_ERROR;
        return "<SMStatus>9</SMStatus>";
    }
    return "<SMStatus>0</SMStatus>";
}

}  // namespace

extern "C" {

astring* vanda_sendCmd(s32 numNVPair, astring** ppNVPair) {
    constexpr s32 kMaxWords = 64;
    if (numNVPair < 0 || numNVPair > kMaxWords || (numNVPair > 0 && ppNVPair == nullptr)) return nullptr;
    std::vector<std::pair<std::string, std::string>> logged;
    // Built before the lock is taken because both the fault rules and the log receive it; a null
    // word is recorded as empty.
    for (s32 i = 0; i < numNVPair; ++i)
        logged.emplace_back("word" + std::to_string(i), ppNVPair[i] != nullptr ? ppNVPair[i] : "");
    std::string xml;
    s32 status = 0;
    bool answered = true;
    {
        kivsim::StateLock lock;
        if (const auto fault = vantorsim::TakeFaultStatus("vanda_sendCmd", logged)) {
            status = *fault;
            answered = false;
        } else {
            xml = Answer(numNVPair, ppNVPair, &status);
        }
    }
    kivsim::LogRequest("vanda", "vanda_sendCmd", logged, status);
    // Only a fault rule ends here. A refused set request still returns its SMStatus element.
    if (!answered) return nullptr;
    // Allocated with malloc to match the free in vanda_freeData; the extra byte carries the
    // terminator.
    auto* text = static_cast<astring*>(std::malloc(xml.size() + 1));
    if (text != nullptr) std::memcpy(text, xml.c_str(), xml.size() + 1);
    return text;
}

void vanda_freeData(astring* pData) { std::free(pData); }



s32 NDXchangeCObjToSDO(const void* pData, u32 dataLen, const astring* pName, const NDXMapRecord* pMap, void* pOut,
                       u32* pOutSize) {
    (void)pName;
    (void)pMap;
    // The rule answers before the arguments are checked, so calls with bad arguments are logged
    // too, with the rule's status and not the conversion's result.
    if (const s32 st = Call("NDXchangeCObjToSDO"); st != 0) return st;
    return pData == nullptr ? SM_STATUS_BAD_PARAMETER : ToSdo(dataLen, pOut, pOutSize);
}

s32 NDXchangeCObjTypedToSDO(const void* pData, u32 dataLen, u16 objType, const NDXMapRecord* pMap, void* pOut,
                            u32* pOutSize) {
    (void)objType;
    (void)pMap;
    if (const s32 st = Call("NDXchangeCObjTypedToSDO"); st != 0) return st;
    return pData == nullptr ? SM_STATUS_BAD_PARAMETER : ToSdo(dataLen, pOut, pOutSize);
}

s32 NDXchangeDOHToSDO(const void* pObj, u32 objSize, void* pOut, u32* pOutSize) {
    if (const s32 st = Call("NDXchangeDOHToSDO"); st != 0) return st;
    return pObj == nullptr ? SM_STATUS_BAD_PARAMETER : ToSdo(objSize, pOut, pOutSize);
}

s32 NDXchangeCObjToXML(const void* pData, u32 dataLen, const astring* pName, const NDXMapRecord* pMap,
                       SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf) {
    (void)pMap;
    bool vary = false;
    if (const s32 st = Call("NDXchangeCObjToXML", &vary); st != 0) return st;
    return ToXml(pData, dataLen, NodeName(pName), pXmlBuf, pAttrBuf, vary);
}

s32 NDXchangeCObjTypedToXML(const void* pData, u32 dataLen, u16 objType, const NDXMapRecord* pMap,
                            SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf) {
    (void)pMap;
    bool vary = false;
    if (const s32 st = Call("NDXchangeCObjTypedToXML", &vary); st != 0) return st;
    // The prefix makes this a valid name without NodeName: object type 33 becomes "type33".
    return ToXml(pData, dataLen, "type" + std::to_string(objType), pXmlBuf, pAttrBuf, vary);
}

s32 NDXchangeDOHToXML(const void* pObj, u32 objSize, u32 reserved1, u32 reserved2, SMXGBuf* pXmlBuf,
                      SMXGBuf* pAttrBuf) {
    (void)reserved1;
    (void)reserved2;
    bool vary = false;
    if (const s32 st = Call("NDXchangeDOHToXML", &vary); st != 0) return st;
    // The size test keeps the subtraction below from wrapping. An object of exactly the header's
    // size gives an empty body node.
    if (pObj == nullptr || objSize < vantorsim::dm::kHeaderSize) return SM_STATUS_BAD_PARAMETER;
    const auto* body = static_cast<const unsigned char*>(pObj) + vantorsim::dm::kHeaderSize;
    // Size and sum cover the body alone, whereas NDXchangeDOHToSDO records the size with the
    // header.
    return ToXml(body, static_cast<u32>(objSize - vantorsim::dm::kHeaderSize), "body", pXmlBuf, pAttrBuf, vary);
}

s32 NDXchangeSDOToXML(const void* pSDO, u32 sdoSize, SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf) {
    bool vary = false;
    if (const s32 st = Call("NDXchangeSDOToXML", &vary); st != 0) return st;
    return ToXml(pSDO, sdoSize, "sdo", pXmlBuf, pAttrBuf, vary);
}

void NDXNamespaceFree(NDXNamespace* pNamespace) {
    if (pNamespace == nullptr) return;
    std::free(pNamespace->pText);
    std::free(pNamespace);
}

NDXNamespace* NDXchangeOIDToONS(u32 oid) {
    bool known = false;
    {
        kivsim::StateLock lock;
        // Only the outcome of the search is kept, so no pointer into the model is used after the
        // lock is released.
        known = vantorsim::dm::Find(vantorsim::dm::Load(), oid) != nullptr;
    }
    kivsim::LogRequest("vanda", "NDXchangeOIDToONS", {{"oid", std::to_string(oid)}}, known ? 0 : SM_STATUS_NOT_FOUND);
    if (!known) return nullptr;
    char text[32];
    // Zero-padded to eight digits, so OID 0x12 gives "kivsim.dm.0x00000012", 20 characters, which
    // fits the array.
    const int n = std::snprintf(text, sizeof text, "kivsim.dm.0x%08X", oid);
    auto* ns = static_cast<NDXNamespace*>(std::calloc(1, sizeof(NDXNamespace)));
    if (ns == nullptr) return nullptr;
    // The zeroed extra byte is the terminator; the copy below brings only the n characters, and
    // length leaves it out.
    ns->pText = static_cast<astring*>(std::calloc(static_cast<size_t>(n) + 1, 1));
    if (ns->pText == nullptr) {
        std::free(ns);
        return nullptr;
    }
    std::memcpy(ns->pText, text, static_cast<size_t>(n));
    ns->length = static_cast<u32>(n);
    return ns;
}

s32 NDXchangeONSToOID(const astring* pNamespace, u32* pOID) {
    if (pNamespace == nullptr || pOID == nullptr) return SM_STATUS_BAD_PARAMETER;
    unsigned v = 0;
    char tail = 0;
    // The trailing %c detects leftovers: the result is 1 only if nothing follows the number, and 2
    // if a character does. The OID is not looked up in the model.
    if (std::sscanf(pNamespace, "kivsim.dm.0x%8X%c", &v, &tail) != 1) return SM_STATUS_NOT_FOUND;
    *pOID = v;
    return 0;
}

}  // extern "C"
