// The SD card and partition providers. Each property operation calls its
// accessor, which hands back the card's status word beside its result; a
// word that is not success or pending is reported here once, with the
// card's message, and answered 1000 so that the subcommand prints nothing
// more. Methods answer in the caller's output text, never past its size,
// and fill their rows in the caller's method memory.
#include "norbal_provider.h"

#include <array>
#include <cstring>
#include <string>

#include "base_provider.h"
#include "configflags.h"
#include "instance.h"
#include "norbalsd.h"
#include "objpath.h"
#include "output.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// Serves the properties and methods of the SD card and its partitions, and turns the card's status
// words into messages. A property operation checks its pointers and the caller's rights, finds the
// row in the record's property table, calls that row's accessor and passes the word to
// MeNorbalStatusReport. Partition properties also need an index of 1 to 16, which
// MeNorbalPartitionGroupId takes from the object path. Methods are chosen by name and leave any
// card word in methodStatus, without that report.
struct CodeText {
    uint32_t code;
    const char* text;
};

// Texts for the low 16 bits of a status word. MeNorbalStatusReport lets 0 and 2 pass, so it does
// not print those two rows.
constexpr std::array<CodeText, 10> arrstNorbalPlevoError = {{
    {0, "Norbal - success"},
    {1, "Norbal - operation failed."},
    {2, "Norbal - status pending"},
    {3, "Norbal - invalid handle"},
    {4, "Norbal - data overflow"},
    {5, "Norbal - disabled"},
    {6, "Norbal - invalid image."},
    {7, "Norbal - session in progress."},
    {8, "Norbal - partitions are attached."},
    {9, "Norbal - not in manufacturing mode."},
}};

// Texts for the high 16 bits of a status word. The codes have gaps, going from 34 to 48 and then
// to 96, so a row's position is not its code and the table must be searched.
constexpr std::array<CodeText, 40> arrstNorbalError = {{
    {0, "SUCCESS"},
    {1, "SD card not present."},
    {2, "SD card busy."},
    {3, "Norbal not disabled."},
    {4, "Norbal not enabled."},
    {5, "NEED_FORCE"},
    {6, "SD card is read only."},
    {7, "SD card not initialized."},
    {8, "Partition does not exist."},
    {9, "Not enough space available on the SD card."},
    {10, "Exceeded maximum number of partitions."},
    {11, "Exceeded maximum partition size."},
    {12, "Partition size below minimum."},
    {13, "Incorrect lock handle."},
    {14, "Partition with this label exists, duplicate labels are not supported."},
    {15, "Partition busy."},
    {16, "Partition is read only."},
    {17, "Partition index not unique. The requested partition is in use."},
    {18, "Partition is already attached."},
    {19, "Partition descritption is too long."},
    {20, "This partition cannot be used as bootable partition."},
    {21, "Partition is corrupted."},
    {22, "Invalid partition Label."},
    {23, "Invalid partition emulation type."},
    {24, "Invalid partition format type."},
    {25, "Invalid partition access type."},
    {26, "Status pending. Requested operation in progress."},
    {27, "INVALID_URI"},
    {28, "Partition does not exist."},
    {29, "One or more partitions busy."},
    {30, "One or more partitions index not unique."},
    {31, "One or more partitions already attached."},
    {32, "One or more partitions already detached."},
    {33, "One or more partitions has Read-Only file system."},
    {34, "Invalid image specified."},
    {48, "Media not ready."},
    {96, "Insufficient permission to perform the requested operation."},
    {97, "Invalid password."},
    {98, "Not a Norbal SD Card."},
    {99, "Unknown error."},
}};

template <size_t N>
const char* Lookup(const std::array<CodeText, N>& table, uint32_t code) {
    for (const CodeText& row : table) {
        if (row.code == code) return row.text;
    }
    // A code without a row gives null, which the caller must test before printing.
    return nullptr;
}

// Also passed as the 16-bit size of MeNorbalPartitionGetProperty, so it must stay below 65536.
constexpr uint32_t kTextSize = 256;

