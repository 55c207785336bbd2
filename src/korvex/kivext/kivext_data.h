// The controller extension layer's records and its share of the controller
// interface's private data: the group caches and state. The private data is
// allocated zeroed, so every cache starts invalid.
#pragma once

#include <cstdint>

#include "kivext_certs_data.h"
#include "kivext_users_data.h"

// ---- Group records as they cross the interface ----------------------------------
// Integers in the machine's order (little-endian here); a text field is its
// length followed by a fixed-capacity area, the rest of which stays zero.
#pragma pack(push, 1)

// Token 0x0C, fixed.
struct KivWebServerCfg {
    uint8_t enabled;
    uint8_t maxSessions;
    uint8_t activeSessions;   // read only in this system
    uint32_t idleTimeout;
    uint16_t httpPort;
    uint16_t httpsPort;
};

// Token 0x0B, fixed.
struct KivTelnetCfg {
    uint8_t enabled;
    uint8_t maxSessions;
    uint8_t activeSessions;   // read only in this system
    uint32_t idleTimeout;
    uint16_t port;
    uint8_t _7fBackspaceEnabled;   // the character 0x7F serves as backspace
};

// Token 0x0A, fixed.
struct KivSshCfg {
    uint8_t enabled;
    uint8_t maxSessions;
    uint8_t activeSessions;   // read only in this system
    uint32_t idleTimeout;
    uint16_t port;
};

// Token 0x11, text-bearing.
struct KivSerialShell {
    uint8_t enabled;
    uint8_t shellType;
    uint8_t redirectionEnabled;
    uint32_t idleTimeout;
    uint32_t baudRate;
    uint8_t authDisabled;
    uint8_t escapeKeyLen;
    char escapeKey[32];
    uint32_t historySize;
    uint8_t loginCommandLen;
    char loginCommand[129];
};

// Token 0x28, text-bearing, u16 text lengths.
struct KivRemoteSysLogGroup {
    uint8_t enabled;
    uint16_t port;
    uint16_t server1Len;
    char server1[512];
    uint16_t server2Len;
    char server2[512];
    uint16_t server3Len;
    char server3[512];
};

// Token 0x08, index = alert 1 to 4, text-bearing.
struct KivEmailAlertCfg {
    uint8_t enabled;
    uint8_t addressLen;
    char address[64];
    uint8_t messageLen;
    char message[32];
};

// Token 0x12, text-bearing.
struct KivMisc {
    uint8_t cliEnabled;
    uint32_t setting;         // read or written by no accessor of this system
    uint8_t cliMaxSessions;
    uint32_t cliIdleTimeout;
    uint8_t smtpServerLen;
    char smtpServer[256];
    uint8_t text2Len;         // read or written by no accessor of this system
    char text2[256];
    uint8_t LCdriveEnable;
};


// ---- Network groups ----------------------------------------------------------------

// Token 0x01, fixed: moved without interpreting any byte.
struct KivIpv6Group {
    uint8_t bytes[49];
};

// Token 0x02, fixed.
struct KivNicLinkSetGroup {
    uint8_t fullDuplex;
    uint8_t autoNegotiation;
    uint8_t speed100;         // 1 = 100 Mb/s, 0 = 10 Mb/s
    uint8_t mode;             // NIC selection mode 0..3
    uint8_t nicEnabled;
    uint8_t ipv4Enabled;
};

// Token 0x03, fixed.
struct KivLanTuneGroup {
    uint32_t tcpRetransmitMin;
    uint32_t tcpRetransmitMax;
    uint32_t tcpMsl;
    uint32_t mtu;
    uint32_t ipTtl;
    uint32_t reassTtl;
    uint32_t srttBase;
    uint32_t srttDefault;
    uint32_t ipSubnetsLocal;
};

// Token 0x05, text-bearing.
struct KivSnmpGroup {
    uint8_t enabled;
    uint8_t communityLen;
    char community[32];
    uint8_t setCommunityLen;
    char setCommunity[32];
};

// Token 0x06, text-bearing.
struct KivDnsDdnsGroup {
    uint8_t dhcpEnabled;
    uint8_t server1[4];
    uint8_t server2[4];
    uint8_t registerEnabled;
    uint8_t kivNameLen;
    char kivName[64];
    uint8_t domainNameDhcp;
    uint8_t domainNameLen;
    char domainName[256];     // more than its length byte can state
};

