// The host IPMI driver library "libhostbridge.so.8" as korvex uses it: the
// 54 entry points that the controller interface binds by name at run time,
// the raw request block and the status word of the typed calls.
//
// This header is the contract between the program side (which never links
// the library, it looks the names up with dlsym) and whatever library answers
// in its place. Conventions shared by every typed entry point:
//
//  - Most typed requests take a leading 0 ("reserved"), then the request
//    parameters, and last the constant 320 ("timeout"); the exceptions put a
//    channel, a slave address or an operation code first and say so below.
//  - A fetch returns a reply buffer owned by the library (or null) and reports
//    the HBRIDGEStatus through the status pointer; a send returns the status.
//  - Every reply buffer is released with HBRIDGEIFreeGeneric, whatever the
//    status; records of the SDR walk (HBRIDGEGetSDR) stay library-owned.
//  - Reply lengths: where a fetch takes a reply length, the reply holds
//    exactly that many bytes or the fetch fails (status 0x10CA, no reply);
//    the other fetches answer the fixed lengths HBRIDGE_*_LEN below, or carry
//    their own count (extended configuration, FRU area, SDR handle list).
//    A caller never reads a reply beyond the length it expects, and checks
//    every count a reply carries before it uses it.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Status word of a typed call.
typedef uint32_t HBRIDGEStatus;

enum {
    HBRIDGE_STATUS_OK = 0,
    HBRIDGE_STATUS_DRIVER_TIMEOUT = 3,
    HBRIDGE_STATUS_CC_FLAG = 0x1000,     // ORed with a non-zero completion code
    HBRIDGE_STATUS_CC_TIMEOUT = 0x10C3,
    HBRIDGE_STATUS_CC_NOT_PRESENT = 0x10CB,
    HBRIDGE_STATUS_CC_INVALID_FIELD = 0x10CC,
};

// The constant every typed call passes last.
enum { HBRIDGE_CALL_TIMEOUT = 320 };

// Fixed reply lengths of the fetches that take no length argument.
enum {
    HBRIDGE_DEVICE_ID_LEN = 15,
    HBRIDGE_WATCHDOG_LEN = 8,
    HBRIDGE_CHASSIS_STATUS_LEN = 4,
    HBRIDGE_USER_NAME_LEN = 16,
    HBRIDGE_USER_ACCESS_LEN = 4,
    HBRIDGE_PAYLOAD_ACCESS_LEN = 4,
    HBRIDGE_CHANNEL_INFO_LEN = 9,
    HBRIDGE_CHANNEL_ACCESS_LEN = 2,
    HBRIDGE_SENSOR_READING_LEN = 4,   // reading, status bits, state bits 7:0, state bits 14:8
    HBRIDGE_SEL_TIME_LEN = 4,         // u32 seconds since 1970, little-endian
    HBRIDGE_SEL_RECORD_LEN = 16,
    HBRIDGE_SDR_RECORD_LEN = 64,
    HBRIDGE_GUID_LEN = 16,
    HBRIDGE_PEF_CAPS_LEN = 3,
    HBRIDGE_KEY_LEN = 20,             // channel security key
    HBRIDGE_KEY_READ_LEN = 21,        // lock status byte, then the key
};

// SDR handle list (HBRIDGEGetSDRHandleList): a u32 count of handles,
// little-endian, then that many u16 record handles, little-endian.
enum { HBRIDGE_SDR_LIST_HEADER_LEN = 4 };

// Extended-configuration reply (HBRIDGEGetKIVExtendedConfigParameter): byte 0
// is the number n of frame bytes that follow (never more than were asked).

// FRU product info area (HBRIDGEReadFRUData): byte 1 is the area length in
// multiples of 8 bytes; the reply holds exactly that many bytes (at least 8).

// Raw request and response block of HBRIDGECommand. Multi-byte fields are in
// the machine's byte order. The same block may serve as request and response.
#define HBRIDGE_COMMAND_DATA_LEN 40   // network function, command, 38 data bytes
#define HBRIDGE_REQUEST_TYPE_RAW 11
#define HBRIDGE_RESPONDER_BMC 0x20

