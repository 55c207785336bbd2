// Extended-configuration transfer: the frame reader and writer with their
// chunks and retries, the token table, and the generic group operations.
#include "kivext_extcfg.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "tracelog.h"

static_assert(std::endian::native == std::endian::little,
              "group records are copied to and from the little-endian wire as they lie in memory");

namespace {

// Each row gives the token, its description, the lowest and highest index and the largest record
// size. The sizes agree with the packed records, as in 11 for KivWebServerCfg under 0x0C. The
// transfer functions below do not consult this table: they take their limit from the caller, so a
// changed record size must be updated in both places.
const KivExtCfgToken kTokens[] = {
    {0x01, "IPv6 settings", 0, 0, 49},
    {0x02, "NIC link settings", 0, 0, 6},
    {0x03, "LAN tuning", 0, 0, 36},
    {0x04, "user's Kiv privilege", 0, 16, 4},
    {0x05, "SNMP", 0, 0, 67},
    {0x06, "DNS and dynamic DNS", 0, 0, 333},
    {0x07, "directory service", 0, 0, 2324},
    {0x08, "e-mail alert", 1, 4, 99},
    {0x09, "certificate-request fields", 0, 0, 1551},
    {0x0A, "SSH", 0, 0, 9},
    {0x0B, "telnet", 0, 0, 10},
    {0x0C, "web server", 0, 0, 11},
    {0x0D, "console redirection", 0, 0, 12},
    {0x0E, "virtual media", 0, 0, 526},
    {0x0F, "Kiv information", 0, 0, 377},
    {0x10, "firmware update and TFTP", 0, 0, 387},
    {0x11, "serial shell", 0, 0, 179},
    {0x12, "miscellaneous", 0, 0, 525},
    {0x13, "out-of-band security", 0, 0, 19},
    {0x14, "actions", 0, 4, 1},
    {0x15, "logs", 1, 3, 65535},
    {0x16, "certificates and keys", 1, 9, 65535},
    {0x17, "sessions", 0, 0, 10048},
    {0x18, "NIC teaming", 0, 0, 277},
    {0x19, "time zone", 0, 0, 5},
    {0x1A, "initialisation status", 0, 0, 1},
    {0x1B, "role groups", 1, 5, 518},
    {0x1C, "user certificates", 1, 32, 65535},
    {0x1D, "local and POST configuration disable", 0, 0, 2},
    {0x1E, "local and POST console-redirection disable", 0, 0, 2},
    {0x20, "IPv6 extended addresses", 0, 0, 812},
    {0x21, "IPsec entries", 1, 16, 123},
    {0x22, "IKE entries", 1, 4, 70},
    {0x23, "IPv6 URL", 0, 0, 82},
    {0x24, "user domains", 1, 40, 257},
    {0x25, "smart card", 0, 0, 2},
    {0x27, "virtual-media sharing", 0, 0, 1028},
    {0x28, "remote syslog", 0, 0, 1545},
    {0x29, "LDAP", 0, 0, 3344},
    {0x2A, "LDAP role groups", 1, 5, 1031},
    {0x2B, "SSH public keys", 2, 16, 4109},
    {0x2D, "directory server lookup", 0, 0, 517},
    {0x2E, "session close", 0, 0, 260},
    {0xF0, "POST result", 0, 0, 251},
    {0xF1, "firmware update status", 0, 0, 16},
};

// Tokens whose completion statuses are not simply turned into KIVIPMI_COMMAND_FAILED.
constexpr uint8_t kTokenSslFields = 0x09;
constexpr uint8_t kTokenCertificates = 0x16;
constexpr uint8_t kTokenSshKeys = 0x2B;
constexpr uint8_t kTokenSessionClose = 0x2E;

// Tells an answer of the SSH key group from a failed transfer. For token 0x2B a low byte of 0x84
// is such an answer and 0x86 is not; for other tokens the result is false whatever the status.
bool KivStatusByte(uint8_t token, HBRIDGEStatus status) {
    uint8_t low = status & 0xFF;
    return token == kTokenSshKeys && low >= 0x81 && low <= 0x85;
}

void TraceRetry(int left) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI Timeout occured. Retry count: %d\n\n", TRACE_FILE,
                    __LINE__, left);
}

