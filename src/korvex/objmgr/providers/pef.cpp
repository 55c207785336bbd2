// Platform event filters (OEM_QARN_PEF). A display index is the position of
// a filter among those the Kiv reports as displayable; the mapping to the
// Kiv's own filter numbers is built on first use and kept for the process.
// The alert switch and the action are bits of one action word per filter.
#include <cstdio>
#include <cstring>

#include "base_provider.h"
#include "keyed.h"
#include "lanpef.h"
#include "objpath.h"
#include "oem_catalogue.h"
#include "pef.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// Reads and changes platform event filters through the Kiv's accessors, addressed by the
// FilterIndex key of an object path. Property reads and writes both start in Open, which checks
// arguments and rights and turns the path's display index into the controller filter number the
// accessors take. FilterIndex, EnableAlerts and FilterAction are answered by code here, the last
// two from the filter's action word, while other names go to the rows of mePefPropertyTable.
// Reading an instance calls the record's getProperty slot once for each chosen row. The mapping
// table is shared state, and path parsing fills it before an index is checked.
constexpr size_t kMappingWords = 64;
constexpr uint32_t kMaxMappings = 63;
constexpr uint16_t kPathSize = 256;
constexpr uint16_t kValueSize = 256;
constexpr uint16_t kActionText = 11;       // a u32 as "%u"

// Action word bits.
constexpr uint32_t kAlerts = 0x1, kPowerDown = 0x2, kReset = 0x4, kPowerCycle = 0x8;

// Entry n - 1 holds the controller filter of display index n, and 0 marks an unused entry. With at
// most 63 mappings, the last of the 64 words stays 0.
uint32_t pefMappingTable[kMappingWords];
uint32_t pefMaxIndex = 0;
uint32_t pefMaxIpmiIndex = 0;
bool bPefMappingTableInitialized = false;

