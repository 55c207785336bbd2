// PEF event filters, alert policies and Alert Immediate.
#include "pet_pef.h"

#include <array>

#include "ipmicall.h"

namespace {

// WithEntry also picks the entry length by these numbers, so a further table needs its length
// added there.
enum PefParam : uint8_t {
    kEventFilterTable = 6,
    kAlertPolicyTable = 9,
};

constexpr uint8_t kSelectorMask = 0x7F;        // set selector: bits 6:0
// Byte positions in an entry count from its set selector at byte 0, after ReadEntry has dropped
// the revision byte.
constexpr uint8_t kFilterActionByte = 2;
constexpr uint8_t kActionMask = 0x7F;          // bit 7 reserved
constexpr uint8_t kActionAlert = 0x01;
constexpr uint8_t kPolicyByte = 1;
constexpr uint8_t kPolicyEnabled = 0x08;
constexpr uint8_t kDestinationMask = 0x0F;     // Alert Immediate destination selector
constexpr uint8_t kAlertStringMask = 0x7F;     // alert string selector

// An entry with room for the parameter's revision byte ahead of it.
using Entry = std::array<uint8_t, kPefFilterEntryLength + 1>;

// Reads entry `number` of a table: out[0 .. length) is the entry, its set
// selector at out[0].
uint32_t ReadEntry(const TuloTable* tulo, uint8_t parameter, uint8_t number, uint8_t length, uint8_t* out)
{
    // Bit 7 is dropped, so 0x81 addresses entry 1. The setters apply the same mask to e[0], which
    // keeps the read and the write on the same entry.
    const uint8_t selector = number & kSelectorMask;
    // One byte more than the entry, for the revision byte in front: 22 for an event filter, 5 for
    // an alert policy. Entry is sized for the larger of the two.
    const uint8_t replyLength = static_cast<uint8_t>(length + 1);
    Entry reply{};
    uint32_t status = IpmiFetch(
        tulo, TULO_SITE, "HBRIDGEGetPEFConfiguration",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetPEFConfiguration",
                             {{"parameterID", parameter}, {"setSelector", selector}, {"blockSelector", 0},
                              {"parameterDataLen", replyLength}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetPEFConfiguration(0, parameter, selector, 0, s, replyLength,
                                                    HBRIDGE_CALL_TIMEOUT);
        },
        reply.data(), replyLength);
    if (status == KIVIPMI_SUCCESS) {
        // Shifts the reply down over the revision byte, so reply[1], the set selector, becomes
        // out[0]. On failure out is left untouched.
        for (size_t i = 0; i < length; ++i) out[i] = reply[i + 1];
    }
    return status;
}

// Sends the entry without a revision byte, which only replies carry. No selector is passed
// separately: entry[0] tells the Kiv which entry to overwrite, so it must be set before the call.
uint32_t WriteEntry(const TuloTable* tulo, uint8_t parameter, uint8_t length, const uint8_t* entry,
                    const char* title)
{
    return IpmiSend(
        TULO_SITE, "HBRIDGESetPEFConfiguration",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGESetPEFConfiguration",
                             {{"parameterID", parameter}, {"parameterDataLen", length}});
            TraceHexDump(TRACE_LEVEL_DEBUG, title, entry, length);
        },
        [&] { return tulo->HBRIDGESetPEFConfiguration(0, parameter, entry, length, HBRIDGE_CALL_TIMEOUT); });
}

// One PEF operation: the LAN channel must be known (the PEF requests do not
// carry it, but are not sent without it), then `body(tulo)`.
template <class Body>
uint32_t PefOperation(TraceSite site, const char* name, KivIpmi* t, bool argsOk, Body body)
{
    // A failed channel lookup is returned as it is, and the body does not run. Only Alert
    // Immediate uses the channel number; the table operations ignore it.
    return IpmiOperation(site, name, t, argsOk, [&](KivIpmiPrivateData* priv) {
        uint8_t channel = 0;
        uint32_t status = IpmiLanChannel(priv, &channel);
        return status == KIVIPMI_SUCCESS ? body(priv->pTulo, channel) : status;
    });
}

