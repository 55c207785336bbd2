// The address and host name tests: each calls one network function of the
// support library and prints its result; every message goes to the output
// stream. Buffers are sized from the parameters (and zeroed), so that the
// library's "buffer too small" answer can be exercised.
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vantest.hpp"

namespace {

constexpr s32 kMalformed = SM_STATUS_UNSUCCESSFUL;  // a malformed parameter value
// Buffers the tests allocate stay below these; larger asks count as
// allocation failures.
constexpr u32 kMaxBufSize = 16u << 20;
// Checked before an entry list is allocated: a count of 65537 is answered with SM_STATUS_NO_MEMORY
// and the library is not called.
constexpr u32 kMaxEntries = 65536;

// One row ties together the parameter text, the printed label, the library's family value and the
// binary address length in bytes. A length of 0 marks the row that has no address form, and the
// lookups below test for it.
struct Family {
    const char* name;  // as the addrtype parameter gives it
    const char* label;
    u16 family;
    u32 length;
};
constexpr Family kFamilies[] = {
    {"unspec", "Unknown", SM_INET_FAMILY_UNSPEC, 0},
    {"ipv4", "IPv4", SM_INET_FAMILY_IPV4, 4},
    {"ipv6", "IPv6", SM_INET_FAMILY_IPV6, 16},
};

// The match is exact and case-sensitive, so "IPv4" is not found. Without allowUnspec the row of
// length 0 is passed over and "unspec" is refused like an unknown name.
const Family* FamilyByName(const char* name, bool allowUnspec) {
    for (const Family& f : kFamilies)
        if (std::strcmp(f.name, name) == 0 && (allowUnspec || f.length != 0)) return &f;
    return nullptr;
}

// Used for families the library reports, so a value outside the table must still give a printable
// text.
const char* LabelOf(u16 family) {
    for (const Family& f : kFamilies)
        if (f.family == family && f.length != 0) return f.label;
    return "Unknown";
}

// A zeroed buffer of size bytes; false when it cannot be had.
bool Zeroed(std::vector<char>& buf, u64 size) {
    // The comparison is made on the 64-bit value, before the cast to size_t. A size of 0 passes
    // and leaves an empty buffer.
    if (size > kMaxBufSize) return false;
    try {
        buf.assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The length is bounded by the buffer, so a text that fills it without a terminator is still read
// within its limits.
std::string TextOf(const std::vector<char>& buf) { return std::string(buf.data(), strnlen(buf.data(), buf.size())); }

// addrtype of the conversions: required, ipv4 or ipv6.
const Family* ConversionFamily(VNCmdControl* pCtl, s32 n, astring** pp) {
    const astring* type = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "addrtype", TRUE);
    if (type == nullptr) {
        VNCmdOutf(pCtl, "Error! addrtype parameter not specified\n");
        return nullptr;
    }
    // "unspec" is refused here because the conversions need an address length to work with.
    const Family* f = FamilyByName(type, false);
    if (f == nullptr) VNCmdOutf(pCtl, "Error! invalid addrtype value: '%s'\n", type);
    return f;
}

// addr: required and non-empty; hexLength (when not 0) its exact length.
const astring* AddrParam(VNCmdControl* pCtl, s32 n, astring** pp, u32 hexLength) {
    // Each way to fail prints its own message, so callers only have to turn a null result into
    // kMalformed.
    const astring* addr = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "addr", TRUE);
    if (addr == nullptr) {
        VNCmdOutf(pCtl, "Error! addr parameter not specified\n");
        return nullptr;
    }
    if (*addr == '\0') {
        VNCmdOutf(pCtl, "Error! addr value not specified\n");
        return nullptr;
    }
    // Two hex characters stand for one byte, so callers pass 8 for IPv4 and 32 for IPv6. Checking
    // the length here keeps the decoded bytes within the callers' fixed buffers. Addresses given
    // as plain text vary in length and pass 0.
    if (hexLength != 0 && std::strlen(addr) != hexLength) {
        VNCmdOutf(pCtl, "Error! addr value should be %u hex characters\n", hexLength);
        return nullptr;
    }
    return addr;
}

u32 SizeParam(s32 n, astring** pp, const char* name, u32 dflt) {
    u32 v = dflt;
    // The status can be ignored: ParamU32 writes v only on success, so a missing or malformed
    // value leaves the default in place.
    vantest::ParamU32(n, pp, name, &v);
    return v;
}

// A text call of the form (buffer, size in/out).
template <typename Fn>
s32 TextCall(VNCmdControl* pCtl, s32 n, astring** pp, u32 dflt, const char* fnName, bool sizeLine,
             const char* caption, Fn fn) {
    std::vector<char> buf;
    // size goes in as the room offered and comes back as the library set it, which is why it is a
    // variable of its own and not read from buf.
    u32 size = SizeParam(n, pp, "bufsize", dflt);
    // This path returns its status without printing a message.
    if (!Zeroed(buf, size)) return SM_STATUS_NO_MEMORY;
    const s32 st = fn(buf.data(), &size);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! %s failed: status: %d\n", fnName, st);
        // The required size is printed only where the caller asked for it with sizeLine, and only
        // for an overrun, the one status for which size is taken as a requirement.
        if (sizeLine && st == SM_STATUS_DATA_OVERRUN) VNCmdOutf(pCtl, "Buffer size required: %u\n", size);
        return st;
    }
    // The text is measured in the buffer itself, so the output does not depend on what the library
    // left in size.
    VNCmdOutf(pCtl, "%s: '%s'\n", caption, TextOf(buf).c_str());
    return SM_STATUS_SUCCESS;
}

