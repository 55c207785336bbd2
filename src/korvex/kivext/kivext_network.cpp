// Network groups: IPv6 settings block, IPv6 addresses, IPv6 URL, NIC link
// settings, LAN tuning, NIC teaming, DNS with dynamic DNS and SNMP, each read
// through its cache and written with a field mask.
#include <cstring>
#include <new>
#include <vector>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

using F = KivExtFieldDef;

// Expands to two initializers of KivExtGroupDef, the valid and the record accessor. Captureless
// lambdas convert to its plain function pointers, and the index is ignored because each of these
// groups has a single cache.
#define KIVEXT_CACHE(member)                                                                  \
    [](KivExtPrivateData& e, uint8_t) { return &e.member.valid; },                            \
        [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.member.record); }

constexpr uint8_t kTokenIpv6 = 0x01;
constexpr uint8_t kTokenIpv6Ext = 0x20;

// Without a field table the record is written as it lies in memory. Reads do not use this
// definition: getKivIpv6Group goes through ReadOwnLayout, on the same cache.
const KivExtGroupDef kIpv6{kTokenIpv6, 0, 0, sizeof(KivIpv6Group), nullptr, 0, KIVEXT_CACHE(ipv6)};
const KivExtGroupDef kNicLinkSet{0x02, 0, 0, sizeof(KivNicLinkSetGroup), nullptr, 0, KIVEXT_CACHE(nicLinkSet)};
const KivExtGroupDef kLanTune{0x03, 0, 0, sizeof(KivLanTuneGroup), nullptr, 0, KIVEXT_CACHE(lanTune)};

const F kSnmpFields[] = {{F::U8, 0}, {F::TEXT8, 32}, {F::TEXT8, 32}};
const KivExtGroupDef kSnmp{0x05, 0, 0, sizeof(KivSnmpGroup), kSnmpFields, 3, KIVEXT_CACHE(snmp)};

// The two IPv4 servers are four single bytes each; their mask bits (2, 4)
// are those of the first byte of each.
const F kDnsFields[] = {{F::U8, 0}, {F::U32, 0}, {F::U32, 0}, {F::U8, 0},
                        {F::TEXT8, 64}, {F::U8, 0}, {F::TEXT8, 256}};
// Field k takes bit 1 << k, so the 256-character text at field 6 has bit 0x40, the one
// setKivDnsDdnsGroup tests.
const KivExtGroupDef kDns{0x06, 0, 0, sizeof(KivDnsDdnsGroup), kDnsFields, 7, KIVEXT_CACHE(dnsDdns)};

// The order fixes the mask bits: field 3, the 256-character text, has bit 0x08, which
// setKivNicTeamingGroup tests. Inserting a field before it would move that bit.
const F kTeamingFields[] = {{F::U8, 0},  {F::U8, 0},  {F::U32, 0}, {F::TEXT8, 256}, {F::U8, 0},
                            {F::U32, 0}, {F::U32, 0}, {F::U32, 0}, {F::U8, 0}};
const KivExtGroupDef kTeaming{0x18, 0, 0, sizeof(KivNicTeamingGroup), kTeamingFields, 9, KIVEXT_CACHE(nicTeaming)};

const F kUrlFields[] = {{F::TEXT8, 81}};
const KivExtGroupDef kUrl{0x23, 0, 0, sizeof(KivIPv6URLGroup), kUrlFields, 1, KIVEXT_CACHE(ipv6Url)};

#undef KIVEXT_CACHE

// A text of 256 characters cannot be stated by its length byte: such a
// record shows it by the last byte of its area, which a shorter text leaves
// zero. It is refused before anything is sent.
bool FullArea(bool masked, const char (&area)[256]) { return masked && area[255] != '\0'; }

// The groups whose reply needs more than the generic decoding: the record is
// read into its cache by `decode`, which also says whether bytes a short
// reply leaves out keep their earlier content.
template <class Record, class Decode>
uint32_t ReadOwnLayout(KivIpmi* t, const char* name, uint8_t token, KivExtCache<Record> KivExtPrivateData::*cache,
                       Record* out, bool zeroFirst, Decode decode) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    KivExtCache<Record>& c = priv->ext.*cache;
    if (c.valid) {
        std::memcpy(out, &c.record, sizeof(Record));
        return KIVIPMI_SUCCESS;
    }
    if (zeroFirst) std::memset(&c.record, 0, sizeof(Record));
    // The reply lands here first, so a failed read leaves no partial reply in the cache, and
    // decode can lay out wire bytes whose order differs from the record's.
    std::vector<uint8_t> scratch;
    try {
        scratch.assign(sizeof(Record), 0);
    } catch (const std::bad_alloc&) {
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_NO_MEMORY);
    }
    uint16_t delivered = 0;
    // The record size is also the limit given for the reply; the plain copy in getKivIpv6Group
    // relies on delivered staying within it.
    rc = getKivExtCfgParam(priv, token, 0, sizeof(Record), &delivered, scratch.data());
    if (rc == KIVIPMI_SUCCESS) rc = decode(scratch.data(), delivered, &c.record);
    if (rc != KIVIPMI_SUCCESS) {
        // The valid word is still 0, so the next call reads again. Without zeroFirst the earlier
        // bytes must survive a failed read, since a later short reply is laid over them.
        if (zeroFirst) std::memset(&c.record, 0, sizeof(Record));
        return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    // Set only once decode has accepted the reply. Both decoders accept an empty one, so that is
    // cached too: as zeros for the address group, as the earlier content for the settings block.
    c.valid = 1;
    std::memcpy(out, &c.record, sizeof(Record));
    return KIVIPMI_SUCCESS;
}

}  // namespace

