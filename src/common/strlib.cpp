// strlib: text checks and conversions, bounded copy and format helpers.
#include "strlib.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tracelog.h"

// ---------------------------------------------------------------------------
// Bounded helpers

bool StrCopyBounded(char* dst, size_t dstSize, std::string_view src)
{
    if (dst == nullptr || dstSize == 0) {
        return false;
    }
    // A text that does not fit is not cut short: dst becomes empty and the answer is false. The
    // test is ">=" because the terminator needs a byte too, so a buffer of 8 takes at most 7
    // characters.
    if (src.size() >= dstSize) {
        dst[0] = '\0';
        return false;
    }
    // The length comes from the view, so src need not be terminated. std::copy runs front to back,
    // so dst must not start inside src.
    std::copy(src.begin(), src.end(), dst);
    dst[src.size()] = '\0';
    return true;
}

// Appends the whole of src or nothing. Unlike StrCopyBounded, a refusal leaves the text in dst as
// it was, so earlier appends survive.
bool StrAppendBounded(char* dst, size_t dstSize, std::string_view src)
{
    if (dst == nullptr || dstSize == 0) {
        return false;
    }
    // strnlen keeps the search inside the buffer. A result equal to dstSize means that no
    // terminator was found, and such a buffer is refused. With dstSize 8 and 5 characters used, up
    // to 2 more fit beside the terminator.
    const size_t used = strnlen(dst, dstSize);
    if (used == dstSize || src.size() >= dstSize - used) {
        return false;
    }
    std::copy(src.begin(), src.end(), dst + used);
    dst[used + src.size()] = '\0';
    return true;
}

bool StrVFormatBounded(char* dst, size_t dstSize, const char* format, va_list args)
{
    if (dst == nullptr || dstSize == 0) {
        return false;
    }
    if (format == nullptr) {
        dst[0] = '\0';
        return false;
    }
    // vsnprintf answers the length the full text would have, so n >= dstSize means it was cut. The
    // cut text is then replaced by an empty one, and a caller never sees half a result. The call
    // uses up args; the caller must not read from it again without a fresh start.
    const int n = std::vsnprintf(dst, dstSize, format, args);
    if (n < 0 || static_cast<size_t>(n) >= dstSize) {
        dst[0] = '\0';
        return false;
    }
    return true;
}

bool StrFormatBounded(char* dst, size_t dstSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = StrVFormatBounded(dst, dstSize, format, args);
    va_end(args);
    return ok;
}

// Works in two passes: the first measures the text, the second writes it. Because out is cleared
// first, no argument may point into the storage of out. An empty result is a success; false means
// a null format or a failed measurement.
bool StrVFormatString(std::string& out, const char* format, va_list args)
{
    out.clear();
    if (format == nullptr) {
        return false;
    }
    va_list again;
    // The first vsnprintf consumes args, so the writing pass needs its own copy, taken before that
    // call.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    if (n > 0) {
        // One byte more than the text, for the terminator vsnprintf writes; the assign below
        // leaves that byte out.
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return n >= 0;
}

// The result of StrVFormatString is dropped here, so an empty string can mean a null format, a
// failed format or a text that really is empty.
std::string StrFormatString(const char* format, ...)
{
    std::string text;
    if (format == nullptr) {
        return text;
    }
    va_list args;
    va_start(args, format);
    StrVFormatString(text, format, args);
    va_end(args);
    return text;
}

bool MemCopyBounded(void* dst, size_t dstSize, const void* src, size_t n)
{
    // Zero bytes succeed before the pointers are looked at. The span overload depends on this,
    // since an empty span may carry a null data pointer.
    if (n == 0) {
        return true;
    }
    if (dst == nullptr || src == nullptr || n > dstSize) {
        return false;
    }
    // memmove lets the two ranges overlap, so this also shifts data within one buffer.
    std::memmove(dst, src, n);
    return true;
}

bool MemCopyBounded(std::span<std::byte> dst, std::span<const std::byte> src)
{
    return MemCopyBounded(dst.data(), dst.size(), src.data(), src.size());
}

// ---------------------------------------------------------------------------
// Internal readings

namespace {

// These tests compare with fixed ASCII ranges instead of using the C library's classification, so
// the locale has no effect and a negative char is a valid input.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiHexDigit(char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
int DigitValue(char c)
{
    if (IsAsciiDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // Larger than either base in use, 10 or 16, so a character that is no digit ends the reading
    // loop. 'G' yields 16 and ends a hexadecimal reading in the same way.
    return 99;
}

// What the C library's 32-bit reading sees: blanks, a sign, an optional "0x"
// in base 16, then digits. The magnitude is capped just above 2^32.
struct Magnitude {
    uint64_t value = 0;
    bool negative = false;
    bool digits = false;
};

// Above every 32-bit limit, so a capped value is still recognised as an overflow, and small enough
// that cap * 16 + 15 fits in 64 bits. However many digits follow, the multiplication cannot wrap
// round to a small number.
constexpr uint64_t kCap = 0x1FFFFFFFFull;

Magnitude ReadMagnitude(std::string_view text, int base)
{
    Magnitude m;
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        m.negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it. Otherwise "0x" reads as the digit 0
    // and the loop stops at the 'x', as strtoul does.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        IsAsciiHexDigit(text[i + 2])) {
        i += 2;
    }
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        // Reading ends at the first foreign character without an error: "12ab" in base 10 gives
        // 12, and a text without digits gives 0. Refusing such texts is the task of the checks,
        // not of this reading.
        if (d >= base) {
            break;
        }
        m.digits = true;
        m.value = std::min(m.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d), kCap);
    }
    return m;
}

