// Directory-login groups: directory service (0x07), server lookup (0x2D),
// LDAP (0x29), LDAP role groups (0x2A), directory role groups (0x1B), user
// domains (0x24) and smart-card logon (0x25), each read through its cache
// and written with a field mask. 0x07 and 0x2D keep their fields in the
// record apart from their wire order and have their own codec here.
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

using F = KivExtFieldDef;

// Supplies two initialisers of a group definition at once: the accessor of the valid flag, then
// that of the record. The flag's name is pasted from the member's, so ldap needs a ldapValid
// beside it. The index argument is ignored because such a group has one record.
#define KIVEXT_DIR_CACHE(member)                                                                         \
    [](KivExtPrivateData& e, uint8_t) { return &e.directory.member##Valid; },                            \
        [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.directory.member); }
// The same pair for groups with several entries. The wire index is used as the array subscript
// without an offset or a check. The group operations refuse an index outside the definition's
// range before they call either accessor.
#define KIVEXT_DIR_INDEXED(member)                                                                       \
    [](KivExtPrivateData& e, uint8_t i) { return &e.directory.member##Valid[i]; },                       \
        [](KivExtPrivateData& e, uint8_t i) { return reinterpret_cast<uint8_t*>(&e.directory.member[i]); }

// The LDAP group: no trace of this layer shows its payload, whose bind
// password is a secret.
const F kLdapFields[] = {{F::U8, 0},       {F::TEXT16, 1025}, {F::U16, 0},     {F::TEXT8, 256},
                         {F::TEXT8, 256},  {F::TEXT8, 256},   {F::U8, 0},      {F::TEXT8, 256},
                         {F::TEXT8, 256},  {F::TEXT16, 1025}, {F::U8, 0}};
// The sizes in the field table must add up to sizeof(KivLDAPCfg), since Decode refuses a full
// record when they do not: 1 + 1027 + 2 + 3 * 257 + 1 + 2 * 257 + 1027 + 1 = 3344. The closing
// true lets a reply stop at a field boundary.
const KivExtGroupDef kLdap{0x29, 0, 0, sizeof(KivLDAPCfg), kLdapFields, 11, KIVEXT_DIR_CACHE(ldap), true};

// A text takes its length bytes plus its full capacity in the record, here 2 + 1025, and the U32
// adds 4, which gives the 1031 bytes of token 0x2A.
const F kLdapRoleFields[] = {{F::TEXT16, 1025}, {F::U32, 0}};
// The range 1 to kKivRoleGroups is what keeps the subscripts of the ldapRole arrays in bounds, so
// it must change together with those arrays.
const KivExtGroupDef kLdapRole{0x2A, 1, kKivRoleGroups, sizeof(KivLDAPRoleGroupCfg), kLdapRoleFields, 2,
                               KIVEXT_DIR_INDEXED(ldapRole), true};

// Two texts of 1 + 256 bytes and a U32 make the 518 bytes of token 0x1B.
const F kSsadFields[] = {{F::TEXT8, 256}, {F::TEXT8, 256}, {F::U32, 0}};
const KivExtGroupDef kSsad{0x1B, 1, kKivRoleGroups, sizeof(KivSsadCfg), kSsadFields, 3, KIVEXT_DIR_INDEXED(ssad),
                           true};

// With one field, a record is 257 bytes in memory, but on the wire it is only as long as its text:
// "abc" travels as four bytes.
const F kUdFields[] = {{F::TEXT8, 256}};
const KivExtGroupDef kUd{0x24, 1, kKivUserDomains, sizeof(KivUdCfg), kUdFields, 1, KIVEXT_DIR_INDEXED(ud), true};

// Both bytes always travel, the unmasked one as zero.
const F kSmartCardFields[] = {{F::U8, 0}, {F::U8, 0}};
// A reply of one byte is accepted here and leaves the second byte zero, because short replies are
// allowed at a field boundary.
const KivExtGroupDef kSmartCard{0x25, 0, 0, sizeof(KivSmartCardCfg), kSmartCardFields, 2,
                                KIVEXT_DIR_CACHE(smartCard), true};

#undef KIVEXT_DIR_CACHE
#undef KIVEXT_DIR_INDEXED

// ---- Own codec of tokens 0x07 and 0x2D ------------------------------------------------

// One item of a wire form: where its parts lie in the record and the mask
// bit that selects it.
struct WireItem {
    enum Kind : uint8_t {
        U8,
        U32,
        TEXT8,        // length at `at`, text at `text`
        LENGTH_ONLY,  // a length and that many zero bytes; the record keeps the length only
        TYPE_SSO,     // four bytes: type (bit 0x20), two zeros, single sign-on (bit 0x100)
    };
    Kind kind;
    // Offset in the record of the value, or of the length byte for the two kinds that carry a
    // length.
    uint16_t at;
    // Second offset, used by TEXT8 for the characters and by TYPE_SSO for the single sign-on byte.
    // The other kinds leave it 0 and it is not read for them.
    uint16_t text;
    // TYPE_SSO carries two bits here, so a match with this mask does not tell which of its two
    // values was chosen. EncodeItems tests those bits one by one.
    uint16_t mask;
};

// Type and single sign-on share one four-byte item but are selected separately, hence a named bit
// for each. Bits 0x0040 and 0x0080 belong to no item. If a caller sets them, they change no
// payload byte and only travel in the frame's mask.
constexpr uint16_t kTypeMask = 0x0020;
constexpr uint16_t kSsoMask = 0x0100;

#define AT(R, m) static_cast<uint16_t>(__builtin_offsetof(R, m))
// The order of the rows is the wire order, and the offsets alone say where a value lies in the
// record. Moving a row changes the protocol, while moving a member of KivAdCfg does not. A new row
// also needs its largest size added to kAdWireMax, because EncodeItems does not check its output
// buffer.
const WireItem kAdItems[] = {
    {WireItem::U8, AT(KivAdCfg, enabled), 0, 0x0001},
    {WireItem::U32, AT(KivAdCfg, timeout), 0, 0x0002},
    {WireItem::LENGTH_ONLY, AT(KivAdCfg, reservedLen), 0, 0x0004},
    {WireItem::TEXT8, AT(KivAdCfg, kivDomainLen), AT(KivAdCfg, kivDomain), 0x0008},
    {WireItem::TEXT8, AT(KivAdCfg, kivNameLen), AT(KivAdCfg, kivName), 0x0010},
    {WireItem::TYPE_SSO, AT(KivAdCfg, type), AT(KivAdCfg, ssoEnabled), kTypeMask | kSsoMask},
    {WireItem::TEXT8, AT(KivAdCfg, dc1Len), AT(KivAdCfg, dc1), 0x0200},
    {WireItem::TEXT8, AT(KivAdCfg, dc2Len), AT(KivAdCfg, dc2), 0x0400},
    {WireItem::TEXT8, AT(KivAdCfg, dc3Len), AT(KivAdCfg, dc3), 0x0800},
    {WireItem::TEXT8, AT(KivAdCfg, gc1Len), AT(KivAdCfg, gc1), 0x1000},
    {WireItem::TEXT8, AT(KivAdCfg, gc2Len), AT(KivAdCfg, gc2), 0x2000},
    {WireItem::TEXT8, AT(KivAdCfg, gc3Len), AT(KivAdCfg, gc3), 0x4000},
    {WireItem::U8, AT(KivAdCfg, certValidEnabled), 0, 0x8000},
};
// The same rule holds for this table and kLookUpWireMax.
const WireItem kLookUpItems[] = {
    {WireItem::U8, AT(KivAdSrvLookUp, lookUpEnabled), 0, 0x01},
    {WireItem::U8, AT(KivAdSrvLookUp, lookUpUserDomain), 0, 0x02},
    {WireItem::TEXT8, AT(KivAdSrvLookUp, lookUpDomainLen), AT(KivAdSrvLookUp, lookUpDomain), 0x04},
    {WireItem::U8, AT(KivAdSrvLookUp, globalLookUpEnabled), 0, 0x08},
    {WireItem::TEXT8, AT(KivAdSrvLookUp, rootDomainLen), AT(KivAdSrvLookUp, rootDomain), 0x10},
};
#undef AT

// Largest wire forms: every length byte with 255 characters.
constexpr size_t kAdWireMax = 1 + 4 + 256 * 9 + 4 + 1;
// Three single bytes and two texts of a length byte plus 255 characters: 3 + 2 * 256 = 515.
constexpr size_t kLookUpWireMax = 3 + 256 * 2;

// Fields are counted from 1 in the trace. Only the token, the position and the reason are shown,
// not the bytes themselves.
void TraceMalformed(uint8_t token, size_t item, const char* what) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nToken 0x%02X record malformed at field %zu: %s\n\n",
                    TRACE_FILE, __LINE__, token, item + 1, what);
}

