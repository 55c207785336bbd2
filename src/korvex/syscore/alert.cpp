/*
 * Reads and writes the fields of one e-mail alert record as text, chosen by a one-based index.
 * Getters fetch the whole record through Read and pick out a field; setters check their value
 * first and then hand Write a small function that fills that field in a blank record. Index range,
 * allocation and controller failures are handled in those two helpers, so the public functions
 * mostly supply the member, the mask bit and the buffer size.
 */
#include "alert.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

// One bit for each field a write can name; a setter passes exactly one, so the other fields are
// left out of the write.
constexpr uint16_t kMaskEnabled = 1, kMaskAddress = 2, kMaskMessage = 4;
// Smallest buffers the text getters accept, whatever the stored length: a 32-byte buffer is
// refused even for the message "hi".
constexpr uint16_t kAddressBuffer = 64, kMessageBuffer = 33;

bool IndexOk(uint8_t index)
{
    return index >= 1 && index <= kKivEmailAlerts;
}

// The record of one alert, read into a fresh copy: 0, 2 (index), 12 or 11.
SyscoreStatus Read(SyscoreSite site, uint8_t index, std::unique_ptr<KivEmailAlertCfg>& record)
{
    if (!IndexOk(index)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // The group template serves only to allocate here, so its slot numbers are 0. The transfer
    // below names its operation itself because it also needs the index.
    record = SyscoreGroup<KivEmailAlertCfg, 0, 0>::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // By now the caller's pointer already holds the record, so a non-null record does not mean
    // success; only SYSCORE_OK does.
    if (SYSCORE_KIV_CALL(getKivEmailAlertCfg, index, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Writes the fields of `mask` from a zeroed record that fill() completes.
template <typename Fill>
SyscoreStatus Write(SyscoreSite site, uint8_t index, uint16_t mask, Fill fill)
{
    if (!IndexOk(index)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivEmailAlertCfg> record = SyscoreGroup<KivEmailAlertCfg, 0, 0>::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // fill returns nothing and cannot refuse, so a value must be fully checked before Write is
    // called.
    fill(*record);
    if (SYSCORE_KIV_CALL(setKivEmailAlertCfg, index, mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

template <size_t N>
SyscoreStatus GetText(SyscoreSite site, uint8_t index, char* out, uint16_t size, uint16_t minSize,
                      const uint8_t KivEmailAlertCfg::*length, char (KivEmailAlertCfg::*text)[N])
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivEmailAlertCfg> record;
    if (SyscoreStatus status = Read(site, index, record); status != SYSCORE_OK) {
        return status;
    }
    // Only a view, so record has to outlive the SyscorePutText call.
    std::string_view stored;
    if (!SyscoreStoredText((*record).*text, N, (*record).*length, stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, stored);
}

// The length is judged before the index; a text the getter would refuse as
// malformed is never stored.
template <size_t N>
SyscoreStatus SetText(SyscoreSite site, uint8_t index, const char* value, uint8_t KivEmailAlertCfg::*length,
                      char (KivEmailAlertCfg::*text)[N], uint16_t mask)
{
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // Counting to N + 1 tells a text that just fits from one that is too long. Exactly N
    // characters are accepted, since the record keeps a length and needs no terminator.
    size_t n = strnlen(value, N + 1);
    if (n > N) {
        return SyscoreFail(site, SYSCORE_VALUE_TOO_LONG);
    }
    std::string_view checked;
    if (!SyscoreStoredText(value, N, n, checked) || checked.size() != n) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // Capturing by reference works because Write runs the function before it returns. The earlier
    // n <= N test is what keeps the copy inside the array.
    return Write(site, index, mask, [&](KivEmailAlertCfg& r) {
        r.*length = static_cast<uint8_t>(n);
        memcpy(r.*text, value, n);
    });
}

}  // namespace

SyscoreStatus AlertGetAlertID(uint8_t index, char* out, uint16_t size)
{
    // The ID is the index itself, so no record is read; the range is checked here because Read is
    // not involved.
    if (out == nullptr || !IndexOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Four bytes fit any uint8_t, the longest being "255" and its terminator.
    char text[4];
    if (!StrFormatBounded(text, sizeof text, "%d", index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus AlertEnabled(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivEmailAlertCfg> record;
    if (SyscoreStatus status = Read(SYSCORE_SITE, index, record); status != SYSCORE_OK) {
        return status;
    }
    // Only a stored 1 counts as on; any other value, such as 2, reads as "0".
    return SyscorePutText(SYSCORE_SITE, out, size, record->enabled == 1 ? "1" : "0");
}

SyscoreStatus AlertEnable(uint8_t index, const char* value)
{
    // Must come before value[0] is looked at below. A bad value is therefore reported ahead of a
    // bad index, which Write checks later.
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The rest of the record is not sent: the mask names the switch alone.
    const uint8_t on = value[0] == '1' ? 1 : 0;
    return Write(SYSCORE_SITE, index, kMaskEnabled, [&](KivEmailAlertCfg& r) { r.enabled = on; });
}

SyscoreStatus AlertGetEmailAddress(uint8_t index, char* out, uint16_t size)
{
    return GetText(SYSCORE_SITE, index, out, size, kAddressBuffer, &KivEmailAlertCfg::addressLen,
                   &KivEmailAlertCfg::address);
}

SyscoreStatus AlertSetEmailAddress(uint8_t index, const char* value)
{
    return SetText(SYSCORE_SITE, index, value, &KivEmailAlertCfg::addressLen, &KivEmailAlertCfg::address,
                   kMaskAddress);
}

SyscoreStatus AlertGetCustomMessage(uint8_t index, char* out, uint16_t size)
{
    return GetText(SYSCORE_SITE, index, out, size, kMessageBuffer, &KivEmailAlertCfg::messageLen,
                   &KivEmailAlertCfg::message);
}

SyscoreStatus AlertSetCustomMessage(uint8_t index, const char* value)
{
    return SetText(SYSCORE_SITE, index, value, &KivEmailAlertCfg::messageLen, &KivEmailAlertCfg::message,
                   kMaskMessage);
}
