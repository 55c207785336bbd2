// LAN configuration parameters of the Kiv's LAN channel (addresses, address
// source, MAC, VLAN, PET community and alert destinations) and the channel
// security keys.
#include <cstring>

#include "kivipmi.h"
#include "strlib.h"

namespace {

// Reads and writes the controller's LAN settings, each addressed by a parameter number on the LAN
// channel. Simple settings pass through GetParam or SetParam, which trace and check the arguments
// before getLanCfgParam or setLanCfgParam finds the channel and calls the host library. The VLAN
// word and the alert destinations hold several fields in one parameter, so changing one field
// means reading the parameter, altering it and writing it back. Security keys use a separate
// library command through ChannelKey. Apart from the channel number cached in the private data,
// nothing is kept between calls.
enum LanParam : uint8_t {
    kLanIpAddress = 3,
    kLanAddressSource = 4,
    kLanMacAddress = 5,
    kLanSubnetMask = 6,
    kLanGateway = 12,
    kLanCommunity = 16,
    kLanDestination = 19,
    kLanVlanId = 20,
    kLanVlanPriority = 21,
};

// A name of full length fills the field with no terminating zero, so readers need a buffer of 19
// characters.
constexpr uint8_t kCommunityLength = 18;
// Byte 0 carries the destination number and bytes 3 to 6 the IPv4 address; the other bytes are
// carried over from the read when an address is set.
constexpr uint8_t kDestinationLength = 13;
constexpr uint8_t kDestinationAddressOffset = 3;
// Destinations count from 1, so 0 is refused as well as 5 and above.
constexpr uint8_t kMaxDestination = 4;
constexpr uint8_t kSourceStatic = 1;
constexpr uint8_t kSourceDhcp = 2;
// Bit 15 of the VLAN word; the id sits in bits 11 to 0 of the same word.
constexpr uint16_t kVlanEnabled = 0x8000;
constexpr uint8_t kKeyLength = HBRIDGE_KEY_LEN;

// Gives null for a table without private data, which getLanCfgParam and setLanCfgParam answer with
// invalid parameter.
KivIpmiPrivateData* Priv(KivIpmi* t) { return KivIpmiPriv(t); }

// The common shape of the table's operations on one parameter.
uint32_t Done(TraceSite site, const char* name, uint32_t rc) {
    // Success passes silently, so only failures are logged under the operation's name.
    return rc == KIVIPMI_SUCCESS ? rc : KivIpmiTraceFailure(site, name, rc);
}

// Operations that read into a local buffer pass a null out when their own caller's pointer is
// null, so this one check covers both. The block selector is 0 for all of them.
uint32_t GetParam(KivIpmi* t, const char* name, uint8_t param, uint8_t set, uint8_t length, uint8_t* out) {
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !out) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    return Done(TULO_SITE, name, getLanCfgParam(Priv(t), param, set, 0, length, out));
}

// As in GetParam, a null data pointer stands for a missing caller argument and is refused before
// anything is sent.
uint32_t SetParam(KivIpmi* t, const char* name, uint8_t param, uint8_t length, const uint8_t* data) {
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !data) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    return Done(TULO_SITE, name, setLanCfgParam(Priv(t), param, length, data));
}