// Walks the wire with w while the table gives each target offset, and writes only what arrived, so
// the record must be zeroed beforehand. For the lookup table the reply 01 00 03 61 62 63 sets the
// first flag, clears the second and stores "abc" with length 3. Then w is 6, equal to n, and the
// last two items stay zero.
template <size_t N>
uint32_t DecodeInto(uint8_t token, const WireItem (&items)[N], const uint8_t* wire, size_t n, uint8_t* rec) {
    // An empty reply stands for an all-zero record. The wire pointer may be null in this case and
    // must not be read.
    if (n == 0) return KIVIPMI_SUCCESS;
    size_t w = 0;
    for (size_t i = 0; i < N; ++i) {
        const WireItem& it = items[i];
        // The part that must be present before the item can be looked at: the whole value, or just
        // the length byte of a text.
        const size_t width = it.kind == WireItem::U32 || it.kind == WireItem::TYPE_SSO ? 4 : 1;
        // A reply that ends where a field begins leaves the fields after it
        // zero and empty; one that ends inside a field is refused.
        if (w == n) break;
        if (w + width > n) {
            TraceMalformed(token, i, "the record ends inside the field");
            return KIVIPMI_INVALID_DATA_FORMAT;
        }
        switch (it.kind) {
            case WireItem::U8: rec[it.at] = wire[w]; break;
            case WireItem::U32: std::memcpy(rec + it.at, wire + w, 4); break;
            // The two middle bytes are not kept, so a value there is lost without an error.
            case WireItem::TYPE_SSO:
                rec[it.at] = wire[w];
                rec[it.text] = wire[w + 3];
                break;
            case WireItem::TEXT8:
            case WireItem::LENGTH_ONLY: {
                const size_t len = wire[w];
                // Compares with the length byte included, so a text that ends exactly at the end
                // of the reply is accepted. The check must come before the text is scanned or
                // copied.
                if (w + 1 + len > n) {
                    TraceMalformed(token, i, "the record ends inside the field");
                    return KIVIPMI_INVALID_DATA_FORMAT;
                }
                if (it.kind == WireItem::LENGTH_ONLY) {
                    rec[it.at] = static_cast<uint8_t>(len);  // its bytes are skipped, the area stays zero
                } else {
                    size_t kept = KivExtTextLength(wire + w + 1, len);
                    if (kept == kKivExtTextMalformed) {
                        TraceMalformed(token, i, "control character in the text");
                        return KIVIPMI_INVALID_DATA_FORMAT;
                    }
                    // The length stored is that of the text up to its first NUL, so it can be
                    // smaller than the one on the wire. The rest of the area keeps its zeros.
                    rec[it.at] = static_cast<uint8_t>(kept);
                    std::memcpy(rec + it.text, wire + w + 1, kept);
                }
                // Advances by the wire length, not the kept one. A text sent as 5 bytes with a NUL
                // at the third keeps 2 characters, yet all 5 must be passed or the next item would
                // start inside it.
                w += len;
                break;
            }
        }
        // For texts this adds the length byte itself, after the characters were added above.
        w += width;
    }
    if (w < n)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: token 0x%02X: %zu bytes after the last known field ignored\n",
                        TRACE_FILE, __LINE__, token, n - w);
    return KIVIPMI_SUCCESS;
}