// Tests the record, its authority and two pointers of the caller's choice. The record comes first
// because the next test reads through it; operations with further pointers test those themselves.
bool Required(const ProviderRecord* record, const void* a, const void* b) {
    if (record == nullptr || record->authContext == nullptr || a == nullptr || b == nullptr) {
        TRACE_ASSERT_FAILED();
        return false;
    }
    return true;
}

// The configuration-file rule of the getters: with getconfig -f writing a
// slot the report is skipped; the size reads 1000 when it has no value.
bool FileRule(const char* propertyName, const char* out, uint32_t word, CIM_STATUS* answer) {
    // With no configuration file in play, answer stays untouched and the getter goes on to the
    // normal status report.
    if (file_flag_getconfig == 0) return false;
    *answer = CIM_OK;
    // Any nonzero word counts here, even a pending one such as 2 that MeNorbalStatusReport would
    // let pass. Other properties answer CIM_OK whatever their word.
    if (file_flag_getconfig == 1 && (strcmp(out, "0") == 0 || word != 0) &&
        (strcmp(propertyName, "NorbalSDSize") == 0 || strcmp(propertyName, "NorbalPartitionSize") == 0))
        *answer = ME_NORBAL_REPORTED;
    return true;
}

// Writes text into out[outSize]: false (nothing written past it) when it
// does not fit.
bool Answer(char* out, uint32_t outSize, const std::string& text) {
    // A null buffer counts as text that does not fit, so the methods answer CIM_VALUE_TOO_BIG for
    // it too.
    return out != nullptr && StrCopyBounded(out, outSize, text);
}

// "check": "Present=1,Enabled=1" and the like in the caller's text.
template <class Present, class Enabled>
CIM_STATUS Check(char* out, uint32_t outSize, uint32_t* status, Present present, Enabled enabled) {
    char text[kTextSize] = {};
    CIM_STATUS rc = present(text, sizeof text, status);
    if (rc != 0) return rc;
    // Without a card the enabled accessor is not called, and the status word stays as the presence
    // test left it.
    if (strcmp(text, "1") != 0) return Answer(out, outSize, "Present=0,Enabled=0") ? CIM_OK : CIM_VALUE_TOO_BIG;
    char en[kTextSize] = {};
    rc = enabled(en, sizeof en, status);
    if (rc != 0) return rc;
    // Any text other than "1" from the accessor is answered as Enabled=0.
    return Answer(out, outSize, std::string("Present=1,Enabled=") + (strcmp(en, "1") == 0 ? "1" : "0"))
               ? CIM_OK
               : CIM_VALUE_TOO_BIG;
}

// Taking the array by reference keeps sizeof out at 33; with a plain pointer it would be the size
// of the pointer.
bool Value(const char* input, const char* name, char (&out)[33]) {
    return input != nullptr && NvPairListGetValue(input, name, sizeof out, out) == 0;
}

// A whole decimal number 1 to 16.
uint8_t WholeIndex(const char* text) {
    // The length limit comes before the conversion, so atoi sees at most two digits and cannot
    // overflow.
    if (text == nullptr || text[0] == '\0' || strlen(text) > 2) return 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
    }
    unsigned n = static_cast<unsigned>(atoi(text));
    // "07" gives 7 and "16" gives 16, while "17" and "00" give 0. Zero is free to mean "no index"
    // because numbering starts at 1.
    return n >= 1 && n <= 16 ? static_cast<uint8_t>(n) : 0;
}

// Must pass before an accessor fills the block, since the accessors here get only the pointer and
// no size. A larger block than needed is accepted.
bool Memory(const ObjMgrMethodMemory* memory, uint32_t size) {
    return memory != nullptr && memory->data != nullptr && memory->size >= size;
}

