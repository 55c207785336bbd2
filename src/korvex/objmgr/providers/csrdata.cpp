// OEM_QARN_CSRData: the certificate-request data 1 and 2, and its validator.
// GetInstance and ModifyInstance are the base provider's.
#include <cstring>

#include "keyed.h"
#include "oem_catalogue.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {
// Serves reads, writes and checks of certificate-request data held under an index. The member
// record describes the class to the shared keyed functions, which receive the object path; reads
// are left to them entirely, while writes use them to obtain the index and table row and then call
// that row's setter. Validation is separate: the setter path here does not call it.
const ProviderPropertyEntry* Table() { return oemCsrDataPropertyTable; }
}  // namespace

const MeKeyedMember meCsrDataMember = {"csrdata", "cfgKivSecCsrIndex", 2,
                                       "DEBUG: %s [%d]: Invalid PSU Sensor ID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeCSRDataGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                char* out)
{
    // This test only guards the trace line. A call that fails it still goes on to
    // MeKeyedGetProperty, which decides the answer.
    if (record != nullptr && record->authContext != nullptr && path != nullptr && propertyName != nullptr &&
        out != nullptr && size != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: objectPath=%s\n", TRACE_FILE, __LINE__, path);
    }
    return MeKeyedGetProperty(meCsrDataMember, record, path, propertyName, size, out);
}

CIM_STATUS MeCSRDataSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value)
{
    uint8_t index = 0;
    const ProviderPropertyEntry* row = nullptr;
    // Opening comes first because it fills index and row, and it is asked for the write right, so
    // a refused call never reaches a setter.
    if (CIM_STATUS status = MeKeyedOpenProperty(meCsrDataMember, record, path, propertyName, value != nullptr,
                                                AUTH_WRITE, &index, &row);
        status != CIM_OK) {
        return status;
    }
    // A row without an indexed setter cannot be written through this path and answers CIM_FAILED.
    if (row == nullptr || row->indexedSetter == nullptr) {
        return CIM_FAILED;
    }
    // The setter's own status reaches the caller; its "bad argument" is 4.
    SyscoreStatus status = row->indexedSetter(index, value);
    return status == SYSCORE_BAD_ARGUMENT ? CIM_INVALID_PARAMETER : status;
}

CIM_STATUS MeCsrDataPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                     const char* value, const ProviderPropertyEntry*)
{
    // Looser than the rules for OEM_QARN_CSR: a one-letter country code passes, and an e-mail
    // needs only an '@' somewhere. cfgKivSecCsrIndex is not listed, so it is refused with
    // CIM_INVALID_PARAMETER.
    static constexpr MeCsrSubjectRules kRules = {
        "csrdata", "OEM_QARN_CSRData",
        {"cfgKivSecCsrKeySize", "cfgKivSecCsrCommonName", "cfgKivSecCsrOrgName", "cfgKivSecCsrOrgUnit",
         "cfgKivSecCsrLocality", "cfgKivSecCsrStateName"},
        "cfgKivSecCsrCountryCode", 1, "cfgKivSecCsrEmail", false};
    return MeCsrSubjectValidate(kRules, className, propertyName, value);
}
