// Users and sessions: Set User Password, Get/Set User Name, Get/Set User
// Access, Get/Set User Payload Access and Get Session Info.
//
// Passwords travel only in the request itself: no trace, dump or error line
// shows one, and the local copies are wiped after use.
#include "user.h"

#include <string.h>

#include <array>

#include "ipmicall.h"

namespace {

constexpr uint8_t kUserIdMask = 0x3F;     // user ID field, bits 5:0
constexpr uint8_t kPrivilegeMask = 0x0F;  // privilege limit field, bits 3:0
constexpr uint8_t kOperationMask = 0x03;  // Set User Password operation, bits 1:0
// Set on top of the user ID byte when a request carries the password in its 20-byte form. The bit
// lies outside kUserIdMask, so user 2 goes out as 0x82 and the ID stays intact.
constexpr uint8_t kPasswordForm20 = 0x80;

// Request byte 1 of Set User Access.
constexpr uint8_t kAccessChangeBits = 0x80;
// The messaging bit has the same position in byte 3 of the Get User Access reply, so
// getUserIpmiLanState tests that byte with this constant too.
constexpr uint8_t kAccessIpmiMessaging = 0x10;

// Get User Access reply.
constexpr uint8_t kStatusEnabled = 0x40;
// Checked after kStatusEnabled. With neither bit set the reply tells no status, and
// EnabledFromAccess falls back on kLinkOrMessaging.
constexpr uint8_t kStatusDisabled = 0x80;
// Two bits, 0x20 and 0x10; either one alone is enough for the fallback to count the user as
// enabled.
constexpr uint8_t kLinkOrMessaging = 0x30;

// Set User Payload Access: the serial-over-LAN payload, and the disable
// operation in bits 7:6 of the operation and user ID byte.
constexpr uint8_t kPayloadSol = 0x02;
constexpr uint8_t kPayloadDisable = 0x40;

// Three bytes reach just as far as index 2, the highest byte SessionCount is asked to pick.
constexpr uint8_t kSessionInfoLength = 3;
// Keeps bits 5:0, so a count lies between 0 and 63 whatever the two upper bits hold.
constexpr uint8_t kSessionCountMask = 0x3F;

// The values go out unchanged as the operation code, so they must not be renumbered. setUserState
// also relies on 0 and 1 matching its `state` argument.
enum PasswordOperation : uint8_t {
    kUserDisable = 0,
    kUserEnable = 1,
    kPasswordSet = 2,
    kPasswordTest = 3,
};

// A number above 63 is cut, not refused: 65 (0x41) addresses user 1. The cut also leaves bits 7:6
// clear, which lets callers OR kPasswordForm20 or kPayloadDisable into the result.
uint8_t UserId(uint8_t user) { return user & kUserIdMask; }

// A password in its zeroed 20-byte buffer, wiped when it goes away.
class PasswordBuffer {
public:
    PasswordBuffer() = default;
    // A copy would put the password in a second place, so the buffer can be neither copied nor
    // assigned and is handed on by pointer.
    PasswordBuffer(const PasswordBuffer&) = delete;
    PasswordBuffer& operator=(const PasswordBuffer&) = delete;
    // explicit_bzero, because the compiler may drop a plain memset on memory that is about to go
    // out of scope. Running it in the destructor covers early returns as well.
    ~PasswordBuffer() { explicit_bzero(bytes_.data(), bytes_.size()); }

