// Certificate, key and CSR transfers, the CSR subject record and the users'
// SSH public keys. The payloads of the private key and the keytab reach no
// trace: this layer traces tokens, indexes and lengths only.
#include "kivext_certs.h"

#include <cstring>
#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

// Moves certificates, keys and CSRs between the caller's length-prefixed blobs and the Kiv, and
// keeps the CSR subject and the users' SSH keys as cached records. The blob functions share
// BlobRead and BlobWrite, which both start with BlobOpening to find the item's index and check
// readiness; blobs are not cached. The CSR subject goes through the group engine, described by
// kSslCfg. SSH keys have their own codec, because their wire form packs keys of varying length
// while KivPKSSH has fixed slots. A valid cached key record answers a read without asking for the
// record again, and a successful write drops it.
constexpr uint8_t kTokenCertificates = 0x16;
constexpr uint8_t kTokenUserCerts = 0x1C;
constexpr uint8_t kTokenSshKeys = 0x2B;
constexpr uint8_t kCsrStatusIndex = 4;
constexpr unsigned kUserCaOffset = 16;
constexpr unsigned kLastCertUser = 16;
// The frame's u16 total length counts its five header bytes.
constexpr size_t kBlobWriteMax = 0xFFFF - kKivExtFrameHeader;

// Low byte first: the bytes 0x2C, 0x01 give 0x2C + 256 = 300.
uint16_t BlobLength(const uint8_t* blob) { return static_cast<uint16_t>(blob[0] | (blob[1] << 8)); }

// The index of a blob: fixed, or the user number of a token 0x1C blob (plus
// 16 for the user's CA certificate); 0 when that number is out of range.
uint8_t BlobIndex(uint8_t token, uint8_t index, const uint8_t* blob) {
    // The token has to be tested before the user byte is read: blobs of the other token are 65537
    // bytes long and end just before kKivCertBlobUser.
    if (token != kTokenUserCerts) return index;
    const uint8_t user = blob[kKivCertBlobUser];
    if (user < 1 || user > kLastCertUser) return 0;
    // User 5 gives index 5 for the user's certificate and 21 for the CA certificate. With users 1
    // to 16 the two ranges, 1 to 16 and 17 to 32, never meet.
    return static_cast<uint8_t>(user + index);
}

// The checks both transfers begin with: interface and blob, the item's
// index, the Kiv's readiness.
uint32_t BlobOpening(KivIpmi* t, const char* name, uint8_t token, uint8_t index, const uint8_t* blob,
                     KivIpmiPrivateData*& priv, uint8_t& at) {
    KivIpmiTraceBanner(TULO_SITE, name);
    priv = KivIpmiPriv(t);
    if (!t || !priv || !blob) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    at = BlobIndex(token, index, blob);
    // None of the blob items has index 0, so 0 can stand for a bad user number.
    if (at == 0) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

uint32_t BlobRead(KivIpmi* t, const char* name, uint8_t token, uint8_t index, uint8_t* blob) {
    KivIpmiPrivateData* priv = nullptr;
    uint8_t at = 0;
    if (uint32_t rc = BlobOpening(t, name, token, index, blob, priv, at); rc != KIVIPMI_SUCCESS) return rc;
    uint16_t delivered = 0;
    // The data goes straight into the caller's blob behind the two length bytes, which are filled
    // in only after the read has succeeded.
    uint32_t rc = getKivExtCfgParam(priv, token, at, static_cast<uint16_t>(kKivCertDataMax), &delivered, blob + 2);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    blob[0] = static_cast<uint8_t>(delivered);
    blob[1] = static_cast<uint8_t>(delivered >> 8);
    blob[2 + delivered] = 0;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x%02X index %u: %u bytes\n", TRACE_FILE, __LINE__,
                    token, at, delivered);
    return KIVIPMI_SUCCESS;
}

uint32_t BlobWrite(KivIpmi* t, const char* name, uint8_t token, uint8_t index, const uint8_t* blob) {
    KivIpmiPrivateData* priv = nullptr;
    uint8_t at = 0;
    if (uint32_t rc = BlobOpening(t, name, token, index, blob, priv, at); rc != KIVIPMI_SUCCESS) return rc;
    const uint16_t length = BlobLength(blob);
    uint32_t rc = KIVIPMI_SUCCESS;
    // 65535 less the five header bytes leaves 65530, so a blob of 65531 bytes is refused before
    // the write; its frame length would no longer fit a u16.
    if (length > kBlobWriteMax) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_LENGTH);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x%02X index %u: %u bytes\n", TRACE_FILE, __LINE__,
                    token, at, length);
    rc = setKivExtCfgParam(priv, token, at, 1, 1, length, blob + 2);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