// Unsigned 32-bit reading: saturates at 0xFFFFFFFF, a minus negates modulo 2^32.
uint32_t ReadUnsigned32(const char* text, int base, bool* overflow)
{
    const Magnitude m = ReadMagnitude(text, base);
    if (m.value > 0xFFFFFFFFull) {
        *overflow = true;
        return 0xFFFFFFFFu;
    }
    const auto value = static_cast<uint32_t>(m.value);
    // "-1" becomes 0xFFFFFFFF. The 8-bit and 16-bit checks therefore refuse it by their upper
    // limit, without a separate test of the sign.
    return m.negative ? static_cast<uint32_t>(0u - value) : value;
}

// Signed 32-bit reading: saturates at INT32_MIN and INT32_MAX.
int32_t ReadSigned32(const char* text, int base, bool* overflow)
{
    const Magnitude m = ReadMagnitude(text, base);
    if (m.negative) {
        // The negative side reaches one further than the positive: 2147483648 is accepted here but
        // saturates below without the minus.
        if (m.value > 0x80000000ull) {
            *overflow = true;
            return INT32_MIN;
        }
        // Negated in 64 bits, because 2147483648 has no positive form in int32_t although its
        // negative has one.
        return static_cast<int32_t>(-static_cast<int64_t>(m.value));
    }
    if (m.value > 0x7FFFFFFFull) {
        *overflow = true;
        return INT32_MAX;
    }
    return static_cast<int32_t>(m.value);
}

// One base for checks and conversions: hexadecimal after "0x", decimal otherwise.
int NumberBase(const char* text) { return StrIsHexValue(text) != 0 ? 16 : 10; }

void SetRangeError(bool overflow)
{
    // errno is set on overflow but not cleared otherwise. A caller that wants to tell a saturated
    // value from a real one must set errno to 0 before the conversion.
    if (overflow) {
        errno = ERANGE;
    }
}

// Shared first half of StrIsInCharacterDomain and StrCharactersExist: the
// characters to look at, behind a leading "0x". Empty optional: answer 0.
// A null data pointer in the result: answer 1 (the text was "0x").
bool CharactersToCheck(const char* text, const char* set, std::string_view* rest)
{
    if (text == nullptr || set == nullptr || text[0] == '\0') {
        return false;
    }
    std::string_view t(text);
    // Only a lower-case 'x' counts as the prefix; in "0X1F" the 'X' is tested against the set like
    // any other character. For exactly "0x" the view that remains is empty, which the callers
    // treat as a case of its own.
    if (t.size() >= 2 && t[0] == '0' && t[1] == 'x') {
        t.remove_prefix(2);
    }
    *rest = t;
    return true;
}

bool InSet(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }

}  // namespace

// ---------------------------------------------------------------------------
// Comparison and editing

uint32_t StrLength(const char* text)
{
    return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
}

// A null text answers 0, the same as a text with content, so 0 does not prove that there is
// something to read.
uint32_t StrIsEmpty(const char* text)
{
    if (text == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    return text[0] == '\0' ? 1 : 0;
}

uint32_t StrEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

namespace {
// Only the 26 ASCII letters change. Bytes of 0x80 and above pass through, so UTF-8 sequences stay
// whole.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

uint32_t StrEqualNoCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) {
            return 0;
        }
    }
    // The loop stops at the end of the shorter text, so both must have ended here: "abc" and "ab"
    // match for two characters and still differ.
    return (*a == '\0' && *b == '\0') ? 1 : 0;
}

