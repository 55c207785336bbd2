/*
 * Parses textual object paths into one self-contained caller buffer, reads them back, and handles
 * flat name=value lists. ObjectPathInit splits the text, walks the keys twice through ForEachKey,
 * first to count and then to store, and lets PathWriter place the texts behind the header. The
 * header with its magic is copied in last, and the getters answer null or 0 without that magic.
 * References are offsets, so the getters add them to the path pointer. The list functions keep no
 * state and scan the text again on each call.
 */
#include "objpath.h"

#include <cstring>
#include <string_view>

#include "strlib.h"
#include "tracelog.h"

namespace {

constexpr uint32_t kPathHeader = sizeof(ObjectPath);
constexpr uint32_t kKeyEntrySize = 8;   // {u32 name, u32 value}

// Writes texts and key offsets into the caller's buffer, refusing anything
// that would pass its end.
class PathWriter {
public:
    // Writing starts right behind the header, so no real offset is ever 0 and 0 can stand for
    // "does not fit".
    PathWriter(uint8_t* base, uint32_t size) : base_(base), size_(size), next_(kPathHeader) {}

    // Offset of the copied text, or 0 when it does not fit.
    uint32_t Text(std::string_view text)
    {
        // The 1 is for the NUL. With size_ 64 and next_ 60, three characters still fit (60 + 3 + 1
        // = 64) and four do not.
        if (next_ + text.size() + 1 > size_) {
            return 0;
        }
        uint32_t at = next_;
        if (!text.empty()) {
            memcpy(base_ + at, text.data(), text.size());
        }
        base_[at + text.size()] = '\0';
        next_ += static_cast<uint32_t>(text.size()) + 1;
        return at;
    }

    // Offset of a block of n bytes, or 0 when it does not fit.
    uint32_t Reserve(uint32_t n)
    {
        // For n = 0 this answers the current offset, which is not 0, so a path without keys does
        // not look like a failure.
        if (next_ + n > size_) {
            return 0;
        }
        uint32_t at = next_;
        next_ += n;
        return at;
    }