// The low byte comes first: bytes 0x64 0x80 give 0x8064, which is VLAN enabled with id 100.
uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void PutLe16(uint8_t* b, uint16_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

// Read-modify-write of parameter 20: `change` maps the old 16-bit value to
// the new one.
template <class Change>
uint32_t ChangeVlan(KivIpmi* t, const char* name, Change change) {
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint8_t data[2] = {};
    // The enable bit and the id share this word, so the old value is needed to keep the field that
    // is not being changed. If the read fails, nothing is written.
    uint32_t rc = getLanCfgParam(Priv(t), kLanVlanId, 0, 0, sizeof data, data);
    if (rc == KIVIPMI_SUCCESS) {
        PutLe16(data, change(Le16(data)));
        rc = setLanCfgParam(Priv(t), kLanVlanId, sizeof data, data);
    }
    return Done(TULO_SITE, name, rc);
}

// Parameter 19 of one alert destination (1 to 4); the caller's address
// pointer must be there too.
uint32_t ReadDestination(KivIpmi* t, const char* name, uint8_t destination, const void* address,
                         uint8_t (&data)[kDestinationLength]) {
    KivIpmiTraceBanner(TULO_SITE, name);
    // Returns without tracing, because both callers pass the result through Done, which logs it
    // once.
    if (!t || !address || destination == 0 || destination > kMaxDestination) return KIVIPMI_INVALID_PARAMETER;
    // The destination number serves as the set selector, and all 13 bytes are fetched so that a
    // later write can return them unchanged.
    return getLanCfgParam(Priv(t), kLanDestination, destination, 0, sizeof data, data);
}

// Set Channel Security Keys, set or read form.
uint32_t ChannelKey(KivIpmi* t, const char* name, uint32_t keyId, bool set, const uint8_t* key, uint8_t* out) {
    KivIpmiTraceBanner(TULO_SITE, name);
    // The pointer that must be present depends on the direction: key for a set, out for a read.
    if (!t || (set ? !key : !out) || !Priv(t) || !Priv(t)->pTulo) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nKivIpmi::%s: Invalid Input Parameter\n\n", TRACE_FILE,
                        __LINE__, name);
        return KIVIPMI_INVALID_PARAMETER;
    }
    KivIpmiPrivateData* priv = Priv(t);
    uint8_t channel = 0;
    // May trigger the channel scan if no earlier call has completed it, so errors from the scan
    // can surface here.
    uint32_t rc = getLanChanNumb(priv, &channel);
    if (rc != KIVIPMI_SUCCESS) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nKivIpmi::%s getLanChanNumb Return Code: %u -- %s\n\n",
                        TRACE_FILE, __LINE__, name, rc, KivIpmiGetStatusStr(rc));
        return rc;
    }
    const TuloTable* tulo = priv->pTulo;
    const uint8_t operation = set ? 1 : 0;
    // Only the low byte is sent, so key ids have to fit in 0 to 255.
    const uint8_t id = static_cast<uint8_t>(keyId);
    // The key is copied from byte 1 of a read's reply, so the read length has to cover one byte
    // more than the key.
    const uint8_t length = set ? kKeyLength : static_cast<uint8_t>(HBRIDGE_KEY_READ_LEN);
    HBRIDGEStatus status = 0;
    // The key bytes are never traced, and a read's reply is not dumped.
    uint8_t* reply = TuloFetch(
        tulo, &status, TULO_SITE, {"HBRIDGESetChannelSecurityKeys", operation},
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGESetChannelSecurityKeys",
                             {{"channelNumber", channel}, {"operation", operation}, {"keyID", id},
                              {"keyLength", length}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGESetChannelSecurityKeys(channel, operation, id, set ? key : nullptr, length, s,
                                                       HBRIDGE_CALL_TIMEOUT);
        });
    // A set needs no reply, but a read without one has failed even when the status is 0.
    if (status != 0 || (!set && !reply)) {
        TuloTraceCompletion(TULO_SITE, "HBRIDGESetChannelSecurityKeys", status);
        TuloFree(tulo, reply);
        return KIVIPMI_COMMAND_FAILED;
    }
    // Skips the byte ahead of the key. The caller's buffer is written only here, so a failed read
    // leaves it as it was.
    if (!set) std::memcpy(out, reply + 1, kKeyLength);
    TuloFree(tulo, reply);
    return KIVIPMI_SUCCESS;
}

}  // namespace