uint32_t StrFind(const char* text, const char* part)
{
    if (text == nullptr || part == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    // An empty part is found in every text, since strstr matches it at the start.
    return std::strstr(text, part) != nullptr ? 1 : 0;
}

namespace {
// Shared by StrToUpper and StrToLower. The mapping is byte for byte, so the length stays the same,
// but text must be writable memory and not a string literal.
uint32_t MapInPlace(char* text, char (*map)(char))
{
    if (text == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    for (; *text != '\0'; ++text) {
        *text = map(*text);
    }
    return 1;
}
}  // namespace

uint32_t StrToUpper(char* text) { return MapInPlace(text, AsciiUpper); }

uint32_t StrToLower(char* text) { return MapInPlace(text, AsciiLower); }

uint32_t StrTrimLeft(char* text)
{
    if (text == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    const size_t length = std::strlen(text);
    size_t skip = 0;
    // Only blanks are trimmed, not tabs or line ends. The terminator is no blank, so the loop
    // stops inside the text even when it holds nothing else.
    while (text[skip] == ' ') {
        ++skip;
    }
    if (skip > 0) {
        // The ranges overlap, hence memmove, and the + 1 carries the terminator along. For two
        // blanks and "ab", length is 4 and skip is 2, so 3 bytes move. A text of blanks alone
        // moves just its terminator and becomes empty.
        std::memmove(text, text + skip, length - skip + 1);
    }
    return 1;
}

uint32_t StrTrimRight(char* text)
{
    if (text == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    size_t length = std::strlen(text);
    // The length test comes first, so an empty or all-blank text does not lead to a read before
    // its first byte.
    while (length > 0 && text[length - 1] == ' ') {
        text[--length] = '\0';
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Character checks

uint32_t StrIsInCharacterDomain(const char* text, const char* set)
{
    std::string_view rest;
    if (!CharactersToCheck(text, set, &rest)) {
        return 0;
    }
    // Answered before the set is looked at: "0x" passes even with an empty set, while any other
    // text fails with one.
    if (rest.empty()) {
        return 1;  // exactly "0x"
    }
    const std::string_view chars(set);
    if (chars.empty()) {
        return 0;
    }
    return std::all_of(rest.begin(), rest.end(), [&](char c) { return InSet(c, chars); }) ? 1 : 0;
}

// Answers 1 when none of the text's characters is in the set, so 1 reports absence, not presence.
// With an empty set, or for exactly "0x", nothing can match and the answer is 1. A null or empty
// text answers 0.
uint32_t StrCharactersExist(const char* text, const char* set)
{
    std::string_view rest;
    if (!CharactersToCheck(text, set, &rest)) {
        return 0;
    }
    const std::string_view chars(set);
    return std::none_of(rest.begin(), rest.end(), [&](char c) { return InSet(c, chars); }) ? 1 : 0;
}

uint32_t StrIsAlphabetic(const char* text) { return StrIsInCharacterDomain(text, STR_SET_ALPHA); }
uint32_t StrIsAlphanumeric(const char* text) { return StrIsInCharacterDomain(text, STR_SET_ALNUM); }
uint32_t StrIsAlphanumericUnderScore(const char* text)
{
    return StrIsInCharacterDomain(text, STR_SET_ALNUM_UNDERSCORE);
}

uint32_t StrIsDomainName(const char* text)
{
    if (StrIsInCharacterDomain(text, STR_SET_HOSTNAME) == 0) {
        return 0;
    }
    // Reading text[0] is valid because the check above has already refused a null and an empty
    // text. A name may thus not begin with any other character the set allows.
    return (IsAsciiLetter(text[0]) || IsAsciiDigit(text[0])) ? 1 : 0;
}

uint32_t StrIsNumeric(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    // One leading minus is stepped over; a minus with nothing behind it is refused.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (digits[0] == '\0') {
        return 0;
    }
    return StrIsInCharacterDomain(digits, STR_SET_DECIMAL);
}

uint32_t StrIsHexValue(const char* text)
{
    // Each character is tested before the next is read, so a short text is not read past its
    // terminator. Bare "0x" is refused here because StrIsInCharacterDomain would accept it.
    if (text == nullptr || text[0] != '0' || text[1] != 'x' || text[2] == '\0') {
        return 0;
    }
    return StrIsInCharacterDomain(text, STR_SET_HEX);
}

uint32_t StrIsOctalValue(const char* text)
{
    if (text == nullptr || text[0] != '0') {
        return 0;
    }
    return StrIsInCharacterDomain(text, STR_SET_OCTAL);
}

uint32_t StrIsBoolean(const char* text)
{
    // Both comparisons run before the answer is formed, so a null text writes two assert lines and
    // then answers 0.
    const uint32_t one = StrEqualNoCase(text, "1");
    const uint32_t zero = StrEqualNoCase(text, "0");
    return (one != 0 || zero != 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Type check

namespace {
// The type codes callers pass to StrValidateType. The integer codes from 2 to 7 must stay
// adjacent, because one range test there lets them through to the switch.
enum : uint32_t {
    kTypeString = 0,
    kTypeUint8 = 2,
    kTypeSint8 = 3,
    kTypeUint16 = 4,
    kTypeSint16 = 5,
    kTypeUint32 = 6,
    kTypeSint32 = 7,
    kTypeUint64 = 8,
    kTypeSint64 = 9,
    kTypeBoolean = 10,
    kTypeIpAddress = 14,
};
}  // namespace

uint32_t StrValidateType(const char* text, uint32_t type)
{
    // Any text passes as a string, null included, because the text is not looked at for this type.
    if (type == kTypeString) {
        return 1;
    }
    if (type == kTypeBoolean) {
        if (StrEqual(text, "1") != 0 || StrEqual(text, "0") != 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  A VALID BOOLEAN VALUE\n", TRACE_FILE,
                            __LINE__);
            return 1;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:   AN  INVALID BOOLEAN VALUE\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    if (type == kTypeIpAddress) {
        return StrIsIpAddress(text);
    }
    if (type < kTypeUint8 || type > kTypeSint32) {
        return 0;
    }
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    // Counting stops one past the limit, which is enough to know the text is too long without
    // walking through all of it.
    if (strnlen(text, STR_MAX_NUMBER_LENGTH + 1) > STR_MAX_NUMBER_LENGTH) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value is too long for datatype\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    // The readings below stop quietly at the first foreign character, so the form of the whole
    // text has to be settled before them.
    if (StrIsNumeric(text) == 0 && StrIsHexValue(text) == 0) {
        return 0;
    }
    // The check reads the text exactly as the conversion of its type does, so
    // a checked value converts to the same number; a reading that saturates
    // is out of range for every code.
    const int base = NumberBase(text);
    bool overflow = false;
    switch (type) {
    case kTypeUint8:
        // The && makes the reading finish before overflow is tested. "255" passes, "256" is over
        // the limit, and "-1" reads as 4294967295 and is refused too.
        return (ReadUnsigned32(text, base, &overflow) <= 0xFFu && !overflow) ? 1 : 0;
    case kTypeUint16:
        return (ReadUnsigned32(text, base, &overflow) <= 0xFFFFu && !overflow) ? 1 : 0;
    case kTypeUint32:
        ReadUnsigned32(text, base, &overflow);
        return overflow ? 0 : 1;
    case kTypeSint8: {
        // Hexadecimal is taken as a plain magnitude in the narrow signed types: "0x7F" is 127 and
        // passes, "0xFF" is 255 and fails. Only the 32-bit type reads it as a bit pattern.
        const int32_t value = ReadSigned32(text, base, &overflow);
        return (value >= -128 && value <= 127 && !overflow) ? 1 : 0;
    }
    case kTypeSint16: {
        const int32_t value = ReadSigned32(text, base, &overflow);
        return (value >= -32768 && value <= 32767 && !overflow) ? 1 : 0;
    }
    // Only kTypeSint32 arrives here, since the range test above turned away the other codes.
    // "0x80000000" passes as a bit pattern, while decimal "2147483648" overflows and is refused.
    default:
        // Signed 32-bit: hexadecimal reads unsigned (0xFFFFFFFF is -1).
        if (base == 16) {
            ReadUnsigned32(text, base, &overflow);
        } else {
            ReadSigned32(text, base, &overflow);
        }
        return overflow ? 0 : 1;
    }
}

uint32_t StrIsUINT8(const char* text) { return StrValidateType(text, kTypeUint8); }
uint32_t StrIsUINT16(const char* text) { return StrValidateType(text, kTypeUint16); }
uint32_t StrIsUINT32(const char* text) { return StrValidateType(text, kTypeUint32); }
uint32_t StrIsUINT64(const char* text) { return StrValidateType(text, kTypeUint64); }
uint32_t StrIsINT8(const char* text) { return StrValidateType(text, kTypeSint8); }
uint32_t StrIsINT16(const char* text) { return StrValidateType(text, kTypeSint16); }
uint32_t StrIsINT32(const char* text) { return StrValidateType(text, kTypeSint32); }
uint32_t StrIsINT64(const char* text) { return StrValidateType(text, kTypeSint64); }

// ---------------------------------------------------------------------------
// Typed conversions

namespace {

// Null: assert line, no value. A text its check refuses: assert line, then
// converted all the same.
bool PrepareConversion(const char* text, uint32_t (*check)(const char*))
{
    if (text == nullptr) {
        TRACE_ASSERT_FAILED();
        return false;
    }
    // A refusal is only reported, not acted on, so the callers go on to convert and return a
    // number. Code that must reject bad input has to call the matching check itself.
    if (check(text) == 0) {
        TRACE_ASSERT_FAILED();
    }
    return true;
}

uint32_t ConvertUnsigned(const char* text, uint32_t (*check)(const char*))
{
    if (!PrepareConversion(text, check)) {
        return 0;
    }
    bool overflow = false;
    const uint32_t value = ReadUnsigned32(text, NumberBase(text), &overflow);
    SetRangeError(overflow);
    return value;
}

int32_t ConvertSigned(const char* text, uint32_t (*check)(const char*), int base)
{
    if (!PrepareConversion(text, check)) {
        return 0;
    }
    bool overflow = false;
    const int32_t value = ReadSigned32(text, base, &overflow);
    SetRangeError(overflow);
    return value;
}

}  // namespace

// A value too wide for the type loses its high bits: "300" writes an assert line and returns 44.
// errno stays as it was, because 300 does not overflow the 32-bit reading; the same holds for
// StrToUINT16.
uint8_t StrToUINT8(const char* text) { return static_cast<uint8_t>(ConvertUnsigned(text, StrIsUINT8)); }
uint16_t StrToUINT16(const char* text) { return static_cast<uint16_t>(ConvertUnsigned(text, StrIsUINT16)); }
uint32_t StrToUINT32(const char* text) { return ConvertUnsigned(text, StrIsUINT32); }
uint64_t StrToUINT64(const char* text) { return ConvertUnsigned(text, StrIsUINT64); }

int8_t StrToINT8(const char* text)
{
    const int32_t value = ConvertSigned(text, StrIsINT8, NumberBase(text));
    // Going through unsigned types keeps exactly the low eight bits. "200", which the check
    // refuses, is 0xC8 and comes back as -56.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu));
}

int16_t StrToINT16(const char* text)
{
    const int32_t value = ConvertSigned(text, StrIsINT16, NumberBase(text));
    // The same cut to sixteen bits: "40000" is 0x9C40 and comes back as -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

int32_t StrToINT32(const char* text)
{
    // A null text is no hex value, so it takes the path below, where ConvertSigned writes the
    // assert line and returns 0.
    if (StrIsHexValue(text) != 0) {
        // Hexadecimal reads unsigned: 0xFFFFFFFF is -1.
        return static_cast<int32_t>(ConvertUnsigned(text, StrIsINT32));
    }
    return ConvertSigned(text, StrIsINT32, 10);
}

int64_t StrToINT64(const char* text) { return ConvertSigned(text, StrIsINT64, 10); }

uint32_t StrToBoolean(const char* text)
{
    if (!PrepareConversion(text, StrIsBoolean)) {
        return 0;
    }
    bool overflow = false;
    // A refused text is still converted, as in the other conversions, so the result is not
    // confined to 0 and 1: "7" writes an assert line and returns 7.
    const uint32_t value = ReadUnsigned32(text, 10, &overflow);
    SetRangeError(overflow);
    return value;
}

uint32_t StrToDisplayTime(const char* time, char* out, uint32_t size)
{
    if (time == nullptr || out == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: StrToDisplayTime: Invalid parameters\n",
                        TRACE_FILE, __LINE__);
        return 0;
    }
    // The whole buffer is cleared before the stamp is examined, so each later failure leaves an
    // empty text in out. A null argument returns earlier and touches nothing.
    std::fill_n(out, size, '\0');
    const std::string_view stamp(time);
    // The length is the only property tested. The fourteen characters are copied as they stand and
    // are not checked for being digits or a real time.
    if (stamp.size() != 14) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: time string is in unexpected format. Should be YYYYMMDDHHMMSS. [%s]\n",
                        TRACE_FILE, __LINE__, time);
        return 0;
    }
    if (size < STR_DISPLAY_TIME_SIZE) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: destination buffer too small\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    // The pieces become strings because %s needs a terminator, which a view into the stamp lacks.
    // They are put together month first, then day and year, giving 19 characters plus the
    // terminator.
    const std::string year(stamp.substr(0, 4));
    const std::string month(stamp.substr(4, 2));
    const std::string day(stamp.substr(6, 2));
    const std::string hour(stamp.substr(8, 2));
    const std::string minute(stamp.substr(10, 2));
    const std::string second(stamp.substr(12, 2));
    return StrFormatBounded(out, size, "%s/%s/%s %s:%s:%s", month.c_str(), day.c_str(), year.c_str(),
                            hour.c_str(), minute.c_str(), second.c_str())
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// IPv4 addresses

uint32_t StrIsIpAddress(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    // Four one-digit fields with three dots make 7 characters, four three-digit fields make 15.
    // Looking at 16 bytes is enough to see that a text is too long.
    const size_t length = strnlen(text, 16);
    if (length < 7 || length > 15) {
        return 0;
    }
    uint32_t fields = 0;
    uint32_t digits = 0;
    uint32_t value = 0;
    // The loop includes the terminator on purpose: it closes the last field just as a dot closes
    // the others. Without it the fourth field would be neither checked nor counted.
    for (size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        if (IsAsciiDigit(c)) {
            // At most three digits keep value at 999 or less, so it cannot overflow. Leading zeros
            // are accepted, so "007" counts as 7.
            if (++digits > 3) {
                return 0;
            }
            value = value * 10 + static_cast<uint32_t>(c - '0');
            continue;
        }
        if (c != '.' && c != '\0') {
            return 0;
        }
        // End of a field: it must hold one to three digits and be at most 255.
        if (digits == 0 || value > 255 || ++fields > 4) {
            return 0;
        }
        digits = 0;
        value = 0;
    }
    return fields == 4 ? 1 : 0;
}

uint32_t StrToIpAddress(const char* text, uint8_t* out, uint32_t size)
{
    if (text == nullptr || out == nullptr || size != 4) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    // The bytes are collected here and copied only when all four are present, so out keeps its old
    // content on every refusal.
    std::array<uint8_t, 4> bytes{};
    size_t count = 0;
    std::string_view rest(text);
    while (true) {
        const size_t dot = rest.find('.');
        // Without another dot, find answers npos and substr takes all that remains, which makes
        // this the last piece.
        const std::string_view piece = rest.substr(0, dot);
        // The count test stands before the store, so a fifth piece is refused instead of being
        // written past the array. The empty test catches a leading, a trailing and a doubled dot.
        if (piece.empty() || piece.size() > 3 || count == bytes.size()) {
            return 0;
        }
        // ReadUnsigned32 takes a terminated text, and the piece is only a view that may be
        // followed by a dot.
        const std::string digits(piece);
        bool overflow = false;
        bytes[count++] = static_cast<uint8_t>(ReadUnsigned32(digits.c_str(), 10, &overflow) & 0xFFu);
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (count != bytes.size()) {
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), out);
    return 1;
}

// ---------------------------------------------------------------------------
// Domain names and e-mail addresses

uint32_t StrIsValidDomainName(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    if (!IsAsciiLetter(text[0]) && !IsAsciiDigit(text[0])) {
        return 0;
    }
    bool dot = false;
    bool letter = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        // Between blank and '@' only digits, '-' and '.' are allowed.
        if (c >= 0x20 && c <= 0x40 && !IsAsciiDigit(c) && c != '-' && c != '.') {
            return 0;
        }
        if (c == '.') {
            // Looking one ahead is valid because the loop only runs on characters before the
            // terminator. A single dot at the very end is therefore accepted.
            if (p[1] == '.') {
                return 0;
            }
            dot = true;
        }
        letter = letter || IsAsciiLetter(c);
    }
    // The letter is what tells a name from a dotted number: digits and dots alone are refused. A
    // name without a dot is refused as well.
    return (dot && letter) ? 1 : 0;
}

namespace {
bool IsEmailPart(std::string_view part)
{
    constexpr std::string_view kEnds = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::string_view kAll = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    // The empty test must come first, since front and back are undefined on an empty view. The
    // ends are held to letters and digits, so a part cannot begin or end with '.', '_' or '-'.
    if (part.empty() || !InSet(part.front(), kEnds) || !InSet(part.back(), kEnds)) {
        return false;
    }
    return std::all_of(part.begin(), part.end(), [&](char c) { return InSet(c, kAll); });
}
}  // namespace

uint32_t StrIsValidEmailAddress(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    const size_t length = strnlen(text, STR_MAX_EMAIL_LENGTH + 1);
    if (length == 0 || length > STR_MAX_EMAIL_LENGTH) {
        return 0;
    }
    // The local part runs up to the first '@', the domain part to the end of
    // the text; both must be non-empty, so a leading '@' is refused.
    const std::string_view address(text, length);
    // A second '@' falls into the domain part, where IsEmailPart refuses it, so no separate count
    // is needed.
    const size_t at = address.find('@');
    if (at == std::string_view::npos) {
        return 0;
    }
    return (IsEmailPart(address.substr(0, at)) && IsEmailPart(address.substr(at + 1))) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// IPv6 addresses

namespace {

using Ipv6Groups = std::array<uint32_t, 8>;

// Splits a run of groups at ':'; every group is one or more hex digits of a
// value up to 0xFFFF.
bool ReadGroups(std::string_view run, std::vector<uint32_t>* groups)
{
    // No groups at all is valid here, because the part before a leading "::" is empty. ExpandIpv6
    // judges the number of groups afterwards.
    if (run.empty()) {
        return true;
    }
    while (true) {
        const size_t colon = run.find(':');
        const std::string_view group = run.substr(0, colon);
        // An empty group comes from a colon at the start or the end of the run, as in "1:", where
        // nothing is left after the colon is removed. The size test refuses a ninth group.
        if (group.empty() || groups->size() == 8) {
            return false;
        }
        uint64_t value = 0;
        for (char c : group) {
            // ExpandIpv6 has already limited the characters to hex digits and colons, so
            // DigitValue stays at 15 or below. The cap keeps a very long group from wrapping to a
            // small value, and leading zeros do no harm.
            value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(DigitValue(c)), kCap);
        }
        if (value > 0xFFFF) {
            return false;
        }
        groups->push_back(static_cast<uint32_t>(value));
        if (colon == std::string_view::npos) {
            return true;
        }
        run.remove_prefix(colon + 1);
    }
}

bool ExpandIpv6(const char* text, Ipv6Groups* out)
{
    if (text == nullptr) {
        return false;
    }
    const std::string_view address(text);
    if (!std::all_of(address.begin(), address.end(), [](char c) { return IsAsciiHexDigit(c) || c == ':'; })) {
        return false;
    }
    std::string_view head = address;
    std::string_view tail;
    const size_t gap = address.find("::");
    const bool compressed = gap != std::string_view::npos;
    if (compressed) {
        // The gap may not end the text nor come twice, and no ':' may follow it.
        tail = address.substr(gap + 2);
        // An empty tail refuses "::" alone and an address that ends in it. The test of the first
        // character catches three colons in a row, where the search finds the first two and leaves
        // one over.
        if (tail.empty() || tail.find("::") != std::string_view::npos || tail.front() == ':') {
            return false;
        }
        head = address.substr(0, gap);
    }
    std::vector<uint32_t> headGroups;
    std::vector<uint32_t> tailGroups;
    if (!ReadGroups(head, &headGroups) || !ReadGroups(tail, &tailGroups)) {
        return false;
    }
    // Starts as all zeros, and the groups that the gap stands for are simply never written.
    Ipv6Groups groups{};
    if (!compressed) {
        if (headGroups.size() != 8) {
            return false;
        }
    } else if (headGroups.size() + tailGroups.size() > 7) {
        return false;  // the gap stands for at least one zero group
    }
    // The head fills from the front and the tail is set against the end: "1:2::3" becomes 1, 2,
    // five zeros, 3. Without a gap the tail is empty and the second copy writes nothing.
    std::copy(headGroups.begin(), headGroups.end(), groups.begin());
    std::copy(tailGroups.begin(), tailGroups.end(), groups.end() - static_cast<ptrdiff_t>(tailGroups.size()));
    *out = groups;
    return true;
}

}  // namespace

uint32_t StrExtractAddrFields(const char* text, char* out, uint32_t outSize)
{
    Ipv6Groups g{};
    if (out == nullptr || !ExpandIpv6(text, &g)) {
        return 0;
    }
    // The full form takes 39 characters, eight groups of four digits and seven colons, so outSize
    // must be at least 40. A smaller buffer is left empty with answer 0, while a refused address
    // leaves out untouched.
    return StrFormatBounded(out, outSize, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", g[0], g[1], g[2], g[3], g[4],
                            g[5], g[6], g[7])
               ? 1
               : 0;
}

uint32_t StrIsValidIPv6Address(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    if (strnlen(text, STR_MAX_IPV6_LENGTH + 1) > STR_MAX_IPV6_LENGTH || std::strcmp(text, "::") == 0) {
        return 0;
    }
    Ipv6Groups g{};
    if (!ExpandIpv6(text, &g)) {
        return 0;
    }
    // Tested on the expanded groups, so the loopback address is recognised however it is written,
    // compressed or with all eight groups.
    const bool loopback = std::all_of(g.begin(), g.end() - 1, [](uint32_t v) { return v == 0; }) && g[7] == 1;
    if (loopback) {
        return 0;
    }
    if ((g[0] & 0xFF00u) == 0xFF00u || (g[0] & 0xFE80u) == 0xFE80u) {
        return 0;  // multicast, link-local, site-local
    }
    return 1;
}

std::string StrShowControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Without this cast, bytes from 0x80 up could be negative, fail the comparison with 0x20
        // and give a negative index into kHex. As it is they pass unchanged, and UTF-8 text stays
        // readable.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A CR is kept only directly before an LF. Alone it would move the cursor back and let
        // later text overwrite the line, so it is shown as \x0d.
        const bool lineEnd = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t' || lineEnd) {
            out += static_cast<char>(c);
            continue;
        }
        // An escape byte, 0x1B, becomes the four characters \x1b. A backslash in the input is not
        // doubled, so the result is for reading and cannot be turned back reliably.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
    return out;
}

namespace {

// One conversion of ours with its single argument, appended to out. False
// when printf fails or the text would pass `limit` bytes (counted from base).
template <typename T>
bool AppendOne(std::string& out, size_t base, size_t limit, const std::string& spec, T value)
{
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    // Measured before anything is added, so a refusal leaves out unchanged. Only what was appended
    // since base counts towards the limit, not the text the caller already had.
    if (n < 0 || out.size() - base + static_cast<size_t>(n) > limit) return false;
    const size_t at = out.size();
    // snprintf also writes a terminator, so the string grows by one byte more than the text and is
    // cut back afterwards.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, spec.c_str(), value);
    out.resize(at + static_cast<size_t>(n));
    return true;
}

}  // namespace

// Walks the format itself and hands printf one conversion at a time, so that each %s and %c
// argument goes through StrShowControls first. The literal text of the format is copied as it is.
// The result is appended to out; on failure out returns to its former length.
bool StrVFormatShown(std::string& out, size_t limit, bool endsLine, const char* format, va_list args)
{
    if (format == nullptr) return false;
    const size_t base = out.size();
    va_list ap;
    // Arguments are drawn from a copy, so the caller's list is not advanced and remains the
    // caller's to end.
    va_copy(ap, args);
    bool ok = true;
    for (const char* p = format; *p != '\0' && ok;) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const size_t n = next != nullptr ? static_cast<size_t>(next - p) : std::strlen(p);
            if (out.size() - base + n > limit) {
                ok = false;
                break;
            }
            out.append(p, n);
            p += n;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Collects only flags and width. The precision is kept apart because for strings it limits
        // the argument before escaping, not the escaped text.
        std::string spec = "%";
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) spec += *p++;
        if (*p == '*') {
            spec += std::to_string(va_arg(ap, int));  // a negative width is the '-' flag
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') spec += *p++;
        }
        bool hasPrecision = false;
        // A '.' without digits leaves this at 0 with hasPrecision set, so "%.s" prints no
        // characters, as in printf.
        long precision = 0;
        if (*p == '.') {
            ++p;
            hasPrecision = true;
            if (*p == '*') {
                // The argument is taken even when it turns out negative; otherwise every later
                // conversion would read the wrong one.
                precision = va_arg(ap, int);
                hasPrecision = precision >= 0;  // a negative precision is taken as omitted
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = std::min<long>(precision * 10 + (*p++ - '0'), INT_MAX);
            }
        }
        std::string length;
        while (*p != '\0' && std::strchr("hljztL", *p) != nullptr) length += *p++;
        const char conv = *p;
        // The format ended inside a conversion, as in "50%". That fails the whole call.
        if (conv == '\0') {
            ok = false;
            break;
        }
        ++p;
        // The conversion put together again with the stars replaced by numbers: "%*.3ld" with a
        // width of 8 becomes "%8.3ld". AppendOne then needs to pass just the one value.
        const std::string numeric = spec + (hasPrecision ? "." + std::to_string(precision) : "") + length + conv;
        switch (conv) {
            case 's': {
                if (!length.empty()) {
                    ok = false;
                    break;
                }
                const char* text = va_arg(ap, const char*);
                if (text == nullptr) text = "(null)";
                // With a precision the text need not be terminated, so no more than that many
                // bytes are read. The precision counts bytes before escaping: "%.2s" on an escape
                // byte and 'A' prints the five characters \x1bA.
                size_t n = hasPrecision ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
                // A CR that ends the text of a line printer is its CR LF line end.
                const bool lineEnd =
                    endsLine && *p == '\0' && spec.find('-') == std::string::npos && n > 0 && text[n - 1] == '\r';
                // Taken off before StrShowControls, which would show a CR without its LF as \x0d,
                // and put back after it. The '-' flag rules this out because padding on the right
                // would part the CR from the line end.
                if (lineEnd) --n;
                std::string shown = StrShowControls({text, n});
                if (lineEnd) shown += '\r';
                // The width is applied to the escaped text, so columns line up by what is shown
                // and not by the raw bytes.
                ok = AppendOne(out, base, limit, spec + "s", shown.c_str());
                break;
            }
            case 'c': {
                if (!length.empty()) {
                    ok = false;
                    break;
                }
                // A char arrives as an int in a variable argument list. It is printed as a string,
                // so a zero byte appears as \x00 and does not end the text.
                const char one = static_cast<char>(va_arg(ap, int));
                ok = AppendOne(out, base, limit, spec + "s", StrShowControls({&one, 1}).c_str());
                break;
            }
            // The type given to va_arg must be exactly the one the length names, or this and all
            // later arguments are misread. For "h" and "hh" the argument was promoted to int; the
            // length kept in numeric makes printf narrow it again.
            case 'd':
            case 'i':
                if (length.empty() || length == "h" || length == "hh") ok = AppendOne(out, base, limit, numeric, va_arg(ap, int));
                else if (length == "l") ok = AppendOne(out, base, limit, numeric, va_arg(ap, long));
                else if (length == "ll") ok = AppendOne(out, base, limit, numeric, va_arg(ap, long long));
                else if (length == "j") ok = AppendOne(out, base, limit, numeric, va_arg(ap, intmax_t));
                else if (length == "z") ok = AppendOne(out, base, limit, numeric, va_arg(ap, ssize_t));
                else if (length == "t") ok = AppendOne(out, base, limit, numeric, va_arg(ap, ptrdiff_t));
                else ok = false;
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                if (length.empty() || length == "h" || length == "hh") ok = AppendOne(out, base, limit, numeric, va_arg(ap, unsigned));
                else if (length == "l") ok = AppendOne(out, base, limit, numeric, va_arg(ap, unsigned long));
                else if (length == "ll") ok = AppendOne(out, base, limit, numeric, va_arg(ap, unsigned long long));
                else if (length == "j") ok = AppendOne(out, base, limit, numeric, va_arg(ap, uintmax_t));
                else if (length == "z") ok = AppendOne(out, base, limit, numeric, va_arg(ap, size_t));
                else if (length == "t") ok = AppendOne(out, base, limit, numeric, va_arg(ap, ptrdiff_t));
                else ok = false;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // A float is promoted to double when passed, and "l" changes nothing for these
                // conversions, so both read a double.
                if (length.empty() || length == "l") ok = AppendOne(out, base, limit, numeric, va_arg(ap, double));
                else if (length == "L") ok = AppendOne(out, base, limit, numeric, va_arg(ap, long double));
                else ok = false;
                break;
            case 'p':
                ok = length.empty() && AppendOne(out, base, limit, numeric, va_arg(ap, void*));
                break;
            default:  // %n writes through a pointer; nothing of ours asks for it
                ok = false;
                break;
        }
    }
    // Failures inside the loop use break or clear ok and do not return, so the copied list is
    // ended on each path.
    va_end(ap);
    if (!ok) out.resize(base);
    return ok;
}

bool StrWordUnquotable(std::string_view word)
{
    for (char ch : word) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A double quote would end the quoted form early, and a control character such as a line
        // end would break up the line. A tab is allowed, because StrAppendWord can put it inside
        // quotes.
        if (c == '"' || (c != '\t' && (c < 0x20 || c == 0x7F))) return true;
    }
    return false;
}

// Adds one word to a command line, quoted only where needed. No separator is written, so the
// caller puts the blank between words. A word that cannot be quoted answers false and leaves line
// unchanged.
bool StrAppendWord(std::string& line, std::string_view word, bool backslashEscapes)
{
    if (StrWordUnquotable(word)) return false;
    // An empty word goes on to the quoted form, since without its two quotes it would vanish from
    // the line. A word without blanks or tabs is added as it is, its backslashes single even when
    // backslashEscapes is set.
    if (!word.empty() && word.find_first_of(" \t") == std::string_view::npos) {
        line += word;
        return true;
    }
    line += '"';
    for (char c : word) {
        line += c;
        // Inside quotes a reader that treats the backslash as an escape needs two for one: a\b c
        // becomes "a\\b c". This also keeps a final backslash from escaping the closing quote.
        if (c == '\\' && backslashEscapes) line += '\\';
    }
    line += '"';
    return true;
}
