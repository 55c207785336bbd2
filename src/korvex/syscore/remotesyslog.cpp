/*
 * Turns text into masked writes of one KivRemoteSysLogGroup record, and its fields back into text.
 * A getter takes its one field out of the group's record. A setter checks its text first and then
 * passes the value with the mask bit of the field it changes. The three server pairs share
 * GetServer and SetServer, which take their fields and mask from kServers. No settings are kept
 * here between calls.
 */
#include "remotesyslog.h"

#include <cstdio>

#include "groupfield.h"
#include "kivext.h"

namespace {

using SysLogGroup =
    SyscoreGroup<KivRemoteSysLogGroup, KIVIPMI_SLOT_getKivRemoteSysLogGroup, KIVIPMI_SLOT_setKivRemoteSysLogGroup>;

constexpr size_t kServerMax = 512;
// The longest port, 65535, has five characters, so a strnlen result of 6 means the text is too
// long.
constexpr size_t kPortTextLimit = 6;
// Each setting has its own bit: these two, then 4, 8 and 16 for the servers in the table below.
constexpr uint16_t kMaskEnabled = 1, kMaskPort = 2;

// What one server needs in the record. The text goes with an explicit length and need not end in a
// NUL, so the two must be set together.
struct ServerField {
    SyscoreField<uint16_t> length;
    SyscoreField<char[kServerMax]> text;
    uint16_t mask;
};

// The order counts: the public functions pick servers 1 to 3 by index 0 to 2.
constexpr ServerField kServers[] = {
    {SYSCORE_FIELD(KivRemoteSysLogGroup, server1Len), SYSCORE_FIELD(KivRemoteSysLogGroup, server1), 4},
    {SYSCORE_FIELD(KivRemoteSysLogGroup, server2Len), SYSCORE_FIELD(KivRemoteSysLogGroup, server2), 8},
    {SYSCORE_FIELD(KivRemoteSysLogGroup, server3Len), SYSCORE_FIELD(KivRemoteSysLogGroup, server3), 16},
};

SyscoreStatus GetServer(SyscoreSite site, const ServerField& f, char* out, uint16_t size)
{
    // A buffer of one byte could hold only the NUL, so it is refused before the record is read,
    // even if the stored text is empty.
    if (out == nullptr || size <= 1) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivRemoteSysLogGroup> record;
    if (SyscoreStatus status = SyscoreGroupRead<SysLogGroup>(site, record); status != SYSCORE_OK) {
        return status;
    }
    std::string_view stored;
    // The length comes from the record and could exceed the field, so it is checked against
    // kServerMax before use. The result is a view and not a copy, so the record has to live until
    // SyscorePutText is done.
    if (!SyscoreStoredText(SyscoreText(record.get(), f.text), kServerMax, SyscoreLoad(record.get(), f.length),
                           stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, stored);
}

// Any text of at most 512 characters: it is not checked as a host name or
// an address, but one the getter would refuse as malformed is never stored.
SyscoreStatus SetServer(SyscoreSite site, const ServerField& f, const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // Looking one character past the limit tells a text of exactly 512, which is accepted for
    // length, from a longer one, without scanning the rest.
    size_t n = strnlen(value, kServerMax + 1);
    std::string_view checked;
    // Runs the same check the getter applies. Comparing the sizes also refuses a text that the
    // check would shorten, so what is stored is the whole of what was given.
    if (n > kServerMax || !SyscoreStoredText(value, kServerMax, n, checked) || checked.size() != n) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivRemoteSysLogGroup> record = SysLogGroup::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // The cast loses nothing, since n is at most 512 here.
    SyscoreStore(record.get(), f.length, static_cast<uint16_t>(n));
    // The NUL is left out: a text of 512 characters fills the field and leaves no room for one.
    memcpy(SyscoreText(record.get(), f.text), value, n);
    if (SysLogGroup::Write(f.mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus RemoteSysLogGetEnable(char* out, uint16_t size)
{
    return SyscoreGetFlag<SysLogGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivRemoteSysLogGroup, enabled));
}

SyscoreStatus RemoteSysLogSetEnable(const char* value)
{
    // One character at most; "1" switches it on, anything else off.
    if (value == nullptr || strnlen(value, 2) > 1) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // An empty text passes the length check; its first character is the NUL, so it switches syslog
    // off.
    return SyscoreSetField<SysLogGroup, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(KivRemoteSysLogGroup, enabled),
                                                 static_cast<uint8_t>(value[0] == '1' ? 1 : 0), kMaskEnabled);
}

SyscoreStatus RemoteSysLogGetPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<SysLogGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivRemoteSysLogGroup, port));
}

bool RemoteSysLogPortValid(const char* value)
{
    // Decimal digits only, 1 to 65535: a sign or a trailing character is
    // refused rather than stored as its low 16 bits.
    unsigned port = 0;
    // The length test comes first, so the later scans run on at most five characters and the
    // number cannot overflow. sscanf alone would take "80x" as 80; strspn refuses it, because only
    // 2 of its 3 characters are digits. An empty text fails at sscanf, and "0" and "70000" fail
    // the range. Leading zeros pass: "00080" is 80.
    return value != nullptr && strnlen(value, kPortTextLimit) < kPortTextLimit && sscanf(value, "%u", &port) == 1 &&
           strspn(value, "0123456789") == strlen(value) && port >= 1 && port <= 65535;
}

SyscoreStatus RemoteSysLogSetPortNumber(const char* value)
{
    if (value == nullptr || strnlen(value, kPortTextLimit) >= kPortTextLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    unsigned port = 0;
    // Separates two kinds of refusal: "abc" holds no number and gives SYSCORE_CONVERSION, while
    // "80x" or "0" converts and is then refused below as a bad argument.
    if (sscanf(value, "%u", &port) != 1) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    if (!RemoteSysLogPortValid(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // RemoteSysLogPortValid has held the port to 65535, so the cast keeps its value.
    return SyscoreSetField<SysLogGroup, uint16_t>(SYSCORE_SITE, SYSCORE_FIELD(KivRemoteSysLogGroup, port),
                                                  static_cast<uint16_t>(port), kMaskPort);
}

SyscoreStatus RemoteSysLogGetServer1(char* out, uint16_t size)
{
    return GetServer(SYSCORE_SITE, kServers[0], out, size);
}

SyscoreStatus RemoteSysLogSetServer1(const char* value)
{
    return SetServer(SYSCORE_SITE, kServers[0], value);
}

SyscoreStatus RemoteSysLogGetServer2(char* out, uint16_t size)
{
    return GetServer(SYSCORE_SITE, kServers[1], out, size);
}

SyscoreStatus RemoteSysLogSetServer2(const char* value)
{
    return SetServer(SYSCORE_SITE, kServers[1], value);
}

SyscoreStatus RemoteSysLogGetServer3(char* out, uint16_t size)
{
    return GetServer(SYSCORE_SITE, kServers[2], out, size);
}

SyscoreStatus RemoteSysLogSetServer3(const char* value)
{
    return SetServer(SYSCORE_SITE, kServers[2], value);
}