// All six values must be present, and all the tests passed, before the card is called. A refused
// request therefore leaves the status word at the 0 the method operation put there.
CIM_STATUS PartitionCreate(const char* input, uint32_t* status) {
    char emu[33] = {}, label[33] = {}, index[33] = {}, size[33] = {}, format[33] = {}, rw[33] = {};
    if (!Value(input, "emulationtype", emu) || !Value(input, "oslabel", label) || !Value(input, "userindex", index) ||
        !Value(input, "size", size) || !Value(input, "format", format) || !Value(input, "readwrite", rw)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The start value equals the code for "cddvd", so an unknown type has to be refused in the
    // last branch; otherwise it would pass as that one.
    uint8_t emulation = 0;
    if (StrEqualNoCase(emu, "floppy")) emulation = 2;
    else if (StrEqualNoCase(emu, "hdd")) emulation = 1;
    else if (StrEqualNoCase(emu, "cddvd")) emulation = 0;
    else {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Cuts the label to six characters before testing it: "BACKUP01" becomes "BACKUP". Only the
    // kept characters have to be alphanumeric.
    label[6] = '\0';
    if (label[0] == '\0' || StrIsAlphanumeric(label) == 0) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The position in this list is the code sent to the card, from raw as 0 to fat32 as 4, so
    // reordering it changes what gets created. 0xFF marks no match because 0 is already taken by
    // raw.
    constexpr std::array<const char*, 5> formats = {"raw", "ext2", "ext3", "fat16", "fat32"};
    uint8_t fmt = 0xFF;
    for (uint8_t i = 0; i < formats.size(); ++i) {
        if (StrEqualNoCase(format, formats[i])) fmt = i;
    }
    const uint8_t partition = WholeIndex(index);
    // A size is a whole positive number of MB: "-5" is no size.
    if (fmt == 0xFF || partition == 0 || size[0] == '-' || StrIsUINT32(size) == 0 || StrToUINT32(size) == 0 ||
        StrIsUINT8(rw) == 0) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The two conversions rely on the tests above having accepted their texts.
    return NorbalPartition_Create(partition, label, emulation, fmt, StrToUINT8(rw), StrToUINT32(size), status);
}

}  // namespace

const char* NorbalPlevoErrorText(uint32_t code) { return Lookup(arrstNorbalPlevoError, code); }
const char* NorbalErrorText(uint32_t code) { return Lookup(arrstNorbalError, code); }

// Splits the word into two codes and prints at most one message. ME_NORBAL_REPORTED tells the
// caller that the failure has been dealt with here. For 0x00010000 the low half is 0 and the high
// half 1, so "SD card not present." is printed.
CIM_STATUS MeNorbalStatusReport(uint32_t word, bool enableSetter) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: u32 Status = %u \n", TRACE_FILE, __LINE__, word);
    const uint32_t manager = word & 0xFFFF, sd = word >> 16;
    // The low half is judged first: when both halves hold an error, only this one is printed.
    if (manager != 0 && manager != 2) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  Plevo Status = %u\n", TRACE_FILE, __LINE__, manager);
        // A code without a text prints nothing on the console but still counts as reported.
        if (const char* text = NorbalPlevoErrorText(manager)) KorvexError("%s", text);
        return ME_NORBAL_REPORTED;
    }
    // 26 is the card's own pending code, so 0x001A0002 passes in both halves. Codes 3 and 4, not
    // disabled and not enabled, pass only when the enable property is being set.
    if (sd == 0 || sd == 26 || (enableSetter && (sd == 3 || sd == 4))) return CIM_OK;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SD Status = %u\n", TRACE_FILE, __LINE__, sd);
    if (const char* text = NorbalErrorText(sd)) KorvexError("%s", text);
    return ME_NORBAL_REPORTED;
}