// One chunk request (header or record bytes), under the extended
// configuration's time-out rule: ten attempts five seconds apart, all within
// the read's deadline.
uint8_t* ReadChunk(const TuloTable* tulo, uint8_t token, uint8_t index, uint16_t offset, uint8_t count,
                   HBRIDGEStatus* status, KivExtDeadline& deadline) {
    const uint8_t rssa = static_cast<uint8_t>(g_IpmiKivRSSA);
    uint8_t* reply = nullptr;
    *status = 0;
    // Counts the attempts that remain, which is also the number the retry trace shows.
    for (int left = kKivExtAttempts - 1; left >= 0; --left) {
        TuloTraceRequest(TULO_SITE, "HBRIDGEGetKIVExtendedConfigParameter",
                         {{"rsSA", rssa}, {"channel", 0}, {"netFn", kKivExtNetFn}, {"iana0", IPMI_KIV_IANA[0]},
                          {"iana1", IPMI_KIV_IANA[1]}, {"iana2", IPMI_KIV_IANA[2]}, {"reservation", 0},
                          {"token", token}, {"index", index}, {"offset", offset}, {"bytesToRead", count}});
        // The reply starts with its byte count, and the data follows. It belongs to the caller of
        // this function, who must release it with TuloFree.
        reply = tulo->HBRIDGEGetKIVExtendedConfigParameter(0, rssa, 0, kKivExtNetFn, IPMI_KIV_IANA, 0, token, index,
                                                          offset, count, status, HBRIDGE_CALL_TIMEOUT);
        // Only a time-out is repeated. Any other status, success or error, ends the loop at once,
        // and the reply may be present even beside an error.
        if (!TuloIsTimeout(*status)) break;
        TuloFree(tulo, reply);
        // Cleared so that running out of attempts returns null and not the buffer just released.
        reply = nullptr;
        TraceRetry(left);
        if (!deadline.Pause(kKivExtRetryPauseMs)) break;  // *status still says time-out
    }
    return reply;
}

}  // namespace

// The pointer leads into the constant table and stays valid for the life of the program. A token
// without a row, such as 0x1F, gives null.
const KivExtCfgToken* KivExtFindToken(uint8_t token) {
    for (const KivExtCfgToken& t : kTokens)
        if (t.token == token) return &t;
    return nullptr;
}