extern "C" {

// Works on the private data rather than the table. Failures are returned without the operation's
// name, which the calling operations add when they trace.
uint32_t getLanCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                        uint8_t length, uint8_t* out) {
    if (!priv || !out || !priv->pTulo) return KIVIPMI_INVALID_PARAMETER;
    if (length == 0xFF) return KIVIPMI_INVALID_PARAMETER;  // the reply length would not fit its byte
    uint8_t channel = 0;
    uint32_t rc = getLanChanNumb(priv, &channel);
    if (rc != KIVIPMI_SUCCESS) return rc;
    const TuloTable* tulo = priv->pTulo;
    // The reply has one byte ahead of the data: for a 4-byte address 5 bytes are requested, and
    // bytes 1 to 4 are copied out.
    const uint8_t replyLength = static_cast<uint8_t>(length + 1);
    HBRIDGEStatus status = 0;
    uint8_t* reply = TuloFetch(
        tulo, &status, TULO_SITE, {"HBRIDGEGetLANConfigurationParameter"},
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetLANConfigurationParameter",
                             {{"lanChannelNumber", channel}, {"parameterID", parameter},
                              {"setSelector", setSelector}, {"blockSelector", blockSelector},
                              {"parameterDataLen", replyLength}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetLANConfigurationParameter(0, channel, parameter, setSelector, blockSelector, s,
                                                             replyLength, HBRIDGE_CALL_TIMEOUT);
        },
        true);
    // A success status without a reply also counts as a failure, since there would be nothing to
    // copy.
    if (status != 0 || !reply) {
        TuloTraceCompletion(TULO_SITE, "HBRIDGEGetLANConfigurationParameter", status);
        TuloFree(tulo, reply);
        return KIVIPMI_COMMAND_FAILED;
    }
    TraceHexDump(TRACE_LEVEL_DEBUG, "Returned data:\n", reply, replyLength);
    // Writes exactly length bytes, and only on success; the reply is released after the copy
    // because it belongs to the library.
    std::memcpy(out, reply + 1, length);
    TuloFree(tulo, reply);
    return KIVIPMI_SUCCESS;
}

// Sends the bytes as they stand, without checking them against the parameter, so length and layout
// are up to the caller.
uint32_t setLanCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data) {
    if (!priv || !data || !priv->pTulo) return KIVIPMI_INVALID_PARAMETER;
    uint8_t channel = 0;
    uint32_t rc = getLanChanNumb(priv, &channel);
    if (rc != KIVIPMI_SUCCESS) return rc;
    const TuloTable* tulo = priv->pTulo;
    // The send form yields only a status, so there is no reply to free.
    HBRIDGEStatus status = TuloSend(
        TULO_SITE, {"HBRIDGESetLANConfigurationParameter"},
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGESetLANConfigurationParameter",
                             {{"lanChannelNumber", channel}, {"parameterID", parameter}, {"parameterDataLen", length}});
            TraceHexDump(TRACE_LEVEL_DEBUG, "ParameterData:\n", data, length);
        },
        [&] {
            return tulo->HBRIDGESetLANConfigurationParameter(0, channel, parameter, data, length,
                                                             HBRIDGE_CALL_TIMEOUT);
        });
    if (status != 0) {
        TuloTraceSendStatus(TULO_SITE, "HBRIDGESetLANConfigurationParameter", status);
        return KIVIPMI_COMMAND_FAILED;
    }
    return KIVIPMI_SUCCESS;
}

uint32_t setLanPetCommunityName(KivIpmi* t, const char* community) {
    // Zero-filled so that a short name is padded: a 6-character name is sent with 12 zeros, which
    // overwrite the tail of a longer old one.
    uint8_t field[kCommunityLength] = {};
    if (community) {
        size_t n = StrLength(community);
        // A community that does not fit its field is refused, not cut.
        if (n > kCommunityLength) {
            // SetParam normally writes the banner, but this path returns before reaching it.
            KivIpmiTraceBanner(TULO_SITE, "setLanPetCommunityName");
            return KivIpmiTraceFailure(TULO_SITE, "setLanPetCommunityName", KIVIPMI_INVALID_PARAMETER);
        }
        std::memcpy(field, community, n);
    }
    // A missing name is passed on as null, so that SetParam traces and refuses it like any other
    // missing argument.
    return SetParam(t, "setLanPetCommunityName", kLanCommunity, sizeof field, community ? field : nullptr);
}

