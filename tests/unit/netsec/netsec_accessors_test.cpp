// The DNS, security, IPv6, IKE and IPsec accessors through a fake controller
// interface table: what each sends for a text, and what each answers for
// what the table reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dns.h"
#include "ike.h"
#include "ipsec.h"
#include "ipv6.h"
#include "kivext.h"
#include "sec.h"
#include "syscore.h"

namespace {

// One call to a set slot. The bytes are a copy of the whole record, since the accessor's own
// record may be gone by the time a test looks. Entry is 0 for the groups that have no entries.
struct Sent {
    uint32_t slot;
    uint8_t entry;
    uint16_t mask;
    std::vector<uint8_t> bytes;
};

// What the table reports and what it was sent. The entry arrays are one longer than their tables,
// so that an entry number is its own index: IPsec entries 1 to 16, IKE entries 1 to 4, with index
// 0 outside both.
struct FakeKiv {
    uint32_t readStatus = 0;
    uint32_t writeStatus = 0;
    std::vector<Sent> sent;
    int reads = 0;
    KivDnsDdnsGroup dns{};
    KivOobSecurity sec{};
    KivIPv6ExtGroup ipv6{};
    KivIPSecGroup ipsec[17]{};
    KivIkeGroup ike[5]{};
};
// The slots are plain function pointers and carry no context, so the stubs find the running test's
// fake through this pointer. It is valid only between SetUp and TearDown.
FakeKiv* g = nullptr;

template <class R>
uint32_t Keep(uint32_t slot, uint8_t entry, uint16_t mask, const R* record) {
    // The record is kept before the status is given back, so a write that the table refuses still
    // counts as sent.
    const auto* p = reinterpret_cast<const uint8_t*>(record);
    g->sent.push_back({slot, entry, mask, std::vector<uint8_t>(p, p + sizeof(R))});
    return g->writeStatus;
}

// The member pointer is a template argument, which lets one body serve each group and still have
// the plain signature a slot needs. The record is copied out even when readStatus is an error, so
// a getter that ignored the status would show a value.
template <class R, R FakeKiv::*member, uint32_t Slot>
uint32_t ReadGroup(KivIpmi*, R* out) {
    ++g->reads;
    *out = g->*member;
    return g->readStatus;
}
template <class R, uint32_t Slot>
uint32_t WriteGroup(KivIpmi*, uint16_t mask, const R* record) {
    return Keep(Slot, 0, mask, record);
}
// An entry beyond the array reads index 0 instead, which keeps the stub inside its storage. The
// call is counted all the same, so a test can still see that the accessor let a bad entry through.
template <class R, size_t N, R (FakeKiv::*member)[N], uint32_t Slot>
uint32_t ReadEntry(KivIpmi*, uint8_t entry, R* out) {
    ++g->reads;
    *out = (g->*member)[entry < N ? entry : 0];
    return g->readStatus;
}
template <class R, uint32_t Slot>
uint32_t WriteEntry(KivIpmi*, uint8_t entry, uint16_t mask, const R* record) {
    return Keep(Slot, entry, mask, record);
}

template <class R>
R As(const Sent& s) {
    // Copied rather than cast, as a byte vector holds no R object to point at. R must be the type
    // the record was sent with, or the copy could run past the bytes.
    R r;
    std::memcpy(&r, s.bytes.data(), sizeof r);
    return r;
}

// True when the record has the size of R and holds zero outside the window of `width` bytes at
// `offset`. Offset 1 with width 4 leaves bytes 1 to 4 unexamined, so the caller has to compare
// those itself.
template <class R>
bool AllZeroBut(const Sent& s, size_t offset, size_t width) {
    for (size_t i = 0; i < s.bytes.size(); ++i)
        if ((i < offset || i >= offset + width) && s.bytes[i] != 0) return false;
    return s.bytes.size() == sizeof(R);
}

// Stores a text the way the records hold it: a length byte and the characters, with no NUL. The
// area must have room for the text, as nothing here checks it.
void SetText(uint8_t& len, char* area, const std::string& text) {
    len = static_cast<uint8_t>(text.size());
    std::memcpy(area, text.data(), text.size());
}

// Points the global table pointer at a table of stubs for the length of one test. The accessors
// take no table argument, so replacing g_pKivIpmi is what brings their calls here.
class Accessors : public ::testing::Test {
protected:
    void SetUp() override {
        g = &kiv;
        // Cleared before the first Put, so that a slot with no stub holds null and not a leftover
        // address.
        std::memset(&table, 0, sizeof table);
        saved = g_pKivIpmi;
        g_pKivIpmi = &table;
        Put(KIVIPMI_SLOT_getKivDnsDdnsGroup,
            &ReadGroup<KivDnsDdnsGroup, &FakeKiv::dns, KIVIPMI_SLOT_getKivDnsDdnsGroup>);
        Put(KIVIPMI_SLOT_setKivDnsDdnsGroup, &WriteGroup<KivDnsDdnsGroup, KIVIPMI_SLOT_setKivDnsDdnsGroup>);
        Put(KIVIPMI_SLOT_getKivOobSecurity, &ReadGroup<KivOobSecurity, &FakeKiv::sec, KIVIPMI_SLOT_getKivOobSecurity>);
        Put(KIVIPMI_SLOT_setKivOobSecurity, &WriteGroup<KivOobSecurity, KIVIPMI_SLOT_setKivOobSecurity>);
        Put(KIVIPMI_SLOT_getKivIPv6ExtGroup,
            &ReadGroup<KivIPv6ExtGroup, &FakeKiv::ipv6, KIVIPMI_SLOT_getKivIPv6ExtGroup>);
        Put(KIVIPMI_SLOT_setKivIPv6ExtGroup, &WriteGroup<KivIPv6ExtGroup, KIVIPMI_SLOT_setKivIPv6ExtGroup>);
        Put(KIVIPMI_SLOT_getKivIPSecGroup,
            &ReadEntry<KivIPSecGroup, 17, &FakeKiv::ipsec, KIVIPMI_SLOT_getKivIPSecGroup>);
        Put(KIVIPMI_SLOT_setKivIPSecGroup, &WriteEntry<KivIPSecGroup, KIVIPMI_SLOT_setKivIPSecGroup>);
        Put(KIVIPMI_SLOT_getKivIkeGroup, &ReadEntry<KivIkeGroup, 5, &FakeKiv::ike, KIVIPMI_SLOT_getKivIkeGroup>);
        Put(KIVIPMI_SLOT_setKivIkeGroup, &WriteEntry<KivIkeGroup, KIVIPMI_SLOT_setKivIkeGroup>);
    }
    void TearDown() override {
        // The table is a member of the fixture and dies with it, so the global must not keep
        // pointing at it after the test.
        g_pKivIpmi = saved;
        g = nullptr;
    }
    template <class F>
    void Put(uint32_t slot, F fn) {
        // Slots share one function type, and the cast drops the real signature. Calling through a
        // pointer of another type is undefined, so a stub's parameters must match exactly what the
        // accessors call that slot with.
        table.slot[slot].op = reinterpret_cast<KivIpmiSlotFn>(fn);
    }
    // Runs a getter with a buffer of `size` bytes, filled with 'Z' first
    // (or with `preset` and its NUL).
    std::string Get(SyscoreStatus (*getter)(char*, uint16_t), uint16_t size, SyscoreStatus* status) {
        // The buffer is exactly `size` bytes, and the fill makes an untouched one visible: a
        // refused call with size 11 comes back as eleven Z. strnlen stops at the size because such
        // a buffer has no NUL.
        std::vector<char> out(size, 'Z');
        *status = getter(out.data(), size);
        return std::string(out.data(), strnlen(out.data(), size));
    }
    // The overload for entry getters. The preset serves those whose size rule looks at the text
    // already in the buffer.
    std::string Get(SyscoreStatus (*getter)(uint8_t, char*, uint16_t), uint8_t entry, uint16_t size,
                    SyscoreStatus* status, const char* preset = nullptr) {
        std::vector<char> out(size, 'Z');
        // Cut at the size, so a preset as long as the buffer leaves no NUL in it: "abcde" in 5
        // bytes fills it completely.
        if (preset) std::memcpy(out.data(), preset, std::min<size_t>(strlen(preset) + 1, size));
        *status = getter(entry, out.data(), size);
        return std::string(out.data(), strnlen(out.data(), size));
    }

