// Conversion between typed values and UTF-8 text.
#include "internal.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace platsvc {
namespace {

// Turns text into typed values and typed values back into text, with a type code split into a base
// type and a modifier that picks the notation. Going in, TextToValue parses the whole text and
// checks its range before it hands the value to the caller's buffer. Going out,
// SMXLTTypeValueToUTF8 checks the value's size, builds a string in memory and copies it out at the
// end. Both directions ask first for an integer width, where 0 means the type is no integer and a
// switch on the base type takes over. The helpers keep no state between calls.
int IntegerWidth(u32 base) {
    switch (base) {
    case SM_VT_S8: case SM_VT_U8: return 1;
    case SM_VT_S16: case SM_VT_U16: return 2;
    case SM_VT_S32: case SM_VT_U32: return 4;
    case SM_VT_S64: case SM_VT_U64: return 8;
    default: return 0;
    }
}

// A range test on the type codes: it holds as long as the signed codes form one run from S8 to S64
// with no unsigned code among them.
bool IsSigned(u32 base) { return base >= SM_VT_S8 && base <= SM_VT_S64; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// At least one character must follow the prefix, so a bare "0x" does not count as hexadecimal and
// fails later as a number.
bool HasHexPrefix(std::string_view t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

// Magnitude of an unsigned number in the given base, every character a digit.
bool ParseMagnitude(std::string_view digits, int base, u64& out) {
    if (digits.empty()) return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
    // Both conditions are needed: the error code catches a number too large for 64 bits, the end
    // pointer catches trailing characters, as in "12x".
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// Leaves the value in bits as a 64-bit pattern, already checked against the width of the type;
// bits is untouched on failure. The sign is taken off first, so "-0x80" is a valid signed byte in
// hexadecimal, while an unsigned type refuses a sign, even "+".
bool ParseInteger(std::string_view t, u32 base, u32 mod, u64& bits) {
    const int width = IntegerWidth(base);
    bool negative = false;
    if (IsSigned(base) && !t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    u64 mag = 0;
    bool ok;
    if (mod == SM_VT_MOD_HEX) {
        ok = HasHexPrefix(t) && ParseMagnitude(t.substr(2), 16, mag);
    } else if (mod == SM_VT_MOD_ANYBASE) {
        // The prefix decides the base: "0x10" gives 16, "010" gives 8 and "10" gives 10. A lone
        // "0" is too short for the octal branch and is read as decimal; "08" is refused because 8
        // is no octal digit.
        if (HasHexPrefix(t)) ok = ParseMagnitude(t.substr(2), 16, mag);
        else if (t.size() > 1 && t[0] == '0') ok = ParseMagnitude(t.substr(1), 8, mag);
        else ok = ParseMagnitude(t, 10, mag);
    } else {
        ok = ParseMagnitude(t, 10, mag);
    }
    if (!ok) return false;
    const int bitsWidth = width * 8;
    if (IsSigned(base)) {
        // For 8 bits this is 2^7 - 1 = 127. The type's own width decides, so "0xFF" (255) is
        // refused for a signed byte.
        const u64 maxPos = (bitsWidth == 64) ? static_cast<u64>(std::numeric_limits<s64>::max())
                                             : ((u64{1} << (bitsWidth - 1)) - 1);
        // Two's complement reaches one further below zero: for a signed byte 128 passes with a
        // minus and fails without one.
        if (negative ? mag > maxPos + 1 : mag > maxPos) return false;
        // The subtraction is done unsigned, where wrapping is defined; negating the lowest 64-bit
        // value as a signed number would overflow.
        const s64 v = negative ? static_cast<s64>(0 - mag) : static_cast<s64>(mag);
        bits = static_cast<u64>(v);
    } else {
        // 64 bits are handled apart because shifting a 64-bit value by 64 is undefined.
        const u64 maxU = (bitsWidth == 64) ? std::numeric_limits<u64>::max() : ((u64{1} << bitsWidth) - 1);
        if (mag > maxU) return false;
        bits = mag;
    }
    return true;
}

// Narrows first and copies afterwards, so the low bits are stored on either byte order. memcpy
// also lets pValue be unaligned. The range was checked by ParseInteger, so narrowing loses nothing
// but sign extension.
void StoreInteger(u64 bits, int width, void* pValue) {
    switch (width) {
    case 1: { u8 v = static_cast<u8>(bits); std::memcpy(pValue, &v, 1); break; }
    case 2: { u16 v = static_cast<u16>(bits); std::memcpy(pValue, &v, 2); break; }
    case 4: { u32 v = static_cast<u32>(bits); std::memcpy(pValue, &v, 4); break; }
    default: std::memcpy(pValue, &bits, 8); break;
    }
}

// Reads exactly the width of the type from pValue, so the caller must have checked the size.
// Modifiers other than the two tested below give decimal text.
std::string IntegerText(const void* pValue, u32 base, u32 mod) {
    char buf[32];
    s64 sv = 0;
    u64 uv = 0;
    switch (base) {
    case SM_VT_S8: { s8 v; std::memcpy(&v, pValue, 1); sv = v; break; }
    case SM_VT_S16: { s16 v; std::memcpy(&v, pValue, 2); sv = v; break; }
    case SM_VT_S32: { s32 v; std::memcpy(&v, pValue, 4); sv = v; break; }
    case SM_VT_S64: std::memcpy(&sv, pValue, 8); break;
    case SM_VT_U8: { u8 v; std::memcpy(&v, pValue, 1); uv = v; break; }
    case SM_VT_U16: { u16 v; std::memcpy(&v, pValue, 2); uv = v; break; }
    case SM_VT_U32: { u32 v; std::memcpy(&v, pValue, 4); uv = v; break; }
    default: std::memcpy(&uv, pValue, 8); break;
    }
    if (mod == SM_VT_MOD_HEX || mod == SM_VT_MOD_ANYBASE) {
        // The bits of the value's own width, sign included.
        const int bitsWidth = IntegerWidth(base) * 8;
        // A signed value was widened to 64 bits above, so its upper bits are cut off again: -1 as
        // a signed byte prints as 0xFF, not as sixteen F digits. The digits are not padded, so 10
        // prints as 0xA.
        const u64 widthMask = bitsWidth == 64 ? ~u64{0} : ((u64{1} << bitsWidth) - 1);
        const u64 raw = IsSigned(base) ? (static_cast<u64>(sv) & widthMask) : uv;
        std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(raw));
    } else if (IsSigned(base)) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(sv));
    } else {
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(uv));
    }
    return buf;
}

const char kHex[] = "0123456789ABCDEF";

// Sixteen bytes a line: offset, the bytes, their printable characters.
std::string HexDump(const u8* p, size_t n) {
    std::string out;
    for (size_t off = 0; off < n; off += 16) {
        char head[24];
        std::snprintf(head, sizeof head, "%08zX  ", off);
        out += head;
        std::string chars;
        for (size_t i = 0; i < 16; ++i) {
            if (off + i < n) {
                const u8 b = p[off + i];
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
                out += ' ';
                chars += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
            } else {
                // Missing bytes of the last line take the same three columns, which keeps the
                // character column aligned. With n = 0 there are no lines at all.
                out += "   ";
            }
            if (i == 7) out += ' ';
        }
        out += " |" + chars + "|\n";
    }
    return out;
}

// Stops at the first zero unit or after units, so the input needs no terminator. On false, out may
// hold the part converted so far and must be dropped.
bool Utf16ToUtf8(const u16* p, size_t units, std::string& out) {
    for (size_t i = 0; i < units && p[i] != 0; ++i) {
        u32 cp = p[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by a low one within the input; the bound is tested
            // before the next unit is read.
            if (i + 1 >= units || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF) return false;
            // Ten bits come from either half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        // The size of the code point decides the number of bytes, with six bits in a continuation
        // byte: 0xE9 becomes C3 A9.
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    }
    return true;
}

// The lead byte gives the length and the first bits of the code point, and continuation bytes add
// six bits apiece. A continuation byte in lead position matches no pattern and fails.
bool Utf8ToUtf16(std::string_view s, std::vector<u16>& out) {
    for (size_t i = 0; i < s.size();) {
        const u8 c = static_cast<u8>(s[i]);
        u32 cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else return false;
        // A sequence cut off at the end is refused here, before the loop would read past the text.
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const u8 cc = static_cast<u8>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Splits a code point above 16 bits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<u16>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<u16>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<u16>(cp));
        }
        i += len;
    }
    // The terminator is part of the result, so even empty text yields one unit.
    out.push_back(0);
    return true;
}

