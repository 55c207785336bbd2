// The controller's own records (information, firmware update and its
// progress, time zone), its log caches and their share of the private data,
// and the operations of the controller, action and log slots.
#pragma once

#include <cstddef>
#include <cstdint>

struct KivIpmi;
struct KivIpmiPrivateData;

#pragma pack(push, 1)

// Token 0x0F, read only, text-bearing.
struct KivInfo {
    uint8_t nameLen;
    char name[32];
    uint8_t descriptionLen;
    char description[256];
    uint8_t typeLen;
    char type[10];
    uint8_t productInfoLen;
    char productInfo[64];
    uint8_t hardwareVersionLen;
    char hardwareVersion[10];
};

// Token 0x10, text-bearing.
struct KivFwUpdate {
    uint8_t versionLen;
    char version[17];
    uint8_t buildLen;
    char build[32];
    uint8_t tftpEnabled;
    uint32_t setting;         // read or written by no accessor of this system
    uint8_t tftpPathLen;
    char tftpPath[256];
    uint8_t lastUpdateLen;
    char lastUpdate[32];
    uint8_t tftpAddressLen;
    char tftpAddress[40];
};

// Token 0xF1 read: the update's progress.
struct KivFwUpdateStatus {
    uint32_t state;           // 0x40060001 to 0x4006000C
    uint32_t done;
    uint32_t total;
    uint32_t reserved;
};

// Token 0x19, fixed.
struct KivTimeZoneGroup {
    int32_t offset;           // minutes
    uint8_t daylightOffset;
};

#pragma pack(pop)

static_assert(sizeof(KivInfo) == 377);
static_assert(__builtin_offsetof(KivInfo, descriptionLen) == 33);
static_assert(__builtin_offsetof(KivInfo, productInfoLen) == 301);
static_assert(sizeof(KivFwUpdate) == 387);
static_assert(__builtin_offsetof(KivFwUpdate, tftpEnabled) == 51);
static_assert(__builtin_offsetof(KivFwUpdate, tftpPathLen) == 56);
static_assert(__builtin_offsetof(KivFwUpdate, tftpAddressLen) == 346);
static_assert(sizeof(KivFwUpdateStatus) == 16);
static_assert(sizeof(KivTimeZoneGroup) == 5);

// ---- Log caches ------------------------------------------------------------------

inline constexpr unsigned kKivLogRecords = 2730;
inline constexpr unsigned kKivLogRecordSize = 1024;
inline constexpr unsigned kKivLogLineMax = 255;        // characters of a line kept in its record
inline constexpr size_t kKivLogBlockSize = 2 + size_t{kKivLogRecords} * kKivLogRecordSize;
inline constexpr uint32_t kKivLogTextMax = 65535;
// A log read that fails is tried again after a one-second pause, at most
// this many times (ten minutes).
inline constexpr unsigned kKivLogRetries = 600;

// Log types of the cache operations (the token 0x15 index of each log).
enum : uint8_t {
    KIV_LOG_KIVLOG = 1,
    KIV_LOG_TRACELOG = 3,
};

struct KivLogCache {
    uint32_t loaded;
    uint16_t count;
    uint8_t records[kKivLogRecords][kKivLogRecordSize];
};

// The controller records' share of the extension layer's private data.
struct KivCtlPrivateData {
    uint32_t infoValid;
    KivInfo info;
    uint32_t fwUpdateValid;
    KivFwUpdate fwUpdate;
    uint32_t timeZoneValid;
    KivTimeZoneGroup timeZone;
    KivLogCache kivlog;
    KivLogCache tracelog;
};

// Splits a log text of n bytes into the cache's records (Part of the log
// load, also the fuzz target's entry): line k into record k with its
// newline, at most 255 characters, then a NUL. The first empty line ends
// the log. Lines past the cache's room are left out and counted in
// *leftOut. The cache's loaded flag is not touched.
void KivExtSplitLog(const uint8_t* text, size_t n, KivLogCache* cache, uint32_t* leftOut);

uint32_t loadLogCache(KivIpmiPrivateData* priv, uint8_t type);
uint32_t clearLogCache(KivIpmiPrivateData* priv, uint8_t type);

extern "C" {

// Controller information, firmware update and time (slots 152 to 155, 162,
// 163, 167, 199, 200).
uint32_t getKivInfo(KivIpmi* t, KivInfo* out);
uint32_t getKivPostResult(KivIpmi* t, uint8_t* buffer251);
uint32_t setKivFwUpdate(KivIpmi* t, uint16_t mask, const KivFwUpdate* record);
uint32_t getKivFwUpdate(KivIpmi* t, KivFwUpdate* out);
uint32_t setKivTimeZoneGroup(KivIpmi* t, uint16_t mask, const KivTimeZoneGroup* record);
uint32_t getKivTimeZoneGroup(KivIpmi* t, KivTimeZoneGroup* out);
// buffer: at least 65538 bytes; u16 length, the text, a NUL.
uint32_t getKivCoredump(KivIpmi* t, uint8_t* buffer);
uint32_t getKivFwUpdateStatus(KivIpmi* t, KivFwUpdateStatus* out);
uint32_t getKivFwUpdateRollback(KivIpmi* t, const uint8_t* request);
uint32_t getKivInitStatus(KivIpmi* t, uint32_t* out);

// Actions: one code written to token 0x14.
uint32_t kivHardReset(KivIpmi* t);
uint32_t kivSoftReset(KivIpmi* t);
uint32_t kivGracefulReset(KivIpmi* t);
uint32_t kivResetCfgToDefault(KivIpmi* t);
uint32_t kivClearKivlog(KivIpmi* t);
uint32_t kivClearCoredump(KivIpmi* t);
uint32_t kivStartFwupdatePhase1(KivIpmi* t);
uint32_t kivStartFwUpdatePhase2(KivIpmi* t);
uint32_t kivTestEmailAlert(KivIpmi* t, uint8_t alert);
uint32_t kivGenerateCsr(KivIpmi* t);
uint32_t kivClrAsrScreen(KivIpmi* t);
uint32_t kivVmDisconnect(KivIpmi* t);
uint32_t kivStartTftpFwUpdate(KivIpmi* t);
uint32_t kivResetVmkeySize(KivIpmi* t);

// Log caches (slots 168 to 173). Records are numbered from 1; a record is
// kKivLogRecordSize bytes; the whole log is kKivLogBlockSize bytes (count first).
uint32_t getKivlogRecordCount(KivIpmi* t, uint16_t* count);
uint32_t getKivlogRecord(KivIpmi* t, uint16_t number, uint8_t* record);
uint32_t getKivlog(KivIpmi* t, uint8_t* block);
uint32_t getKivTracelogRecordCount(KivIpmi* t, uint16_t* count);
uint32_t getKivTracelogRecord(KivIpmi* t, uint16_t number, uint8_t* record);
uint32_t getKivTracelog(KivIpmi* t, uint8_t* block);

}  // extern "C"
