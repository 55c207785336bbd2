// Validator of the certificate signing request's subject (OEM_QARN_CSR).
#include <cctype>
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {

// Checks the subject fields of a certificate request against a rule table passed in by the caller.
// MeCsrPropertyValidate supplies the table for its class, and MeCsrSubjectValidate picks the rule
// by property name and returns the verdict. Values are judged only, not stored or changed. This
// helper serves the country code and accepts empty text; its cast matters because isalpha is
// undefined for negative char values.
bool Letters(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (isalpha(static_cast<unsigned char>(*c)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

CIM_STATUS MeCsrSubjectValidate(const MeCsrSubjectRules& rules, const char* className, const char* propertyName,
                                const char* value)
{
    // Null arguments answer CIM_FAILED, unlike a wrong class or a refused value, which answer
    // CIM_INVALID_PARAMETER.
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", rules.source, __LINE__);
        return CIM_FAILED;
    }
    if (strcmp(className, rules.className) != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: entering the validation\n", rules.source, __LINE__);
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", rules.source, __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    // Starting from refusal means a property that the rules do not name is rejected.
    CIM_STATUS status = CIM_INVALID_PARAMETER;
    // Names in this list accept any value. Each slot goes straight to strcmp, so none may be null.
    for (const char* name : rules.free) {
        if (strcmp(propertyName, name) == 0) {
            status = CIM_OK;
        }
    }
    const char* refusal = nullptr;
    if (strcmp(propertyName, rules.countryCode) == 0) {
        const size_t length = strlen(value);
        // Empty is allowed and clears the minimum. With countryMin 2, "US" passes while "U" and
        // "U1" fail; with countryMin 1, "U" passes too.
        const bool valid = length == 0 || (length >= rules.countryMin && length <= 2 && Letters(value));
        status = valid ? CIM_OK : CIM_INVALID_PARAMETER;
        refusal = "DEBUG: %s [%d]: Invalid Country Code = %s\n";
    } else if (strcmp(propertyName, rules.email) == 0) {
        // An empty address passes. Otherwise '@' is required, and the full address test runs only
        // where emailChecked is set.
        const bool valid = value[0] == '\0' || (strchr(value, '@') != nullptr &&
                                                 (!rules.emailChecked || StrIsValidEmailAddress(value) != 0));
        status = valid ? CIM_OK : CIM_INVALID_PARAMETER;
        refusal = "DEBUG: %s [%d]: Email ID = %s\n";
    }
    // refusal is set for good values too, so status decides here; an unnamed property has no
    // refusal text and is rejected without these lines.
    if (status != CIM_OK && refusal != nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", rules.source, __LINE__);
        TraceLogMessage(TRACE_LEVEL_DEBUG, refusal, rules.source, __LINE__, value);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Function Return Value = %d\n", rules.source, __LINE__,
                    status);
    return status;
}

CIM_STATUS MeCsrPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                 const char* value, const ProviderPropertyEntry*)
{
    static constexpr MeCsrSubjectRules kRules = {
        "csr", "OEM_QARN_CSR", {"KeySize", "CommonName", "OrgName", "OrgUnit", "Locality", "StateName"},
        "CountryCode", 2, "Email", true};
    return MeCsrSubjectValidate(kRules, className, propertyName, value);
}