// Without list, the text is bare digit pairs: "0A1f" gives 0A 1F, and a blank or "0x" is refused.
// With list, it is separate hexadecimal numbers: "0x0A, b" gives 0A 0B. Empty text gives no bytes
// and succeeds in both forms.
bool ParseBinary(std::string_view t, bool list, std::vector<u8>& out) {
    if (!list) {
        if (t.size() % 2) return false;
        for (size_t i = 0; i < t.size(); i += 2) {
            const int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<u8>(hi * 16 + lo));
        }
        return true;
    }
    size_t i = 0;
    // Runs of separators count as one, so leading, trailing and doubled commas add no bytes.
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ',' || t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
        if (i >= t.size()) break;
        size_t j = i;
        while (j < t.size() && t[j] != ',' && t[j] != ' ' && t[j] != '\t' && t[j] != '\n') ++j;
        std::string_view tok = t.substr(i, j - i);
        if (HasHexPrefix(tok)) tok.remove_prefix(2);
        u64 v = 0;
        // At most two digits after the prefix keep the number within a byte, so the cast below
        // cannot cut it.
        if (tok.size() > 2 || !ParseMagnitude(tok, 16, v)) return false;
        out.push_back(static_cast<u8>(v));
        i = j;
    }
    return true;
}

}  // namespace