// Only a path that cannot be parsed returns an error. A wrong key count, key name or number is
// logged and returns CIM_OK with *index unchanged, so callers must set the index to 0 beforehand
// and test it afterwards.
CIM_STATUS MeNorbalPartitionGroupId(const char* path, uint8_t* index) {
    // Aligned because the bytes are read as an ObjectPath below.
    alignas(8) uint8_t buffer[1024];
    CIM_STATUS rc = ObjectPathInit(buffer, sizeof buffer, path);
    if (rc != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to initialize Object Path: status = %d\n",
                        TRACE_FILE, __LINE__, static_cast<int>(rc));
        return rc;
    }
    const ObjectPath* op = reinterpret_cast<const ObjectPath*>(buffer);
    // The count is settled first, so key 0 is known to exist when its name and value are read.
    if (ObjectPathGetKeyCount(op) != 1) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid number of keys specified in Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    const char* name = ObjectPathGetKeyName(op, 0);
    if (name == nullptr || strcmp(name, "NorbalPartitionIndex") != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid Object Path: %s\n", TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    // Read whole: "257" is no partition, never partition 1.
    const uint8_t n = WholeIndex(ObjectPathGetKeyValue(op, 0));
    if (n == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid NORBAL_PARTITION_INDEX specifiedin Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    *index = n;
    return CIM_OK;
}

// ---- The card -----------------------------------------------------------------------

CIM_STATUS MeNorbalSDGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                 char* out) {
    // A size of 0 is refused because it leaves no room even for the terminator.
    if (!Required(record, path, propertyName) || out == nullptr || size == 0) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_READ); rc != CIM_OK) return rc;
    // A name no row holds is no such property, as in every other class.
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr) return CIM_NO_SUCH_PROPERTY;
    // The property is known but cannot be read, which is kept apart from an unknown name.
    if (row->cardGetter == nullptr) return CIM_FAILED;
    uint32_t word = 0;
    // The return value tells whether the call itself worked; the card's own verdict is in word and
    // is judged only after that.
    if (row->cardGetter(out, size, &word) != SYSCORE_OK) return CIM_FAILED;
    CIM_STATUS answer = CIM_OK;
    // Must come before the status report, because during getconfig -f it takes the report's place
    // and no card message is printed.
    if (FileRule(propertyName, out, word, &answer)) return answer;
    return MeNorbalStatusReport(word, false);
}

// A refusal is reported also while config -f applies a file: the load goes
// on and ends non-zero.
CIM_STATUS MeNorbalSDSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                 const char* value) {
    if (!Required(record, path, propertyName) || value == nullptr) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_WRITE); rc != CIM_OK) return rc;
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    // Unlike the getter, an unknown name and a property without a setter get the same answer.
    if (row == nullptr || row->cardSetter == nullptr) return CIM_FAILED;
    uint32_t word = 0;
    if (row->cardSetter(value, &word) != SYSCORE_OK) return CIM_FAILED;
    // Only the enable property gets the leniency for card codes 3 and 4.
    return MeNorbalStatusReport(word, strcmp(propertyName, "NorbalSDEnable") == 0);
}

CIM_STATUS MeNorbalSDInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char*,
                                  uint32_t outSize, char* out, uint32_t* methodStatus,
                                  const ObjMgrMethodMemory* memory) {
    // out and memory are not tested here because not every method uses them; those that do test
    // them on their own.
    if (!Required(record, methodStatus, methodName)) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_WRITE); rc != CIM_OK) return rc;
    *methodStatus = 0;
    if (strcmp(methodName, "check") == 0) {
        // Check runs the two accessors in this order, and both write to the same methodStatus.
        return Check(out, outSize, methodStatus, NorbalSDCheckCard, NorbalSDEnabled);
    }
    if (strcmp(methodName, "initialize") == 0) return NorbalSDInitialize(methodStatus);
    if (strcmp(methodName, "status") == 0) {
        // Room for one whole status row is required before the accessor writes it.
        if (!Memory(memory, kNorbalSDStatusRow)) return CIM_INVALID_PARAMETER;
        return NorbalSDStatus(static_cast<uint8_t*>(memory->data));
    }
    return CIM_NOT_SUPPORTED;
}

// ---- Partitions ------------------------------------------------------------------------