// The "(opt.)" and "(req.)" marks are text for the help output; the commands test for the required
// values themselves and print their own messages.
const VNCmdParamRow kRowsInetList[] = {
    {"addrtype", SM_VT_ASTRING, "(opt.) internet address type to get (unspec | ipv4 | ipv6)"},
    {"count", SM_VT_U32, "(opt.) number of entries to allocate for list"},
};
const VNCmdParamRow kRowsNetToUTF8[] = {
    {"addrtype", SM_VT_ASTRING, "(req.) internet address type (ipv4 | ipv6)"},
    {"addr", SM_VT_ASTRING, "(req.) internet address binary hex string (e.g. 01020304)"},
    {"bufsize", SM_VT_U32, "(opt.) buffer size in bytes to allocate for UTF8 string"},
};
const VNCmdParamRow kRowsUTF8ToNet[] = {
    {"addrtype", SM_VT_ASTRING, "(req.) internet address type (ipv4 | ipv6)"},
    {"addr", SM_VT_ASTRING, "(req.) internet address UTF8 string (e.g. 1.2.3.4)"},
    {"bufsize", SM_VT_U32, "(opt.) buffer size in bytes to allocate for binary address"},
};
const VNCmdParamRow kRowsNetToASCII[] = {
    {"addr", SM_VT_ASTRING, "(req.) IPv4 address binary network string (e.g. 01020304)"},
    {"bufsize", SM_VT_U32, "(opt.) buffer size in bytes to allocate for ASCII string"},
};
const VNCmdParamRow kRowsASCIIToNet[] = {{"addr", SM_VT_ASTRING, "(req.) IPv4 address ASCII string"}};
const VNCmdParamRow kRowsSuffix[] = {{"bufsize", SM_VT_U32, "(opt.) buffer size in bytes to allocate for suffix"}};
const VNCmdParamRow kRowsHostName[] = {
    {"bufsize", SM_VT_U32, "(opt.) buffer size in bytes to allocate for host name"}};
const VNCmdParamRow kRowsIPList[] = {{"count", SM_VT_U32, "(opt.) number of entries to allocate for list"}};

