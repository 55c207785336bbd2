// Serial-over-LAN configuration parameters of the LAN channel.
#include "sol.h"

#include "ipmicall.h"

namespace {

enum SolParam : uint8_t {
    kSolEnable = 1,          // 1 byte: bit 0
    kSolAuthentication = 2,  // 1 byte: bit 7 forced encryption, bit 6 forced authentication, bits 3:0 privilege
    kSolCharacters = 3,      // 2 bytes: accumulate interval, send threshold
    kSolBitRate = 5,         // 1 byte, non-volatile
    kSolBitRateVolatile = 6, // 1 byte
};

constexpr uint8_t kByteLength = 1;
constexpr uint8_t kCharactersLength = 2;
constexpr uint8_t kEnableBit = 0x01;
constexpr uint8_t kPrivilegeMask = 0x0F;

constexpr uint32_t kOk = KIVIPMI_SUCCESS;

template <class Use>
uint32_t ReadParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, Use use)
{
    return IpmiCfgUse(kIpmiSolCfg, priv, parameter, length, use);
}

template <class Change>
uint32_t ChangeParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, Change change)
{
    return IpmiCfgChange(kIpmiSolCfg, priv, parameter, length, change);
}

// One byte of parameter 3 (0 the accumulate interval, 1 the send threshold).
uint32_t SetCharacters(KivIpmi* t, const char* name, size_t byte, uint8_t value)
{
    return IpmiOperation(TULO_SITE, name, t, value != 0, [&](KivIpmiPrivateData* priv) {
        return ChangeParam(priv, kSolCharacters, kCharactersLength, [&](IpmiParamData& data) {
            data[byte] = value;
            return kOk;
        });
    });
}

uint32_t GetCharacters(KivIpmi* t, const char* name, size_t byte, uint8_t* value)
{
    return IpmiOperation(TULO_SITE, name, t, value != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kSolCharacters, kCharactersLength, [&](IpmiParamData& data) {
            *value = data[byte];
            return kOk;
        });
    });
}

}  // namespace

uint32_t getSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                        uint8_t length, uint8_t* out)
{
    return IpmiCfgRead(kIpmiSolCfg, priv, parameter, setSelector, blockSelector, length, out);
}

uint32_t setSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data)
{
    return IpmiCfgWrite(kIpmiSolCfg, priv, parameter, length, data);
}

extern "C" {

uint32_t setSolState(KivIpmi* t, int32_t state)
{
    return IpmiOperation(TULO_SITE, "setSolState", t, true, [&](KivIpmiPrivateData* priv) {
        return ChangeParam(priv, kSolEnable, kByteLength, [&](IpmiParamData& data) {
            data[0] = static_cast<uint8_t>(data[0] & ~kEnableBit);
            if (state == 1) data[0] |= kEnableBit;
            return kOk;
        });
    });
}

uint32_t getSolState(KivIpmi* t, uint32_t* state)
{
    return IpmiOperation(TULO_SITE, "getSolState", t, state != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kSolEnable, kByteLength, [&](IpmiParamData& data) {
            *state = data[0] & kEnableBit;
            return kOk;
        });
    });
}

uint32_t setSolMinReqPriv(KivIpmi* t, int32_t privilege)
{
    return IpmiOperation(TULO_SITE, "setSolMinReqPriv", t, true, [&](KivIpmiPrivateData* priv) {
        return ChangeParam(priv, kSolAuthentication, kByteLength, [&](IpmiParamData& data) {
            if (privilege < 2 || privilege > 4) return static_cast<uint32_t>(KIVIPMI_INVALID_PARAMETER);
            // Forced encryption and authentication (bits 7:4) stay as they are.
            data[0] = static_cast<uint8_t>((data[0] & ~kPrivilegeMask) | (privilege & kPrivilegeMask));
            return kOk;
        });
    });
}

uint32_t getSolMinReqPriv(KivIpmi* t, uint32_t* privilege)
{
    return IpmiOperation(TULO_SITE, "getSolMinReqPriv", t, privilege != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kSolAuthentication, kByteLength, [&](IpmiParamData& data) {
            *privilege = data[0] & kPrivilegeMask;
            return kOk;
        });
    });
}

uint32_t setSolAccumInterval(KivIpmi* t, uint8_t interval)
{
    return SetCharacters(t, "setSolAccumInterval", 0, interval);
}

uint32_t getSolAccumInterval(KivIpmi* t, uint8_t* interval)
{
    return GetCharacters(t, "getSolAccumInterval", 0, interval);
}

uint32_t setSolSendThld(KivIpmi* t, uint8_t threshold)
{
    return SetCharacters(t, "setSolSendThld", 1, threshold);
}

uint32_t getSolSendThld(KivIpmi* t, uint8_t* threshold)
{
    return GetCharacters(t, "getSolSendThld", 1, threshold);
}

uint32_t setSolBaudRate(KivIpmi* t, uint32_t rate)
{
    uint8_t code = 0;
    const bool known = IpmiBitRateCode(rate, true, &code);
    return IpmiOperation(TULO_SITE, "setSolBaudRate", t, known, [&](KivIpmiPrivateData* priv) {
        // The non-volatile rate first; the active one only when that took.
        uint32_t status = setSolCfgParam(priv, kSolBitRate, kByteLength, &code);
        if (status == KIVIPMI_SUCCESS) status = setSolCfgParam(priv, kSolBitRateVolatile, kByteLength, &code);
        return status;
    });
}

uint32_t getSolBaudRate(KivIpmi* t, uint32_t* rate)
{
    return IpmiOperation(TULO_SITE, "getSolBaudRate", t, rate != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kSolBitRate, kByteLength, [&](IpmiParamData& data) {
            return IpmiBitRateOfCode(data[0], true, rate) ? kOk
                                                          : static_cast<uint32_t>(KIVIPMI_INVALID_DATA_FORMAT);
        });
    });
}

}  // extern "C"
