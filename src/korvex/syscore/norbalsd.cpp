// The SD card and its partitions as text: card size, free space, health,
// write latch and enable; partition fields, list, progress, create and
// delete. Every call asks the Kiv afresh; a delivered request is success
// whatever the card answered, its status word goes back to the provider.
#include "norbalsd.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "groupfield.h"
#include "kivext_sd.h"
#include "strlib.h"

namespace {

// One row of a name table, searched by id or by name.
struct NamedId {
    const char* name;
    uint32_t id;
};

// The ids have gaps, for example between 2 and 5, so the table is searched by id and must not be
// indexed with one.
constexpr std::array<NamedId, 10> NorbalSD_devmap = {{
    {"No-Override", 0}, {"PXE", 1}, {"HDD", 2}, {"CD-DVD", 5}, {"BIOS", 6},
    {"vFDD", 7}, {"vCD-DVD", 8}, {"iSCSI", 9}, {"NORBAL", 11}, {"FDD", 15},
}};

// Command codes as they stand in byte 2 of a partition's status record.
constexpr std::array<NamedId, 6> NblpartCmdmap = {{
    {"Initialize SD Card", 1}, {"Attach Partition", 0x12}, {"Detach Partition", 0x13},
    {"Create Partition", 0x20}, {"Format Partition", 0x21}, {"Delete Partition", 0x23},
}};

// Indexed with the low two bits of the health value, so it must keep four entries in this order.
constexpr std::array<const char*, 4> kHealth = {"OK", "Warning", "Critical", "Undefined"};
constexpr std::array<const char*, 5> kFormats = {"RAW", "EXT2", "EXT3", "FAT16", "FAT32"};
// The same formats in the same order as kFormats, padded to five characters for the partition
// list. Both tables are indexed with the format code, so a new format has to be added to both at
// the same place.
constexpr std::array<const char*, 5> kListFormats = {"RAW  ", "EXT2 ", "EXT3 ", "FAT16", "FAT32"};
// The spellings the emulation setter accepts, compared with case: "hdd" and "HDD" pass, "Hdd" does
// not.
constexpr std::array<const char*, 8> kEmulationValues = {"floppy", "hdd",   "cd-dvd", "Floppy",
                                                         "HDD",    "CD-DVD", "CDDVD", "cddvd"};

// Partitions are numbered from 1. Callers test this before they use Mask, where an index of 0
// would shift by a negative count.
bool ValidIndex(uint8_t index) { return index >= 1 && index <= kNorbalPartitions; }
// Partition 1 is bit 0: index 3 gives 1 << 2 = 4.
uint32_t Mask(uint8_t index) { return 1u << (index - 1); }

// Empties the text before a request, so that a failure or an early return leaves no old content in
// the caller's buffer.
void Clear(char* out, uint16_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
}

SyscoreStatus Put(char* out, uint16_t size, std::string_view text) { return SyscorePutText(SYSCORE_SITE, out, size, text); }

// The number in decimal with its unit: 2048 becomes "2048 MB".
SyscoreStatus PutMB(char* out, uint16_t size, uint32_t mb) {
    return Put(out, size, std::to_string(mb) + " MB");
}

// A 64-byte text field of a row.
void Field(uint8_t* row, unsigned field, std::string_view text) {
    // Fields lie end to end, so field 3 starts at byte 192. The row must be large enough for the
    // highest field written; nothing here checks that.
    char* at = reinterpret_cast<char*>(row) + field * kNorbalFieldSize;
    // The text is cut to one byte less than the field, which leaves room for the terminator; an
    // overlong text is shortened rather than refused.
    StrCopyBounded(at, kNorbalFieldSize, text.substr(0, kNorbalFieldSize - 1));
}

// A label may fill all six bytes and then has no terminator, so the length is searched within six
// bytes and never beyond.
std::string Label(const uint8_t* label6) {
    return std::string(reinterpret_cast<const char*>(label6), strnlen(reinterpret_cast<const char*>(label6), 6));
}

// Text for a state and its percentage. The padded forms are all 15 characters wide, for output in
// columns; a state not listed counts as failed.
const char* StateText(uint8_t state, uint8_t percent, bool padded) {
    switch (state) {
        case NORBAL_STATE_DONE:
            // A finished state below 100 percent is shown as an empty text, in the padded form
            // too.
            if (percent < 100) return "";
            return padded ? "Complete       " : "Complete";
        case NORBAL_STATE_IN_PROGRESS: return padded ? "In Progress    " : "In Progress";
        case NORBAL_STATE_UNKNOWN_ERROR: return padded ? "Unknown Error  " : "Unknown Error";
        default: return padded ? "Failed         " : "Failed";
    }
}

// A flag of the card as "1" or "0": with a non-zero word the text stays.
template <class Op>
SyscoreStatus CardFlag(char* out, uint16_t size, uint32_t* word, Op op) {
    // The size is not tested here but left to the copy at the end, which is not reached when the
    // card answers with a status word.
    if (out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t flag = 0, w = 0;
    // Two kinds of failure are kept apart: a request that did not get through is an error, and
    // word keeps its old value; a request the card refused is a success whose status word tells
    // the reason.
    if (op(&flag, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    if (w == 0) return Put(out, size, flag ? "1" : "0");
    return SYSCORE_OK;
}

// Turns one raw record into a row of four text fields. Record byte 0 is the state, byte 1 the
// percentage, byte 2 the command code and byte 3 the number shown in the first field.
void PartitionStatusRow(uint8_t* row, const uint8_t* record, bool padded) {
    std::memset(row, 0, kNorbalStatusRow);
    char name[kNorbalFieldSize] = {};
    // The result is not needed: for an unlisted code the buffer holds "<UNKNOWN>", which is shown
    // as the command.
    NorbalSDDToCmdName(record[2], name, sizeof name);
    Field(row, 0, std::to_string(record[3]));
    Field(row, 1, std::to_string(record[1]) + " %");
    Field(row, 2, name);
    Field(row, 3, StateText(record[0], record[1], padded));
}

}  // namespace

// ---- The card ---------------------------------------------------------------------

uint32_t NorbalSDInitialized() {
    // Three results: 1 for initialised, 0 for not, and SYSCORE_FAILED when the request failed.
    // Callers compare with 0 only, so after a failed request they go on to their own request and
    // report what that one returns.
    uint32_t initialised = 0, word = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDInitialized, &initialised, &word) != 0) return SYSCORE_FAILED;
    return word == 0 && initialised == 1 ? 1 : 0;
}

// Asks for the card's presence first and for its size only when there is one. The word is written
// once a request has been answered, so after a failed request it may still hold the caller's old
// value; the pointer must not be null.
SyscoreStatus NorbalSDSize(char* out, uint16_t size, uint32_t* word) {
    if (out == nullptr || size < 2) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    Clear(out, size);
    uint32_t present = 0, w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDPresent, &present, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    // A refused presence query gives "0" without a unit, while a refused size query further down
    // gives "0 MB".
    if (w != 0) {
        *word = w;
        return Put(out, size, "0");
    }
    // No card is not an error: the text stays empty and the word says why.
    if (!present) {
        *word = kNorbalWordNoCard;
        return SYSCORE_OK;
    }
    uint32_t mb = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDSize, &mb, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return w != 0 ? Put(out, size, "0 MB") : PutMB(out, size, mb);
}

SyscoreStatus NorbalSDGetAvailableSize(char* out, uint16_t size, uint32_t* word) {
    *word = 0;
    if (out == nullptr || size < 2) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    Clear(out, size);
    // Without an initialised card there is no free space to ask for, so a fixed text is returned
    // with word 0. The copy still fails if the buffer is too small for it.
    if (NorbalSDInitialized() == 0) return Put(out, size, "Card not Initialized");
    uint32_t mb = 0, w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDAvailableSize, &mb, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return w != 0 ? Put(out, size, "0 MB") : PutMB(out, size, mb);
}

SyscoreStatus NorbalSDGetHealth(char* out, uint16_t size, uint32_t* word) {
    *word = 0;
    if (out == nullptr || size < 2) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    Clear(out, size);
    // A card that is not initialised is reported as "OK" with word 0; the health request is not
    // made.
    if (NorbalSDInitialized() == 0) return Put(out, size, "OK");
    uint32_t health = 0, w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDHealth, &health, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // The mask keeps the index inside the four entries: a value of 5 becomes 1, "Warning". The
    // text is written even when the status word is not 0.
    return Put(out, size, kHealth[health & 3]);
}

SyscoreStatus NorbalSDGetWriteProtect(char* out, uint16_t size, uint32_t* word) {
    *word = 0;
    if (out == nullptr || size < 2) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t latched = 0, w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDWriteProtect, &latched, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // "1" needs both a zero status word and a set latch. With a non-zero word the text is "0", so
    // the word must be read to tell a refusal from an open latch.
    return Put(out, size, w == 0 && latched ? "1" : "0");
}

SyscoreStatus NorbalSDEnabled(char* out, uint16_t size, uint32_t* word) {
    if (out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t enabled = 0, w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDEnabled, &enabled, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // Unlike CardFlag, this always writes a text after an answered request: "0" also stands for a
    // refused one.
    return Put(out, size, w == 0 && enabled ? "1" : "0");
}

SyscoreStatus NorbalSDCheckCard(char* out, uint16_t size, uint32_t* word) {
    return CardFlag(out, size, word, [](uint32_t* f, uint32_t* w) {
        return SYSCORE_KIV_CALL(getKivNorbalSDPresent, f, w);
    });
}

// Only "0" (disable) and "1" (enable): action 2 would erase the card.
bool NorbalSDEnableValid(const char* value) {
    // Whole texts are compared, so "10" or "1 " is refused although it starts with a valid digit.
    return value != nullptr && (strcmp(value, "0") == 0 || strcmp(value, "1") == 0);
}

SyscoreStatus NorbalSDEnable(const char* value, uint32_t* word) {
    if (!NorbalSDEnableValid(value)) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    // The check above leaves only "0" and "1", so everything that is not '1' here is "0".
    uint32_t action = value[0] == '1' ? 1 : 0, w = 0;
    if (SYSCORE_KIV_CALL(setKivNorbalSDEnable, &action, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return SYSCORE_OK;
}

// Sends action 2 through the request that also enables and disables the card. It takes no value
// and asks for no confirmation, so the caller must be sure before calling.
SyscoreStatus NorbalSDInitialize(uint32_t* word) {
    uint32_t action = 2, w = 0;
    if (SYSCORE_KIV_CALL(setKivNorbalSDEnable, &action, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return SYSCORE_OK;
}

SyscoreStatus NorbalSDStatus(uint8_t* row192) {
    if (row192 == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    // Cleared before the request, so a failed request leaves a row of empty fields.
    std::memset(row192, 0, kNorbalSDStatusRow);
    uint8_t record[kNorbalRecordSize] = {};
    uint32_t w = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDStatus, record, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    // The command name is fixed, since this row describes the card and not a partition; percentage
    // and state come from bytes 1 and 0 of the record.
    Field(row192, 0, "Initialize SD Card");
    Field(row192, 1, std::to_string(record[1]) + " %");
    Field(row192, 2, StateText(record[0], record[1], false));
    return SYSCORE_OK;
}

SyscoreStatus NorbalSDSetBootPartition(const char* value, uint32_t* word) {
    if (value == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    // The condition covers both number tests: decimal or hexadecimal text is converted, anything
    // else gives selector 0. The text itself is sent as the label in either case.
    uint32_t selector = StrIsNumeric(value) || StrIsHexValue(value) ? StrToUINT32(value) : 0;
    uint8_t label[kNorbalLabelLength] = {};
    // Copies at most the label's length: a longer text is cut and then has no terminator, a
    // shorter one is followed by zeros from the initialiser.
    std::memcpy(label, value, strnlen(value, kNorbalLabelLength));
    uint32_t w = 0;
    if (SYSCORE_KIV_CALL(setKivNorbalSDBootPartition, &selector, label, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return SYSCORE_OK;
}

// One request delivers both the boot partition's label and the boot-once flag; this getter uses
// the label, NorbalSDGetBootOnce the flag.
SyscoreStatus NorbalSDGetBootPartition(char* out, uint16_t size, uint32_t* word) {
    if (out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    Clear(out, size);
    uint32_t flag = 0, w = 0;
    uint8_t label[kNorbalLabelLength] = {};
    if (SYSCORE_KIV_CALL(getKivNorbalSDBootPartition, &flag, label, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // With a non-zero word the text stays empty, as cleared above.
    return w == 0 ? Put(out, size, Label(label)) : SYSCORE_OK;
}

SyscoreStatus NorbalSDGetBootOnce(char* out, uint16_t size, uint32_t* word) {
    if (out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    Clear(out, size);
    uint32_t flag = 0, w = 0;
    uint8_t label[kNorbalLabelLength] = {};
    if (SYSCORE_KIV_CALL(getKivNorbalSDBootPartition, &flag, label, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // The flag is shown only for a zero word; otherwise the empty text differs from a real "0".
    return w == 0 ? Put(out, size, flag ? "1" : "0") : SYSCORE_OK;
}

SyscoreStatus NorbalSDSetBootOnce(const char* value, uint32_t* word) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: boot once %s\n", TRACE_FILE, __LINE__, value ? value : "");
    *word = 0;
    return SYSCORE_OK;
}

// Returns 0 only if the id is known and its name fits into the buffer.
uint32_t NorbalSDDevIDToDevName(uint8_t id, char* name, uint16_t size) {
    for (const NamedId& d : NorbalSD_devmap) {
        if (d.id == id) return StrCopyBounded(name, size, d.name) ? 0 : 1;
    }
    // An unknown id still leaves a printable text, so callers may show the name without testing
    // the result.
    StrCopyBounded(name, size, "UNKNOWN");
    return 1;
}

// Reverse search without regard to case: "pxe" gives 1. A null or unknown name returns 1 and
// leaves the id as it was.
uint32_t NorbalSDDevNameToDevID(const char* name, uint8_t* id) {
    for (const NamedId& d : NorbalSD_devmap) {
        if (name != nullptr && StrEqualNoCase(name, d.name) != 0) {
            *id = static_cast<uint8_t>(d.id);
            return 0;
        }
    }
    return 1;
}

// ---- Partitions ---------------------------------------------------------------------

uint32_t NorbalSDDToCmdName(uint8_t code, char* name, uint16_t size) {
    // Same scheme as for device names: code 0x20 gives "Create Partition", an unlisted code gives
    // "<UNKNOWN>" and 1.
    for (const NamedId& c : NblpartCmdmap) {
        if (c.id == code) return StrCopyBounded(name, size, c.name) ? 0 : 1;
    }
    StrCopyBounded(name, size, "<UNKNOWN>");
    return 1;
}

SyscoreStatus NorbalPartitionGetIndex(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    // The index is only turned back into text and the Kiv is not asked, so this succeeds for a
    // partition that does not exist.
    if (!ValidIndex(index) || out == nullptr || size <= 3) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    *word = 0;
    return Put(out, size, std::to_string(index));
}

SyscoreStatus NorbalPartitionGetSize(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t present = 0, w = 0;
    // The card's presence comes first, as in NorbalSDSize, so that a missing card is reported with
    // its own word and not as a refused partition query.
    if (SYSCORE_KIV_CALL(getKivNorbalSDPresent, &present, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    if (w != 0) {
        *word = w;
        return Put(out, size, "0");
    }
    if (!present) {
        *word = kNorbalWordNoCard;
        return SYSCORE_OK;
    }
    uint32_t mb = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionSize, index, &mb, &w) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // A refused query gives "0" without the unit.
    return w != 0 ? Put(out, size, "0") : PutMB(out, size, mb);
}

SyscoreStatus NorbalPartitionGetEmulationType(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t emulation = 0, w = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionEmulationType, index, &emulation, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // A single space, not an empty text, marks a type the card would not tell.
    if (w != 0) return Put(out, size, " ");
    if (emulation == 1) return Put(out, size, "HDD");
    if (emulation == 2) return Put(out, size, "Floppy");
    // A type above 2 has no name here: the call succeeds with word 0 and the buffer keeps its
    // content, so a caller should empty it beforehand.
    if (emulation != 0) return SYSCORE_OK;
    // Type 0 alone is not taken as proof of a CD-DVD partition. The partition's size is requested
    // too, and the name is given only if the card answers that with word 0; otherwise the text is
    // a space and the word is that of the size request.
    uint32_t mb = 0, sw = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionSize, index, &mb, &sw) != 0) {
        *word = 0;
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    *word = sw;
    return Put(out, size, sw == 0 ? "CD-DVD" : " ");
}

SyscoreStatus NorbalPartitionGetOSVolLabel(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint8_t label[kNorbalLabelLength] = {};
    uint32_t w = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionOSVolLabel, index, label, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // A refused query gives an empty text; the word tells it from an empty label.
    return Put(out, size, w == 0 ? Label(label) : std::string());
}

SyscoreStatus NorbalPartitionGetFormatType(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t format = 0, w = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionFormatType, index, &format, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    if (w != 0) return Put(out, size, "");
    // The range test guards the table. For a code of 5 or more the call succeeds and leaves the
    // buffer as it was.
    return format < kFormats.size() ? Put(out, size, kFormats[format]) : SYSCORE_OK;
}

SyscoreStatus NorbalPartitionGetAccessType(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t access = 0, w = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionAccessType, index, &access, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    if (w != 0) return Put(out, size, "0");
    // Only 0 and 1 are turned into text; any other access code leaves the buffer unchanged.
    return access <= 1 ? Put(out, size, access ? "1" : "0") : SYSCORE_OK;
}

SyscoreStatus NorbalPartitionGetAttachState(uint8_t index, char* out, uint16_t size, uint32_t* word) {
    if (!ValidIndex(index) || out == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t state = 0, w = 0;
    if (SYSCORE_KIV_CALL(getNorbalPartitionAttachState, index, &state, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // The same text the setter takes, so that a saved partition loads back.
    return Put(out, size, w != 0 ? std::string("0") : std::to_string(state));
}

SyscoreStatus NorbalPartitionSetAttachState(uint8_t index, const char* value, uint32_t* word) {
    // Index and pointer are tested first, because Mask and strcmp rely on them.
    if (!ValidIndex(index) || value == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t w = 0, rc = 0;
    // Attaching and detaching are two separate requests, and both take the partition as a bit: for
    // partition 3 the value sent is 4. Any other text is refused before a request is made.
    if (strcmp(value, "1") == 0) rc = SYSCORE_KIV_CALL(setNorbalPartitionAttach, Mask(index), &w);
    else if (strcmp(value, "0") == 0) rc = SYSCORE_KIV_CALL(setNorbalPartitionDetach, Mask(index), &w);
    else return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    if (rc != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartitionSetAccessType(uint8_t index, const char* value, uint32_t* word) {
    if (!ValidIndex(index) || value == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint8_t access = 0;
    // The default of 0 stands for "0"; the second comparison only sorts out texts that are
    // neither.
    if (strcmp(value, "1") == 0) access = 1;
    else if (strcmp(value, "0") != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    // A variable of its own, since this request takes the mask by address.
    uint32_t mask = Mask(index), w = 0;
    if (SYSCORE_KIV_CALL(setNorbalPartitionAccessType, access, &mask, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartitionSetEmulationType(uint8_t index, const char* value, uint32_t* word) {
    if (!ValidIndex(index) || value == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    bool known = false;
    // The value goes into a command line further down, so only the listed words may pass this
    // point.
    for (const char* v : kEmulationValues) known = known || strcmp(value, v) == 0;
    if (!known) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    uint32_t emulation = 0, w = 0;
    // The current type is read first to learn whether the card accepts requests for this
    // partition; the type itself is not used.
    if (SYSCORE_KIV_CALL(getNorbalPartitionEmulationType, index, &emulation, &w) != 0)
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    *word = w;
    // A refusal ends the call as a success with its word, and no command is run.
    if (w != 0) return SYSCORE_OK;
    char line[512] = {};
    // The change is made through a configuration command instead of a direct Kiv request. For
    // partition 2 and "HDD" the line ends in "-i 2 -o cfgNorbalPartitionEmulationType HDD".
    if (!StrFormatBounded(line, sizeof line, "korvex config -g cfgNorbalPartition -i %d -o cfgNorbalPartitionEmulationType %s",
                          index, value))
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    char reply[512] = {};
    if (KivMwProcessCmd(line, reply, sizeof reply) != 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    // A command can be processed and still report an error in its reply, so the text is searched
    // as well; such a reply counts as a bad argument.
    if (strstr(reply, "ERROR: ") != nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    *word = 0;
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartition_List(uint8_t* rows, uint16_t* count, uint32_t* word, bool* partial) {
    // The flag is optional, and it is reset first so that every early return reports a list that
    // is not partial.
    if (partial != nullptr) *partial = false;
    uint16_t mask = 0;
    uint32_t w = 0;
    uint32_t rc = SYSCORE_KIV_CALL(getKivNorbalPartitionIndexInfo, &mask, &w);
    // The request's own result is returned here, not SYSCORE_FAILED, and rows, count and word are
    // untouched.
    if (rc != 0) return rc;
    if (w != 0) {
        *word = w;
        *count = 0;
        return SYSCORE_OK;
    }
    // Clears the rows for all possible partitions, so the caller must supply that many, however
    // few exist.
    std::memset(rows, 0, kNorbalPartitions * kNorbalListRow);
    uint16_t done = 0;
    uint32_t last = w;
    // One field request: answered, and its status word 0. A field the Kiv
    // refused (a non-zero word) is no value to show: the list ends there
    // as it does at a failed request, and that word is handed on.
    auto read = [&last](uint32_t rc, uint32_t fieldWord) {
        if (rc != 0) return false;
        last = fieldWord;
        return fieldWord == 0;
    };
    for (uint8_t n = 1; n <= kNorbalPartitions; ++n) {
        // Bit n-1 stands for partition n, and gaps are skipped: a mask of 0x0005 lists partitions
        // 1 and 3.
        if (!(mask & (1u << (n - 1)))) continue;
        // Rows are placed by the number completed so far, not by partition number, so the list has
        // no holes: with mask 0x0005 partition 3 goes into the second row.
        uint8_t* row = rows + done * kNorbalListRow;
        uint8_t label[kNorbalLabelLength] = {};
        uint32_t size = 0, attach = 0, access = 0, emulation = 0, format = 0, fw = 0;
        bool ok = read(SYSCORE_KIV_CALL(getNorbalPartitionOSVolLabel, n, label, &fw), fw);
        Field(row, 0, std::to_string(n));
        if (ok) Field(row, 1, Label(label));
        // Once ok is false, the short circuit skips the remaining requests for this partition, and
        // its later fields stay empty.
        ok = ok && read(SYSCORE_KIV_CALL(getNorbalPartitionSize, n, &size, &fw), fw);
        if (ok) Field(row, 2, std::to_string(size) + " MB");
        ok = ok && read(SYSCORE_KIV_CALL(getNorbalPartitionAttachState, n, &attach, &fw), fw);
        // A code without a name leaves the field empty and does not end the list.
        if (ok) Field(row, 3, attach == 0 ? "Detached" : attach == 1 ? "Attached" : "");
        ok = ok && read(SYSCORE_KIV_CALL(getNorbalPartitionAccessType, n, &access, &fw), fw);
        if (ok) Field(row, 4, access == 0 ? "Read Only " : access == 1 ? "Read/Write" : "");
        ok = ok && read(SYSCORE_KIV_CALL(getNorbalPartitionEmulationType, n, &emulation, &fw), fw);
        if (ok) Field(row, 5, emulation == 1 ? "HDD   " : emulation == 0 ? "CD-DVD" : emulation == 2 ? "Floppy" : "");
        ok = ok && read(SYSCORE_KIV_CALL(getNorbalPartitionFormatType, n, &format, &fw), fw);
        // The range test must precede the table access; an unlisted format shows as an empty
        // field.
        if (ok) Field(row, 6, format < kListFormats.size() ? kListFormats[format] : "");
        if (!ok) {
            if (partial != nullptr) *partial = true;
            // The unfinished row may already hold the partition's number and some fields, but it
            // is not counted. Callers must go by count and not by row content.
            break;
        }
        ++done;
    }
    *count = done;
    *word = last;
    return SYSCORE_OK;
}

// One request fetches the records of all partitions, and only those with a state are turned into
// rows.
SyscoreStatus NorbalPartition_Status(uint8_t* rows, uint16_t* count) {
    uint8_t records[kNorbalPartitions * kNorbalRecordSize] = {};
    std::memset(rows, 0, kNorbalPartitions * kNorbalStatusRow);
    uint32_t w = 0;
    uint32_t rc = SYSCORE_KIV_CALL(getKivNorbalPartitionStatus, records, &w);
    if (rc != 0) return rc;
    uint16_t n = 0;
    for (uint32_t i = 0; i < kNorbalPartitions; ++i) {
        const uint8_t* record = records + i * kNorbalRecordSize;
        // Skipped records take no row: if only the first and fourth have a state, they become rows
        // 0 and 1. The number shown comes from the record itself, so it stays right after this
        // closing up.
        if (record[0] == NORBAL_STATE_NONE) continue;
        PartitionStatusRow(rows + n * kNorbalStatusRow, record, false);
        ++n;
    }
    *count = n;
    return SYSCORE_OK;
}

// The same parameter goes in as the partition number and comes back as the count of rows, 0 or 1,
// so a caller that loops must set it again before each call.
SyscoreStatus NorbalPartition_Status_Index(uint8_t* row, uint32_t* indexInCountOut) {
    uint8_t record[kNorbalRecordSize] = {};
    std::memset(row, 0, kNorbalStatusRow);
    uint32_t w = 0;
    const uint8_t index = static_cast<uint8_t>(*indexInCountOut);
    uint32_t rc = SYSCORE_KIV_CALL(getKivNorbalPartitionStatusIndex, record, index, &w);
    if (rc != 0) return rc;
    if (record[0] == NORBAL_STATE_NONE) {
        *indexInCountOut = 0;
        return SYSCORE_OK;
    }
    // Padded state texts here, unlike in NorbalPartition_Status; a comparison with the plain texts
    // would fail.
    PartitionStatusRow(row, record, true);
    *indexInCountOut = 1;
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartition_Create(uint32_t index, const char* label, uint8_t emulation, uint8_t format,
                                     uint8_t access, uint32_t sizeMB, uint32_t* word) {
    uint8_t bytes[kNorbalLabelLength] = {};
    // A null label is sent as all zeros. A longer label is cut to the field's length without an
    // error.
    if (label != nullptr) std::memcpy(bytes, label, strnlen(label, kNorbalLabelLength));
    uint32_t w = 0;
    // Index, types and size go to the Kiv as given: unlike the field setters, this does not check
    // them, so that is up to the caller.
    uint32_t rc = SYSCORE_KIV_CALL(NorbalPartitionCreate, index, bytes, emulation, format, access, sizeMB, &w);
    if (rc != 0) return rc;
    *word = w;
    return SYSCORE_OK;
}

// The mask is passed on unchanged. A failed request returns its own result and leaves word alone;
// a refusal by the card is a success with a non-zero word.
SyscoreStatus NorbalPartition_Delete(uint32_t mask, uint32_t* word) {
    uint32_t w = 0;
    uint32_t rc = SYSCORE_KIV_CALL(NorbalPartitionDelete, mask, &w);
    if (rc != 0) return rc;
    *word = w;
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartition_Format(uint32_t, uint32_t* word) {
    *word = 0;
    // No request is made, whatever the mask.
    return SYSCORE_NOT_SUPPORTED;
}

// Same request as NorbalSDCheckCard: it tells whether a card is present and says nothing about a
// particular partition.
SyscoreStatus NorbalPartitionCheckCard(char* out, uint16_t size, uint32_t* word) {
    return CardFlag(out, size, word, [](uint32_t* f, uint32_t* w) {
        return SYSCORE_KIV_CALL(getKivNorbalSDPresent, f, w);
    });
}

// Asks whether the card is enabled. Unlike NorbalSDEnabled, a non-zero word leaves the text
// unchanged and does not give "0".
SyscoreStatus NorbalPartitionCheckStatus(char* out, uint16_t size, uint32_t* word) {
    return CardFlag(out, size, word, [](uint32_t* f, uint32_t* w) {
        return SYSCORE_KIV_CALL(getKivNorbalSDEnabled, f, w);
    });
}

// ---- Partition names ----------------------------------------------------------------
// The Kiv keeps no name for a partition: there is none to read and none to store.

SyscoreStatus NorbalPartitionGetName(uint8_t index, char* out, uint16_t size) {
    // One byte is enough, as only the terminator is written.
    if (!ValidIndex(index) || out == nullptr || size == 0) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    out[0] = '\0';
    return SYSCORE_OK;
}

SyscoreStatus NorbalPartitionSetName(uint8_t index, const char* value) {
    // The arguments are checked as in the other setters, so a wrong index is still reported; a
    // valid call then succeeds without effect.
    if (!ValidIndex(index) || value == nullptr) return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    return SYSCORE_OK;
}

SyscoreStatus setNorbalPartitionName() { return SYSCORE_OK; }