    // False when the password does not fit the 20 bytes.
    bool Fill(const char* password)
    {
        // The scan stops after 21 bytes, which is enough to tell a password that fits from one
        // that does not, however long the string is. A refused password leaves `bytes_` untouched.
        // Fill does not clear earlier content, so use a fresh object for each password.
        length_ = strnlen(password, kUserPasswordLong + 1);
        if (length_ > kUserPasswordLong) return false;
        for (size_t i = 0; i < length_; ++i) bytes_[i] = static_cast<uint8_t>(password[i]);
        return true;
    }
    size_t length() const { return length_; }
    const uint8_t* data() const { return bytes_.data(); }

private:
    // Zeroed from the start because the requests send a fixed 16 or 20 bytes, not length() bytes:
    // "abc" goes out as three characters followed by zeros.
    std::array<uint8_t, kUserPasswordLong> bytes_{};
    size_t length_ = 0;
};

// Set User Password as sent: the status word of the last attempt.
HBRIDGEStatus PasswordRequest(const TuloTable* tulo, uint8_t userIdByte, uint8_t operation, uint8_t length,
                              const uint8_t* password)
{
    // The operation travels with the entry point name because TuloKindOf may need it to decide
    // whether a time-out allows another attempt. The raw status word is returned, not a KIVIPMI
    // code, since validateUser treats a first refusal differently from the functions that set
    // something.
    return TuloSend(
        TULO_SITE, {"HBRIDGESetUserPassword", operation},
        [&] {
            // Traces the ID byte as sent, form bit included, with the operation and the length.
            // The password bytes must stay out of this list.
            TuloTraceRequest(TULO_SITE, "HBRIDGESetUserPassword",
                             {{"userID", userIdByte}, {"operation", operation}, {"passwordLen", length}});
        },
        [&] {
            return tulo->HBRIDGESetUserPassword(0, userIdByte, operation, length, password,
                                                HBRIDGE_CALL_TIMEOUT);
        });
}

// `out` is a plain pointer despite its [4], so the caller must provide HBRIDGE_USER_ACCESS_LEN
// bytes. The callers in this file use byte 1 for the enabled status and byte 3 for the access bits
// and the privilege limit.
uint32_t UserAccessRead(const TuloTable* tulo, uint8_t channel, uint8_t user, uint8_t out[4])
{
    return IpmiFetch(
        tulo, TULO_SITE, "HBRIDGEGetUserAccessInfo",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetUserAccessInfo",
                             {{"userChannelNumber", channel}, {"userID", UserId(user)}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetUserAccessInfo(0, channel, UserId(user), s, HBRIDGE_CALL_TIMEOUT);
        },
        out, HBRIDGE_USER_ACCESS_LEN);
}

// `channel` serves the trace alone; the library receives it through the low bits of `byte1`, so
// the caller must have merged it there. `limits` is part of each request, which means a caller
// that wants to keep the present privilege has to read it first and pass it back.
uint32_t UserAccessWrite(const TuloTable* tulo, uint8_t channel, uint8_t byte1, uint8_t user, uint8_t limits)
{
    return IpmiSend(
        TULO_SITE, "HBRIDGESetUserAccessInfo",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGESetUserAccessInfo",
                             {{"channelNumber", channel},
                              {"reqDataByte1", byte1},
                              {"userid", UserId(user)},
                              {"userLimits", limits}});
        },
        [&] { return tulo->HBRIDGESetUserAccessInfo(0, byte1, UserId(user), limits, HBRIDGE_CALL_TIMEOUT); });
}

// Get User Access on the channel that `lookup` names, then `use(reply)`.
template <class Use>
uint32_t WithUserAccess(KivIpmiPrivateData* priv, uint32_t (*lookup)(KivIpmiPrivateData*, uint8_t*),
                        uint8_t user, Use use)
{
    // Lookup, read and `use` form a chain in which the first failure ends the work and becomes the
    // result. `use` then never runs, so an output it would have written keeps its earlier value.
    // Its own outcome is not returned; a callback that can fail must store its status in a
    // captured variable, as setUserIpmiLanState does.
    uint8_t channel = 0;
    uint32_t status = lookup(priv, &channel);
    std::array<uint8_t, HBRIDGE_USER_ACCESS_LEN> access{};
    if (status == KIVIPMI_SUCCESS) status = UserAccessRead(priv->pTulo, channel, user, access.data());
    if (status == KIVIPMI_SUCCESS) use(channel, access.data());
    return status;
}