bool Is(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

// The action word of a controller filter.
bool ReadAction(uint8_t filter, uint32_t* action)
{
    char text[kActionText] = {};
    // The text is tested as a number before it is converted, so an odd reply counts as a failed
    // read and not as some action word. Eleven characters hold the largest value, 4294967295, and
    // its terminator.
    if (PefGetEventFilterAction(filter, text, sizeof text) != SYSCORE_OK || StrIsUINT32(text) == 0) {
        return false;
    }
    *action = StrToUINT32(text);
    return true;
}

// Replaces the whole word, so a caller that wants to keep some bits has to read the word first.
// Nothing is sent if the number could not be formatted.
bool WriteAction(uint8_t filter, uint32_t action)
{
    char text[kActionText];
    return StrFormatBounded(text, sizeof text, "%u", action) && PefSetEventFilterAction(filter, text) == SYSCORE_OK;
}

// Arguments, right and index of a property operation: 0 with the display
// index and its controller filter, else the answer.
CIM_STATUS Open(ProviderRecord* record, const char* path, const char* propertyName, bool argumentsPresent,
                uint32_t rights, uint8_t* index, uint8_t* filter)
{
    // argumentsPresent carries the caller's own test of its value or output buffer, so a failure
    // there gets the same trace and answer as a null path.
    if (!argumentsPresent || record == nullptr || record->authContext == nullptr || path == nullptr ||
        propertyName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Rights come before the path, so a caller without them gets the rights answer whatever index
    // it names, and no scan of the Kiv is started for it.
    if (CIM_STATUS status = MeCheckRights(record, rights); status != CIM_OK) {
        return status;
    }
    if (CIM_STATUS status = MePefGetIndexFromObjectPath(path, index); status != CIM_OK) {
        return status;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: max PEF index = %u\n", TRACE_FILE, __LINE__, pefMaxIndex);
    *filter = MePefGetIpmiFilterIndex(*index);
    // A path with the wrong number of keys or the wrong key name comes back as CIM_OK with the
    // index untouched. Callers start it at 0, and this test then turns such a path into
    // CIM_NO_SUCH_PROPERTY.
    if (*index == 0 || *index > pefMaxIndex || *filter == 0) {
        return CIM_NO_SUCH_PROPERTY;
    }
    return CIM_OK;
}

bool Put(char* out, uint16_t size, const char* text)
{
    // A copy that is refused ends as CIM_INVALID_PARAMETER in MePefGetProperty, since the buffer
    // came from the caller.
    if (!StrCopyBounded(out, size, text)) {
        TRACE_ASSERT_FAILED();
        return false;
    }
    return true;
}

}  // namespace

// Drops the limits and the flag together with the table, so the next lookup scans the Kiv again
// instead of trusting an old maximum.
void MePefForgetMappingTable()
{
    memset(pefMappingTable, 0, sizeof pefMappingTable);
    pefMaxIndex = 0;
    pefMaxIpmiIndex = 0;
    bPefMappingTableInitialized = false;
}

// Walks the filter numbers upwards from 1 and packs the displayable ones without gaps. If filters
// 1, 3 and 4 are displayable, the table begins 1, 3, 4, display index 2 means filter 3, and
// pefMaxIndex is 3.
CIM_STATUS MePefInitializeMappingTable()
{
    if (bPefMappingTableInitialized) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: PEF index mapping table already initialized, exiting\n",
                        TRACE_FILE, __LINE__);
        return CIM_OK;
    }
    MePefForgetMappingTable();
    uint32_t display = 1;
    // The filter number is a byte; the Kiv's table ends (a read fails)
    // long before it could wrap.
    for (uint32_t filter = 1; filter <= 255; ++filter) {
        char text[64] = {};
        SyscoreStatus status = PefGetFilterDisplayable(static_cast<uint8_t>(filter), text, sizeof text);
        if (status != SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: status = %u\n", TRACE_FILE, __LINE__, status);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: breaking out\n", TRACE_FILE, __LINE__);
            break;
        }
        if (StrToBoolean(text) == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI filter index %u is not displayable, skipping...\n",
                            TRACE_FILE, __LINE__, filter);
            continue;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Adding IPMI mapping [%u]->[%u]\n", TRACE_FILE, __LINE__,
                        display, filter);
        pefMappingTable[display - 1] = filter;
        // The maximum is updated with each addition, so it matches the table whichever way the
        // loop ends.
        pefMaxIndex = display;
        pefMaxIpmiIndex = filter;
        // After the increment display is the next free index. Mapping 63 makes it 64 and ends the
        // loop, which keeps display - 1 inside the table.
        if (++display > kMaxMappings) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Reached max filters, exiting...\n", TRACE_FILE,
                            __LINE__);
            break;
        }
    }
    bPefMappingTableInitialized = true;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI PEF index mapping table initialized\n", TRACE_FILE,
                    __LINE__);
    return CIM_OK;
}

// The answer 0 means no such filter, which is unambiguous because the scan starts at filter 1. The
// table is built here if needed, so no path has to be parsed first. Stored numbers do not exceed
// 255, so the cast loses nothing.
uint8_t MePefGetIpmiFilterIndex(uint32_t displayIndex)
{
    MePefInitializeMappingTable();
    if (displayIndex < 1 || displayIndex > pefMaxIndex) {
        return 0;
    }
    return static_cast<uint8_t>(pefMappingTable[displayIndex - 1]);
}

