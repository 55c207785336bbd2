#include "base_provider.h"

#include <cstring>

#include "instance.h"
#include "objpath.h"
#include "strlib.h"
#include "tracelog.h"
#include "vm.h"

namespace {

// Room for one value read by GetInstance or taken from a list by ModifyInstance.
constexpr uint16_t kValueSize = 255;

// The property's name as the record's table names it (for the trace).
const char* FirstRowName(const ProviderPropertyEntry* table)
{
    return table != nullptr && table[0].name != nullptr ? table[0].name : "";
}

bool HasRows(const ProviderPropertyEntry* table)
{
    return table != nullptr && table[0].name != nullptr;
}

// Record, table and rights: the checks that open every table-driven operation.
CIM_STATUS OpenTableOperation(const ProviderRecord* record, uint32_t rights)
{
    if (record == nullptr || record->propertyTable == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    return MeCheckRights(record, rights);
}

// The generic answer of the instance operations the base provider lacks:
// a record without authority gets no rights test, only the refusal.
CIM_STATUS Unsupported(const ProviderRecord* record, uint32_t rights)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_NOT_SUPPORTED;
    }
    CIM_STATUS status = MeCheckRights(record, rights);
    return status != CIM_OK ? status : CIM_NOT_SUPPORTED;
}

}  // namespace

CIM_STATUS MeCheckRights(const ProviderRecord* record, uint32_t rights)
{
    if (record == nullptr || record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_ACCESS_DENIED;
    }
    return (record->authContext->rights & rights) == rights ? CIM_OK : CIM_ACCESS_DENIED;
}

const ProviderPropertyEntry* MeFindPropertyRow(const ProviderPropertyEntry* table,
                                               const char* propertyName)
{
    if (table == nullptr || propertyName == nullptr) {
        return nullptr;
    }
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        if (strcmp(row->name, propertyName) == 0) {
            return row;
        }
    }
    return nullptr;
}

CIM_STATUS MeGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         uint16_t size, char* out)
{
    if (path == nullptr || propertyName == nullptr || out == nullptr || size == 0) {
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: szObjectPath: %s, szName: %s, ClassName: %s, "
                    "PropertyName: %s\n\n",
                    TRACE_FILE, __LINE__, path, propertyName, record->name,
                    FirstRowName(record->propertyTable));
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    if (row->getter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // The accessor's own status stays below this layer.
    return row->getter(out, size) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MeSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         const char* value)
{
    if (path == nullptr || propertyName == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_WRITE); status != CIM_OK) {
        return status;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr) {
        return CIM_FAILED;
    }
    if (row->setter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    SyscoreStatus status = row->setter(value);
    if (status == SYSCORE_SD_REFUSED && strcmp(row->name, "KeyEnabled") == 0) {
        return CIM_MEDIUM_ABSENT;
    }
    return status == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MeGetInstance(ProviderRecord* record, const char* path, const char* filter,
                         ObjMgrInstance* instance)
{
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    if (!HasRows(record->propertyTable)) {
        return CIM_FAILED;
    }
    if (record->getProperty == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_NOT_SUPPORTED;
    }
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    bool taken = false;
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        if (filter != nullptr && strstr(filter, row->name) == nullptr) {
            continue;
        }
        char value[kValueSize];
        CIM_STATUS status = record->getProperty(record, path, row->name, sizeof value, value);
        if (status != CIM_OK) {
            return status;
        }
        status = api->instanceAddProperty(instance, row->name, value);
        if (status != CIM_OK) {
            return status;
        }
        taken = true;
    }
    return taken ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MeModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_WRITE); status != CIM_OK) {
        return status;
    }
    if (!HasRows(record->propertyTable)) {
        return CIM_FAILED;
    }
    if (list == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // A row is selected by an entry of exactly its name. Every selected row
    // is checked before the first is written, so a refusal writes nothing.
    char value[kValueSize];
    bool selected = false;
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        uint32_t found = NvPairListGetValue(list, row->name, sizeof value, value);
        if (found == NVPAIR_NOT_FOUND) {
            continue;
        }
        if (found != NVPAIR_OK) {
            return CIM_INVALID_PARAMETER;
        }
        if (record->setProperty == nullptr) {
            TRACE_ASSERT_FAILED();
            return CIM_NOT_SUPPORTED;
        }
        if (!ProviderPropertyHasSetter(*row)) {
            return CIM_NOT_SUPPORTED;
        }
        selected = true;
    }
    if (!selected) {
        return CIM_FAILED;
    }
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        if (NvPairListGetValue(list, row->name, sizeof value, value) != NVPAIR_OK) {
            continue;
        }
        if (CIM_STATUS status = record->setProperty(record, path, row->name, value);
            status != CIM_OK) {
            return status;
        }
    }
    return CIM_OK;
}

CIM_STATUS MeCreateInstance(ProviderRecord* record, const char*)
{
    return Unsupported(record, AUTH_WRITE);
}

CIM_STATUS MeDeleteInstance(ProviderRecord* record, const char*)
{
    return Unsupported(record, AUTH_WRITE);
}

CIM_STATUS MeEnumerateInstances(ProviderRecord* record, const char*, uint32_t,
                                ObjMgrInstanceList*)
{
    return Unsupported(record, AUTH_READ);
}

CIM_STATUS MeEnumerateInstanceNames(ProviderRecord* record, const char*, ObjMgrNameList*)
{
    return Unsupported(record, AUTH_READ);
}

CIM_STATUS MeUserEnumerateInstances(ProviderRecord*, const char*, uint32_t, ObjMgrInstanceList*)
{
    return CIM_NOT_SUPPORTED;
}

CIM_STATUS MeUserEnumerateInstanceNames(ProviderRecord*, const char*, ObjMgrNameList*)
{
    return CIM_NOT_SUPPORTED;
}

CIM_STATUS MeVirtMedSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value)
{
    if (VirtMedAcquireLock() != SYSCORE_OK) {
        return CIM_PROVIDER_BUSY;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Before PROVIDER: Set status %x\n",
                    TRACE_FILE, __LINE__, 0u);
    CIM_STATUS status = MeSetProperty(record, path, propertyName, value);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: After PROVIDER: Set status %x\n",
                    TRACE_FILE, __LINE__, status);
    VirtMedReleaseLock();
    return status;
}

CIM_STATUS MeInit()
{
    return CIM_OK;
}

CIM_STATUS MeUninit(ProviderRecord* record)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
    }
    return CIM_OK;
}
