// OEM_QARN_CSR, OEM_QARN_Certificate and OEM_QARN_PKSSH: the fields of the
// next certificate request, and the two classes of methods only (no
// properties). The request's accessors come with the certificate feature;
// until then every row answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kKeySize[] = {OEM_VALUEMAP("1024,2048"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kCountry[] = {OEM_MAXLEN("2"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemCsrClassProperties[] = {
    OEM_PROPERTY("KeySize", CIM_TYPE_UINT16, kKeySize),
    OEM_PROPERTY("CommonName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("OrgName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("OrgUnit", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("Locality", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("StateName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("CountryCode", CIM_TYPE_STRING, kCountry),
    OEM_PROPERTY("Email", CIM_TYPE_STRING, kText),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemCsrPropertyTable[] = {
    {"KeySize", ACCESSOR_NOT_BUILT(CsrGetKeySize), ACCESSOR_NOT_BUILT(CsrSetKeySize)},
    {"CommonName", ACCESSOR_NOT_BUILT(CsrGetCommonName), ACCESSOR_NOT_BUILT(CsrSetCommonName)},
    {"OrgName", ACCESSOR_NOT_BUILT(CsrGetOrgName), ACCESSOR_NOT_BUILT(CsrSetOrgName)},
    {"OrgUnit", ACCESSOR_NOT_BUILT(CsrGetOrgUnit), ACCESSOR_NOT_BUILT(CsrSetOrgUnit)},
    {"Locality", ACCESSOR_NOT_BUILT(CsrGetLocality), ACCESSOR_NOT_BUILT(CsrSetLocality)},
    {"StateName", ACCESSOR_NOT_BUILT(CsrGetStateName), ACCESSOR_NOT_BUILT(CsrSetStateName)},
    {"CountryCode", ACCESSOR_NOT_BUILT(CsrGetCountryCode), ACCESSOR_NOT_BUILT(CsrSetCountryCode)},
    {"Email", ACCESSOR_NOT_BUILT(CsrGetEmailAddress), ACCESSOR_NOT_BUILT(CsrSetEmailAddress)},
    {nullptr},
};

const ProviderPropertyEntry oemCertPropertyTable[] = {{nullptr}};
const ProviderPropertyEntry oemPKSSHPropertyTable[] = {{nullptr}};