// Reads entry `number` and hands it to `use`.
template <class Use>
uint32_t WithEntry(KivIpmi* t, const char* name, bool argsOk, uint8_t parameter, uint8_t number, Use use)
{
    return PefOperation(TULO_SITE, name, t, argsOk, [&](const TuloTable* tulo, uint8_t) {
        Entry entry{};
        // The filter table has 21-byte entries; any other parameter is taken as the 4-byte policy
        // table.
        const uint8_t length = parameter == kEventFilterTable ? kPefFilterEntryLength : kPefPolicyEntryLength;
        uint32_t status = ReadEntry(tulo, parameter, number, length, entry.data());
        // `use` gets the entry by reference. The setters edit this local copy and write it back
        // within the same operation, so bytes they do not touch return as they were read.
        return status == KIVIPMI_SUCCESS ? use(tulo, entry, length) : status;
    });
}

// Typed as uint32_t so that a lambda returning it on one path and the status of WriteEntry on
// another deduces a single return type.
constexpr uint32_t kOk = KIVIPMI_SUCCESS;

// Reads entry `number` and gives *out = (entry[byte] AND mask) >> shift.
uint32_t GetEntryField(KivIpmi* t, const char* name, uint8_t parameter, uint8_t number, size_t byte, uint8_t mask,
                       unsigned shift, uint32_t* out)
{
    // The null test travels as argsOk because `out` is dereferenced only inside the lambda, after
    // the entry has been read. When the read fails, *out keeps its old value.
    return WithEntry(t, name, out != nullptr, parameter, number, [&](const TuloTable*, const Entry& e, uint8_t) {
        *out = static_cast<uint32_t>(e[byte] & mask) >> shift;
        return kOk;
    });
}

}  // namespace

