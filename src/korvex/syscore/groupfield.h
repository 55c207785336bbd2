// The group-field shape of the accessors: a getter reads the whole record of
// an extended-configuration group and formats one field; a setter fills one
// field of a zeroed record and writes it with that field's mask bit alone,
// reading nothing first. Every failure writes the assertion line of the
// accessor's own source file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "kivext_extcfg.h"
#include "kivipmi.h"
#include "strlib.h"
#include "syscore.h"
#include "tracelog.h"
#include "util.h"

// Where an accessor failed, for its assertion line.
struct SyscoreSite {
    const char* file;
    int line;
};
#define SYSCORE_SITE (SyscoreSite{TRACE_FILE, __LINE__})

inline SyscoreStatus SyscoreFail(SyscoreSite site, SyscoreStatus status)
{
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", site.file, site.line);
    return status;
}

// The longest number text a setter of this shape takes is 63 characters.
constexpr size_t SYSCORE_NUMBER_TEXT_LIMIT = 64;
inline bool SyscoreNumberTextOk(const char* value)
{
    return value != nullptr && strnlen(value, SYSCORE_NUMBER_TEXT_LIMIT) < SYSCORE_NUMBER_TEXT_LIMIT;
}

// Copies text and its NUL into out[size]; 10 and nothing written when it
// does not fit.
inline SyscoreStatus SyscorePutText(SyscoreSite site, char* out, uint16_t size, std::string_view text)
{
    if (text.size() + 1 > size) {
        return SyscoreFail(site, SYSCORE_NO_ROOM);
    }
    memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return SYSCORE_OK;
}

// A field of a packed record by its offset: read and written by copy, so
// that a multi-byte field at any offset is never loaded misaligned.
template <typename F>
struct SyscoreField {
    size_t offset;
};
#define SYSCORE_FIELD(Record, member) (SyscoreField<decltype(Record::member)>{offsetof(Record, member)})

template <typename F, typename R>
F SyscoreLoad(const R* record, SyscoreField<F> field)
{
    F value;
    memcpy(&value, reinterpret_cast<const unsigned char*>(record) + field.offset, sizeof value);
    return value;
}

template <typename F, typename R>
void SyscoreStore(R* record, SyscoreField<F> field, F value)
{
    memcpy(reinterpret_cast<unsigned char*>(record) + field.offset, &value, sizeof value);
}

template <size_t N, typename R>
char* SyscoreText(R* record, SyscoreField<char[N]> field)
{
    return reinterpret_cast<char*>(record) + field.offset;
}

// One extended-configuration group: its record and its read and write
// slots of the controller interface.
template <typename R, uint32_t ReadSlot, uint32_t WriteSlot>
struct SyscoreGroup {
    using Record = R;
    using ReadFn = uint32_t (*)(KivIpmi*, R*);
    using WriteFn = uint32_t (*)(KivIpmi*, uint16_t, const R*);

