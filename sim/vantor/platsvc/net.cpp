// Network calls: the host name, DNS suffix and addresses of area vantor_net
// (kivctl vantor net), and the address conversions. Nothing goes on the
// network.
#include <arpa/inet.h>

#include <string>
#include <vector>

#include "internal.hpp"
#include "simstate.hpp"
#include "vantorarea.hpp"

namespace {

// Answers questions about the host's name, DNS suffix and addresses from stored settings, and
// converts addresses between bytes and text. Each query checks its arguments first, then has Load
// fill a NetInfo, so a call refused for its arguments is not logged and meets no fault rule. The
// results are copied to the caller after Load has returned and its lock is gone. The list calls
// take the caller's room in *pCount and give back the number of entries there are. The conversions
// use neither the lock nor the settings.
struct NetInfo {
    std::string hostName;
    std::string dnsSuffix;
    std::vector<std::pair<u16, std::string>> addrs;  // family, text
};

// The buffer holds the longer form, 16 bytes for IPv6. 0 means the text is neither kind of
// address.
u16 FamilyOf(const std::string& text) {
    unsigned char buf[16];
    if (inet_pton(AF_INET, text.c_str(), buf) == 1) return SM_INET_FAMILY_IPV4;
    if (inet_pton(AF_INET6, text.c_str(), buf) == 1) return SM_INET_FAMILY_IPV6;
    return 0;
}

// The area, read under the state lock; the call is logged and a fault rule
// answers first.
s32 Load(const char* op, NetInfo& info) {
    // Held until return, so the logged call and the values read belong to one locked step.
    kivsim::StateLock lock;
    const s32 st = platsvc::SimCall("platsvc", op, {});
    if (st != SM_STATUS_SUCCESS) return st;
    const vantorsim::AreaValues v = vantorsim::LoadArea(vantorsim::NetArea());
    info.hostName = v.at("hostname");
    info.dnsSuffix = v.at("dnssuffix");
    std::string_view rest = v.at("addrs");
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item(platsvc::Trim(rest.substr(0, comma)));
        // Blank items and text that is no address are dropped without an error.
        if (const u16 f = FamilyOf(item)) info.addrs.emplace_back(f, item);
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing off and
        // the last item would repeat forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return SM_STATUS_SUCCESS;
}

// -1 also covers SM_INET_FAMILY_UNSPEC, so the conversions refuse it although the list call
// accepts it.
int AfOf(u16 family) { return family == SM_INET_FAMILY_IPV4 ? AF_INET : family == SM_INET_FAMILY_IPV6 ? AF_INET6 : -1; }
u32 LenOf(u16 family) { return family == SM_INET_FAMILY_IPV4 ? 4 : family == SM_INET_FAMILY_IPV6 ? 16 : 0; }

}  // namespace

extern "C" {

s32 SMGetInetAddrStrList(u16 family, u32* pCount, SMInetAddrStrEntry* pEntries) {
    if (pCount == nullptr || family > SM_INET_FAMILY_IPV6) return SM_STATUS_BAD_PARAMETER;
    NetInfo info;
    if (const s32 st = Load("SMGetInetAddrStrList", info); st != SM_STATUS_SUCCESS) return st;
    // Points into info.addrs, which must not change while this list is in use.
    std::vector<const std::pair<u16, std::string>*> wanted;
    for (const auto& a : info.addrs)
        if (family == SM_INET_FAMILY_UNSPEC || a.first == family) wanted.push_back(&a);
    // With three matches and room for two, *pCount becomes 3 and no entry is written. A null
    // pEntries asks for the count and gets this status even when nothing matches.
    if (pEntries == nullptr || *pCount < wanted.size()) {
        *pCount = static_cast<u32>(wanted.size());
        return SM_STATUS_DATA_OVERRUN;
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        SMInetAddrStrEntry& e = pEntries[i];
        e.family = wanted[i]->first;
        e.reserved = 0;
        // Clearing first and copying at most size - 1 bytes leaves a NUL at the end, even of a
        // text that had to be cut.
        std::memset(e.addr, 0, sizeof e.addr);
        std::memcpy(e.addr, wanted[i]->second.c_str(), std::min(wanted[i]->second.size(), sizeof e.addr - 1));
    }
    *pCount = static_cast<u32>(wanted.size());
    return SM_STATUS_SUCCESS;
}

s32 SMGetIPAddrStrList(const astring* pHostName, u32* pCount, astring (*pEntries)[SM_IP_ADDR_STR_SIZE]) {
    if (pHostName == nullptr || pCount == nullptr) return SM_STATUS_BAD_PARAMETER;
    NetInfo info;
    if (const s32 st = Load("SMGetIPAddrStrList", info); st != SM_STATUS_SUCCESS) return st;
    // Only this host is known: its own name in any case, or "localhost" in exactly this spelling.
    // Both give the same stored IPv4 list.
    if (!platsvc::EqualNoCase(pHostName, info.hostName) && std::string_view(pHostName) != "localhost")
        return SM_STATUS_NOT_FOUND;
    std::vector<std::string> v4;
    for (const auto& a : info.addrs)
        if (a.first == SM_INET_FAMILY_IPV4) v4.push_back(a.second);
    if (pEntries == nullptr || *pCount < v4.size()) {
        *pCount = static_cast<u32>(v4.size());
        return SM_STATUS_DATA_OVERRUN;
    }
    for (size_t i = 0; i < v4.size(); ++i) {
        std::memset(pEntries[i], 0, SM_IP_ADDR_STR_SIZE);
        std::memcpy(pEntries[i], v4[i].c_str(), std::min<size_t>(v4[i].size(), SM_IP_ADDR_STR_SIZE - 1));
    }
    *pCount = static_cast<u32>(v4.size());
    return SM_STATUS_SUCCESS;
}

s32 SMInetAddrNetworkToUTF8(u16 family, const void* pAddr, u32 addrLen, astring* pUTF8, u32* pUTF8Size) {
    const int af = AfOf(family);
    // inet_ntop is not told the length and reads 4 or 16 bytes by family, so addrLen must match
    // exactly.
    if (af < 0 || pAddr == nullptr || pUTF8Size == nullptr || addrLen != LenOf(family)) return SM_STATUS_BAD_PARAMETER;
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(af, pAddr, text, sizeof text) == nullptr) return SM_STATUS_BAD_PARAMETER;
    return platsvc::CopyOutText(text, pUTF8, pUTF8Size);
}