constexpr char kInetConvComment[] = "Tests internet address conversion support.";
constexpr char kIPConvComment[] = "Tests IP address conversion support.";
constexpr char kHostNameComment[] = "Tests host name support.";

}  // namespace

s32 CMDSMGetInetAddrList(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp =
        vantest::Help("Get Internet address list", "Tests Internet address list support.", kRowsInetList);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // Stays in force when addrtype is absent, so leaving the parameter out and passing "unspec"
    // ask the library the same thing.
    u16 family = SM_INET_FAMILY_UNSPEC;
    if (const astring* type = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "addrtype", TRUE)) {
        const Family* f = FamilyByName(type, true);
        if (f == nullptr) {
            VNCmdOutf(pCtl, "Error! invalid addrtype value: '%s'\n", type);
            return kMalformed;
        }
        family = f->family;
    }
    u32 count = SizeParam(n, pp, "count", 20);
    if (count > kMaxEntries) return SM_STATUS_NO_MEMORY;
    // A count of 0 still allocates one entry, so that data() is a valid pointer, while the library
    // is told 0 and can give its overrun answer.
    std::vector<SMInetAddrStrEntry> entries(count != 0 ? count : 1);
    // Clearing by bytes is valid only while SMInetAddrStrEntry stays a plain struct without
    // members that have constructors.
    std::memset(entries.data(), 0, entries.size() * sizeof(SMInetAddrStrEntry));
    const s32 st = SMGetInetAddrStrList(family, &count, entries.data());
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMGetINetAddrStrList failed: status: %d\n", st);
        // After an overrun count no longer holds the number offered but the number the library
        // needs.
        if (st == SM_STATUS_DATA_OVERRUN) VNCmdOutf(pCtl, "Count required: %u\n", count);
        return st;
    }
    // The loop below trusts count as its bound, so a value beyond the allocated entries has to
    // stop here or it would read past the vector.
    if (count > entries.size()) return VNCMD_STATUS_FAILURE;
    VNCmdOutf(pCtl, "Inet Addr count: %u\n", count);
    for (u32 i = 0; i < count; ++i) {
        const SMInetAddrStrEntry& e = entries[i];
        // The precision limits the output to the addr field, even if the text there has no
        // terminator. Numbering starts at 1 for the reader, while the index starts at 0.
        VNCmdOutf(pCtl, "Inet Addr %u: %s: %.*s\n", i + 1, LabelOf(e.family),
                  static_cast<int>(strnlen(e.addr, sizeof e.addr)), e.addr);
    }
    return SM_STATUS_SUCCESS;
}

s32 CMDSMInetAddrNetworkToUTF8(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Convert internet address from binary network to UTF8 string format", kInetConvComment, kRowsNetToUTF8);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    const Family* f = ConversionFamily(pCtl, n, pp);
    if (f == nullptr) return kMalformed;
    // For ipv4 this asks for 4 * 2 = 8 characters, for ipv6 16 * 2 = 32.
    const astring* addr = AddrParam(pCtl, n, pp, f->length * 2);
    if (addr == nullptr) return kMalformed;
    // Sixteen bytes hold the longest family in the table; an IPv4 address uses the first four, and
    // size tells the converter how many it may fill.
    unsigned char bytes[16] = {};
    u32 size = f->length;
    const s32 xst = SMXLTUTF8ToTypeValue(addr, bytes, &size, SM_VT_BINARY);
    if (xst != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMXLTUTF8ToTypeValue failed: status: %d\n", xst);
        return xst;
    }
    std::vector<char> buf;
    // The default is ample, since the longest usual IPv6 text takes 46 bytes with its terminator;
    // a smaller bufsize provokes the overrun answer.
    u32 bufSize = SizeParam(n, pp, "bufsize", 256);
    if (!Zeroed(buf, bufSize)) return SM_STATUS_NO_MEMORY;
    // Family and length come from the same table row, so they agree with each other and with the
    // number of hex characters checked above.
    const s32 st = SMInetAddrNetworkToUTF8(f->family, bytes, f->length, buf.data(), &bufSize);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMInetAddrNetworkToUTF8 failed: status: %d\n", st);
        return st;
    }
    VNCmdOutf(pCtl, "%s addr: '%s'\n", f->label, TextOf(buf).c_str());
    return SM_STATUS_SUCCESS;
}

