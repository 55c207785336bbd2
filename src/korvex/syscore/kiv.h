// Controller accessors (class OEM_QARN_KIV): its descriptive properties, the
// time zone, the controller clock, the last-crash screen flag, and the
// methods that reset it, test its alerts, read and delete its core dump and
// list and close its sessions.
#pragma once

#include <cstdint>

#include "syscore.h"

SyscoreStatus KivGetName(char* out, uint16_t size);
SyscoreStatus KivGetDescription(char* out, uint16_t size);
SyscoreStatus KivGetProductInfo(char* out, uint16_t size);
SyscoreStatus KivGetHardwareVersion(char* out, uint16_t size);
SyscoreStatus KivGetType(char* out, uint16_t size);
SyscoreStatus KivGetFirmwareVersion(char* out, uint16_t size);
SyscoreStatus KivGetFirmwareBuildVersion(char* out, uint16_t size);
SyscoreStatus KivGetFirmwareLastUpdate(char* out, uint16_t size);
// The controller's clock in seconds ("%u").
SyscoreStatus KivGetTime(char* out, uint16_t size);
SyscoreStatus KivGetTimezoneOffset(char* out, uint16_t size);
SyscoreStatus KivSetTimezoneOffset(const char* value);
SyscoreStatus KivGetDaylightSavingsOffset(char* out, uint16_t size);
// A decimal or "0x" number of 0 to 60 (the whole value is checked).
SyscoreStatus KivSetDaylightSavingsOffset(const char* value);
SyscoreStatus KivAsrEnabled(char* out, uint16_t size);
SyscoreStatus KivAsrEnable(const char* value);

// Methods.
SyscoreStatus KivReset();
SyscoreStatus KivResetConfiguration();
SyscoreStatus KivDeleteCoredump();
SyscoreStatus KivClearAsrScreen();
SyscoreStatus KivTestEmail(uint8_t alert);
SyscoreStatus KivTestTrap(uint8_t destination);
// The core dump's text into out[size] (size at least 65535).
SyscoreStatus KivGetCoredump(char* out, uint32_t size);
SyscoreStatus KivGetBuildLog();
SyscoreStatus KivGetProcessInfo();

// One row of the session list: six NUL-terminated texts.
constexpr uint32_t KIV_SESSION_FIELD = 41;
constexpr uint16_t KIV_SESSION_ROWS = 32;
struct KivSessionRow {
    char userName[KIV_SESSION_FIELD];
    char sessionType[KIV_SESSION_FIELD];
    char clientAddress[KIV_SESSION_FIELD];
    char loginTime[KIV_SESSION_FIELD];
    char mediaInUse[KIV_SESSION_FIELD];
    char sessionId[KIV_SESSION_FIELD];
};
static_assert(sizeof(KivSessionRow) == 246);

// Close modes of KivCloseSession.
enum : uint8_t {
    KIV_CLOSE_BY_ID = 1,
    KIV_CLOSE_BY_USER = 2,
    KIV_CLOSE_ALL = 3,
};
// How much of the Kiv's session list the rows show.
enum KivSessionListRest : uint8_t {
    KIV_SESSIONS_ALL,          // every session the Kiv listed
    KIV_SESSIONS_UNREADABLE,   // the list holds an entry that could not be read; the rows end before it
    KIV_SESSIONS_MORE,         // the Kiv listed more sessions than the 32 rows hold
};
// Rows for the sessions of `userName` ("*" or null: all) into rows[*count]
// (*count at least 32 on entry); `rest` (when given) says whether the rows
// show the whole list.
SyscoreStatus KivGetSessionInfo(const char* userName, KivSessionRow* rows, uint16_t* count,
                                KivSessionListRest* rest = nullptr);
// Mode 1: a decimal session id of 1 to 65534; 2: the user's sessions; 3:
// all. Anything else is refused with 2, nothing sent. *closeStatus gets the
// Kiv's answer word (0: closed).
SyscoreStatus KivCloseSession(uint8_t mode, const char* text, uint32_t* closeStatus);
