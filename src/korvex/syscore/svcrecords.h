// The service records of the controller extension layer (web server,
// telnet, SSH, serial shell, miscellaneous) in the memory form that its
// group operations take and fill, with those operations. The extension
// layer defines the operations and fills their slots; until its own header
// declares them, the accessors take the declarations from here.
#pragma once

#include <cstddef>
#include <cstdint>

struct KivIpmi;

#pragma pack(push, 1)
// Token 0x0C, fixed record.
struct KivWebServerCfg {
    uint8_t enabled;            // mask 0x01
    uint8_t maxSessions;        // 0x02
    uint8_t activeSessions;     // 0x04, read only
    uint32_t idleTimeout;       // 0x08
    uint16_t httpPort;          // 0x10
    uint16_t httpsPort;         // 0x20
};

// Token 0x0B, fixed record.
struct KivTelnetCfg {
    uint8_t enabled;            // 0x01
    uint8_t maxSessions;        // 0x02
    uint8_t activeSessions;     // 0x04, read only
    uint32_t idleTimeout;       // 0x08
    uint16_t port;              // 0x10
    uint8_t backspace7fEnabled; // 0x20
};

// Token 0x0A, fixed record.
struct KivSshCfg {
    uint8_t enabled;            // 0x01
    uint8_t maxSessions;        // 0x02
    uint8_t activeSessions;     // 0x04, read only
    uint32_t idleTimeout;       // 0x08
    uint16_t port;              // 0x10
};

// Token 0x11; texts are a length byte and the characters without NUL.
struct KivSerialShell {
    uint8_t enabled;            // 0x01
    uint8_t shellType;          // 0x02
    uint8_t redirectEnabled;    // 0x04
    uint32_t idleTimeout;       // 0x08
    uint32_t baudRate;          // 0x10
    uint8_t authDisabled;       // 0x20
    uint8_t escapeKeyLength;    // 0x40
    char escapeKey[32];
    uint32_t historySize;       // 0x80
    uint8_t loginCommandLength; // 0x100
    char loginCommand[129];
};

// Token 0x12.
struct KivMisc {
    uint8_t cliEnabled;         // 0x01
    uint32_t setting;           // 0x02, read and written by no accessor
    uint8_t cliMaxSessions;     // 0x04
    uint32_t cliIdleTimeout;    // 0x08
    uint8_t smtpServerLength;   // 0x10
    char smtpServer[256];
    uint8_t text2Length;        // 0x20, read and written by no accessor
    char text2[256];
    uint8_t localDriveEnabled;  // 0x40
};
#pragma pack(pop)

static_assert(sizeof(KivWebServerCfg) == 11 && offsetof(KivWebServerCfg, httpsPort) == 9);
static_assert(sizeof(KivTelnetCfg) == 10 && offsetof(KivTelnetCfg, backspace7fEnabled) == 9);
static_assert(sizeof(KivSshCfg) == 9 && offsetof(KivSshCfg, port) == 7);
static_assert(sizeof(KivSerialShell) == 179 && offsetof(KivSerialShell, escapeKeyLength) == 12 &&
              offsetof(KivSerialShell, historySize) == 45 &&
              offsetof(KivSerialShell, loginCommandLength) == 49);
static_assert(sizeof(KivMisc) == 525 && offsetof(KivMisc, smtpServerLength) == 10 &&
              offsetof(KivMisc, text2Length) == 267 && offsetof(KivMisc, localDriveEnabled) == 524);

extern "C" {

uint32_t setKivSshCfg(KivIpmi* t, uint16_t mask, const KivSshCfg* record);           // slot 136
uint32_t getKivSshCfg(KivIpmi* t, KivSshCfg* record);                                // 137
uint32_t setKivTelnetCfg(KivIpmi* t, uint16_t mask, const KivTelnetCfg* record);     // 138
uint32_t getKivTelnetCfg(KivIpmi* t, KivTelnetCfg* record);                          // 139
uint32_t setKivWebServerCfg(KivIpmi* t, uint16_t mask, const KivWebServerCfg* record);  // 140
uint32_t getKivWebServerCfg(KivIpmi* t, KivWebServerCfg* record);                    // 141
uint32_t setKivSerialShell(KivIpmi* t, uint16_t mask, const KivSerialShell* record); // 158
uint32_t getKivSerialShell(KivIpmi* t, KivSerialShell* record);                      // 159
uint32_t setKivMisc(KivIpmi* t, uint16_t mask, const KivMisc* record);               // 160
uint32_t getKivMisc(KivIpmi* t, KivMisc* record);                                    // 161

}  // extern "C"