s32 CMDSMInetAddrUTF8ToNetwork(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Convert internet address from UTF8 string to binary network format", kInetConvComment, kRowsUTF8ToNet);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    const Family* f = ConversionFamily(pCtl, n, pp);
    if (f == nullptr) return kMalformed;
    // Read directly and not through AddrParam, so an empty address is passed on and the library's
    // own answer to it is shown.
    const astring* addr = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "addr", TRUE);
    if (addr == nullptr) {
        VNCmdOutf(pCtl, "Error! addr parameter not specified\n");
        return kMalformed;
    }
    std::vector<char> buf;
    // The default is the exact binary length, 4 or 16 bytes. A bufsize of 3 with ipv4 therefore
    // offers one byte too few.
    u32 size = SizeParam(n, pp, "bufsize", f->length);
    if (!Zeroed(buf, size)) return SM_STATUS_NO_MEMORY;
    const s32 st = SMInetAddrUTF8ToNetwork(f->family, addr, buf.data(), &size);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMInetAddrUTF8ToNetwork failed: status: %d\n", st);
        return st;
    }
    VNCmdOutf(pCtl, "%s addr:\n", f->label);
    // The dump covers the size the library reported, capped at the allocated buffer so that it
    // cannot read past the end.
    VNCmdDumpBufOutf(pCtl, buf.data(), size <= buf.size() ? size : static_cast<u32>(buf.size()));
    return SM_STATUS_SUCCESS;
}

s32 CMDSMIPAddrNetworkToASCII(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Convert IPv4 address from binary network to ASCII string format", kIPConvComment, kRowsNetToASCII);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // Eight hex characters decode to four bytes, exactly the size of value.
    const astring* addr = AddrParam(pCtl, n, pp, 8);
    if (addr == nullptr) return kMalformed;
    // The address is decoded as raw bytes and not as a number, so value keeps the byte order of
    // the text and may look reversed when read as an integer on a little-endian host.
    u32 value = 0, size = sizeof value;
    const s32 xst = SMXLTUTF8ToTypeValue(addr, &value, &size, SM_VT_BINARY);
    if (xst != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMXLTUTF8ToTypeValue failed: status: %d\n", xst);
        return xst;
    }
    return TextCall(pCtl, n, pp, 16, "SMIPAddrNetworkToASCII", true, "IP addr",
                    [value](char* buf, u32* pSize) { return SMIPAddrNetworkToASCII(value, buf, pSize); });
}

s32 CMDSMIPAddrASCIIToNetwork(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Convert IPv4 address from ASCII string to binary network format", kIPConvComment, kRowsASCIIToNet);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // A dotted address has no fixed length, so 0 turns the length check off; missing and empty
    // values are still refused.
    const astring* addr = AddrParam(pCtl, n, pp, 0);
    if (addr == nullptr) return kMalformed;
    // The library call takes no size argument, so this array must have room for the full four
    // bytes of an IPv4 address.
    unsigned char bytes[4] = {};
    const s32 st = SMIPAddrASCIIToNetwork(addr, bytes);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMIPAddrASCIIToNetwork failed: status: %d\n", st);
        return st;
    }
    VNCmdOutf(pCtl, "IP addr:\n");
    VNCmdDumpBufOutf(pCtl, bytes, sizeof bytes);
    return SM_STATUS_SUCCESS;
}

s32 CMDSMGetDNSSuffixName(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help("Get DNS suffix", "Tests DNS suffix support.", kRowsSuffix);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // The library function already has the (buffer, size) form and is passed as it is.
    return TextCall(pCtl, n, pp, 64, "SMGetDNSSuffixName", true, "DNS suffix", SMGetDNSSuffixName);
}

