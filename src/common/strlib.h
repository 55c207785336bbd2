// strlib: the one vocabulary for checking and converting the text values that
// travel through korvex (character classes, equality, booleans, typed
// numbers, addresses, domain names, e-mail addresses), and the bounded copy
// and format helpers that every layer uses instead of unchecked copies.
//
// Checks answer 1 (yes) or 0 (no) and never fail. Conversions answer the
// number; a null text gives 0. Only ASCII is interpreted.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Bounded helpers. A value that does not fit is an error: the destination is
// left as an empty text (or untouched for bytes) and false is answered.

// Copies src with its NUL into dst[dstSize]; false when it does not fit.
bool StrCopyBounded(char* dst, size_t dstSize, std::string_view src);
// Appends src to the NUL-terminated text in dst[dstSize]; false (dst
// unchanged) when the result would not fit.
bool StrAppendBounded(char* dst, size_t dstSize, std::string_view src);
// snprintf that refuses to cut: false (dst empty) when the result would not fit.
bool StrFormatBounded(char* dst, size_t dstSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool StrVFormatBounded(char* dst, size_t dstSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// printf into a std::string (no size limit of its own).
std::string StrFormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same from a va_list, into out; false when the format cannot be formatted.
bool StrVFormatString(std::string& out, const char* format, va_list args);
// Copies n bytes; false (dst untouched) when n exceeds dstSize or a pointer is null.
bool MemCopyBounded(void* dst, size_t dstSize, const void* src, size_t n);
bool MemCopyBounded(std::span<std::byte> dst, std::span<const std::byte> src);

// Array forms: the size comes from the array.
template <size_t N>
bool StrCopyBounded(char (&dst)[N], std::string_view src) { return StrCopyBounded(dst, N, src); }
template <size_t N>
bool StrAppendBounded(char (&dst)[N], std::string_view src) { return StrAppendBounded(dst, N, src); }

// ---------------------------------------------------------------------------
// Character sets of the checks (exact texts).
constexpr const char* STR_SET_ALPHA = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* STR_SET_ALNUM = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr const char* STR_SET_ALNUM_UNDERSCORE =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
constexpr const char* STR_SET_HOSTNAME = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";
constexpr const char* STR_SET_DECIMAL = "0123456789";
constexpr const char* STR_SET_OCTAL = "01234567";
constexpr const char* STR_SET_HEX = "0123456789abcdefABCDEF";

// Longest number text the type checks take.
constexpr uint32_t STR_MAX_NUMBER_LENGTH = 10;

// ---------------------------------------------------------------------------
// Comparison and editing: a null argument writes the assert line and gives 0.
uint32_t StrLength(const char* text);                  // 0 for null (no trace)
uint32_t StrIsEmpty(const char* text);                 // 1 when the first byte is NUL
uint32_t StrEqual(const char* a, const char* b);       // case-sensitive
uint32_t StrEqualNoCase(const char* a, const char* b); // ASCII case ignored
uint32_t StrFind(const char* text, const char* part);  // 1 when part occurs
uint32_t StrToUpper(char* text);                       // in place; 1
uint32_t StrToLower(char* text);                       // in place; 1
uint32_t StrTrimLeft(char* text);                      // leading blanks; 1
uint32_t StrTrimRight(char* text);                     // trailing blanks; 1

// ---------------------------------------------------------------------------
// Character checks (no trace). A leading "0x" of the text is skipped before
// its characters are looked at; a text that is exactly "0x" then passes.
uint32_t StrIsInCharacterDomain(const char* text, const char* set);
uint32_t StrCharactersExist(const char* text, const char* set); // 1 when none of set occurs
uint32_t StrIsAlphabetic(const char* text);
uint32_t StrIsAlphanumeric(const char* text);
uint32_t StrIsAlphanumericUnderScore(const char* text);
uint32_t StrIsDomainName(const char* text);
uint32_t StrIsNumeric(const char* text);     // optional '-', then decimal digits
uint32_t StrIsHexValue(const char* text);    // "0x" and at least one hex digit
uint32_t StrIsOctalValue(const char* text);  // "0" and octal digits
uint32_t StrIsBoolean(const char* text);     // exactly "1" or "0"

// ---------------------------------------------------------------------------
// Type check by CimType code (0 string, 2/3 u8/s8, 4/5 u16/s16, 6/7 u32/s32,
// 8/9 u64/s64 never valid, 10 boolean, 14 IPv4 address). A number text is at
// most 10 characters and passes StrIsNumeric or StrIsHexValue; it is read as
// hexadecimal after "0x" and as decimal otherwise (a leading zero is decimal),
// exactly as the conversion of that type reads it, and must lie in the type's
// range without saturating. The unsigned codes take a minus as the C library
// does (modulo 2^32): "-1" is a valid 32-bit unsigned text for 4294967295.
uint32_t StrValidateType(const char* text, uint32_t type);

uint32_t StrIsUINT8(const char* text);
uint32_t StrIsUINT16(const char* text);
uint32_t StrIsUINT32(const char* text);
uint32_t StrIsUINT64(const char* text);     // always 0
uint32_t StrIsINT8(const char* text);
uint32_t StrIsINT16(const char* text);
uint32_t StrIsINT32(const char* text);
uint32_t StrIsINT64(const char* text);      // always 0

// Typed conversions. A null text writes the assert line and gives 0; a text
// that fails its own check writes the assert line and is converted anyway, as
// far as the 32-bit reading goes (no digits: 0). The reading has 32-bit
// semantics: an unsigned reading saturates at 0xFFFFFFFF and negates modulo
// 2^32 ("-1" reads 4294967295); a signed reading saturates at INT32_MIN /
// INT32_MAX. On saturation errno is set to ERANGE; otherwise errno is left
// as it was, so a caller may clear it first and test it afterwards.
uint8_t StrToUINT8(const char* text);       // low 8 bits of the unsigned reading
uint16_t StrToUINT16(const char* text);     // low 16 bits
uint32_t StrToUINT32(const char* text);
uint64_t StrToUINT64(const char* text);     // unsigned 32-bit reading, zero-extended
int8_t StrToINT8(const char* text);         // low 8 bits of the signed reading
int16_t StrToINT16(const char* text);       // low 16 bits of the signed reading
int32_t StrToINT32(const char* text);       // hex read unsigned, decimal signed
int64_t StrToINT64(const char* text);       // signed 32-bit decimal, sign-extended

// "0"/"1" check; the value is the decimal reading of the text ("2" gives 2).
uint32_t StrToBoolean(const char* text);

// "YYYYMMDDHHMMSS" to "MM/DD/YYYY hh:mm:ss" in out[size] (size at least 20).
// 1 on success; 0 for null arguments, a stamp of another length or a small
// buffer (out is then left empty).
uint32_t StrToDisplayTime(const char* time, char* out, uint32_t size);
constexpr uint32_t STR_DISPLAY_TIME_SIZE = 20;

// ---------------------------------------------------------------------------
// Addresses, domain names, e-mail addresses.

// Exactly four dot-separated decimal fields of one to three digits, 0 to 255.
uint32_t StrIsIpAddress(const char* text);
// Four bytes, most significant first; size must be 4. 1 when exactly four
// pieces were read (values are not range-checked here).
uint32_t StrToIpAddress(const char* text, uint8_t* out, uint32_t size);
uint32_t StrIsValidDomainName(const char* text);
constexpr uint32_t STR_MAX_EMAIL_LENGTH = 128;
uint32_t StrIsValidEmailAddress(const char* text);

// IPv6: expansion into "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x".
constexpr uint32_t STR_IPV6_EXPANDED_SIZE = 40;   // 39 characters and the NUL
constexpr uint32_t STR_MAX_IPV6_LENGTH = 40;
// 1 with the expansion in out[outSize]; 0 for a malformed text or a group
// above 0xFFFF, or when the expansion does not fit.
uint32_t StrExtractAddrFields(const char* text, char* out, uint32_t outSize);
// Array form with the standard buffer.
inline uint32_t StrExtractAddrFields(const char* text, char (&out)[STR_IPV6_EXPANDED_SIZE])
{
    return StrExtractAddrFields(text, out, STR_IPV6_EXPANDED_SIZE);
}
// Global unicast usable as a Kiv address: not "::", not loopback, not
// multicast (ff00::/8), not link- or site-local (fe80::/9).
uint32_t StrIsValidIPv6Address(const char* text);

// ---------------------------------------------------------------------------
// Text from the Kiv, the middleware or a peer on its way to a terminal.

// The text with every control character other than newline and tab (and
// DEL) shown as "\xNN" (two lower-case hex digits), so that no byte of a
// peer's reaches the terminal as a control. A CR that ends a line (CR LF)
// is kept as the line end it is. Other bytes pass as they are.
std::string StrShowControls(std::string_view text);

// The one way such text reaches a terminal or a listing: vsnprintf, except
// that every string (%s) and character (%c) argument is shown through
// StrShowControls. The format is the caller's own literal and passes as it
// is (its "\r" progress wipes stay controls). With endsLine (the printer adds
// the LF), a CR that ends the last argument at the end of the text is kept as
// the CR LF line end it becomes. Appends to out; false (out as it was) for a
// conversion that is not supported here (%n, %ls, %lc, positional forms) or
// when the text would grow beyond `limit` bytes.
bool StrVFormatShown(std::string& out, size_t limit, bool endsLine, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));

// True when a word given by the user cannot reach the Kiv as one word: its
// command parsers have no escape for '"', and control characters other than
// the tab are not text.
bool StrWordUnquotable(std::string_view word);
// Text of our own in a Kiv command line: only a literal can be one, so that
// no word of the user's reaches a line builder except as a word.
class StrLiteral {
public:
    template <size_t N>
    consteval StrLiteral(const char (&text)[N]) : text_(text, N - 1)
    {
    }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// Appends the user's word to a Kiv command line as one word of its parser:
// as it stands, or in double quotes when it is empty or holds a blank or a
// tab (with each backslash doubled inside them where the parser reads a
// backslash as an escape). False, with the line unchanged, for a word that
// StrWordUnquotable refuses. Every writer of a line that carries user words
// to the Kiv goes through this.
bool StrAppendWord(std::string& line, std::string_view word, bool backslashEscapes = false);