using F = KivExtFieldDef;
// Order and sizes must follow KivSslCfg. Each text takes a length byte plus its field: 4 + 5 * 257
// + 5 + 257 = 1551, the size of the record.
const F kSslCfgFields[] = {{F::U32, 0},     {F::TEXT8, 256}, {F::TEXT8, 256}, {F::TEXT8, 256},
                           {F::TEXT8, 256}, {F::TEXT8, 256}, {F::TEXT8, 4},   {F::TEXT8, 256}};
// The two lambdas give the group engine the valid flag and the storage of the cached record. They
// ignore the index because there is only one record.
const KivExtGroupDef kSslCfg{0x09,
                             0,
                             0,
                             sizeof(KivSslCfg),
                             kSslCfgFields,
                             std::size(kSslCfgFields),
                             [](KivExtPrivateData& e, uint8_t) { return &e.certs.sslCfgValid; },
                             [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.certs.sslCfg); }};

// The range also keeps the user number inside the cache arrays, which have 17 entries, 0 to 16.
bool UserOk(uint8_t user) { return user >= kKivPKSSHFirstUser && user <= kKivPKSSHLastUser; }

// Bit 0 of the mask belongs to keyNumber, so the keys begin at bit 1: k = 0 gives 0x02 and k = 3
// gives 0x10.
uint16_t KeyMask(unsigned k) { return static_cast<uint16_t>(0x02u << k); }

}  // namespace

uint32_t KivExtDecodePKSSH(const uint8_t* wire, size_t n, KivPKSSH* record) {
    if (!record) return KIVIPMI_INVALID_PARAMETER;
    // Cleared before the payload is looked at, so a rejected payload leaves no old keys behind.
    std::memset(record, 0, sizeof *record);
    // The shortest whole payload is the key number and four zero lengths: 1 + 2 * 4 = 9 bytes.
    if (!wire || n < 1 + 2 * kKivPKSSHKeys) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x2B record of %zu bytes\n\n", TRACE_FILE,
                        __LINE__, n);
        return KIVIPMI_INVALID_DATA_FORMAT;
    }
    // Decoding fills a local record first, so an error in a later key does not leave the earlier
    // keys in the caller's record.
    KivPKSSH decoded{};
    decoded.keyNumber = wire[0];
    size_t w = 1;
    for (unsigned k = 0; k < kKivPKSSHKeys; ++k) {
        if (w + 2 > n) return KIVIPMI_INVALID_DATA_FORMAT;
        const size_t len = wire[w] | (wire[w + 1] << 8);
        w += 2;
        // The check above keeps w at or below n, so n - w cannot wrap. The first limit protects
        // the fixed text array, the second keeps the copy inside the payload.
        if (len > kKivPKSSHKeyMax || len > n - w) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x2B key %u of %zu bytes does not fit\n\n",
                            TRACE_FILE, __LINE__, k + 1, len);
            return KIVIPMI_INVALID_DATA_FORMAT;
        }
        decoded.key[k].length = static_cast<uint16_t>(len);
        // A key of the full 1025 bytes fills text without a NUL, so readers must go by length and
        // not look for a terminator.
        std::memcpy(decoded.key[k].text, wire + w, len);
        w += len;
    }
    if (w < n)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x2B: %zu bytes after the last key ignored\n",
                        TRACE_FILE, __LINE__, n - w);
    std::memcpy(record, &decoded, sizeof decoded);
    return KIVIPMI_SUCCESS;
}

uint32_t KivExtEncodePKSSH(const KivPKSSH* record, uint16_t mask, uint8_t* out, size_t* length) {
    if (!record || !out || !length) return KIVIPMI_INVALID_PARAMETER;
    *length = 0;
    size_t w = 0;
    out[w++] = (mask & 0x01) ? record->keyNumber : 0;
    for (unsigned k = 0; k < kKivPKSSHKeys; ++k) {
        const bool set = (mask & KeyMask(k)) != 0;
        // A key outside the mask still takes its place as a zero length, which keeps the layout
        // the decoder walks. Mask 0x04 with a 300-byte second key gives 1 + 2 + 302 + 2 + 2 = 309
        // bytes.
        const size_t len = set ? record->key[k].length : 0;
        // Checked before the copy, so out cannot be overrun: four full keys need 1 + 4 * 1027 =
        // 4109 bytes, exactly sizeof(KivPKSSH).
        if (len > kKivPKSSHKeyMax) return KIVIPMI_INVALID_LENGTH;
        out[w++] = static_cast<uint8_t>(len);
        out[w++] = static_cast<uint8_t>(len >> 8);
        if (len) std::memcpy(out + w, record->key[k].text, len);
        w += len;
    }
    *length = w;
    return KIVIPMI_SUCCESS;
}