// Token 0x18, text-bearing.
struct KivNicTeamingGroup {
    uint8_t mode;             // 0..6
    uint8_t pollMode;         // 0..1
    uint32_t arpInterval;
    uint8_t arpTargetLen;
    char arpTarget[256];      // more than its length byte can state
    uint8_t lacpRate;
    uint32_t downDelay;
    uint32_t upDelay;
    uint32_t miiMon;
    uint8_t primary;
};

// Token 0x23, text-bearing.
struct KivIPv6URLGroup {
    uint8_t urlLen;
    char url[81];
};

// One of extended addresses 3 to 15 of token 0x20.
struct KivIPv6ExtAddress {
    uint8_t prefixLength;
    uint8_t addressLen;
    char address[40];
};

// Token 0x20, text-bearing; its read and write layouts differ (kivext_ipv6ext.cpp).
struct KivIPv6ExtGroup {
    uint8_t enabled;
    uint8_t addressLen;
    char address[40];
    uint8_t gatewayLen;
    char gateway[40];
    uint8_t prefixLen;
    uint8_t autoConfig;
    uint8_t linkLocalLen;     // read only
    char linkLocal[40];
    uint8_t ext2Len;          // read only
    char ext2[40];
    uint8_t autoDns;
    uint8_t dns1Len;
    char dns1[40];
    uint8_t dns2Len;
    char dns2[40];
    uint8_t reserved250;      // always zero
    uint8_t ext2PrefixLength;
    uint8_t linkLocalPrefixLength;
    uint8_t reserved253[12];  // always zero
    uint8_t reserved265;      // the reply's byte, not interpreted
    KivIPv6ExtAddress ext[13];   // extended addresses 3 to 15
};

// ---- Security and IPsec groups -------------------------------------------------------

// Token 0x13, fixed: the wire bytes are the record.
struct KivOobSecurity {
    uint8_t ipRangeEnabled;
    uint8_t ipRangeAddress[4];   // first octet first
    uint8_t ipRangeMask[4];
    uint8_t ipBlockEnabled;
    uint8_t ipBlockFailCount;
    uint32_t ipBlockFailWindow;
    uint32_t ipBlockPenaltyTime;
};

// Token 0x21, index = entry 1 to 16, text-bearing.
struct KivIPSecGroup {
    uint8_t filterPolicyNameLen;
    char filterPolicyName[20];
    uint8_t remoteAddressLen;
    char remoteAddress[40];
    uint8_t remotePrefix;
    uint16_t protocol;
    uint8_t protocolDirection;
    uint16_t localPort;
    uint8_t localPortDirection;
    uint16_t remotePort;
    uint8_t remotePortDirection;
    uint8_t transformGroup;
    uint32_t transformGroupSetting;
    uint8_t tunnelAddressLen;
    char tunnelAddress[40];
    uint8_t tunnelTransformGroup;
    uint32_t tunnelTransformGroupSetting;
};

// Token 0x22, index = entry 1 to 4, text-bearing.
struct KivIkeGroup {
    uint8_t filterPolicyNameLen;
    char filterPolicyName[20];
    uint8_t remoteAddressLen;
    char remoteAddress[40];
    uint8_t remotePrefix;
    uint16_t saLifetime;
    uint8_t pfsMode;
    uint8_t dhGroup;
    uint8_t authentication;
    uint8_t encryption;
    uint8_t hash;
};

#pragma pack(pop)

static_assert(sizeof(KivWebServerCfg) == 11);
static_assert(sizeof(KivTelnetCfg) == 10);
static_assert(sizeof(KivSshCfg) == 9);
static_assert(sizeof(KivSerialShell) == 179);
static_assert(__builtin_offsetof(KivSerialShell, escapeKeyLen) == 12);
static_assert(__builtin_offsetof(KivSerialShell, historySize) == 45);
static_assert(__builtin_offsetof(KivSerialShell, loginCommandLen) == 49);
static_assert(sizeof(KivRemoteSysLogGroup) == 1545);
static_assert(__builtin_offsetof(KivRemoteSysLogGroup, server2Len) == 517);
static_assert(__builtin_offsetof(KivRemoteSysLogGroup, server3Len) == 1031);
static_assert(sizeof(KivEmailAlertCfg) == 99);
static_assert(__builtin_offsetof(KivEmailAlertCfg, messageLen) == 66);
static_assert(sizeof(KivMisc) == 525);
static_assert(__builtin_offsetof(KivMisc, smtpServerLen) == 10);
static_assert(__builtin_offsetof(KivMisc, text2Len) == 267);
static_assert(__builtin_offsetof(KivMisc, LCdriveEnable) == 524);

