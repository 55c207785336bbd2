// Serial channel access and Serial/Modem configuration parameters.
#include "serial.h"

#include <array>

#include "ipmicall.h"

namespace {

// Reads and changes the serial channel's privilege limit and its Serial/Modem parameters for the
// exported functions at the end. The privilege limit goes through channel access calls that first
// look up the channel number. The parameters go through the shared configuration helpers, with
// kIpmiSerialCfg naming the family. Most setters change one field and leave the write to the
// helper, but the four terminal switches share a path that writes the parameter twice. Callers
// pass in the output pointers, which are filled only after the read has succeeded.
enum SerialParam : uint8_t {
    kConnectionMode = 3,     // 1 byte: bits 2:0 the mode
    kMessagingComm = 7,      // 2 bytes: byte 0 bits 7:6 flow control, byte 1 bits 3:0 bit rate
    kTerminalMode = 29,      // 2 bytes: byte 0 the switches, byte 1 the newline sequences
};

constexpr uint8_t kModeLength = 1;
constexpr uint8_t kParamLength = 2;

// Terminal mode byte 0.
constexpr uint8_t kTermChanging = 0x40;   // set while a change is written
constexpr uint8_t kTermLineEdit = 0x20;
// Delete handling is a two-bit field, so its mask (0x0C) differs from the value that selects
// backspace (0x04). The one-bit switches use a single constant for both roles.
constexpr uint8_t kTermDeleteMask = 0x0C;
constexpr uint8_t kTermDeleteBackspace = 0x04;
constexpr uint8_t kTermEcho = 0x02;
constexpr uint8_t kTermHandshake = 0x01;

constexpr uint8_t kFlowMask = 0xC0;
constexpr uint8_t kBitRateMask = 0x0F;
constexpr uint8_t kModeMask = 0x07;
constexpr uint8_t kNibble = 0x0F;

// Set Channel Access: where the privilege limit goes; the access byte with
// bits 7:6 clear leaves the access settings as they are.
constexpr uint8_t kLimitNonVolatile = 0x40;
constexpr uint8_t kLimitVolatile = 0x80;
constexpr uint8_t kAccessKeep = 0x3F;
constexpr uint8_t kPrivilegeMask = 0x0F;

using ParamData = IpmiParamData;

// The initializers give the parameter, its length in bytes, the index of the byte holding the
// field, and the mask of the field in that byte. No shift is given, so a field that does not start
// at bit 0 is handled in its place in the byte.
constexpr IpmiCfgField kModeField{kConnectionMode, kModeLength, 0, kModeMask};
constexpr IpmiCfgField kFlowField{kMessagingComm, kParamLength, 0, kFlowMask};
// Only the low nibble of byte 1 can use a plain field description. The high nibble needs a shift,
// so setSerialNewLineSeq and getSerialNewLineSeq do that by hand.
constexpr IpmiCfgField kInputNewlineField{kTerminalMode, kParamLength, 1, kNibble};

// The callback receives the parameter bytes in a buffer it may modify, and returns the status.
// SetTerminalSwitch relies on this: it edits the buffer and sends it itself.
template <class Use>
uint32_t ReadParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, Use use)
{
    return IpmiCfgUse(kIpmiSerialCfg, priv, parameter, length, use);
}

// Here the callback only edits the bytes and returns a status, and the write is left to
// IpmiCfgChange. Use ReadParam instead when the change needs more than one write.
template <class Change>
uint32_t ChangeParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, Change change)
{
    return IpmiCfgChange(kIpmiSerialCfg, priv, parameter, length, change);
}

