// Providers of the classes that exist several times (users, role groups,
// user domains, alerts, trap destinations, IPsec and IKE entries, power
// supplies, CSR data). An operation names its instance by one key=value
// pair in the object path; the key's value is the index handed to the
// indexed accessors of the member's provider property table.
#pragma once

#include <cstdint>

#include "omapi.h"

// What tells one member of the family from another.
struct MeKeyedMember {
    const char* source;          // the member's module, named in its traces
    const char* keyProperty;     // also the first row of its table
    uint8_t maxIndex;            // indices 1..maxIndex
    const char* badIndexTrace;   // "...%s [%d]...%s\n": module, line, path
    // The member's own table, read directly (not through the record). A
    // table that is null or has no row with an accessor makes its
    // properties answer 7 (not supported).
    const ProviderPropertyEntry* (*table)();
};

// Key parsing: exactly one key, named exactly as the member's key property,
// whose value is a decimal number 1..maxIndex read in full. 0; 4 for a bad
// or missing path or key; the object-path parser's own status otherwise.
CIM_STATUS MeKeyedGetIndex(const MeKeyedMember& member, const char* path, uint8_t* index);

// The whole text a decimal number within 1..max: digits only, no sign, no
// blank, no overflow. True with the number in *out.
bool MeKeyedReadIndex(const char* text, uint32_t max, uint32_t* out);

// The opening of a property operation: the arguments (`argumentsPresent`
// tells of the operation's own), the right, the key, and the member's row
// of that name (null for none). 0, or the status to return.
CIM_STATUS MeKeyedOpenProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                               const char* propertyName, bool argumentsPresent, uint32_t rights,
                               uint8_t* index, const ProviderPropertyEntry** row);

// The family's four operations over a member.
CIM_STATUS MeKeyedGetProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* propertyName, uint16_t size, char* out);
CIM_STATUS MeKeyedSetProperty(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* propertyName, const char* value);
CIM_STATUS MeKeyedGetInstance(const MeKeyedMember& member, ProviderRecord* record, const char* path,
                              const char* filter, ObjMgrInstance* instance);
// `rights` is the right the operation needs: write, or user administration
// for the user provider (which leaves a missing path to its SetProperty).
CIM_STATUS MeKeyedModifyInstance(const ProviderPropertyEntry* table, ProviderRecord* record,
                                 const char* path, const char* list, uint32_t rights);

// The list's part of ModifyInstance: every row of `table` named exactly by
// an entry of the list must have an indexed setter (else 1, nothing
// written); then each is set, in table order, through the record's
// SetProperty. `noneTaken` when no entry names a row; 4 for an entry that
// cannot be read; the first failing SetProperty's status.
CIM_STATUS MeKeyedSetListRows(const ProviderPropertyEntry* table, ProviderRecord* record, const char* path,
                              const char* list, CIM_STATUS noneTaken);

// The row of exactly that name in a table that may be null.
const ProviderPropertyEntry* MeKeyedFindRow(const ProviderPropertyEntry* table, const char* name);

// The four operations of a member's module, bound to its member record.
#define ME_KEYED_DEFINE_READERS(prefix, member)                                                      \
    CIM_STATUS prefix##GetProperty(ProviderRecord* record, const char* path, const char* propertyName, \
                                   uint16_t size, char* out)                                         \
    {                                                                                                \
        return MeKeyedGetProperty(member, record, path, propertyName, size, out);                    \
    }                                                                                                \
    CIM_STATUS prefix##GetInstance(ProviderRecord* record, const char* path, const char* filter,       \
                                   ObjMgrInstance* instance)                                         \
    {                                                                                                \
        return MeKeyedGetInstance(member, record, path, filter, instance);                           \
    }
#define ME_KEYED_DEFINE_WRITERS(prefix, member)                                                      \
    CIM_STATUS prefix##SetProperty(ProviderRecord* record, const char* path, const char* propertyName, \
                                   const char* value)                                                \
    {                                                                                                \
        return MeKeyedSetProperty(member, record, path, propertyName, value);                        \
    }                                                                                                \
    CIM_STATUS prefix##ModifyInstance(ProviderRecord* record, const char* path, const char* list)      \
    {                                                                                                \
        return MeKeyedModifyInstance(member.table(), record, path, list, AUTH_WRITE);                \
    }

// The members (one module each).
extern const MeKeyedMember meSsadMember;
extern const MeKeyedMember meLdapRoleMember;
extern const MeKeyedMember meUdMember;
extern const MeKeyedMember meAlertMember;
extern const MeKeyedMember mePetMember;
extern const MeKeyedMember mePetIpv6Member;
extern const MeKeyedMember meIpSecMember;
extern const MeKeyedMember meIkeMember;
extern const MeKeyedMember mePowerSupplyMember;
extern const MeKeyedMember meCsrDataMember;

#define ME_KEYED_OPERATIONS(prefix)                                                                  \
    CIM_STATUS prefix##GetProperty(ProviderRecord* record, const char* path, const char* propertyName, \
                                   uint16_t size, char* out);                                        \
    CIM_STATUS prefix##GetInstance(ProviderRecord* record, const char* path, const char* filter,       \
                                   ObjMgrInstance* instance);
#define ME_KEYED_WRITERS(prefix)                                                                     \
    CIM_STATUS prefix##SetProperty(ProviderRecord* record, const char* path, const char* propertyName, \
                                   const char* value);                                               \
    CIM_STATUS prefix##ModifyInstance(ProviderRecord* record, const char* path, const char* list);

ME_KEYED_OPERATIONS(MeSsad)
ME_KEYED_WRITERS(MeSsad)
ME_KEYED_OPERATIONS(MeLDAPRoleGroup)
ME_KEYED_WRITERS(MeLDAPRoleGroup)
ME_KEYED_OPERATIONS(MeUd)
ME_KEYED_WRITERS(MeUd)
ME_KEYED_OPERATIONS(MeAlert)
ME_KEYED_WRITERS(MeAlert)
ME_KEYED_OPERATIONS(MePet)
ME_KEYED_WRITERS(MePet)
ME_KEYED_OPERATIONS(MePetIpv6)
ME_KEYED_WRITERS(MePetIpv6)
ME_KEYED_OPERATIONS(MeIpSec)
ME_KEYED_WRITERS(MeIpSec)
ME_KEYED_OPERATIONS(MeIke)
ME_KEYED_WRITERS(MeIke)
ME_KEYED_OPERATIONS(MePowerSupply)
ME_KEYED_OPERATIONS(MeUser)
ME_KEYED_WRITERS(MeUser)
#undef ME_KEYED_OPERATIONS
#undef ME_KEYED_WRITERS

// CSR data: GetInstance and ModifyInstance are the base provider's.
CIM_STATUS MeCSRDataGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                uint16_t size, char* out);
CIM_STATUS MeCSRDataSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value);

// The user provider's own operations and helpers.
CIM_STATUS MeUserCreateInstance(ProviderRecord* record, const char* path);
CIM_STATUS MeUserDeleteInstance(ProviderRecord* record, const char* path);
CIM_STATUS MeUserGetUserId(const char* path, uint8_t* index);
CIM_STATUS MeUserGetKeyValue(const char* path, const char* keyName, char* out, uint16_t size);
// 11 when one of users 1 to 16 has exactly that name, 6 when none has, 1
// as soon as a name cannot be read.
CIM_STATUS MeUserDoesUserExist(const char* name);