static_assert(sizeof(KivIpv6Group) == 49);
static_assert(sizeof(KivNicLinkSetGroup) == 6);
static_assert(sizeof(KivLanTuneGroup) == 36);
static_assert(sizeof(KivSnmpGroup) == 67);
static_assert(__builtin_offsetof(KivSnmpGroup, setCommunityLen) == 34);
static_assert(sizeof(KivDnsDdnsGroup) == 333);
static_assert(__builtin_offsetof(KivDnsDdnsGroup, kivNameLen) == 10);
static_assert(__builtin_offsetof(KivDnsDdnsGroup, domainNameLen) == 76);
static_assert(sizeof(KivNicTeamingGroup) == 277);
static_assert(__builtin_offsetof(KivNicTeamingGroup, lacpRate) == 263);
static_assert(__builtin_offsetof(KivNicTeamingGroup, primary) == 276);
static_assert(sizeof(KivIPv6URLGroup) == 82);
static_assert(sizeof(KivIPv6ExtGroup) == 812);
static_assert(__builtin_offsetof(KivIPv6ExtGroup, autoDns) == 167);
static_assert(__builtin_offsetof(KivIPv6ExtGroup, reserved250) == 250);
static_assert(__builtin_offsetof(KivIPv6ExtGroup, reserved265) == 265);
static_assert(__builtin_offsetof(KivIPv6ExtGroup, ext) == 266);

static_assert(sizeof(KivOobSecurity) == 19);
static_assert(__builtin_offsetof(KivOobSecurity, ipBlockFailWindow) == 11);
static_assert(sizeof(KivIPSecGroup) == 123);
static_assert(__builtin_offsetof(KivIPSecGroup, remotePrefix) == 62);
static_assert(__builtin_offsetof(KivIPSecGroup, transformGroupSetting) == 73);
static_assert(__builtin_offsetof(KivIPSecGroup, tunnelAddressLen) == 77);
static_assert(__builtin_offsetof(KivIPSecGroup, tunnelTransformGroupSetting) == 119);
static_assert(sizeof(KivIkeGroup) == 70);
static_assert(__builtin_offsetof(KivIkeGroup, saLifetime) == 63);
static_assert(__builtin_offsetof(KivIkeGroup, hash) == 69);

// ---- Caches ----------------------------------------------------------------------

template <class Record>
struct KivExtCache {
    uint32_t valid;
    Record record;
};

inline constexpr unsigned kKivEmailAlerts = 4;
inline constexpr unsigned kKivIPSecEntries = 16;
inline constexpr unsigned kKivIkeEntries = 4;

#include "kivext_ctl.h"
#include "kivext_vmedia.h"

struct KivExtPrivateData {
    KivExtCache<KivWebServerCfg> webServer;
    KivExtCache<KivTelnetCfg> telnet;
    KivExtCache<KivSshCfg> ssh;
    KivExtCache<KivSerialShell> serialShell;
    KivExtCache<KivRemoteSysLogGroup> remoteSysLog;
    KivExtCache<KivMisc> misc;
    // One cache per alert, indexed by the alert number (entry 0 unused).
    uint32_t emailAlertValid[kKivEmailAlerts + 1];
    KivEmailAlertCfg emailAlert[kKivEmailAlerts + 1];
    KivExtCache<KivIpv6Group> ipv6;
    KivExtCache<KivNicLinkSetGroup> nicLinkSet;
    KivExtCache<KivLanTuneGroup> lanTune;
    KivExtCache<KivSnmpGroup> snmp;
    KivExtCache<KivDnsDdnsGroup> dnsDdns;
    KivExtCache<KivNicTeamingGroup> nicTeaming;
    KivExtCache<KivIPv6ExtGroup> ipv6Ext;
    KivExtCache<KivIPv6URLGroup> ipv6Url;
    KivExtCache<KivOobSecurity> oobSecurity;
    // One cache per IPsec and IKE entry, indexed by the entry number (entry 0 unused).
    uint32_t ipSecValid[kKivIPSecEntries + 1];
    KivIPSecGroup ipSec[kKivIPSecEntries + 1];
    uint32_t ikeValid[kKivIkeEntries + 1];
    KivIkeGroup ike[kKivIkeEntries + 1];
    KivExtDirectoryCaches directory;
    KivExtCertCaches certs;   // the CSR subject and the users' SSH keys
    KivCtlPrivateData ctl;  // controller records and log caches
    KivVmPrivateData vm;    // console, disable, virtual-media and share records
    uint32_t groupStatus;   // status byte of the last group that reports one; the last u32
};