extern "C" {

// The index picks the item within token 0x16. The server and CA certificates are read and written
// under the same index, 1 and 2, while their views have indexes of their own, 5 and 6.
uint32_t getKivCsr(KivIpmi* t, uint8_t* blob) { return BlobRead(t, "getKivCsr", kTokenCertificates, 3, blob); }
uint32_t getKivServerCert(KivIpmi* t, uint8_t* blob) {
    return BlobRead(t, "getKivServerCert", kTokenCertificates, 1, blob);
}
uint32_t getKivServerCertView(KivIpmi* t, uint8_t* blob) {
    return BlobRead(t, "getKivServerCertView", kTokenCertificates, 5, blob);
}
uint32_t setKivServerCert(KivIpmi* t, const uint8_t* blob) {
    return BlobWrite(t, "setKivServerCert", kTokenCertificates, 1, blob);
}
uint32_t setKivServerKey(KivIpmi* t, const uint8_t* blob) {
    return BlobWrite(t, "setKivServerKey", kTokenCertificates, 7, blob);
}
uint32_t setKivUserCert(KivIpmi* t, const uint8_t* blob) { return BlobWrite(t, "setKivUserCert", kTokenUserCerts, 0, blob); }
uint32_t setKivUserCaCert(KivIpmi* t, const uint8_t* blob) {
    return BlobWrite(t, "setKivUserCaCert", kTokenUserCerts, kUserCaOffset, blob);
}
// The blob is input even for a read: the caller must put the user number at kKivCertBlobUser
// before the call.
uint32_t getKivUserCertView(KivIpmi* t, uint8_t* blob) {
    return BlobRead(t, "getKivUserCertView", kTokenUserCerts, 0, blob);
}
uint32_t getKivUserCaCertView(KivIpmi* t, uint8_t* blob) {
    return BlobRead(t, "getKivUserCaCertView", kTokenUserCerts, kUserCaOffset, blob);
}
uint32_t getKivCaCert(KivIpmi* t, uint8_t* blob) { return BlobRead(t, "getKivCaCert", kTokenCertificates, 2, blob); }
uint32_t getKivCaCertView(KivIpmi* t, uint8_t* blob) {
    return BlobRead(t, "getKivCaCertView", kTokenCertificates, 6, blob);
}
uint32_t setKivCaCert(KivIpmi* t, const uint8_t* blob) { return BlobWrite(t, "setKivCaCert", kTokenCertificates, 2, blob); }
uint32_t setKrbKeytab(KivIpmi* t, const uint8_t* blob) { return BlobWrite(t, "setKrbKeytab", kTokenCertificates, 9, blob); }

uint32_t getKivCsrStatus(KivIpmi* t, uint32_t* status) {
    const char* name = "getKivCsrStatus";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !status) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    uint8_t byte = 0;
    uint16_t delivered = 0;
    rc = getKivExtCfgParam(priv, kTokenCertificates, kCsrStatusIndex, 1, &delivered, &byte);
    // A status without its byte is no status.
    if (rc == KIVIPMI_SUCCESS && delivered != 1) rc = KIVIPMI_COMMAND_FAILED;
    // *status is set only past this point, so a failed call leaves the caller's value alone.
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    *status = byte;
    return KIVIPMI_SUCCESS;
}

uint32_t getKivSslCfg(KivIpmi* t, KivSslCfg* out) { return KivExtGroupRead(t, "getKivSslCfg", kSslCfg, 0, out); }
uint32_t setKivSslCfg(KivIpmi* t, uint16_t mask, const KivSslCfg* record) {
    return KivExtGroupWrite(t, "setKivSslCfg", kSslCfg, 0, mask, record);
}