CIM_STATUS MePefGetIndexFromObjectPath(const char* path, uint8_t* index)
{
    if (path == nullptr || index == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The bytes are read as an ObjectPath below, so they need an alignment that a plain byte array
    // does not promise.
    alignas(uint32_t) uint8_t buffer[kPathSize];
    if (CIM_STATUS status = ObjectPathInit(buffer, sizeof buffer, path); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to initialize Object Path: status = %d\n",
                        TRACE_FILE, __LINE__, status);
        return status;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(buffer);
    // This test and the one on the key name leave *index untouched under CIM_OK, so a caller must
    // set it to 0 beforehand and check it afterwards. A bad index value, in contrast, has its own
    // error answer.
    if (ObjectPathGetKeyCount(parsed) != 1) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid number of keys specified in Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    const char* name = ObjectPathGetKeyName(parsed, 0);
    if (name == nullptr || strcmp(name, "FilterIndex") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Object Path: %s\n", TRACE_FILE, __LINE__, path);
        return CIM_OK;
    }
    // The table has to exist before the key's value is read, because its size is the upper limit
    // for that value.
    if (MePefInitializeMappingTable() != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Failed to initialize PEF mapping table\n", TRACE_FILE,
                        __LINE__);
        return CIM_OK;
    }
    // Read in full: "258" is not filter 2.
    uint32_t number = 0;
    // Without a displayable filter no index can be valid, so the value is not even read. The limit
    // is at most 63, which also makes the later cast to a byte lossless.
    if (pefMaxIndex == 0 || !MeKeyedReadIndex(ObjectPathGetKeyValue(parsed, 0), pefMaxIndex, &number)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid PEF Index specified in Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_NO_SUCH_PROPERTY;
    }
    *index = static_cast<uint8_t>(number);
    return CIM_OK;
}