// Asks for the frame header first to learn the total length, then fetches the record in chunks. A
// header stating 16 bytes leaves 16 - 5 = 11 for the record, exactly a web-server record, which is
// then read from offset 5. Success with nothing delivered is a normal result, and callers must
// allow for it.
uint32_t getKivExtCfgParam(KivIpmiPrivateData* priv, uint8_t token, uint8_t index, uint16_t maxLength,
                           uint16_t* delivered, uint8_t* out) {
    // Set before the parameters are checked. If a later chunk fails, the count and the buffer hold
    // the part already copied, so the return code decides whether they may be used.
    if (delivered) *delivered = 0;
    if (!priv || !priv->pTulo || !out || !delivered) return KIVIPMI_INVALID_PARAMETER;
    if (token == kTokenSshKeys) priv->ext.groupStatus = 0;  // set afresh by every read
    const TuloTable* tulo = priv->pTulo;

    KivExtDeadline deadline;
    HBRIDGEStatus status = 0;
    uint8_t* reply = ReadChunk(tulo, token, index, 0, kKivExtFrameHeader, &status, deadline);
    if (status != 0 || !reply) {
        TuloFree(tulo, reply);
        if (status != 0) TuloTraceCompletion(TULO_SITE, "HBRIDGEGetKIVExtendedConfigParameter", status);
        // For these two tokens the status "not present" means that the object does not exist, and
        // callers get a separate code for it.
        if (status != 0 && (token == kTokenSslFields || token == kTokenCertificates))
            return status == HBRIDGE_STATUS_CC_NOT_PRESENT ? KIVIPMI_OBJECT_ABSENT : KIVIPMI_FUNCTION_FAILED;
        // The read counts as successful but delivers no bytes. The caller has to look at
        // groupStatus to learn the outcome.
        if (status != 0 && KivStatusByte(token, status)) {
            priv->ext.groupStatus = status & 0xFF;
            return KIVIPMI_SUCCESS;
        }
        return KIVIPMI_COMMAND_FAILED;
    }
    // The header reply must carry the five header bytes asked for (an empty
    // reply carries none), and the total length must cover them.
    const uint8_t headerBytes = reply[0];
    // The total is sent low byte first and includes the header. The count is tested before bytes 1
    // and 2 are touched; a shorter reply gives 0 and fails the check below. The value must be
    // taken before the reply is released.
    uint32_t total = headerBytes >= 2 ? (reply[1] | (reply[2] << 8)) : 0;
    TuloFree(tulo, reply);
    if (headerBytes != kKivExtFrameHeader || total < kKivExtFrameHeader) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nExtended configuration header malformed: %u bytes, total %u\n\n",
                        TRACE_FILE, __LINE__, headerBytes, total);
        return KIVIPMI_INVALID_DATA_FORMAT;
    }
    uint32_t remaining = total - headerBytes;
    // Refused before the first chunk is requested, so nothing is written to the buffer. This check
    // is what bounds all the copies in the loop.
    if (remaining > maxLength) return KIVIPMI_BUFFER_TOO_SMALL;
    if (remaining == 0) return KIVIPMI_SUCCESS;

    // Offsets count from the start of the frame, not of the record, so the first record byte lies
    // right after the header.
    uint16_t offset = kKivExtFrameHeader;
    uint8_t ask = remaining < kKivExtChunk ? static_cast<uint8_t>(remaining) : kKivExtChunk;
    while (remaining > 0) {
        // Trims the last request to what is left. Without it the final chunk could ask for bytes
        // past the end of the record.
        if (ask > remaining) ask = static_cast<uint8_t>(remaining);
        reply = ReadChunk(tulo, token, index, offset, ask, &status, deadline);
        if (status != 0 || !reply) {
            TuloFree(tulo, reply);
            TuloTraceCompletion(TULO_SITE, "HBRIDGEGetKIVExtendedConfigParameter", status);
            return KIVIPMI_COMMAND_FAILED;
        }
        // A chunk brings at least one byte and never more than asked.
        uint8_t n = reply[0];
        // A chunk of zero bytes would keep the loop running without progress, and one longer than
        // asked could write past the buffer.
        if (n == 0 || n > ask) {
            TuloFree(tulo, reply);
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nExtended configuration chunk of %u bytes, %u asked\n\n",
                            TRACE_FILE, __LINE__, n, ask);
            return KIVIPMI_INVALID_DATA_FORMAT;
        }
        std::memcpy(out + *delivered, reply + 1, n);
        TuloFree(tulo, reply);
        *delivered = static_cast<uint16_t>(*delivered + n);
        remaining -= n;
        // Cannot wrap: the offset stays within the total, which is itself a 16-bit value.
        offset = static_cast<uint16_t>(offset + n);
        // The next requests ask for no more than the controller just delivered. If 20 bytes were
        // asked and 16 came, the following chunks ask for 16, and the size does not grow again.
        ask = n;
    }
    return KIVIPMI_SUCCESS;
}