typedef struct HBRIDGECommandBlock {
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t driverStatus;      // out: 0 = transferred
    uint32_t responseStatus;    // out: 0 = answered
    uint32_t requestType;       // HBRIDGE_REQUEST_TYPE_RAW
    uint8_t responderAddress;   // HBRIDGE_RESPONDER_BMC
    uint8_t zero[3];
    uint32_t requestLength;     // bytes from data[0]: netfn, command, request data
    uint32_t responseLength;    // in: bytes expected from data[0] (netfn, command,
                                // completion code, reply data); out: bytes received
    uint8_t data[HBRIDGE_COMMAND_DATA_LEN];  // [0] netfn << 2 | LUN, [1] command,
                                             // request data / [2] completion code, reply data
} HBRIDGECommandBlock;

#ifdef __cplusplus
static_assert(sizeof(HBRIDGECommandBlock) == 72, "HBRIDGECommandBlock is 72 bytes");
static_assert(offsetof(HBRIDGECommandBlock, requestType) == 16, "request type at 16");
static_assert(offsetof(HBRIDGECommandBlock, responderAddress) == 20, "responder at 20");
static_assert(offsetof(HBRIDGECommandBlock, requestLength) == 24, "request length at 24");
static_assert(offsetof(HBRIDGECommandBlock, responseLength) == 28, "response length at 28");
static_assert(offsetof(HBRIDGECommandBlock, data) == 32, "data at 32");
extern "C" {
#endif

// ---- Memory and raw requests ------------------------------------------------

// Releases one reply buffer returned by a fetch. Null and unknown pointers
// are ignored.
void HBRIDGEIFreeGeneric(void* reply);

// Sends one raw request; returns 1 when it was delivered and the response
// block was filled (driver and response status then tell the outcome).
uint16_t HBRIDGECommand(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response);
// As HBRIDGECommand, retrying a time-out up to `retries` more times.
uint16_t HBRIDGECommandRetry(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response,
                             uint32_t retries);

// ---- Controller identity ----------------------------------------------------

// The BMC's slave address in the low byte.
uint32_t HBRIDGEGetBMCSlaveAddress(void);
// The IPMI version (BCD: bits 3:0 major, 7:4 minor) in the low byte.
uint32_t HBRIDGEGetIPMIVersion(void);
uint8_t* HBRIDGEGetDeviceID(uint8_t slaveAddress, uint8_t channel, HBRIDGEStatus* status,
                            uint32_t timeout);
uint8_t* HBRIDGEGetSystemGUID(uint8_t reserved, HBRIDGEStatus* status, uint32_t timeout);
uint8_t* HBRIDGEGetWatchdogTimer(uint8_t reserved, HBRIDGEStatus* status, uint32_t timeout);
uint8_t* HBRIDGEGetSensorReading(uint8_t slaveAddress, uint8_t channel, uint8_t sensor,
                                 HBRIDGEStatus* status, uint32_t timeout);
HBRIDGEStatus HBRIDGEResetToDefaultConfig(uint8_t reserved, uint32_t timeout);

// ---- Chassis and FRU ----------------------------------------------------------

HBRIDGEStatus HBRIDGEChassisControl(uint8_t reserved, uint8_t control, uint32_t timeout);
uint8_t* HBRIDGEGetChassisStatus(uint8_t reserved, HBRIDGEStatus* status, uint32_t timeout);
uint8_t* HBRIDGEReadFRUData(uint8_t slaveAddress, uint8_t channel, uint8_t fruDevice,
                            uint8_t areaType, uint8_t recordId, HBRIDGEStatus* status,
                            uint32_t timeout);

// ---- SDR and SEL caches -------------------------------------------------------

// Cache calls answer 0 when done.
uint32_t HBRIDGESDRCacheAttach(void);
uint32_t HBRIDGESDRCacheDetach(void);
uint8_t* HBRIDGEGetSDRHandleList(void);
// The record of a handle, owned by the attached cache (not to be freed).
uint8_t* HBRIDGEGetSDR(uint16_t recordHandle);
uint32_t HBRIDGEGetNumSDREntries(void);
// A copy of the record at a 0-based index, freed by the caller.
uint8_t* HBRIDGEGetSDRByIndex(uint16_t index);

uint32_t HBRIDGESELCacheAttach(void);
uint32_t HBRIDGESELCacheDetach(void);
uint32_t HBRIDGEGetNumSELEntries(void);
uint8_t* HBRIDGEGetSELEntryByIndex(uint16_t index);
HBRIDGEStatus HBRIDGESetSELTime(uint8_t reserved, uint32_t seconds, uint32_t timeout);
uint8_t* HBRIDGEGetSELTime(uint8_t reserved, HBRIDGEStatus* status, uint32_t timeout);
// operation 0xAA starts the erase. Returns 0 when the request was carried;
// the Kiv's answer is in *status.
uint32_t HBRIDGEClearSEL(uint8_t operation, HBRIDGEStatus* status);

// ---- Channels -----------------------------------------------------------------

uint8_t* HBRIDGEGetChannelInfo(uint8_t reserved, uint8_t channel, HBRIDGEStatus* status,
                               uint32_t timeout);
// accessType 0x40 reads the non-volatile, 0x80 the volatile settings.
uint8_t* HBRIDGEGetChannelAccessInfo(uint8_t reserved, uint8_t channel, uint8_t accessType,
                                     HBRIDGEStatus* status, uint32_t timeout);
HBRIDGEStatus HBRIDGESetChannelAccessInfo(uint8_t reserved, uint8_t channel, uint8_t accessByte,
                                          uint8_t privilegeByte, uint32_t timeout);
// Channel first. operation 1 sets the key (keyLength 20, reply released
// unread), 0 reads it (key null, keyLength 21 = the reply length: lock status
// byte, then the 20 key bytes).
uint8_t* HBRIDGESetChannelSecurityKeys(uint8_t channel, uint8_t operation, uint8_t keyId,
                                       const uint8_t* key, uint8_t keyLength,
                                       HBRIDGEStatus* status, uint32_t timeout);

// ---- Configuration parameters (reply: revision byte, then dataLength - 1 data bytes)

uint8_t* HBRIDGEGetLANConfigurationParameter(uint8_t reserved, uint8_t channel, uint8_t parameter,
                                             uint8_t setSelector, uint8_t blockSelector,
                                             HBRIDGEStatus* status, uint8_t replyLength,
                                             uint32_t timeout);
HBRIDGEStatus HBRIDGESetLANConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                  uint8_t parameter, const uint8_t* data,
                                                  uint8_t dataLength, uint32_t timeout);
uint8_t* HBRIDGEGetSerialConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                uint8_t parameter, uint8_t setSelector,
                                                uint8_t blockSelector, HBRIDGEStatus* status,
                                                uint8_t replyLength, uint32_t timeout);
HBRIDGEStatus HBRIDGESetSerialConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                     uint8_t parameter, const uint8_t* data,
                                                     uint8_t dataLength, uint32_t timeout);
uint8_t* HBRIDGEGetSOLConfigurationParameter(uint8_t reserved, uint8_t channel, uint8_t parameter,
                                             uint8_t setSelector, uint8_t blockSelector,
                                             HBRIDGEStatus* status, uint8_t replyLength,
                                             uint32_t timeout);
HBRIDGEStatus HBRIDGESetSOLConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                  uint8_t parameter, const uint8_t* data,
                                                  uint8_t dataLength, uint32_t timeout);
uint8_t* HBRIDGEGetOEMSOLConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                uint8_t parameter, uint8_t setSelector,
                                                uint8_t blockSelector, HBRIDGEStatus* status,
                                                uint8_t replyLength, uint32_t timeout);
HBRIDGEStatus HBRIDGESetOEMSOLConfigurationParameter(uint8_t reserved, uint8_t channel,
                                                     uint8_t parameter, const uint8_t* data,
                                                     uint8_t dataLength, uint32_t timeout);
uint8_t* HBRIDGEGetPEFConfiguration(uint8_t reserved, uint8_t parameter, uint8_t setSelector,
                                    uint8_t blockSelector, HBRIDGEStatus* status,
                                    uint8_t replyLength, uint32_t timeout);
HBRIDGEStatus HBRIDGESetPEFConfiguration(uint8_t reserved, uint8_t parameter, const uint8_t* data,
                                         uint8_t dataLength, uint32_t timeout);
