// Hash ids, UCS-2 text, the XML event log and the operating system's
// shutdown (logged and answered, never done).
#include "internal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.hpp"
#include "simstate.hpp"

namespace {

// Keeps sets of ids as bitmaps in the caller's own memory, converts UCS-2 text, appends records to
// an XML log and copies environment values. Id n is bit n & 7 of byte n >> 3; id 0 is never handed
// out, so 0 can stand for "none". A table is sized, cleared and then used with the same maxID in
// each call. Nothing here locks a table, so callers that share one must take turns. The log writer
// takes its folder from SMMakePathFileNameByPIDAndType and opens the file anew for each record.
constexpr u32 kMaxHashID = 1u << 24;

// The upper bound keeps maxID + 8 and the id loops far from a 32-bit wrap.
bool HashOK(const void* t, u32 maxID) { return t != nullptr && maxID != 0 && maxID < kMaxHashID; }
bool InUse(const void* t, u32 id) { return (static_cast<const u8*>(t)[id >> 3] >> (id & 7)) & 1; }
void Mark(void* t, u32 id, bool on) {
    u8& b = static_cast<u8*>(t)[id >> 3];
    b = on ? static_cast<u8>(b | (1u << (id & 7))) : static_cast<u8>(b & ~(1u << (id & 7)));
}

// Skips an empty byte in one step: at id 8 with byte 1 zero, id becomes 15 and the loop goes on at
// 16.
u32 NextInUse(const void* t, u32 maxID, u32 from) {
    for (u32 id = from; id <= maxID; ++id) {
        if ((id & 7) == 0 && static_cast<const u8*>(t)[id >> 3] == 0) {
            id += 7;
            continue;
        }
        if (InUse(t, id)) return id;
    }
    return 0;
}

// Control characters become blanks, line ends included, so a record stays on one line; bytes from
// 0x80 up pass unchanged, which keeps UTF-8 whole.
std::string XmlEscaped(std::string_view v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    return out;
}

}  // namespace