    // The key array follows texts of any length and may start at an odd offset, hence memcpy here
    // and in LoadU32 instead of a uint32_t access.
    void StoreU32(uint32_t at, uint32_t value) { memcpy(base_ + at, &value, sizeof value); }

private:
    uint8_t* base_;
    uint32_t size_;
    uint32_t next_;
};

uint32_t LoadU32(const void* base, uint32_t at)
{
    uint32_t value;
    memcpy(&value, static_cast<const uint8_t*>(base) + at, sizeof value);
    return value;
}

const char* PathText(const ObjectPath* path, uint32_t offset)
{
    return reinterpret_cast<const char*>(path) + offset;
}

bool PathValid(const ObjectPath* path)
{
    return path != nullptr && path->magic == OBJECT_PATH_MAGIC;
}

// The key entries of a path's key part: each entry with one '=' is a key;
// an entry without '=' is not one (a trailing "C" of "A=1,B=2,C").
template <typename Visit>
bool ForEachKey(std::string_view keys, Visit visit)
{
    // An empty key part visits nothing and succeeds, and a trailing ',' ends the loop the same
    // way. An entry such as "=5" is visited with an empty name.
    while (!keys.empty()) {
        size_t comma = keys.find(',');
        std::string_view entry = keys.substr(0, comma);
        size_t eq = entry.find('=');
        if (eq != std::string_view::npos) {
            if (entry.find('=', eq + 1) != std::string_view::npos) {
                return false;   // a value with '=' would announce keys it has not
            }
            if (!visit(entry.substr(0, eq), entry.substr(eq + 1))) {
                return false;
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        keys.remove_prefix(comma + 1);
    }
    return true;
}

bool HoldsListSeparator(std::string_view text)
{
    return text.find_first_of(",=") != std::string_view::npos;
}

bool Empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

}  // namespace

CIM_STATUS ObjectPathInit(void* buffer, uint16_t size, const char* text)
{
    if (buffer == nullptr || text == nullptr || size == 0) {
        return CIM_INVALID_PARAMETER;
    }
    auto* base = static_cast<uint8_t*>(buffer);
    // Clearing first leaves the magic at 0 when a later step fails, so the getters refuse a
    // half-written path.
    memset(base, 0, size);
    if (size <= kPathHeader) {
        return CIM_BUFFER_TOO_SMALL;
    }

    std::string_view whole(text);
    // The last ':' splits, so an earlier one, as in a host with a port, stays in the prefix.
    size_t lastColon = whole.rfind(':');
    std::string_view classPart =
        lastColon == std::string_view::npos ? whole : whole.substr(lastColon + 1);
    size_t dot = classPart.find('.');
    if (dot == std::string_view::npos) {
        return CIM_INVALID_PARAMETER;
    }

    std::string_view host;
    std::string_view nameSpace = OBJECT_PATH_DEFAULT_NAMESPACE;
    if (lastColon != std::string_view::npos) {
        std::string_view prefix = whole.substr(0, lastColon);
        size_t root = prefix.find("root");
        // For the prefix "h1/root/cimv2", root is 3, the host becomes "h1" and the namespace
        // "root/cimv2". A prefix without "root" is ignored: the host stays empty and the default
        // namespace applies.
        if (root != std::string_view::npos) {
            if (root > 0) {
                host = prefix.substr(0, root - 1);   // without the '/' before "root"
            }
            nameSpace = prefix.substr(root);
        }
    }
    std::string_view className = classPart.substr(0, dot);
    std::string_view keyPart = classPart.substr(dot + 1);

    // The first pass writes nothing. It finds malformed entries and yields the count needed to
    // reserve the key array ahead of the key texts. This visitor never stops the walk, so false
    // means an entry with a second '='.
    uint32_t keyCount = 0;
    bool blankName = false;
    if (!ForEachKey(keyPart, [&](std::string_view name, std::string_view) {
            blankName = blankName || name.find(' ') != std::string_view::npos;
            ++keyCount;
            return true;
        })) {
        return CIM_INVALID_PARAMETER;
    }
    if (blankName || keyCount > UINT16_MAX) {
        return CIM_INVALID_PARAMETER;
    }

    // "h1/root/cimv2:Cls.A=1" is laid out as host at 24, namespace at 27, class at 38, key array
    // at 42, "A" at 50 and "1" at 52, which takes 54 bytes in all.
    PathWriter out(base, size);
    uint32_t hostAt = out.Text(host);
    uint32_t nameSpaceAt = out.Text(nameSpace);
    uint32_t classAt = out.Text(className);
    uint32_t keysAt = out.Reserve(keyCount * kKeyEntrySize);
    if (hostAt == 0 || nameSpaceAt == 0 || classAt == 0 || (keyCount > 0 && keysAt == 0)) {
        return CIM_BUFFER_TOO_SMALL;
    }
    uint32_t slot = keysAt;
    // The second pass sees the same entries as the first, so slot stays inside the reserved array.
    bool fits = ForEachKey(keyPart, [&](std::string_view name, std::string_view value) {
        uint32_t nameAt = out.Text(name);
        uint32_t valueAt = out.Text(value);
        if (nameAt == 0 || valueAt == 0) {
            return false;
        }
        out.StoreU32(slot, nameAt);
        out.StoreU32(slot + 4, valueAt);
        slot += kKeyEntrySize;
        return true;
    });
    if (!fits) {
        return CIM_BUFFER_TOO_SMALL;
    }

    ObjectPath header{};
    header.host = hostAt;
    header.nameSpace = nameSpaceAt;
    header.className = classAt;
    header.keyCount = static_cast<uint16_t>(keyCount);
    header.keys = keysAt;
    header.magic = OBJECT_PATH_MAGIC;
    memcpy(base, &header, sizeof header);
    return CIM_OK;
}

const char* ObjectPathGetPropertyValue(const ObjectPath* path, const char* keyName)
{
    if (!PathValid(path) || keyName == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid parameter\n", TRACE_FILE,
                        __LINE__);
        return nullptr;
    }
    for (uint32_t i = 0; i < path->keyCount; ++i) {
        if (StrEqual(ObjectPathGetKeyName(path, i), keyName)) {
            return ObjectPathGetKeyValue(path, i);
        }
    }
    return nullptr;
}

const char* ObjectPathGetHost(const ObjectPath* path)
{
    return PathValid(path) ? PathText(path, path->host) : nullptr;
}

const char* ObjectPathGetNamespace(const ObjectPath* path)
{
    return PathValid(path) ? PathText(path, path->nameSpace) : nullptr;
}

const char* ObjectPathGetClassName(const ObjectPath* path)
{
    return PathValid(path) ? PathText(path, path->className) : nullptr;
}

uint32_t ObjectPathGetKeyCount(const ObjectPath* path)
{
    return PathValid(path) ? path->keyCount : 0;
}

const char* ObjectPathGetKeyName(const ObjectPath* path, uint32_t position)
{
    if (!PathValid(path) || position >= path->keyCount) {
        return nullptr;
    }
    return PathText(path, LoadU32(path, path->keys + position * kKeyEntrySize));
}

const char* ObjectPathGetKeyValue(const ObjectPath* path, uint32_t position)
{
    if (!PathValid(path) || position >= path->keyCount) {
        return nullptr;
    }
    return PathText(path, LoadU32(path, path->keys + position * kKeyEntrySize + 4));
}

CIM_STATUS ObjectPathFormat(char* out, uint32_t size, const char* className, const char* key,
                            const char* value)
{
    if (out == nullptr || size == 0) {
        return CIM_INVALID_PARAMETER;
    }
    out[0] = '\0';
    // ObjectPathInit ends the class at its first '.', so a '.' in the class name would move the
    // split. An empty value is allowed, a null one is not.
    if (Empty(className) || Empty(key) || value == nullptr ||
        std::string_view(className).find('.') != std::string_view::npos ||
        HoldsListSeparator(key) || HoldsListSeparator(value)) {
        return CIM_INVALID_PARAMETER;
    }
    return StrFormatBounded(out, size, "%s.%s=%s", className, key, value) ? CIM_OK
                                                                           : CIM_VALUE_TOO_BIG;
}

// ---------------------------------------------------------------------------
// Name/value lists

uint32_t NvPairListGetName(const char* list, uint16_t index, uint8_t size, char* out)
{
    if (out != nullptr) {
        memset(out, 0, size);
    }
    if (list == nullptr || out == nullptr) {
        return NVPAIR_MALFORMED;
    }
    const char* p = list;
    // Each ',' passed is one entry skipped. For "A=1,B=2" and index 1, p stops on 'B'. Meeting the
    // NUL first means the list has too few entries.
    for (uint32_t commas = 0; commas < index; ++p) {
        if (*p == '\0') {
            return NVPAIR_NO_ENTRY;
        }
        if (*p == ',') {
            ++commas;
        }
    }
    // Reached for an empty list at index 0, or for the place after a trailing ','.
    if (*p == '\0') {
        return NVPAIR_END;
    }
    if (size < 2) {
        return NVPAIR_TOO_LONG;
    }
    uint32_t length = 0;
    // The name ends at '=', ',' or the NUL, so an entry without '=' gives its whole text. One byte
    // is kept for the NUL: size 4 takes three characters, and a fourth clears out again and fails.
    for (; p[length] != '\0' && p[length] != ',' && p[length] != '='; ++length) {
        if (length == static_cast<uint32_t>(size) - 1) {
            memset(out, 0, size);
            return NVPAIR_TOO_LONG;
        }
        out[length] = p[length];
    }
    return NVPAIR_OK;
}

namespace {

// Scans the list once, tracking the start of the current entry, whether its '=' was seen and
// whether its name matched. Characters are copied only while inside the matching entry; the zeroed
// buffer supplies the NUL.
uint32_t GetValue(const char* list, const char* name, uint32_t size, char* out)
{
    if (out != nullptr) {
        memset(out, 0, size);
    }
    if (list == nullptr || name == nullptr || out == nullptr || *list == '\0') {
        return NVPAIR_NOT_FOUND;
    }
    auto fail = [&](uint32_t status) {
        memset(out, 0, size);
        return status;
    };
    std::string_view wanted(name);
    const char* entry = list;
    bool sawEquals = false;
    bool matched = false;
    uint32_t length = 0;
    for (const char* p = list; *p != '\0'; ++p) {
        if (*p == '=') {
            if (sawEquals) {
                return fail(NVPAIR_MALFORMED);
            }
            sawEquals = true;
            // The whole name is compared, so a shorter name that merely begins the entry's name
            // does not match.
            matched = std::string_view(entry, static_cast<size_t>(p - entry)) == wanted;
        } else if (*p == ',') {
            // An entry closed by ',' without any '=' makes the list malformed. At the end of the
            // text the same entry is just not found.
            if (!sawEquals) {
                return fail(NVPAIR_MALFORMED);
            }
            // The scan stops at the first match, so later duplicates and later damage go
            // unnoticed.
            if (matched) {
                return NVPAIR_OK;
            }
            entry = p + 1;
            sawEquals = false;
        } else if (matched) {
            // For size 3 the value "22" fits (1 + 1 is below 3), while size 2 fails on its second
            // character.
            if (length + 1 >= size) {
                return fail(NVPAIR_TOO_LONG);
            }
            out[length++] = *p;
        }
    }
    return matched ? NVPAIR_OK : NVPAIR_NOT_FOUND;
}

}  // namespace

uint32_t NvPairListGetValue(const char* list, const char* name, uint16_t size, char* out)
{
    return GetValue(list, name, size, out);
}

uint32_t NvPairListGetLongValue(const char* list, const char* name, uint32_t size, char* out)
{
    return GetValue(list, name, size, out);
}

CIM_STATUS NvPairListAppend(char* list, uint32_t size, const char* name, const char* value)
{
    if (list == nullptr || Empty(name) || value == nullptr || HoldsListSeparator(name) ||
        HoldsListSeparator(value)) {
        return CIM_INVALID_PARAMETER;
    }
    // Finding no NUL within size means the text is not terminated inside its buffer, and a size of
    // 0 ends here too.
    size_t used = strnlen(list, size);
    if (used == size) {
        return CIM_VALUE_TOO_BIG;
    }
    std::string_view separator = used > 0 ? "," : "";
    // The full length is worked out before the first append, so a refused entry leaves the list as
    // it was. Adding B=2 to "A=1" needs 3 + 1 + 1 + 1 + 1 + 1 = 8 bytes.
    size_t needed = used + separator.size() + strlen(name) + 1 + strlen(value) + 1;
    if (needed > size) {
        return CIM_VALUE_TOO_BIG;
    }
    StrAppendBounded(list, size, separator);
    StrAppendBounded(list, size, name);
    StrAppendBounded(list, size, "=");
    StrAppendBounded(list, size, value);
    return CIM_OK;
}
