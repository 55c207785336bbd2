// The records of the directory-login groups, the session list and the
// session close request, and their caches in the private data.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// Token 0x07: the directory service. Its wire form has its own shape
// (kivext_directory.cpp): the reserved text travels as its length only, and
// type and single sign-on share a four-byte block.
struct KivAdCfg {
    uint8_t enabled;
    uint32_t timeout;
    uint8_t reservedLen;
    char reserved[256];       // stays zero
    uint8_t kivDomainLen;
    char kivDomain[256];
    uint8_t kivNameLen;
    char kivName[256];
    uint8_t type;
    uint8_t ssoEnabled;
    uint8_t reserved778[3];   // zero after every read
    uint8_t dc1Len;
    char dc1[256];
    uint8_t dc2Len;
    char dc2[256];
    uint8_t dc3Len;
    char dc3[256];
    uint8_t gc1Len;
    char gc1[256];
    uint8_t gc2Len;
    char gc2[256];
    uint8_t gc3Len;
    char gc3[256];
    uint8_t certValidEnabled;
};

// Token 0x2D: directory server lookup. The lookup domain's length sits at
// position 2 and its text at the end; on the wire they travel together.
struct KivAdSrvLookUp {
    uint8_t lookUpEnabled;
    uint8_t lookUpUserDomain;
    uint8_t lookUpDomainLen;
    uint8_t globalLookUpEnabled;
    uint8_t rootDomainLen;
    char rootDomain[256];
    char lookUpDomain[256];
};

// Token 0x29: LDAP.
struct KivLDAPCfg {
    uint8_t enabled;
    uint16_t serverNameLen;
    char serverName[1025];
    uint16_t port;
    uint8_t baseDNLen;
    char baseDN[256];
    uint8_t userAttributeLen;
    char userAttribute[256];
    uint8_t groupAttributeLen;
    char groupAttribute[256];
    uint8_t groupAttrIsDN;
    uint8_t bindDNLen;
    char bindDN[256];
    uint8_t bindPasswordLen;  // the one secret of these records
    char bindPassword[256];
    uint16_t searchFilterLen;
    char searchFilter[1025];
    uint8_t certValidationEnabled;
};

// Token 0x2A, index = LDAP role group 1 to 5.
struct KivLDAPRoleGroupCfg {
    uint16_t dnLen;
    char dn[1025];
    uint32_t privilege;
};

// Token 0x1B, index = directory role group 1 to 5.
struct KivSsadCfg {
    uint8_t nameLen;
    char name[256];
    uint8_t domainLen;
    char domain[256];
    uint32_t privilege;
};

// Token 0x24, index = user domain 1 to 40.
struct KivUdCfg {
    uint8_t nameLen;
    char name[256];
};

// Token 0x25: smart-card logon.
struct KivSmartCardCfg {
    uint8_t sclEnabled;       // 0, 1 or 2
    uint8_t crlEnabled;
};

// One decoded entry of the session list (token 0x17).
struct KivSessionRecord {
    uint32_t type;
    uint32_t loginTime;       // seconds since 1970, UTC
    uint8_t ipv4[4];
    uint8_t mediaFlags;
    uint8_t userNameLen;
    char userName[257];       // NUL-terminated
    uint8_t addressLen;
    char address[40];         // NUL-terminated
    uint16_t sessionId;
};

// The close request (token 0x2E): mask bit 1 the id, bit 2 the name.
struct KivSessionClose {
    uint16_t sessionId;       // 0xFFFF closes every session
    uint8_t userNameLen;
    char userName[257];
};

#pragma pack(pop)

static_assert(sizeof(KivAdCfg) == 2324);
static_assert(__builtin_offsetof(KivAdCfg, kivDomainLen) == 262);
static_assert(__builtin_offsetof(KivAdCfg, kivNameLen) == 519);
static_assert(__builtin_offsetof(KivAdCfg, type) == 776);
static_assert(__builtin_offsetof(KivAdCfg, ssoEnabled) == 777);
static_assert(__builtin_offsetof(KivAdCfg, reserved778) == 778);
static_assert(__builtin_offsetof(KivAdCfg, dc1Len) == 781);
static_assert(__builtin_offsetof(KivAdCfg, gc3Len) == 2066);
static_assert(sizeof(KivAdSrvLookUp) == 517);
static_assert(__builtin_offsetof(KivAdSrvLookUp, lookUpDomain) == 261);
static_assert(sizeof(KivLDAPCfg) == 3344);
static_assert(__builtin_offsetof(KivLDAPCfg, port) == 1028);
static_assert(__builtin_offsetof(KivLDAPCfg, groupAttrIsDN) == 1801);
static_assert(__builtin_offsetof(KivLDAPCfg, bindPasswordLen) == 2059);
static_assert(__builtin_offsetof(KivLDAPCfg, searchFilterLen) == 2316);
static_assert(sizeof(KivLDAPRoleGroupCfg) == 1031);
static_assert(sizeof(KivSsadCfg) == 518);
static_assert(__builtin_offsetof(KivSsadCfg, privilege) == 514);
static_assert(sizeof(KivUdCfg) == 257);
static_assert(sizeof(KivSmartCardCfg) == 2);
static_assert(sizeof(KivSessionRecord) * 32 == 10048);
static_assert(sizeof(KivSessionClose) == 260);

inline constexpr unsigned kKivRoleGroups = 5;
inline constexpr unsigned kKivUserDomains = 40;
inline constexpr unsigned kKivSessionsMax = 32;

// The caches of the directory groups; entry 0 of the indexed ones unused.
struct KivExtDirectoryCaches {
    uint32_t adValid;
    KivAdCfg ad;
    uint32_t adLookUpValid;
    KivAdSrvLookUp adLookUp;
    uint32_t ldapValid;
    KivLDAPCfg ldap;
    uint32_t smartCardValid;
    KivSmartCardCfg smartCard;
    uint32_t ldapRoleValid[kKivRoleGroups + 1];
    KivLDAPRoleGroupCfg ldapRole[kKivRoleGroups + 1];
    uint32_t ssadValid[kKivRoleGroups + 1];
    KivSsadCfg ssad[kKivRoleGroups + 1];
    uint32_t udValid[kKivUserDomains + 1];
    KivUdCfg ud[kKivUserDomains + 1];
};
