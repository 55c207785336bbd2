// Ordinals of the numbered entries of a Vantor INI section (prefix.0xNN =
// item): the lowest free one for a new item, and duplicate detection.
#include <cstring>
#include <vector>

#include "vncmdint.hpp"

u8 gINIAliasOrdinalMap[VNCMD_ORDINAL_COUNT];
u16 gInitFlag;

namespace {

constexpr u32 kKeyListSize = 8451;
constexpr u32 kMaxKeyListSize = 1u << 20;
constexpr u32 kValueSize = 8193;

// The key names of a section, NUL-separated; empty when it cannot be read.
std::vector<char> ReadKeyList(const astring* pINIPath, const astring* pSection) {
    std::vector<char> keys(kKeyListSize);
    u32 size = kKeyListSize;
    s32 st = SMReadINIPathFileValue(pSection, nullptr, SM_INI_TYPE_ASTRING, keys.data(), &size, nullptr, 0,
                                    pINIPath, TRUE);
    // A section too long for the usual buffer is read whole all the same:
    // missing keys would hand out ordinals that are in use.
    if (st == SM_STATUS_DATA_OVERRUN && size <= kMaxKeyListSize) {
        keys.assign(size, '\0');
        st = SMReadINIPathFileValue(pSection, nullptr, SM_INI_TYPE_ASTRING, keys.data(), &size, nullptr, 0,
                                    pINIPath, TRUE);
    }
    if (st != SM_STATUS_SUCCESS) return {'\0', '\0'};
    keys.push_back('\0');
    keys.push_back('\0');
    return keys;
}

// The ordinal a key carries after its last '.', hexadecimal ("0x..") or
// decimal; -1 when it carries none.
s32 KeyOrdinal(const char* key) {
    const char* dot = std::strrchr(key, '.');
    if (dot == nullptr) return -1;
    u8 v = 0;
    u32 size = sizeof v;
    if (SMXLTUTF8ToTypeValue(dot + 1, &v, &size, SM_VT_U8_HEX) == SM_STATUS_SUCCESS) return v;
    size = sizeof v;
    if (SMXLTUTF8ToTypeValue(dot + 1, &v, &size, SM_VT_U8) == SM_STATUS_SUCCESS) return v;
    return -1;
}

}  // namespace

void PopAliasInit(void) {
    // Cleared at every allocation, so that one process (a script) can add
    // entries to several sections and files, each from its own state.
    std::memset(gINIAliasOrdinalMap, 0, sizeof gINIAliasOrdinalMap);
    gInitFlag = 1;
}

s32 FindNextOrdinal(VNCmdControl* pCtl, const astring* pItemName, u32 flags, const astring* pINIPath,
                    const astring* pSection) {
    if (pCtl == nullptr || pItemName == nullptr || pINIPath == nullptr || pSection == nullptr)
        return VNCMD_STATUS_FAILURE;
    PopAliasInit();
    const std::vector<char> keys = ReadKeyList(pINIPath, pSection);
    std::vector<char> value(kValueSize);
    for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
        const s32 ordinal = KeyOrdinal(key);
        if (ordinal >= static_cast<s32>(VNCMD_ORDINAL_COUNT)) {
            VNCmdErrf(pCtl, "Alias ordinal read: %u is out of bounds, max: %u\n", static_cast<u32>(ordinal),
                      VNCMD_ORDINAL_COUNT);
            return VNCMD_STATUS_FAILURE;
        }
        if (ordinal >= 0) gINIAliasOrdinalMap[ordinal] = 1;

        u32 size = kValueSize;
        if (SMReadINIPathFileValue(pSection, key, SM_INI_TYPE_ASTRING, value.data(), &size, nullptr, 0, pINIPath,
                                   TRUE) != SM_STATUS_SUCCESS ||
            std::strcmp(value.data(), pItemName) != 0)
            continue;
        if (!(flags & VNCMD_ORDINAL_FLAG_UPDATE)) {
            VNCmdErrf(pCtl, "Error! Duplicate alias name (%s) found\n", pItemName);
            return VNCMD_ORDINAL_DUPLICATE;
        }
        // Updated in place under its own key; a key without an ordinal
        // cannot be, so the search goes on.
        if (ordinal >= 0) return ordinal;
    }
    for (u32 i = 0; i < VNCMD_ORDINAL_COUNT; ++i)
        if (gINIAliasOrdinalMap[i] == 0) return static_cast<s32>(i);
    return VNCMD_STATUS_FAILURE;
}