extern "C" {

uint32_t getKivIpv6Group(KivIpmi* t, KivIpv6Group* out) {
    // Bytes a short reply does not cover keep what the cache held.
    return ReadOwnLayout(t, "getKivIpv6Group", kTokenIpv6, &KivExtPrivateData::ipv6, out, false,
                         [](const uint8_t* wire, uint16_t n, KivIpv6Group* r) -> uint32_t {
                             std::memcpy(r, wire, n);
                             return KIVIPMI_SUCCESS;
                         });
}
// The mask is 8 bits wide here and widened for the generic write, so bits above 0x80 cannot be
// asked for in this group.
uint32_t setKivIpv6Group(KivIpmi* t, uint8_t mask, const KivIpv6Group* record) {
    return KivExtGroupWrite(t, "setKivIpv6Group", kIpv6, 0, mask, record);
}

uint32_t getKivIPv6ExtGroup(KivIpmi* t, KivIPv6ExtGroup* out) {
    return ReadOwnLayout(t, "getKivIPv6ExtGroup", kTokenIpv6Ext, &KivExtPrivateData::ipv6Ext, out, true,
                         [](const uint8_t* wire, uint16_t n, KivIPv6ExtGroup* r) {
                             return KivExtDecodeIPv6Ext(wire, n, r);
                         });
}
// Token 0x20 has no group definition because its request differs from the record, so the checks,
// the encoding and the dropping of the cache are done here.
uint32_t setKivIPv6ExtGroup(KivIpmi* t, uint16_t mask, const KivIPv6ExtGroup* record) {
    const char* name = "setKivIPv6ExtGroup";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !record) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // The encoder does not check the space, so this must hold its longest output of 176 bytes:
    // four texts of 1 + 40, four single values and eight zero bytes.
    uint8_t payload[kKivIPv6ExtWriteMax];
    size_t length = 0;
    rc = KivExtEncodeIPv6Ext(record, mask, payload, &length);
    if (rc == KIVIPMI_SUCCESS)
        rc = setKivExtCfgParam(priv, kTokenIpv6Ext, 0, 1, mask, static_cast<uint16_t>(length), payload);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // The request leaves out the read-only fields, so the next get must read the record anew. A
    // failed write returns earlier and leaves the cache as it was.
    priv->ext.ipv6Ext.valid = 0;
    return KIVIPMI_SUCCESS;
}

uint32_t getKivIPv6URLGroup(KivIpmi* t, KivIPv6URLGroup* out) {
    return KivExtGroupRead(t, "getKivIPv6URLGroup", kUrl, 0, out);
}
uint32_t setKivIPv6URLGroup(KivIpmi* t, uint16_t mask, const KivIPv6URLGroup* record) {
    return KivExtGroupWrite(t, "setKivIPv6URLGroup", kUrl, 0, mask, record);
}

uint32_t getKivNicLinkSetGroup(KivIpmi* t, KivNicLinkSetGroup* out) {
    return KivExtGroupRead(t, "getKivNicLinkSetGroup", kNicLinkSet, 0, out);
}
uint32_t setKivNicLinkSetGroup(KivIpmi* t, uint16_t mask, const KivNicLinkSetGroup* record) {
    return KivExtGroupWrite(t, "setKivNicLinkSetGroup", kNicLinkSet, 0, mask, record);
}

uint32_t getKivNicTeamingGroup(KivIpmi* t, KivNicTeamingGroup* out) {
    return KivExtGroupRead(t, "getKivNicTeamingGroup", kTeaming, 0, out);
}
uint32_t setKivNicTeamingGroup(KivIpmi* t, uint16_t mask, const KivNicTeamingGroup* record) {
    const char* name = "setKivNicTeamingGroup";
    // A null record skips this test and goes on to KivExtGroupWrite. A length of 256 would wrap to
    // 0 in its byte, while 255 characters leave the last byte zero and pass. With bit 0x08 clear
    // the text is not examined.
    if (record && FullArea(mask & 0x08, record->arpTarget)) {
        KivIpmiTraceBanner(TULO_SITE, name);
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_LENGTH);
    }
    return KivExtGroupWrite(t, name, kTeaming, 0, mask, record);
}

uint32_t getKivLanTuneGroup(KivIpmi* t, KivLanTuneGroup* out) {
    return KivExtGroupRead(t, "getKivLanTuneGroup", kLanTune, 0, out);
}
uint32_t setKivLanTuneGroup(KivIpmi* t, uint16_t mask, const KivLanTuneGroup* record) {
    return KivExtGroupWrite(t, "setKivLanTuneGroup", kLanTune, 0, mask, record);
}

uint32_t getKivSnmpGroup(KivIpmi* t, KivSnmpGroup* out) {
    return KivExtGroupRead(t, "getKivSnmpGroup", kSnmp, 0, out);
}
uint32_t setKivSnmpGroup(KivIpmi* t, uint16_t mask, const KivSnmpGroup* record) {
    return KivExtGroupWrite(t, "setKivSnmpGroup", kSnmp, 0, mask, record);
}

uint32_t getKivDnsDdnsGroup(KivIpmi* t, KivDnsDdnsGroup* out) {
    return KivExtGroupRead(t, "getKivDnsDdnsGroup", kDns, 0, out);
}
uint32_t setKivDnsDdnsGroup(KivIpmi* t, uint16_t mask, const KivDnsDdnsGroup* record) {
    const char* name = "setKivDnsDdnsGroup";
    // Bit 0x40 is field 6 of kDnsFields. Returning before the generic write leaves both the Kiv
    // and the cached record untouched.
    if (record && FullArea(mask & 0x40, record->domainName)) {
        KivIpmiTraceBanner(TULO_SITE, name);
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_LENGTH);
    }
    return KivExtGroupWrite(t, name, kDns, 0, mask, record);
}

}  // extern "C"
