// OEM_QARN_ActiveDirectory: directory logins, the directory service and
// server-lookup groups.
#include "ad.h"
#include "oem_rows.h"

namespace {

// One list serves all the text properties that have a length limit, so changing 254 here changes
// it for names, domains and server addresses alike. The end marker has to stay last in each of
// these lists.
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};
// Timeout is declared with a range of 15 to 300.
constexpr QualifierEntry kTimeout[] = {OEM_MIN("15"), OEM_MAX("300"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kType[] = {OEM_MIN("1"), OEM_MAX("2"), OEM_END_QUALIFIERS};

}  // namespace

// Each row gives a property's name, its CIM type and its qualifier list. Booleans carry no
// qualifiers, and the two lookup domain names, ADDSrvLookUpDomainName and GSrvRootDomainName, are
// strings without a declared length limit. The end row closes the array, so new properties go
// above it.
const ClassPropertyEntry oemAdClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("KivName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("Timeout", CIM_TYPE_UINT32, kTimeout),
    OEM_PROPERTY("KivDomain", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("Type", CIM_TYPE_UINT32, kType),
    OEM_PROPERTY("DomainController1", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("GlobalCatalog1", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("DomainController2", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("GlobalCatalog2", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("DomainController3", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("GlobalCatalog3", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("CertValidEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("SSOEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("ADDSrvLookUpEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("ADDSrvLookUpUserDomain", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("ADDSrvLookUpDomainName", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("GSrvLookUpEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("GSrvRootDomainName", CIM_TYPE_STRING, nullptr),
    OEM_END_PROPERTIES,
};

// Each row ties a property name to its getter and then its setter. The same 18 names appear in the
// class table above but in another order: DomainController2 is the eighth row there and the
// seventh here, so rows correspond by name and not by position. A property added to one table
// needs a row with the same spelling in the other. The row with a null name marks the end.
const ProviderPropertyEntry oemAdPropertyTable[] = {
    {"Enabled", AdEnabled, AdEnable},
    {"KivName", AdGetKivName, AdSetKivName},
    {"Timeout", AdGetTimeout, AdSetTimeout},
    {"KivDomain", AdGetKivDomain, AdSetKivDomain},
    {"Type", AdGetType, AdSetType},
    {"DomainController1", AdGetDcFilter1, AdSetDcFilter1},
    {"DomainController2", AdGetDcFilter2, AdSetDcFilter2},
    {"DomainController3", AdGetDcFilter3, AdSetDcFilter3},
    {"GlobalCatalog1", AdGetGcFilter1, AdSetGcFilter1},
    {"GlobalCatalog2", AdGetGcFilter2, AdSetGcFilter2},
    {"GlobalCatalog3", AdGetGcFilter3, AdSetGcFilter3},
    {"CertValidEnabled", AdCertValidationEnabled, AdCertValidationEnable},
    {"SSOEnabled", AdSSOEnabled, AdSSOEnable},
    {"ADDSrvLookUpEnabled", AdLookUpEnabled, AdLookUpEnable},
    {"ADDSrvLookUpUserDomain", AdUserDomainLookUpEnabled, AdUserDomainLookUpEnable},
    {"ADDSrvLookUpDomainName", AdGetLookUpDomainName, AdSetLookUpDomainName},
    {"GSrvLookUpEnabled", AdGlbLookUpEnabled, AdGlbLookUpEnable},
    {"GSrvRootDomainName", AdGetRootDomainName, AdSetRootDomainName},
    {nullptr},
};
