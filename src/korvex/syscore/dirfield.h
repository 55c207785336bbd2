// Shared pieces of the directory-login and user accessors: the indexed
// groups (role groups, user domains), the number readings of their setters
// and the privilege-mask texts.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "groupfield.h"
#include "kivext.h"

// An extended-configuration group with one record per index.
template <typename R, uint32_t ReadSlot, uint32_t WriteSlot>
struct SyscoreIndexedGroup {
    using Record = R;
    using ReadFn = uint32_t (*)(KivIpmi*, uint8_t, R*);
    using WriteFn = uint32_t (*)(KivIpmi*, uint8_t, uint16_t, const R*);

    static uint32_t Read(uint8_t index, R* record)
    {
        auto op = reinterpret_cast<ReadFn>(SyscoreSlot(ReadSlot));
        return op != nullptr ? op(g_pKivIpmi, index, record) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    }
    static uint32_t Write(uint8_t index, uint16_t mask, const R* record)
    {
        auto op = reinterpret_cast<WriteFn>(SyscoreSlot(WriteSlot));
        return op != nullptr ? op(g_pKivIpmi, index, mask, record)
                             : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    }
    static std::unique_ptr<R> New()
    {
        try {
            return std::make_unique<R>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

// The leading unsigned decimal number of a text, as "%u" reads it (blanks
// and a '+' before it): false when there is none or it exceeds 32 bits.
inline bool SyscoreLeadingUnsigned(const char* text, uint32_t* value, bool* tooLarge)
{
    *tooLarge = false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    uint64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > 0xFFFFFFFFull) {
            *tooLarge = true;
            return false;
        }
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

// A privilege text: decimal, or hexadecimal after "0x", in 32 bits, so that
// the getters' "0x%08x" reads back as the same mask. False for any other.
inline bool SyscorePrivilegeText(const char* text, uint32_t* value)
{
    if (text == nullptr || *text == '-' || StrIsUINT32(text) == 0) {
        return false;
    }
    errno = 0;
    *value = StrToUINT32(text);
    return errno == 0;
}

// A privilege mask as "0x%08x" into out[size].
inline SyscoreStatus SyscorePutPrivilege(SyscoreSite site, char* out, uint16_t size, uint32_t mask)
{
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "0x%08x", mask)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// A text with a 16-bit length as the Kiv stored it; false when malformed.
template <size_t N>
bool SyscoreStoredLongText(const char (&area)[N], uint16_t stored, std::string_view& text)
{
    return SyscoreStoredText(area, N, stored, text);
}
