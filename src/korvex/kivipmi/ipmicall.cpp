/*
 * Reads and writes the configuration parameters of the serial and serial-over-LAN families,
 * handles channel access, and converts between bit rates and their codes. A family descriptor
 * picks the library entries, trace names and channel lookup, so one read and one write routine
 * serve both families. A field change passes through the IpmiOperation and IpmiCfgChange
 * templates, which call IpmiCfgRead, edit the data and then call IpmiCfgWrite. Apart from constant
 * tables, no state is kept here between calls.
 */
#include "ipmicall.h"

#include <array>

// IpmiOperation runs its body only behind this check, so a body can use priv->pTulo without
// testing it again.
KivIpmiPrivateData* IpmiPrivOf(KivIpmi* t)
{
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    return (priv && priv->pTulo) ? priv : nullptr;
}

namespace {

// Looks up into a local first, so *channel keeps its old value when the lookup fails. On success
// only the low four bits are passed on: 0x81 becomes 0x01.
uint32_t MaskedChannel(uint32_t (*lookup)(KivIpmiPrivateData*, uint8_t*), KivIpmiPrivateData* priv,
                       uint8_t* channel)
{
    uint8_t number = 0;
    uint32_t status = lookup(priv, &number);
    if (status == KIVIPMI_SUCCESS) *channel = number & 0x0F;
    return status;
}

}  // namespace

uint32_t IpmiLanChannel(KivIpmiPrivateData* priv, uint8_t* channel)
{
    return MaskedChannel(getLanChanNumb, priv, channel);
}

uint32_t IpmiSerialChannel(KivIpmiPrivateData* priv, uint8_t* channel)
{
    return MaskedChannel(getSerialChanNumb, priv, channel);
}

// ---- Configuration parameters ----------------------------------------------------

const IpmiCfgFamily kIpmiSerialCfg = {
    "getSerialCfgParam",
    "setSerialCfgParam",
    "HBRIDGEGetSerialConfigurationParameter",
    "HBRIDGESetSerialConfigurationParameter",
    "serChannelNumber",
    &TuloTable::HBRIDGEGetSerialConfigurationParameter,
    &TuloTable::HBRIDGESetSerialConfigurationParameter,
    IpmiSerialChannel,
};

// The member pointers, not the entry names, decide which functions are called. The initialisers
// are positional and must follow the field order of IpmiCfgFamily.
const IpmiCfgFamily kIpmiSolCfg = {
    "getSolCfgParam",
    "setSolCfgParam",
    "HBRIDGEGetSOLConfigurationParameter",
    "HBRIDGESetSOLConfigurationParameter",
    "solChannelNumber",
    &TuloTable::HBRIDGEGetSOLConfigurationParameter,
    &TuloTable::HBRIDGESetSOLConfigurationParameter,
    IpmiLanChannel,
};

namespace {

constexpr size_t kMaxParamData = 32;   // the longest parameter of these families is 2 bytes

void TraceHelperBanner(const char* helper)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n%s:\n\n", TRACE_FILE, __LINE__, helper);
}

}  // namespace

uint32_t IpmiCfgRead(const IpmiCfgFamily& f, KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector,
                     uint8_t blockSelector, uint8_t length, uint8_t* out)
{
    TraceHelperBanner(f.getHelper);
    uint8_t channel = 0;
    uint32_t status = KIVIPMI_INVALID_PARAMETER;
    // The strict limit leaves room for the revision byte: a length of 31 makes a reply of 32 bytes
    // and just fills the array. The channel lookup comes last because it needs a valid priv.
    if (priv && priv->pTulo && out && length < kMaxParamData) status = f.channel(priv, &channel);
    if (status == KIVIPMI_SUCCESS) {
        const TuloTable* tulo = priv->pTulo;
        const uint8_t replyLength = static_cast<uint8_t>(length + 1);
        std::array<uint8_t, kMaxParamData> reply{};
        status = IpmiFetch(
            tulo, TULO_SITE, f.getEntry,
            [&] {
                TuloTraceRequest(TULO_SITE, f.getEntry,
                                 {{f.getChannelLabel, channel},
                                  {"parameterID", parameter},
                                  {"setSelector", setSelector},
                                  {"blockSelector", blockSelector},
                                  {"parameterDataLen", replyLength}});
            },
            [&](HBRIDGEStatus* s) {
                return (tulo->*f.get)(0, channel, parameter, setSelector, blockSelector, s, replyLength,
                                      HBRIDGE_CALL_TIMEOUT);
            },
            reply.data(), replyLength);
        if (status == KIVIPMI_SUCCESS) {
            // reply[0] is the parameter revision, so a length of 2 copies reply[1] and reply[2].
            // After a failed fetch out stays untouched.
            for (size_t i = 0; i < length; ++i) out[i] = reply[i + 1];
        }
    }
    return status == KIVIPMI_SUCCESS ? status : KivIpmiTraceFailure(TULO_SITE, f.getHelper, status);
}