// Puts the record behind a five-byte header in a single frame and sends it in one request. With
// header 1, mask 0x0105 and an 11-byte record the frame is 16 bytes long and starts 10 00 01 05
// 01. The meaning of the mask is left to the caller, who must already have encoded the record to
// match it.
uint32_t setKivExtCfgParam(KivIpmiPrivateData* priv, uint8_t token, uint8_t index, uint8_t header,
                           uint16_t mask, uint16_t length, const uint8_t* record) {
    if (!priv || !priv->pTulo || (!record && length)) return KIVIPMI_INVALID_PARAMETER;
    // These two groups report through groupStatus, and a value from an earlier call must not be
    // taken for the result of this one.
    if (token == kTokenSshKeys || token == kTokenSessionClose) priv->ext.groupStatus = 0;
    // The largest record is 65530 bytes. One byte more would make the 16-bit frame length wrap to
    // 0.
    if (length > 0xFFFF - kKivExtFrameHeader) return KIVIPMI_INVALID_LENGTH;
    const uint16_t frameLength = static_cast<uint16_t>(length + kKivExtFrameHeader);
    std::vector<uint8_t> frame;
    try {
        frame.assign(frameLength, 0);
    } catch (const std::bad_alloc&) {
        return KIVIPMI_NO_MEMORY;
    }
    // The length counts the header too, as it does in the frames that are read.
    frame[0] = static_cast<uint8_t>(frameLength);
    frame[1] = static_cast<uint8_t>(frameLength >> 8);
    frame[2] = header;
    frame[3] = static_cast<uint8_t>(mask);
    frame[4] = static_cast<uint8_t>(mask >> 8);
    if (length) std::memcpy(frame.data() + kKivExtFrameHeader, record, length);

    // A write is sent once. The library's statuses never prove that a frame
    // did not reach the Kiv, and a write may act (close a session, store a
    // key, run an action): a time-out is reported, not repeated.
    const TuloTable* tulo = priv->pTulo;
    const uint8_t rssa = static_cast<uint8_t>(g_IpmiKivRSSA);
    TuloTraceRequest(TULO_SITE, "HBRIDGESetKIVExtendedConfigParameter",
                     {{"rsSA", rssa}, {"channel", 0}, {"netFn", kKivExtNetFn}, {"iana0", IPMI_KIV_IANA[0]},
                      {"iana1", IPMI_KIV_IANA[1]}, {"iana2", IPMI_KIV_IANA[2]}, {"reservation", 0},
                      {"token", token}, {"index", index}, {"offset", 0}, {"length", frameLength}});
    uint16_t written = 0;
    const HBRIDGEStatus status = tulo->HBRIDGESetKIVExtendedConfigParameter(
        0, 0, kKivExtNetFn, rssa, IPMI_KIV_IANA, 0, token, index, 0, frameLength, &written, 0, frame.data(),
        HBRIDGE_CALL_TIMEOUT);
    if (status == 0) return KIVIPMI_SUCCESS;
    if (TuloIsTimeout(status))
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI Timeout occured. The write may have reached the Kiv: not repeated\n\n",
                        TRACE_FILE, __LINE__);
    TuloTraceCompletion(TULO_SITE, "HBRIDGESetKIVExtendedConfigParameter", status);
    // For these tokens the status "not present" is reported as a missing SD card and not as a
    // general failure.
    if ((token == 0x0E || token == 0x0F || token == 0x14) && status == HBRIDGE_STATUS_CC_NOT_PRESENT)
        return KIVIPMI_SD_ABSENT;
    // Success here means only that a status was obtained. For a session close that holds for every
    // non-zero status, so the caller must read groupStatus before taking the session as closed.
    if (KivStatusByte(token, status) || token == kTokenSessionClose) {
        priv->ext.groupStatus = status & 0xFF;
        return KIVIPMI_SUCCESS;
    }
    return KIVIPMI_COMMAND_FAILED;
}

// ---- Generic group operations ------------------------------------------------------

namespace {

// For a text this is the size of its length prefix only. The characters are counted separately, by
// length on the wire and by capacity in the record.
size_t Width(KivExtFieldDef::Kind k) {
    switch (k) {
        case KivExtFieldDef::U8: return 1;
        case KivExtFieldDef::U16: return 2;
        case KivExtFieldDef::U32: return 4;
        case KivExtFieldDef::TEXT8: return 1;
        case KivExtFieldDef::TEXT16: return 2;
    }
    return 0;
}

bool IsText(KivExtFieldDef::Kind k) { return k == KivExtFieldDef::TEXT8 || k == KivExtFieldDef::TEXT16; }

// The low byte comes first. A two-byte length can reach 65535, so it has to be compared with the
// field's capacity before use.
size_t ReadLength(const uint8_t* p, size_t width) { return width == 1 ? p[0] : (p[0] | (p[1] << 8)); }

void WriteLength(uint8_t* p, size_t width, size_t len) {
    p[0] = static_cast<uint8_t>(len);
    if (width == 2) p[1] = static_cast<uint8_t>(len >> 8);
}

void TraceMalformed(const KivExtGroupDef& g, size_t field, const char* what) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x%02X record malformed at field %zu: %s\n\n",
                    TRACE_FILE, __LINE__, g.token, field + 1, what);
}

}  // namespace