    FakeKiv kiv;
    KivIpmi table;
    KivIpmi* saved = nullptr;
};

// ---- DNS -----------------------------------------------------------------------------

TEST_F(Accessors, DnsSetters) {
    const std::string s32(32, '1'), name64(64, 'k'), name65(65, 'k'), domain255(255, 'd'), domain256(256, 'd');
    struct Case {
        SyscoreStatus (*setter)(const char*);
        std::string text;
        SyscoreStatus status;
    } cases[] = {
        {DnsSetSecondaryServerAddress, "10.0.0", 14},
        {DnsSetSecondaryServerAddress, "300.1.1.1", 2},          // never written as 44.1.1.1
        {DnsSetSecondaryServerAddress, "4294967296.1.1.1", 14},  // beyond 32 bits
        {DnsSetPrimaryServerAddress, "1.2.3.4" + std::string(25, ' '), 2},   // 32 characters
        {DnsSetPrimaryServerAddress, "1.2.3.4" + std::string(24, 'x'), 0},   // the rest is not looked at
        {DnsSetKivName, name64, 0},
        {DnsSetKivName, name65, 9},
        {DnsSetDomainName, domain255, 0},
        {DnsSetDomainName, domain256, 2},
        {DnsEnable, "yes", 2},
        {DnsEnableDhcp, "01", 2},
    };
    for (const Case& c : cases) {
        kiv.sent.clear();
        EXPECT_EQ(c.setter(c.text.c_str()), c.status) << c.text;
        // A refusal must come before the write, so a refused text leaves nothing sent and an
        // accepted one leaves exactly one record.
        EXPECT_EQ(kiv.sent.size(), c.status == 0 ? 1u : 0u) << c.text;
    }
    EXPECT_EQ(DnsSetPrimaryServerAddress(nullptr), 2u);

    // Cleared once for the three writes that follow, which is why they are looked up as sent[0],
    // sent[1] and sent[2]. A setter call added between them would shift the later indexes.
    kiv.sent.clear();
    ASSERT_EQ(DnsSetPrimaryServerAddress("10.0.0.1"), 0u);
    EXPECT_EQ(kiv.sent[0].mask, 2);
    // The address takes bytes 1 to 4, after the DHCP flag at byte 0, and is stored in the order it
    // is written: 10, 0, 0, 1.
    EXPECT_TRUE(AllZeroBut<KivDnsDdnsGroup>(kiv.sent[0], 1, 4));
    EXPECT_EQ(std::vector<uint8_t>(kiv.sent[0].bytes.begin() + 1, kiv.sent[0].bytes.begin() + 5),
              (std::vector<uint8_t>{10, 0, 0, 1}));
    ASSERT_EQ(DnsSetKivName(name64.c_str()), 0u);
    EXPECT_EQ(kiv.sent[1].mask, 16);
    EXPECT_EQ(As<KivDnsDdnsGroup>(kiv.sent[1]).kivNameLen, 64);
    ASSERT_EQ(DnsSetDomainName(domain255.c_str()), 0u);
    EXPECT_EQ(kiv.sent[2].mask, 64);
    // Offsets count from the start of the record, so these rows pin the layout of KivDnsDdnsGroup
    // as well as the mask bit of each flag.
    struct Flag {
        SyscoreStatus (*setter)(const char*);
        uint16_t mask;
        size_t offset;
    } flags[] = {{DnsEnable, 8, 9}, {DnsEnableDhcp, 1, 0}, {DnsDomainNameEnableDhcp, 32, 75}};
    for (const Flag& f : flags) {
        kiv.sent.clear();
        ASSERT_EQ(f.setter("1"), 0u);
        EXPECT_EQ(kiv.sent[0].mask, f.mask);
        EXPECT_EQ(kiv.sent[0].bytes[f.offset], 1);
        EXPECT_TRUE(AllZeroBut<KivDnsDdnsGroup>(kiv.sent[0], f.offset, 1));
    }
    // A status from the table comes back from the setter unchanged.
    kiv.writeStatus = 11;
    EXPECT_EQ(DnsSetPrimaryServerAddress("10.0.0.1"), 11u);
}

TEST_F(Accessors, DnsGetters) {
    SyscoreStatus s;
    // The longest address there is: 15 characters, 16 with its NUL. It separates two refusals:
    // size 11 is under the getter's minimum and gives 2, while 12 meets the minimum but cannot
    // hold the text and gives 10.
    std::memcpy(kiv.dns.server1, "\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(Get(DnsGetPrimaryServerAddress, 11, &s), "ZZZZZZZZZZZ");
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(DnsGetPrimaryServerAddress, 12, &s), "ZZZZZZZZZZZZ");   // 16 bytes needed
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(DnsGetPrimaryServerAddress, 16, &s), "255.255.255.255");
    EXPECT_EQ(Get(DnsGetSecondaryServerAddress, 12, &s), "0.0.0.0");
    EXPECT_EQ(s, 0u);

