// Shared by the DNS, security, IPv6, IKE and IPsec accessors: a decimal
// number read whole (in place of a scan that wraps or cuts), and the
// group-field shape of the keyed groups whose record is one entry of a
// table, read and written by its entry number.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "groupfield.h"

// A decimal number as a "%u" scan reads it: leading blanks, an optional '+',
// digits up to the first other character. 14 when no digit stands there or
// the number does not fit 32 bits.
inline SyscoreStatus SyscoreReadDecimal(const char*& text, uint32_t* out)
{
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return SYSCORE_CONVERSION;
    }
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > UINT32_MAX) {
            return SYSCORE_CONVERSION;
        }
    }
    *out = static_cast<uint32_t>(value);
    text = p;
    return SYSCORE_OK;
}

// A setter's whole number in decimal: the empty text 2, no number or one
// beyond 32 bits 14, one above max 2.
inline SyscoreStatus SyscoreReadBoundedDecimal(SyscoreSite site, const char* value, uint32_t max, uint32_t* out)
{
    if (value == nullptr || value[0] == '\0') {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t number = 0;
    if (SyscoreReadDecimal(value, &number) != SYSCORE_OK) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    if (number > max) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    *out = number;
    return SYSCORE_OK;
}

// An IPv4 address field of a group as dotted text; its minimum may be below
// the 16 bytes the longest text needs (10 then, nothing written).
template <class G>
SyscoreStatus SyscoreGetAddress(SyscoreSite site, char* out, uint16_t size, uint16_t minSize,
                                uint8_t (G::Record::*field)[4])
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreGroupRead<G>(site, record); status != SYSCORE_OK) {
        return status;
    }
    // Printed in full first: the caller's buffer takes it only when it fits.
    char text[16];
    if (SyscoreStatus status = SprintfIPaddress(text, record.get()->*field); status != SYSCORE_OK) {
        return SyscoreFail(site, status);
    }
    return SyscorePutText(site, out, size, text);
}

// One entry table of the Kiv: its record, its read and write slots and the
// highest entry number (entries count from 1).
template <typename R, uint32_t ReadSlot, uint32_t WriteSlot, uint8_t MaxEntry>
struct SyscoreEntryGroup {
    using Record = R;
    using ReadFn = uint32_t (*)(KivIpmi*, uint8_t, R*);
    using WriteFn = uint32_t (*)(KivIpmi*, uint8_t, uint16_t, const R*);

