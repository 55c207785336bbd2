/*
 * Reads and writes certificate-request fields by building a korvex command line for one index and
 * one object name and passing it to the middleware helpers. The accessors generated by the macro
 * differ only in the object name; SetObject and GetObject do the work. CsrDataGetIndex alone
 * answers without a command.
 */
#include "csrdata.h"

#include "groupfield.h"

namespace {

// "korvex config -g cfgKivSecurityData -i %d -o OBJECT" and a quoted value;
// an empty value sends nothing.
SyscoreStatus SetObject(uint8_t index, const char* object, const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // An empty value counts as success but leaves the stored one as it is, so a field cannot be
    // cleared through these setters.
    if (value[0] == '\0') {
        return SYSCORE_OK;
    }
    char command[SYSCORE_MW_BUFFER_SIZE];
    if (!StrFormatBounded(command, sizeof command, "korvex config -g cfgKivSecurityData -i %d -o %s",
                          index, object)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The value is passed apart from the command and never goes through the format string above,
    // so a '%' in it is not taken as a conversion there.
    return SyscoreMwSetValue(command, value, true);
}

SyscoreStatus GetObject(uint8_t index, const char* object, char* out, uint16_t size)
{
    char command[SYSCORE_MW_BUFFER_SIZE];
    if (!StrFormatBounded(command, sizeof command,
                          "korvex getconfig -g cfgKivSecurityData -i %d -o %s", index, object)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreMwGetValue(command, out, size);
}

}  // namespace

// Both halves of a pair share one object name, which keeps a setter and its getter on the same
// field.
#define CSRDATA_ACCESSORS(Name, object)                                      \
    SyscoreStatus CsrDataSet##Name(uint8_t index, const char* value)         \
    {                                                                        \
        return SetObject(index, object, value);                              \
    }                                                                        \
    SyscoreStatus CsrDataGet##Name(uint8_t index, char* out, uint16_t size)  \
    {                                                                        \
        return GetObject(index, object, out, size);                          \
    }

CSRDATA_ACCESSORS(EmailAddress, "cfgKivSecCsrEmailAddr")
CSRDATA_ACCESSORS(CountryCode, "cfgKivSecCsrCountryCode")
CSRDATA_ACCESSORS(StateName, "cfgKivSecCsrStateName")
CSRDATA_ACCESSORS(Locality, "cfgKivSecCsrLocalityName")
CSRDATA_ACCESSORS(OrgUnit, "cfgKivSecCsrOrganizationUnit")
CSRDATA_ACCESSORS(OrgName, "cfgKivSecCsrOrganizationName")
CSRDATA_ACCESSORS(CommonName, "cfgKivSecCsrCommonName")
CSRDATA_ACCESSORS(KeySize, "cfgKivSecCsrKeySize")

SyscoreStatus CsrDataGetIndex(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The index is at most 255, three digits and a NUL, so eight bytes always suffice and the
    // result of the formatting need not be tested.
    char text[8];
    StrFormatBounded(text, sizeof text, "%d", index);
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}
