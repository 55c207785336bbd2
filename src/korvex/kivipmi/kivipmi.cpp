// Start-up and tear-down of the controller interface table, its status and
// completion-code texts, and the discovery of the LAN and serial channels.
#include "kivipmi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string.h>

#include "kivext.h"
#include "tracelog.h"

KivIpmiPrivateData* g_pPrivateData = nullptr;

// Families of the table that may be linked or not: a family that is not part
// of the program leaves its slots empty.
#pragma weak KivIpmiDecoderAttach
#pragma weak KivIpmiDecoderDetach
#pragma weak detachSelCache
#pragma weak detachSdrCache
#pragma weak getSysInfo
#pragma weak getBiosVersion
#pragma weak getHostname
#pragma weak getOsName
#pragma weak getBmcInfo
#pragma weak getWatchdogTimer
#pragma weak getNumbOfSdrEntries
#pragma weak getFirstSdrRecordNum
#pragma weak getSdr
#pragma weak getSelTime
#pragma weak getNumbOfSelEntries
#pragma weak getFirstSelRecordID
#pragma weak getSel
#pragma weak convertSelToString
#pragma weak clearSel
#pragma weak getChassisStatus
#pragma weak executeChassisCtrl
#pragma weak setLanChanState
#pragma weak getLanChanState
#pragma weak setLanChanPrivLimit
#pragma weak getLanChanPrivLimit
#pragma weak setPetState
#pragma weak getPetState
#pragma weak getPefTblEntry
#pragma weak setPefTblEntryAction
#pragma weak getPefTblEntryAction
#pragma weak setPefTblEntryState
#pragma weak getPefTblEntryState
#pragma weak setPefAlertPolicyTblEntryState
#pragma weak getPefAlertPolicyTblEntryState
#pragma weak setSerialChanPrivLimit
#pragma weak getSerialChanPrivLimit
#pragma weak setUserIpmiLanState
#pragma weak getUserIpmiLanState
#pragma weak setUserIpmiLanPriv
#pragma weak getUserIpmiLanPriv
#pragma weak setUserIpmiSerialPriv
#pragma weak getUserIpmiSerialPriv
#pragma weak setUsername
#pragma weak getUsername
#pragma weak setPassword
#pragma weak validateUser
#pragma weak setUserState
#pragma weak getUserState
#pragma weak setUserIpmiSolState
#pragma weak getUserIpmiSolState
#pragma weak getMaxActiveSessions
#pragma weak getNumbActiveSessions
#pragma weak initiatePetAlertImmed
#pragma weak setSerialEchoCtrlState
#pragma weak getSerialEchoCtrlState
#pragma weak setSerialHandshakeState
#pragma weak getSerialHandshakeState
#pragma weak setSerialLineEditState
#pragma weak getSerialLineEditState
#pragma weak setSolState
#pragma weak getSolState
#pragma weak setSerialBaudRate
#pragma weak getSerialBaudRate
#pragma weak setSerialConnectMode
#pragma weak getSerialConnectMode
#pragma weak setSerialDelBkspState
#pragma weak getSerialDelBkspState
#pragma weak setSerialFlowCtrl
#pragma weak getSerialFlowCtrl
#pragma weak setSerialInputNewLineSeq
#pragma weak getSerialInputNewLineSeq
#pragma weak setSerialNewLineSeq
#pragma weak getSerialNewLineSeq
#pragma weak setSolAccumInterval
#pragma weak getSolAccumInterval
#pragma weak setSolBaudRate
#pragma weak getSolBaudRate
#pragma weak setSolMinReqPriv
#pragma weak getSolMinReqPriv
#pragma weak setSolSendThld
#pragma weak getSolSendThld
#pragma weak getPetIpv6AlertDest
#pragma weak setPetIpv6AlertDest