uint32_t getLanPetCommunityName(KivIpmi* t, char* community19) {
    uint8_t field[kCommunityLength] = {};
    // Reads into a local field, so the caller's text stays untouched if the request fails.
    uint32_t rc = GetParam(t, "getLanPetCommunityName", kLanCommunity, 0, sizeof field,
                           community19 ? field : nullptr);
    if (rc == KIVIPMI_SUCCESS) {
        std::memcpy(community19, field, sizeof field);
        // Index 18 is the last place of the 19-character buffer; a name of full length brings no
        // zero of its own.
        community19[kCommunityLength] = '\0';
    }
    return rc;
}

// Reads the destination first and replaces only its number and address, so the remaining bytes go
// back as the controller returned them.
uint32_t setPetAlertDest(KivIpmi* t, uint8_t destination, const uint8_t* address4) {
    uint8_t data[kDestinationLength] = {};
    uint32_t rc = ReadDestination(t, "setPetAlertDest", destination, address4, data);
    if (rc == KIVIPMI_SUCCESS) {
        // The write has no set selector argument, so the destination number must travel as the
        // first data byte.
        data[0] = destination;
        std::memcpy(data + kDestinationAddressOffset, address4, 4);
        rc = setLanCfgParam(Priv(t), kLanDestination, sizeof data, data);
    }
    return Done(TULO_SITE, "setPetAlertDest", rc);
}

uint32_t getPetAlertDest(KivIpmi* t, uint8_t destination, uint8_t* address4) {
    uint8_t data[kDestinationLength] = {};
    uint32_t rc = ReadDestination(t, "getPetAlertDest", destination, address4, data);
    // Takes bytes 3 to 6 of the parameter; on failure the caller's address is left unchanged.
    if (rc == KIVIPMI_SUCCESS) std::memcpy(address4, data + kDestinationAddressOffset, 4);
    return Done(TULO_SITE, "getPetAlertDest", rc);
}

// The four address bytes are passed in the caller's order with no swapping, here and in the other
// address operations.
uint32_t setNicGateway(KivIpmi* t, const uint8_t* a) { return SetParam(t, "setNicGateway", kLanGateway, 4, a); }
uint32_t getNicGateway(KivIpmi* t, uint8_t* a) { return GetParam(t, "getNicGateway", kLanGateway, 0, 4, a); }
// Writes the address alone; the address source is a separate parameter, changed by
// setNicUseDhcpState.
uint32_t setNicIpAddr(KivIpmi* t, const uint8_t* a) { return SetParam(t, "setNicIpAddr", kLanIpAddress, 4, a); }
uint32_t getNicIpAddr(KivIpmi* t, uint8_t* a) { return GetParam(t, "getNicIpAddr", kLanIpAddress, 0, 4, a); }
// The buffer must hold 6 bytes, unlike the 4 of the address getters.
uint32_t getNicMacAddr(KivIpmi* t, uint8_t* m) { return GetParam(t, "getNicMacAddr", kLanMacAddress, 0, 6, m); }
uint32_t setNicSubnetMask(KivIpmi* t, const uint8_t* m) {
    return SetParam(t, "setNicSubnetMask", kLanSubnetMask, 4, m);
}
uint32_t getNicSubnetMask(KivIpmi* t, uint8_t* m) {
    return GetParam(t, "getNicSubnetMask", kLanSubnetMask, 0, 4, m);
}

uint32_t setNicUseDhcpState(KivIpmi* t, uint32_t state) {
    // Only the value 1 selects DHCP; 0 and any other value select a static address.
    const uint8_t source = state == 1 ? kSourceDhcp : kSourceStatic;
    return SetParam(t, "setNicUseDhcpState", kLanAddressSource, 1, &source);
}