extern "C" {

// Bits 0 to maxID are counted, so the unused bit 0 takes room too: maxID 7 needs 1 byte, maxID 8
// needs 2. A refused maxID gives 0.
u32 SMHashTableBytesNeeded(u32 maxID) { return (maxID == 0 || maxID >= kMaxHashID) ? 0 : (maxID + 1 + 7) / 8; }

s32 SMClearHashTable(void* pTable, u32 maxID) {
    if (!HashOK(pTable, maxID)) return SM_STATUS_BAD_PARAMETER;
    std::memset(pTable, 0, SMHashTableBytesNeeded(maxID));
    return SM_STATUS_SUCCESS;
}

// With maxID 10 and ids 1 and 3 in use, the lowest rule gives 2 and the highest gives 4. An
// unknown type or a table with no fitting id gives 0.
u32 SMAcquireHashID(void* pTable, u32 maxID, u32 type) {
    if (!HashOK(pTable, maxID)) return 0;
    u32 id = 0;
    if (type == SM_HASH_TYPE_LOWEST_AVAILABLE) {
        for (u32 i = 1; i <= maxID; ++i) {
            if ((i & 7) == 0 && static_cast<const u8*>(pTable)[i >> 3] == 0xFF) {
                i += 7;
                continue;
            }
            if (!InUse(pTable, i)) {
                id = i;
                break;
            }
        }
    } else if (type == SM_HASH_TYPE_HIGHEST_AVAILABLE) {
        // Once maxID itself is in use this rule gives none, even with gaps below it.
        const u32 top = SMGetMaxInUseID(pTable, maxID);
        if (top < maxID) id = top + 1;
    }
    if (id != 0) Mark(pTable, id, true);
    return id;
}

s32 SMVerifyHashID(const void* pTable, u32 maxID, u32 id) {
    if (!HashOK(pTable, maxID) || id == 0 || id > maxID) return SM_STATUS_BAD_PARAMETER;
    return InUse(pTable, id) ? SM_STATUS_SUCCESS : SM_STATUS_NOT_FOUND;
}

s32 SMReleaseHashID(void* pTable, u32 maxID, u32 id) {
    // An id that is not in use is answered with SM_STATUS_NOT_FOUND, so a second release changes
    // nothing.
    if (const s32 st = SMVerifyHashID(pTable, maxID, id); st != SM_STATUS_SUCCESS) return st;
    Mark(pTable, id, false);
    return SM_STATUS_SUCCESS;
}

u32 SMFindFirstHashID(const void* pTable, u32 maxID) { return HashOK(pTable, maxID) ? NextInUse(pTable, maxID, 1) : 0; }

u32 SMFindNextHashID(const void* pTable, u32 maxID, u32 prevID) {
    // A prevID of 0 starts at the first id; the range check also keeps prevID + 1 from wrapping.
    if (!HashOK(pTable, maxID) || prevID >= maxID) return 0;
    return NextInUse(pTable, maxID, prevID + 1);
}

u32 SMGetMinInUseID(const void* pTable, u32 maxID) { return SMFindFirstHashID(pTable, maxID); }

u32 SMGetMaxInUseID(const void* pTable, u32 maxID) {
    if (!HashOK(pTable, maxID)) return 0;
    for (u32 id = maxID; id >= 1; --id) {
        if ((id & 7) == 7 && static_cast<const u8*>(pTable)[id >> 3] == 0) {
            // In the lowest byte id is 7 here; stepping on would bring it to 0, and the loop's
            // --id would then wrap to the largest u32.
            if (id < 8) break;
            id -= 7;
            continue;
        }
        if (InUse(pTable, id)) return id;
    }
    return 0;
}

s32 SMUCS2StrToUTF8Str(astring* pUTF8, u32* pUTF8Size, const ustring* pUCS2) {
    if (pUCS2 == nullptr || pUTF8Size == nullptr) return SM_STATUS_BAD_PARAMETER;
    // Bounded: a text without its NUL within 1 MiB units is refused.
    constexpr size_t kMaxUnits = 1u << 20;
    size_t n = 0;
    while (n < kMaxUnits && pUCS2[n] != 0) ++n;
    if (n == kMaxUnits) return SM_STATUS_BAD_PARAMETER;
    u32 size = *pUTF8Size;
    // The NUL is counted in the n + 1 units. The size the conversion leaves is handed back
    // whatever its status.
    const s32 st = SMXLTTypeValueToUTF8(pUCS2, static_cast<u32>((n + 1) * sizeof(ustring)), pUTF8, &size, SM_VT_USTRING);
    *pUTF8Size = size;
    return st;
}

s32 SMAppendToXMLLog(const astring* pLogName, u32 category, u32 logType, u32 oid, const astring* pUserTag,
                     const astring* pDescription, const astring* pDescription2, u32 reserved, const void* pObj,
                     u32 objSize, u32 flags) {
    // The name must be a single file name, so that the path built below stays in the log folder.
    if (pLogName == nullptr || *pLogName == '\0' || std::strchr(pLogName, '/') != nullptr ||
        std::string_view(pLogName) == "." || std::string_view(pLogName) == ".." || (pObj == nullptr && objSize != 0) ||
        objSize > (16u << 20))
        return SM_STATUS_BAD_PARAMETER;
    astring* dir = SMMakePathFileNameByPIDAndType(SM_PRODUCT_ID_VANTOR, SM_PATH_TYPE_LOG, nullptr, nullptr);
    if (dir == nullptr) return SM_STATUS_GENERIC_FAILURE;
    std::string path(dir);
    SMFreeGeneric(dir);
    // Make the folders, owner-only.
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) mkdir(path.substr(0, at).c_str(), 0700);
    // Results are ignored: a folder may exist already, and a real failure shows when the file is
    // opened.
    mkdir(path.c_str(), 0700);
    path += '/';
    path += pLogName;
    std::string rec = "<logEntry category=\"" + std::to_string(category) + "\" type=\"" + std::to_string(logType) +
                      "\" oid=\"" + std::to_string(oid) + "\" flags=\"" + std::to_string(flags) + "\" reserved=\"" +
                      std::to_string(reserved) + "\"><userTag>" + XmlEscaped(pUserTag ? pUserTag : "") +
                      "</userTag><description>" + XmlEscaped(pDescription ? pDescription : "") +
                      "</description><description2>" + XmlEscaped(pDescription2 ? pDescription2 : "") +
                      "</description2><object size=\"" + std::to_string(objSize) + "\">";
    static const char kHex[] = "0123456789ABCDEF";
    for (u32 i = 0; i < objSize; ++i) {
        const u8 b = static_cast<const u8*>(pObj)[i];
        rec += kHex[b >> 4];
        rec += kHex[b & 0xF];
    }
    rec += "</object></logEntry>\n";
    // file-open: the library's own log in its own folder
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SM_STATUS_FILE_IO_ERROR;
    // One write per record, at the file's end through O_APPEND; a short write counts as a failure.
    const ssize_t w = write(fd, rec.data(), rec.size());
    const bool ok = w == static_cast<ssize_t>(rec.size()) && close(fd) == 0;
    // After a full write close has already run, even if it failed; closing twice could hit a
    // descriptor that another thread has since been given.
    if (!ok && w != static_cast<ssize_t>(rec.size())) close(fd);
    return ok ? SM_STATUS_SUCCESS : SM_STATUS_FILE_IO_ERROR;
}

// Logged and answered only: 1 "started", or a rule's status. Nothing on the
// machine shuts down or restarts.
s32 SMOSShutdown(booln forceIt, booln restartAfterShutdown) {
    return platsvc::SimCallAnswer("platsvc", "SMOSShutdown",
                                  {{"forceit", forceIt ? "1" : "0"}, {"restart", restartAfterShutdown ? "1" : "0"}}, 1);
}

// The caller owns the copy and frees it with SMFreeMem. A variable that is set but empty gives an
// empty string, not null.
astring* SMEnvDup(const astring* pName) {
    if (pName == nullptr || *pName == '\0') return nullptr;
    const char* v = std::getenv(pName);
    if (v == nullptr) return nullptr;
    const size_t len = std::strlen(v);
    auto* copy = static_cast<astring*>(SMAllocMem(len + 1));
    if (copy != nullptr) std::memcpy(copy, v, len + 1);
    return copy;
}

}  // extern "C"
