// Ordinals of the numbered entries of a Vantor INI section (prefix.0xNN =
// item): the lowest free one for a new item, and duplicate detection.
#include <cstring>
#include <vector>

#include "vncmdint.hpp"

u8 gINIAliasOrdinalMap[VNCMD_ORDINAL_COUNT];
u16 gInitFlag;

namespace {

constexpr u32 kNameListSize = 8451;
constexpr u32 kMaxNameListSize = 1u << 20;
constexpr u32 kValueSize = 8193;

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

s32 VNCmdReadININameList(const astring* pINIPath, const astring* pSection, std::string& names) {
    names.assign(kNameListSize, '\0');
    u32 size = kNameListSize;
    s32 st = SMReadINIPathFileValue(pSection, nullptr, SM_INI_TYPE_ASTRING, names.data(), &size, nullptr, 0,
                                    pINIPath, TRUE);
    // A list too long for the usual buffer is read whole all the same: a
    // missing name would hand out an ordinal in use or skip an entry.
    if (st == SM_STATUS_DATA_OVERRUN && size <= kMaxNameListSize) {
        names.assign(size, '\0');
        st = SMReadINIPathFileValue(pSection, nullptr, SM_INI_TYPE_ASTRING, names.data(), &size, nullptr, 0,
                                    pINIPath, TRUE);
    }
    if (st != SM_STATUS_SUCCESS) names.clear();
    // Always ended by an empty name, whatever the library handed back.
    names.append(2, '\0');
    return st;
}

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
    // A file or section that cannot be read has no ordinals in use.
    std::string keys;
    VNCmdReadININameList(pINIPath, pSection, keys);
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