s32 TextToValue(std::string_view t, void* pValue, u32* pValueSize, u32 valueType) {
    if (pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const u32 base = valueType & SM_VT_BASE_MASK, mod = valueType & SM_VT_MOD_MASK;
    if (const int width = IntegerWidth(base)) {
        if (mod != 0 && mod != SM_VT_MOD_HEX && mod != SM_VT_MOD_ANYBASE) return SM_STATUS_BAD_PARAMETER;
        u64 bits = 0;
        if (!ParseInteger(t, base, mod, bits)) return SM_STATUS_BAD_PARAMETER;
        // A null or short buffer gets the needed size back, so a caller can ask first and allocate
        // then. The text has been parsed by now: bad text is reported as such even when only the
        // size is asked for.
        if (pValue == nullptr || *pValueSize < static_cast<u32>(width)) {
            *pValueSize = static_cast<u32>(width);
            return SM_STATUS_DATA_OVERRUN;
        }
        StoreInteger(bits, width, pValue);
        *pValueSize = static_cast<u32>(width);
        return SM_STATUS_SUCCESS;
    }
    switch (base) {
    case SM_VT_LANGID: {
        u64 bits = 0;
        // Parsed as a plain decimal 32-bit number, so signs and "0x" are refused.
        if (!ParseInteger(t, SM_VT_U32, 0, bits)) return SM_STATUS_BAD_PARAMETER;
        const u32 v = static_cast<u32>(bits);
        return CopyOut(&v, sizeof v, pValue, pValueSize);
    }
    case SM_VT_TIME: {
        // "YYYY-MM-DD HH:MM:SS", UTC.
        std::string s(t);
        tm parts{};
        // strptime needs a terminated string, hence the copy. It may stop early, so the end is
        // checked to refuse trailing text.
        const char* end = strptime(s.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
        if (end == nullptr || *end != '\0') return SM_STATUS_BAD_PARAMETER;
        // timegm reads the fields as UTC whatever the local time zone: "1970-01-02 00:00:00" gives
        // 86400.
        const s64 v = static_cast<s64>(timegm(&parts));
        return CopyOut(&v, sizeof v, pValue, pValueSize);
    }
    case SM_VT_BOOLN: {
        booln v;
        if (EqualNoCase(t, "true") || t == "1") v = TRUE;
        else if (EqualNoCase(t, "false") || t == "0") v = FALSE;
        else return SM_STATUS_BAD_PARAMETER;
        return CopyOut(&v, sizeof v, pValue, pValueSize);
    }
    case SM_VT_D64: {
        std::string s(t);
        if (s.empty()) return SM_STATUS_BAD_PARAMETER;
        char* end = nullptr;
        const d64 v = std::strtod(s.c_str(), &end);
        // Comparing with the full length refuses trailing text and embedded zero bytes. The finite
        // test refuses "inf", "nan" and numbers too large for the type, such as "1e999".
        if (end != s.c_str() + s.size() || !std::isfinite(v)) return SM_STATUS_BAD_PARAMETER;
        return CopyOut(&v, sizeof v, pValue, pValueSize);
    }
    case SM_VT_ASTRING:
        return CopyOutText(t, static_cast<astring*>(pValue), pValueSize);
    case SM_VT_USTRING: {
        std::vector<u16> w;
        if (!Utf8ToUtf16(t, w)) return SM_STATUS_BAD_PARAMETER;
        // The size is in bytes and includes the terminator: "A" takes 4.
        return CopyOut(w.data(), w.size() * sizeof(u16), pValue, pValueSize);
    }
    case SM_VT_BINARY: {
        // The dump notation exists for output only and is refused here.
        if (mod != 0 && mod != SM_VT_MOD_HEX) return SM_STATUS_BAD_PARAMETER;
        std::vector<u8> bytes;
        if (!ParseBinary(t, mod == SM_VT_MOD_HEX, bytes)) return SM_STATUS_BAD_PARAMETER;
        return CopyOut(bytes.data(), bytes.size(), pValue, pValueSize);
    }
    default:
        return SM_STATUS_BAD_PARAMETER;
    }
}

}  // namespace platsvc

extern "C" {

s32 SMXLTUTF8ToTypeValue(const astring* pUTF8, void* pValue, u32* pValueSize, u32 valueType) {
    // Must come before the call, since building a string_view from a null pointer is undefined.
    if (pUTF8 == nullptr) return SM_STATUS_BAD_PARAMETER;
    return platsvc::TextToValue(pUTF8, pValue, pValueSize, valueType);
}

s32 SMXLTTypeValueToUTF8(const void* pValue, u32 valueSize, astring* pUTF8, u32* pUTF8Size,
                         u32 valueType) {
    using namespace platsvc;
    if (pValue == nullptr || pUTF8Size == nullptr) return SM_STATUS_BAD_PARAMETER;
    const u32 base = valueType & SM_VT_BASE_MASK, mod = valueType & SM_VT_MOD_MASK;
    std::string text;
    if (const int width = IntegerWidth(base)) {
        // A larger size is accepted, and the bytes beyond the width are ignored.
        if (valueSize < static_cast<u32>(width)) return SM_STATUS_BAD_PARAMETER;
        text = IntegerText(pValue, base, mod);
    } else {
        switch (base) {
        case SM_VT_LANGID: {
            if (valueSize < sizeof(u32)) return SM_STATUS_BAD_PARAMETER;
            u32 v;
            std::memcpy(&v, pValue, sizeof v);
            text = std::to_string(v);
            break;
        }
        case SM_VT_TIME: {
            if (valueSize < sizeof(s64)) return SM_STATUS_BAD_PARAMETER;
            s64 v;
            std::memcpy(&v, pValue, sizeof v);
            const time_t tt = static_cast<time_t>(v);
            tm parts{};
            char buf[64];
            // gmtime_r fails when the year does not fit its field, so extreme values end as a bad
            // parameter.
            if (gmtime_r(&tt, &parts) == nullptr || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts) == 0)
                return SM_STATUS_BAD_PARAMETER;
            text = buf;
            break;
        }
        case SM_VT_BOOLN: {
            if (valueSize < sizeof(booln)) return SM_STATUS_BAD_PARAMETER;
            booln v;
            std::memcpy(&v, pValue, sizeof v);
            text = v ? "TRUE" : "FALSE";
            break;
        }
        case SM_VT_D64: {
            if (valueSize < sizeof(d64)) return SM_STATUS_BAD_PARAMETER;
            d64 v;
            std::memcpy(&v, pValue, sizeof v);
            char buf[64];
            // Writes the shortest text that reads back as the same number, and no terminator, so
            // the length comes from r.ptr.
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            text.assign(buf, r.ptr);
            break;
        }
        case SM_VT_ASTRING:
            // The value may lack a terminator: valueSize bounds the search, and text after a zero
            // byte is dropped.
            text.assign(static_cast<const char*>(pValue), strnlen(static_cast<const char*>(pValue), valueSize));
            break;
        case SM_VT_USTRING: {
            // Copying into a vector gives aligned units. An odd last byte is left out: 5 bytes
            // make 2 units.
            std::vector<u16> units(valueSize / sizeof(u16));
            if (!units.empty()) std::memcpy(units.data(), pValue, units.size() * sizeof(u16));
            if (!Utf16ToUtf8(units.data(), units.size(), text)) return SM_STATUS_BAD_PARAMETER;
            break;
        }
        case SM_VT_BINARY: {
            const auto* p = static_cast<const u8*>(pValue);
            if (mod == SM_VT_MOD_HEXDUMP) {
                text = HexDump(p, valueSize);
            } else if (mod == SM_VT_MOD_HEX) {
                // Gives "0x0A,0xFF", the list form that ParseBinary reads under the same modifier.
                for (u32 i = 0; i < valueSize; ++i) {
                    if (i) text += ',';
                    text += "0x";
                    text += kHex[p[i] >> 4];
                    text += kHex[p[i] & 0xF];
                }
            } else if (mod == 0) {
                for (u32 i = 0; i < valueSize; ++i) {
                    text += kHex[p[i] >> 4];
                    text += kHex[p[i] & 0xF];
                }
            } else {
                return SM_STATUS_BAD_PARAMETER;
            }
            break;
        }
        default:
            return SM_STATUS_BAD_PARAMETER;
        }
    }
    // Reached only when the conversion succeeded, so the failures above leave the caller's buffer
    // and size as they were.
    return CopyOutText(text, pUTF8, pUTF8Size);
}

}  // extern "C"
