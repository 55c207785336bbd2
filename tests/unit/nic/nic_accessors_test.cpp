// The NIC, teaming and IPv6 URL accessors through a fake controller
// interface table: what each sends for a text, and what each answers for
// what the table reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ipv6url.h"
#include "kivext.h"
#include "nic.h"
#include "syscore.h"
#include "teaming.h"

namespace {

struct Sent {
    uint32_t slot;
    uint16_t mask;
    std::vector<uint8_t> bytes;
};

// State shared between a test and the table slots. The defaults make a succeeding controller; a
// nonzero status makes the slots answer with it, while they still record or copy out as usual.
struct FakeKiv {
    uint32_t status = 0;
    std::vector<Sent> sent;
    uint8_t address[4] = {192, 168, 0, 1};
    uint32_t state = 1;
    uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
    uint8_t answer = 0;   // LOM and selection queries
    // The byte that getLOMStatus finds in the caller's buffer on entry, kept here because the
    // answer then overwrites it.
    std::vector<uint8_t> selectors;
    KivNicLinkSetGroup link{};
    KivLanTuneGroup tune{};
    KivNicTeamingGroup team{};
    KivIPv6URLGroup url{};
};
// The slots are bare function pointers and can capture nothing, so they find the test's state
// here. It is valid between SetUp and TearDown.
FakeKiv* g = nullptr;

// Keeps the object bytes of value as they lie in memory, so the length recorded is sizeof(V): two
// for a VLAN id, four for an address array. The entry is added whatever the status, so sent counts
// calls made, not calls that succeeded.
template <typename V>
uint32_t Record(uint32_t slot, const V& value, uint16_t mask = 0) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    g->sent.push_back({slot, mask, std::vector<uint8_t>(p, p + sizeof(V))});
    return g->status;
}

// The record is copied out even when status is a failure. A getter that formatted its text before
// looking at the status would thus be caught by the tests that expect an untouched buffer.
template <class R, R FakeKiv::*member, uint32_t Slot>
uint32_t ReadGroup(KivIpmi*, R* out) {
    *out = g->*member;
    return g->status;
}
// Slot is a template argument because the table's signature has no room for it; each instantiation
// is its own function and stamps its slot on the record.
template <class R, uint32_t Slot>
uint32_t WriteGroup(KivIpmi*, uint16_t mask, const R* record) {
    return Record(Slot, *record, mask);
}

class NicAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        g = &kiv;
        // Slots not filled below stay zero instead of holding whatever the member's memory had.
        std::memset(&table, 0, sizeof table);
        saved = g_pKivIpmi;
        g_pKivIpmi = &table;
        savedType = kivTypeCode;
        kivTypeCode = 0x01;   // monolithic
        // The unary plus turns the lambda into a function pointer, which the cast in Put needs; a
        // closure object could not be cast. Address and mask are both served from the same four
        // bytes.
        Put(KIVIPMI_SLOT_getNicIpAddr, +[](KivIpmi*, uint8_t* a) { std::memcpy(a, g->address, 4); return g->status; });
        Put(KIVIPMI_SLOT_getNicSubnetMask, +[](KivIpmi*, uint8_t* a) { std::memcpy(a, g->address, 4); return g->status; });
        Put(KIVIPMI_SLOT_setNicIpAddr, +[](KivIpmi*, const uint8_t* a) {
            // The parameter is a pointer, so passing it to Record would store the pointer's own
            // bytes. The array copy makes V a four-byte type and records the address.
            uint8_t copy[4];
            std::memcpy(copy, a, 4);
            return Record(KIVIPMI_SLOT_setNicIpAddr, copy);
        });
        Put(KIVIPMI_SLOT_setNicSubnetMask, +[](KivIpmi*, const uint8_t* a) {
            uint8_t copy[4];
            std::memcpy(copy, a, 4);
            return Record(KIVIPMI_SLOT_setNicSubnetMask, copy);
        });
        Put(KIVIPMI_SLOT_getNicUseDhcpState, +[](KivIpmi*, uint32_t* s) { *s = g->state; return g->status; });
        Put(KIVIPMI_SLOT_setNicVlanID, +[](KivIpmi*, uint16_t id) { return Record(KIVIPMI_SLOT_setNicVlanID, id); });
        Put(KIVIPMI_SLOT_setNicVlanPriority,
            +[](KivIpmi*, uint8_t p) { return Record(KIVIPMI_SLOT_setNicVlanPriority, p); });
        Put(KIVIPMI_SLOT_getNicMacAddr, +[](KivIpmi*, uint8_t* m) { std::memcpy(m, g->mac, 6); return g->status; });
        Put(KIVIPMI_SLOT_getLOMStatus, +[](KivIpmi*, uint8_t* a) {
            // Must come before the answer is written, since the same byte carries the selector in
            // and the result out.
            g->selectors.push_back(*a);
            *a = g->answer;
            return g->status;
        });
        Put(KIVIPMI_SLOT_getNicSelection, +[](KivIpmi*, uint8_t* a) { *a = g->answer; return g->status; });
        Put(KIVIPMI_SLOT_getKivNicLinkSetGroup,
            &ReadGroup<KivNicLinkSetGroup, &FakeKiv::link, KIVIPMI_SLOT_getKivNicLinkSetGroup>);
        Put(KIVIPMI_SLOT_setKivNicLinkSetGroup, &WriteGroup<KivNicLinkSetGroup, KIVIPMI_SLOT_setKivNicLinkSetGroup>);
        Put(KIVIPMI_SLOT_getKivLanTuneGroup, &ReadGroup<KivLanTuneGroup, &FakeKiv::tune, KIVIPMI_SLOT_getKivLanTuneGroup>);
        Put(KIVIPMI_SLOT_setKivLanTuneGroup, &WriteGroup<KivLanTuneGroup, KIVIPMI_SLOT_setKivLanTuneGroup>);
        Put(KIVIPMI_SLOT_getKivNicTeamingGroup,
            &ReadGroup<KivNicTeamingGroup, &FakeKiv::team, KIVIPMI_SLOT_getKivNicTeamingGroup>);
        Put(KIVIPMI_SLOT_setKivNicTeamingGroup, &WriteGroup<KivNicTeamingGroup, KIVIPMI_SLOT_setKivNicTeamingGroup>);
        Put(KIVIPMI_SLOT_getKivIPv6URLGroup, &ReadGroup<KivIPv6URLGroup, &FakeKiv::url, KIVIPMI_SLOT_getKivIPv6URLGroup>);
        Put(KIVIPMI_SLOT_setKivIPv6URLGroup, &WriteGroup<KivIPv6URLGroup, KIVIPMI_SLOT_setKivIPv6URLGroup>);
    }
    // Puts back both globals, as the table and kiv die with this fixture and other tests in the
    // process would otherwise reach them.
    void TearDown() override {
        g_pKivIpmi = saved;
        kivTypeCode = savedType;
        g = nullptr;
    }
    template <class F>
    void Put(uint32_t slot, F fn) {
        // The cast drops the signature, so the compiler does not check it. Each function put here
        // must have exactly the parameters with which the accessors call that slot.
        table.slot[slot].op = reinterpret_cast<KivIpmiSlotFn>(fn);
    }
    // Runs a getter with a buffer of `size` bytes, filled with 'Z' first.
    std::string Get(SyscoreStatus (*getter)(char*, uint16_t), uint16_t size, SyscoreStatus* status) {
        // The filler shows whether a getter wrote at all: an untouched buffer comes back as size
        // letters Z.
        std::vector<char> out(size, 'Z');
        *status = getter(out.data(), size);
        // The length is bounded by size because a getter that writes nothing leaves no terminator
        // in the buffer.
        return std::string(out.data(), strnlen(out.data(), size));
    }

    FakeKiv kiv;
    KivIpmi table;
    KivIpmi* saved = nullptr;
    uint16_t savedType = 0;
};

// A refused text gives 2 and must not reach the table; an accepted one makes exactly one call. The
// pairs sit on both sides of a limit: 65535 and 65536 for a 16-bit id, 255 and 256 for an 8-bit
// priority, 31 and 32 characters for a mask.
TEST_F(NicAccessors, AddressAndVlanSetters) {
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* text;
        SyscoreStatus status;
        size_t sent;
    } cases[] = {
        {NicSetIpAddress, "1.2.3", 2, 0},
        {NicSetIpAddress, "1.2.3.256", 2, 0},
        {NicSetIpAddress, nullptr, 2, 0},
        {NicSetIpAddress, "10.0.0.7", 0, 1},
        {NicSetSubnetMask, "255.255.255.00000000000000000000", 2, 0},   // 32 characters
        {NicSetSubnetMask, "255.255.255.0000000000000000000", 0, 1},    // 31
        {NicSetSubnetMask, "255.255.255.0", 0, 1},
        {NicSetVLanId, "65535", 0, 1},
        {NicSetVLanId, "65536", 2, 0},
        {NicSetVLanPriority, "255", 0, 1},
        {NicSetVLanPriority, "256", 2, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the count belongs to this setter call alone.
        kiv.sent.clear();
        EXPECT_EQ(c.setter(c.text), c.status) << (c.text ? c.text : "null");
        EXPECT_EQ(kiv.sent.size(), c.sent) << (c.text ? c.text : "null");
    }
    NicSetVLanId("65535");
    EXPECT_EQ(kiv.sent.back().bytes, (std::vector<uint8_t>{0xFF, 0xFF}));
    // A well-formed address now reaches the controller, and its failure code comes back unchanged.
    kiv.status = 11;
    EXPECT_EQ(NicSetIpAddress("10.0.0.7"), 11u);
}

