// The controller extension layer: the Kiv's own requests through the host
// IPMI library. Raw requests and readiness, the extended-configuration
// groups (chunked reads, masked writes, caches in the private data), the
// firmware middleware pass-through and the raw platform queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivext_users.h"
#include "kivipmi.h"

// ---- Readiness -----------------------------------------------------------------

enum KivReadyState : uint32_t {
    KIV_READY_PRESENT = 0x01,
    KIV_READY_IPMI = 0x02,
    KIV_READY_OTHER = 0x04,
    KIV_READY_EXTENSION = 0x08,
};

// Controller-type byte of the last successful readiness check (0 before).
extern uint16_t kivTypeCode;
// Responder address of the extended-configuration requests: 0x26 until a
// readiness check succeeds, 0x20 from then on.
extern uint32_t g_IpmiKivRSSA;

// The readiness check every extension operation begins with: the check's
// own failure, 8 when the Kiv is not in the ready state, else 0.
uint32_t KivExtCheckReady(KivIpmi* t);

// ---- Raw requests ------------------------------------------------------------------

// Network function bytes (netfn << 2, LUN 0).
enum : uint8_t {
    KIV_NETFN_CHASSIS = 0x00,
    KIV_NETFN_SENSOR = 0x10,
    KIV_NETFN_APP = 0x18,
    KIV_NETFN_OEM = 0xC0,
};

// Reply data byte n of a response block (after the completion code).
inline constexpr unsigned kKivReplyData = 3;
inline constexpr unsigned kKivRequestDataMax = HBRIDGE_COMMAND_DATA_LEN - 2;

struct KivRawResult {
    uint16_t delivered;          // the library's result
    HBRIDGECommandBlock response;
    bool answered() const { return delivered == 1 && response.driverStatus == 0 && response.responseStatus == 0; }
    uint8_t completion() const { return response.data[2]; }
    // The response holds reply data bytes 0 to n - 1.
    bool has(unsigned n) const { return response.responseLength >= kKivReplyData + n; }
    const uint8_t* reply() const { return response.data + kKivReplyData; }
};

// Sends one raw request: `data` (dataLength bytes, at most 38) after the
// network function and command, `responseLength` counted from the network
// function on. Traces a failure at level 16.
KivRawResult KivExtRawRequest(KivIpmiPrivateData* priv, uint8_t netfn, uint8_t command, const uint8_t* data,
                              uint8_t dataLength, uint8_t responseLength);

// ---- Extended configuration --------------------------------------------------------

// The Kiv maker's IANA enterprise number: the extended-configuration
// requests carry it, and the SEL decoder adds the maker's detail texts only
// for its records.
inline constexpr uint32_t IPMI_KIV_ENTERPRISE_NUMBER = 0x00564B;
// The same, least significant byte first, as the requests carry it.
inline constexpr uint8_t IPMI_KIV_IANA[3] = {static_cast<uint8_t>(IPMI_KIV_ENTERPRISE_NUMBER & 0xFF),
                                             static_cast<uint8_t>((IPMI_KIV_ENTERPRISE_NUMBER >> 8) & 0xFF),
                                             static_cast<uint8_t>((IPMI_KIV_ENTERPRISE_NUMBER >> 16) & 0xFF)};

inline constexpr uint8_t kKivExtNetFn = 0xB8;          // OEM/group network function 0x2E, LUN 0
inline constexpr uint16_t kKivExtFrameHeader = 5;       // u16 total length, header byte, u16 field mask
inline constexpr uint8_t kKivExtChunk = 16;
inline constexpr int kKivExtAttempts = 10;
inline constexpr uint32_t kKivExtRetryPauseMs = 5000;

// ---- Waits on the Kiv ----------------------------------------------------------------
// One operation on the Kiv (a group read or write, a pass-through command or
// file transfer) ends within one deadline, whatever its attempt counts would
// still allow. Past it the user is told "ERROR: The KIV did not answer in
// time." and the operation fails.
inline constexpr uint32_t kKivExtDeadlineMs = 10u * 60u * 1000u;

// The clock (milliseconds, wrapping at 2^32) and the pause of those waits;
// the operating system's by default, replaced by tests.
struct KivExtClock {
    uint32_t (*now)();
    uint32_t (*pause)(uint32_t milliseconds);
};
extern KivExtClock g_KivExtClock;

