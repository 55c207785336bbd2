// Steps shared by the standard IPMI families of the controller interface
// table: the frame of one table operation (banner, argument check, failure
// trace), one fetch or send under the host library's conventions, the
// configuration-parameter requests of the serial and serial-over-LAN
// families, channel access, and the bit-rate codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kivipmi.h"
#include "tracelog.h"

// The private data of a filled table whose library is bound; null otherwise.
KivIpmiPrivateData* IpmiPrivOf(KivIpmi* t);

// One table operation named `name`: the banner first, 4 when the table is not
// filled or `argsOk` is false, otherwise `body(priv)`; every non-zero result
// ends with the operation's failure trace.
template <class Body>
uint32_t IpmiOperation(TraceSite site, const char* name, KivIpmi* t, bool argsOk, Body body)
{
    KivIpmiTraceBanner(site, name);
    KivIpmiPrivateData* priv = IpmiPrivOf(t);
    uint32_t status = (priv && argsOk) ? body(priv) : static_cast<uint32_t>(KIVIPMI_INVALID_PARAMETER);
    return status == KIVIPMI_SUCCESS ? status : KivIpmiTraceFailure(site, name, status);
}

// The LAN or serial channel number, masked to the 4 bits of a channel field.
uint32_t IpmiLanChannel(KivIpmiPrivateData* priv, uint8_t* channel);
uint32_t IpmiSerialChannel(KivIpmiPrivateData* priv, uint8_t* channel);

// One fetch of a reply of `length` bytes: `before()` traces the request ahead
// of each attempt, `attempt(&status)` calls the library. With status 0 and a
// reply, the `length` bytes are dumped under `title` and copied to `out`;
// otherwise the completion code is traced under `entry` and the result is 11.
// The reply is released on every path.
template <class Before, class Attempt>
uint32_t IpmiFetch(const TuloTable* tulo, TraceSite site, const char* entry, Before before, Attempt attempt,
                   uint8_t* out, size_t length, const char* title = "Returned data:\n")
{
    HBRIDGEStatus status = 0;
    uint8_t* reply = TuloFetch(tulo, &status, site, {entry}, before, attempt);
    uint32_t result = KIVIPMI_SUCCESS;
    if (status == HBRIDGE_STATUS_OK && reply) {
        TraceHexDump(TRACE_LEVEL_DEBUG, title, reply, static_cast<int32_t>(length));
        for (size_t i = 0; i < length; ++i) out[i] = reply[i];
    } else {
        TuloTraceCompletion(site, entry, status);
        result = KIVIPMI_COMMAND_FAILED;
    }
    TuloFree(tulo, reply);
    return result;
}

// One send: 0, or 11 after the "Return Status" trace under `entry`.
template <class Before, class Attempt>
uint32_t IpmiSend(TraceSite site, const char* entry, Before before, Attempt attempt)
{
    HBRIDGEStatus status = TuloSend(site, {entry}, before, attempt);
    if (status == HBRIDGE_STATUS_OK) return KIVIPMI_SUCCESS;
    TuloTraceSendStatus(site, entry, status);
    return KIVIPMI_COMMAND_FAILED;
}

// ---- Configuration parameters of one channel ----------------------------------

// A family of configuration parameters addressed by channel (serial/modem on
// the serial channel, serial over LAN on the LAN channel). The Get and Set
// entry points of both families have the same form.
struct IpmiCfgFamily {
    const char* getHelper;        // helper names of the banner and failure traces
    const char* setHelper;
    const char* getEntry;         // entry point names of the request traces
    const char* setEntry;
    const char* getChannelLabel;  // channel line of the Get request trace
    decltype(TuloTable::HBRIDGEGetSerialConfigurationParameter) TuloTable::*get;
    decltype(TuloTable::HBRIDGESetSerialConfigurationParameter) TuloTable::*set;
    uint32_t (*channel)(KivIpmiPrivateData*, uint8_t*);
};

