/*
 * Reads and changes the accounts of users 1 to 16, with values passed as text. Each accessor
 * checks its arguments first, then makes at most one Kiv call, and turns a non-zero result into
 * SYSCORE_FAILED. The templates hold the checks and conversions common to states, limits and
 * texts, while the public functions supply the actual call as a lambda that captures the user
 * number. The site is passed down too, so a failure is reported for the accessor and not for the
 * helper.
 */
#include "user.h"

#include "dirfield.h"

namespace {

constexpr uint8_t kFirstUser = 1, kLastUser = 16;
constexpr size_t kNameMax = 16, kPasswordMax = 20;
// Exclusive limit: a privilege text may have at most 31 characters.
constexpr size_t kPrivilegeTextLimit = 32;

bool UserOk(uint8_t user) { return user >= kFirstUser && user <= kLastUser; }

// Decides only whether a value is traced as unusual, never whether it is sent.
bool ExpectedLimit(uint32_t v) { return v == 0 || v == 2 || v == 3 || v == 4 || v == 15; }

SyscoreStatus PutNumber(SyscoreSite site, char* out, uint16_t size, const char* format, uint32_t n)
{
    // The largest 32-bit number has ten digits, so with "%u" the text and its terminator take at
    // most 11 bytes.
    char text[16];
    if (!StrFormatBounded(text, sizeof text, format, n)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

template <typename Read>
SyscoreStatus GetState(SyscoreSite site, uint8_t user, char* out, uint16_t size, Read read)
{
    if (out == nullptr || size < 2 || !UserOk(user)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t state = 0;
    if (read(&state) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // Only a state of exactly 1 counts as on; any other value the call delivers, such as 2, reads
    // as "0".
    return SyscorePutText(site, out, size, state == 1 ? "1" : "0");
}

template <typename Read>
SyscoreStatus GetLimit(SyscoreSite site, uint8_t user, char* out, uint16_t size, Read read)
{
    // The minimum covers a one-digit limit. A limit of 15 needs three bytes, and fitting it is
    // left to SyscorePutText, which is given the size.
    if (out == nullptr || size < 2 || !UserOk(user)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t limit = 0;
    if (read(&limit) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return PutNumber(site, out, size, "%u", limit);
}

// A channel privilege limit: a privilege text of at most 15 (the limit's
// four bits); values outside the expected set are traced and sent, the Kiv
// decides.
template <typename Write>
SyscoreStatus SetLimit(SyscoreSite site, uint8_t user, const char* value, Write write)
{
    // The bounded scan stops after 32 characters, so an overlong or unterminated text is refused
    // without reading further.
    if (value == nullptr || !UserOk(user) || strnlen(value, kPrivilegeTextLimit) >= kPrivilegeTextLimit) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t limit = 0;
    if (!SyscorePrivilegeText(value, &limit)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    // This check must precede the write, because the serial setter narrows the limit to a byte. 16
    // is refused here, while 5 passes, is traced below and is still sent.
    if (limit > 15) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (!ExpectedLimit(limit)) {
        // The result is dropped on purpose: the call is made for its trace, and control goes on to
        // the write.
        SyscoreFail(site, SYSCORE_OK);   // the assertion line: not one of 0, 2, 3, 4, 15
    }
    if (write(limit) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

template <typename Write>
SyscoreStatus SetState(SyscoreSite site, uint8_t user, const char* value, Write write)
{
    // ValidateBooleanValue also rejects null and the empty string, so the first character can be
    // read below and is either '0' or '1'.
    if (!UserOk(user) || ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A name or password of at most `max` characters, handed to its slot.
template <typename Write>
SyscoreStatus SetText(SyscoreSite site, uint8_t user, const char* value, size_t max, Write write)
{
    // Looking one character past the maximum tells a full text from one too long: with a maximum
    // of 16, a name of 16 characters passes and one of 17 is refused. An empty text passes and
    // goes to the slot.
    if (value == nullptr || !UserOk(user) || strnlen(value, max + 1) > max) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(value) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus UserGetUserID(uint8_t user, char* out, uint16_t size)
{
    if (out == nullptr || size < 4 || !UserOk(user)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Echoes the checked number without asking the Kiv, so success does not show that the user is
    // configured or enabled.
    return PutNumber(SYSCORE_SITE, out, size, "%u", user);
}

SyscoreStatus UserEnabled(uint8_t user, char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, user, out, size,
                    [user](uint32_t* s) { return SYSCORE_KIV_CALL(getUserState, user, s); });
}

SyscoreStatus UserEnable(uint8_t user, const char* value)
{
    return SetState(SYSCORE_SITE, user, value,
                    [user](uint32_t s) { return SYSCORE_KIV_CALL(setUserState, user, s); });
}

SyscoreStatus UserSolEnabled(uint8_t user, char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, user, out, size,
                    [user](uint32_t* s) { return SYSCORE_KIV_CALL(getUserIpmiSolState, user, s); });
}

SyscoreStatus UserSolEnable(uint8_t user, const char* value)
{
    return SetState(SYSCORE_SITE, user, value, [user](uint32_t s) {
        // The state is already 0 or 1 here, so the cast to the slot's signed type cannot change
        // it.
        return SYSCORE_KIV_CALL(setUserIpmiSolState, user, static_cast<int32_t>(s));
    });
}

SyscoreStatus UserGetName(uint8_t user, char* out, uint16_t size)
{
    // Room for the longest name is required up front, even if the stored one is shorter.
    if (out == nullptr || size < kNameMax + 1 || !UserOk(user)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char name[kNameMax + 1] = {};
    if (SYSCORE_KIV_CALL(getUsername, user, name) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The last byte is set again after the call, so a name filling all 16 characters still ends
    // within the buffer.
    name[kNameMax] = '\0';
    return SyscorePutText(SYSCORE_SITE, out, size, name);
}

SyscoreStatus UserSetName(uint8_t user, const char* value)
{
    return SetText(SYSCORE_SITE, user, value, kNameMax,
                   [user](const char* v) { return SYSCORE_KIV_CALL(setUsername, user, v); });
}

// The password goes to the slot and nowhere else.
SyscoreStatus UserSetPassword(uint8_t user, const char* value)
{
    return SetText(SYSCORE_SITE, user, value, kPasswordMax,
                   [user](const char* v) { return SYSCORE_KIV_CALL(setPassword, user, v); });
}

SyscoreStatus UserValidate(uint8_t user, const char* name, const char* password)
{
    // Both texts are measured before the call, with the same maxima that the setters use: 16
    // characters for the name and 20 for the password.
    if (name == nullptr || password == nullptr || !UserOk(user) || strnlen(name, kNameMax + 1) > kNameMax ||
        strnlen(password, kPasswordMax + 1) > kPasswordMax) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Any non-zero result gives the same status, so the caller cannot tell refused credentials
    // from a call that failed.
    if (SYSCORE_KIV_CALL(validateUser, user, name, password) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus UserGetKivPrivilege(uint8_t user, char* out, uint16_t size)
{
    if (out == nullptr || size < 11 || !UserOk(user)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Cleared before the call, so a failed read leaves an empty string in out and not the caller's
    // old content.
    memset(out, 0, size);
    uint32_t word = 0;
    if (SYSCORE_KIV_CALL(getKivUserPriv, user, &word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SyscorePutPrivilege(SYSCORE_SITE, out, size, word);
}

// The word is a bit mask: a privilege text in 32 bits, sent as it stands.
SyscoreStatus UserSetKivPrivilege(uint8_t user, const char* value)
{
    if (value == nullptr || !UserOk(user) || strnlen(value, kPrivilegeTextLimit) >= kPrivilegeTextLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t word = 0;
    if (!SyscorePrivilegeText(value, &word)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    // Unlike the channel limits, the word has no upper bound of 15: a value such as 256 is traced
    // here and then sent in full.
    if (!ExpectedLimit(word)) {
        SyscoreFail(SYSCORE_SITE, SYSCORE_OK);   // the assertion line, as the privilege limits write it
    }
    if (SYSCORE_KIV_CALL(setKivUserPriv, user, word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus UserGetLanPrivilege(uint8_t user, char* out, uint16_t size)
{
    return GetLimit(SYSCORE_SITE, user, out, size,
                    [user](uint32_t* p) { return SYSCORE_KIV_CALL(getUserIpmiLanPriv, user, p); });
}

SyscoreStatus UserSetLanPrivilege(uint8_t user, const char* value)
{
    return SetLimit(SYSCORE_SITE, user, value,
                    [user](uint32_t p) { return SYSCORE_KIV_CALL(setUserIpmiLanPriv, user, p); });
}

SyscoreStatus UserGetSerialPrivilege(uint8_t user, char* out, uint16_t size)
{
    return GetLimit(SYSCORE_SITE, user, out, size,
                    [user](uint32_t* p) { return SYSCORE_KIV_CALL(getUserIpmiSerialPriv, user, p); });
}

SyscoreStatus UserSetSerialPrivilege(uint8_t user, const char* value)
{
    return SetLimit(SYSCORE_SITE, user, value, [user](uint32_t p) {
        // SetLimit has already refused anything above 15, so the cast to a byte loses nothing.
        return SYSCORE_KIV_CALL(setUserIpmiSerialPriv, user, static_cast<uint8_t>(p));
    });
}
