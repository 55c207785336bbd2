/*
 * Reads and changes the settings of the network share, exchanging one group record with the
 * controller per call. GetText and SetText hold the common steps, and the accessors pass them
 * small lambdas that pick the length and character fields of one text. A getter works on a freshly
 * read record; a text setter sends a new one with a single mask bit, so the other fields in it are
 * not meant to be applied. No state is shared between calls.
 */
#include "vmshare.h"

#include <cstring>

#include "groupfield.h"
#include "kivext.h"

namespace {

using Share = SyscoreGroup<KivVMediaSharingGroup, KIVIPMI_SLOT_getKivVMediaSharingGroup,
                           KIVIPMI_SLOT_setKivVMediaSharingGroup>;
using R = KivVMediaSharingGroup;

constexpr size_t kNameMax = 255;

// A stored text of the share group (its length as the Kiv gave it) into
// out[size]: 10 when it and its NUL do not fit, 11 when it is malformed.
SyscoreStatus GetText(SyscoreSite site, char* out, uint16_t size, size_t (*stored)(const R&),
                      const char* (*text)(const R&), size_t capacity)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    if (SyscoreStatus status = SyscoreGroupRead<Share>(site, record); status != SYSCORE_OK) {
        return status;
    }
    std::string_view checked;
    // The length comes from the controller, so it is checked against the array's capacity before
    // the text is used. The record has to stay alive until the copy below is done.
    if (!SyscoreStoredText(text(*record), capacity, stored(*record), checked)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, checked);
}

// One text field of a zeroed record, its whole length in its length field.
SyscoreStatus SetText(SyscoreSite site, const char* value, size_t maxLength, uint16_t mask,
                      void (*store)(R&, const char*, size_t))
{
    // strnlen looks at no more than maxLength + 1 characters. With a limit of 255, a text of 255
    // passes and one of 256 or more yields 256 and is refused. An empty text passes and is sent
    // with length 0.
    if (value == nullptr || strnlen(value, maxLength + 1) > maxLength) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record = Share::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    store(*record, value, strlen(value));
    // The result is held until the record is wiped, so the wipe happens after a failed write too.
    // Unlike a memset before the release, explicit_bzero is not optimised away.
    const uint32_t rc = Share::Write(mask, record.get());
    // The record may hold the share password: it leaves no copy behind.
    explicit_bzero(record.get(), sizeof *record);
    if (rc != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus VMediaSharingGetEnable(char* out, uint16_t size)
{
    return SyscoreGetFlag<Share>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

// "1" enables; any other text of at most one character (empty too) disables.
SyscoreStatus VMediaSharingSetEnable(const char* value)
{
    // "10" counts as two characters and is refused, while "x" counts as one and disables.
    if (value == nullptr || strnlen(value, 2) > 1) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Share, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, enabled),
                                           static_cast<uint8_t>(StrEqual(value, "1") ? 1 : 0), 0x01);
}

SyscoreStatus VMediaSharingGetUserName(char* out, uint16_t size)
{
    return GetText(
        SYSCORE_SITE, out, size, [](const R& r) { return static_cast<size_t>(r.userNameLen); },
        [](const R& r) { return static_cast<const char*>(r.userName); }, sizeof(R::userName));
}

SyscoreStatus VMediaSharingSetUserName(const char* value)
{
    // kNameMax must not exceed 255, because the length is narrowed to a uint8_t: 256 would be
    // stored as 0. The NUL is not copied; the length field marks the end.
    return SetText(SYSCORE_SITE, value, kNameMax, 0x04, [](R& r, const char* v, size_t n) {
        r.userNameLen = static_cast<uint8_t>(n);
        memcpy(r.userName, v, n);
    });
}

SyscoreStatus VMediaSharingGetPassword(char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Success with an empty text says nothing about whether a password is stored.
    out[0] = '\0';
    return SYSCORE_OK;
}

SyscoreStatus VMediaSharingSetPassword(const char* value)
{
    return SetText(SYSCORE_SITE, value, kNameMax, 0x08, [](R& r, const char* v, size_t n) {
        r.passwordLen = static_cast<uint8_t>(n);
        memcpy(r.password, v, n);
    });
}

SyscoreStatus VMediaSharingGetShareName(char* out, uint16_t size)
{
    return GetText(
        SYSCORE_SITE, out, size, [](const R& r) { return static_cast<size_t>(r.shareNameLen); },
        [](const R& r) { return static_cast<const char*>(r.shareName); }, sizeof(R::shareName));
}

SyscoreStatus VMediaSharingSetShareName(const char* value)
{
    // The length field is 16 bits wide here, so this limit is a separate one and not kNameMax.
    return SetText(SYSCORE_SITE, value, kKivShareNameMax, 0x10, [](R& r, const char* v, size_t n) {
        r.shareNameLen = static_cast<uint16_t>(n);
        memcpy(r.shareName, v, n);
    });
}
