// The Kiv's login sessions (token 0x17 lists them, token 0x2E closes them)
// and each user's Kiv privilege word (token 0x04). Nothing here is cached.
#include <cstring>
#include <new>
#include <vector>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

constexpr uint8_t kTokenSessions = 0x17;
constexpr uint8_t kTokenSessionClose = 0x2E;
constexpr uint8_t kTokenUserPriv = 0x04;
// Both the size of the buffer allocated for the list and the length asked of the Kiv, so the two
// cannot drift apart.
constexpr uint16_t kSessionListMax = 10048;
constexpr uint8_t kMaxUser = 16;
// Type, time, IPv4, flags, the two lengths and the id.
constexpr size_t kSessionEntryMin = 14;
// The end of the list: fewer bytes than this behind an entry.
constexpr size_t kSessionTail = 12;
// Bits of the caller's field mask in setKivSessionClose, tested one by one.
constexpr uint16_t kCloseById = 1, kCloseByName = 2;

// `entry` counts from 0 and the message from 1, so a list that fails at once is reported as ending
// before entry 1.
void TraceListEnd(size_t entry, const char* what) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nSession list ends before entry %zu: %s\n\n", TRACE_FILE,
                    __LINE__, entry + 1, what);
}

}  // namespace

// Walks a packed list whose entries vary in length, checking each length byte before using it. It
// returns the number of whole entries written, and `end`, which may be null, tells why the walk
// stopped. Null input gives 0 entries and a whole list.
uint16_t KivExtDecodeSessions(const uint8_t* wire, size_t n, KivSessionRecord* records, uint16_t max,
                              KivSessionListEnd* end) {
    KivSessionListEnd how = KIV_SESSION_LIST_WHOLE;
    uint16_t count = 0;
    if (wire && records) {
        size_t pos = 0;
        // Captures by reference, so the message names the entry reached at the time of the call,
        // not the count when the lambda was made.
        auto unreadable = [&how, &count](const char* what) {
            TraceListEnd(count, what);
            how = KIV_SESSION_LIST_UNREADABLE;
        };
        while (pos < n) {
            const size_t left = n - pos;
            // Must come before the capacity test: a list that exactly fills the records and has a
            // few bytes left over still counts as whole. The first entry is exempt, so a short
            // list with no entry is unreadable rather than empty.
            if (count > 0 && left < kSessionTail) break;
            if (count >= max) {
                TraceListEnd(count, "more entries than the list holds");
                how = KIV_SESSION_LIST_MORE;
                break;
            }
            if (left < kSessionEntryMin) {
                unreadable("entry cut short");
                break;
            }
            const uint8_t* e = wire + pos;
            const size_t nameLen = e[10];
            // The extra 1 is the address length byte behind the name, which is read next. With 14
            // bytes left a name of 4 needs 16 and stops the walk.
            if (11 + nameLen + 1 > left) {
                unreadable("user name runs past the data");
                break;
            }
            const size_t addrLen = e[11 + nameLen];
            // A name of 4 and an address of 9 make an entry of 27 bytes, which is also the step to
            // the next one.
            const size_t size = kSessionEntryMin + nameLen + addrLen;
            if (size > left) {
                unreadable("entry runs past the data");
                break;
            }
            // One byte must stay free so that the cleared record leaves a zero behind the address.
            // The walk stops here even though the entry itself is complete.
            if (addrLen >= sizeof records[0].address) {
                unreadable("address longer than 39 characters");
                break;
            }
            KivSessionRecord& r = records[count];
            std::memset(&r, 0, sizeof r);
            r.type = e[0];
            // Copied in the machine's own byte order, unlike the session id below, which is put
            // together low byte first.
            std::memcpy(&r.loginTime, e + 1, 4);
            std::memcpy(r.ipv4, e + 5, 4);
            r.mediaFlags = e[9];
            r.userNameLen = static_cast<uint8_t>(nameLen);
            std::memcpy(r.userName, e + 11, nameLen);
            r.addressLen = static_cast<uint8_t>(addrLen);
            std::memcpy(r.address, e + 12 + nameLen, addrLen);
            r.sessionId = static_cast<uint16_t>(e[12 + nameLen + addrLen] | (e[13 + nameLen + addrLen] << 8));
            ++count;
            pos += size;
        }
    }
    if (end != nullptr) *end = how;
    return count;
}