    // A stored 2 shows that the flags are not read alike: DnsEnabled turns it into "0",
    // DnsDomainNameFromDhcp into "1". Merging the two into one helper would change one of these
    // answers.
    kiv.dns.registerEnabled = 2;
    kiv.dns.domainNameDhcp = 2;
    EXPECT_EQ(Get(DnsEnabled, 2, &s), "0");
    EXPECT_EQ(Get(DnsDomainNameFromDhcp, 6, &s), "1");
    Get(DnsDomainNameFromDhcp, 5, &s);
    EXPECT_EQ(s, 2u);
    kiv.dns.registerEnabled = 1;
    EXPECT_EQ(Get(DnsEnabled, 2, &s), "1");

    SetText(kiv.dns.domainNameLen, kiv.dns.domainName, "example.c");   // 9 characters
    // Nine characters need 10 bytes with the NUL. Size 9 passes the minimum and fails on the text,
    // size 8 fails on the minimum itself.
    EXPECT_EQ(Get(DnsGetDomainName, 9, &s), "ZZZZZZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(DnsGetDomainName, 10, &s), "example.c");
    Get(DnsGetDomainName, 8, &s);
    EXPECT_EQ(s, 2u);
    SetText(kiv.dns.kivNameLen, kiv.dns.kivName, "kiv-1");
    // The name getter wants 65 bytes, the longest name and its NUL, whatever is stored. "kiv-1"
    // would fit in 6, and 64 is refused all the same.
    Get(DnsGetKivName, 64, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(DnsGetKivName, 65, &s), "kiv-1");

    // The size is right here, so the status can come only from the read, and the buffer must stay
    // as it was.
    kiv.readStatus = 11;
    EXPECT_EQ(Get(DnsGetKivName, 65, &s), std::string(65, 'Z'));
    EXPECT_EQ(s, 11u);
}

// ---- Security --------------------------------------------------------------------------

TEST_F(Accessors, SecuritySetters) {
    // Refusals only. 14 stands where the number does not fit 32 bits, as 4294967296 is one past
    // the largest. The text of 32 ones would overflow too but gives 2, so its length is judged
    // before its value.
    struct Case {
        SyscoreStatus (*setter)(const char*);
        std::string text;
        SyscoreStatus status;
    } cases[] = {
        {SecSetEnforcedClientIp, "256.1.1.1", 2},
        {SecSetEnforcedClientIp, "11.22.333", 2},   // refused by the address check itself
        {SecSetEnforcedClientIp, "1.2.3.4" + std::string(25, ' '), 2},
        {SecSetEnforcedIpBlockFailcount, "300", 2},   // never written as 44
        {SecSetEnforcedIpBlockFailcount, "4294967296", 14},
        {SecSetEnforcedIpBlockFailcount, std::string(32, '1'), 2},
        {SecSetEnforcedIpBlockFailWindow, "4294967296", 14},
        {SecSetEnforcedIpBlockEnable, "yes", 2},
        {SecEnforcedClientIpEnable, "2", 2},
    };
    for (const Case& c : cases) {
        kiv.sent.clear();
        EXPECT_EQ(c.setter(c.text.c_str()), c.status) << c.text;
        EXPECT_TRUE(kiv.sent.empty()) << c.text;
    }
    EXPECT_EQ(SecSetEnforcedClientIpMask(nullptr), 2u);

    // Each setter sends the whole record, zero but its own field.
    struct Write {
        SyscoreStatus (*setter)(const char*);
        const char* text;
        uint16_t mask;
        // The record has no padding: the fail count is byte 10, the four-byte window starts at 11
        // and the penalty time at 15. An aligned layout would move both and break these rows.
        size_t offset;
        // Numbers are stored low byte first, so 60 in the window is 60, 0, 0, 0.
        std::vector<uint8_t> bytes;
    } writes[] = {
        {SecSetEnforcedClientIpMask, "255.255.255.0", 4, 5, {255, 255, 255, 0}},
        {SecSetEnforcedClientIp, "10.1.2.3", 2, 1, {10, 1, 2, 3}},
        {SecSetEnforcedIpBlockEnable, "1", 8, 9, {1}},
        {SecEnforcedClientIpEnable, "1", 1, 0, {1}},
        {SecSetEnforcedIpBlockFailcount, "255", 16, 10, {255}},
        {SecSetEnforcedIpBlockFailWindow, "60", 32, 11, {60, 0, 0, 0}},
        {SecSetEnforcedIpBlockPenaltyTime, "4294967295", 64, 15, {255, 255, 255, 255}},
    };
    for (const Write& w : writes) {
        kiv.sent.clear();
        ASSERT_EQ(w.setter(w.text), 0u) << w.text;
        // ASSERT and not EXPECT, because the lines below index sent[0].
        ASSERT_EQ(kiv.sent.size(), 1u);
        EXPECT_EQ(kiv.sent[0].mask, w.mask) << w.text;
        EXPECT_EQ(std::vector<uint8_t>(kiv.sent[0].bytes.begin() + w.offset,
                                       kiv.sent[0].bytes.begin() + w.offset + w.bytes.size()),
                  w.bytes)
            << w.text;
        EXPECT_TRUE(AllZeroBut<KivOobSecurity>(kiv.sent[0], w.offset, w.bytes.size())) << w.text;
    }
    kiv.writeStatus = 11;
    EXPECT_EQ(SecSetEnforcedIpBlockEnable("0"), 11u);
}

TEST_F(Accessors, SecurityGetters) {
    SyscoreStatus s;
    std::memcpy(kiv.sec.ipRangeMask, "\xFF\xFF\xFF\x00", 4);
    // The mask getter asks for the full 16 bytes from the start, so 12 to 15 give 2. The address
    // getter next to it accepts 12 and refuses 11, so the two minimums must not be shared.
    for (uint16_t size = 12; size <= 15; ++size) {
        Get(SecGetEnforcedClientIpMask, size, &s);
        EXPECT_EQ(s, 2u) << size;
    }
    EXPECT_EQ(Get(SecGetEnforcedClientIpMask, 16, &s), "255.255.255.0");
    EXPECT_EQ(Get(SecGetEnforcedClientIp, 12, &s), "0.0.0.0");
    Get(SecGetEnforcedClientIp, 11, &s);
    EXPECT_EQ(s, 2u);
    kiv.sec.ipBlockFailWindow = 60;
    // The largest 32-bit value, ten digits and a NUL in 11 bytes. Handled as a signed number it
    // would come out negative.
    kiv.sec.ipBlockPenaltyTime = 4294967295u;
    EXPECT_EQ(Get(SecGetEnforcedIpBlockFailWindow, 2, &s), "ZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(SecGetEnforcedIpBlockFailWindow, 3, &s), "60");
    EXPECT_EQ(Get(SecGetEnforcedIpBlockPenaltyTime, 11, &s), "4294967295");
    // Only the answer for a stored 1 may be "1" here, so a 2 reads as "0".
    kiv.sec.ipBlockEnabled = 2;
    EXPECT_EQ(Get(SecGetEnforcedIpBlockEnabled, 2, &s), "0");
    Get(SecEnforcedClientIpEnabled, 1, &s);
    EXPECT_EQ(s, 2u);
    kiv.readStatus = 11;
    EXPECT_EQ(Get(SecGetEnforcedIpBlockFailcount, 4, &s), "ZZZZ");
    EXPECT_EQ(s, 11u);
}

// ---- IPv6 ------------------------------------------------------------------------------

TEST_F(Accessors, IPv6Setters) {
    // These setters stop at 39 characters, one less than the IKE and IPsec addresses, which take
    // 40.
    const std::string a39(39, 'a'), a40(40, 'a');
    struct Case {
        SyscoreStatus (*setter)(const char*);
        std::string text;
        SyscoreStatus status;
    } cases[] = {
        {IPv6Enabled, "true", 2},   {IPv6SetAutoConfig, "01", 2}, {IPv6SetIPAddress, a40, 2},
        {IPv6SetIPGateway, a40, 2}, {IPv6SetDnsSr2Address, a40, 2}, {IPv6SetPrefixLen, "12345", 2},
        {IPv6SetPrefixLen, "300", 2},   // never written as 44
        {IPv6SetPrefixLen, "", 14},  {IPv6SetPrefixLen, "x", 14},
    };
    for (const Case& c : cases) {
        kiv.sent.clear();
        EXPECT_EQ(c.setter(c.text.c_str()), c.status) << c.text;
        EXPECT_TRUE(kiv.sent.empty()) << c.text;
    }
    struct Write {
        SyscoreStatus (*setter)(const char*);
        std::string text;
        uint16_t mask;
        size_t offset;
        // For a number or flag this is the value itself, for a text its length byte: "::1" gives
        // 3. Each text takes 41 bytes, a length and 40 characters, hence the offsets 1, 42 and 83,
        // and 168 and 209.
        uint8_t first;
    } writes[] = {
        {IPv6Enabled, "1", 1, 0, 1},        {IPv6SetIPAddress, a39, 2, 1, 39},   {IPv6SetIPGateway, "::1", 4, 42, 3},
        {IPv6SetPrefixLen, "64", 8, 83, 64}, {IPv6SetAutoConfig, "1", 16, 84, 1}, {IPv6SetAutoDns, "1", 128, 167, 1},
        {IPv6SetDnsSr1Address, "::2", 256, 168, 3}, {IPv6SetDnsSr2Address, "::3", 512, 209, 3},
    };
    for (const Write& w : writes) {
        kiv.sent.clear();
        ASSERT_EQ(w.setter(w.text.c_str()), 0u) << w.text;
        ASSERT_EQ(kiv.sent.size(), 1u);
        EXPECT_EQ(kiv.sent[0].mask, w.mask) << w.text;
        EXPECT_EQ(kiv.sent[0].bytes[w.offset], w.first) << w.text;
    }
}

TEST_F(Accessors, IPv6Getters) {
    SyscoreStatus s;
    SetText(kiv.ipv6.addressLen, kiv.ipv6.address, "2001:db8::1");
    // The minimum is 41 bytes even though the stored text is 11 characters long.
    Get(IPv6GetIPAddress, 40, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IPv6GetIPAddress, 41, &s), "2001:db8::1");
    EXPECT_EQ(Get(IPv6GetExtAddr15, 2, &s), "");   // a stored empty address
    EXPECT_EQ(s, 0u);
    // The auto DNS getter shows the stored number as it is, so 2 comes back as "2", while the
    // enabled flag below turns a 2 into "0".
    kiv.ipv6.autoDns = 2;
    EXPECT_EQ(Get(IPv6GetAutoDns, 2, &s), "2");
    kiv.ipv6.enabled = 2;
    EXPECT_EQ(Get(IPv6Enable, 2, &s), "0");
    // A text getter whose minimum is below its longest text: 10, nothing written.
    SetText(kiv.ipv6.linkLocalLen, kiv.ipv6.linkLocal, "fe80::1");
    EXPECT_EQ(Get(IPv6GetLinkAddress, 4, &s), "ZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(IPv6GetLinkAddress, 8, &s), "fe80::1");
    Get(IPv6GetLinkAddress, 1, &s);
    EXPECT_EQ(s, 2u);
    // Extended address 9: the block of address 3 plus six times 42 bytes.
    auto* raw = reinterpret_cast<uint8_t*>(&kiv.ipv6);
    // A block of 42 bytes is a prefix length, a text length and 40 characters. Address 9 therefore
    // starts at 266 + 252 = 518, with its text length at 519 and its text from 520.
    raw[266 + 6 * 42] = 56;
    raw[266 + 6 * 42 + 1] = 11;
    std::memcpy(raw + 266 + 6 * 42 + 2, "2001:db8::9", 11);
    EXPECT_EQ(Get(IPv6GetExtAddr9, 41, &s), "2001:db8::9");
    EXPECT_EQ(Get(IPv6GetExtAddr9PrefixLen, 4, &s), "56");
    // Address 8 is the block just before and is still empty, so a getter that was one block off
    // would be noticed.
    EXPECT_EQ(Get(IPv6GetExtAddr8, 41, &s), "");
    kiv.ipv6.ext2PrefixLength = 48;
    kiv.ipv6.linkLocalPrefixLength = 64;
    EXPECT_EQ(Get(IPv6GetExtAddr2PrefixLen, 3, &s), "48");
    EXPECT_EQ(Get(IPv6GetLinkLocalPrefixLen, 3, &s), "64");
    // A length beyond its field is malformed, never shown.
    kiv.ipv6.dns1Len = 41;
    // The buffer has room to spare, so the 11 below comes from the bad length and not from the
    // size.
    EXPECT_EQ(Get(IPv6GetDnsSr1Address, 64, &s), std::string(64, 'Z'));
    EXPECT_EQ(s, 11u);
    kiv.readStatus = 11;
    Get(IPv6GetPrefixLen, 4, &s);
    EXPECT_EQ(s, 11u);
}

// ---- IKE -------------------------------------------------------------------------------

using EntryGetter = SyscoreStatus (*)(uint8_t, char*, uint16_t);
using EntrySetter = SyscoreStatus (*)(uint8_t, const char*);

// The getters share one signature, which lets the range test walk them in a loop. A new accessor
// belongs in its list here, or its entry check goes untested.
const EntryGetter kIkeGetters[] = {IkeGetInstanceID, IkeGetFrPlyName, IkeGetRemoteAddr, IkeGetRemotePrefix,
                                   IkeGetSaLifetime, IkeGetPfsMode,   IkeGetDhGrp,      IkeGetAuth,
                                   IkeGetEncryption, IkeGetHash};
// No setter for the instance ID: its getter answers with the entry number itself, so there is no
// field to write.
const EntrySetter kIkeSetters[] = {IkeSetFrPlyName, IkeSetRemoteAddr, IkeSetRemotePrefix, IkeSetSaLifetime,
                                   IkeSetPfsMode,   IkeSetDhGrp,      IkeSetAuth,         IkeSetEncryption,
                                   IkeSetHash};
const EntryGetter kIPSecGetters[] = {
    IPSecGetInstanceID, IPSecGetFrPlyName,     IPSecGetRemoteAddr,     IPSecGetRemotePrefix,  IPSecGetProtocolPort,
    IPSecGetProtocolPortDir, IPSecGetLocalPort, IPSecGetLocalPortDir,  IPSecGetRemotePort,    IPSecGetRemotePortDir,
    IPSecGetTrnfmGrp,   IPSecGetTrnfmGrpSet,   IPSecGetTunnelAddr,     IPSecGetTunnelTrnfmGrp, IPSecGetTunnelTrnfmGrpSet};
const EntrySetter kIPSecSetters[] = {
    IPSecSetFrPlyName,  IPSecSetRemoteAddr,  IPSecSetRemotePrefix, IPSecSetProtocolPort, IPSecSetProtocolPortDir,
    IPSecSetLocalPort,  IPSecSetLocalPortDir, IPSecSetRemotePort,  IPSecSetRemotePortDir, IPSecSetTrnfmGrp,
    IPSecSetTrnfmGrpSet, IPSecSetTunnelAddr, IPSecSetTunnelTrnfmGrp, IPSecSetTunnelTrnfmGrpSet};

TEST_F(Accessors, EntriesOutsideTheTablesGiveTwoAndSendNothing) {
    SyscoreStatus s;
    // The first number on each side of the IKE range, 1 to 4.
    for (uint8_t entry : {0, 5}) {
        for (EntryGetter get : kIkeGetters) {
            Get(get, entry, 64, &s);
            EXPECT_EQ(s, 2u) << int(entry);
        }
        for (EntrySetter set : kIkeSetters) EXPECT_EQ(set(entry, "1"), 2u) << int(entry);
    }
    // The same for IPsec, whose range is 1 to 16.
    for (uint8_t entry : {0, 17}) {
        for (EntryGetter get : kIPSecGetters) {
            Get(get, entry, 64, &s);
            EXPECT_EQ(s, 2u) << int(entry);
        }
        for (EntrySetter set : kIPSecSetters) EXPECT_EQ(set(entry, "1"), 2u) << int(entry);
    }
    EXPECT_TRUE(kiv.sent.empty());
    // The entry has to be judged before the table is called. The stub would otherwise have counted
    // a read and quietly served index 0.
    EXPECT_EQ(kiv.reads, 0);
    // The last entries are in the tables.
    EXPECT_EQ(IkeSetHash(4, "1"), 0u);
    EXPECT_EQ(IPSecSetTrnfmGrp(16, "1"), 0u);
    ASSERT_EQ(kiv.sent.size(), 2u);
    EXPECT_EQ(kiv.sent[0].entry, 4);
    EXPECT_EQ(kiv.sent[1].entry, 16);
}

TEST_F(Accessors, IkeSetters) {
    const std::string n20(20, 'n'), n21(21, 'n'), a40(40, 'a'), a41(41, 'a');
    struct Case {
        EntrySetter setter;
        std::string text;
        SyscoreStatus status;
        uint16_t mask;
        size_t offset;
        // Offsets follow from the widths: the name takes 1 + 20 bytes, so the address starts at
        // 21; that takes 1 + 40, so the prefix is at 62 and the two-byte lifetime at 63.
        unsigned value;   // the byte (or u16) stored at offset
    } cases[] = {
        {IkeSetPfsMode, "2", 0, 16, 65, 2},
        {IkeSetPfsMode, "3", 2, 0, 0, 0},
        {IkeSetPfsMode, "258", 2, 0, 0, 0},   // tested before it is cut to a byte
        {IkeSetPfsMode, "4294967296", 14, 0, 0, 0},
        {IkeSetDhGrp, "2", 2, 0, 0, 0},
        {IkeSetAuth, "2", 0, 64, 67, 2},
        {IkeSetEncryption, "1", 0, 128, 68, 1},
        {IkeSetHash, "0x1", 0, 256, 69, 1},
        {IkeSetRemotePrefix, "7", 0, 4, 62, 7},
        {IkeSetRemotePrefix, "", 2, 0, 0, 0},
        {IkeSetRemotePrefix, "300", 2, 0, 0, 0},   // never written as 44
        {IkeSetRemotePrefix, "4294967296", 14, 0, 0, 0},
        {IkeSetSaLifetime, "28800", 0, 8, 63, 28800},
        {IkeSetSaLifetime, "65536", 2, 0, 0, 0},
        {IkeSetFrPlyName, n20, 0, 1, 0, 20},
        {IkeSetFrPlyName, n21, 2, 0, 0, 0},
        {IkeSetRemoteAddr, a40, 0, 2, 21, 40},
        {IkeSetRemoteAddr, a41, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kiv.sent.clear();
        EXPECT_EQ(c.setter(2, c.text.c_str()), c.status) << c.text;
        // A refused row has no record, and its mask, offset and value are only fillers.
        if (c.status != 0) {
            EXPECT_TRUE(kiv.sent.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(kiv.sent.size(), 1u);
        const Sent& sent = kiv.sent[0];
        EXPECT_EQ(sent.mask, c.mask) << c.text;
        unsigned stored = sent.bytes[c.offset];
        // Mask 8 is the lifetime, the one two-byte field, low byte first: 28800 is 0x7080 and
        // arrives as 0x80, 0x70.
        if (c.mask == 8) stored |= sent.bytes[c.offset + 1] << 8;
        EXPECT_EQ(stored, c.value) << c.text;
        // Masks 1 and 2 are the texts, where the value is the length: a name of 20 occupies 1 + 20
        // bytes. The lifetime takes 2 and the other fields 1.
        size_t width = c.mask == 8 ? 2 : (c.mask <= 2 ? 1 + c.value : 1);
        EXPECT_TRUE(AllZeroBut<KivIkeGroup>(sent, c.offset, width)) << c.text;
    }
    EXPECT_EQ(IkeSetFrPlyName(1, nullptr), 2u);
    kiv.writeStatus = 11;
    EXPECT_EQ(IkeSetHash(1, "1"), 11u);
}

TEST_F(Accessors, IkeGetters) {
    SyscoreStatus s;
    EXPECT_EQ(Get(IkeGetInstanceID, 3, 4, &s), "3");
    Get(IkeGetInstanceID, 3, 3, &s);
    EXPECT_EQ(s, 2u);
    // The instance ID is made from the entry number alone, so neither call may have read the
    // table.
    EXPECT_EQ(kiv.reads, 0);
    // A reference, so that filling it changes what the table reports for entry 3.
    KivIkeGroup& e = kiv.ike[3];
    SetText(e.remoteAddressLen, e.remoteAddress, std::string(40, 'r'));
    e.saLifetime = 28800;
    e.pfsMode = 2;
    Get(IkeGetRemoteAddr, 3, 40, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IkeGetRemoteAddr, 3, 41, &s), std::string(40, 'r'));
    // The size must hold the longest name and its NUL, 21 bytes, even though the stored name is
    // empty.
    Get(IkeGetFrPlyName, 3, 20, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IkeGetFrPlyName, 3, 21, &s), "");
    Get(IkeGetRemotePrefix, 3, 1, &s);
    EXPECT_EQ(s, 2u);
    // No size rule, but the text is bound to the size.
    EXPECT_EQ(Get(IkeGetSaLifetime, 3, 5, &s), "ZZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(IkeGetSaLifetime, 3, 6, &s), "28800");
    EXPECT_EQ(Get(IkeGetPfsMode, 3, 2, &s), "2");
    EXPECT_EQ(IkeGetPfsMode(3, nullptr, 8), 2u);
    kiv.readStatus = 11;
    EXPECT_EQ(Get(IkeGetHash, 3, 8, &s), "ZZZZZZZZ");
    EXPECT_EQ(s, 11u);
}

// ---- IPsec -----------------------------------------------------------------------------

TEST_F(Accessors, IPSecSetters) {
    const std::string a40(40, 't'), a41(41, 't');
    struct Case {
        EntrySetter setter;
        std::string text;
        SyscoreStatus status;
        uint16_t mask;
        size_t offset;
        uint32_t value;   // the field at offset, of its width
        // Bytes the field takes, which AllZeroBut leaves out. The group settings are four bytes
        // wide yet accept no more than 65535, so 65537 is refused although it would fit the field.
        size_t width;
    } cases[] = {
        {IPSecSetRemotePrefix, "24", 0, 4, 62, 24, 1},
        {IPSecSetRemotePrefix, "", 2, 0, 0, 0, 0},
        {IPSecSetRemotePrefix, "300", 2, 0, 0, 0, 0},
        {IPSecSetTrnfmGrp, "3", 0, 512, 72, 3, 1},
        {IPSecSetTrnfmGrp, "", 2, 0, 0, 0, 0},
        {IPSecSetTunnelTrnfmGrp, "2", 0, 4096, 118, 2, 1},
        {IPSecSetTunnelTrnfmGrp, "", 2, 0, 0, 0, 0},
        {IPSecSetTunnelTrnfmGrp, "4294967296", 14, 0, 0, 0, 0},
        {IPSecSetTrnfmGrpSet, "20", 0, 1024, 73, 20, 4},
        {IPSecSetTrnfmGrpSet, "65537", 2, 0, 0, 0, 0},   // never stored as 1
        {IPSecSetTunnelTrnfmGrpSet, "65535", 0, 8192, 119, 65535, 4},
        {IPSecSetTunnelTrnfmGrpSet, "4294967296", 14, 0, 0, 0, 0},
        {IPSecSetProtocolPort, "6", 0, 8, 63, 6, 2},
        {IPSecSetLocalPort, "65535", 0, 32, 66, 65535, 2},
        {IPSecSetRemotePort, "65536", 2, 0, 0, 0, 0},
        {IPSecSetRemotePort, "443", 0, 128, 69, 443, 2},
        {IPSecSetProtocolPortDir, "yes", 2, 0, 0, 0, 0},
        {IPSecSetLocalPortDir, "01", 2, 0, 0, 0, 0},
        {IPSecSetRemotePortDir, "1", 0, 256, 71, 1, 1},
        {IPSecSetProtocolPortDir, "1", 0, 16, 65, 1, 1},
        {IPSecSetTunnelAddr, a40, 0, 2048, 77, 40, 41},
        {IPSecSetTunnelAddr, a41, 2, 0, 0, 0, 0},
        {IPSecSetFrPlyName, "we", 0, 1, 0, 2, 3},
    };
    for (const Case& c : cases) {
        kiv.sent.clear();
        EXPECT_EQ(c.setter(16, c.text.c_str()), c.status) << c.text;
        if (c.status != 0) {
            EXPECT_TRUE(kiv.sent.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(kiv.sent.size(), 1u);
        const Sent& sent = kiv.sent[0];
        EXPECT_EQ(sent.mask, c.mask) << c.text;
        // Starts at zero because the copy below may fill only its low byte or two.
        uint32_t stored = 0;
        // A text's width counts its length byte, which is what is compared.
        std::memcpy(&stored, sent.bytes.data() + c.offset, c.width == 2 || c.width == 4 ? c.width : 1);
        EXPECT_EQ(stored, c.value) << c.text;
        EXPECT_TRUE(AllZeroBut<KivIPSecGroup>(sent, c.offset, c.width)) << c.text;
    }
}

TEST_F(Accessors, IPSecGetters) {
    SyscoreStatus s;
    KivIPSecGroup& e = kiv.ipsec[16];
    e.remotePort = 443;
    e.transformGroupSetting = 65535;
    e.remotePortDirection = 1;
    SetText(e.tunnelAddressLen, e.tunnelAddress, "2001:db8::7");
    EXPECT_EQ(Get(IPSecGetInstanceID, 16, 4, &s), "16");
    // The port getters: an empty buffer of size 1 passes the size rule, but
    // the port and its NUL do not fit.
    EXPECT_EQ(Get(IPSecGetRemotePort, 16, 1, &s, ""), "");
    EXPECT_EQ(s, 10u);
    // The port getters want a size greater than the length of the text already in the buffer. Five
    // characters in 5 bytes break that and give 2; the four of "abcd" pass, and "443" replaces
    // them.
    EXPECT_EQ(Get(IPSecGetRemotePort, 16, 5, &s, "abcde"), "abcde");
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IPSecGetRemotePort, 16, 5, &s, "abcd"), "443");
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(Get(IPSecGetRemotePort, 16, 3, &s, ""), "");   // "443" and its NUL need 4
    EXPECT_EQ(s, 10u);
    // "65535" needs 6 bytes with its NUL, so 5 gives 10 and leaves the buffer alone.
    EXPECT_EQ(Get(IPSecGetTrnfmGrpSet, 16, 5, &s), "ZZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(IPSecGetTrnfmGrpSet, 16, 6, &s), "65535");
    EXPECT_EQ(Get(IPSecGetRemotePortDir, 16, 2, &s), "1");
    Get(IPSecGetRemotePortDir, 16, 1, &s);
    EXPECT_EQ(s, 2u);
    Get(IPSecGetTunnelAddr, 16, 40, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IPSecGetTunnelAddr, 16, 41, &s), "2001:db8::7");
    kiv.readStatus = 11;
    // The empty preset gets past the buffer rule, so that the failed read is what decides the
    // status.
    EXPECT_EQ(Get(IPSecGetLocalPort, 16, 8, &s, ""), "");
    EXPECT_EQ(s, 11u);
}

}  // namespace