// A refused reply leaves the record all zero.
template <size_t N>
uint32_t DecodeItems(uint8_t token, const WireItem (&items)[N], const uint8_t* wire, size_t n, uint8_t* rec,
                     size_t recordSize) {
    // Needed because DecodeInto leaves items that did not arrive untouched. Without it, old values
    // would show through a short reply.
    std::memset(rec, 0, recordSize);
    const uint32_t rc = DecodeInto(token, items, wire, n, rec);
    if (rc != KIVIPMI_SUCCESS) std::memset(rec, 0, recordSize);
    return rc;
}

// The masked items of a record into `wire`; the others as zeros.
template <size_t N>
size_t EncodeItems(const WireItem (&items)[N], const uint8_t* rec, uint16_t mask, uint8_t* wire) {
    // The unmasked items still take their place: a fixed value as zeros, a text as a zero length
    // byte. Many of these zeros are only skipped, so the caller must pass a zeroed buffer. Lookup
    // mask 0x04 with domain "abc" gives 00 00 03 61 62 63 00 00, a length of 8.
    size_t w = 0;
    for (const WireItem& it : items) {
        const bool set = (mask & it.mask) != 0;
        switch (it.kind) {
            case WireItem::U8: wire[w++] = set ? rec[it.at] : 0; break;
            case WireItem::U32:
                if (set) std::memcpy(wire + w, rec + it.at, 4);
                w += 4;
                break;
            case WireItem::TYPE_SSO:
                // Each half follows its own bit. With mask 0x0100 alone the item goes out as three
                // zeros and the single sign-on byte.
                wire[w] = (mask & kTypeMask) ? rec[it.at] : 0;
                wire[w + 3] = (mask & kSsoMask) ? rec[it.text] : 0;
                w += 4;
                break;
            case WireItem::LENGTH_ONLY:
                wire[w++] = set ? rec[it.at] : 0;
                if (set) w += rec[it.at];  // zero bytes
                break;
            case WireItem::TEXT8:
                wire[w++] = set ? rec[it.at] : 0;
                if (set) {
                    // The length byte is taken from the caller's record as it is. It cannot exceed
                    // 255, which is what the buffer sizes above allow for.
                    std::memcpy(wire + w, rec + it.text, rec[it.at]);
                    w += rec[it.at];
                }
                break;
        }
    }
    return w;
}

