// Name/value parameter words ("name=value").
#include "internal.hpp"

#include <string>

namespace {

// Finds the value of a named parameter in a list of "name=value" words and hands it out as text,
// as a typed value or as a mask of named flags. FindValue does the search for all three calls:
// null words are passed over and the first match wins. It returns a pointer into the caller's
// word, not a copy, so the value lives as long as that word.
const astring* FindValue(s32 n, astring* const* pp, const astring* pName, booln ignoreCase) {
    if (pp == nullptr || pName == nullptr || n <= 0) return nullptr;
    const std::string_view name(pName);
    if (name.empty()) return nullptr;
    for (s32 i = 0; i < n; ++i) {
        const astring* w = pp[i];
        if (w == nullptr) continue;
        const std::string_view word(w);
        // The length test guards the index after it. For the name "ip", "ip=1" passes, "ipx=1"
        // fails at the 'x', and "ip=" gives an empty value.
        if (word.size() <= name.size() || word[name.size()] != '=') continue;
        const std::string_view head = word.substr(0, name.size());
        if (ignoreCase ? platsvc::EqualNoCase(head, name) : head == name) return w + name.size() + 1;
    }
    return nullptr;
}

}  // namespace

extern "C" {

astring* SMNVPGetUTF8ParamValueByUTF8Name(s32 numNVPair, astring* const* ppNVPair,
                                          const astring* pName, booln ignoreCase) {
    return const_cast<astring*>(FindValue(numNVPair, ppNVPair, pName, ignoreCase));
}

s32 SMNVPUTF8ToTypeValue(s32 numNVPair, astring* const* ppNVPair, const astring* pName,
                         booln ignoreCase, void* pValue, u32* pValueSize, u32 valueType) {
    const astring* v = FindValue(numNVPair, ppNVPair, pName, ignoreCase);
    // A missing name has its own status here; SMNVPGetEnums32Value answers SM_STATUS_NOT_FOUND
    // instead.
    if (v == nullptr) return SM_STATUS_NVP_NOT_FOUND;
    return SMXLTUTF8ToTypeValue(v, pValue, pValueSize, valueType);
}

// With a table of a=1 and b=4, the value "a, B" gives 5. *pValue is written only when each item is
// known.
s32 SMNVPGetEnums32Value(s32 numNVPair, astring* const* ppNVPair, const astring* pName,
                         booln ignoreCase, const SMEnumNVPair* pTable, u32 tableCount,
                         u32* pValue) {
    if (pTable == nullptr || pValue == nullptr) return SM_STATUS_BAD_PARAMETER;
    const astring* v = FindValue(numNVPair, ppNVPair, pName, ignoreCase);
    if (v == nullptr) return SM_STATUS_NOT_FOUND;
    u32 mask = 0;
    std::string_view rest(v);
    if (rest.empty()) return SM_STATUS_BAD_PARAMETER;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = platsvc::Trim(rest.substr(0, comma));
        bool known = false;
        for (u32 i = 0; i < tableCount; ++i) {
            if (pTable[i].pName != nullptr && platsvc::EqualNoCase(item, pTable[i].pName)) {
                mask |= pTable[i].value;
                known = true;
                break;
            }
        }
        if (!known) return SM_STATUS_BAD_PARAMETER;
        if (comma == std::string_view::npos) break;
        // After a trailing comma the rest is empty and is still looked up, so "a," is refused
        // unless the table has an empty name.
        rest.remove_prefix(comma + 1);
    }
    *pValue = mask;
    return SM_STATUS_SUCCESS;
}

}  // extern "C"