namespace {

struct SlotFill {
    uint32_t slot;
    KivIpmiSlotFn fn;
};

#define KIVIPMI_FILL(name) SlotFill{KIVIPMI_SLOT_##name, reinterpret_cast<KivIpmiSlotFn>(&name)}

// The operations of the table, by slot.
const SlotFill kSlotFills[] = {
    KIVIPMI_FILL(getSysInfo), KIVIPMI_FILL(getBiosVersion), KIVIPMI_FILL(getHostname),
    KIVIPMI_FILL(getOsName), KIVIPMI_FILL(getBmcInfo), KIVIPMI_FILL(getWatchdogTimer),
    KIVIPMI_FILL(getNumbOfSdrEntries), KIVIPMI_FILL(getFirstSdrRecordNum), KIVIPMI_FILL(getSdr),
    KIVIPMI_FILL(getSelTime), KIVIPMI_FILL(getNumbOfSelEntries), KIVIPMI_FILL(getFirstSelRecordID),
    KIVIPMI_FILL(getSel), KIVIPMI_FILL(convertSelToString), KIVIPMI_FILL(clearSel),
    KIVIPMI_FILL(getChassisStatus), KIVIPMI_FILL(executeChassisCtrl), KIVIPMI_FILL(setLanChanState),
    KIVIPMI_FILL(getLanChanState), KIVIPMI_FILL(setLanChanPrivLimit), KIVIPMI_FILL(getLanChanPrivLimit),
    KIVIPMI_FILL(setPetState), KIVIPMI_FILL(getPetState), KIVIPMI_FILL(getPefTblEntry),
    KIVIPMI_FILL(setPefTblEntryAction), KIVIPMI_FILL(getPefTblEntryAction), KIVIPMI_FILL(setPefTblEntryState),
    KIVIPMI_FILL(getPefTblEntryState), KIVIPMI_FILL(setPefAlertPolicyTblEntryState),
    KIVIPMI_FILL(getPefAlertPolicyTblEntryState), KIVIPMI_FILL(setSerialChanPrivLimit),
    KIVIPMI_FILL(getSerialChanPrivLimit), KIVIPMI_FILL(setUserIpmiLanState), KIVIPMI_FILL(getUserIpmiLanState),
    KIVIPMI_FILL(setUserIpmiLanPriv), KIVIPMI_FILL(getUserIpmiLanPriv), KIVIPMI_FILL(setUserIpmiSerialPriv),
    KIVIPMI_FILL(getUserIpmiSerialPriv), KIVIPMI_FILL(setUsername), KIVIPMI_FILL(getUsername),
    KIVIPMI_FILL(setPassword), KIVIPMI_FILL(validateUser), KIVIPMI_FILL(setUserState),
    KIVIPMI_FILL(getUserState), KIVIPMI_FILL(setUserIpmiSolState), KIVIPMI_FILL(getUserIpmiSolState),
    KIVIPMI_FILL(getMaxActiveSessions), KIVIPMI_FILL(getNumbActiveSessions), KIVIPMI_FILL(initiatePetAlertImmed),
    KIVIPMI_FILL(setLanPetCommunityName), KIVIPMI_FILL(getLanPetCommunityName), KIVIPMI_FILL(setPetAlertDest),
    KIVIPMI_FILL(getPetAlertDest), KIVIPMI_FILL(setNicGateway), KIVIPMI_FILL(getNicGateway),
    KIVIPMI_FILL(setNicIpAddr), KIVIPMI_FILL(getNicIpAddr), KIVIPMI_FILL(getNicMacAddr),
    KIVIPMI_FILL(setNicSubnetMask), KIVIPMI_FILL(getNicSubnetMask), KIVIPMI_FILL(setNicUseDhcpState),
    KIVIPMI_FILL(getNicUseDhcpState), KIVIPMI_FILL(setNicVlanState), KIVIPMI_FILL(getNicVlanState),
    KIVIPMI_FILL(setNicVlanID), KIVIPMI_FILL(getNicVlanID), KIVIPMI_FILL(setNicVlanPriority),
    KIVIPMI_FILL(getNicVlanPriority), KIVIPMI_FILL(setChanSecurityKey), KIVIPMI_FILL(getChanSecurityKey),
    KIVIPMI_FILL(setSerialEchoCtrlState), KIVIPMI_FILL(getSerialEchoCtrlState),
    KIVIPMI_FILL(setSerialHandshakeState), KIVIPMI_FILL(getSerialHandshakeState),
    KIVIPMI_FILL(setSerialLineEditState), KIVIPMI_FILL(getSerialLineEditState), KIVIPMI_FILL(setSolState),
    KIVIPMI_FILL(getSolState), KIVIPMI_FILL(setSerialBaudRate), KIVIPMI_FILL(getSerialBaudRate),
    KIVIPMI_FILL(setSerialConnectMode), KIVIPMI_FILL(getSerialConnectMode), KIVIPMI_FILL(setSerialDelBkspState),
    KIVIPMI_FILL(getSerialDelBkspState), KIVIPMI_FILL(setSerialFlowCtrl), KIVIPMI_FILL(getSerialFlowCtrl),
    KIVIPMI_FILL(setSerialInputNewLineSeq), KIVIPMI_FILL(getSerialInputNewLineSeq),
    KIVIPMI_FILL(setSerialNewLineSeq), KIVIPMI_FILL(getSerialNewLineSeq), KIVIPMI_FILL(setSolAccumInterval),
    KIVIPMI_FILL(getSolAccumInterval), KIVIPMI_FILL(setSolBaudRate), KIVIPMI_FILL(getSolBaudRate),
    KIVIPMI_FILL(setSolMinReqPriv), KIVIPMI_FILL(getSolMinReqPriv), KIVIPMI_FILL(setSolSendThld),
    KIVIPMI_FILL(getSolSendThld),
    KIVIPMI_FILL(setKivEmailAlertCfg), KIVIPMI_FILL(getKivEmailAlertCfg), KIVIPMI_FILL(setKivSshCfg),
    KIVIPMI_FILL(getKivSshCfg), KIVIPMI_FILL(setKivTelnetCfg), KIVIPMI_FILL(getKivTelnetCfg),
    KIVIPMI_FILL(setKivWebServerCfg), KIVIPMI_FILL(getKivWebServerCfg), KIVIPMI_FILL(getKivStatus),
    KIVIPMI_FILL(setKivSerialShell), KIVIPMI_FILL(getKivSerialShell), KIVIPMI_FILL(setKivMisc),
    KIVIPMI_FILL(getKivMisc), KIVIPMI_FILL(getKivRemoteSysLogGroup), KIVIPMI_FILL(setKivRemoteSysLogGroup),
    KIVIPMI_FILL(getPetIpv6AlertDest), KIVIPMI_FILL(setPetIpv6AlertDest),
    KIVIPMI_FILL(getKivSensorRedundancyPolicy), KIVIPMI_FILL(setKivSensorRedundancyPolicy),
    KIVIPMI_FILL(getKivSensorRedundancyCap), KIVIPMI_FILL(getKivSensorRedundancyStatus),
    KIVIPMI_FILL(getNicSelection), KIVIPMI_FILL(getLOMStatus), KIVIPMI_FILL(KcsPtKivCheckMw),
    KIVIPMI_FILL(KcsPtKivProcessCmd), KIVIPMI_FILL(KcsPtKivTransferFile), KIVIPMI_FILL(KcsPtKivReceiveFile),
    KIVIPMI_FILL(KcsPtSetDebug),
};
#undef KIVIPMI_FILL

constexpr const char* kNoBmcNote =
    "\n\nIMPORTANT NOTE!\nThe KIV is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many KIV features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\nas a result.";

template <class T>
std::unique_ptr<T> MakeZeroed() {
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ZeroSlots(KivIpmi* t) { std::memset(t->slot, 0, sizeof t->slot); }

// Releases what KivIpmiInit built, in reverse order; the private data is
// zeroed before it is freed.
void ReleasePrivate(KivIpmi* t) {
    std::unique_ptr<KivIpmiPrivateData> priv(KivIpmiPriv(t));
    if (priv) {
        std::unique_ptr<TuloTable> tulo(priv->pTulo);
        if (tulo) unloadTulo(tulo.get());
        tulo.reset();
        std::unique_ptr<uint8_t[]> block(priv->pCallerBlock);
        block.reset();
        if (g_pPrivateData == priv.get()) g_pPrivateData = nullptr;
        explicit_bzero(priv.get(), sizeof *priv);
    }
    ZeroSlots(t);
}

}  // namespace

void KivIpmiTraceBanner(TraceSite site, const char* name) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n****************************************\n%s:\n\n",
                    site.file, site.line, name);
}