uint32_t getNicUseDhcpState(KivIpmi* t, uint32_t* state) {
    uint8_t source = 0;
    uint32_t rc = GetParam(t, "getNicUseDhcpState", kLanAddressSource, 0, 1, state ? &source : nullptr);
    // GetParam has already traced this failure, so it is returned without a second entry.
    if (rc != KIVIPMI_SUCCESS) return rc;
    // Only the low four bits name the source, so a byte of 0x12 still reads as DHCP. Sources other
    // than 1 and 2 are reported as unknown, with *state left unwritten.
    switch (source & 0x0F) {
        case kSourceStatic: *state = 0; return KIVIPMI_SUCCESS;
        case kSourceDhcp: *state = 1; return KIVIPMI_SUCCESS;
        default: return KivIpmiTraceFailure(TULO_SITE, "getNicUseDhcpState", KIVIPMI_UNKNOWN_VALUE);
    }
}

// Touches bit 15 alone: enabling turns 0x0064 into 0x8064 and disabling turns it back, so id 100
// survives both. Any state other than 1 disables.
uint32_t setNicVlanState(KivIpmi* t, uint32_t state) {
    return ChangeVlan(t, "setNicVlanState", [state](uint16_t old) {
        return static_cast<uint16_t>(state == 1 ? (old | kVlanEnabled) : (old & ~kVlanEnabled));
    });
}

uint32_t getNicVlanState(KivIpmi* t, uint32_t* state) {
    uint8_t data[2] = {};
    uint32_t rc = GetParam(t, "getNicVlanState", kLanVlanId, 0, sizeof data, state ? data : nullptr);
    // Reports bit 15 as 1 or 0, whatever id is stored beside it.
    if (rc == KIVIPMI_SUCCESS) *state = (Le16(data) & kVlanEnabled) ? 1 : 0;
    return rc;
}

// With an old word of 0x8064, id 200 (0x00C8) gives 0x80C8, so the VLAN stays enabled.
uint32_t setNicVlanID(KivIpmi* t, uint16_t id) {
    // The id is not masked: callers keep it within 12 bits, and the old bits
    // 15:12 (enable and reserved) survive.
    return ChangeVlan(t, "setNicVlanID", [id](uint16_t old) { return static_cast<uint16_t>(id | (old & 0xF000)); });
}

uint32_t getNicVlanID(KivIpmi* t, uint16_t* id) {
    uint8_t data[2] = {};
    uint32_t rc = GetParam(t, "getNicVlanID", kLanVlanId, 0, sizeof data, id ? data : nullptr);
    // Drops the upper four bits, so 0x80C8 reads as id 200 whether or not the VLAN is enabled.
    if (rc == KIVIPMI_SUCCESS) *id = Le16(data) & 0x0FFF;
    return rc;
}

// The priority has a parameter of its own, so no read is needed before the write. Its range is not
// checked here.
uint32_t setNicVlanPriority(KivIpmi* t, uint8_t priority) {
    return SetParam(t, "setNicVlanPriority", kLanVlanPriority, 1, &priority);
}

uint32_t getNicVlanPriority(KivIpmi* t, uint8_t* priority) {
    return GetParam(t, "getNicVlanPriority", kLanVlanPriority, 0, 1, priority);
}

// The key must supply kKeyLength bytes, since no length is passed along with the pointer.
uint32_t setChanSecurityKey(KivIpmi* t, uint32_t keyId, const uint8_t* key20) {
    return ChannelKey(t, "setChanSecurityKey", keyId, true, key20, nullptr);
}

// The buffer must have room for kKeyLength bytes and is filled only on success.
uint32_t getChanSecurityKey(KivIpmi* t, uint32_t keyId, uint8_t* key20) {
    return ChannelKey(t, "getChanSecurityKey", keyId, false, nullptr, key20);
}

}  // extern "C"