// Sends data without reading the parameter first, so the caller supplies all of it. data must hold
// length bytes; only a null pointer is refused.
uint32_t IpmiCfgWrite(const IpmiCfgFamily& f, KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length,
                      const uint8_t* data)
{
    TraceHelperBanner(f.setHelper);
    uint8_t channel = 0;
    uint32_t status = KIVIPMI_INVALID_PARAMETER;
    if (priv && priv->pTulo && data) status = f.channel(priv, &channel);
    if (status == KIVIPMI_SUCCESS) {
        const TuloTable* tulo = priv->pTulo;
        status = IpmiSend(
            TULO_SITE, f.setEntry,
            [&] {
                TuloTraceRequest(TULO_SITE, f.setEntry,
                                 {{"serChannelNumber", channel}, {"parameterID", parameter},
                                  {"parameterDataLen", length}});
                TraceHexDump(TRACE_LEVEL_DEBUG, "ParameterData:\n", data, length);
            },
            [&] { return (tulo->*f.set)(0, channel, parameter, data, length, HBRIDGE_CALL_TIMEOUT); });
    }
    return status == KIVIPMI_SUCCESS ? status : KivIpmiTraceFailure(TULO_SITE, f.setHelper, status);
}

uint32_t IpmiCfgSetField(const IpmiCfgFamily& family, TraceSite site, const char* name, KivIpmi* t,
                         const IpmiCfgField& field, uint8_t value, bool argsOk)
{
    return IpmiOperation(site, name, t, argsOk, [&](KivIpmiPrivateData* priv) {
        return IpmiCfgChange(family, priv, field.parameter, field.length, [&](IpmiParamData& data) {
            // Bits outside the mask keep what was read, and stray bits of value are dropped: old
            // byte 0xA5, mask 0x0F and value 0x3C give 0xA0 | 0x0C = 0xAC.
            data[field.byte] = static_cast<uint8_t>((data[field.byte] & ~field.mask) | (value & field.mask));
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

// ---- Channel access ------------------------------------------------------------------

namespace {
// Goes out only with the Get request. IpmiChannelAccessWrite sends its access byte as given, so
// the caller must set any selector bits there.
constexpr uint8_t kAccessNonVolatile = 0x40;
}

uint32_t IpmiChannelAccessRead(const TuloTable* tulo, uint8_t channel, uint8_t out[2])
{
    return IpmiFetch(
        tulo, TULO_SITE, "HBRIDGEGetChannelAccessInfo",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetChannelAccessInfo",
                             {{"accessChannelNumber", channel}, {"channelData", kAccessNonVolatile}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetChannelAccessInfo(0, channel, kAccessNonVolatile, s, HBRIDGE_CALL_TIMEOUT);
        },
        out, HBRIDGE_CHANNEL_ACCESS_LEN);
}

// failEntry goes to the send and its status trace; the request trace keeps its fixed name.
uint32_t IpmiChannelAccessWrite(const TuloTable* tulo, uint8_t channel, uint8_t access, uint8_t limit,
                                const char* failEntry)
{
    return IpmiSend(
        TULO_SITE, failEntry,
        [&] {
            TraceLogMessage(TRACE_LEVEL_DEBUG,
                            "DEBUG: %s [%d]: \nHBRIDGESetChannelAccessInfo:\naccessChannelNumber: 0x%02X "
                            "\nchannelDataByte: 0x%02X \nchannelLimits: 0x%02X \n\n",
                            TRACE_FILE, __LINE__, channel, access, limit);
        },
        [&] { return tulo->HBRIDGESetChannelAccessInfo(0, channel, access, limit, HBRIDGE_CALL_TIMEOUT); });
}

// ---- Bit rates ------------------------------------------------------------------------

namespace {

struct BitRate {
    uint32_t rate;
    uint8_t code;
};

// Both lookups return the first match, so a rate or a code must not appear twice.
constexpr BitRate kBitRates[] = {
    {0, 0}, {9600, 6}, {19200, 7}, {38400, 8}, {57600, 9}, {115200, 10},
};

}  // namespace

// Only exact rates match: 19200 gives 7, while 1200 gives false and leaves *code as it was.
bool IpmiBitRateCode(uint32_t rate, bool withZero, uint8_t* code)
{
    for (const BitRate& r : kBitRates) {
        if (r.rate == rate && (withZero || r.rate != 0)) {
            *code = r.code;
            return true;
        }
    }
    return false;
}

// Searches the same table by code: 10 gives 115200 and 5 gives false. Code 0 is refused unless
// withZero is set.
bool IpmiBitRateOfCode(uint8_t code, bool withZero, uint32_t* rate)
{
    for (const BitRate& r : kBitRates) {
        if (r.code == code && (withZero || r.rate != 0)) {
            *rate = r.rate;
            return true;
        }
    }
    return false;
}