    static bool EntryOk(uint8_t entry) { return entry >= 1 && entry <= MaxEntry; }
    static uint32_t Read(uint8_t entry, R* record)
    {
        auto op = reinterpret_cast<ReadFn>(SyscoreSlot(ReadSlot));
        return op != nullptr ? op(g_pKivIpmi, entry, record) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    }
    static uint32_t Write(uint8_t entry, uint16_t mask, const R* record)
    {
        auto op = reinterpret_cast<WriteFn>(SyscoreSlot(WriteSlot));
        return op != nullptr ? op(g_pKivIpmi, entry, mask, record) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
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

// A getter's buffer rule: "above N" takes a size of N + 1 or more; a getter
// without a size rule takes any non-null buffer (and still never writes
// beyond its size).
constexpr int SYSCORE_ANY_SIZE = -1;

// Checks buffer, size and entry (2), reads the entry (12, 11).
template <class G>
SyscoreStatus SyscoreEntryRead(SyscoreSite site, uint8_t entry, char* out, uint16_t size, int above,
                               std::unique_ptr<typename G::Record>& record)
{
    if (out == nullptr || (above != SYSCORE_ANY_SIZE && size <= above)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (!G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    if (G::Read(entry, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

inline SyscoreStatus SyscorePutNumber(SyscoreSite site, char* out, uint16_t size, unsigned number)
{
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "%u", number)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// The entry number itself with "%d"; nothing is asked of the Kiv.
template <class G>
SyscoreStatus SyscoreEntryGetId(SyscoreSite site, uint8_t entry, char* out, uint16_t size, int above)
{
    if (out == nullptr || size <= above || !G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    char text[8];
    if (!StrFormatBounded(text, sizeof text, "%d", static_cast<int>(entry))) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

template <class G, typename F>
SyscoreStatus SyscoreEntryGetNumber(SyscoreSite site, uint8_t entry, char* out, uint16_t size, int above,
                                    SyscoreField<F> field)
{
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreEntryRead<G>(site, entry, out, size, above, record); status != SYSCORE_OK) {
        return status;
    }
    return SyscorePutNumber(site, out, size, static_cast<unsigned>(SyscoreLoad(record.get(), field)));
}

template <class G, size_t N>
SyscoreStatus SyscoreEntryGetText(SyscoreSite site, uint8_t entry, char* out, uint16_t size, int above,
                                  SyscoreField<uint8_t> length, SyscoreField<char[N]> text)
{
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreEntryRead<G>(site, entry, out, size, above, record); status != SYSCORE_OK) {
        return status;
    }
    std::string_view stored;
    if (!SyscoreStoredText(SyscoreText(record.get(), text), N, SyscoreLoad(record.get(), length), stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, stored);
}

// Stores one field of a zeroed entry record and writes it with its mask bit.
template <class G, typename F>
SyscoreStatus SyscoreEntrySetField(SyscoreSite site, uint8_t entry, SyscoreField<F> field, F value, uint16_t mask)
{
    if (!G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    SyscoreStore(record.get(), field, value);
    if (G::Write(entry, mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A text of fewer than `below` characters: its length byte and characters.
template <class G, size_t N>
SyscoreStatus SyscoreEntrySetText(SyscoreSite site, uint8_t entry, const char* value, SyscoreField<uint8_t> length,
                                  SyscoreField<char[N]> text, uint16_t mask, size_t below)
{
    static_assert(N <= 255, "a length byte counts the text");
    if (value == nullptr || !G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    size_t n = strnlen(value, below);
    if (n >= below || n > N) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // A text the getter would refuse as malformed is never stored.
    std::string_view checked;
    if (!SyscoreStoredText(value, N, n, checked) || checked.size() != n) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    SyscoreStore(record.get(), length, static_cast<uint8_t>(n));
    memcpy(SyscoreText(record.get(), text), value, n);
    if (G::Write(entry, mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A flag: exactly "0" or "1".
template <class G>
SyscoreStatus SyscoreEntrySetFlag(SyscoreSite site, uint8_t entry, const char* value, SyscoreField<uint8_t> field,
                                  uint16_t mask)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreEntrySetField<G, uint8_t>(site, entry, field, static_cast<uint8_t>(value[0] == '1' ? 1 : 0), mask);
}

// A decimal number, read whole and refused above max before it is cut to
// its field.
template <class G, typename F>
SyscoreStatus SyscoreEntrySetDecimal(SyscoreSite site, uint8_t entry, const char* value, SyscoreField<F> field,
                                     uint16_t mask, uint32_t max)
{
    if (value == nullptr || !G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t number = 0;
    if (SyscoreStatus status = SyscoreReadBoundedDecimal(site, value, max, &number); status != SYSCORE_OK) {
        return status;
    }
    return SyscoreEntrySetField<G, F>(site, entry, field, static_cast<F>(number), mask);
}

// A number as StrToUINT32 reads it (decimal, or hexadecimal after "0x"):
// 14 beyond 32 bits, 2 above max.
template <class G, typename F>
SyscoreStatus SyscoreEntrySetNumber(SyscoreSite site, uint8_t entry, const char* value, SyscoreField<F> field,
                                    uint16_t mask, uint32_t max)
{
    if (value == nullptr || !G::EntryOk(entry)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    errno = 0;
    uint32_t number = StrToUINT32(value);
    if (errno != 0) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    if (number > max) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreEntrySetField<G, F>(site, entry, field, static_cast<F>(number), mask);
}
