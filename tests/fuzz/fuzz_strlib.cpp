// Every check and conversion takes any text. What a type check accepts
// converts to the same number without a range error; an accepted IPv4
// address converts to its fields; entity encoding decodes back.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "strlib.h"
#include "textcodec.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void NumberInvariants(const char* t)
{
    // Conversions in the strtol manner set errno but do not clear it, so a value left by an
    // earlier input would fail the check below.
    errno = 0;
    if (StrIsUINT8(t) != 0) {
        // The wider conversion is the reference: were 300 accepted here, no 8-bit result could
        // equal it.
        Require(StrToUINT32(t) == StrToUINT8(t));
    }
    if (StrIsUINT16(t) != 0) {
        Require(StrToUINT32(t) == StrToUINT16(t));
    }
    if (StrIsINT8(t) != 0) {
        Require(StrToINT16(t) == StrToINT8(t));
    }
    if (StrIsINT16(t) != 0) {
        Require(StrToINT32(t) == StrToINT16(t));
    }
    if (StrIsUINT32(t) != 0) {
        // The number is dropped; the call matters for the errno it may leave.
        StrToUINT32(t);
    }
    if (StrIsINT32(t) != 0) {
        StrToINT32(t);
    }
    // Must stay ahead of the 64-bit conversions below, which run on unchecked text and may leave a
    // range error.
    Require(errno == 0);
    // The 64-bit checks must refuse every text, even a plain "1".
    Require(StrIsUINT64(t) == 0 && StrIsINT64(t) == 0);
    if (StrValidateType(t, 10) != 0) {
        Require(StrIsBoolean(t) != 0);
    }
    for (uint32_t code = 0; code <= 16; ++code) {
        StrValidateType(t, code);
    }
    StrToUINT64(t);
    StrToINT64(t);
    StrToBoolean(t);
}

void AddressInvariants(const char* t)
{
    std::array<uint8_t, 4> bytes{};
    const uint32_t converted = StrToIpAddress(t, bytes.data(), 4);
    if (StrIsIpAddress(t) != 0) {
        Require(converted == 1);
        char back[16];
        Require(StrFormatBounded(back, sizeof back, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]));
        std::array<uint8_t, 4> again{};
        Require(StrToIpAddress(back, again.data(), 4) == 1 && again == bytes && StrIsIpAddress(back) == 1);
    }
    char expanded[STR_IPV6_EXPANDED_SIZE];
    if (StrExtractAddrFields(t, expanded) != 0) {
        // Eight groups of four digits and seven colons: 32 + 7 = 39.
        Require(std::strlen(expanded) == 39);
        // Input and output are the same buffer, so expansion must also work in place on its own
        // result.
        Require(StrExtractAddrFields(expanded, expanded) == 1);
    }
    if (StrIsValidIPv6Address(t) != 0) {
        Require(StrExtractAddrFields(t, expanded) == 1);
    }
    StrIsValidDomainName(t);
    StrIsValidEmailAddress(t);
    char display[STR_DISPLAY_TIME_SIZE];
    StrToDisplayTime(t, display, sizeof display);
}

void TextInvariants(const char* t)
{
    const size_t length = std::strlen(t);
    // Room for a six-character entity per input character, plus the terminator: two characters get
    // 13 bytes.
    std::vector<char> encoded(length * 6 + 1);
    Require(HttpEncodeSpecialCharacters(t, encoded.data(), static_cast<uint32_t>(encoded.size())) == 1);
    std::vector<char> decoded(encoded.size() + 1);
    Require(HttpDecodeSpecialCharacters(encoded.data(), decoded.data(), static_cast<uint32_t>(decoded.size())) == 1);
    Require(std::strcmp(decoded.data(), t) == 0);
    char small[8];
    // Eight bytes force the out-of-room paths; the results are not compared, as they may be cut
    // short.
    HttpEncodeSpecialCharacters(t, small, sizeof small);
    HttpDecodeSpecialCharacters(t, small, sizeof small);
    XmlParseTag("a", t, small, sizeof small);
    // Seven characters fit with the terminator; eight must be refused, leaving an empty string.
    if (StrCopyBounded(small, t)) {
        Require(std::strcmp(small, t) == 0);
    } else {
        Require(small[0] == '\0' && length >= sizeof small);
    }
    // The case and trim calls edit in place, so they get a copy and t stays intact for the checks
    // after them.
    std::string copy(t);
    StrToUpper(copy.data());
    StrToLower(copy.data());
    StrTrimLeft(copy.data());
    StrTrimRight(copy.data());
    for (auto* check : {StrIsAlphabetic, StrIsAlphanumeric, StrIsAlphanumericUnderScore, StrIsDomainName,
                        StrIsNumeric, StrIsHexValue, StrIsOctalValue, StrIsBoolean}) {
        check(t);
    }
    StrIsInCharacterDomain(t, STR_SET_HEX);
    StrCharactersExist(t, "@ ");
    StrEqualNoCase(t, "ABC");
    StrFind(t, "0x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input has no terminator; this copy adds one and must outlive t.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();  // stops at an embedded NUL, as a C caller would
    NumberInvariants(t);
    AddressInvariants(t);
    TextInvariants(t);
    return 0;
}
