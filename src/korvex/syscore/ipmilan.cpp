/*
 * Serves the LAN channel's IPMI settings, the channel key and the BMC's own identity and session
 * counts, each through a Kiv slot. Simple words and flags go through GetWord and SetFlag, which
 * check the argument, call the slot and convert. The version getters instead fetch a 15-byte
 * device record and decode single bytes of it. Enabling IPMI over LAN is the one setter that reads
 * another record before it writes. Except for the key, which stays raw bytes, values cross this
 * interface as text.
 */
#include "ipmilan.h"

#include "dirfield.h"

namespace {

constexpr uint8_t kKeyLength = 20;
constexpr uint32_t kKeyId = 1;
// A community name has at most 18 characters; the buffer adds one byte for the NUL. The two
// constants must change together.
constexpr size_t kCommunityLimit = 18;
constexpr uint16_t kCommunityBuffer = 19;
constexpr const char* kBmcName = "Baseboard Management Controller";
constexpr uint8_t kDeviceRecord = 15;

SyscoreStatus PutNumber(SyscoreSite site, char* out, uint16_t size, uint32_t n)
{
    // Ten digits and a NUL are the most a 32-bit number needs, so 16 bytes suffice.
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "%u", n)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// With flag set, the word is reduced to "1" or "0"; without it, the number itself is printed.
template <typename Read>
SyscoreStatus GetWord(SyscoreSite site, char* out, uint16_t size, bool flag, Read read)
{
    // Two bytes are the minimum for one digit and its NUL. A longer number, such as 15, needs
    // three, which is left to SyscorePutText because the length is not known yet.
    if (out == nullptr || size < 2) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t word = 0;
    if (read(&word) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    if (flag) {
        return SyscorePutText(site, out, size, word == 1 ? "1" : "0");
    }
    return PutNumber(site, out, size, word);
}

template <typename Write>
SyscoreStatus SetFlag(SyscoreSite site, const char* value, Write write)
{
    // The text must be validated before its first character is read, since that character alone
    // decides what is sent.
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A revision part: two BCD digits, "0" when both are zero.
bool BcdPart(uint8_t tens, uint8_t units, char (&text)[8])
{
    // The leading zero is kept otherwise: tens 0 and units 5 give "05", but 0 and 0 give "0" and
    // not "00".
    if (tens == 0 && units == 0) {
        return StrFormatBounded(text, sizeof text, "%s", "0");
    }
    return StrFormatBounded(text, sizeof text, "%u%u", static_cast<unsigned>(tens), static_cast<unsigned>(units));
}

SyscoreStatus ReadDevice(SyscoreSite site, uint8_t (&device)[kDeviceRecord])
{
    // The record is cleared first, so bytes that the slot does not fill in decode as zero and not
    // as stack contents.
    memset(device, 0, sizeof device);
    if (SYSCORE_KIV_CALL(getBmcInfo, device) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus IpmiLanEnabled(char* out, uint16_t size)
{
    return GetWord(SYSCORE_SITE, out, size, true, [](uint32_t* w) { return SYSCORE_KIV_CALL(getLanChanState, w); });
}

// Refused (7) while the directory record forbids IPMI over LAN.
SyscoreStatus IpmiLanEnable(const char* value)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The record is held on the heap, and the pointer releases it on every return below. A failed
    // allocation becomes a status here, so that no exception leaves this function.
    std::unique_ptr<KivAdCfg> ad;
    try {
        ad = std::make_unique<KivAdCfg>();
    } catch (const std::bad_alloc&) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (SYSCORE_KIV_CALL(getKivAdCfg, ad.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The test precedes the write and does not look at the value, so switching off is refused as
    // well as switching on.
    if (ad->reserved778[0] != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_REFUSED);
    }
    if (SYSCORE_KIV_CALL(setLanChanState, value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiLanGetPrivilege(char* out, uint16_t size)
{
    return GetWord(SYSCORE_SITE, out, size, false,
                   [](uint32_t* w) { return SYSCORE_KIV_CALL(getLanChanPrivLimit, w); });
}

// The limit's four bits: above 15 is refused; 5 to 15 are traced and sent,
// the Kiv decides.
SyscoreStatus IpmiLanSetPrivilege(const char* value)
{
    if (value == nullptr || strnlen(value, SYSCORE_NUMBER_TEXT_LIMIT) >= SYSCORE_NUMBER_TEXT_LIMIT) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t limit = 0;
    // Text that cannot be read as a privilege gives SYSCORE_CONVERSION, while a number out of
    // range gives SYSCORE_BAD_ARGUMENT, so callers can tell the two apart.
    if (!SyscorePrivilegeText(value, &limit)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    if (limit > 15) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (limit > 4) {
        SyscoreFail(SYSCORE_SITE, SYSCORE_OK);   // the assertion line; sent all the same
    }
    if (SYSCORE_KIV_CALL(setLanChanPrivLimit, limit) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiLanGetPetCommunityName(char* out, uint16_t size)
{
    // The full 19 bytes are required whatever the length of the stored name, so success does not
    // depend on what is configured.
    if (out == nullptr || size < kCommunityBuffer) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char community[kCommunityBuffer] = {};
    if (SYSCORE_KIV_CALL(getLanPetCommunityName, community) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The last byte is overwritten with NUL, so the text ends inside the buffer even if the slot
    // filled all 19 bytes.
    community[kCommunityBuffer - 1] = '\0';
    return SyscorePutText(SYSCORE_SITE, out, size, community);
}

SyscoreStatus IpmiLanSetPetCommunityName(const char* value)
{
    // The scan stops after 19 characters: a result of 18 is accepted, 19 means too long, and the
    // rest of the text is not read.
    if (value == nullptr || strnlen(value, kCommunityLimit + 1) > kCommunityLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(setLanPetCommunityName, value) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiLanAlertsEnabled(char* out, uint16_t size)
{
    return GetWord(SYSCORE_SITE, out, size, true, [](uint32_t* w) { return SYSCORE_KIV_CALL(getPetState, w); });
}

SyscoreStatus IpmiLanAlertsEnable(const char* value)
{
    return SetFlag(SYSCORE_SITE, value, [](uint32_t s) { return SYSCORE_KIV_CALL(setPetState, s); });
}

// The key bytes travel between the caller's buffer and the slot only.
SyscoreStatus IpmiLanGetEncryptionKey(uint8_t* key, uint8_t length)
{
    // The slot is given no length, so this test is what guarantees room for the 20 key bytes. A
    // larger buffer is accepted.
    if (key == nullptr || length < kKeyLength) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(getChanSecurityKey, kKeyId, key) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiLanSetEncryptionKey(const uint8_t* key, uint8_t length)
{
    // A longer key is not refused, and the slot is not told about the extra length.
    if (key == nullptr || length < kKeyLength) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(setChanSecurityKey, kKeyId, key) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus BmcGetName(char* out, uint16_t size)
{
    // The fixed name has 31 characters, so 32 bytes with the NUL.
    if (out == nullptr || size < 32) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, kBmcName);
}

SyscoreStatus BmcGetFirmwareVersion(char* out, uint16_t size)
{
    // This is only a lower limit: a text such as "02.45" needs 6 bytes, and the final fit depends
    // on the decoded digits.
    if (out == nullptr || size <= 4) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t device[kDeviceRecord];
    if (SyscoreStatus status = ReadDevice(SYSCORE_SITE, device); status != SYSCORE_OK) {
        return status;
    }
    char major[8], minor[8], text[20];
    // Byte 2 is the major part and byte 3 the minor. The top bit of byte 2 is not part of the
    // revision and is masked off. Bytes 0x82 and 0x45 give the digits 0, 2 and 4, 5, hence
    // "02.45".
    if (!BcdPart((device[2] >> 4) & 0x07, device[2] & 0x0F, major) ||
        !BcdPart(device[3] >> 4, device[3] & 0x0F, minor) ||
        !StrFormatBounded(text, sizeof text, "%s.%s", major, minor)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus BmcGetIpmiVersion(char* out, uint16_t size)
{
    if (out == nullptr || size <= 3) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t device[kDeviceRecord];
    if (SyscoreStatus status = ReadDevice(SYSCORE_SITE, device); status != SYSCORE_OK) {
        return status;
    }
    char text[16];
    // The version byte has its major digit in the low half, so the halves are printed in swapped
    // order: 0x02 reads "2.0" and 0x51 reads "1.5".
    if (!StrFormatBounded(text, sizeof text, "%u.%u", static_cast<unsigned>(device[4] & 0x0F),
                          static_cast<unsigned>(device[4] >> 4))) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus BmcGetMaxActiveSessions(char* out, uint16_t size)
{
    return GetWord(SYSCORE_SITE, out, size, false,
                   [](uint32_t* w) { return SYSCORE_KIV_CALL(getMaxActiveSessions, w); });
}

SyscoreStatus BmcGetNumActiveSessions(char* out, uint16_t size)
{
    return GetWord(SYSCORE_SITE, out, size, false,
                   [](uint32_t* w) { return SYSCORE_KIV_CALL(getNumbActiveSessions, w); });
}

SyscoreStatus BmcIsLanEnabled(char* out, uint16_t size)
{
    // Reads the same slot as IpmiLanEnabled, so both classes report one shared setting.
    return GetWord(SYSCORE_SITE, out, size, true, [](uint32_t* w) { return SYSCORE_KIV_CALL(getLanChanState, w); });
}

SyscoreStatus BmcEnableLan(const char* value)
{
    // Writes the slot that IpmiLanEnable also writes, but without consulting the directory record,
    // so SYSCORE_REFUSED is not raised here.
    return SetFlag(SYSCORE_SITE, value, [](uint32_t s) { return SYSCORE_KIV_CALL(setLanChanState, s); });
}