uint32_t KivIpmiTraceFailure(TraceSite site, const char* name, uint32_t status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nKivIpmi::%s Return Code: %u -- %s\n\n", site.file,
                    site.line, name, status, KivIpmiGetStatusStr(status));
    return status;
}

extern "C" uint32_t KivIpmiInit(KivIpmi* t, const void* callerBlock) {
    KivIpmiTraceBanner(TULO_SITE, "KivIpmiInit");
    if (!t) return KIVIPMI_INVALID_PARAMETER;
    ZeroSlots(t);

    uint32_t status = KIVIPMI_SUCCESS;
    auto priv = MakeZeroed<KivIpmiPrivateData>();
    std::unique_ptr<uint8_t[]> block;
    std::unique_ptr<TuloTable> tulo;
    if (priv) {
        t->slot[KIVIPMI_SLOT_pPrivateData].data = priv.get();
        try {
            block = std::make_unique<uint8_t[]>(kKivIpmiCallerBlockSize);
        } catch (const std::bad_alloc&) {
        }
        tulo = MakeZeroed<TuloTable>();
    }
    if (!priv || !block || !tulo) {
        status = KIVIPMI_NO_MEMORY;
    } else {
        if (callerBlock) std::memcpy(block.get(), callerBlock, kKivIpmiCallerBlockSize);
        priv->pCallerBlock = block.release();
        priv->pTulo = tulo.release();
        if (loadTulo(priv->pTulo) != 0) status = KIVIPMI_LIBRARY_FAILED;
    }

    if (status != KIVIPMI_SUCCESS) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Error: %d\n\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        if (status == KIVIPMI_LIBRARY_FAILED) {
            std::fputs(kNoBmcNote, stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
        }
        KivIpmiTraceFailure(TULO_SITE, "KivIpmiInit", status);
        priv.release();  // owned by the table's slot until ReleasePrivate
        ReleasePrivate(t);
        return status;
    }

    KivIpmiPrivateData* p = priv.release();
    g_pPrivateData = p;
    if (KivIpmiDecoderAttach) KivIpmiDecoderAttach();
    for (const SlotFill& f : kSlotFills) t->slot[f.slot].op = f.fn;
    p->selCacheAttached = 0;
    p->sdrCacheAttached = 0;

    uint32_t state = 0;
    status = getKivStatus(t, &state);
    if (status == KIVIPMI_SUCCESS) {
        if (!(state & KIV_READY_PRESENT)) status = KIVIPMI_KIV_NOT_PRESENT;
        else if (!(state & KIV_READY_IPMI)) status = KIVIPMI_IPMI_NOT_READY;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Error: %d\n\n", TRACE_FILE, __LINE__,
                    static_cast<int>(status));
    return KIVIPMI_SUCCESS;
}