// Delivers the raw 16 bytes. A name of full length has no closing zero, so readers of `out` must
// stop at kUserNameLength as well as at the first zero.
uint32_t UserNameRead(const TuloTable* tulo, uint8_t user, uint8_t out[kUserNameLength])
{
    return IpmiFetch(
        tulo, TULO_SITE, "HBRIDGEGetUserName",
        [&] { TuloTraceRequest(TULO_SITE, "HBRIDGEGetUserName", {{"userID", UserId(user)}}); },
        [&](HBRIDGEStatus* s) { return tulo->HBRIDGEGetUserName(0, UserId(user), s, HBRIDGE_CALL_TIMEOUT); },
        out, kUserNameLength);
}

// The enabled state that one Get User Access reply tells.
uint32_t EnabledFromAccess(const uint8_t access[4])
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: EnabledUserNumber: %x, AccessLevel: %x\n", TRACE_FILE,
                    __LINE__, access[1], access[3]);
    // The order of the tests matters: the enabled bit wins, then the disabled bit, and the access
    // bits count when the reply gives neither. With access[1] = 0x42 the state is 1, with 0x82 it
    // is 0. With 0x02 it depends on access[3]: 0x14 & 0x30 is 0x10, so the state is 1, while 0x04
    // gives 0.
    uint32_t state = 0;
    const char* decision = "Disabling user OLD check";
    if (access[1] & kStatusEnabled) {
        state = 1;
        decision = "Enabling user";
    } else if (access[1] & kStatusDisabled) {
        decision = "Disabling user";
    } else if (access[3] & kLinkOrMessaging) {
        state = 1;
        decision = "Enabling user OLD check";
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s\n", TRACE_FILE, __LINE__, decision);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: pState: %x\n", TRACE_FILE, __LINE__, state);
    return state;
}

// Shared by both session queries, which differ in the reply byte they want. `byte` indexes the
// 3-byte reply directly and must stay below kSessionInfoLength.
uint32_t SessionCount(KivIpmi* t, const char* name, uint32_t* count, size_t byte)
{
    return IpmiOperation(TULO_SITE, name, t, count != nullptr, [&](KivIpmiPrivateData* priv) {
        const TuloTable* tulo = priv->pTulo;
        std::array<uint8_t, kSessionInfoLength> info{};
        uint32_t status = IpmiFetch(
            tulo, TULO_SITE, "HBRIDGEGetSessionInfo",
            [&] {
                TuloTraceRequest(TULO_SITE, "HBRIDGEGetSessionInfo",
                                 {{"sessionIndex", 0}, {"addSessionReqDataLen", 0},
                                  {"sessionInfoLen", kSessionInfoLength}});
            },
            [&](HBRIDGEStatus* s) {
                return tulo->HBRIDGEGetSessionInfo(0, 0, 0, nullptr, s, kSessionInfoLength,
                                                   HBRIDGE_CALL_TIMEOUT);
            },
            info.data(), info.size());
        // Written on success alone; after a failed fetch the caller's variable is unchanged.
        if (status == KIVIPMI_SUCCESS) *count = info[byte] & kSessionCountMask;
        return status;
    });
}

}  // namespace