// Answers from the user's cached record if it is valid. Otherwise it reads the record, asking
// again while the Kiv has not filled it, then decodes, caches and copies it out. A failure or a
// key status leaves the cache invalid, so the next call asks the Kiv again.
uint32_t getKivPKSSH(KivIpmi* t, uint8_t user, KivPKSSH* out, uint32_t* keyStatus) {
    const char* name = "getKivPKSSH";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out || !UserOk(user)) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    KivExtPrivateData& ext = priv->ext;
    // Every exit after the parameter check goes through here, so the caller gets a key status
    // beside failures too. keyStatus may be null.
    auto deliver = [&](uint32_t rc) {
        if (keyStatus) *keyStatus = ext.groupStatus;
        return rc == KIVIPMI_SUCCESS ? rc : KivIpmiTraceFailure(TULO_SITE, name, rc);
    };
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return deliver(rc);
    if (ext.certs.pksshValid[user]) {
        std::memcpy(out, &ext.certs.pkssh[user], sizeof *out);
        return deliver(KIVIPMI_SUCCESS);
    }
    std::memset(&ext.certs.pkssh[user], 0, sizeof(KivPKSSH));
    std::vector<uint8_t> wire;
    // The exception is turned into a return code so that it does not escape through the C
    // interface.
    try {
        wire.assign(sizeof(KivPKSSH), 0);
    } catch (const std::bad_alloc&) {
        return deliver(KIVIPMI_NO_MEMORY);
    }
    KivExtDeadline deadline;
    uint16_t delivered = 0;
    bool filled = false;
    for (int read = 1; read <= kKivPKSSHReads; ++read) {
        // Clears what the previous read left, so the test of wire[0] below sees only this reply.
        std::fill(wire.begin(), wire.end(), 0);
        rc = getKivExtCfgParam(priv, kTokenSshKeys, user, static_cast<uint16_t>(wire.size()), &delivered, wire.data());
        if (rc != KIVIPMI_SUCCESS) return deliver(rc);
        // A key status is the Kiv's whole answer.
        if (ext.groupStatus != 0) {
            // This is a success with an empty record; only keyStatus tells the caller why there
            // are no keys. It is not cached.
            std::memset(out, 0, sizeof *out);
            return deliver(KIVIPMI_SUCCESS);
        }
        filled = delivered > 0 && wire[0] != 0;
        // On type 1 a zero first byte does not count as unfinished: one read is enough, and its
        // result is taken as it is.
        if (filled || getSpecificKivType() == 1) break;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x2B user %u: record not ready (read %d)\n",
                        TRACE_FILE, __LINE__, user, read);
        // No pause follows the last read, so five reads have at most four pauses of 1000 ms. When
        // Pause returns false the loop ends early with filled still false.
        if (read == kKivPKSSHReads || !deadline.Pause(kKivPKSSHRetryPauseMs)) break;
    }
    if (!filled && getSpecificKivType() != 1) return deliver(KIVIPMI_COMMAND_FAILED);
    KivPKSSH decoded{};
    // Only type 1 can get here with nothing delivered. The decoder would refuse zero bytes as too
    // short, so the record simply stays all zero and is cached like that.
    if (delivered > 0) {
        rc = KivExtDecodePKSSH(wire.data(), delivered, &decoded);
        if (rc != KIVIPMI_SUCCESS) return deliver(rc);
    }
    std::memcpy(&ext.certs.pkssh[user], &decoded, sizeof decoded);
    ext.certs.pksshValid[user] = 1;
    std::memcpy(out, &decoded, sizeof *out);
    return deliver(KIVIPMI_SUCCESS);
}

// Encodes the masked fields and sends them in one write under the same mask, so the Kiv can tell
// an unselected key from one set to zero length.
uint32_t setKivPKSSH(KivIpmi* t, uint8_t user, uint16_t mask, const KivPKSSH* record, uint32_t* keyStatus) {
    const char* name = "setKivPKSSH";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !record || !UserOk(user))
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    KivExtPrivateData& ext = priv->ext;
    auto deliver = [&](uint32_t rc) {
        if (keyStatus) *keyStatus = ext.groupStatus;
        return rc == KIVIPMI_SUCCESS ? rc : KivIpmiTraceFailure(TULO_SITE, name, rc);
    };
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return deliver(rc);
    std::vector<uint8_t> wire;
    try {
        wire.assign(sizeof(KivPKSSH), 0);
    } catch (const std::bad_alloc&) {
        return deliver(KIVIPMI_NO_MEMORY);
    }
    size_t length = 0;
    rc = KivExtEncodePKSSH(record, mask, wire.data(), &length);
    if (rc != KIVIPMI_SUCCESS) return deliver(rc);
    rc = setKivExtCfgParam(priv, kTokenSshKeys, user, 1, mask, static_cast<uint16_t>(length), wire.data());
    // The mask may select only part of the record, so the cached copy is dropped, not patched, and
    // the next getKivPKSSH fetches all of it.
    if (rc == KIVIPMI_SUCCESS) ext.certs.pksshValid[user] = 0;
    return deliver(rc);
}

}  // extern "C"
