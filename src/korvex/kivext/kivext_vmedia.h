// The console-redirection, configuration-disable and console-disable
// records (tokens 0x0D, 0x1D, 0x1E, fixed), the virtual-media and share
// records (tokens 0x0E and 0x27, text-bearing), their caches in the private
// data and the operations of their slots.
#pragma once

#include <cstddef>
#include <cstdint>

struct KivIpmi;

#pragma pack(push, 1)

// Token 0x0D, fixed.
struct KivCrCfg {
    uint8_t enabled;            // 0x01
    uint8_t maxSessions;        // 0x02
    uint8_t activeSessions;     // 0x04, read only here
    uint16_t kmPort;            // 0x08
    uint8_t encryptionEnabled;  // 0x10
    uint8_t asrEnabled;         // 0x20, the last-crash screen
    uint16_t videoPort;         // 0x40
    uint8_t localServerVideo;   // 0x80
    uint8_t ieUsesJava;         // 0x100
    uint8_t accessPrivilege;    // 0x200
};

// Token 0x1D, fixed.
struct KivLocalCfgDisable {
    uint8_t postConfigDisabled;   // 0x01, bbb_conf_Disable
    uint8_t localConfigDisabled;  // 0x02, local_cfg_disable
};

// Token 0x1E, fixed.
struct KivConsoleDisable {
    uint8_t localDisabled;  // 0x01, Local_disable
    uint8_t postDisabled;   // 0x02, Post_Disable
};

// Token 0x0E, text-bearing: 14 + path + file name bytes on the wire.
struct KivVmCfg {
    uint8_t attached;           // 0x01: 0, 1, or 2 kept as it is
    uint8_t maxSessions;        // 0x02
    uint8_t activeSessions;     // 0x04, read only here
    uint16_t port;              // 0x08
    uint8_t setting1;           // 0x10, read or written by no accessor of this system
    uint16_t sslPort;           // 0x20
    uint8_t imageType;          // 0x40
    uint8_t imagePathLen;       // 0x80
    char imagePath[256];
    uint8_t imageFileNameLen;   // 0x100
    char imageFileName[256];
    uint8_t bootOnce;           // 0x200
    uint8_t floppyEmulation;    // 0x400
    uint8_t setting2;           // 0x1000 (0x800 names no field), read or written by no accessor
};

// Token 0x27, text-bearing: 6 + user + password + share bytes on the wire.
// The password travels in the clear because the Kiv takes it so; it is
// never traced.
struct KivVMediaSharingGroup {
    uint8_t enabled;            // 0x01
    uint8_t setting;            // 0x02, read or written by no accessor of this system
    uint8_t userNameLen;        // 0x04
    char userName[255];
    uint8_t passwordLen;        // 0x08
    char password[255];
    uint16_t shareNameLen;      // 0x10
    char shareName[512];
};

#pragma pack(pop)

static_assert(sizeof(KivCrCfg) == 12);
static_assert(__builtin_offsetof(KivCrCfg, asrEnabled) == 6);
static_assert(__builtin_offsetof(KivCrCfg, videoPort) == 7);
static_assert(__builtin_offsetof(KivCrCfg, accessPrivilege) == 11);
static_assert(sizeof(KivLocalCfgDisable) == 2);
static_assert(sizeof(KivConsoleDisable) == 2);
static_assert(sizeof(KivVmCfg) == 526);
static_assert(__builtin_offsetof(KivVmCfg, imagePathLen) == 9);
static_assert(__builtin_offsetof(KivVmCfg, imageFileNameLen) == 266);
static_assert(__builtin_offsetof(KivVmCfg, bootOnce) == 523);
static_assert(__builtin_offsetof(KivVmCfg, setting2) == 525);
static_assert(sizeof(KivVMediaSharingGroup) == 1028);
static_assert(__builtin_offsetof(KivVMediaSharingGroup, passwordLen) == 258);
static_assert(__builtin_offsetof(KivVMediaSharingGroup, shareNameLen) == 514);

inline constexpr uint16_t kKivVmSettingMask = 0x10;      // the byte whose failures keep their status
inline constexpr size_t kKivShareNameMax = 512;

// The caches of these groups in the extension layer's private data.
struct KivVmPrivateData {
    uint32_t crValid;
    KivCrCfg cr;
    uint32_t localCfgValid;       // one cache for both reads of token 0x1D
    KivLocalCfgDisable localCfg;
    uint32_t consoleValid;        // one cache for both reads of token 0x1E
    KivConsoleDisable console;
    uint32_t vmValid;
    KivVmCfg vm;
    uint32_t shareValid;
    KivVMediaSharingGroup share;
};

// The reply payload of tokens 0x0E and 0x27 (n bytes) into a record: 0, or
// 13 when a length runs past its field or the bytes, the bytes end inside a
// field or a text holds a control character. An empty payload is an
// all-zero record. The record is never written beyond its field.
uint32_t KivExtDecodeVmCfg(const uint8_t* wire, size_t n, KivVmCfg* record);
uint32_t KivExtDecodeVMediaSharing(const uint8_t* wire, size_t n, KivVMediaSharingGroup* record);

extern "C" {

// Slots 142 to 147 and 285 to 288.
uint32_t getKivCrCfg(KivIpmi* t, KivCrCfg* out);
uint32_t setKivCrCfg(KivIpmi* t, uint16_t mask, const KivCrCfg* record);
uint32_t KivGetKivPostConfigDisable(KivIpmi* t, KivLocalCfgDisable* out);
uint32_t KivSetKivPostConfigDisable(KivIpmi* t, uint16_t mask, const KivLocalCfgDisable* record);
uint32_t KivGetKivLocalConfigDisable(KivIpmi* t, KivLocalCfgDisable* out);
uint32_t KivSetKivLocalConfigDisable(KivIpmi* t, uint16_t mask, const KivLocalCfgDisable* record);
uint32_t KivGetKivPostConsRedDisable(KivIpmi* t, KivConsoleDisable* out);
uint32_t KivSetKivPostConsRedDisable(KivIpmi* t, uint16_t mask, const KivConsoleDisable* record);
uint32_t KivGetKivLocalConsredDisable(KivIpmi* t, KivConsoleDisable* out);
uint32_t KivSetKivLocalConsredDisable(KivIpmi* t, uint16_t mask, const KivConsoleDisable* record);

// Slots 148, 149, 279 and 280.
uint32_t getKivVmCfg(KivIpmi* t, KivVmCfg* out);
uint32_t setKivVmCfg(KivIpmi* t, uint16_t mask, const KivVmCfg* record);
uint32_t getKivVMediaSharingGroup(KivIpmi* t, KivVMediaSharingGroup* out);
uint32_t setKivVMediaSharingGroup(KivIpmi* t, uint16_t mask, const KivVMediaSharingGroup* record);

}  // extern "C"
