// The controller extension layer's records and its share of the controller
// interface's private data: the group caches and state. The private data is
// allocated zeroed, so every cache starts invalid.
#pragma once

#include <cstdint>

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

// ---- Caches ----------------------------------------------------------------------

template <class Record>
struct KivExtCache {
    uint32_t valid;
    Record record;
};

inline constexpr unsigned kKivEmailAlerts = 4;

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
    uint32_t groupStatus;   // status byte of the last group that reports one; the last u32
};