// The terminal mode switches are written twice: with the "changing" bit set,
// then, when that succeeded, with it clear.
uint32_t SetTerminalSwitch(KivIpmi* t, const char* name, uint8_t mask, uint8_t value, int32_t state)
{
    return IpmiOperation(TULO_SITE, name, t, true, [&](KivIpmiPrivateData* priv) {
        // Both bytes are read first because the writes below send both. Byte 1, with the newline
        // sequences, goes back as it was read.
        return ReadParam(priv, kTerminalMode, kParamLength, [&](ParamData& data) {
            // Clearing the whole field first matters for the two-bit delete field, where an old
            // 0x08 would otherwise mix with the new 0x04. Turning echo on with byte 0 at 0x21
            // gives 0x21, then 0x23, and 0x63 with the changing bit; the second write sends 0x23.
            // A state other than 1 leaves the field at zero.
            data[0] = static_cast<uint8_t>(data[0] & ~mask);
            if (state == 1) data[0] |= value;
            data[0] |= kTermChanging;
            uint32_t status = setSerialCfgParam(priv, kTerminalMode, kParamLength, data.data());
            // When the first write fails, its status is returned and the second write is not
            // tried.
            if (status != KIVIPMI_SUCCESS) return status;
            data[0] = static_cast<uint8_t>(data[0] & ~kTermChanging);
            return setSerialCfgParam(priv, kTerminalMode, kParamLength, data.data());
        });
    });
}