extern const IpmiCfgFamily kIpmiSerialCfg;
extern const IpmiCfgFamily kIpmiSolCfg;

// Reads `length` data bytes of a parameter (the revision byte dropped).
uint32_t IpmiCfgRead(const IpmiCfgFamily& family, KivIpmiPrivateData* priv, uint8_t parameter,
                     uint8_t setSelector, uint8_t blockSelector, uint8_t length, uint8_t* out);
// Writes `length` data bytes of a parameter.
uint32_t IpmiCfgWrite(const IpmiCfgFamily& family, KivIpmiPrivateData* priv, uint8_t parameter,
                      uint8_t length, const uint8_t* data);

// The data of one parameter of these families (at most 2 bytes are used).
using IpmiParamData = std::array<uint8_t, 2>;

// Reads a parameter (set and block selector 0) and hands its data to `use`,
// whose status is the result.
template <class Use>
uint32_t IpmiCfgUse(const IpmiCfgFamily& family, KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length,
                    Use use)
{
    IpmiParamData data{};
    uint32_t status = IpmiCfgRead(family, priv, parameter, 0, 0, length, data.data());
    return status == KIVIPMI_SUCCESS ? use(data) : status;
}

// Read-modify-write of a parameter: `change` edits the data and answers 0 to
// have it written back, or the status that ends the operation unwritten.
template <class Change>
uint32_t IpmiCfgChange(const IpmiCfgFamily& family, KivIpmiPrivateData* priv, uint8_t parameter,
                       uint8_t length, Change change)
{
    return IpmiCfgUse(family, priv, parameter, length, [&](IpmiParamData& data) {
        uint32_t status = change(data);
        return status == KIVIPMI_SUCCESS ? IpmiCfgWrite(family, priv, parameter, length, data.data()) : status;
    });
}

// A field within one byte of a configuration parameter.
struct IpmiCfgField {
    uint8_t parameter;
    uint8_t length;   // the parameter's data length
    uint8_t byte;
    uint8_t mask;
};

// The operation `name` that reads a field: *out = (byte AND mask) >> shift.
template <class Out>
uint32_t IpmiCfgGetField(const IpmiCfgFamily& family, TraceSite site, const char* name, KivIpmi* t,
                         const IpmiCfgField& field, Out* out, unsigned shift = 0)
{
    return IpmiOperation(site, name, t, out != nullptr, [&](KivIpmiPrivateData* priv) {
        return IpmiCfgUse(family, priv, field.parameter, field.length, [&](IpmiParamData& data) {
            *out = static_cast<Out>((data[field.byte] & field.mask) >> shift);
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

// The operation `name` that replaces a field with `value`, masked to the
// field, and keeps the rest of the parameter; 4 without a request when
// `argsOk` is false.
uint32_t IpmiCfgSetField(const IpmiCfgFamily& family, TraceSite site, const char* name, KivIpmi* t,
                         const IpmiCfgField& field, uint8_t value, bool argsOk = true);

// ---- Channel access ------------------------------------------------------------

// Get Channel Access for the non-volatile settings: the access byte and the
// privilege-limit byte.
uint32_t IpmiChannelAccessRead(const TuloTable* tulo, uint8_t channel, uint8_t out[2]);
// Set Channel Access; `failEntry` names the entry point in the failure trace.
uint32_t IpmiChannelAccessWrite(const TuloTable* tulo, uint8_t channel, uint8_t access, uint8_t limit,
                                const char* failEntry = "HBRIDGESetChannelAccessInfo");

// ---- Bit rates -----------------------------------------------------------------

// The IPMI bit-rate code of a rate in bit/s; `withZero` admits rate 0 (code 0).
bool IpmiBitRateCode(uint32_t rate, bool withZero, uint8_t* code);
bool IpmiBitRateOfCode(uint8_t code, bool withZero, uint32_t* rate);