extern "C" {

// Byte 2 of the reply holds the sessions open now.
uint32_t getNumbActiveSessions(KivIpmi* t, uint32_t* count)
{
    return SessionCount(t, "getNumbActiveSessions", count, 2);
}

// Byte 1 of the reply holds the limit, one place before the current count.
uint32_t getMaxActiveSessions(KivIpmi* t, uint32_t* count)
{
    return SessionCount(t, "getMaxActiveSessions", count, 1);
}

uint32_t setUserState(KivIpmi* t, uint8_t user, uint32_t state)
{
    return IpmiOperation(TULO_SITE, "setUserState", t, true, [&](KivIpmiPrivateData* priv) {
        // The state is itself the operation code: 0 is kUserDisable and 1 is kUserEnable. Neither
        // needs a password, hence the zero length and the null pointer in the request.
        const uint8_t operation = static_cast<uint8_t>(state) & kOperationMask;
        HBRIDGEStatus status = PasswordRequest(priv->pTulo, UserId(user), operation, 0, nullptr);
        if (status == HBRIDGE_STATUS_OK) return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        TuloTraceSendStatus(TULO_SITE, "HBRIDGESetUserPassword", status);
        return static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    });
}

uint32_t getUserState(KivIpmi* t, uint8_t user, uint32_t* enabled)
{
    return IpmiOperation(TULO_SITE, "getUserState", t, enabled != nullptr, [&](KivIpmiPrivateData* priv) {
        // One callback for both channels, so the serial reply, when it is asked for, overwrites
        // the LAN result.
        auto decide = [&](uint8_t, const uint8_t* access) { *enabled = EnabledFromAccess(access); };
        // A failed LAN read leaves *enabled unwritten. The condition below therefore tests the
        // status first and looks at *enabled only after a success. If the serial step then fails,
        // its error is returned and *enabled keeps the 0 from the LAN channel.
        uint32_t status = WithUserAccess(priv, IpmiLanChannel, user, decide);
        // A user the LAN channel shows disabled may still be enabled on the
        // serial channel.
        if (status == KIVIPMI_SUCCESS && *enabled == 0)
            status = WithUserAccess(priv, IpmiSerialChannel, user, decide);
        return status;
    });
}

uint32_t setUserIpmiLanState(KivIpmi* t, uint8_t user, uint32_t state)
{
    return IpmiOperation(TULO_SITE, "setUserIpmiLanState", t, true, [&](KivIpmiPrivateData* priv) {
        // Carries the result of the write out of the callback, because WithUserAccess reports the
        // lookup and the read alone.
        uint32_t writeStatus = KIVIPMI_SUCCESS;
        uint32_t status = WithUserAccess(priv, IpmiLanChannel, user, [&](uint8_t channel, const uint8_t* access) {
            // On channel 1, state 1 gives 0x91 and any other state gives 0x81. The privilege just
            // read goes back in the same request; without it, switching messaging would also
            // change the user's limit. For access[3] = 0x14 the limit sent is 4.
            uint8_t byte1 = channel | kAccessChangeBits;
            if (state == 1) byte1 |= kAccessIpmiMessaging;
            writeStatus = UserAccessWrite(priv->pTulo, channel, byte1, user, access[3] & kPrivilegeMask);
        });
        // An error from the lookup or the read comes first, since in that case no write was made
        // and writeStatus still says success.
        return status != KIVIPMI_SUCCESS ? status : writeStatus;
    });
}

uint32_t getUserIpmiLanState(KivIpmi* t, uint8_t user, uint32_t* enabled)
{
    return IpmiOperation(TULO_SITE, "getUserIpmiLanState", t, enabled != nullptr, [&](KivIpmiPrivateData* priv) {
        // Looks at the messaging bit alone, not at the user's enabled status: access[3] = 0x14
        // gives 1 and 0x04 gives 0. getUserState answers the other question.
        return WithUserAccess(priv, IpmiLanChannel, user, [&](uint8_t, const uint8_t* access) {
            *enabled = (access[3] & kAccessIpmiMessaging) ? 1 : 0;
        });
    });
}

uint32_t setUserIpmiLanPriv(KivIpmi* t, uint8_t user, uint32_t privilege)
{
    return IpmiOperation(TULO_SITE, "setUserIpmiLanPriv", t, true, [&](KivIpmiPrivateData* priv) {
        uint8_t channel = 0;
        // The channel lookup is enough here. Unlike setUserIpmiLanState, this function replaces
        // the privilege, so there is no old value to read and carry over.
        uint32_t status = IpmiLanChannel(priv, &channel);
        if (status != KIVIPMI_SUCCESS) return status;
        // Setting the LAN privilege also enables IPMI messaging for the user.
        const uint8_t byte1 = channel | kAccessChangeBits | kAccessIpmiMessaging;
        // For channel 1 and privilege 4 this sends 0x91 and 4. Bits of `privilege` above 3:0 are
        // dropped without an error.
        return UserAccessWrite(priv->pTulo, channel, byte1, user, static_cast<uint8_t>(privilege) & kPrivilegeMask);
    });
}

uint32_t setUserIpmiSerialPriv(KivIpmi* t, uint8_t user, uint8_t privilege)
{
    return IpmiOperation(TULO_SITE, "setUserIpmiSerialPriv", t, true, [&](KivIpmiPrivateData* priv) {
        uint8_t channel = 0;
        uint32_t status = IpmiSerialChannel(priv, &channel);
        if (status != KIVIPMI_SUCCESS) return status;
        // Bit 7 clear: the access bits of the user stay as they are.
        return UserAccessWrite(priv->pTulo, channel, channel, user, privilege & kPrivilegeMask);
    });
}

uint32_t getUserIpmiLanPriv(KivIpmi* t, uint8_t user, uint32_t* privilege)
{
    return IpmiOperation(TULO_SITE, "getUserIpmiLanPriv", t, privilege != nullptr, [&](KivIpmiPrivateData* priv) {
        // The mask strips the access bits that share the byte, so 0x14 is reported as privilege 4.
        return WithUserAccess(priv, IpmiLanChannel, user,
                              [&](uint8_t, const uint8_t* access) { *privilege = access[3] & kPrivilegeMask; });
    });
}

uint32_t getUserIpmiSerialPriv(KivIpmi* t, uint8_t user, uint32_t* privilege)
{
    return IpmiOperation(TULO_SITE, "getUserIpmiSerialPriv", t, privilege != nullptr,
                         [&](KivIpmiPrivateData* priv) {
                             // The same reading as for the LAN privilege, taken from the serial
                             // channel; the two limits are kept per channel and can differ.
                             return WithUserAccess(priv, IpmiSerialChannel, user,
                                                   [&](uint8_t, const uint8_t* access) {
                                                       *privilege = access[3] & kPrivilegeMask;
                                                   });
                         });
}

uint32_t setUsername(KivIpmi* t, uint8_t user, const char* name)
{
    // A name longer than the Kiv keeps is refused rather than cut.
    const bool fits = name && strnlen(name, kUserNameLength + 1) <= kUserNameLength;
    return IpmiOperation(TULO_SITE, "setUsername", t, fits, [&](KivIpmiPrivateData* priv) {
        // The request always takes 16 bytes, so a shorter name is padded with zeros and an empty
        // one goes out as 16 zeros. A 16-character name fills the buffer and has no closing zero.
        std::array<uint8_t, kUserNameLength> buffer{};
        const size_t length = strnlen(name, kUserNameLength);
        for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(name[i]);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: UserName: %.16s\n", TRACE_FILE, __LINE__, name);
        TraceHexDump(TRACE_LEVEL_DEBUG, "userName:\n", buffer.data(), kUserNameLength);
        const TuloTable* tulo = priv->pTulo;
        return IpmiSend(
            TULO_SITE, "HBRIDGESetUserName",
            [&] { TuloTraceRequest(TULO_SITE, "HBRIDGESetUserName", {{"userid", UserId(user)}}); },
            [&] { return tulo->HBRIDGESetUserName(0, UserId(user), buffer.data(), HBRIDGE_CALL_TIMEOUT); });
    });
}

uint32_t getUsername(KivIpmi* t, uint8_t user, char* name)
{
    return IpmiOperation(TULO_SITE, "getUsername", t, name != nullptr, [&](KivIpmiPrivateData* priv) {
        // Cleared before the request, so that a failed read leaves an empty name instead of old
        // text. The function writes these 16 bytes of `name` and no more.
        for (size_t i = 0; i < kUserNameLength; ++i) name[i] = '\0';
        std::array<uint8_t, kUserNameLength> reply{};
        uint32_t status = UserNameRead(priv->pTulo, user, reply.data());
        // At most the 16 bytes of the reply, up to its first zero.
        for (size_t i = 0; status == KIVIPMI_SUCCESS && i < kUserNameLength && reply[i] != 0; ++i)
            name[i] = static_cast<char>(reply[i]);
        return status;
    });
}

uint32_t setPassword(KivIpmi* t, uint8_t user, const char* password)
{
    // Declared outside the operation because its Fill result decides whether the operation may run
    // at all. The operation uses it by reference, and it is wiped when this function returns.
    PasswordBuffer buffer;
    // A password longer than the Kiv keeps is refused rather than cut.
    const bool fits = password && buffer.Fill(password);
    return IpmiOperation(TULO_SITE, "setPassword", t, fits, [&](KivIpmiPrivateData* priv) {
        // The length picks the form: 16 characters go out as 16 bytes under the plain ID, 17
        // characters as 20 zero-padded bytes with the form bit set, for example ID byte 0x83 for
        // user 3. ID byte and length must change together, since both tell the form.
        const bool long20 = buffer.length() > kUserPasswordShort;
        const uint8_t idByte = long20 ? (UserId(user) | kPasswordForm20) : UserId(user);
        const uint8_t length = long20 ? kUserPasswordLong : kUserPasswordShort;
        HBRIDGEStatus status = PasswordRequest(priv->pTulo, idByte, kPasswordSet, length, buffer.data());
        if (status == HBRIDGE_STATUS_OK) return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        TuloTraceSendStatus(TULO_SITE, "HBRIDGESetUserPassword", status);
        return static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    });
}

// Checks the name first and the password second, so a wrong name sends no password to the Kiv.
// KIVIPMI_COMMAND_FAILED means the name could not be read; a mismatch, an overlong password or a
// failed password test gives KIVIPMI_FUNCTION_FAILED.
uint32_t validateUser(KivIpmi* t, uint8_t user, const char* name, const char* password)
{
    return IpmiOperation(TULO_SITE, "validateUser", t, name && password, [&](KivIpmiPrivateData* priv) {
        const TuloTable* tulo = priv->pTulo;
        std::array<uint8_t, kUserNameLength> reply{};
        if (UserNameRead(tulo, user, reply.data()) != KIVIPMI_SUCCESS) return static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);

        // The whole name, never a prefix: a name of 17 characters or more
        // cannot be the Kiv's.
        const size_t kivLength = strnlen(reinterpret_cast<const char*>(reply.data()), kUserNameLength);
        const size_t nameLength = strnlen(name, kUserNameLength + 1);
        bool nameMatches = nameLength == kivLength;
        // The cast matters where char is signed: a byte 0xE9 would otherwise compare as -23
        // against 233 and never match. Equal lengths were established above, so the index stays
        // inside both strings.
        for (size_t i = 0; nameMatches && i < nameLength; ++i)
            nameMatches = static_cast<uint8_t>(name[i]) == reply[i];
        if (!nameMatches) return static_cast<uint32_t>(KIVIPMI_FUNCTION_FAILED);

        // The password is tested in the form its length needs, so that a
        // longer one never passes on its first 16 characters. A short one
        // may also be held in the 20-byte form; zero-padded, that test too
        // compares the whole password.
        PasswordBuffer buffer;
        // More than 20 characters cannot match a stored password, so the answer is given without a
        // request.
        if (!buffer.Fill(password)) return static_cast<uint32_t>(KIVIPMI_FUNCTION_FAILED);
        // Starts as a failure so that a password of 17 to 20 characters, which skips the 16-byte
        // test, still reaches the 20-byte one.
        HBRIDGEStatus status = HBRIDGE_STATUS_CC_FLAG;
        if (buffer.length() <= kUserPasswordShort) {
            // A refusal here is not final, so it is traced at debug level; the error line comes
            // after the 20-byte test has failed too.
            status = PasswordRequest(tulo, UserId(user), kPasswordTest, kUserPasswordShort, buffer.data());
            TraceLogMessage(TRACE_LEVEL_DEBUG,
                            "DEBUG: %s [%d]: \nHBRIDGESetUserPassword to Test Password Return Status: 0x%02X\n\n",
                            TRACE_FILE, __LINE__, status);
        }
        // Reached by a long password directly and by a short one after its first test gave
        // anything but OK. Both go out as 20 bytes with the form bit set, and the new status
        // replaces the old one.
        if (status != HBRIDGE_STATUS_OK) {
            status = PasswordRequest(tulo, UserId(user) | kPasswordForm20, kPasswordTest, kUserPasswordLong,
                                     buffer.data());
        }
        if (status != HBRIDGE_STATUS_OK) {
            TraceLogMessage(TRACE_LEVEL_ERROR,
                            "ERROR: %s [%d]: \nHBRIDGESetUserPassword to Test Password Return Status: 0x%02X\n\n",
                            TRACE_FILE, __LINE__, status);
            return static_cast<uint32_t>(KIVIPMI_FUNCTION_FAILED);
        }
        return static_cast<uint32_t>(KIVIPMI_SUCCESS);
    });
}