// Read and write of a group with its own codec; the cache rules are the
// engine's.
template <class Record, size_t N>
uint32_t ReadOwn(KivIpmi* t, const char* name, uint8_t token, const WireItem (&items)[N], uint32_t KivExtDirectoryCaches::*valid,
                 Record KivExtDirectoryCaches::*cache, Record* out) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // Runs before the cache is looked at, so a failed check is reported even when a valid copy is
    // held.
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    KivExtDirectoryCaches& d = priv->ext.directory;
    // The two member pointers choose the flag and the record, which lets one function serve both
    // groups. A hit causes no transfer.
    if (d.*valid) {
        std::memcpy(out, &(d.*cache), sizeof(Record));
        return KIVIPMI_SUCCESS;
    }
    std::memset(&(d.*cache), 0, sizeof(Record));
    std::vector<uint8_t> scratch;
    try {
        // The reply cannot be received straight into the cache, since its order differs from the
        // record's. The allocation failure is caught here because the callers are extern "C"
        // functions that report errors by return code.
        scratch.assign(sizeof(Record), 0);
    } catch (const std::bad_alloc&) {
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
    }
    uint16_t delivered = 0;
    // The scratch size is also the limit for the transfer. A longer record is refused with
    // KIVIPMI_BUFFER_TOO_SMALL before any of it is copied.
    rc = getKivExtCfgParam(priv, token, 0, sizeof(Record), &delivered, scratch.data());
    if (rc == KIVIPMI_SUCCESS)
        rc = DecodeItems(token, items, scratch.data(), delivered, reinterpret_cast<uint8_t*>(&(d.*cache)),
                         sizeof(Record));
    // The flag is still 0 at this point, so the next call asks the controller again. The caller's
    // record is left as it was.
    if (rc != KIVIPMI_SUCCESS) {
        std::memset(&(d.*cache), 0, sizeof(Record));
        return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    // Set only after the whole reply has been decoded, so a valid flag never covers a partial
    // record.
    d.*valid = 1;
    std::memcpy(out, &(d.*cache), sizeof(Record));
    return KIVIPMI_SUCCESS;
}

// Max appears in no parameter and cannot be deduced, so the callers spell out the template
// arguments. It must be the largest wire form of the table passed along with it.
template <class Record, size_t N, size_t Max>
uint32_t WriteOwn(KivIpmi* t, const char* name, uint8_t token, const WireItem (&items)[N], uint32_t KivExtDirectoryCaches::*valid,
                  uint16_t mask, const Record* record) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !record) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    std::vector<uint8_t> payload;
    try {
        // The zero fill is part of the encoding, because EncodeItems skips over bytes that have to
        // be zero.
        payload.assign(Max, 0);
    } catch (const std::bad_alloc&) {
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
    }
    size_t length = EncodeItems(items, reinterpret_cast<const uint8_t*>(record), mask, payload.data());
    // The mask goes into the frame as well as into the encoding, so that a zero placed for an
    // unmasked item can be told from a zero the caller wants stored.
    rc = setKivExtCfgParam(priv, token, 0, 1, mask, static_cast<uint16_t>(length), payload.data());
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // The record given may hold only the masked fields, so it cannot replace the cached one.
    // Dropping the flag makes the next read fetch the full record.
    priv->ext.directory.*valid = 0;
    return KIVIPMI_SUCCESS;
}

}  // namespace

// Runs the decoder of the live read on bytes the caller already has, without a controller handle
// or cache. A null wire is allowed only with a length of 0 and gives an all-zero record.
uint32_t KivExtDecodeAdCfg(const uint8_t* wire, size_t n, KivAdCfg* record) {
    if (!record || (!wire && n)) return KIVIPMI_INVALID_PARAMETER;
    return DecodeItems(0x07, kAdItems, wire, n, reinterpret_cast<uint8_t*>(record), sizeof *record);
}