class KivExtDeadline {
public:
    explicit KivExtDeadline(uint32_t limitMs = kKivExtDeadlineMs);
    // Pauses `ms`, cut to what is left of the deadline. False when the
    // deadline has passed (the user has then been told): nothing more may
    // be asked of the Kiv in this operation.
    bool Pause(uint32_t ms);

private:
    uint32_t start_;
    uint32_t limit_;
    bool told_ = false;
};

uint32_t getKivExtCfgParam(KivIpmiPrivateData* priv, uint8_t token, uint8_t index, uint16_t maxLength,
                           uint16_t* delivered, uint8_t* out);
uint32_t setKivExtCfgParam(KivIpmiPrivateData* priv, uint8_t token, uint8_t index, uint8_t header,
                           uint16_t mask, uint16_t length, const uint8_t* record);

// One row of the token table.
struct KivExtCfgToken {
    uint8_t token;
    const char* group;
    uint8_t minIndex, maxIndex;
    uint32_t size;            // largest payload, size of the record in memory
};
const KivExtCfgToken* KivExtFindToken(uint8_t token);

// ---- Operations of the table ---------------------------------------------------------

extern "C" {

uint32_t getKivStatus(KivIpmi* t, uint32_t* state);
uint32_t getKivType(void);
uint32_t getSpecificKivType(void);

// Service records.
uint32_t getKivWebServerCfg(KivIpmi* t, KivWebServerCfg* out);
uint32_t setKivWebServerCfg(KivIpmi* t, uint16_t mask, const KivWebServerCfg* record);
uint32_t getKivTelnetCfg(KivIpmi* t, KivTelnetCfg* out);
uint32_t setKivTelnetCfg(KivIpmi* t, uint16_t mask, const KivTelnetCfg* record);
uint32_t getKivSshCfg(KivIpmi* t, KivSshCfg* out);
uint32_t setKivSshCfg(KivIpmi* t, uint16_t mask, const KivSshCfg* record);
uint32_t getKivSerialShell(KivIpmi* t, KivSerialShell* out);
uint32_t setKivSerialShell(KivIpmi* t, uint16_t mask, const KivSerialShell* record);
uint32_t getKivRemoteSysLogGroup(KivIpmi* t, KivRemoteSysLogGroup* out);
uint32_t setKivRemoteSysLogGroup(KivIpmi* t, uint16_t mask, const KivRemoteSysLogGroup* record);
uint32_t getKivEmailAlertCfg(KivIpmi* t, uint8_t alert, KivEmailAlertCfg* out);
uint32_t setKivEmailAlertCfg(KivIpmi* t, uint8_t alert, uint16_t mask, const KivEmailAlertCfg* record);
uint32_t getKivMisc(KivIpmi* t, KivMisc* out);
uint32_t setKivMisc(KivIpmi* t, uint16_t mask, const KivMisc* record);

// Network groups (slots 98 to 101, 106 to 113, 116 to 119).
uint32_t getKivIpv6Group(KivIpmi* t, KivIpv6Group* out);
uint32_t setKivIpv6Group(KivIpmi* t, uint8_t mask, const KivIpv6Group* record);
uint32_t getKivIPv6ExtGroup(KivIpmi* t, KivIPv6ExtGroup* out);
uint32_t setKivIPv6ExtGroup(KivIpmi* t, uint16_t mask, const KivIPv6ExtGroup* record);
uint32_t getKivIPv6URLGroup(KivIpmi* t, KivIPv6URLGroup* out);
uint32_t setKivIPv6URLGroup(KivIpmi* t, uint16_t mask, const KivIPv6URLGroup* record);
uint32_t getKivNicLinkSetGroup(KivIpmi* t, KivNicLinkSetGroup* out);
uint32_t setKivNicLinkSetGroup(KivIpmi* t, uint16_t mask, const KivNicLinkSetGroup* record);
uint32_t getKivNicTeamingGroup(KivIpmi* t, KivNicTeamingGroup* out);
uint32_t setKivNicTeamingGroup(KivIpmi* t, uint16_t mask, const KivNicTeamingGroup* record);
uint32_t getKivLanTuneGroup(KivIpmi* t, KivLanTuneGroup* out);
uint32_t setKivLanTuneGroup(KivIpmi* t, uint16_t mask, const KivLanTuneGroup* record);
uint32_t getKivSnmpGroup(KivIpmi* t, KivSnmpGroup* out);
uint32_t setKivSnmpGroup(KivIpmi* t, uint16_t mask, const KivSnmpGroup* record);
uint32_t getKivDnsDdnsGroup(KivIpmi* t, KivDnsDdnsGroup* out);
uint32_t setKivDnsDdnsGroup(KivIpmi* t, uint16_t mask, const KivDnsDdnsGroup* record);

// Out-of-band security (slots 164, 165) and the IPsec and IKE entries
// (slots 102 to 105; entries 1 to 16 and 1 to 4, each with its own cache).
uint32_t getKivOobSecurity(KivIpmi* t, KivOobSecurity* out);
uint32_t setKivOobSecurity(KivIpmi* t, uint16_t mask, const KivOobSecurity* record);
uint32_t getKivIPSecGroup(KivIpmi* t, uint8_t entry, KivIPSecGroup* out);
uint32_t setKivIPSecGroup(KivIpmi* t, uint8_t entry, uint16_t mask, const KivIPSecGroup* record);
uint32_t getKivIkeGroup(KivIpmi* t, uint8_t entry, KivIkeGroup* out);
uint32_t setKivIkeGroup(KivIpmi* t, uint8_t entry, uint16_t mask, const KivIkeGroup* record);

// Firmware middleware pass-through. The reply and file buffers come with
// their capacity: an answer that does not fit (with its terminating NUL) is
// refused with 5; a text or file longer than 65535 bytes with 10.
uint32_t KcsPtKivCheckMw(KivIpmi* t, uint32_t* absent);
uint32_t KcsPtKivProcessCmd(KivIpmi* t, const char* command, char* reply, uint32_t replySize);
uint32_t KcsPtKivTransferFile(KivIpmi* t, const uint8_t* data, uint8_t fileType, uint32_t length);
uint32_t KcsPtKivReceiveFile(KivIpmi* t, uint8_t* buffer, uint8_t fileType, uint32_t bufferSize);
uint32_t KcsPtSetDebug(void);

// Raw platform queries: slots 292 to 295, 297, 298, and direct calls.
uint32_t getKivSensorRedundancyPolicy(KivIpmi* t, uint32_t unit, uint8_t* policy);
uint32_t setKivSensorRedundancyPolicy(KivIpmi* t, uint32_t unit, uint8_t policy);
uint32_t getKivSensorRedundancyCap(KivIpmi* t, uint32_t unit, uint8_t* capabilities);
uint32_t getKivSensorRedundancyStatus(KivIpmi* t, uint32_t unit, uint8_t* state);
uint32_t getNicSelection(KivIpmi* t, uint8_t* selection);
uint32_t getLOMStatus(KivIpmi* t, uint8_t* selectorAndAnswer);
uint32_t getBootFlags(KivIpmi* t, uint8_t* flags5);
uint32_t setBootFlags(KivIpmi* t, const uint8_t* flags5);
uint32_t setBootFlagsClearOverride(KivIpmi* t, uint8_t value);
uint32_t getChassisAssignedMACAddress(KivIpmi* t, uint8_t* mac6);
// The list needs the count rounded up to 16 bytes (at most 256); a count
// that does not fit `listSize` is refused with 5.
uint32_t getMacAddress(KivIpmi* t, uint8_t* count, uint8_t* list, uint32_t listSize);

}  // extern "C"

// ---- Token 0x20: its own reply and request layouts ----------------------------------

// The reply payload (n bytes) into a record: 0, or 13 when a length runs past
// its field or the bytes, or the bytes end inside a field. An empty payload
// is an all-zero record.
uint32_t KivExtDecodeIPv6Ext(const uint8_t* wire, size_t n, KivIPv6ExtGroup* record);
// The request payload of a masked write into out (at least
// kKivIPv6ExtWriteMax bytes): 0 with its length, or 10 when a masked text is
// longer than 40 characters.
inline constexpr size_t kKivIPv6ExtWriteMax = 176;
uint32_t KivExtEncodeIPv6Ext(const KivIPv6ExtGroup* record, uint16_t mask, uint8_t* out, size_t* length);

// Middleware file types.
enum : uint8_t {
    KCSPT_FILE_CERTIFICATE = 0,
    KCSPT_FILE_KEYTAB = 1,
    KCSPT_FILE_PRIVATE_KEY = 2,
    KCSPT_FILE_SSH_KEY = 5,
    KCSPT_FILE_CSR = 6,
};