uint32_t setUserIpmiSolState(KivIpmi* t, uint8_t user, int32_t enable)
{
    return IpmiOperation(TULO_SITE, "setUserIpmiSolState", t, true, [&](KivIpmiPrivateData* priv) {
        uint8_t channel = 0;
        uint32_t status = IpmiLanChannel(priv, &channel);
        if (status != KIVIPMI_SUCCESS) return status;
        // Disabling user 3 sends 0x43. Enabling sends 0x03, because enable is the operation with
        // bits 7:6 clear; any nonzero `enable` counts as on.
        const uint8_t opUser = enable == 0 ? (UserId(user) | kPayloadDisable) : UserId(user);
        // The set bit names the payload the operation applies to, not the wanted state, so it is
        // the same for enabling and disabling.
        const std::array<uint8_t, HBRIDGE_PAYLOAD_ACCESS_LEN> enables{kPayloadSol, 0x00, 0x00, 0x00};
        const TuloTable* tulo = priv->pTulo;
        return IpmiSend(
            TULO_SITE, "HBRIDGESetUserPayloadAccessData",
            [&] {
                TuloTraceRequest(TULO_SITE, "HBRIDGESetUserPayloadAccessData",
                                 {{"channelNumber", channel}, {"opUserID", opUser}});
                TraceHexDump(TRACE_LEVEL_DEBUG, "IPMIUserPayloadData:\n", enables.data(), enables.size());
            },
            [&] {
                return tulo->HBRIDGESetUserPayloadAccessData(channel, opUser, enables.data(), HBRIDGE_CALL_TIMEOUT);
            });
    });
}