uint32_t KivExtDecodeAdSrvLookUp(const uint8_t* wire, size_t n, KivAdSrvLookUp* record) {
    if (!record || (!wire && n)) return KIVIPMI_INVALID_PARAMETER;
    return DecodeItems(0x2D, kLookUpItems, wire, n, reinterpret_cast<uint8_t*>(record), sizeof *record);
}

extern "C" {

uint32_t getKivAdCfg(KivIpmi* t, KivAdCfg* out) {
    return ReadOwn(t, "getKivAdCfg", 0x07, kAdItems, &KivExtDirectoryCaches::adValid, &KivExtDirectoryCaches::ad, out);
}
uint32_t setKivAdCfg(KivIpmi* t, uint16_t mask, const KivAdCfg* record) {
    return WriteOwn<KivAdCfg, std::size(kAdItems), kAdWireMax>(t, "setKivAdCfg", 0x07, kAdItems,
                                                                &KivExtDirectoryCaches::adValid, mask, record);
}

uint32_t getKivAdSrvLookUp(KivIpmi* t, KivAdSrvLookUp* out) {
    return ReadOwn(t, "getKivAdSrvLookUp", 0x2D, kLookUpItems, &KivExtDirectoryCaches::adLookUpValid,
                   &KivExtDirectoryCaches::adLookUp, out);
}
uint32_t setKivAdSrvLookUp(KivIpmi* t, uint16_t mask, const KivAdSrvLookUp* record) {
    return WriteOwn<KivAdSrvLookUp, std::size(kLookUpItems), kLookUpWireMax>(
        t, "setKivAdSrvLookUp", 0x2D, kLookUpItems, &KivExtDirectoryCaches::adLookUpValid, mask, record);
}

uint32_t getKivLDAPCfg(KivIpmi* t, KivLDAPCfg* out) { return KivExtGroupRead(t, "getKivLDAPCfg", kLdap, 0, out); }
// The record may be filled in part: a field whose bit is clear is sent as zero, and its text
// length is not checked.
uint32_t setKivLDAPCfg(KivIpmi* t, uint16_t mask, const KivLDAPCfg* record) {
    return KivExtGroupWrite(t, "setKivLDAPCfg", kLdap, 0, mask, record);
}

// A group outside 1 to kKivRoleGroups gives KIVIPMI_INVALID_PARAMETER before any transfer. The
// setter applies the same range.
uint32_t getKivLDAPRoleGroupCfg(KivIpmi* t, uint8_t group, KivLDAPRoleGroupCfg* out) {
    return KivExtGroupRead(t, "getKivLDAPRoleGroupCfg", kLdapRole, group, out);
}
uint32_t setKivLDAPRoleGroupCfg(KivIpmi* t, uint8_t group, uint16_t mask, const KivLDAPRoleGroupCfg* record) {
    return KivExtGroupWrite(t, "setKivLDAPRoleGroupCfg", kLdapRole, group, mask, record);
}

uint32_t getKivSsadCfg(KivIpmi* t, uint8_t group, KivSsadCfg* out) {
    return KivExtGroupRead(t, "getKivSsadCfg", kSsad, group, out);
}
uint32_t setKivSsadCfg(KivIpmi* t, uint8_t group, uint16_t mask, const KivSsadCfg* record) {
    return KivExtGroupWrite(t, "setKivSsadCfg", kSsad, group, mask, record);
}

// Each entry has its own flag, so reading or writing one leaves the cached others valid.
uint32_t getKivUdCfg(KivIpmi* t, uint8_t entry, KivUdCfg* out) {
    return KivExtGroupRead(t, "getKivUdCfg", kUd, entry, out);
}
uint32_t setKivUdCfg(KivIpmi* t, uint8_t entry, uint16_t mask, const KivUdCfg* record) {
    return KivExtGroupWrite(t, "setKivUdCfg", kUd, entry, mask, record);
}

uint32_t getKivSmartCardCfg(KivIpmi* t, KivSmartCardCfg* out) {
    return KivExtGroupRead(t, "getKivSmartCardCfg", kSmartCard, 0, out);
}
uint32_t setKivSmartCardCfg(KivIpmi* t, uint16_t mask, const KivSmartCardCfg* record) {
    return KivExtGroupWrite(t, "setKivSmartCardCfg", kSmartCard, 0, mask, record);
}

}  // extern "C"
