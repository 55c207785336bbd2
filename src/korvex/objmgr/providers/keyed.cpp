// The family of keyed providers: key parsing and the four table-driven
// operations every member shares; the members' modules bind them to their
// key, range and table.
#include "keyed.h"

#include <cstdio>
#include <cstring>

#include "base_provider.h"
#include "objpath.h"
#include "tracelog.h"

namespace {

// Room for the parsed object path and for one value taken from a list. A
// value read for an instance gets the room of the longest value: some
// readers (role-group texts) want more than 256 bytes.
constexpr uint16_t kPathSize = 256;
constexpr uint16_t kValueSize = 256;
constexpr uint16_t kReadSize = OBJMGR_MAX_VALUE + 1;

// A record with its authority, else 4 (the assert line): these providers
// take a missing authority for a missing argument.
CIM_STATUS Rights(const ProviderRecord* record, uint32_t rights)
{
    // The record itself must not be null here; callers test it first.
    if (record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Every requested bit must be held: asking for 0x3 while holding 0x1 is denied.
    return (record->authContext->rights & rights) == rights ? CIM_OK : CIM_ACCESS_DENIED;
}

// A member's table, or none while it has no row with an accessor: a class
// whose accessors come with another feature answers "not supported" and
// displays skip it.
const ProviderPropertyEntry* BuiltTable(const MeKeyedMember& member)
{
    const ProviderPropertyEntry* table = member.table();
    if (table == nullptr) {
        return nullptr;
    }
    // The table ends at a row with a null name. One accessor in one row is enough to return the
    // whole table, so callers must still test the accessor of the row they use.
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        if (row->indexedGetter != nullptr || row->indexedSetter != nullptr) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace

// Writes *out only on success, so a caller's preset value survives a refusal.
bool MeKeyedReadIndex(const char* text, uint32_t max, uint32_t* out)
{
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    uint32_t number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        number = number * 10 + static_cast<uint32_t>(*c - '0');
        if (number > max) {   // also ends the reading before it could overflow
            return false;
        }
    }
    // Tested after the loop because zero shows only once all digits are read: "0" and "000" are
    // refused, while "01" gives 1.
    if (number == 0) {
        return false;
    }
    *out = number;
    return true;
}

const ProviderPropertyEntry* MeKeyedFindRow(const ProviderPropertyEntry* table, const char* name)
{
    return table != nullptr ? MeFindPropertyRow(table, name) : nullptr;
}

// Parses the path into a local buffer and checks it from the outside in: key count, key name, then
// the value. *index is written only when all three hold.
CIM_STATUS MeKeyedGetIndex(const MeKeyedMember& member, const char* path, uint8_t* index)
{
    if (path == nullptr || index == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", member.source, __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    // The parser's result is read through an ObjectPath pointer into this buffer, hence the
    // alignment. The parsed view ends with this call, so only the number leaves it.
    alignas(uint32_t) uint8_t buffer[kPathSize];
    CIM_STATUS status = ObjectPathInit(buffer, sizeof buffer, path);
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to initialize Object Path: status = %d\n",
                        member.source, __LINE__, status);
        return status;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(buffer);
    // Checked before key 0 is asked for, so an extra key is refused rather than ignored.
    if (ObjectPathGetKeyCount(parsed) != 1) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid number of keys specified in Object Path: %s\n",
                        member.source, __LINE__, path);
        return CIM_INVALID_PARAMETER;
    }
    const char* name = ObjectPathGetKeyName(parsed, 0);
    if (name == nullptr || strcmp(name, member.keyProperty) != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Object Path: %s\n", member.source, __LINE__,
                        path);
        return CIM_INVALID_PARAMETER;
    }
    uint32_t number = 0;
    // maxIndex is a uint8_t, so a number that passes fits the narrowing cast below. For the IKE
    // member "4" passes and "5" is refused.
    if (!MeKeyedReadIndex(ObjectPathGetKeyValue(parsed, 0), member.maxIndex, &number)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, member.badIndexTrace, member.source, __LINE__, path);
        return CIM_INVALID_PARAMETER;
    }
    *index = static_cast<uint8_t>(number);
    return CIM_OK;
}

