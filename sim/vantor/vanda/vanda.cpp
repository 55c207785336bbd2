// libvanda stand-in: converts objects to XML and to self-describing
// binaries. The XML is made from the object's bytes alone, so that a second
// conversion gives the same text, unless area vantor_vanda says "vary"
// (kivctl vantor vanda vary on): then every call carries its own number.
// Name spaces exist for the OIDs of the data manager's model. Calls are
// logged (face vanda) and a rule's status=HEX answers first.
#pragma GCC visibility push(default)
#include "vanda.h"
#pragma GCC visibility pop

#include <atomic>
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

std::atomic<unsigned> gCallNumber{0};

// The rule's status for the call, or 0; whether XML should vary.
s32 Call(const char* op, bool* pVary = nullptr) {
    s32 status = 0;
    {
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
    for (const char* p = pName; p != nullptr && *p != '\0' && n.size() < 64; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.')
            n += c;
    }
    if (n.empty() || (n[0] >= '0' && n[0] <= '9') || n[0] == '-' || n[0] == '.') n = "object" + n;
    return n;
}

s32 ToXml(const void* pData, u32 len, const std::string& name, SMXGBuf* pXml, SMXGBuf* pAttr, bool vary) {
    if ((pData == nullptr && len != 0) || pXml == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const unsigned char*>(pData);
    u32 sum = 0;
    for (u32 i = 0; i < len; ++i) sum = sum * 31 + b[i];
    // The caller's attribute buffer is scratch room for the library.
    SMXGBuf* attr = pAttr != nullptr ? pAttr : SMXGBufAlloc(64, TRUE);
    if (attr == nullptr || SMXGBufReAllocContent(attr, 64) != 0) {
        if (attr != pAttr) SMXGBufFree(attr);
        return SM_STATUS_NO_MEMORY;
    }
    const SMXGValOpts hex{SM_VT_MOD_HEX, 0};
    s32 st = SMXGBufCatAttribute(attr, "size", &len, sizeof len, SM_VT_U32, nullptr);
    if (st == 0) st = SMXGBufCatAttribute(attr, "sum", &sum, sizeof sum, SM_VT_U32, &hex);
    if (st == 0 && vary) {
        const u32 n = ++gCallNumber;
        st = SMXGBufCatAttribute(attr, "call", &n, sizeof n, SM_VT_U32, nullptr);
    }
    if (st == 0) st = SMXGBufCatBeginNode(pXml, name.c_str(), attr);
    if (attr != pAttr) SMXGBufFree(attr);
    if (st != 0) return st;
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (u32 i = 0; i < len; ++i) (text += kHex[b[i] >> 4]) += kHex[b[i] & 15];
    st = SMXGBufCatText(pXml, text.c_str(), static_cast<u32>(text.size()));
    return st != 0 ? st : SMXGBufCatEndNode(pXml, name.c_str());
}

// A binary of one u32 field (id 1): the data's length.
s32 ToSdo(u32 len, void* pOut, u32* pOutSize) {
    if (pOutSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    unsigned char b[SM_SDOB_HEADER_SIZE + SM_SDOB_ENTRY_SIZE + 4] = {};
    auto put32 = [&b](size_t at, u32 v) { std::memcpy(b + at, &v, 4); };
    put32(0, SM_SDOB_SIGNATURE);
    put32(4, sizeof b);
    b[8] = 1;
    b[12] = 1;
    b[14] = SM_VT_U32 + 1;  // field type codes count from 1 (booln)
    put32(16, 4);
    put32(20, SM_SDOB_HEADER_SIZE + SM_SDOB_ENTRY_SIZE);
    put32(24, len);
    if (pOut == nullptr || *pOutSize < sizeof b) {
        *pOutSize = sizeof b;
        return SM_STATUS_DATA_OVERRUN;
    }
    std::memcpy(pOut, b, sizeof b);
    *pOutSize = sizeof b;
    return 0;
}

}  // namespace

extern "C" {

s32 NDXchangeCObjToSDO(const void* pData, u32 dataLen, const astring* pName, const NDXMapRecord* pMap, void* pOut,
                       u32* pOutSize) {
    (void)pName;
    (void)pMap;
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
    return ToXml(pData, dataLen, "type" + std::to_string(objType), pXmlBuf, pAttrBuf, vary);
}

s32 NDXchangeDOHToXML(const void* pObj, u32 objSize, u32 reserved1, u32 reserved2, SMXGBuf* pXmlBuf,
                      SMXGBuf* pAttrBuf) {
    (void)reserved1;
    (void)reserved2;
    bool vary = false;
    if (const s32 st = Call("NDXchangeDOHToXML", &vary); st != 0) return st;
    if (pObj == nullptr || objSize < vantorsim::dm::kHeaderSize) return SM_STATUS_BAD_PARAMETER;
    const auto* body = static_cast<const unsigned char*>(pObj) + vantorsim::dm::kHeaderSize;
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
        known = vantorsim::dm::Find(vantorsim::dm::Load(), oid) != nullptr;
    }
    kivsim::LogRequest("vanda", "NDXchangeOIDToONS", {{"oid", std::to_string(oid)}}, known ? 0 : SM_STATUS_NOT_FOUND);
    if (!known) return nullptr;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "kivsim.dm.0x%08X", oid);
    auto* ns = static_cast<NDXNamespace*>(std::calloc(1, sizeof(NDXNamespace)));
    if (ns == nullptr) return nullptr;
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
    if (std::sscanf(pNamespace, "kivsim.dm.0x%8X%c", &v, &tail) != 1) return SM_STATUS_NOT_FOUND;
    *pOID = v;
    return 0;
}

}  // extern "C"