extern "C" uint32_t KivIpmiUninit(KivIpmi* t) {
    KivIpmiTraceBanner(TULO_SITE, "KivIpmiUninit");
    if (!t) return KivIpmiTraceFailure(TULO_SITE, "KivIpmiUninit", KIVIPMI_INVALID_PARAMETER);
    if (KivIpmiPrivateData* priv = KivIpmiPriv(t)) {
        if (KivIpmiDecoderDetach) KivIpmiDecoderDetach();
        if (priv->sdrCacheAttached && detachSdrCache) detachSdrCache(priv);
        if (priv->selCacheAttached && detachSelCache) detachSelCache(priv);
    }
    ReleasePrivate(t);
    return KIVIPMI_SUCCESS;
}

extern "C" const char* KivIpmiGetStatusStr(uint32_t status) {
    static const char* const kTexts[] = {
        "Command successful",
        "Initialization failed",
        "Memory Allocation failed",
        "Loading of shared library failed",
        "Invalid input parameter",
        "Input buffer too small",
        "KIV not present",
        "IPMI interface to KIV is not ready",
        "KIV is in not ready state",
        "IPMI command reservation failed",
        "Invalid buffer length returned by KIV",
        "Command failed",
        "Unknown value returned by KIV",
        "Invalid data format returned by BMC",
        "Raw SEL data to text conversion failed",
        "Function failed",
        nullptr,
        "SD absent and/or SD write protected",
        "Object Absent",
    };
    if (status < sizeof kTexts / sizeof kTexts[0] && kTexts[status]) return kTexts[status];
    return "Unknown status code";
}