// Shared start of get and set. CIM_OK does not promise a row: *row is null when the table lacks
// the name, and both callers turn that into CIM_FAILED.
CIM_STATUS MeKeyedOpenProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                               const char* propertyName, bool argumentsPresent, uint32_t rights,
                               uint8_t* index, const ProviderPropertyEntry** row)
{
    if (!argumentsPresent || record == nullptr || record->authContext == nullptr || path == nullptr ||
        propertyName == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", member.source, __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    // Comes before the path is parsed, so a caller without the right gets CIM_ACCESS_DENIED even
    // for a malformed path.
    if (CIM_STATUS status = Rights(record, rights); status != CIM_OK) {
        return status;
    }
    if (CIM_STATUS status = MeKeyedGetIndex(member, path, index); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: ERROR: Invalid object path: %s\n", member.source,
                        __LINE__, path);
        return status;
    }
    // A member without accessors answers "not supported" only after its key has been found valid;
    // a bad key is reported first.
    const ProviderPropertyEntry* table = BuiltTable(member);
    if (table == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    *row = MeKeyedFindRow(table, propertyName);
    return CIM_OK;
}

// Reads one property through the row's indexed getter. A null or zero-sized output counts as a
// missing argument and is refused before the rights are looked at.
CIM_STATUS MeKeyedGetProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* propertyName, uint16_t size, char* out)
{
    uint8_t index = 0;
    const ProviderPropertyEntry* row = nullptr;
    if (CIM_STATUS status = MeKeyedOpenProperty(member, record, path, propertyName, out != nullptr && size != 0,
                                                AUTH_READ, &index, &row);
        status != CIM_OK) {
        return status;
    }
    // An unknown name and a row that cannot be read give the same answer.
    if (row == nullptr || row->indexedGetter == nullptr) {
        return CIM_FAILED;
    }
    // The getter's own status is not an object-manager status, so any failure is folded into
    // CIM_FAILED.
    return row->indexedGetter(index, out, size) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

// The counterpart of the getter, needing the write right. Only a null value is a missing argument;
// an empty string goes on to the setter.
CIM_STATUS MeKeyedSetProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* propertyName, const char* value)
{
    uint8_t index = 0;
    const ProviderPropertyEntry* row = nullptr;
    if (CIM_STATUS status =
            MeKeyedOpenProperty(member, record, path, propertyName, value != nullptr, AUTH_WRITE, &index, &row);
        status != CIM_OK) {
        return status;
    }
    if (row == nullptr || row->indexedSetter == nullptr) {
        return CIM_FAILED;
    }
    return row->indexedSetter(index, value) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

// Fills the instance with the key first and then the readable rows in table order. The first
// failure ends the call, and properties added before it are not removed here.
CIM_STATUS MeKeyedGetInstance(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* filter, ObjMgrInstance* instance)
{
    if (record == nullptr || record->authContext == nullptr || path == nullptr || instance == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", member.source, __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = Rights(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    uint8_t index = 0;
    if (CIM_STATUS status = MeKeyedGetIndex(member, path, &index); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Object Path: %s\n", member.source, __LINE__,
                        path);
        return status;
    }
    const ProviderPropertyEntry* table = BuiltTable(member);
    if (table == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    char value[kReadSize];
    // The key's value is the number as parsed, so a path saying "01" yields "1".
    snprintf(value, sizeof value, "%d", index);
    CIM_STATUS status = api->instanceAddProperty(instance, member.keyProperty, value);
    if (status != CIM_OK) {
        return status;
    }
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        // The filter matches a part of the name, case-sensitively: "Address" selects "IpAddress".
        // The key property was added above whatever the filter says.
        if (row->indexedGetter == nullptr || (filter != nullptr && strstr(row->name, filter) == nullptr)) {
            continue;
        }
        // Tested inside the loop, so it matters only once a row has been selected.
        if (record->getProperty == nullptr) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", member.source, __LINE__);
            return CIM_NOT_SUPPORTED;
        }
        // The buffer is shared by the rows; clearing it keeps one row's text from showing in the
        // next.
        memset(value, 0, sizeof value);
        // Goes through the record rather than straight to the row's getter, so a provider with its
        // own GetProperty has it applied here too.
        status = record->getProperty(record, path, row->name, sizeof value, value);
        if (status != CIM_OK) {
            return status;
        }
        status = api->instanceAddProperty(instance, row->name, value);
        if (status != CIM_OK) {
            return status;
        }
    }
    // Still CIM_OK from adding the key when the filter selects no row.
    return status;
}

CIM_STATUS MeKeyedModifyInstance(const ProviderPropertyEntry* table, ProviderRecord* record,
                                 const char* path, const char* list, uint32_t rights)
{
    // Recognised by the right being exactly AUTH_USERS, not by the table or the record.
    const bool users = rights == AUTH_USERS;
    if (record == nullptr || (!users && (record->authContext == nullptr || path == nullptr))) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    // Reached only by the user provider, whose missing authority fails without the assert trace.
    if (record->authContext == nullptr) {
        return CIM_FAILED;
    }
    if (CIM_STATUS status = Rights(record, rights); status != CIM_OK) {
        return status;
    }
    // The table is used as given, without the accessor test of BuiltTable; a row lacking a setter
    // is caught when the list names it.
    if (table == nullptr || table[0].name == nullptr) {
        return CIM_FAILED;
    }
    if (list == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    return MeKeyedSetListRows(table, record, path, list, CIM_FAILED);
}

CIM_STATUS MeKeyedSetListRows(const ProviderPropertyEntry* table, ProviderRecord* record, const char* path,
                              const char* list, CIM_STATUS noneTaken)
{
    // A row is taken by an entry of exactly its name, and every row taken
    // is checked before the first is written: a refusal writes nothing.
    char value[kValueSize];
    bool taken = false;
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        // The first pass reads the value only to learn that it can be read; the text is
        // overwritten by the next row.
        uint32_t found = NvPairListGetValue(list, row->name, sizeof value, value);
        if (found == NVPAIR_NOT_FOUND) {
            continue;
        }
        if (found != NVPAIR_OK) {
            return CIM_INVALID_PARAMETER;
        }
        // Asked only once an entry names a row, so a list that matches nothing answers noneTaken
        // even when the record has no SetProperty.
        if (record->setProperty == nullptr) {
            TRACE_ASSERT_FAILED();
            return CIM_NOT_SUPPORTED;
        }
        if (row->indexedSetter == nullptr) {
            return CIM_FAILED;
        }
        taken = true;
    }
    if (!taken) {
        return noneTaken;
    }
    // The list is read again because one buffer serves all rows and the first pass kept no values.
    // Writing follows the table's order, not the list's.
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        if (NvPairListGetValue(list, row->name, sizeof value, value) != NVPAIR_OK) {
            continue;
        }
        // SetProperty can still refuse a value, which stops the loop; rows written before it stay
        // written.
        if (CIM_STATUS status = record->setProperty(record, path, row->name, value); status != CIM_OK) {
            return status;
        }
    }
    return CIM_OK;
}