CIM_STATUS MePefGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                            char* out)
{
    uint8_t index = 0;
    uint8_t filter = 0;
    if (CIM_STATUS status =
            Open(record, path, propertyName, out != nullptr && size != 0, AUTH_READ, &index, &filter);
        status != CIM_OK) {
        return status;
    }
    if (Is(propertyName, "FilterIndex")) {
        char text[8];
        snprintf(text, sizeof text, "%d", index);
        return Put(out, size, text) ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    if (Is(propertyName, "EnableAlerts") || Is(propertyName, "FilterAction")) {
        uint32_t action = 0;
        if (!ReadAction(filter, &action)) {
            return CIM_FAILED;
        }
        const char* text = nullptr;
        if (Is(propertyName, "EnableAlerts")) {
            text = (action & kAlerts) != 0 ? "1" : "0";
        } else {
            // One action is reported even if several bits are set: power down wins over reset, and
            // reset over power cycle. For the word 0x5, alerts plus reset, EnableAlerts reads "1"
            // and FilterAction reads "2".
            text = (action & kPowerDown) != 0 ? "1" : (action & kReset) != 0 ? "2" : (action & kPowerCycle) != 0 ? "3" : "0";
        }
        return Put(out, size, text) ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(mePefPropertyTable, propertyName);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    // A row without a getter is a known property that cannot be read, which is told apart from an
    // unknown name.
    if (row->indexedGetter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // A reading the Kiv refused is a failure, never an empty value. An
    // accessor with nothing to show (the key value is not provided here)
    // leaves the value empty: config reads it only to learn that the index
    // names a filter.
    SyscoreStatus status = row->indexedGetter(filter, out, size);
    if (status == SYSCORE_NOT_SUPPORTED) {
        memset(out, 0, size);
        return CIM_OK;
    }
    return status == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MePefSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    uint8_t index = 0;
    uint8_t filter = 0;
    if (CIM_STATUS status = Open(record, path, propertyName, value != nullptr, AUTH_WRITE, &index, &filter);
        status != CIM_OK) {
        return status;
    }
    // The index is the key that selects the filter, so it cannot be assigned.
    if (Is(propertyName, "FilterIndex")) {
        return CIM_NOT_SUPPORTED;
    }
    if (Is(propertyName, "EnableAlerts")) {
        uint32_t action = 0;
        if (!ReadAction(filter, &action)) {
            TRACE_ASSERT_FAILED();
            return CIM_FAILED;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Current PEF action = 0x%08x\n", TRACE_FILE, __LINE__,
                        action);
        // Only the exact text "1" enables alerts; any other value takes the disabling branch. The
        // remaining bits are kept, so 0x4 becomes 0x5 on enabling. If the bit already stands as
        // wanted, the Kiv is not written.
        if (Is(value, "1")) {
            if ((action & kAlerts) != 0) {
                TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Alerts are already enabled for specified filter\n",
                                TRACE_FILE, __LINE__);
                return CIM_OK;
            }
            action |= kAlerts;
        } else {
            if ((action & kAlerts) == 0) {
                TraceLogMessage(TRACE_LEVEL_DEBUG,
                                "DEBUG: %s [%d]: Alerts are already disabled for specified filter\n", TRACE_FILE,
                                __LINE__);
                return CIM_OK;
            }
            action &= ~kAlerts;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: New PEF action = 0x%08x\n", TRACE_FILE, __LINE__, action);
        if (!WriteAction(filter, action)) {
            TRACE_ASSERT_FAILED();
            return CIM_FAILED;
        }
        return CIM_OK;
    }
    if (Is(propertyName, "FilterAction")) {
        uint32_t action = 0;
        if (!ReadAction(filter, &action)) {
            return CIM_FAILED;
        }
        // Everything but the alert bit is cleared first, so an old action cannot stand beside the
        // new one. With the word 0x3 and the value "2", this gives 0x1 and then 0x5. A value other
        // than "1", "2" or "3" leaves no action bit set.
        action &= kAlerts;
        if (Is(value, "1")) {
            action |= kPowerDown;
        } else if (Is(value, "2")) {
            action |= kReset;
        } else if (Is(value, "3")) {
            action |= kPowerCycle;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI PEF Action value: 0x%08x\n", TRACE_FILE, __LINE__,
                        action);
        return WriteAction(filter, action) ? CIM_OK : CIM_FAILED;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(mePefPropertyTable, propertyName);
    if (row == nullptr || row->indexedSetter == nullptr) {
        return CIM_FAILED;
    }
    return row->indexedSetter(filter, value) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MePefGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    if (record == nullptr || record->authContext == nullptr || path == nullptr || instance == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    if (record->getProperty == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    uint8_t index = 0;
    if (CIM_STATUS status = MePefGetIndexFromObjectPath(path, &index); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Object Path: %s\n", TRACE_FILE, __LINE__, path);
        return status;
    }
    if (index == 0 || index > pefMaxIndex) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid PEF Index specified in Object Path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_NO_SUCH_PROPERTY;
    }
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    char value[kValueSize];
    snprintf(value, sizeof value, "%d", index);
    // The key is added first, whatever the name filter says.
    CIM_STATUS status = api->instanceAddProperty(instance, "FilterIndex", value);
    if (status != CIM_OK) {
        return status;
    }
    for (const ProviderPropertyEntry* row = mePefPropertyTable; row->name != nullptr; ++row) {
        // The filter matches anywhere in a row's name, so "Action" also picks FilterAction. A row
        // needs an indexedGetter to be listed, even for the two names whose values
        // MePefGetProperty works out without calling it.
        if (row->indexedGetter == nullptr || (filter != nullptr && strstr(row->name, filter) == nullptr)) {
            continue;
        }
        memset(value, 0, sizeof value);
        // Going through the record's slot repeats the rights and path checks for each row. The
        // first failure ends the instance with that status, and properties added before it are not
        // taken back here.
        status = record->getProperty(record, path, row->name, sizeof value, value);
        if (status != CIM_OK) {
            return status;
        }
        if (status = api->instanceAddProperty(instance, row->name, value); status != CIM_OK) {
            return status;
        }
    }
    return status;
}

CIM_STATUS MePefModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    if (record == nullptr || record->authContext == nullptr || path == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_WRITE); status != CIM_OK) {
        return status;
    }
    // A null name ends the table, so a null first name means that it has no rows.
    if (mePefPropertyTable[0].name == nullptr || list == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // Rows are taken by their exact names, as for every keyed class; a list
    // that names none of them is a bad argument here.
    return MeKeyedSetListRows(mePefPropertyTable, record, path, list, CIM_INVALID_PARAMETER);
}
