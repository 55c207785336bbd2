// Serial-over-LAN configuration parameters of the LAN channel.
#include "sol.h"

#include "ipmicall.h"

namespace {

// Reads and changes the Serial-over-LAN settings: the enable bit, the minimum privilege, the
// character interval and threshold, and the bit rate. Single fields are described by IpmiCfgField
// constants and go through the shared field helpers. The privilege setter uses a callback so it
// can check its range, and the bit rate is written to two parameters in turn. All of these pass
// kIpmiSolCfg, which selects the parameter family.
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

// Parameter, length in bytes, byte index and mask, in that order. The two fields of parameter 3
// differ only in the byte index, so changing one must carry the other along.
constexpr IpmiCfgField kEnableField{kSolEnable, kByteLength, 0, kEnableBit};
constexpr IpmiCfgField kPrivilegeField{kSolAuthentication, kByteLength, 0, kPrivilegeMask};
// Parameter 3: byte 0 the accumulate interval, byte 1 the send threshold.
constexpr IpmiCfgField kIntervalField{kSolCharacters, kCharactersLength, 0, 0xFF};
constexpr IpmiCfgField kThresholdField{kSolCharacters, kCharactersLength, 1, 0xFF};

}  // namespace

uint32_t getSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                        uint8_t length, uint8_t* out)
{
    return IpmiCfgRead(kIpmiSolCfg, priv, parameter, setSelector, blockSelector, length, out);
}

// Sends the bytes as they are, with no read first. The bit rate setter can call it directly
// because each rate parameter is a single byte that it replaces whole.
uint32_t setSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data)
{
    return IpmiCfgWrite(kIpmiSolCfg, priv, parameter, length, data);
}

extern "C" {

uint32_t setSolState(KivIpmi* t, int32_t state)
{
    // Only a state of 1 enables SOL; any other value, including other non-zero ones, disables it.
    return IpmiCfgSetField(kIpmiSolCfg, TULO_SITE, "setSolState", t, kEnableField, state == 1 ? kEnableBit : 0);
}

uint32_t getSolState(KivIpmi* t, uint32_t* state)
{
    return IpmiCfgGetField(kIpmiSolCfg, TULO_SITE, "getSolState", t, kEnableField, state);
}

uint32_t setSolMinReqPriv(KivIpmi* t, int32_t privilege)
{
    return IpmiOperation(TULO_SITE, "setSolMinReqPriv", t, true, [&](KivIpmiPrivateData* priv) {
        return IpmiCfgChange(kIpmiSolCfg, priv, kSolAuthentication, kByteLength, [&](IpmiParamData& data) {
            // Only 2 to 4 are accepted. With the old byte at 0xC4, a privilege of 3 gives 0xC3:
            // the two forced bits survive and the low nibble is replaced.
            if (privilege < 2 || privilege > 4) return static_cast<uint32_t>(KIVIPMI_INVALID_PARAMETER);
            // Forced encryption and authentication (bits 7:4) stay as they are.
            data[0] = static_cast<uint8_t>((data[0] & ~kPrivilegeMask) | (privilege & kPrivilegeMask));
            return kOk;
        });
    });
}

uint32_t getSolMinReqPriv(KivIpmi* t, uint32_t* privilege)
{
    return IpmiCfgGetField(kIpmiSolCfg, TULO_SITE, "getSolMinReqPriv", t, kPrivilegeField, privilege);
}

// An interval or threshold of 0 is refused before anything is sent.
uint32_t setSolAccumInterval(KivIpmi* t, uint8_t interval)
{
    return IpmiCfgSetField(kIpmiSolCfg, TULO_SITE, "setSolAccumInterval", t, kIntervalField, interval, interval != 0);
}

uint32_t getSolAccumInterval(KivIpmi* t, uint8_t* interval)
{
    return IpmiCfgGetField(kIpmiSolCfg, TULO_SITE, "getSolAccumInterval", t, kIntervalField, interval);
}

uint32_t setSolSendThld(KivIpmi* t, uint8_t threshold)
{
    return IpmiCfgSetField(kIpmiSolCfg, TULO_SITE, "setSolSendThld", t, kThresholdField, threshold, threshold != 0);
}

uint32_t getSolSendThld(KivIpmi* t, uint8_t* threshold)
{
    return IpmiCfgGetField(kIpmiSolCfg, TULO_SITE, "getSolSendThld", t, kThresholdField, threshold);
}

uint32_t setSolBaudRate(KivIpmi* t, uint32_t rate)
{
    uint8_t code = 0;
    // The rate is translated before the operation starts, and the result serves as its argument
    // check. The serial setter does this inside its callback instead. The true argument must match
    // the one in getSolBaudRate.
    const bool known = IpmiBitRateCode(rate, true, &code);
    return IpmiOperation(TULO_SITE, "setSolBaudRate", t, known, [&](KivIpmiPrivateData* priv) {
        // The non-volatile rate first; the active one only when that took.
        uint32_t status = setSolCfgParam(priv, kSolBitRate, kByteLength, &code);
        // A failure here leaves the new non-volatile rate in place, since nothing writes the old
        // one back. The caller sees the status of this second write.
        if (status == KIVIPMI_SUCCESS) status = setSolCfgParam(priv, kSolBitRateVolatile, kByteLength, &code);
        return status;
    });
}

uint32_t getSolBaudRate(KivIpmi* t, uint32_t* rate)
{
    return IpmiOperation(TULO_SITE, "getSolBaudRate", t, rate != nullptr, [&](KivIpmiPrivateData* priv) {
        // Reads the non-volatile rate only, so the result can differ from the active rate when the
        // two parameters differ. A code without a known rate gives a data format error.
        return IpmiCfgUse(kIpmiSolCfg, priv, kSolBitRate, kByteLength, [&](IpmiParamData& data) {
            return IpmiBitRateOfCode(data[0], true, rate) ? kOk
                                                          : static_cast<uint32_t>(KIVIPMI_INVALID_DATA_FORMAT);
        });
    });
}

}  // extern "C"
