// Names, SDR fields and text routines of the decoder.
#include <gtest/gtest.h>

#include <string>

#include "css.h"
#include "sdr_fixture.h"

namespace {

using selfixture::Bytes;
using selfixture::Compact;
using selfixture::FruLocator;
using selfixture::Full;
using selfixture::Sensor;

// The name depends on both types. Fan with event type 0x0B becomes Fan Redundancy, and an event
// type of 0x70 or 0x71 gives OEM even for a known sensor type such as 0xC1, with 0x15 as an
// exception. The trailing space in the slot name is part of the result and shows up in the
// decoder's unknown event text.
TEST(CssNames, SensorTypeNames) {
    struct Case {
        uint8_t sensorType, eventType;
        const char* name;
    } cases[] = {
        {0x04, 0x0B, "Fan Redundancy"}, {0x04, 0x01, "Fan"},          {0x08, 0x0B, "PS Redundancy"},
        {0x15, 0x70, "Removable Flash Media"}, {0x21, 0x6F, "Slot "}, {0x23, 0x6F, "Watchdog"},
        {0x2A, 0x6F, "Session Audit"}, {0x2C, 0x6F, "FRU"},           {0x01, 0x01, "Temperature"},
        {0xC1, 0x6F, "Link Tuning"},   {0xC1, 0x70, "OEM"},           {0xC0, 0x01, "Performance status"},
        {0xC7, 0x6F, "Memory Riser"},  {0x00, 0x01, "Unknown"},       {0x00, 0x70, "OEM"},
        {0xD0, 0x6F, "Unknown"},       {0x2D, 0x71, "OEM"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CSSGetSensorTypeStr(c.sensorType, c.eventType), c.name)
            << std::hex << int(c.sensorType) << "/" << int(c.eventType);
    }
}

// The last named entity is 0x42; 0x43 and 0xFF check that ids past the end fall back to one common
// text instead of indexing beyond the names.
TEST(CssNames, EntityNames) {
    EXPECT_STREQ(CSSGetEntityStr(0x07), "system board");
    EXPECT_STREQ(CSSGetEntityStr(0x2B), "processor/memory module");
    EXPECT_STREQ(CSSGetEntityStr(0x37), "air inlet");
    EXPECT_STREQ(CSSGetEntityStr(0x3F), "reserved");
    EXPECT_STREQ(CSSGetEntityStr(0x42), "baseboard");
    EXPECT_STREQ(CSSGetEntityStr(0x43), "unspecified");
    EXPECT_STREQ(CSSGetEntityStr(0xFF), "unspecified");
}

// Codes from 0x80 up would turn negative in a signed char and miss their entries, so several of
// them are looked up. Codes without an entry get one of two texts: 0x90 and 0xFF the fatal error,
// 0x10 no code.
TEST(CssNames, PostCodesAreUnsignedBytes) {
    uint8_t sev = 9;
    EXPECT_STREQ(CSSGetPostCodeString(0x80, &sev), "No memory is detected.");
    EXPECT_EQ(sev, 4);
    EXPECT_STREQ(CSSGetPostCodeString(0xFE, &sev), "General failure after video.");
    EXPECT_STREQ(CSSGetPostCodeString(0xC1, &sev), "BIOS POST memory test failed");
    EXPECT_STREQ(CSSGetPostCodeString(0x0C, &sev), "Extended Memory test running \\");
    EXPECT_EQ(sev, 2);
    // Restored because the lookups above wrote a severity; 9 is a value none of them is expected
    // to return.
    sev = 9;
    EXPECT_STREQ(CSSGetPostCodeString(0x90, &sev), "POST fatal error detected.");
    EXPECT_STREQ(CSSGetPostCodeString(0xFF, &sev), "POST fatal error detected.");
    EXPECT_STREQ(CSSGetPostCodeString(0x10, &sev), "No POST Code");
    EXPECT_EQ(sev, 9) << "a code outside the table leaves the severity alone";
    EXPECT_STREQ(CSSGetPostCodeString(0x7F, nullptr), "Given control to OS");
}

// Bytes are overwritten with distinct values, so a result reveals which offset was read: attribute
// 2 must come from byte 27 and attribute 3 from byte 26.
TEST(CssSdr, Attributes) {
    Bytes full = Full({.owner = 0x20, .number = 0x30, .entityId = 0x07, .entityInstance = 2,
                       .sensorType = 0x01, .eventType = 0x01, .id = "Inlet Temp", .readableMask = 0x3F});
    full[19] = 0x12;
    full[20] = 0x80;
    full[21] = 0x01;
    full[22] = 0x02;
    full[24] = 0x44;
    full[25] = 0x11;
    full[26] = 0x33;
    full[27] = 0x22;
    full[29] = 0x55;
    // No row expects 0x99. It sits next to byte 29 so that reading attribute 5 wider than one byte
    // would show.
    full[30] = 0x99;
    full[46] = 0x66;
    Bytes compact = Compact({.number = 0x40, .entityId = 0x1A, .entityInstance = 3, .sensorType = 0x0D,
                             .id = "Drive", .shareCount = 4});
    // Attribute 14 lies at byte 30 in a compact record but at byte 46 in a full one.
    compact[30] = 0x77;
    Bytes fru = FruLocator(0x0B, 5, "NIC");
    Bytes assoc = selfixture::Blank(kSdrTypeEntityAssociation);
    assoc[5] = 0x17;
    assoc[6] = 0x04;
    // A type without known fields. Bytes 5 and 8 are filled, yet attributes 6 and 11 must give 0,
    // while the type itself and a share count of 1 are still reported.
    Bytes other = selfixture::Blank(0x14);
    other[5] = 0x20;
    other[8] = 0x07;

    struct Case {
        const Bytes* record;
        uint8_t attribute;
        uint32_t value;
    } cases[] = {
        {&full, 0, 1},    {&full, 1, 0x11},  {&full, 2, 0x22},  {&full, 3, 0x33},  {&full, 4, 0x44},
        {&full, 5, 0x55}, {&full, 6, 0x07},  {&full, 7, 2},     {&full, 8, 0x01},  {&full, 9, 0x01},
        {&full, 10, 1},   {&full, 11, 0x20}, {&full, 12, 0x3F}, {&full, 13, 0x12}, {&full, 14, 0x66},
        {&full, 15, 0x30}, {&full, 16, 0x80}, {&full, 17, 1},   {&full, 18, 2},    {&full, 19, 0},
        {&compact, 0, 2}, {&compact, 10, 4}, {&compact, 14, 0x77}, {&compact, 15, 0x40}, {&compact, 7, 3},
        {&fru, 0, 0x11},  {&fru, 6, 0x0B},   {&fru, 7, 5},      {&fru, 10, 1},     {&fru, 11, 0},
        {&assoc, 6, 0x17}, {&assoc, 7, 4},   {&assoc, 9, 0},
        {&other, 0, 0x14}, {&other, 6, 0},   {&other, 11, 0},   {&other, 10, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSSSDRGetAttribute(c.record->data(), c.attribute, nullptr), c.value)
            << "type " << int((*c.record)[3]) << " attribute " << int(c.attribute);
    }
    EXPECT_EQ(CSSSDRGetAttribute(nullptr, 0, nullptr), 0u);
}

// Attributes must come from the converted copy: the raw record is a full one numbered 0x30, but
// type 2 and number 0x99 are expected. When the conversion fails the answer is 0, not the raw
// value.
TEST(CssSdr, ConversionCallbackIsReadThrough) {
    Bytes raw = Full({.number = 0x30, .sensorType = 0x01, .id = "X"});
    // The conversion turns the record into a compact one with another number.
    auto convert = [](const uint8_t* in, uint8_t* out) {
        for (size_t i = 0; i < kSdrRecordSize; ++i) out[i] = in[i];
        out[3] = kSdrTypeCompactSensor;
        out[7] = 0x99;
        return 0;
    };
    EXPECT_EQ(CSSSDRGetAttribute(raw.data(), kSdrAttrSensorNumber, convert), 0x99u);
    EXPECT_EQ(CSSSDRGetAttribute(raw.data(), kSdrAttrRecordType, convert), 2u);
    auto fail = [](const uint8_t*, uint8_t*) { return 1; };
    EXPECT_EQ(CSSSDRGetAttribute(raw.data(), kSdrAttrRecordType, fail), 0u);
}

// The marker shows whether the name was written at all, and rc is optional for checks that need
// only the text. The size must not exceed the 256 bytes of the buffer.
std::string ProbeName(const Bytes& record, uint16_t size = 128, int* rc = nullptr) {
    char buffer[256] = "untouched";
    int result = CSSGetProbeName(record.data(), nullptr, buffer, size, nullptr);
    if (rc != nullptr) *rc = result;
    return buffer;
}

// Covers words that are dropped, expanded or reordered. The outcome can depend on neighbours: "PSU
// Redun Lost" keeps an expanded redundancy, while "PSU Redun Gain" keeps the short word. Both
// copies of Temp go, but only the first Machine is changed. An empty name is a valid result with
// code 0.
TEST(CssProbeName, CleanUp) {
    struct Case {
        const char* id;
        const char* name;
    } cases[] = {
        {"CPU1 Temp", "CPU1"},
        {"System Board Ambient Temp", "system board ambient"},
        {"PS1 Status", "PS1"},
        {"FAN 1 RPM", "1"},
        {"CMOS Battery", ""},
        {"ROMB Battery", ""},
        {"Sys Mem Init", "Sys memory initialization"},
        {"PERR Chk", "parity error check"},
        {"MEZZ2_FAB_B", "mezzanine card B1"},
        {"Mezz NIC Card", "mezzanine card NIC Card"},
        {"Riser Cable Pres", "Riser"},
        {"PSU Redun Lost", "redundancy Lost"},
        {"PSU Redun Gain", "Redun"},
        {"Planar Temp Temp", "planar"},
        {"Machine Machine", "machine Machine"},
    };
    for (const Case& c : cases) {
        // Reset for each row so that a success from the previous one can't be mistaken for this
        // one's.
        int rc = -1;
        EXPECT_EQ(ProbeName(Compact({.id = c.id}), 128, &rc), c.name) << c.id;
        EXPECT_EQ(rc, 0) << c.id;
    }
}

// Besides the record layouts, this separates the return codes: 1 when there is no name to look for
// or no place to put it, 2 when the buffer is too small.
TEST(CssProbeName, RecordKindsAndLimits) {
    int rc = -1;
    // Each record type keeps its ID string in its own place.
    EXPECT_EQ(ProbeName(Full({.id = "CPU1 Temp"}), 128, &rc), "CPU1");
    EXPECT_EQ(ProbeName(FruLocator(0x0B, 1, "NIC Status"), 128, &rc), "NIC");
    Bytes controller = FruLocator(0, 0, "BMC");
    controller[3] = kSdrTypeControllerLocator;
    EXPECT_EQ(ProbeName(controller, 128, &rc), "BMC");
    Bytes oem = selfixture::Blank(kSdrTypeOem);
    // The length counts three bytes before the name, so 7 leaves four characters and the following
    // XXXX must not appear.
    oem[4] = 3 + 4;
    std::string_view("OEM1XXXX").copy(reinterpret_cast<char*>(&oem[10]), 8);
    EXPECT_EQ(ProbeName(oem, 128, &rc), "OEM1");
    EXPECT_EQ(rc, 0);
    oem[4] = 2;  // shorter than its manufacturer id: no name
    EXPECT_EQ(ProbeName(oem, 128, &rc), "");
    EXPECT_EQ(rc, 0);

    // An ID string ends at an embedded terminator.
    Bytes nul = Compact({.id = "AB"});
    // The low five bits claim five characters, but the byte after AB is zero, so the C behind it
    // is ignored.
    nul[31] = 0xC5;
    nul[35] = 'C';
    EXPECT_EQ(ProbeName(nul, 128, &rc), "AB");

    // No name for other record types, nor without record or buffer.
    EXPECT_EQ(CSSGetProbeName(selfixture::Blank(kSdrTypeEntityAssociation).data(), nullptr,
                              std::array<char, 8>{}.data(), 8, nullptr), 1);
    char buf[8];
    EXPECT_EQ(CSSGetProbeName(nullptr, nullptr, buf, sizeof buf, nullptr), 1);
    EXPECT_EQ(CSSGetProbeName(Full({.id = "X"}).data(), nullptr, nullptr, 8, nullptr), 1);

    // The ID string must fit with its terminator; the cleaned name as well,
    // else the name is left as it was.
    EXPECT_EQ(ProbeName(Compact({.id = "PS1 Status"}), 10, &rc), "untouched");
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(ProbeName(Compact({.id = "PS1 Status"}), 11, &rc), "PS1");
    EXPECT_EQ(rc, 0);
    // Here the raw ID just fits, but "Sys memory initialization" needs 26 bytes, so the raw text
    // stays in the buffer.
    EXPECT_EQ(ProbeName(Compact({.id = "Sys Mem Init"}), 13, &rc), "Sys Mem Init");
    EXPECT_EQ(rc, 2);
}

TEST(CssProbeName, LengthFieldsAreBoundedByTheRecord) {
    int rc = -1;
    // A full record holds 16 characters after byte 48, whatever its length
    // field claims; the fixture's record is exactly 64 bytes long.
    Bytes full = Full({.id = "ABCDEFGHIJKLMNOP"});
    // Claims 31 characters from byte 48, which would run to byte 79 of a 64-byte record.
    full[47] = 0xC0 | 31;
    EXPECT_EQ(ProbeName(full, 128, &rc), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rc, 0);
    Bytes oem = selfixture::Blank(kSdrTypeOem);
    oem[4] = 0xFF;
    // Filling the rest with letters leaves no terminator to stop at, so only the bound on the
    // record size can end the name.
    for (size_t i = 10; i < kSdrRecordSize; ++i) oem[i] = 'x';
    EXPECT_EQ(ProbeName(oem, 128, &rc), std::string(kSdrRecordSize - 10, 'x'));
    EXPECT_EQ(rc, 0);
}

// The first entry matches in entity and instance but is a sensor record, and the second has
// another instance. First NIC is the first locator to match both, and it wins over its duplicate.
TEST(CssSdr, FindEntityRecord) {
    selfixture::Repository repo{
        Full({.number = 1, .entityId = 0x0B, .entityInstance = 1, .id = "NIC"}),
        FruLocator(0x0B, 2, "Second NIC"),
        FruLocator(0x0B, 1, "First NIC"),
        FruLocator(0x0B, 1, "Shadow NIC"),
    };
    Bytes sensor = Full({.entityId = 0x0B, .entityInstance = 1});
    const uint8_t* fru = CSSFindEntitySDRRecord(selfixture::Repository::First, selfixture::Repository::Next,
                                                nullptr, sensor.data(), &repo);
    ASSERT_NE(fru, nullptr);
    EXPECT_EQ(ProbeName(Bytes(fru, fru + kSdrRecordSize)), "First NIC");
    Bytes lonely = Full({.entityId = 0x0B, .entityInstance = 7});
    EXPECT_EQ(CSSFindEntitySDRRecord(selfixture::Repository::First, selfixture::Repository::Next, nullptr,
                                     lonely.data(), &repo),
              nullptr);
    EXPECT_EQ(CSSFindEntitySDRRecord(nullptr, selfixture::Repository::Next, nullptr, sensor.data(), &repo),
              nullptr);
}

// Sizes must lie between 1 and 64 here: the array isn't initialised, so a call that writes nothing
// would leave no string to return.
std::string Format(const char* tmpl, const char* value, uint16_t size = 64, uint16_t* left = nullptr) {
    char buffer[64];
    uint16_t n = CSSFormatString(buffer, size, tmpl, value);
    if (left != nullptr) *left = n;
    return buffer;
}

TEST(CssText, FormatString) {
    EXPECT_EQ(Format("The %s temperature", "CPU1"), "The CPU1 temperature");
    // An empty value also swallows the one character after %s, which avoids a double space and
    // also removes the dot in "%s." below. A null value doesn't do so.
    EXPECT_EQ(Format("The %s temperature", ""), "The temperature");
    EXPECT_EQ(Format("The %s temperature", nullptr), "The  temperature");
    EXPECT_EQ(Format("detected. %s", ""), "detected. ");
    EXPECT_EQ(Format("%s.", ""), "");
    EXPECT_EQ(Format("100%% sure %d", "x"), "100% sure d");
    EXPECT_EQ(Format("ends in %", "x"), "ends in ");
    uint16_t left = 99;
    EXPECT_EQ(Format("abc", nullptr, 20, &left), "abc");
    // The result counts free bytes including the terminator's place: 20 - 3 = 17. An exact fit
    // therefore gives 1, and 0 means the text was cut.
    EXPECT_EQ(left, 17);
    EXPECT_EQ(Format("ab%s", "cd", 5, &left), "abcd");
    EXPECT_EQ(left, 1) << "an exact fit is not a cut";
    EXPECT_EQ(Format("ab%s", "cde", 5, &left), "abcd");
    EXPECT_EQ(left, 0);
    EXPECT_EQ(Format("abcdef", nullptr, 3, &left), "ab");
    EXPECT_EQ(left, 0);
    char one[1];
    EXPECT_EQ(CSSFormatString(one, 1, "", nullptr), 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(CSSFormatString(one, 0, "", nullptr), 0);
}

// The last argument asks for a sign. Without it the value is taken as unsigned, so -1 in base 16
// is ffffffff. INT32_MIN is included because its magnitude doesn't fit in an int32_t.
TEST(CssText, LongToAscii) {
    struct Case {
        int32_t value;
        uint32_t base;
        int negative;
        const char* text;
    } cases[] = {
        {255, 16, 0, "ff"},  {0, 10, 0, "0"},   {-5, 10, 1, "-5"},        {2147483647, 10, 0, "2147483647"},
        {5, 2, 0, "101"},    {35, 36, 0, "z"},  {INT32_MIN, 10, 1, "-2147483648"}, {-1, 16, 0, "ffffffff"},
    };
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_EQ(CSSlongToAscii(c.value, buffer, sizeof buffer, c.base, c.negative),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    char small[3];
    EXPECT_EQ(CSSlongToAscii(255, small, sizeof small, 16, 0), 2);
    // "100" needs four bytes. Instead of cutting the number, the call returns 0 and leaves an
    // empty string.
    EXPECT_EQ(CSSlongToAscii(256, small, sizeof small, 16, 0), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(CSSlongToAscii(5, small, sizeof small, 1, 0), 0);
}

TEST(CssText, AsciiToLongAndLongDiv) {
    EXPECT_EQ(CSSAsciiToLong("  -42x"), -42);
    EXPECT_EQ(CSSAsciiToLong("\t+7"), 7);
    EXPECT_EQ(CSSAsciiToLong("abc"), 0);
    // Digits must follow the sign directly; a space after it ends the number before it begins.
    EXPECT_EQ(CSSAsciiToLong("- 5"), 0);
    EXPECT_EQ(CSSAsciiToLong(""), 0);
    EXPECT_EQ(CSSAsciiToLong(nullptr), 0);
    EXPECT_EQ(CSSAsciiToLong("4294967297"), 1) << "wraps at 32 bits";

    CSSLongDivResult r{};
    EXPECT_EQ(CSSLongDiv(&r, 7, 2), 0);
    EXPECT_EQ(r.quot, 3);
    EXPECT_EQ(r.rem, 1);
    // Division truncates toward zero and the remainder takes the sign of the dividend: -3 * 2 - 1
    // = -7.
    EXPECT_EQ(CSSLongDiv(&r, -7, 2), 0);
    EXPECT_EQ(r.quot, -3);
    EXPECT_EQ(r.rem, -1);
    EXPECT_EQ(CSSLongDiv(&r, 7, -2), 0);
    EXPECT_EQ(r.quot, -3);
    EXPECT_EQ(r.rem, 1);
    EXPECT_EQ(CSSLongDiv(&r, 7, 0), 1);
    // This quotient would overflow, which is undefined for the plain operator, so the call has to
    // return the wrapped value.
    EXPECT_EQ(CSSLongDiv(&r, INT32_MIN, -1), 0);
    EXPECT_EQ(r.quot, INT32_MIN);
    EXPECT_EQ(CSSLongDiv(nullptr, 1, 1), 1);
}

TEST(CssText, FindSubString) {
    const char* text = "abcabc";
    // Results are compared as addresses, so the position of the match is checked and not just its
    // text.
    EXPECT_EQ(FindSubString(text, "ca"), text + 2);
    EXPECT_EQ(FindSubString(text, ""), text);
    EXPECT_EQ(FindSubString(text, "x"), nullptr);
    EXPECT_EQ(FindSubString(nullptr, "a"), nullptr);
    EXPECT_EQ(FindSubString(text, nullptr), nullptr);
}

}  // namespace
