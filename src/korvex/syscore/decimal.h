// Whole decimal numbers of a setter's text: digits only (no sign, no "0x",
// no blank), read in full and bounded.
#pragma once

#include <cstddef>
#include <cstdint>

// True with the value when text is 1 to 10 decimal digits reading at most max.
inline bool SyscoreDecimal(const char* text, uint32_t max, uint32_t& value)
{
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    uint64_t v = 0;
    size_t n = 0;
    for (; text[n] != '\0'; ++n) {
        if (n >= 10 || text[n] < '0' || text[n] > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(text[n] - '0');
    }
    if (v > max) {
        return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}
