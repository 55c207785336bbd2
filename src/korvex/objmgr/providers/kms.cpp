// Key-management server profiles (OEM_QARN_KMS_Profile): profiles 1 and 2,
// keyed by "KmsProfileIndex", each property one indexed accessor of the
// class's table.
#include <cstring>

#include "base_provider.h"
#include "keyed.h"
#include "lanpef.h"
#include "oem_catalogue.h"
#include "tracelog.h"

namespace {

// Reads and writes single properties of the key-management profiles through a table of indexed
// accessors. Get and set both start in Open, which checks the arguments, then the caller's right,
// then turns the object path into a profile index. The property name is then looked up in the
// table, and the getter or setter of the row found is called with that index. Nothing is kept here
// between calls, so each one repeats the checks and the lookup.
constexpr uint8_t kProfiles = 2;

const ProviderPropertyEntry* KmsTable()
{
    return oemKMSProfileTable;
}

// The key is read in full: a path that does not name profile 1 or 2
// answers 4 and never reaches the accessors.
const MeKeyedMember kKmsMember = {
    "kmsprofile", "KmsProfileIndex", kProfiles, "DEBUG: %s [%d]: Invalid Index for KmsProfile %s\n", KmsTable,
};

// Arguments, right and key: 0 with the index, else the answer.
CIM_STATUS Open(ProviderRecord* record, const char* path, const char* propertyName, bool argumentsPresent,
                uint32_t rights, uint8_t* index)
{
    // The callers fold their own tests into argumentsPresent, so a null or zero-size output buffer
    // and a null value to write get the same answer as a missing path. The record is tested before
    // its authContext is read.
    if (!argumentsPresent || record == nullptr || record->authContext == nullptr || path == nullptr ||
        propertyName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The right is checked before the path is parsed, so a caller without it gets the rights
    // answer even when the path is bad as well.
    if (CIM_STATUS status = MeCheckRights(record, rights); status != CIM_OK) {
        return status;
    }
    if (CIM_STATUS status = MeKmsProfileGetId(path, index); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: ERROR: Invalid object path: %s\n", TRACE_FILE,
                        __LINE__, path);
        return status;
    }
    return CIM_OK;
}

}  // namespace

CIM_STATUS MeKmsProfileGetId(const char* path, uint8_t* index)
{
    CIM_STATUS status = MeKeyedGetIndex(kKmsMember, path, index);
    // The index is read for the trace only after success, since a refused path may leave it unset.
    if (status == CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  In MeKmsProfileGetId Index value = %d\n", TRACE_FILE,
                        __LINE__, *index);
    }
    return status;
}

CIM_STATUS MeKmsProfileGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                   uint16_t size, char* out)
{
    uint8_t index = 0;
    if (CIM_STATUS status = Open(record, path, propertyName, out != nullptr && size != 0, AUTH_READ, &index);
        status != CIM_OK) {
        return status;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(oemKMSProfileTable, propertyName);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    // A row without a getter means the property is known but cannot be read, which is kept apart
    // from an unknown name. The set operation answers CIM_FAILED for both cases.
    if (row->indexedGetter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // A value the Kiv did not give is a failed read, never an empty one.
    return row->indexedGetter(index, out, size) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MeKmsProfileSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                   const char* value)
{
    uint8_t index = 0;
    if (CIM_STATUS status = Open(record, path, propertyName, value != nullptr, AUTH_WRITE, &index);
        status != CIM_OK) {
        return status;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(oemKMSProfileTable, propertyName);
    if (row == nullptr || row->indexedSetter == nullptr) {
        return CIM_FAILED;
    }
    SyscoreStatus status = row->indexedSetter(index, value);
    // Only the bad-argument status is translated. Other accessor results go back with their own
    // value, unlike a read, which folds each failure into CIM_FAILED.
    return status == SYSCORE_BAD_ARGUMENT ? CIM_INVALID_PARAMETER : status;
}

CIM_STATUS MeKmsProfileInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                                    uint32_t, char*, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (record == nullptr || methodStatus == nullptr || methodName == nullptr || input == nullptr) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Parameters for TestConnectivity\n", TRACE_FILE,
                        __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    return MeCheckRights(record, AUTH_WRITE);
}