extern "C" {

uint32_t getKivSessionInfo(KivIpmi* t, uint16_t* count, KivSessionRecord* records) {
    const char* name = "getKivSessionInfo";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !count || !records) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    std::vector<uint8_t> list;
    // The allocation failure is turned into a return code so that no exception leaves a function
    // with C linkage.
    try {
        list.assign(kSessionListMax, 0);
    } catch (const std::bad_alloc&) {
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
    }
    uint16_t delivered = 0;
    // `delivered` is what the decoder gets as its length, so the zeros filling the rest of the
    // buffer are not taken for entries.
    rc = getKivExtCfgParam(priv, kTokenSessions, 0, kSessionListMax, &delivered, list.data());
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    KivSessionListEnd end = KIV_SESSION_LIST_WHOLE;
    *count = KivExtDecodeSessions(list.data(), delivered, records, kKivSessionsMax, &end);
    // The entries decoded stand; the caller learns that the list did not end whole.
    if (end == KIV_SESSION_LIST_UNREADABLE) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_DATA_FORMAT);
    // The list held more than kKivSessionsMax entries; the caller still has the first ones and
    // their count.
    if (end == KIV_SESSION_LIST_MORE) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_BUFFER_TOO_SMALL);
    return KIVIPMI_SUCCESS;
}

uint32_t setKivSessionClose(KivIpmi* t, uint16_t mask, const KivSessionClose* request, uint32_t* closeStatus) {
    const char* name = "setKivSessionClose";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !request || !closeStatus) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) {
        *closeStatus = priv->ext.groupStatus;
        return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    uint8_t wire[sizeof(KivSessionClose)] = {};
    // The two id bytes and the name length byte are always sent, even when the name is empty.
    uint16_t length = 3;
    if (mask & kCloseById) {
        wire[0] = static_cast<uint8_t>(request->sessionId);
        wire[1] = static_cast<uint8_t>(request->sessionId >> 8);
    }
    if (mask & kCloseByName) {
        // The name's length byte counts at most 255 of its 257 bytes.
        wire[2] = request->userNameLen;
        std::memcpy(wire + 3, request->userName, request->userNameLen);
        // A name of 5 bytes makes 8 in all; the unused rest of the buffer is not sent.
        length = static_cast<uint16_t>(length + request->userNameLen);
    }
    // Closing by name names no other field to the Kiv: mask 1, a zero id and the name.
    const uint16_t sent = (mask & kCloseByName) ? kCloseById : mask;
    // The group status is copied out before the result is tested, so the caller gets it on failure
    // as well.
    rc = setKivExtCfgParam(priv, kTokenSessionClose, 0, 1, sent, length, wire);
    *closeStatus = priv->ext.groupStatus;
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

uint32_t getKivUserPriv(KivIpmi* t, uint8_t user, uint32_t* privilege) {
    const char* name = "getKivUserPriv";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    // User 0 is let through as well as 1 to 16.
    if (!t || !priv || !privilege || user > kMaxUser)
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    uint8_t word[4] = {};
    uint16_t delivered = 0;
    rc = getKivExtCfgParam(priv, kTokenUserPriv, user, sizeof word, &delivered, word);
    // An empty answer is accepted and yields privilege 0, since the buffer starts cleared. Any
    // other length than 4 is refused, as a partial word would pass for a real privilege.
    if (rc == KIVIPMI_SUCCESS && delivered != 0 && delivered != sizeof word) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x04 record of %u bytes, 4 expected\n\n",
                        TRACE_FILE, __LINE__, delivered);
        rc = KIVIPMI_INVALID_DATA_FORMAT;
    }
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    *privilege = static_cast<uint32_t>(word[0] | (word[1] << 8) | (word[2] << 16)) | (static_cast<uint32_t>(word[3]) << 24);
    return KIVIPMI_SUCCESS;
}

uint32_t setKivUserPriv(KivIpmi* t, uint8_t user, uint32_t privilege) {
    const char* name = "setKivUserPriv";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || user > kMaxUser) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // Low byte first, the order getKivUserPriv reads back: 0x1FF is sent as FF 01 00 00.
    const uint8_t word[4] = {static_cast<uint8_t>(privilege), static_cast<uint8_t>(privilege >> 8),
                             static_cast<uint8_t>(privilege >> 16), static_cast<uint8_t>(privilege >> 24)};
    // The user number is the record index, as in the read, and the whole word goes under field
    // mask 1.
    rc = setKivExtCfgParam(priv, kTokenUserPriv, user, 1, 1, sizeof word, word);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

}  // extern "C"
