// The server's next boot device and its boot-once flag: the boot flags
// parameter of the boot options, and for a partition of the SD card its
// boot-partition request. Each write is sent once.
#include <cstring>
#include <string>

#include "groupfield.h"
#include "kivext.h"
#include "kivext_sd.h"
#include "norbalsd.h"
#include "setcheck.h"
#include "strlib.h"

namespace {

// The SD card goes by two numbers: callers may pass 16, while the flags carry id 31. Shifted into
// byte 1, 31 * 4 is 124 (0x7C), whose four selector bits read back as 15.
constexpr uint8_t kSdCardId = 31;
constexpr uint8_t kSdSelector = 15;
constexpr uint32_t kSdNumber = 16;

// Shared working copy of the boot flag bytes. Setters load it with ReadFlags, change a few bytes
// and send the whole array, so the bytes they leave alone go back as read.
uint8_t g_bootFlags[5];

// The boot-flag writes do not go through the controller interface: a
// check stops before them.
uint32_t WriteFlags(const uint8_t* flags) {
    return SyscoreCheckHoldsWrite() ? KIVIPMI_COMMAND_FAILED : setBootFlags(g_pKivIpmi, flags);
}

// A held write reports failure, which stops the setter; by then SyscoreCheckHoldsWrite has marked
// the write as reached.
uint32_t WriteClearOverride(uint8_t clear) {
    return SyscoreCheckHoldsWrite() ? KIVIPMI_COMMAND_FAILED : setBootFlagsClearOverride(g_pKivIpmi, clear);
}

// A partition of the SD card by its label: 0 when one has it, 2 when none
// does (also when there is no card to ask), 11 when a read fails.
SyscoreStatus FindPartitionLabel(const char* value) {
    uint16_t mask = 0;
    uint32_t word = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalPartitionIndexInfo, &mask, &word) != 0) return SYSCORE_FAILED;
    if (word != 0) return SYSCORE_BAD_ARGUMENT;
    // Counting one past the label size lets an overlong value get a length no stored label can
    // have.
    const size_t length = strnlen(value, kNorbalLabelLength + 1);
    for (uint8_t n = 1; n <= kNorbalPartitions; ++n) {
        // Bit n - 1 stands for partition n: partition 3 is asked only when bit 2 (value 4) is set.
        if (!(mask & (1u << (n - 1)))) continue;
        uint8_t label[kNorbalLabelLength] = {};
        if (SYSCORE_KIV_CALL(getNorbalPartitionOSVolLabel, n, label, &word) != 0) return SYSCORE_FAILED;
        const size_t stored = strnlen(reinterpret_cast<const char*>(label), kNorbalLabelLength);
        // Equal lengths are required before memcmp, so a mere prefix does not match and the
        // compare stays inside label.
        if (word == 0 && stored == length && std::memcmp(label, value, length) == 0) return SYSCORE_OK;
    }
    return SYSCORE_BAD_ARGUMENT;
}

bool ReadFlags() {
    // Cleared first, so bytes from an earlier call cannot pass for freshly read ones.
    std::memset(g_bootFlags, 0, sizeof g_bootFlags);
    return getBootFlags(g_pKivIpmi, g_bootFlags) == 0;
}

}  // namespace

uint32_t DevNameToDevID(const char* name, uint8_t* id) { return NorbalSDDevNameToDevID(name, id); }

uint32_t DevIDToDevName(uint8_t id, char* out, uint16_t size) { return NorbalSDDevIDToDevName(id, out, size); }