uint32_t getUserIpmiSolState(KivIpmi* t, uint8_t user, uint32_t* enabled)
{
    return IpmiOperation(TULO_SITE, "getUserIpmiSolState", t, enabled != nullptr, [&](KivIpmiPrivateData* priv) {
        uint8_t channel = 0;
        uint32_t status = IpmiLanChannel(priv, &channel);
        if (status != KIVIPMI_SUCCESS) return status;
        const TuloTable* tulo = priv->pTulo;
        std::array<uint8_t, HBRIDGE_PAYLOAD_ACCESS_LEN> payload{};
        status = IpmiFetch(
            tulo, TULO_SITE, "HBRIDGEGetUserPayloadAccessData",
            [&] {
                TuloTraceRequest(TULO_SITE, "HBRIDGEGetUserPayloadAccessData",
                                 {{"channelNumber", channel}, {"userID", UserId(user)}});
            },
            [&](HBRIDGEStatus* s) {
                return tulo->HBRIDGEGetUserPayloadAccessData(channel, UserId(user), s, HBRIDGE_CALL_TIMEOUT);
            },
            payload.data(), payload.size());
        // The first reply byte uses the same bit for serial-over-LAN as the set request, but here
        // it tells the state: 0x02 gives 1, 0x00 gives 0. After a failure *enabled is not written.
        if (status == KIVIPMI_SUCCESS) *enabled = (payload[0] & kPayloadSol) ? 1 : 0;
        return status;
    });
}

}  // extern "C"