// Returns the number of characters before the first NUL, or n when there is none. Bytes after the
// NUL are not examined: 61 62 00 01 gives 2 although a control character follows.
size_t KivExtTextLength(const uint8_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == 0) return i;
        // Bytes from 0x80 upwards pass, so text outside ASCII is kept as it came.
        if (text[i] < 0x20 || text[i] == 0x7F) return kKivExtTextMalformed;
    }
    return n;
}

namespace {

// Wire payload to memory record; false when the payload does not follow the
// field table (a field cut short, a text longer than its field or holding a
// control character). A text ends at its first NUL. Bytes after the last
// known field (newer firmware may append fields) are left unread.
bool Decode(const KivExtGroupDef& g, const uint8_t* wire, size_t n, uint8_t* rec) {
    // w counts wire bytes and m record bytes. They drift apart at each text, which takes its
    // actual length on the wire but its full capacity in the record. For a user domain, 03 61 62
    // 63 ends with w at 4 and m at 257.
    size_t w = 0, m = 0;
    for (size_t i = 0; i < g.fieldCount; ++i) {
        const KivExtFieldDef& f = g.fields[i];
        size_t width = Width(f.kind);
        // Leaves before the size comparison at the end, which a short record could not meet.
        // Groups without this flag fall through to the next check and are refused.
        if (w == n && g.shortAtFieldEnd) return true;  // the record is zero from here
        if (w + width > n) {
            TraceMalformed(g, i, "the record ends inside the field");
            return false;
        }
        std::memcpy(rec + m, wire + w, width);
        w += width;
        m += width;
        if (IsText(f.kind)) {
            // w has already moved past the length, so it is read from width bytes back.
            size_t len = ReadLength(wire + w - width, width);
            // The first test protects the record, the second the wire buffer. Both must hold
            // before the text is scanned or copied.
            if (len > f.capacity || w + len > n) {
                TraceMalformed(g, i, len > f.capacity ? "text longer than its field" : "the record ends inside the field");
                return false;
            }
            size_t kept = KivExtTextLength(wire + w, len);
            if (kept == kKivExtTextMalformed) {
                TraceMalformed(g, i, "control character in the text");
                return false;
            }
            // Overwrites the length copied above, which may still count a NUL and the bytes after
            // it.
            WriteLength(rec + m - width, width, kept);
            std::memcpy(rec + m, wire + w, kept);
            // The full wire length is passed, even when fewer characters were kept, so that the
            // next field is found.
            w += len;
            m += f.capacity;
        }
    }
    if (w < n)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x%02X: %zu bytes after the last known field ignored\n",
                        TRACE_FILE, __LINE__, g.token, n - w);
    // Reached once all fields were read. A mismatch means that the field table does not describe
    // the record type, and the data is then refused.
    return m == g.recordSize;
}

// Memory record to wire payload with the masked fields only; returns the
// payload length, or 0 with `tooLong` set when a masked text exceeds its field.
size_t Encode(const KivExtGroupDef& g, const uint8_t* rec, uint16_t mask, uint8_t* wire, bool& tooLong) {
    // An unmasked field leaves only its width in zeros, and a text then has no characters at all.
    // The output never gets ahead of the record position, so a zeroed buffer of the record's size
    // is large enough.
    size_t w = 0, m = 0;
    tooLong = false;
    for (size_t i = 0; i < g.fieldCount; ++i) {
        const KivExtFieldDef& f = g.fields[i];
        // A field without a mask of its own takes the bit of its position, so the third field
        // answers to 0x0004. The mask has 16 bits: from the seventeenth field on, a field can be
        // sent only if it is given an explicit mask.
        const uint32_t bit = f.mask != 0 ? f.mask : (i < 16 ? 1u << i : 0u);
        const bool set = (mask & bit) != 0;
        size_t width = Width(f.kind);
        size_t len = IsText(f.kind) ? ReadLength(rec + m, width) : 0;
        // Only masked texts are checked, so a caller may leave the lengths of the other fields
        // unset. The test must precede the copy, which would otherwise read past the field.
        if (set && IsText(f.kind) && len > f.capacity) {
            tooLong = true;
            return 0;
        }
        if (set) std::memcpy(wire + w, rec + m, width);  // else the zero bytes stay
        w += width;
        m += width;
        if (IsText(f.kind)) {
            if (set) {
                std::memcpy(wire + w, rec + m, len);
                w += len;
            }
            m += f.capacity;
        }
    }
    return w;
}

