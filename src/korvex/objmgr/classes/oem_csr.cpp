// OEM_QARN_CSR, OEM_QARN_Certificate and OEM_QARN_PKSSH: the fields of the
// next certificate request, and the two classes of methods only (no
// properties).
#include "csr.h"
#include "oem_rows.h"

namespace {

// Names two exact sizes, so a value between them such as 1536 is not in the map.
constexpr QualifierEntry kKeySize[] = {OEM_VALUEMAP("1024,2048"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};
// Certificate requests carry the country as a two-letter code, hence the much shorter limit than
// for the other text fields.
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

// Each field has a plain getter and setter with no instance, as there is a single set of request
// fields.
const ProviderPropertyEntry oemCsrPropertyTable[] = {
    {"KeySize", CsrGetKeySize, CsrSetKeySize},
    {"CommonName", CsrGetCommonName, CsrSetCommonName},
    {"OrgName", CsrGetOrgName, CsrSetOrgName},
    {"OrgUnit", CsrGetOrgUnit, CsrSetOrgUnit},
    {"Locality", CsrGetLocality, CsrSetLocality},
    {"StateName", CsrGetStateName, CsrSetStateName},
    {"CountryCode", CsrGetCountryCode, CsrSetCountryCode},
    {"Email", CsrGetEmailAddress, CsrSetEmailAddress},
    {nullptr},
};

// The null name in the first row ends the table at once, so a reader finds no properties but still
// has a valid array to walk.
const ProviderPropertyEntry oemCertPropertyTable[] = {{nullptr}};
const ProviderPropertyEntry oemPKSSHPropertyTable[] = {{nullptr}};