    static uint32_t Read(R* record)
    {
        auto op = reinterpret_cast<ReadFn>(SyscoreSlot(ReadSlot));
        return op != nullptr ? op(g_pKivIpmi, record) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    }
    static uint32_t Write(uint16_t mask, const R* record)
    {
        auto op = reinterpret_cast<WriteFn>(SyscoreSlot(WriteSlot));
        return op != nullptr ? op(g_pKivIpmi, mask, record)
                             : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    }
    // A zeroed record of the call's own, or null when memory is out.
    static std::unique_ptr<R> New()
    {
        try {
            return std::make_unique<R>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

// Reads the group into a fresh record: 0, 12 or 11.
template <class G>
SyscoreStatus SyscoreGroupRead(SyscoreSite site, std::unique_ptr<typename G::Record>& record)
{
    record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    if (G::Read(record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Flag getter: "1" when the byte is exactly 1, else "0".
template <class G>
SyscoreStatus SyscoreGetFlag(SyscoreSite site, char* out, uint16_t size, uint16_t minSize,
                             SyscoreField<uint8_t> field)
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreGroupRead<G>(site, record); status != SYSCORE_OK) {
        return status;
    }
    return SyscorePutText(site, out, size, SyscoreLoad(record.get(), field) == 1 ? "1" : "0");
}

// Number getter: the field with "%u".
template <class G, typename F>
SyscoreStatus SyscoreGetNumber(SyscoreSite site, char* out, uint16_t size, uint16_t minSize,
                               SyscoreField<F> field)
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreGroupRead<G>(site, record); status != SYSCORE_OK) {
        return status;
    }
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "%u", static_cast<unsigned>(SyscoreLoad(record.get(), field)))) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// A text as the Kiv stored it: its characters up to the first NUL. A length
// beyond the field or a control character (0x01 to 0x1F, 0x7F) before the
// end is malformed data, never shown or saved; bytes 0x80 and above are
// left as they are.
inline bool SyscoreStoredText(const char* field, size_t capacity, size_t stored, std::string_view& text)
{
    if (stored > capacity) {
        return false;
    }
    size_t n = KivExtTextLength(reinterpret_cast<const uint8_t*>(field), stored);
    if (n == kKivExtTextMalformed) {
        return false;
    }
    text = std::string_view(field, n);
    return true;
}

// Text getter: the stored characters; 11 when they are malformed.
template <class G, size_t N>
SyscoreStatus SyscoreGetText(SyscoreSite site, char* out, uint16_t size, uint16_t minSize,
                             SyscoreField<uint8_t> length, SyscoreField<char[N]> text)
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record;
    if (SyscoreStatus status = SyscoreGroupRead<G>(site, record); status != SYSCORE_OK) {
        return status;
    }
    std::string_view stored;
    if (!SyscoreStoredText(SyscoreText(record.get(), text), N, SyscoreLoad(record.get(), length), stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, stored);
}

// Writes one field of a zeroed record with its mask bit: 0, 12 or 11.
template <class G, typename F>
SyscoreStatus SyscoreSetField(SyscoreSite site, SyscoreField<F> field, F value, uint16_t mask)
{
    std::unique_ptr<typename G::Record> record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    SyscoreStore(record.get(), field, value);
    if (G::Write(mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Flag setter: exactly "0" or "1", else 2.
template <class G>
SyscoreStatus SyscoreSetFlag(SyscoreSite site, const char* value, SyscoreField<uint8_t> field,
                             uint16_t mask)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<G, uint8_t>(site, field, static_cast<uint8_t>(value[0] == '1' ? 1 : 0), mask);
}

// Text setter: a text longer than maxLength gives tooLong; the length byte
// and the characters, without NUL.
template <class G, size_t N>
SyscoreStatus SyscoreSetText(SyscoreSite site, const char* value, SyscoreField<uint8_t> length,
                             SyscoreField<char[N]> text, uint16_t mask, size_t maxLength,
                             SyscoreStatus tooLong)
{
    static_assert(N <= 255 + 1, "a length byte counts the text");
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    size_t n = strnlen(value, maxLength + 1);
    if (n > maxLength || n > N) {
        return SyscoreFail(site, tooLong);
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
    if (G::Write(mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Number setter of the service groups: a text shorter than 64 characters,
// converted to the field's width (low bits kept), sent unchecked.
template <class G, typename F>
SyscoreStatus SyscoreSetNumber(SyscoreSite site, const char* value, SyscoreField<F> field,
                               uint16_t mask, F (*convert)(const char*))
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<G, F>(site, field, convert(value), mask);
}

// Field widths of the number getters: the longest "%u" text and its NUL.
constexpr uint16_t SYSCORE_U8_TEXT = 4;
constexpr uint16_t SYSCORE_U16_TEXT = 6;
constexpr uint16_t SYSCORE_U32_TEXT = 11;