// A group with a single record has the range 0 to 0 and so accepts index 0 only.
bool IndexOk(const KivExtGroupDef& g, uint8_t index) { return index >= g.minIndex && index <= g.maxIndex; }

}  // namespace

// Does not clear the record: the caller must pass a zeroed one, and an empty wire leaves it
// unchanged. After false it may be filled in part.
bool KivExtGroupDecode(const KivExtGroupDef& g, const uint8_t* wire, size_t n, uint8_t* record) {
    return n == 0 || Decode(g, wire, n, record);
}

// Serves a group from its cache, or fetches it, decodes it into the cache and copies it out. The
// caller's record is written only on success.
uint32_t KivExtGroupRead(KivIpmi* t, const char* name, const KivExtGroupDef& g, uint8_t index, void* out) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    // The index must be checked before the accessors below use it as an array subscript.
    if (!t || !priv || !out || !IndexOk(g, index)) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    uint32_t* valid = g.valid(priv->ext, index);
    uint8_t* cached = g.record(priv->ext, index);
    if (*valid) {
        std::memcpy(out, cached, g.recordSize);
        return KIVIPMI_SUCCESS;
    }
    std::memset(cached, 0, g.recordSize);
    uint16_t delivered = 0;
    // Without a field table the wire bytes are the record, so they are received straight into the
    // cache.
    if (!g.fields) {
        rc = getKivExtCfgParam(priv, g.token, index, g.recordSize, &delivered, cached);
        // A fixed record comes whole; an empty one reads as all zeros.
        if (rc == KIVIPMI_SUCCESS && delivered > 0 && delivered < g.recordSize) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x%02X record of %u bytes, %u expected\n\n",
                            TRACE_FILE, __LINE__, g.token, delivered, g.recordSize);
            rc = KIVIPMI_INVALID_DATA_FORMAT;
        }
    } else {
        std::vector<uint8_t> scratch;
        try {
            // Texts are packed on the wire and cannot be received in place. The packed form is not
            // longer than the record, so the record's size is enough for all known fields.
            scratch.assign(g.recordSize, 0);
        } catch (const std::bad_alloc&) {
            return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
        }
        rc = getKivExtCfgParam(priv, g.token, index, g.recordSize, &delivered, scratch.data());
        // An empty record reads as all zeros; anything else must follow the table.
        if (rc == KIVIPMI_SUCCESS && delivered > 0 && !Decode(g, scratch.data(), delivered, cached)) {
            rc = KIVIPMI_INVALID_DATA_FORMAT;
        }
    }
    if (rc != KIVIPMI_SUCCESS) {
        // Both paths may have written part of a record into the cache by now. The flag was not
        // set, so the next read starts afresh.
        std::memset(cached, 0, g.recordSize);
        return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    *valid = 1;
    std::memcpy(out, cached, g.recordSize);
    return KIVIPMI_SUCCESS;
}

// Encodes the masked fields, sends them once and then marks the cached record invalid, so the next
// read shows what the controller really stored.
uint32_t KivExtGroupWrite(KivIpmi* t, const char* name, const KivExtGroupDef& g, uint8_t index, uint16_t mask,
                          const void* record) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !record || !IndexOk(g, index))
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    const uint8_t* payload = static_cast<const uint8_t*>(record);
    // A fixed record is sent whole, including the fields that are not masked. The mask still goes
    // along in the frame.
    size_t length = g.recordSize;
    std::vector<uint8_t> packed;
    if (g.fields) {
        try {
            packed.assign(g.recordSize, 0);
        } catch (const std::bad_alloc&) {
            return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
        }
        bool tooLong = false;
        length = Encode(g, payload, mask, packed.data(), tooLong);
        // Refused before anything is sent, so the controller and the cache are unchanged.
        if (tooLong) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_LENGTH);
        payload = packed.data();
    }
    rc = setKivExtCfgParam(priv, g.token, index, 1, mask, static_cast<uint16_t>(length), payload);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    *g.valid(priv->ext, index) = 0;
    return KIVIPMI_SUCCESS;
}
