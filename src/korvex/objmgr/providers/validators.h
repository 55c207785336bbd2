// The providers' property validators: operation 0 of a class's record, run
// by the object manager's property validation after the type check and
// before the qualifiers. Each judges the caller's text as it stands (not
// yet normalised) and returns 0 or the status the client receives.
#pragma once

#include <cstddef>

#include "omapi.h"

#define ME_VALIDATOR(name)                                                                               \
    CIM_STATUS name(ProviderRecord* record, const char* className, const char* propertyName, const char* value, \
                    const ProviderPropertyEntry* table)

ME_VALIDATOR(MeCommonPropertyValidate);
ME_VALIDATOR(MeSerialPropertyValidate);
ME_VALIDATOR(MeIpmiLanPropertyValidate);
ME_VALIDATOR(MeLdapRolePropValidate);
ME_VALIDATOR(MeCsrPropertyValidate);
ME_VALIDATOR(MeCsrDataPropertyValidate);
ME_VALIDATOR(MeAlertPropertyValidate);
ME_VALIDATOR(MePetPropertyValidate);
ME_VALIDATOR(MeDnsPropertyValidate);
ME_VALIDATOR(MeNicPropertyValidate);
ME_VALIDATOR(MeNorbalSDPropertyValidate);
ME_VALIDATOR(MeIPv6PropertyValidate);
ME_VALIDATOR(MeADPropertyValidate);
ME_VALIDATOR(MeKmsProfilePropertyValidate);
ME_VALIDATOR(MeUserPropertyValidate);
ME_VALIDATOR(MeSensorRedundancyPropertyValidate);
// No record registers these three.
ME_VALIDATOR(MePetIpv6PropertyValidate);
ME_VALIDATOR(MeSmtpPropertyValidate);
ME_VALIDATOR(MeServerInfoPropertyValidate);
#undef ME_VALIDATOR

// The subject rules the two certificate-request classes share.
struct MeCsrSubjectRules {
    const char* source;          // the module named in the traces
    const char* className;
    const char* free[6];         // accepted as they are
    const char* countryCode;     // empty, or 1 (countryMin) or 2 letters
    size_t countryMin;
    const char* email;           // empty, or holding '@' ...
    bool emailChecked;           // ... and a valid address
};
CIM_STATUS MeCsrSubjectValidate(const MeCsrSubjectRules& rules, const char* className, const char* propertyName,
                                const char* value);

// 0 for a contiguous IPv4 mask short of all ones, else 4.
CIM_STATUS MeNicValidateSubnetMask(const char* value);

// The services whose ports must not collide, ended by a row whose class is
// null. A row without getter reads as failed.
struct ServicePortEntry {
    const char* className;
    const char* propertyName;
    SyscoreGetter getter;
};
extern const ServicePortEntry servicePortTable[];