uint32_t GetTerminalSwitch(KivIpmi* t, const char* name, uint8_t mask, uint8_t value, uint32_t* state)
{
    return IpmiOperation(TULO_SITE, name, t, state != nullptr, [&](KivIpmiPrivateData* priv) {
        // The whole field is compared with the value, not just tested for a set bit. For delete
        // handling, 0x04 gives 1, while 0x00, 0x08 and 0x0C give 0. On a failed read the caller's
        // variable keeps its old value.
        return ReadParam(priv, kTerminalMode, kParamLength, [&](ParamData& data) {
            *state = (data[0] & mask) == value ? 1 : 0;
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

}  // namespace

// Binds the shared reader to the serial family. The caller supplies the selectors and an output
// buffer that fits the given length.
uint32_t getSerialCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                           uint8_t length, uint8_t* out)
{
    return IpmiCfgRead(kIpmiSerialCfg, priv, parameter, setSelector, blockSelector, length, out);
}

// Writes the bytes as given, without reading the old ones. A caller that changes one field must
// therefore read the parameter first and pass back all its bytes, as SetTerminalSwitch does.
uint32_t setSerialCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data)
{
    return IpmiCfgWrite(kIpmiSerialCfg, priv, parameter, length, data);
}

extern "C" {

uint32_t getSerialChanPrivLimit(KivIpmi* t, uint32_t* privilege)
{
    return IpmiOperation(TULO_SITE, "getSerialChanPrivLimit", t, privilege != nullptr,
                         [&](KivIpmiPrivateData* priv) {
                             uint8_t channel = 0;
                             // The channel number is looked up on each call. The access read runs
                             // only when the lookup succeeded, so channel 0 from the initializer
                             // is not used as a target by mistake.
                             uint32_t status = IpmiSerialChannel(priv, &channel);
                             std::array<uint8_t, HBRIDGE_CHANNEL_ACCESS_LEN> access{};
                             if (status == KIVIPMI_SUCCESS)
                                 status = IpmiChannelAccessRead(priv->pTulo, channel, access.data());
                             // The limit is the low nibble of the second access byte; the upper
                             // bits are dropped.
                             if (status == KIVIPMI_SUCCESS) *privilege = access[1] & kPrivilegeMask;
                             return status;
                         });
}

uint32_t setSerialChanPrivLimit(KivIpmi* t, int32_t privilege)
{
    // The limit field is 4 bits; a limit of 0 is no limit the Kiv takes.
    const uint8_t limit = static_cast<uint8_t>(privilege) & kPrivilegeMask;
    // The full value and its low nibble are both tested. A privilege of 0x10 is not zero, but its
    // nibble is, so it is refused; 0x14 passes and is taken as 4.
    return IpmiOperation(TULO_SITE, "setSerialChanPrivLimit", t, privilege != 0 && limit != 0,
                         [&](KivIpmiPrivateData* priv) {
                             uint8_t channel = 0;
                             uint32_t status = IpmiSerialChannel(priv, &channel);
                             std::array<uint8_t, HBRIDGE_CHANNEL_ACCESS_LEN> access{};
                             if (status == KIVIPMI_SUCCESS)
                                 status = IpmiChannelAccessRead(priv->pTulo, channel, access.data());
                             // If the read failed, this works on the zeroed array, which does no
                             // harm because both writes below depend on the status.
                             const uint8_t keep = access[0] & kAccessKeep;
                             // The limit and its destination share one byte: a limit of 4 is sent
                             // as 0x44 for the non-volatile copy, then as 0x84 for the volatile
                             // one. The volatile write runs only after the first succeeded, so the
                             // active limit is not changed when the stored one could not be.
                             if (status == KIVIPMI_SUCCESS)
                                 status = IpmiChannelAccessWrite(priv->pTulo, channel, keep, limit | kLimitNonVolatile);
                             if (status == KIVIPMI_SUCCESS)
                                 status = IpmiChannelAccessWrite(priv->pTulo, channel, keep, limit | kLimitVolatile);
                             return status;
                         });
}

uint32_t setSerialEchoCtrlState(KivIpmi* t, int32_t state)
{
    return SetTerminalSwitch(t, "setSerialEchoCtrlState", kTermEcho, kTermEcho, state);
}

uint32_t getSerialEchoCtrlState(KivIpmi* t, uint32_t* state)
{
    return GetTerminalSwitch(t, "getSerialEchoCtrlState", kTermEcho, kTermEcho, state);
}

uint32_t setSerialHandshakeState(KivIpmi* t, int32_t state)
{
    return SetTerminalSwitch(t, "setSerialHandshakeState", kTermHandshake, kTermHandshake, state);
}

uint32_t getSerialHandshakeState(KivIpmi* t, uint32_t* state)
{
    return GetTerminalSwitch(t, "getSerialHandshakeState", kTermHandshake, kTermHandshake, state);
}

uint32_t setSerialLineEditState(KivIpmi* t, int32_t state)
{
    return SetTerminalSwitch(t, "setSerialLineEditState", kTermLineEdit, kTermLineEdit, state);
}

uint32_t getSerialLineEditState(KivIpmi* t, uint32_t* state)
{
    return GetTerminalSwitch(t, "getSerialLineEditState", kTermLineEdit, kTermLineEdit, state);
}

uint32_t setSerialDelBkspState(KivIpmi* t, int32_t state)
{
    // The mask covers both delete bits and the value only one, so switching off writes 00 to the
    // field.
    return SetTerminalSwitch(t, "setSerialDelBkspState", kTermDeleteMask, kTermDeleteBackspace, state);
}

uint32_t getSerialDelBkspState(KivIpmi* t, uint32_t* state)
{
    return GetTerminalSwitch(t, "getSerialDelBkspState", kTermDeleteMask, kTermDeleteBackspace, state);
}

uint32_t setSerialBaudRate(KivIpmi* t, uint32_t rate)
{
    return IpmiOperation(TULO_SITE, "setSerialBaudRate", t, true, [&](KivIpmiPrivateData* priv) {
        return ChangeParam(priv, kMessagingComm, kParamLength, [&](ParamData& data) {
            uint8_t code = 0;
            // The rate is checked inside the callback, so an unknown one ends the change with
            // KIVIPMI_INVALID_PARAMETER. The false argument must match the one in
            // getSerialBaudRate, so that both use the same rate table.
            if (!IpmiBitRateCode(rate, false, &code)) return static_cast<uint32_t>(KIVIPMI_INVALID_PARAMETER);
            // Only byte 1 is assigned. Byte 0, with the flow control bits, goes back as read.
            data[1] = code;
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

uint32_t getSerialBaudRate(KivIpmi* t, uint32_t* rate)
{
    return IpmiOperation(TULO_SITE, "getSerialBaudRate", t, rate != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kMessagingComm, kParamLength, [&](ParamData& data) {
            // The upper bits of byte 1 are masked off before the lookup. A code that has no known
            // rate is reported as a data format error rather than as a rate.
            return IpmiBitRateOfCode(data[1] & kBitRateMask, false, rate)
                       ? static_cast<uint32_t>(KIVIPMI_SUCCESS)
                       : static_cast<uint32_t>(KIVIPMI_INVALID_DATA_FORMAT);
        });
    });
}

uint32_t setSerialConnectMode(KivIpmi* t, uint8_t mode)
{
    return IpmiCfgSetField(kIpmiSerialCfg, TULO_SITE, "setSerialConnectMode", t, kModeField, mode);
}

uint32_t getSerialConnectMode(KivIpmi* t, uint32_t* mode)
{
    return IpmiOperation(TULO_SITE, "getSerialConnectMode", t, mode != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kConnectionMode, kModeLength, [&](ParamData& data) {
            const uint8_t value = data[0] & kModeMask;
            // Only modes 1 and 4 are reported. Any other value of the three bits returns
            // KIVIPMI_UNKNOWN_VALUE and leaves the output as it was.
            if (value != 1 && value != 4) return static_cast<uint32_t>(KIVIPMI_UNKNOWN_VALUE);
            *mode = value;
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

uint32_t setSerialFlowCtrl(KivIpmi* t, uint8_t flow)
{
    // The flow bits are passed in place (0x00, 0x40, 0x80).
    return IpmiCfgSetField(kIpmiSerialCfg, TULO_SITE, "setSerialFlowCtrl", t, kFlowField, flow);
}

uint32_t getSerialFlowCtrl(KivIpmi* t, uint32_t* flow)
{
    return IpmiCfgGetField(kIpmiSerialCfg, TULO_SITE, "getSerialFlowCtrl", t, kFlowField, flow);
}

uint32_t setSerialInputNewLineSeq(KivIpmi* t, uint8_t code)
{
    return IpmiCfgSetField(kIpmiSerialCfg, TULO_SITE, "setSerialInputNewLineSeq", t, kInputNewlineField, code);
}

uint32_t getSerialInputNewLineSeq(KivIpmi* t, uint32_t* code)
{
    return IpmiCfgGetField(kIpmiSerialCfg, TULO_SITE, "getSerialInputNewLineSeq", t, kInputNewlineField, code);
}

uint32_t setSerialNewLineSeq(KivIpmi* t, uint32_t code)
{
    return IpmiOperation(TULO_SITE, "setSerialNewLineSeq", t, true, [&](KivIpmiPrivateData* priv) {
        return ChangeParam(priv, kTerminalMode, kParamLength, [&](ParamData& data) {
            const uint8_t kept = data[1] & kNibble;
            // The new code goes to the high nibble and the input sequence in the low nibble is
            // kept. With byte 1 at 0x12, code 3 gives 0x32. Bits of the code above the low four
            // are dropped.
            const uint8_t next = static_cast<uint8_t>(kept | ((code & kNibble) << 4));
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Seq input: %x\n", TRACE_FILE, __LINE__, code);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: NewLineSeq1: %x\n", TRACE_FILE, __LINE__, data[1]);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: NewLineSeq2: %x\n", TRACE_FILE, __LINE__, kept);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: NewLineSeq3: %x\n", TRACE_FILE, __LINE__, next);
            data[1] = next;
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

uint32_t getSerialNewLineSeq(KivIpmi* t, uint32_t* code)
{
    return IpmiOperation(TULO_SITE, "getSerialNewLineSeq", t, code != nullptr, [&](KivIpmiPrivateData* priv) {
        return ReadParam(priv, kTerminalMode, kParamLength, [&](ParamData& data) {
            // Reverses the setter's shift: 0x32 gives 3. The low nibble belongs to
            // getSerialInputNewLineSeq.
            const uint32_t shifted = data[1] >> 4;
            *code = shifted & kNibble;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Returned seq from IPMI: %x\n", TRACE_FILE, __LINE__,
                            data[1]);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Shifter seq: %x\n", TRACE_FILE, __LINE__, shifted);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: *pSeq to be returned to upper layer: %x\n",
                            TRACE_FILE, __LINE__, *code);
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

}  // extern "C"