TEST_F(NicAccessors, AddressAndStateGetters) {
    SyscoreStatus s;
    // State 2 reads as "0", so the getter is not a plain nonzero test.
    kiv.state = 2;
    EXPECT_EQ(Get(NicIsDhcpEnabled, 2, &s), "0");
    kiv.state = 1;
    EXPECT_EQ(Get(NicIsDhcpEnabled, 2, &s), "1");
    // The mask getter's minimum is below its longest text: 10, nothing written.
    std::memcpy(kiv.address, "\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(Get(NicGetSubnetMask, 14, &s), "ZZZZZZZZZZZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(NicGetSubnetMask, 16, &s), "255.255.255.255");
    EXPECT_EQ(s, 0u);
    Get(NicGetIpAddress, 15, &s);
    EXPECT_EQ(s, 2u);
    // Six pairs and five colons make 17 characters, so 18 is the smallest size that works. Hex
    // digits come out in lower case.
    EXPECT_EQ(Get(NicGetMacAddress, 18, &s), "00:11:22:aa:bb:cc");
    Get(NicGetMacAddress, 17, &s);
    EXPECT_EQ(s, 2u);
    kiv.status = 11;
    EXPECT_EQ(Get(NicGetMacAddress, 18, &s), "ZZZZZZZZZZZZZZZZZZ");
    EXPECT_EQ(s, 11u);
    EXPECT_EQ(Get(NicGetIpAddress, 16, &s), "ZZZZZZZZZZZZZZZZ");
    EXPECT_EQ(s, 11u);
}