s32 CMDSMGetIPHostName(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help("Get host name", kHostNameComment, kRowsHostName);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    // With sizeLine false an overrun shows only the status, without the required size.
    return TextCall(pCtl, n, pp, 64, "SMGetIPHostName", false, "Host name", SMGetIPHostName);
}

s32 CMDSMGetIPAddrList(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp =
        vantest::Help("Get IP address list", "Tests IP address list support.", kRowsIPList);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    char host[64] = {};
    u32 hostSize = sizeof host;
    // The host name is needed as input for the list call. Its failure ends the command with the
    // library's status and no message.
    if (const s32 st = SMGetIPHostName(host, &hostSize); st != SM_STATUS_SUCCESS) return st;
    // Forces an end to the name even if the library filled all 64 bytes.
    host[sizeof host - 1] = '\0';
    u32 count = SizeParam(n, pp, "count", 20);
    if (count > kMaxEntries) return SM_STATUS_NO_MEMORY;
    // Each entry is a fixed block of SM_IP_ADDR_STR_SIZE characters laid end to end in the vector.
    // As in the Internet address list, a count of 0 still allocates one.
    std::vector<std::array<char, SM_IP_ADDR_STR_SIZE>> entries(count != 0 ? count : 1);
    std::memset(entries.data(), 0, entries.size() * SM_IP_ADDR_STR_SIZE);
    // The cast presents the vector as the array of fixed rows the library expects. It relies on
    // std::array adding nothing to its characters, so the element type must not gain other
    // members.
    const s32 st = SMGetIPAddrStrList(host, &count, reinterpret_cast<astring(*)[SM_IP_ADDR_STR_SIZE]>(entries.data()));
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMGetIPAddrStrList failed: status: %d\n", st);
        if (st == SM_STATUS_DATA_OVERRUN) VNCmdOutf(pCtl, "Count required: %u\n", count);
        return st;
    }
    // Keeps the print loop within the allocated entries, whatever count the library returned.
    if (count > entries.size()) return VNCMD_STATUS_FAILURE;
    VNCmdOutf(pCtl, "IP Addr count: %u\n", count);
    for (u32 i = 0; i < count; ++i)
        VNCmdOutf(pCtl, "IP Addr %u: %.*s\n", i + 1, static_cast<int>(strnlen(entries[i].data(), SM_IP_ADDR_STR_SIZE)),
                  entries[i].data());
    return SM_STATUS_SUCCESS;
}

s32 CMDSMUCS2GetIPHostName(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp =
        vantest::Help("Get host name in UCS2 format", kHostNameComment, kRowsHostName);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    std::vector<char> buf;
    const u32 bufSize = SizeParam(n, pp, "bufsize", 128);
    if (!Zeroed(buf, bufSize)) return SM_STATUS_NO_MEMORY;
    // The library may change size, so bufSize is kept apart for the copy and the dump below.
    u32 size = bufSize;
    // The library fills whole UCS-2 units; the buffer is handed to it as such.
    std::vector<ustring> units(bufSize / sizeof(ustring) + 1, 0);
    const s32 st = SMUCS2GetIPHostName(units.data(), &size);
    if (st != SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "Error! SMUCS2GetIPHostName failed: status: %d\n", st);
        return st;
    }
    // units has one element more than bufSize / sizeof(ustring), so an odd size is covered too: 5
    // bytes with 2-byte units give 3 units, or 6 bytes to copy from.
    std::memcpy(buf.data(), units.data(), bufSize);
    VNCmdOutf(pCtl, "Host name:\n");
    // The whole buffer is dumped, not just the name, so the zero bytes behind it show how far the
    // library wrote.
    VNCmdDumpBufOutf(pCtl, buf.data(), bufSize);
    return SM_STATUS_SUCCESS;
}