extern "C" const char* getIpmiCompletionCodeStr(uint32_t code) {
    static const char* const kTable[] = {
        "Node Busy",
        "Invalid Command",
        "Command invalid for given LUN",
        "Timeout while processing command",
        "Command not completed because of a lack of storage space",
        "Reservation Canceled or Invalid Reservation ID",
        "Request data truncated",
        "Request data length invalid",
        "Request data field length limit exceeded",
        "Parameter out of range",
        "Cannot return number of requested data bytes",
        "Requested Sensor, data, or record not present",
        "Invalid data field in Request",
        "Command illegal for specified sensor or record type",
        "Command response could not be provided",
        "Cannot execute duplicated request",
        "SDR Repository in update mode",
        "Device in firmware update mode",
        "BMC initialization in progress",
        "Destination unavailable",
        "Insufficient privilege level",
        "Command parameter(s), not supported in present state",
        "Parameter is illegal because, sub-function unavailable",
    };
    static_assert(sizeof kTable / sizeof kTable[0] == 0xD6 - 0xC0 + 1, "0xC0 to 0xD6");
    if (code == 0) return "Command Completed Normally";
    if (code >= 0x01 && code <= 0x7E) return "Device specific (OEM) completion code";
    if (code >= 0x80 && code <= 0xBE) return "Command Specific completion code";
    if (code >= 0xC0 && code <= 0xD6) return kTable[code - 0xC0];
    if (code == 0xFF) return "Unknown Status Code";
    return "Unknown Completion Code";
}

// ---- Channel discovery -------------------------------------------------------------

extern "C" uint32_t loadChanNumbers(KivIpmiPrivateData* priv) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n loadChanNumbers:\n\n", TRACE_FILE, __LINE__);
    if (!priv || !priv->pTulo) return KivIpmiTraceFailure(TULO_SITE, "loadChanNumbers", KIVIPMI_INVALID_PARAMETER);
    if (priv->chanLoaded) return KIVIPMI_SUCCESS;
    const TuloTable* tulo = priv->pTulo;
    priv->lanChan = 1;
    for (uint8_t ch = 1; ch <= 7; ++ch) {
        HBRIDGEStatus status = 0;
        uint8_t* reply = TuloFetch(
            tulo, &status, TULO_SITE,
            [&] { TuloTraceRequest(TULO_SITE, "HBRIDGEGetChannelInfo", {{"reqChannelNumber", ch}}); },
            [&](HBRIDGEStatus* s) { return tulo->HBRIDGEGetChannelInfo(0, ch, s, HBRIDGE_CALL_TIMEOUT); });
        if (status == 0 && reply) {
            TraceHexDump(TRACE_LEVEL_DEBUG, "IPMIChannelInfo:\n", reply, HBRIDGE_CHANNEL_INFO_LEN);
            if (reply[1] == 4) priv->lanChan = reply[0];
            else if (reply[1] == 5) priv->serialChan = reply[0];
            TuloFree(tulo, reply);
            continue;
        }
        TuloFree(tulo, reply);
        if (status == HBRIDGE_STATUS_CC_INVALID_FIELD) continue;  // no such channel
        TuloTraceCompletion(TULO_SITE, "HBRIDGEGetChannelInfo", status);
        return KivIpmiTraceFailure(TULO_SITE, "loadChanNumbers", KIVIPMI_COMMAND_FAILED);
    }
    priv->chanLoaded = 1;
    return KIVIPMI_SUCCESS;
}

extern "C" uint32_t getLanChanNumb(KivIpmiPrivateData* priv, uint8_t* channel) {
    if (!priv || !channel) return KIVIPMI_INVALID_PARAMETER;
    uint32_t rc = loadChanNumbers(priv);
    if (rc == KIVIPMI_SUCCESS) *channel = priv->lanChan;
    return rc;
}

extern "C" uint32_t getSerialChanNumb(KivIpmiPrivateData* priv, uint8_t* channel) {
    if (!priv || !channel) return KIVIPMI_INVALID_PARAMETER;
    uint32_t rc = loadChanNumbers(priv);
    if (rc == KIVIPMI_SUCCESS) *channel = priv->serialChan;
    return rc;
}