CIM_STATUS MeNorbalPartitionGetInstance(ProviderRecord* record, const char* path, const char* filter,
                                        ObjMgrInstance* instance) {
    if (!Required(record, path, instance)) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_READ); rc != CIM_OK) return rc;
    // The loop below reads the first row at once, so a null table has to be stopped here.
    if (record->propertyTable == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    uint8_t index = 0;
    if (CIM_STATUS rc = MeNorbalPartitionGroupId(path, &index); rc != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid Object Path: %s\n", TRACE_FILE, __LINE__, path);
        return rc;
    }
    // A path that names no valid partition is logged and answered as success, with nothing added
    // to the instance.
    if (index == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid NorbalPartition ID specifiedin Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    // The index is added ahead of the table rows and regardless of the filter.
    if (CIM_STATUS rc = ObjMgrInstanceAddProperty(instance, "NorbalPartitionIndex", std::to_string(index).c_str());
        rc != CIM_OK)
        return rc;
    // The table has no count; a row with a null name ends it.
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        if (row->partitionGetter == nullptr) continue;
        // The filter matches any part of the name, with case: "Size" selects
        // "NorbalPartitionSize".
        if (filter != nullptr && strstr(row->name, filter) == nullptr) continue;
        // Cleared for each row, so a getter that writes nothing yields an empty text and not the
        // value of the row before.
        char text[kTextSize] = {};
        // Going through the property operation repeats the rights and path checks for each row,
        // but also applies its file rule and status report. The first failure ends the walk, with
        // the earlier properties already in the instance.
        CIM_STATUS rc = MeNorbalPartitionGetProperty(record, path, row->name, sizeof text, text);
        if (rc != CIM_OK) return rc;
        if ((rc = ObjMgrInstanceAddProperty(instance, row->name, text)) != CIM_OK) return rc;
    }
    return CIM_OK;
}

CIM_STATUS MeNorbalPartitionGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                        uint16_t size, char* out) {
    if (!Required(record, path, propertyName) || out == nullptr || size == 0) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_READ); rc != CIM_OK) return rc;
    // A name no row holds is no such property, never an empty success.
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr) return CIM_NO_SUCH_PROPERTY;
    uint8_t index = 0;
    CIM_STATUS rc = MeNorbalPartitionGroupId(path, &index);
    // Here an index of 0 is an error, while MeNorbalPartitionGetInstance answers success for it.
    if (rc != CIM_OK || index == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ERROR: Invalid object path: %s\n", TRACE_FILE, __LINE__,
                        path);
        return rc != CIM_OK ? rc : CIM_INVALID_PARAMETER;
    }
    if (row->partitionGetter == nullptr) return CIM_OK;
    uint32_t word = 0;
    if (row->partitionGetter(index, out, size, &word) != SYSCORE_OK) return CIM_OK;
    CIM_STATUS answer = CIM_OK;
    if (FileRule(propertyName, out, word, &answer)) return answer;
    return MeNorbalStatusReport(word, false);
}

CIM_STATUS MeNorbalPartitionSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                        const char* value) {
    if (!Required(record, path, propertyName) || value == nullptr) return CIM_INVALID_PARAMETER;
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_WRITE); rc != CIM_OK) return rc;
    uint8_t index = 0;
    CIM_STATUS rc = MeNorbalPartitionGroupId(path, &index);
    if (rc != CIM_OK) return rc;
    // The path parsed but named no valid partition, so the setter is not called.
    if (index == 0) return CIM_INVALID_PARAMETER;
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr || row->partitionSetter == nullptr) return CIM_FAILED;
    uint32_t word = 0;
    SyscoreStatus s = row->partitionSetter(index, value, &word);
    // Kept apart from the other failures so that the caller can tell a bad value from a failed
    // call.
    if (s == SYSCORE_BAD_ARGUMENT) return CIM_INVALID_PARAMETER;
    if (s != SYSCORE_OK) return CIM_FAILED;
    return MeNorbalStatusReport(word, false);
}

