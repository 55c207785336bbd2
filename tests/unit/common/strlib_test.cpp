/*
 * Checks text helpers: bounded copies, comparison and editing, character and type checks,
 * conversions to integers, and the display of control bytes. Many tests are tables of inputs with
 * expected answers, walked by one loop, so a new case is one more row. Where a refusal is also
 * traced, CaptureTrace runs the call in a lambda and returns the trace text, which is then
 * searched. Type checks and conversions belong together: a refused text is traced and still
 * converted, while an accepted one must give the same number in the narrow and the wider type.
 * errno is shared state, so the tests set it before the calls they judge.
 */
#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <cstdarg>
#include <cerrno>
#include <functional>
#include <climits>
#include <string>
#include <vector>

#include "strlib.h"
#include "trace_capture.h"

namespace {

// ---------------------------------------------------------------------------
// Bounded helpers

TEST(Bounded, CopyAppendFormatRefuseWhatDoesNotFit)
{
    char four[4] = "old";
    EXPECT_TRUE(StrCopyBounded(four, "abc"));
    EXPECT_STREQ(four, "abc");
    // Four characters need five bytes with the terminator. A refused copy empties the target, so
    // neither the old text nor a cut one remains.
    EXPECT_FALSE(StrCopyBounded(four, "abcd"));
    EXPECT_STREQ(four, "");
    EXPECT_FALSE(StrCopyBounded(nullptr, 4, "a"));
    // Even an empty text needs one byte for its terminator, so size 0 is refused.
    EXPECT_FALSE(StrCopyBounded(four, 0, ""));

    char buf[6] = "ab";
    EXPECT_TRUE(StrAppendBounded(buf, "cd"));
    // "abcd" and "ef" would need 7 bytes of 6. Unlike a refused copy, a refused append keeps the
    // text that was there; the single "e" afterwards fills the buffer exactly.
    EXPECT_FALSE(StrAppendBounded(buf, "ef"));
    EXPECT_STREQ(buf, "abcd");
    EXPECT_TRUE(StrAppendBounded(buf, "e"));
    EXPECT_STREQ(buf, "abcde");
    // No terminator lies within the two bytes, so there is no end to append at, and even an empty
    // addition is refused.
    char unterminated[2] = {'x', 'y'};
    EXPECT_FALSE(StrAppendBounded(unterminated, ""));

    char out[8];
    EXPECT_TRUE(StrFormatBounded(out, sizeof out, "%s-%d", "ab", 1234));
    EXPECT_STREQ(out, "ab-1234");
    // "ab-1234" takes 7 characters and the terminator, exactly 8 bytes; one more digit makes 9,
    // and the output is emptied instead of cut.
    EXPECT_FALSE(StrFormatBounded(out, sizeof out, "%s-%d", "ab", 12345));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(StrFormatString("%s=%u", "k", 7u), "k=7");
    EXPECT_EQ(StrFormatString("%s", std::string(5000, 'z').c_str()).size(), 5000u);
}

TEST(Bounded, BytesCopyOnlyWhenTheyFit)
{
    std::array<std::byte, 4> dst{};
    const std::array<std::byte, 5> five{};
    EXPECT_FALSE(MemCopyBounded(dst, five));
    const std::array<std::byte, 4> four{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    EXPECT_TRUE(MemCopyBounded(dst, four));
    EXPECT_EQ(dst[3], std::byte{4});
    // Copying nothing succeeds even with null pointers; a null target with a size of 4 is refused.
    EXPECT_TRUE(MemCopyBounded(nullptr, 0, nullptr, 0));
    EXPECT_FALSE(MemCopyBounded(nullptr, 4, four.data(), 4));
}

// ---------------------------------------------------------------------------
// Comparison and editing

TEST(StrCompare, EqualityFindAndNullArguments)
{
    EXPECT_EQ(StrLength(nullptr), 0u);
    EXPECT_EQ(StrLength("abc"), 3u);
    EXPECT_EQ(StrIsEmpty(""), 1u);
    EXPECT_EQ(StrIsEmpty("a"), 0u);
    EXPECT_EQ(StrEqual("a", "a"), 1u);
    EXPECT_EQ(StrEqual("a", "A"), 0u);
    EXPECT_EQ(StrEqualNoCase("cfgNicEnable", "CFGNICENABLE"), 1u);
    EXPECT_EQ(StrEqualNoCase("ab", "abc"), 0u);
    EXPECT_EQ(StrEqualNoCase("\xC4", "\xE4"), 0u);  // only ASCII folds
    EXPECT_EQ(StrFind("hello world", "o w"), 1u);
    EXPECT_EQ(StrFind("hello", "world"), 0u);

    // A null argument gives 0 from each of these calls, which for StrIsEmpty means that null does
    // not count as empty. The calls share one capture, so the assert line is looked for in their
    // joint trace.
    const std::string trace = CaptureTrace([] {
        EXPECT_EQ(StrIsEmpty(nullptr), 0u);
        EXPECT_EQ(StrEqual(nullptr, "a"), 0u);
        EXPECT_EQ(StrEqualNoCase("a", nullptr), 0u);
        EXPECT_EQ(StrFind(nullptr, "a"), 0u);
        EXPECT_EQ(StrToUpper(nullptr), 0u);
        EXPECT_EQ(StrTrimRight(nullptr), 0u);
    });
    EXPECT_TRUE(HasAssertLine(trace, "strlib.cpp"));
    // Null is ordinary input for StrLength: it answers 0 and, unlike the calls above, leaves no
    // trace.
    EXPECT_EQ(CaptureTrace([] { StrLength(nullptr); }), "");
}

TEST(StrEdit, CaseAndBlanksInPlace)
{
    // The byte 0xE9 has to survive both directions unchanged, as only ASCII letters change case;
    // the digit stays as well.
    char text[] = "aB1\xE9z";
    EXPECT_EQ(StrToUpper(text), 1u);
    EXPECT_STREQ(text, "AB1\xE9Z");
    EXPECT_EQ(StrToLower(text), 1u);
    EXPECT_STREQ(text, "ab1\xE9z");
    char right[] = "ab  ";
    StrTrimRight(right);
    EXPECT_STREQ(right, "ab");
    // With nothing but blanks there is no other character to stop at, so the trim must end at the
    // start of the text.
    char blanks[] = "   ";
    StrTrimRight(blanks);
    EXPECT_STREQ(blanks, "");
    char left[] = "  a b";
    StrTrimLeft(left);
    EXPECT_STREQ(left, "a b");
}

// ---------------------------------------------------------------------------
// Character checks

TEST(StrCharacters, DomainAndTheLeadingHexPrefix)
{
    EXPECT_EQ(StrIsInCharacterDomain("abc", "cba"), 1u);
    EXPECT_EQ(StrIsInCharacterDomain("abd", "cba"), 0u);
    // A leading "0x" is skipped before the characters are compared, so neither '0' nor 'x' has to
    // be in the set. A text that is empty from the start is refused all the same.
    EXPECT_EQ(StrIsInCharacterDomain("0x", "z"), 1u);     // nothing behind the prefix
    EXPECT_EQ(StrIsInCharacterDomain("0x", ""), 1u);
    EXPECT_EQ(StrIsInCharacterDomain("0xab", "ab"), 1u);
    EXPECT_EQ(StrIsInCharacterDomain("a", ""), 0u);
    EXPECT_EQ(StrIsInCharacterDomain("", "a"), 0u);
    EXPECT_EQ(StrIsInCharacterDomain(nullptr, "a"), 0u);
    EXPECT_EQ(StrIsInCharacterDomain("a", nullptr), 0u);
    EXPECT_EQ(StrIsInCharacterDomain("\xE1", STR_SET_ALPHA), 0u);

    // The answer is 1 when none of the listed characters occurs in the text, and 0 when one does:
    // "hello" has no x, y or z, but it has an l. Empty and null texts also give 0, so 0 alone does
    // not prove that a character was found.
    EXPECT_EQ(StrCharactersExist("hello", "xyz"), 1u);
    EXPECT_EQ(StrCharactersExist("hello", "l"), 0u);
    EXPECT_EQ(StrCharactersExist("hello", ""), 1u);
    // The x belongs to the skipped prefix, and the remaining "ab" has none.
    EXPECT_EQ(StrCharactersExist("0xab", "x"), 1u);
    EXPECT_EQ(StrCharactersExist("", "x"), 0u);
    EXPECT_EQ(StrCharactersExist(nullptr, "x"), 0u);
}

// One text with the expected answer of each class check; the numbers in a row follow the order of
// these fields.
struct ClassCase {
    const char* text;
    uint32_t alpha, alnum, alnumUnderscore, domain, numeric, hex, octal, boolean;
};

TEST(StrCharacters, ClassChecks)
{
    // The skipped "0x" prefix explains the odd rows: "0x12" leaves "12", which passes as numeric,
    // hex and octal, and a bare "0x" even passes as alphabetic, though not as hex. A capital "0X"
    // is no prefix. Octal needs a leading zero, so "0377" passes and "123" does not. Numeric takes
    // one minus sign with a digit behind it, and boolean takes exactly "0" or "1", not "01".
    const std::vector<ClassCase> cases = {
        {"abc", 1, 1, 1, 1, 0, 0, 0, 0},
        {"ab1", 0, 1, 1, 1, 0, 0, 0, 0},
        {"a_1", 0, 0, 1, 0, 0, 0, 0, 0},
        {"host-1.example", 0, 0, 0, 1, 0, 0, 0, 0},
        {"-host", 0, 0, 0, 0, 0, 0, 0, 0},
        {"123", 0, 1, 1, 1, 1, 0, 0, 0},
        {"-5", 0, 0, 0, 0, 1, 0, 0, 0},
        {"-", 0, 0, 0, 0, 0, 0, 0, 0},
        {"--5", 0, 0, 0, 0, 0, 0, 0, 0},
        {"0x1F", 0, 1, 1, 1, 0, 1, 0, 0},
        {"0x12", 0, 1, 1, 1, 1, 1, 1, 0},
        {"0x", 1, 1, 1, 1, 1, 0, 1, 0},
        {"0X1F", 0, 1, 1, 1, 0, 0, 0, 0},
        {"0377", 0, 1, 1, 1, 1, 0, 1, 0},
        {"1", 0, 1, 1, 1, 1, 0, 0, 1},
        {"0", 0, 1, 1, 1, 1, 0, 1, 1},
        {"01", 0, 1, 1, 1, 1, 0, 1, 0},
        {" 1", 0, 0, 0, 0, 0, 0, 0, 0},
        {"\xC3\xA9", 0, 0, 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrIsAlphabetic(c.text), c.alpha);
        EXPECT_EQ(StrIsAlphanumeric(c.text), c.alnum);
        EXPECT_EQ(StrIsAlphanumericUnderScore(c.text), c.alnumUnderscore);
        EXPECT_EQ(StrIsDomainName(c.text), c.domain);
        EXPECT_EQ(StrIsNumeric(c.text), c.numeric);
        EXPECT_EQ(StrIsHexValue(c.text), c.hex);
        EXPECT_EQ(StrIsOctalValue(c.text), c.octal);
        EXPECT_EQ(StrIsBoolean(c.text), c.boolean);
    }
}

TEST(StrCharacters, NullTextIsNoForEveryCheck)
{
    // These checks share one signature, so they can be called through a list of function pointers.
    // StrIsBoolean is tested apart because its assert line for null is expected too.
    for (auto* check : {StrIsAlphabetic, StrIsAlphanumeric, StrIsAlphanumericUnderScore, StrIsDomainName,
                        StrIsNumeric, StrIsHexValue, StrIsOctalValue}) {
        EXPECT_EQ(check(nullptr), 0u);
    }
    const std::string trace = CaptureTrace([] { EXPECT_EQ(StrIsBoolean(nullptr), 0u); });
    EXPECT_TRUE(HasAssertLine(trace, "strlib.cpp"));
}

// ---------------------------------------------------------------------------
// Type check

struct TypeCase {
    const char* text;
    // Expected answer for the codes 2 (u8), 3 (s8), 4 (u16), 5 (s16), 6 (u32), 7 (s32).
    std::array<uint32_t, 6> numeric;
};

TEST(StrValidateType, NumberCodes)
{
    // Signs and bases differ by width. "-5" is refused for u8 and u16 but accepted for u32. Hex
    // may fill all 32 bits of an s32, so "0xFFFFFFFF" passes where decimal 4294967295 does not,
    // yet "0xFF" is refused for s8 because it reads as 255. Texts of more than 10 characters are
    // refused whatever their value, as "00000000001" shows.
    const std::vector<TypeCase> cases = {
        {"0", {1, 1, 1, 1, 1, 1}},
        {"255", {1, 0, 1, 1, 1, 1}},
        {"0xFF", {1, 0, 1, 1, 1, 1}},
        {"256", {0, 0, 1, 1, 1, 1}},
        {"0x100", {0, 0, 1, 1, 1, 1}},
        {"127", {1, 1, 1, 1, 1, 1}},
        {"128", {1, 0, 1, 1, 1, 1}},
        {"-5", {0, 1, 0, 1, 1, 1}},
        {"-128", {0, 1, 0, 1, 1, 1}},
        {"-129", {0, 0, 0, 1, 1, 1}},
        {"-1", {0, 1, 0, 1, 1, 1}},
        {"65535", {0, 0, 1, 0, 1, 1}},
        {"65536", {0, 0, 0, 0, 1, 1}},
        {"32767", {0, 0, 1, 1, 1, 1}},
        {"-32768", {0, 0, 0, 1, 1, 1}},
        {"-32769", {0, 0, 0, 0, 1, 1}},
        // One number base: a leading zero is decimal in the check too.
        {"0377", {0, 0, 1, 1, 1, 1}},
        {"09", {1, 1, 1, 1, 1, 1}},
        {"0010", {1, 1, 1, 1, 1, 1}},
        // 32-bit readings: a saturating reading is out of range.
        {"4294967295", {0, 0, 0, 0, 1, 0}},
        {"4294967296", {0, 0, 0, 0, 0, 0}},
        {"2147483647", {0, 0, 0, 0, 1, 1}},
        {"2147483648", {0, 0, 0, 0, 1, 0}},
        {"4294967200", {0, 0, 0, 0, 1, 0}},
        {"0xFFFFFFFF", {0, 0, 0, 0, 1, 1}},
        {"0xFFFFFF80", {0, 0, 0, 0, 1, 1}},
        {"-999999999", {0, 0, 0, 0, 1, 1}},
        {"-2147483648", {0, 0, 0, 0, 0, 0}},  // 11 characters
        {"00000000001", {0, 0, 0, 0, 0, 0}},
        {"0x", {1, 1, 1, 1, 1, 1}},           // numeric by the prefix rule, value 0
        {"-", {0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0}},
        {"12a", {0, 0, 0, 0, 0, 0}},
        {"+1", {0, 0, 0, 0, 0, 0}},
        {" 1", {0, 0, 0, 0, 0, 0}},
        {"0X10", {0, 0, 0, 0, 0, 0}},
        {"1\xFF", {0, 0, 0, 0, 0, 0}},
        {"\xD9\xA3", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (uint32_t code = 2; code <= 7; ++code) {
            // The array starts at code 2, so code 7 reads element 5; a new code outside 2 to 7
            // needs a larger array.
            EXPECT_EQ(StrValidateType(c.text, code), c.numeric[code - 2]) << '"' << c.text << "\" code " << code;
        }
    }
}

TEST(StrValidateType, OtherCodes)
{
    EXPECT_EQ(StrValidateType(nullptr, 0), 1u);
    EXPECT_EQ(StrValidateType("anything at all", 0), 1u);
    // These codes refuse even a plain "1", and a code far out of range is answered with 0 like the
    // others.
    for (uint32_t code : {1u, 8u, 9u, 11u, 12u, 13u, 15u, 0xFFFFFFFFu}) {
        EXPECT_EQ(StrValidateType("1", code), 0u) << code;
    }
    // The 64-bit checks refuse every text tried here, which is why StrToUINT64 further down traces
    // a refusal even for "1".
    EXPECT_EQ(StrIsUINT64("1"), 0u);
    EXPECT_EQ(StrIsINT64("1"), 0u);
    EXPECT_EQ(StrValidateType("1", 10), 1u);
    EXPECT_EQ(StrValidateType("0", 10), 1u);
    for (const char* text : {"true", "01", " 1", "", "2"}) {
        EXPECT_EQ(StrValidateType(text, 10), 0u) << text;
    }
    EXPECT_EQ(StrValidateType("10.0.0.1", 14), 1u);
    EXPECT_EQ(StrValidateType("10.0.0", 14), 0u);
    // Code 0 is the only one of the sixteen that accepts null, as checked at the top of this test.
    for (uint32_t code = 0; code <= 15; ++code) {
        if (code != 0) {
            EXPECT_EQ(StrValidateType(nullptr, code), 0u) << code;
        }
    }
}

TEST(StrValidateType, TracesTooLongAndBooleanVerdicts)
{
    // Eleven digits are one more than the limit of 10, so the length alone decides and a trace
    // line names the reason.
    std::string trace = CaptureTrace([] { EXPECT_EQ(StrIsUINT32("12345678901"), 0u); });
    EXPECT_NE(trace.find("DEBUG: strlib.cpp ["), std::string::npos);
    EXPECT_NE(trace.find("]: Value is too long for datatype\n"), std::string::npos);
    trace = CaptureTrace([] { StrValidateType("1", 10); });
    EXPECT_NE(trace.find(" A VALID BOOLEAN VALUE"), std::string::npos);
    // The doubled blanks in the expected text are part of the message; the search compares it byte
    // for byte.
    trace = CaptureTrace([] { StrValidateType("yes", 10); });
    EXPECT_NE(trace.find("  AN  INVALID BOOLEAN VALUE"), std::string::npos);
    // Over-long texts are not read past the limit.
    const std::string huge(1 << 20, '9');
    EXPECT_EQ(StrIsUINT8(huge.c_str()), 0u);
}

// ---------------------------------------------------------------------------
// Typed conversions

TEST(StrConvert, ValuesAndWidths)
{
    EXPECT_EQ(StrToUINT8("255"), 255);
    EXPECT_EQ(StrToUINT8("0xff"), 255);
    EXPECT_EQ(StrToUINT16("0xFFFF"), 65535);
    EXPECT_EQ(StrToUINT32("4294967295"), 4294967295u);
    // A minus sign wraps in 32 bits: -1 becomes 4294967295. StrToUINT64 gives the same number for
    // "-1", not the largest 64-bit value.
    EXPECT_EQ(StrToUINT32("-1"), 4294967295u);
    EXPECT_EQ(StrToUINT32("09"), 9u);
    EXPECT_EQ(StrToUINT64("-1"), 4294967295ull);
    EXPECT_EQ(StrToUINT64("0x10"), 16ull);
    EXPECT_EQ(StrToINT8("-128"), -128);
    EXPECT_EQ(StrToINT8("0x7F"), 127);
    EXPECT_EQ(StrToINT16("-32768"), -32768);
    EXPECT_EQ(StrToINT32("-5"), -5);
    // Hex is taken as a bit pattern, so eight F digits are -1 in a signed 32-bit result.
    EXPECT_EQ(StrToINT32("0xFFFFFFFF"), -1);
    EXPECT_EQ(StrToINT32("0x7fffffff"), INT32_MAX);
    EXPECT_EQ(StrToINT64("-5"), -5);
}

TEST(StrConvert, RefusedTextsAreTracedAndConvertedAnyway)
{
    // The conversions return different widths and signs; the wrapper widens each result to int64_t
    // so that one table can hold them all.
    struct Case {
        std::function<int64_t()> convert;
        int64_t value;
    };
    // A refusal does not stop the conversion: the number is read as far as it goes and cut to the
    // width of the result. 377 - 256 leaves 121, -129 + 256 gives 127, 70000 keeps its low 16
    // bits, 4464, and "12abc" stops after 12. StrToBoolean can return a value other than 0 and 1,
    // as "2" shows.
    const std::vector<Case> cases = {
        {[] { return StrToUINT8("0377"); }, 121},       // decimal 377 in 8 bits
        {[] { return StrToUINT8("256"); }, 0},
        {[] { return StrToUINT8("12abc"); }, 12},
        {[] { return StrToUINT8("abc"); }, 0},
        {[] { return StrToUINT16("70000"); }, 70000 & 0xFFFF},
        {[] { return StrToINT8("-129"); }, 127},
        {[] { return StrToINT8("0xFF"); }, -1},
        {[] { return StrToINT16("0xFFFF"); }, -1},
        {[] { return StrToINT16("40000"); }, 40000 - 65536},
        {[] { return StrToINT32("-2147483648"); }, INT32_MIN},  // too long for the check
        {[] { return StrToINT64("0x10"); }, 0},                  // decimal only
        {[] { return StrToUINT64("1"); }, 1},                    // 64-bit checks always refuse
        {[] { return StrToBoolean("2"); }, 2},
        {[] { return StrToBoolean("yes"); }, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        int64_t value = 0;
        const std::string trace = CaptureTrace([&] { value = cases[i].convert(); });
        EXPECT_EQ(value, cases[i].value) << "case " << i;
        EXPECT_TRUE(HasAssertLine(trace, "strlib.cpp")) << "case " << i;
    }
    EXPECT_EQ(StrToBoolean("1"), 1u);
    EXPECT_EQ(StrToBoolean("0"), 0u);
    // An accepted text is converted without any trace.
    EXPECT_EQ(CaptureTrace([] { StrToUINT8("0xFF"); }), "");
}

TEST(StrConvert, NullTextGivesZeroWithTheAssertLine)
{
    const std::string trace = CaptureTrace([] {
        EXPECT_EQ(StrToUINT8(nullptr), 0);
        EXPECT_EQ(StrToUINT16(nullptr), 0);
        EXPECT_EQ(StrToUINT32(nullptr), 0u);
        EXPECT_EQ(StrToUINT64(nullptr), 0u);
        EXPECT_EQ(StrToINT8(nullptr), 0);
        EXPECT_EQ(StrToINT16(nullptr), 0);
        EXPECT_EQ(StrToINT32(nullptr), 0);
        EXPECT_EQ(StrToINT64(nullptr), 0);
        EXPECT_EQ(StrToBoolean(nullptr), 0u);
    });
    EXPECT_TRUE(HasAssertLine(trace, "strlib.cpp"));
}

TEST(StrConvert, SaturationSetsErangeAndNothingElseTouchesErrno)
{
    errno = 0;
    // 2^32 is one above the largest value, so the result stays at the limit and errno reports it.
    // The 23-digit text below is beyond 64 bits too and must end the same way.
    EXPECT_EQ(StrToUINT32("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(StrToUINT32("99999999999999999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(StrToINT32("2147483648"), INT32_MAX);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(StrToINT32("-2147483649"), INT32_MIN);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    // The reading saturates at 32 bits first, and its low 16 bits are then all ones. A value such
    // as 70000 is cut without saturating.
    EXPECT_EQ(StrToUINT16("99999999999"), 0xFFFF);
    EXPECT_EQ(errno, ERANGE);

    // None of these calls may set errno: a wrapped minus sign, values exactly at a limit, a text
    // without digits, and a check whose own reading saturates. One look at the end covers all
    // five.
    errno = 0;
    EXPECT_EQ(StrToUINT32("-1"), 4294967295u);
    EXPECT_EQ(StrToINT32("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToUINT16("65535"), 65535);
    EXPECT_EQ(StrToUINT8("abc"), 0);
    EXPECT_EQ(StrIsUINT32("4294967296"), 0u);
    EXPECT_EQ(errno, 0);
    // A successful conversion must also keep an earlier errno, not reset it to 0.
    errno = EINTR;
    StrToUINT8("1");
    EXPECT_EQ(errno, EINTR);
}

TEST(StrConvert, CheckedValuesConvertToTheSameNumber)
{
    // Each text is tried with every check, and only an accepted one is converted. "0377" is 377,
    // too large for 8 bits, so its comparison starts at 16; "-5" passes the signed checks and must
    // be -5 in both widths.
    for (const char* text : {"0377", "09", "255", "0xFF", "-5", "-1", "0x7FFF", "4294967295", "0xFFFFFFFF",
                             "-32768", "0x", "-0x12", "0010"}) {
        SCOPED_TRACE(text);
        errno = 0;
        if (StrIsUINT8(text) != 0) {
            EXPECT_EQ(StrToUINT32(text), StrToUINT8(text));
        }
        if (StrIsUINT16(text) != 0) {
            EXPECT_EQ(StrToUINT32(text), StrToUINT16(text));
        }
        if (StrIsINT8(text) != 0) {
            EXPECT_EQ(StrToINT16(text), StrToINT8(text));
        }
        if (StrIsINT16(text) != 0) {
            EXPECT_EQ(StrToINT32(text), StrToINT16(text));
        }
        if (StrIsUINT32(text) != 0) {
            // Only errno matters here: a text that the check accepts must not saturate in the
            // conversion, or the expectation at the end of the loop fails.
            StrToUINT32(text);
        }
        if (StrIsINT32(text) != 0) {
            StrToINT32(text);
        }
        EXPECT_EQ(errno, 0);
    }
}

TEST(StrToDisplayTime, StampAndRefusals)
{
    char out[STR_DISPLAY_TIME_SIZE];
    EXPECT_EQ(StrToDisplayTime("20091231235959", out, sizeof out), 1u);
    EXPECT_STREQ(out, "12/31/2009 23:59:59");

    // Thirteen digits are one short of the stamp. The refusal also has to empty the output, which
    // still holds the time written before.
    std::string trace = CaptureTrace([&] { EXPECT_EQ(StrToDisplayTime("2009123123595", out, sizeof out), 0u); });
    EXPECT_STREQ(out, "");
    EXPECT_NE(trace.find("time string is in unexpected format. Should be YYYYMMDDHHMMSS. [2009123123595]"),
              std::string::npos);
    // The shown time has 19 characters and needs 20 bytes with its terminator, so this buffer is
    // one byte short.
    char small[19] = "untouched";
    trace = CaptureTrace([&] { EXPECT_EQ(StrToDisplayTime("20091231235959", small, sizeof small), 0u); });
    EXPECT_NE(trace.find("destination buffer too small"), std::string::npos);
    EXPECT_STREQ(small, "");
    // A size of 0 is a small buffer, not a missing one; nothing is written.
    trace = CaptureTrace([&] { EXPECT_EQ(StrToDisplayTime("20091231235959", small, 0), 0u); });
    EXPECT_NE(trace.find("destination buffer too small"), std::string::npos);
    EXPECT_EQ(trace.find("Invalid parameters"), std::string::npos);
    trace = CaptureTrace([&] { EXPECT_EQ(StrToDisplayTime(nullptr, out, sizeof out), 0u); });
    EXPECT_NE(trace.find("StrToDisplayTime: Invalid parameters"), std::string::npos);
    EXPECT_EQ(StrToDisplayTime("20091231235959", nullptr, 20), 0u);
}

}  // namespace

TEST(StrShowControls, ControlBytesShowAsHexOthersPass)
{
    using namespace std::string_literals;
    // std::string holds the texts because one contains a NUL byte, which the s suffix keeps. The
    // literals around \x01 and \x7f are split because the following b and c would be read as
    // further hex digits.
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"plain text\twith tab\n", "plain text\twith tab\n"},
        {"\x1b[2Jhost", "\\x1b[2Jhost"},
        {"a\x01" "b\x7f" "c", "a\\x01b\\x7fc"},
        {"nul\0in"s, "nul\\x00in"},
        {"line\r\nnext\r", "line\r\nnext\\x0d"},        // a CR ends a line only before its LF
        {"\r\x1b", "\\x0d\\x1b"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},      // bytes above 0x7f pass as they are
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StrShowControls(c.in), c.out) << c.in;
}

namespace {

// StrVFormatShown through a variadic front; "<failed>" when it refuses.
std::string Shown(size_t limit, bool endsLine, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string Shown(size_t limit, bool endsLine, const char* format, ...)
{
    // The marker gives the output a known start: StrVFormatShown appends to it, and after a
    // refusal anything but the bare marker shows that the text was changed. On success the marker
    // is cut off again.
    std::string out = "<";
    va_list args;
    va_start(args, format);
    const bool ok = StrVFormatShown(out, limit, endsLine, format, args);
    va_end(args);
    if (!ok) return out == "<" ? "<failed>" : "<failed, out changed>";
    return out.substr(1);
}

}  // namespace

// The arguments are the Kiv's and go through the filter; the format is ours
// and keeps its controls; every other conversion is printf's.
TEST(StrVFormatShown, ArgumentsFilteredFormatAndNumbersAsPrintf)
{
    const char* esc = "a\x1b[2Jb";
    const char bel = '\a';
    const char* volatile none = nullptr;  // the compiler would refuse a visible null
    // Width and precision count different things. Width is measured on the text as shown: "x\x7f"
    // becomes 5 characters and gets 3 blanks to reach 8. Precision is measured on the argument's
    // own bytes: 2 of "\x01xyz" are the control byte and the x, shown as 5 characters. A negative
    // precision takes the whole argument.
    struct Case {
        std::string got, want;
    } const cases[] = {
        {Shown(100, false, "%s", esc), "a\\x1b[2Jb"},
        {Shown(100, false, "\r%5s\r[%s]", "", esc), "\r     \r[a\\x1b[2Jb]"},
        {Shown(100, false, "%-8s|%8s|", "tab\t", "x\x7f"), "tab\t    |   x\\x7f|"},
        {Shown(100, false, "%*s|%-*s|", 4, "a", 3, "b"), "   a|b  |"},
        {Shown(100, false, "%.3s|%.*s|%.*s", "abcdef", 2, "\x01xyz", -1, "all"), "abc|\\x01x|all"},
        {Shown(100, false, "%c%c%3c", 'k', bel, '\n'), "k\\x07  \n"},
        {Shown(100, false, "%d %i %hd %ld %lld %zd", -1, 2, static_cast<short>(-3), -4L, -5LL,
               static_cast<ssize_t>(-6)),
         "-1 2 -3 -4 -5 -6"},
        {Shown(100, false, "%u %05x %#X %lu %llo %zu %hhu", 7u, 0xabu, 0xCDu, 8UL, 8ULL, static_cast<size_t>(9),
               static_cast<unsigned char>(10)),
         "7 000ab 0XCD 8 10 9 10"},
        {Shown(100, false, "%5.2f %e %g %Lg %%", 3.14159, 1.0, 0.5, 2.0L), " 3.14 1.000000e+00 0.5 2 %"},
        {Shown(100, false, "%s", none), "(null)"},
        {Shown(100, false, "caf\xc3\xa9 %s", "\xff\t"), "caf\xc3\xa9 \xff\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StrVFormatShown, LineEndCrKeptOnlyAtTheEndOfALinePrinter)
{
    // With endsLine set, a CR in the very last place counts as part of a line end and stays as it
    // is.
    EXPECT_EQ(Shown(100, true, "%s", "line\r"), "line\r");
    EXPECT_EQ(Shown(100, false, "%s", "line\r"), "line\\x0d");      // no LF follows
    EXPECT_EQ(Shown(100, true, "%s|", "line\r"), "line\\x0d|");     // not the end of the text
    EXPECT_EQ(Shown(100, true, "%-8s", "ab\r"), "ab\\x0d  ");       // padding follows it
    // Of two closing CRs only the last one is kept; the one before it is shown as hex.
    EXPECT_EQ(Shown(100, true, "%s", "\x1b\r\r"), "\\x1b\\x0d\r");
    EXPECT_EQ(Shown(100, true, "%s", "a\r\nb"), "a\r\nb");
}

TEST(StrVFormatShown, RefusedConversionsAndLimitLeaveTheTextAsItWas)
{
    int written = 0;
    // The "%s" in front of the refused conversion is valid, yet its text must not reach the output
    // either.
    EXPECT_EQ(Shown(100, false, "%s%n", "x", &written), "<failed>");
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Shown(100, false, "%ls", L"wide"), "<failed>");
    const char* trailing = "%";  // not a literal, or the compiler refuses it first
    EXPECT_EQ(Shown(100, false, trailing, 1), "<failed>");
    // The limit counts text bytes without a terminator, so five fit into 5. Literal text of the
    // format and padding count as well, which the last two cases show.
    EXPECT_EQ(Shown(5, false, "%s", "abcde"), "abcde");
    EXPECT_EQ(Shown(5, false, "%s", "abcdef"), "<failed>");
    EXPECT_EQ(Shown(5, false, "ab%s", "\x1b"), "<failed>");      // counted as shown: \x1b is 4 bytes
    EXPECT_EQ(Shown(5, false, "abcdef"), "<failed>");
    EXPECT_EQ(Shown(5, false, "%99d", 1), "<failed>");
}

TEST(StrWordUnquotable, QuotesAndControlsOtherThanTab)
{
    using namespace std::string_literals;
    // The s suffix matters for "nul\0": as a plain literal it would end before the NUL, and the
    // remaining "nul" would hold nothing to refuse.
    for (const std::string& w : {"x\" -a 10.0.0.66"s, "a\nb"s, "\x1b"s, "del\x7f"s, "nul\0"s, "\""s})
        EXPECT_TRUE(StrWordUnquotable(w)) << w;
    // Blanks, tabs, backslashes, single quotes, bytes above 0x7f and the empty word are all
    // accepted.
    for (const std::string& w : {""s, "a b"s, "tab\there"s, "back\\slash"s, "'single'"s, "caf\xc3\xa9"s})
        EXPECT_FALSE(StrWordUnquotable(w)) << w;
}