TEST_F(NicAccessors, LinkAndTuningSetters) {
    ASSERT_EQ(NicSetDuplex("1"), 0u);
    ASSERT_EQ(kiv.sent.size(), 1u);
    EXPECT_EQ(kiv.sent[0].mask, 1);
    // The setter fills its own field of the six-byte record and leaves the rest zero; the mask
    // tells the controller which field counts.
    EXPECT_EQ(kiv.sent[0].bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    kiv.sent.clear();
    // The text has to match a digit exactly: surrounding blanks, a leading zero, an empty text and
    // a value out of range are all refused.
    for (const char* text : {" 1", "01", "4", "", "1 "}) EXPECT_EQ(NicSetOperatingMode(text), 2u) << text;
    EXPECT_EQ(NicSetDuplex("2"), 2u);
    EXPECT_TRUE(kiv.sent.empty());
    ASSERT_EQ(NicSetOperatingMode("3"), 0u);
    // Mode is field 3 of the record, so its mask is 1 << 3 = 8 and its value lies in byte 3.
    EXPECT_EQ(kiv.sent[0].mask, 8);
    EXPECT_EQ(kiv.sent[0].bytes[3], 3);
    kiv.sent.clear();
    // No number is cut to its field: beyond 32 bits is 14, MTU included.
    EXPECT_EQ(NicSetTcpMsl("4294967296"), 14u);
    EXPECT_EQ(NicSetMtu("4294967296"), 14u);
    EXPECT_TRUE(kiv.sent.empty());
    ASSERT_EQ(NicSetMtu("1500"), 0u);
    EXPECT_EQ(kiv.sent[0].mask, 8);
    KivLanTuneGroup sent;
    // Copied into a real record because the vector holds bare bytes; the fields can then be read
    // by name.
    std::memcpy(&sent, kiv.sent[0].bytes.data(), sizeof sent);
    EXPECT_EQ(sent.mtu, 1500u);
    EXPECT_EQ(sent.tcpRetransmitMin, 0u);
    // NicReset: disable, then enable.
    kiv.sent.clear();
    EXPECT_EQ(NicReset(), 0u);
    ASSERT_EQ(kiv.sent.size(), 2u);
    // Byte 4 is the enabled field, with mask 1 << 4 = 16. The order matters, as the reverse would
    // leave the NIC disabled.
    EXPECT_EQ(kiv.sent[0].bytes[4], 0);
    EXPECT_EQ(kiv.sent[1].bytes[4], 1);
    EXPECT_EQ(kiv.sent[1].mask, 16);
}

TEST_F(NicAccessors, LinkAndTuningGetters) {
    SyscoreStatus s;
    kiv.link.nicEnabled = 2;
    kiv.link.mode = 3;
    EXPECT_EQ(Get(NicIsEnabled, 2, &s), "0");
    EXPECT_EQ(Get(NicGetOperatingMode, 2, &s), "3");
    kiv.tune.ipTtl = 64;
    // The minimum is that of the longest 32-bit number, ten digits and a terminator. Ten bytes are
    // refused even though "64" would fit.
    Get(NicGetIpTtl, 10, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(NicGetIpTtl, 11, &s), "64");
    kiv.status = 11;
    EXPECT_EQ(Get(NicGetIpTtl, 11, &s), "ZZZZZZZZZZZ");
    EXPECT_EQ(s, 11u);
}

// One answer byte is served for all these queries, and each getter reads it its own way: 0x12 is
// 1Gb/s as a speed and Full Duplex as a mode. A value with no text gives "Unknown" with status 0,
// not an error.
TEST_F(NicAccessors, LomAndSelection) {
    SyscoreStatus s;
    struct Case {
        SyscoreStatus (*getter)(char*, uint16_t);
        uint8_t answer;
        const char* text;
    } cases[] = {
        {NicGetActiveLOM, 0, "None"},          {NicGetActiveLOM, 7, "NIC7"},
        {NicGetActiveLOM, 255, "Unknown"},     {NicGetLOMLinkStatus, 1, "Yes"},
        {NicGetLOMLinkStatus, 2, "Unknown"},   {NicGetLOMLinkSpeed, 0x12, "1Gb/s"},
        {NicGetLOMLinkMode, 0x12, "Full Duplex"}, {NicGetLOMLinkMode, 0x20, "Unknown"},
        {NicGetNicSelection, 2, "Dedicated"},  {NicGetNicSelection, 3, "Shared with failover - All LOMs"},
        {NicGetNicSelection, 4, "Unknown"},
    };
    for (const Case& c : cases) {
        kiv.answer = c.answer;
        EXPECT_EQ(Get(c.getter, 64, &s), c.text);
        EXPECT_EQ(s, 0u) << c.text;
    }
    // The loop above has already logged selectors. Afterwards the three getters must show 0, 1 and
    // 2 in call order, each asking for its own item.
    kiv.selectors.clear();
    Get(NicGetActiveLOM, 64, &s);
    Get(NicGetLOMLinkStatus, 64, &s);
    Get(NicGetLOMLinkMode, 64, &s);
    EXPECT_EQ(kiv.selectors, (std::vector<uint8_t>{0, 1, 2}));
    // The two-byte minimum stays; a text that does not fit is 10, nothing written.
    kiv.answer = 3;
    EXPECT_EQ(Get(NicGetNicSelection, 2, &s), "ZZ");
    EXPECT_EQ(s, 10u);
    kiv.status = 11;
    // On failure this getter still writes "Unknown" beside the controller's code, unlike the
    // address getters, which leave the buffer alone.
    EXPECT_EQ(Get(NicGetLOMLinkSpeed, 64, &s), "Unknown");
    EXPECT_EQ(s, 11u);
    // The fake would still answer 11 here, so the 2 does not come from the controller.
    EXPECT_EQ(NicGetTeamInfo(), 2u);
    EXPECT_EQ(NicSendPing(), 2u);
}

TEST_F(NicAccessors, TeamingSetters) {
    // Several texts would turn valid if cut to a byte: 262 becomes 6, 257 becomes 1 and 256
    // becomes 0. They must be refused before narrowing.
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* text;
        SyscoreStatus status;
    } cases[] = {
        {NicSetTeamingMode, "7", 2},          {NicSetTeamingMode, "262", 2},
        {NicSetTeamingPollMode, "2", 2},      {NicSetTeamingPollMode, "257", 2},
        {NicSetTeamingLacpRate, "256", 2},    {NicSetTeamingPrimary, "256", 2},
        {NicSetTeamingArpInterval, "4294967296", 14}, {NicSetTeamingMiiMon, "99999999999", 14},
        {NicSetTeamingDownDelay, nullptr, 2}, {NicSetTeamingArpIpTarget, nullptr, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.setter(c.text), c.status) << (c.text ? c.text : "null");
    // The length of the target is stored in one byte, so 255 characters is the most it can state.
    EXPECT_EQ(NicSetTeamingArpIpTarget(std::string(256, 'a').c_str()), 2u);
    EXPECT_TRUE(kiv.sent.empty());

    ASSERT_EQ(NicSetTeamingMode("6"), 0u);
    EXPECT_EQ(kiv.sent[0].mask, 1);
    EXPECT_EQ(kiv.sent[0].bytes[0], 6);
    ASSERT_EQ(NicSetTeamingLacpRate("255"), 0u);
    // The 256-byte target area starts at byte 7 and ends at 262, which puts the LACP rate at 263.
    EXPECT_EQ(kiv.sent[1].bytes[263], 255);
    ASSERT_EQ(NicSetTeamingPrimary("200"), 0u);
    // Primary is the ninth mask bit, 1 << 8 = 256, so this also shows that the mask is not cut to
    // a byte.
    EXPECT_EQ(kiv.sent[2].mask, 256);
    EXPECT_EQ(kiv.sent[2].bytes[276], 200);
    ASSERT_EQ(NicSetTeamingArpIpTarget(std::string(255, 'a').c_str()), 0u);
    EXPECT_EQ(kiv.sent[3].mask, 8);
    EXPECT_EQ(kiv.sent[3].bytes[6], 255);
    EXPECT_EQ(kiv.sent[3].bytes[7 + 254], 'a');
    ASSERT_EQ(NicSetTeamingUpDelay("4294967295"), 0u);
    EXPECT_EQ(kiv.sent[4].mask, 64);
}

TEST_F(NicAccessors, TeamingGetters) {
    SyscoreStatus s;
    kiv.team.mode = 9;
    // A mode outside the known range is an error of its own, 15, and is not shown as a number.
    Get(NicGetTeamingMode, 2, &s);
    EXPECT_EQ(s, 15u);
    kiv.team.mode = 6;
    EXPECT_EQ(Get(NicGetTeamingMode, 2, &s), "6");
    kiv.team.lacpRate = 1;
    // The minimum here is three bytes, although "1" and its terminator need two.
    Get(NicGetTeamingLacpRate, 2, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(NicGetTeamingLacpRate, 3, &s), "1");
    kiv.team.primary = 200;
    EXPECT_EQ(Get(NicGetTeamingPrimary, 2, &s), "ZZ");
    EXPECT_EQ(s, 10u);
    kiv.team.miiMon = 4294967295u;
    // Nine bytes pass the minimum but cannot hold ten digits and a terminator, so the code is 10
    // and nothing is written.
    EXPECT_EQ(Get(NicGetTeamingMiiMon, 9, &s), "ZZZZZZZZZ");
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Get(NicGetTeamingMiiMon, 11, &s), "4294967295");
    kiv.team.arpTargetLen = 3;
    std::memcpy(kiv.team.arpTarget, "1.2", 3);
    // The buffer is measured against the longest target, 255 characters and a terminator, not
    // against the three held here.
    Get(NicGetTeamingArpIpTarget, 255, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(NicGetTeamingArpIpTarget, 256, &s), "1.2");
}

TEST_F(NicAccessors, IPv6Url) {
    // The setter stops at 80 characters, while the getter below returns a stored text of 81. The
    // two limits differ.
    EXPECT_EQ(IPv6URLSet(std::string(81, 'u').c_str()), 2u);
    EXPECT_TRUE(kiv.sent.empty());
    ASSERT_EQ(IPv6URLSet(std::string(80, 'u').c_str()), 0u);
    EXPECT_EQ(kiv.sent[0].mask, 1);
    EXPECT_EQ(kiv.sent[0].bytes[0], 80);
    ASSERT_EQ(IPv6URLSet(""), 0u);
    // An empty text is a valid write: the whole 82-byte record goes out as zeros, one length byte
    // and 81 of text.
    EXPECT_EQ(kiv.sent[1].bytes, std::vector<uint8_t>(82, 0));
    SyscoreStatus s;
    kiv.url.urlLen = 81;
    std::memset(kiv.url.url, 'v', 81);
    Get(IPv6URLGet, 81, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(Get(IPv6URLGet, 82, &s), std::string(81, 'v'));
    EXPECT_EQ(s, 0u);
}

}  // namespace