CIM_STATUS MeNorbalPartitionInvokeMethod(ProviderRecord* record, const char*, const char* methodName,
                                         const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                         const ObjMgrMethodMemory* memory) {
    if (record == nullptr || methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *methodStatus = 0;
    // Worked out before the rights check because the right asked for depends on it; the dispatch
    // below uses it again.
    const bool format = strcmp(methodName, "NorbalPartitionFormat") == 0;
    if (CIM_STATUS rc = MeCheckRights(record, format ? AUTH_READ : AUTH_WRITE); rc != CIM_OK) return rc;
    if (strcmp(methodName, "NorbalPartitionCheck") == 0) {
        return Check(out, outSize, methodStatus, NorbalPartitionCheckCard, NorbalPartitionCheckStatus);
    }
    if (strcmp(methodName, "NorbalPartitionCreate") == 0) return PartitionCreate(input, methodStatus);
    if (strcmp(methodName, "NorbalPartitionDelete") == 0) {
        char index[33] = {};
        // A missing value and one outside 1 to 16 both end up as 0 and are refused together.
        const uint8_t n = Value(input, "userindex", index) ? WholeIndex(index) : 0;
        if (n == 0) {
            TRACE_ASSERT_FAILED();
            return CIM_INVALID_PARAMETER;
        }
        // The accessor takes a bit mask: partition 1 is bit 0 and partition 16 is 0x8000. The test
        // above also keeps the shift count from going negative.
        return NorbalPartition_Delete(1u << (n - 1), methodStatus);
    }
    if (strcmp(methodName, "NorbalPartitionStatusAll") == 0) {
        // The block must have room for the full number of rows however few partitions exist, since
        // the count is known only after the call.
        if (!Memory(memory, kNorbalRows * kNorbalStatusRow)) return CIM_INVALID_PARAMETER;
        uint16_t count = 0;
        CIM_STATUS rc = NorbalPartition_Status(static_cast<uint8_t*>(memory->data), &count);
        if (rc != CIM_OK) return rc;
        return Answer(out, outSize, "NumPartitions=" + std::to_string(count)) ? CIM_OK : CIM_VALUE_TOO_BIG;
    }
    if (strcmp(methodName, "NorbalPartitionStatusIndex") == 0) {
        if (!Memory(memory, kNorbalStatusRow)) return CIM_INVALID_PARAMETER;
        // The input is the bare number here, not a name=value list. WholeIndex also turns a null
        // input into 0.
        uint32_t index = WholeIndex(input);
        if (index == 0) return CIM_INVALID_PARAMETER;
        CIM_STATUS rc = NorbalPartition_Status_Index(static_cast<uint8_t*>(memory->data), &index);
        if (rc != CIM_OK) return rc;
        // The accessor was given the address of index, so this prints the value it left there,
        // which need not be the partition asked for.
        return Answer(out, outSize, "Return=" + std::to_string(index)) ? CIM_OK : CIM_VALUE_TOO_BIG;
    }
    if (format) {
        char type[33] = {};
        if (!Value(input, "FormatType", type)) {
            TRACE_ASSERT_FAILED();
            // A missing format type answers CIM_NOT_SUPPORTED, where create and delete answer
            // CIM_INVALID_PARAMETER for a missing value.
            return CIM_NOT_SUPPORTED;
        }
        return NorbalPartition_Format(StrToUINT32(type) & 0xFF, methodStatus);
    }
    if (strcmp(methodName, "NorbalPartitionList") == 0) {
        // Sized like the status of all partitions, but with the list's own row length.
        if (!Memory(memory, kNorbalRows * kNorbalListRow)) return CIM_INVALID_PARAMETER;
        uint16_t count = 0;
        bool partial = false;
        CIM_STATUS rc = NorbalPartition_List(static_cast<uint8_t*>(memory->data), &count, methodStatus, &partial);
        if (rc != CIM_OK) return rc;
        // A list cut short by a failed request says so beside its rows.
        return Answer(out, outSize, "Return=" + std::to_string(count) + (partial ? ",Partial=1" : "")) ? CIM_OK
                                                                                                     : CIM_VALUE_TOO_BIG;
    }
    // Reached by unknown names only after the write right was granted; without it the caller gets
    // the rights error instead.
    return CIM_NOT_SUPPORTED;
}
