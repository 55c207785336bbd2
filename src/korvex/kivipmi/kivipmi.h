// The controller interface table KivIpmi: 304 slots through which the
// configuration accessors and the controller extension layer reach the Kiv,
// its private data, its status codes and texts, and the operations of the
// IPMI access layer.
//
// Calling a slot: KIVIPMI_OP(table, getNicIpAddr)(table, address). Every
// operation takes the table first (slot 303 takes nothing) and returns a
// KivIpmiStatus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivext_data.h"
#include "kivipmi_slots.h"
#include "tulo.h"

// ---- The table ----------------------------------------------------------------

using KivIpmiSlotFn = void (*)();

union KivIpmiSlot {
    KivIpmiSlotFn op;
    void* data;   // slot 289 only: the private data
};

struct KivIpmi {
    KivIpmiSlot slot[KIVIPMI_SLOT_COUNT];
};

static_assert(sizeof(KivIpmi) == 304 * sizeof(void*), "304 pointer-sized slots");

// The operation in a slot, as the type of the function of that name.
#define KIVIPMI_OP(table, name) \
    (reinterpret_cast<decltype(&::name)>((table)->slot[KIVIPMI_SLOT_##name].op))

inline constexpr size_t kKivIpmiCallerBlockSize = 80;

// Packed to 4 so that no padding follows the extension layer's last word.
#pragma pack(push, 4)
struct KivIpmiPrivateData {
    uint8_t* pCallerBlock;     // private copy of the caller's 80-byte block (opaque)
    TuloTable* pTulo;          // the bound host library
    uint32_t selCacheAttached;
    uint32_t sdrCacheAttached;
    uint32_t chanLoaded;       // 1 once loadChanNumbers has completed
    uint8_t lanChan;
    uint8_t serialChan;
    KivExtPrivateData ext;     // the extension layer's caches and state
};
#pragma pack(pop)

static_assert(offsetof(KivIpmiPrivateData, pTulo) == sizeof(void*), "pTulo is the second field");
static_assert(sizeof(KivIpmiPrivateData) ==
                  offsetof(KivIpmiPrivateData, ext) + offsetof(KivExtPrivateData, groupStatus) + 4,
              "the group status word is the last u32 of the private data");

inline KivIpmiPrivateData* KivIpmiPriv(const KivIpmi* table) {
    return table ? static_cast<KivIpmiPrivateData*>(table->slot[KIVIPMI_SLOT_pPrivateData].data) : nullptr;
}

// Process-wide copy of the private-data pointer, for callbacks that take no
// table (the decoder's SDR walk).
extern KivIpmiPrivateData* g_pPrivateData;

// The one table of local mode, defined and owned by the configuration layer:
// allocated by FwcoreInit, filled by KivIpmiInit, released at tear-down.
// The configuration accessors call its slots.
extern KivIpmi* g_pKivIpmi;

// ---- Status -------------------------------------------------------------------

enum KivIpmiStatus : uint32_t {
    KIVIPMI_SUCCESS = 0,
    KIVIPMI_INIT_FAILED = 1,
    KIVIPMI_NO_MEMORY = 2,
    KIVIPMI_LIBRARY_FAILED = 3,
    KIVIPMI_INVALID_PARAMETER = 4,
    KIVIPMI_BUFFER_TOO_SMALL = 5,
    KIVIPMI_KIV_NOT_PRESENT = 6,
    KIVIPMI_IPMI_NOT_READY = 7,
    KIVIPMI_KIV_NOT_READY = 8,
    KIVIPMI_RESERVATION_FAILED = 9,
    KIVIPMI_INVALID_LENGTH = 10,
    KIVIPMI_COMMAND_FAILED = 11,
    KIVIPMI_UNKNOWN_VALUE = 12,
    KIVIPMI_INVALID_DATA_FORMAT = 13,
    KIVIPMI_SEL_CONVERSION_FAILED = 14,
    KIVIPMI_FUNCTION_FAILED = 15,
    KIVIPMI_SD_ABSENT = 17,
    KIVIPMI_OBJECT_ABSENT = 18,
};

// ---- Trace conventions of the table's operations --------------------------------

// "DEBUG: f [l]: \n****...****\nNAME:\n\n" at level 16.
void KivIpmiTraceBanner(TraceSite site, const char* name);
// "ERROR: f [l]: \nKivIpmi::NAME Return Code: %u -- text\n\n" at level 8;
// returns the status.
uint32_t KivIpmiTraceFailure(TraceSite site, const char* name, uint32_t status);

extern "C" {

// ---- Start-up and shared services (this file's own) ------------------------------

uint32_t KivIpmiInit(KivIpmi* table, const void* callerBlock);
uint32_t KivIpmiUninit(KivIpmi* table);
const char* KivIpmiGetStatusStr(uint32_t status);
const char* getIpmiCompletionCodeStr(uint32_t code);
uint32_t loadChanNumbers(KivIpmiPrivateData* priv);
uint32_t getLanChanNumb(KivIpmiPrivateData* priv, uint8_t* channel);
uint32_t getSerialChanNumb(KivIpmiPrivateData* priv, uint8_t* channel);

// ---- System Info parameters and FRU data ---------------------------------------

#pragma pack(push, 1)
struct SysInfoRecord {
    char resellerName[64];
    uint8_t descriptionEncoding;
    char description[256];
    char serviceTag[7];
    uint8_t systemRevision;
};
#pragma pack(pop)
static_assert(sizeof(SysInfoRecord) == 329, "SysInfoRecord is 329 bytes");

uint32_t getSysInfo(KivIpmi* t, SysInfoRecord* record);
uint32_t getBiosVersion(KivIpmi* t, uint32_t* encoding, char* text256);
uint32_t getHostname(KivIpmi* t, uint32_t* encoding, char* text256);
uint32_t getOsName(KivIpmi* t, uint32_t* encoding, char* text256);

// ---- Device identity, watchdog, chassis -----------------------------------------

uint32_t getBmcInfo(KivIpmi* t, uint8_t* data15);
uint32_t getWatchdogTimer(KivIpmi* t, uint8_t* data8);
uint32_t getChassisStatus(KivIpmi* t, uint8_t* data4);
uint32_t executeChassisCtrl(KivIpmi* t, uint32_t control);

// ---- SDR and SEL -----------------------------------------------------------------

uint32_t getNumbOfSdrEntries(KivIpmi* t, uint16_t* count);
uint32_t getFirstSdrRecordNum(KivIpmi* t, uint16_t* first);
uint32_t getSdr(KivIpmi* t, uint16_t index, uint8_t* record64, uint16_t* next);
uint32_t getSelTime(KivIpmi* t, uint32_t* seconds);
uint32_t getNumbOfSelEntries(KivIpmi* t, uint16_t* count);
uint32_t getFirstSelRecordID(KivIpmi* t, uint16_t* first);
uint32_t getSel(KivIpmi* t, uint16_t index, uint8_t* record16, uint16_t* next);
uint32_t convertSelToString(KivIpmi* t, const uint8_t* record16, char* message, uint16_t messageSize,
                            char* timeText, uint16_t timeSize, uint8_t* severity);
uint32_t clearSel(KivIpmi* t);
uint32_t detachSelCache(KivIpmiPrivateData* priv);
uint32_t detachSdrCache(KivIpmiPrivateData* priv);
// The SEL and SDR family's start-up and tear-down steps of the table: reset
// the decoder's SDR walk and attach the decoder with getFirstSDR and
// getNextSDR; detach it again.
void KivIpmiDecoderAttach(void);
void KivIpmiDecoderDetach(void);

// ---- LAN channel access and alerting --------------------------------------------

uint32_t setLanChanState(KivIpmi* t, uint32_t enable);
uint32_t getLanChanState(KivIpmi* t, uint32_t* enabled);
uint32_t setLanChanPrivLimit(KivIpmi* t, uint32_t limit);
uint32_t getLanChanPrivLimit(KivIpmi* t, uint32_t* limit);
uint32_t setPetState(KivIpmi* t, uint32_t enable);
uint32_t getPetState(KivIpmi* t, uint32_t* enabled);

// ---- PEF ------------------------------------------------------------------------

uint32_t getPefTblEntry(KivIpmi* t, uint8_t filter, uint8_t* entry20);
uint32_t setPefTblEntryAction(KivIpmi* t, uint8_t filter, uint8_t action);
uint32_t getPefTblEntryAction(KivIpmi* t, uint8_t filter, uint32_t* action);
uint32_t setPefTblEntryState(KivIpmi* t, uint8_t filter, uint32_t state);
uint32_t getPefTblEntryState(KivIpmi* t, uint8_t filter, uint32_t* state);
uint32_t setPefAlertPolicyTblEntryState(KivIpmi* t, uint8_t entry, uint32_t state);
uint32_t getPefAlertPolicyTblEntryState(KivIpmi* t, uint8_t entry, uint32_t* state);
uint32_t initiatePetAlertImmed(KivIpmi* t, uint8_t destination, uint8_t alertString);

// ---- Serial channel and Serial/Modem parameters ----------------------------------

uint32_t setSerialChanPrivLimit(KivIpmi* t, int32_t privilege);
uint32_t getSerialChanPrivLimit(KivIpmi* t, uint32_t* privilege);
uint32_t setSerialEchoCtrlState(KivIpmi* t, int32_t state);
uint32_t getSerialEchoCtrlState(KivIpmi* t, uint32_t* state);
uint32_t setSerialHandshakeState(KivIpmi* t, int32_t state);
uint32_t getSerialHandshakeState(KivIpmi* t, uint32_t* state);
uint32_t setSerialLineEditState(KivIpmi* t, int32_t state);
uint32_t getSerialLineEditState(KivIpmi* t, uint32_t* state);
uint32_t setSerialBaudRate(KivIpmi* t, uint32_t rate);
uint32_t getSerialBaudRate(KivIpmi* t, uint32_t* rate);
uint32_t setSerialConnectMode(KivIpmi* t, uint8_t mode);
uint32_t getSerialConnectMode(KivIpmi* t, uint32_t* mode);
uint32_t setSerialDelBkspState(KivIpmi* t, int32_t state);
uint32_t getSerialDelBkspState(KivIpmi* t, uint32_t* state);
uint32_t setSerialFlowCtrl(KivIpmi* t, uint8_t flow);
uint32_t getSerialFlowCtrl(KivIpmi* t, uint32_t* flow);
uint32_t setSerialInputNewLineSeq(KivIpmi* t, uint8_t code);
uint32_t getSerialInputNewLineSeq(KivIpmi* t, uint32_t* code);
uint32_t setSerialNewLineSeq(KivIpmi* t, uint32_t code);
uint32_t getSerialNewLineSeq(KivIpmi* t, uint32_t* code);

// ---- Users and sessions -----------------------------------------------------------

uint32_t setUserIpmiLanState(KivIpmi* t, uint8_t user, uint32_t state);
uint32_t getUserIpmiLanState(KivIpmi* t, uint8_t user, uint32_t* enabled);
uint32_t setUserIpmiLanPriv(KivIpmi* t, uint8_t user, uint32_t privilege);
uint32_t getUserIpmiLanPriv(KivIpmi* t, uint8_t user, uint32_t* privilege);
uint32_t setUserIpmiSerialPriv(KivIpmi* t, uint8_t user, uint8_t privilege);
uint32_t getUserIpmiSerialPriv(KivIpmi* t, uint8_t user, uint32_t* privilege);
uint32_t setUsername(KivIpmi* t, uint8_t user, const char* name);
uint32_t getUsername(KivIpmi* t, uint8_t user, char* name);
uint32_t setPassword(KivIpmi* t, uint8_t user, const char* password);
uint32_t validateUser(KivIpmi* t, uint8_t user, const char* name, const char* password);
uint32_t setUserState(KivIpmi* t, uint8_t user, uint32_t state);
uint32_t getUserState(KivIpmi* t, uint8_t user, uint32_t* enabled);
uint32_t setUserIpmiSolState(KivIpmi* t, uint8_t user, int32_t enable);
uint32_t getUserIpmiSolState(KivIpmi* t, uint8_t user, uint32_t* enabled);
uint32_t getMaxActiveSessions(KivIpmi* t, uint32_t* count);
uint32_t getNumbActiveSessions(KivIpmi* t, uint32_t* count);

// ---- LAN configuration parameters and channel keys ------------------------------

uint32_t setLanCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data);
uint32_t getLanCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector,
                        uint8_t blockSelector, uint8_t length, uint8_t* out);
uint32_t setLanPetCommunityName(KivIpmi* t, const char* community);
uint32_t getLanPetCommunityName(KivIpmi* t, char* community19);
uint32_t setPetAlertDest(KivIpmi* t, uint8_t destination, const uint8_t* address4);
uint32_t getPetAlertDest(KivIpmi* t, uint8_t destination, uint8_t* address4);
uint32_t setNicGateway(KivIpmi* t, const uint8_t* address4);
uint32_t getNicGateway(KivIpmi* t, uint8_t* address4);
uint32_t setNicIpAddr(KivIpmi* t, const uint8_t* address4);
uint32_t getNicIpAddr(KivIpmi* t, uint8_t* address4);
uint32_t getNicMacAddr(KivIpmi* t, uint8_t* mac6);
uint32_t setNicSubnetMask(KivIpmi* t, const uint8_t* mask4);
uint32_t getNicSubnetMask(KivIpmi* t, uint8_t* mask4);
uint32_t setNicUseDhcpState(KivIpmi* t, uint32_t state);
uint32_t getNicUseDhcpState(KivIpmi* t, uint32_t* state);
uint32_t setNicVlanState(KivIpmi* t, uint32_t state);
uint32_t getNicVlanState(KivIpmi* t, uint32_t* state);
uint32_t setNicVlanID(KivIpmi* t, uint16_t id);
uint32_t getNicVlanID(KivIpmi* t, uint16_t* id);
uint32_t setNicVlanPriority(KivIpmi* t, uint8_t priority);
uint32_t getNicVlanPriority(KivIpmi* t, uint8_t* priority);
uint32_t setChanSecurityKey(KivIpmi* t, uint32_t keyId, const uint8_t* key20);
uint32_t getChanSecurityKey(KivIpmi* t, uint32_t keyId, uint8_t* key20);

// ---- Serial over LAN ----------------------------------------------------------------

uint32_t setSolState(KivIpmi* t, int32_t state);
uint32_t getSolState(KivIpmi* t, uint32_t* state);
uint32_t setSolAccumInterval(KivIpmi* t, uint8_t interval);
uint32_t getSolAccumInterval(KivIpmi* t, uint8_t* interval);
uint32_t setSolBaudRate(KivIpmi* t, uint32_t rate);
uint32_t getSolBaudRate(KivIpmi* t, uint32_t* rate);
uint32_t setSolMinReqPriv(KivIpmi* t, int32_t privilege);
uint32_t getSolMinReqPriv(KivIpmi* t, uint32_t* privilege);
uint32_t setSolSendThld(KivIpmi* t, uint8_t threshold);
uint32_t getSolSendThld(KivIpmi* t, uint8_t* threshold);

// ---- IPv6 alert destinations --------------------------------------------------------

uint32_t getPetIpv6AlertDest(KivIpmi* t, uint8_t destination, char* text40);
uint32_t setPetIpv6AlertDest(KivIpmi* t, uint8_t destination, const char* text);

}  // extern "C"