extern "C" {

// Fills exactly 20 bytes, the 21 of the entry less its filter number, so every position moves down
// by one: the action byte, e[2], arrives in entry20[1].
uint32_t getPefTblEntry(KivIpmi* t, uint8_t filter, uint8_t* entry20)
{
    return WithEntry(t, "getPefTblEntry", entry20 != nullptr, kEventFilterTable, filter,
                     [&](const TuloTable*, const Entry& e, uint8_t length) {
                         // Everything after the filter number.
                         for (size_t i = 1; i < length; ++i) entry20[i - 1] = e[i];
                         return kOk;
                     });
}

uint32_t setPefTblEntryAction(KivIpmi* t, uint8_t filter, uint8_t action)
{
    return WithEntry(t, "setPefTblEntryAction", true, kEventFilterTable, filter,
                     [&](const TuloTable* tulo, Entry& e, uint8_t length) {
                         // The selector is set from the argument and not taken from the reply, so
                         // the write goes to the entry that was asked for.
                         e[0] = filter & kSelectorMask;
                         // The whole action byte is replaced, not merged, so actions missing from
                         // the argument are switched off. The reserved bit is cleared: 0x81 is
                         // written as 0x01.
                         e[kFilterActionByte] = action & kActionMask;
                         return WriteEntry(tulo, kEventFilterTable, length, e.data(), "Data to be set:\n");
                     });
}

uint32_t getPefTblEntryAction(KivIpmi* t, uint8_t filter, uint32_t* action)
{
    return GetEntryField(t, "getPefTblEntryAction", kEventFilterTable, filter, kFilterActionByte, kActionMask, 0,
                         action);
}

uint32_t setPefTblEntryState(KivIpmi* t, uint8_t filter, uint32_t state)
{
    return WithEntry(t, "setPefTblEntryState", true, kEventFilterTable, filter,
                     [&](const TuloTable* tulo, Entry& e, uint8_t length) {
                         // Nothing to write when the alert bit already says so.
                         if (static_cast<uint32_t>(e[kFilterActionByte] & kActionAlert) == state) return kOk;
                         e[0] = filter & kSelectorMask;
                         // Clears the alert bit, then sets it again only for state 1; the other
                         // actions stay. Action byte 0x03 with state 0 becomes 0x02. A state such
                         // as 2 never equals the one-bit value tested above, so it always reaches
                         // this point and is written as off.
                         e[kFilterActionByte] = static_cast<uint8_t>(e[kFilterActionByte] & ~kActionAlert);
                         if (state == 1) e[kFilterActionByte] |= kActionAlert;
                         return WriteEntry(tulo, kEventFilterTable, length, e.data(), "IPMI_PEF_TABLE_ENTRY_BYTE1:\n");
                     });
}

uint32_t getPefTblEntryState(KivIpmi* t, uint8_t filter, uint32_t* state)
{
    return GetEntryField(t, "getPefTblEntryState", kEventFilterTable, filter, kFilterActionByte, kActionAlert, 0,
                         state);
}

uint32_t setPefAlertPolicyTblEntryState(KivIpmi* t, uint8_t entry, uint32_t state)
{
    // Unlike setPefTblEntryState, this writes the entry back even when the enable bit already has
    // the wanted value.
    return WithEntry(t, "setPefAlertPolicyTblEntryState", true, kAlertPolicyTable, entry,
                     [&](const TuloTable* tulo, Entry& e, uint8_t length) {
                         e[0] = entry & kSelectorMask;
                         // Only bit 3 changes; the rest of the byte is kept. 0x11 with state 1
                         // becomes 0x19, and 0x19 with any other state becomes 0x11.
                         e[kPolicyByte] = static_cast<uint8_t>(e[kPolicyByte] & ~kPolicyEnabled);
                         if (state == 1) e[kPolicyByte] |= kPolicyEnabled;
                         return WriteEntry(tulo, kAlertPolicyTable, length, e.data(),
                                           "IPMI_PEF_ALERT_POLICY_TABLE:\n");
                     });
}

uint32_t getPefAlertPolicyTblEntryState(KivIpmi* t, uint8_t entry, uint32_t* state)
{
    // The shift brings the enable bit down to 0 or 1: 0x19 AND 0x08 is 0x08, shifted by 3 gives 1.
    return GetEntryField(t, "getPefAlertPolicyTblEntryState", kAlertPolicyTable, entry, kPolicyByte, kPolicyEnabled,
                         3, state);
}

uint32_t initiatePetAlertImmed(KivIpmi* t, uint8_t destination, uint8_t alertString)
{
    return PefOperation(TULO_SITE, "initiatePetAlertImmed", t, true, [&](const TuloTable* tulo, uint8_t channel) {
        // Values beyond the field widths are cut, not refused: destination 0x12 is sent as 2,
        // alert string 0x80 as 0.
        const uint8_t dest = destination & kDestinationMask;
        const uint8_t string = alertString & kAlertStringMask;
        // The name matters beyond tracing: the binding table lists this entry point as acting, so
        // after a time-out the request is not sent again, and one call cannot raise the alert
        // twice.
        HBRIDGEStatus status = TuloSend(
            TULO_SITE, {"HBRIDGEAlertImmediate"},
            [&] {
                TuloTraceRequest(TULO_SITE, "HBRIDGEAlertImmediate",
                                 {{"channelNumber", channel}, {"destinationSelector", dest},
                                  {"alertStringSelector", string}});
            },
            [&] {
                // The call needs somewhere to store an output byte; the value is not used.
                uint8_t unused = 0;
                return tulo->HBRIDGEAlertImmediate(channel, dest, string, &unused, HBRIDGE_CALL_TIMEOUT);
            });
        // Any other status becomes the one general failure code, so the trace line below is the
        // only place where the library's own value is kept.
        if (status == HBRIDGE_STATUS_OK) return kOk;
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: TULO Return Status: 0x%02X\n\n", TRACE_FILE, __LINE__,
                        status);
        return static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    });
}

}  // extern "C"