SyscoreStatus ServerInfoSetBootDevice(const char* value) {
    if (value == nullptr || g_pKivIpmi == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    // Read before the value is parsed, so a failing read is reported even when the value is bad
    // too.
    if (!ReadFlags()) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    uint8_t id = 0;
    bool sd = false;
    // The forms are tried in the order number, "SD", device name, partition label. A partition
    // labelled "5" is therefore not reachable by its label: the text is taken as device number 5.
    if (StrIsNumeric(value) || StrIsHexValue(value)) {
        // Read whole: 257 is no device, never PXE by its low byte.
        if (value[0] == '-' || StrIsUINT8(value) == 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
        uint32_t number = StrToUINT32(value);
        if (number > kSdNumber) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
        sd = number == kSdNumber;
        id = sd ? kSdCardId : static_cast<uint8_t>(number);
    } else if (StrEqualNoCase(value, "SD") != 0) {
        sd = true;
        id = kSdCardId;
    } else if (DevNameToDevID(value, &id) != 0) {
        // The label of a partition of the SD card.
        if (strnlen(value, 7) > kNorbalLabelLength) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
        // A label no partition has is refused before anything is sent.
        if (SyscoreStatus found = FindPartitionLabel(value); found != SYSCORE_OK) return SyscoreFail(SYSCORE_SITE, found);
        uint32_t selector = 0, word = 0;
        uint8_t label[kNorbalLabelLength] = {};
        // label starts zeroed, so a short name is padded with zeros; one of full length has no
        // terminator.
        std::memcpy(label, value, strnlen(value, kNorbalLabelLength));
        if (SYSCORE_KIV_CALL(setKivNorbalSDBootPartition, &selector, label, &word) != 0)
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        // The call itself worked but the card reported a status. The setter leaves before the boot
        // flags are sent.
        if (word != 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SD boot partition status word 0x%X\n", TRACE_FILE,
                            __LINE__, word);
            return SyscoreFail(SYSCORE_SITE, SYSCORE_NOT_SUPPORTED);
        }
        // Only byte 0 changes for a partition; the device bits in byte 1 stay as read.
        g_bootFlags[0] = 0x80;
        if (WriteFlags(g_bootFlags) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        if (WriteClearOverride(8) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        return SYSCORE_OK;
    }
    // The id starts at bit 2: id 5 becomes 20 (0x14), and ServerInfoGetBootDevice gets it back as
    // (20 >> 2) & 0x0F. The whole byte is replaced, so its two low bits become 0.
    g_bootFlags[1] = static_cast<uint8_t>(id * 4);
    if (sd) g_bootFlags[4] = kSdCardId;
    if (WriteFlags(g_bootFlags) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    if (WriteClearOverride(id != 0 ? 8 : 0) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    uint32_t word = 0;
    // Both flag writes have succeeded by now, so a failure here is only traced and the set still
    // returns OK.
    if (SyscoreCheckHoldsWrite() || setKivNorbalSDResetBootDevice(g_pKivIpmi, &word) != 0 || word != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI Command to Reset Norbal First Boot Device Failed\n",
                        TRACE_FILE, __LINE__);
    }
    return SYSCORE_OK;
}

SyscoreStatus ServerInfoGetBootDevice(char* out, uint16_t size) {
    if (out == nullptr || g_pKivIpmi == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t flag = 0, word = 0;
    uint8_t label[kNorbalLabelLength] = {};
    if (SYSCORE_KIV_CALL(getKivNorbalSDBootPartition, &flag, label, &word) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    // A boot partition reported by the card takes precedence; the boot flags are read only when
    // the status word is not 0.
    if (word == 0) {
        // The label may fill its bytes without a terminating zero, so its length is taken with a
        // bound.
        return SyscorePutText(SYSCORE_SITE, out, size,
                              std::string(reinterpret_cast<const char*>(label), strnlen(reinterpret_cast<const char*>(label), 6)));
    }
    if (!ReadFlags()) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    const uint8_t selector = (g_bootFlags[1] >> 2) & 0x0F;
    // Selector 15 alone is not enough: the low half of byte 4 must be 15 as well, which the
    // setter's 31 satisfies.
    if (selector == kSdSelector && (g_bootFlags[4] & 0x0F) == 0x0F) return SyscorePutText(SYSCORE_SITE, out, size, "SD");
    char name[32] = {};
    DevIDToDevName(selector, name, sizeof name);
    return SyscorePutText(SYSCORE_SITE, out, size, name);
}

SyscoreStatus ServerInfoSetBootOnce(const char* value) {
    if (value == nullptr || g_pKivIpmi == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    if (!ReadFlags()) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    uint8_t clear = 0;
    // Only the first character decides. "0" sets bit 0x40, giving 0xC0 and clear value 8 when a
    // device is selected, or 0x40 and 0 when none is. "1" writes 0x80, which leaves that bit
    // clear.
    if (value[0] == '0') {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Clearing the Boot Once Flag\n", TRACE_FILE, __LINE__);
        const bool selected = ((g_bootFlags[1] >> 2) & 0x0F) != 0;
        g_bootFlags[0] = selected ? 0xC0 : 0x40;
        clear = selected ? 8 : 0;
    } else if (value[0] == '1') {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Setting the Boot Once Flag\n", TRACE_FILE, __LINE__);
        g_bootFlags[0] = 0x80;
        clear = 8;
    }
    if (WriteClearOverride(clear) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    if (WriteFlags(g_bootFlags) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    return SYSCORE_OK;
}

SyscoreStatus ServerInfoGetBootOnce(char* out, uint16_t size) {
    if (out == nullptr || g_pKivIpmi == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    if (!ReadFlags()) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    // The bit has the opposite sense of the text: 0xC0 reads as "0" and 0x80 as "1".
    return SyscorePutText(SYSCORE_SITE, out, size, (g_bootFlags[0] & 0x40) ? "0" : "1");
}
