// OEM_QARN_CSRData: the certificate-request fields by instance, kept by the
// firmware's middleware.
#include "csrdata.h"
#include "oem_rows.h"

namespace {

// The index is a string of at most 32 characters, not a number. It is marked read and has no
// setter below, since it tells which instance is meant.
constexpr QualifierEntry kIndex[] = {OEM_READ, OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "32"),
                                     OEM_END_QUALIFIERS};
// These limits repeat the ones for OEM_QARN_CSR. The unnamed namespace keeps the names private to
// this file, so both files can use them, but a changed limit has to be edited in each.
constexpr QualifierEntry kKeySize[] = {OEM_VALUEMAP("1024,2048"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kCountry[] = {OEM_MAXLEN("2"), OEM_END_QUALIFIERS};

}  // namespace

// Property names carry the cfgKivSecCsr prefix, unlike those of OEM_QARN_CSR, and must be spelled
// the same in the accessor table below. The country code has its own limit of 2, while the other
// text fields share 254.
const ClassPropertyEntry oemCsrDataClassProperties[] = {
    OEM_PROPERTY("cfgKivSecCsrIndex", CIM_TYPE_STRING, kIndex),
    OEM_PROPERTY("cfgKivSecCsrKeySize", CIM_TYPE_UINT16, kKeySize),
    OEM_PROPERTY("cfgKivSecCsrCommonName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("cfgKivSecCsrOrgName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("cfgKivSecCsrOrgUnit", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("cfgKivSecCsrLocality", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("cfgKivSecCsrStateName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("cfgKivSecCsrCountryCode", CIM_TYPE_STRING, kCountry),
    OEM_PROPERTY("cfgKivSecCsrEmail", CIM_TYPE_STRING, kText),
    OEM_END_PROPERTIES,
};

// Indexed accessors: the instance first.
const ProviderPropertyEntry oemCsrDataPropertyTable[] = {
    {"cfgKivSecCsrIndex", nullptr, nullptr, CsrDataGetIndex, nullptr},
    {"cfgKivSecCsrKeySize", nullptr, nullptr, CsrDataGetKeySize, CsrDataSetKeySize},
    {"cfgKivSecCsrCommonName", nullptr, nullptr, CsrDataGetCommonName, CsrDataSetCommonName},
    {"cfgKivSecCsrOrgName", nullptr, nullptr, CsrDataGetOrgName, CsrDataSetOrgName},
    {"cfgKivSecCsrOrgUnit", nullptr, nullptr, CsrDataGetOrgUnit, CsrDataSetOrgUnit},
    {"cfgKivSecCsrLocality", nullptr, nullptr, CsrDataGetLocality, CsrDataSetLocality},
    {"cfgKivSecCsrStateName", nullptr, nullptr, CsrDataGetStateName, CsrDataSetStateName},
    {"cfgKivSecCsrCountryCode", nullptr, nullptr, CsrDataGetCountryCode, CsrDataSetCountryCode},
    {"cfgKivSecCsrEmail", nullptr, nullptr, CsrDataGetEmailAddress, CsrDataSetEmailAddress},
    {nullptr},
};