uint8_t* HBRIDGEGetPEFCapabilities(uint8_t reserved, HBRIDGEStatus* status, uint32_t timeout);
// revisionOnly 0 fetches the data (reply: revision, then the parameter data).
uint8_t* HBRIDGEGetSystemInfoParameter(uint8_t reserved, uint8_t revisionOnly, uint8_t parameter,
                                       uint8_t setSelector, uint8_t blockSelector,
                                       uint8_t replyLength, HBRIDGEStatus* status,
                                       uint32_t timeout);
// data begins with the parameter's set selector where the parameter has one.
HBRIDGEStatus HBRIDGESetSystemInfoParameter(uint8_t reserved, uint8_t parameter,
                                            uint8_t dataLength, const uint8_t* data,
                                            uint32_t timeout);

// ---- Users and sessions -------------------------------------------------------

uint8_t* HBRIDGEGetUserName(uint8_t reserved, uint8_t userId, HBRIDGEStatus* status,
                            uint32_t timeout);
HBRIDGEStatus HBRIDGESetUserName(uint8_t reserved, uint8_t userId, const uint8_t* name16,
                                 uint32_t timeout);
// userIdByte bit 7 marks the 20-byte password form. operation 0 disable,
// 1 enable (no password), 2 set, 3 test.
HBRIDGEStatus HBRIDGESetUserPassword(uint8_t reserved, uint8_t userIdByte, uint8_t operation,
                                     uint8_t passwordLength, const uint8_t* password,
                                     uint32_t timeout);
uint8_t* HBRIDGEGetUserAccessInfo(uint8_t reserved, uint8_t channel, uint8_t userId,
                                  HBRIDGEStatus* status, uint32_t timeout);
// requestByte1: bit 7 change bits, 6 callback, 5 link auth, 4 IPMI messaging,
// 3:0 channel.
HBRIDGEStatus HBRIDGESetUserAccessInfo(uint8_t reserved, uint8_t requestByte1, uint8_t userId,
                                       uint8_t userLimits, uint32_t timeout);
// Channel first.
uint8_t* HBRIDGEGetUserPayloadAccessData(uint8_t channel, uint8_t userId, HBRIDGEStatus* status,
                                         uint32_t timeout);
// opUserId: bits 5:0 user, bits 7:6 operation (00 enable, 01 disable).
HBRIDGEStatus HBRIDGESetUserPayloadAccessData(uint8_t channel, uint8_t opUserId,
                                              const uint8_t* enables4, uint32_t timeout);
uint8_t* HBRIDGEGetSessionInfo(uint8_t reserved, uint8_t sessionIndex, uint8_t additionalLength,
                               const uint8_t* additionalData, HBRIDGEStatus* status,
                               uint8_t replyLength, uint32_t timeout);

// ---- Alerts -------------------------------------------------------------------

// Channel first; *out (one byte) is zeroed by the caller and not read.
HBRIDGEStatus HBRIDGEAlertImmediate(uint8_t channel, uint8_t destinationSelector,
                                    uint8_t stringSelector, uint8_t* out, uint32_t timeout);

// ---- Extended configuration of the Kiv ---------------------------------------

// Reply: byte 0 = n, then n frame bytes read at `offset`.
uint8_t* HBRIDGEGetKIVExtendedConfigParameter(uint8_t reserved, uint8_t responderAddress,
                                              uint8_t channel, uint8_t netFnLun,
                                              const uint8_t* iana3, uint8_t reservation,
                                              uint8_t token, uint8_t index, uint16_t offset,
                                              uint8_t bytesToRead, HBRIDGEStatus* status,
                                              uint32_t timeout);
HBRIDGEStatus HBRIDGESetKIVExtendedConfigParameter(uint8_t reserved, uint8_t channel,
                                                   uint8_t netFnLun, uint8_t responderAddress,
                                                   const uint8_t* iana3, uint8_t reservation,
                                                   uint8_t token, uint8_t index, uint16_t offset,
                                                   uint16_t frameLength, uint16_t* written,
                                                   uint8_t zero, const uint8_t* frame,
                                                   uint32_t timeout);

#ifdef __cplusplus
}  // extern "C"
#endif