s32 SMInetAddrUTF8ToNetwork(u16 family, const astring* pUTF8, void* pAddr, u32* pAddrSize) {
    const int af = AfOf(family);
    if (af < 0 || pUTF8 == nullptr || pAddrSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    // Parsed into a local first, so text that is no address leaves the caller's buffer as it was.
    unsigned char bytes[16];
    if (inet_pton(af, pUTF8, bytes) != 1) return SM_STATUS_BAD_PARAMETER;
    return platsvc::CopyOut(bytes, LenOf(family), pAddr, pAddrSize);
}

s32 SMIPAddrNetworkToASCII(u32 addr, astring* pASCII, u32* pASCIISize) {
    if (pASCIISize == nullptr) return SM_STATUS_BAD_PARAMETER;
    char text[INET_ADDRSTRLEN] = {};
    // Reads addr's bytes as they lie in memory, that is in network order: on a little-endian
    // machine the value 0x04030201 prints with 1 first.
    if (inet_ntop(AF_INET, &addr, text, sizeof text) == nullptr) return SM_STATUS_BAD_PARAMETER;
    return platsvc::CopyOutText(text, pASCII, pASCIISize);
}

// No size is passed, so pAddr4 must have room for 4 bytes.
s32 SMIPAddrASCIIToNetwork(const astring* pASCII, void* pAddr4) {
    if (pASCII == nullptr || pAddr4 == nullptr) return SM_STATUS_BAD_PARAMETER;
    return inet_pton(AF_INET, pASCII, pAddr4) == 1 ? SM_STATUS_SUCCESS : SM_STATUS_BAD_PARAMETER;
}

s32 SMGetDNSSuffixName(astring* pSuffix, u32* pSuffixSize) {
    if (pSuffixSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    NetInfo info;
    if (const s32 st = Load("SMGetDNSSuffixName", info); st != SM_STATUS_SUCCESS) return st;
    // A suffix that is not set is reported as missing, not as an empty text.
    if (info.dnsSuffix.empty()) return SM_STATUS_NOT_FOUND;
    return platsvc::CopyOutText(info.dnsSuffix, pSuffix, pSuffixSize);
}

s32 SMGetIPHostName(astring* pHostName, u32* pHostNameSize) {
    if (pHostNameSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    NetInfo info;
    if (const s32 st = Load("SMGetIPHostName", info); st != SM_STATUS_SUCCESS) return st;
    return platsvc::CopyOutText(info.hostName, pHostName, pHostNameSize);
}

s32 SMUCS2GetIPHostName(ustring* pHostName, u32* pHostNameSize) {
    if (pHostNameSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    NetInfo info;
    if (const s32 st = Load("SMUCS2GetIPHostName", info); st != SM_STATUS_SUCCESS) return st;
    u32 size = 0;
    // The first pass has no buffer and only asks for the size, so SM_STATUS_DATA_OVERRUN is the
    // expected answer and any other status ends the call.
    if (platsvc::TextToValue(info.hostName, nullptr, &size, SM_VT_USTRING) != SM_STATUS_DATA_OVERRUN)
        return SM_STATUS_BAD_PARAMETER;
    std::vector<char> ucs2(size);
    if (const s32 st = platsvc::TextToValue(info.hostName, ucs2.data(), &size, SM_VT_USTRING); st != SM_STATUS_SUCCESS)
        return st;
    return platsvc::CopyOut(ucs2.data(), ucs2.size(), pHostName, pHostNameSize);
}

}  // extern "C"
