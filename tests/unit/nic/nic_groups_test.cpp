// The network groups through the controller interface table, over a fake
// host library that serves chosen replies and keeps the frames written:
// the bytes of each group's read and write, the caches, and the malformed
// replies that fail a read.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivext.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the group functions from the table down to the bytes of each frame. The table's
// private data points to a set of host library functions that are all replaced here, and these
// work on the current Fake through g_fake. Reads are served piecewise from payload, writes are
// kept whole with their header, and each buffer handed out stays in live until it is freed. Read
// counts by token show whether a group came from its cache or from the controller.
struct Fake {
    std::map<uint8_t, Bytes> payload;        // the record a read of a token serves
    std::map<uint8_t, int> headerReads;      // reads at offset 0, by token
    // Token and complete frame of each write, in call order, refused ones included.
    std::vector<std::pair<uint8_t, Bytes>> writes;
    HBRIDGEStatus readStatus = 0;
    HBRIDGEStatus writeStatus = 0;
    // Owns the replies handed out, keyed by the pointer the caller holds. What is left at the end
    // of a test was not freed.
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;

    // A reply starts with the count of bytes that follow, so n has to fit in a byte; Get ensures
    // that by its one-byte count.
    uint8_t* Reply(const uint8_t* data, size_t n) {
        auto buf = std::make_unique<uint8_t[]>(n + 1);
        buf[0] = static_cast<uint8_t>(n);
        if (n) std::memcpy(buf.get() + 1, data, n);
        // The raw pointer is taken before the move, after which buf is empty.
        uint8_t* p = buf.get();
        live.emplace(p, std::move(buf));
        return p;
    }
};
Fake* g_fake = nullptr;

uint32_t Slave() { return 0x20; }

uint8_t* Sensor(uint8_t, uint8_t, uint8_t, HBRIDGEStatus* status, uint32_t) {
    *status = 0;
    const uint8_t reading[4] = {0x00, 0xC0, 0x01, 0x00};
    auto buf = std::make_unique<uint8_t[]>(4);
    std::memcpy(buf.get(), reading, 4);
    uint8_t* p = buf.get();
    // This buffer is tracked like the others, so the reading has to be freed too.
    g_fake->live.emplace(p, std::move(buf));
    return p;
}

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t token, uint8_t, uint16_t offset,
             uint8_t count, HBRIDGEStatus* status, uint32_t) {
    *status = g_fake->readStatus;
    // A failed read hands out no buffer and does not raise headerReads.
    if (*status != 0) return nullptr;
    if (offset == 0) ++g_fake->headerReads[token];
    // Indexing creates an empty record for an unknown token, which is then served as a bare
    // header.
    const Bytes& p = g_fake->payload[token];
    // The header states the size of the whole frame, itself included, low byte first. A six-byte
    // record gives 11, sent as 0b 00 00 00 00.
    Bytes frame{static_cast<uint8_t>((p.size() + 5) & 0xFF), static_cast<uint8_t>((p.size() + 5) >> 8), 0, 0, 0};
    frame.insert(frame.end(), p.begin(), p.end());
    // Both bounds are clipped to the frame, so a read past the end yields a reply with count 0 and
    // a long one yields what is left.
    size_t from = std::min<size_t>(offset, frame.size());
    size_t n = std::min<size_t>(count, frame.size() - from);
    return g_fake->Reply(frame.data() + from, n);
}

HBRIDGEStatus Set(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t token, uint8_t, uint16_t,
                  uint16_t length, uint16_t* written, uint8_t, const uint8_t* frame, uint32_t) {
    // Stored before the status is returned, so a write the controller refuses still appears in
    // writes. A write refused by the group code itself never gets here.
    g_fake->writes.emplace_back(token, Bytes(frame, frame + length));
    if (written) *written = length;
    return g_fake->writeStatus;
}

// Erasing the entry destroys the buffer; a pointer that is not in live is ignored.
void Free(void* p) { g_fake->live.erase(static_cast<uint8_t*>(p)); }

std::string Hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// One length byte followed by the characters without a terminator, which is how the records carry
// text. Up to 255 characters can be stated this way.
Bytes Text(const std::string& t) {
    Bytes b;
    b.reserve(t.size() + 1);
    b.push_back(static_cast<uint8_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

class NetworkGroups : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        tulo.HBRIDGEGetBMCSlaveAddress = Slave;
        tulo.HBRIDGEGetSensorReading = Sensor;
        tulo.HBRIDGEGetKIVExtendedConfigParameter = Get;
        tulo.HBRIDGESetKIVExtendedConfigParameter = Set;
        tulo.HBRIDGEIFreeGeneric = Free;
        priv = std::make_unique<KivIpmiPrivateData>();
        priv->pTulo = &tulo;
        std::memset(&table, 0, sizeof table);
        // The table holds a bare pointer; priv keeps the object alive for as long as the fixture
        // lasts.
        table.slot[KIVIPMI_SLOT_pPrivateData].data = priv.get();
// One name gives both the slot number and the function, so a function cannot land in the wrong
// slot.
#define FILL(name) table.slot[KIVIPMI_SLOT_##name].op = reinterpret_cast<KivIpmiSlotFn>(&name)
        FILL(getKivIpv6Group);
        FILL(setKivIpv6Group);
        FILL(getKivIPv6ExtGroup);
        FILL(setKivIPv6ExtGroup);
        FILL(getKivIPv6URLGroup);
        FILL(setKivIPv6URLGroup);
        FILL(getKivNicLinkSetGroup);
        FILL(setKivNicLinkSetGroup);
        FILL(getKivNicTeamingGroup);
        FILL(setKivNicTeamingGroup);
        FILL(getKivLanTuneGroup);
        FILL(setKivLanTuneGroup);
        FILL(getKivSnmpGroup);
        FILL(setKivSnmpGroup);
        FILL(getKivDnsDdnsGroup);
        FILL(setKivDnsDdnsGroup);
#undef FILL
    }
    void TearDown() override {
        // A leak check on each test: all replies must have been freed, those of failed reads
        // included.
        EXPECT_TRUE(fake.live.empty());
        g_fake = nullptr;
    }
    // The payload of the only frame written, after its five header bytes.
    std::string Written(uint8_t token, const std::string& header) {
        EXPECT_EQ(fake.writes.size(), 1u);
        // Stops before writes[0] is touched, as the EXPECT above reports a missing write but lets
        // the test go on.
        if (fake.writes.empty()) return "";
        EXPECT_EQ(fake.writes[0].first, token);
        const Bytes& f = fake.writes[0].second;
        EXPECT_EQ(Hex(Bytes(f.begin(), f.begin() + 5)), header);
        return Hex(Bytes(f.begin() + 5, f.end()));
    }

    Fake fake;
    TuloTable tulo{};
    std::unique_ptr<KivIpmiPrivateData> priv;
    KivIpmi table;
    KivIpmi* T() { return &table; }
};

// Fetches an entry from the fixture's table; the caller still has to pass T() as its first
// argument.
#define OP(name) KIVIPMI_OP(T(), name)

// Fields outside the mask go out as zeros even though r holds values for them, and unselected
// texts shrink to a zero length byte. In the header, 1d is 29 = 5 + 24 payload bytes, and 40 00 is
// the mask 64, low byte first.
TEST_F(NetworkGroups, DnsDomainAloneSendsZerosBeforeIt) {
    KivDnsDdnsGroup r{};
    r.dhcpEnabled = 1;
    std::memset(r.server1, 9, 4);
    r.registerEnabled = 1;
    r.kivNameLen = 3;
    std::memcpy(r.kivName, "kiv", 3);
    r.domainNameLen = 11;
    std::memcpy(r.domainName, "example.com", 11);
    ASSERT_EQ(OP(setKivDnsDdnsGroup)(T(), 64, &r), 0u);
    EXPECT_EQ(Written(0x06, "1d00014000"), "00" "00000000" "00000000" "00" "00" "00" "0b" + Hex(Bytes(r.domainName, r.domainName + 11)));
}

TEST_F(NetworkGroups, TextLimitsOfTheWrites) {
    KivSnmpGroup snmp{};
    snmp.communityLen = 33;
    // Each text is checked against its own area before anything is sent: 32 for the community, 81
    // for the URL.
    EXPECT_EQ(OP(setKivSnmpGroup)(T(), 2, &snmp), 10u);
    snmp.communityLen = 32;
    std::memset(snmp.community, 'c', 32);
    EXPECT_EQ(OP(setKivSnmpGroup)(T(), 2, &snmp), 0u);

    KivIPv6URLGroup url{};
    url.urlLen = 82;
    EXPECT_EQ(OP(setKivIPv6URLGroup)(T(), 1, &url), 10u);
    url.urlLen = 81;
    std::memset(url.url, 'u', 81);
    EXPECT_EQ(OP(setKivIPv6URLGroup)(T(), 1, &url), 0u);
    ASSERT_EQ(fake.writes.size(), 2u);   // the refused ones sent nothing
    EXPECT_EQ(fake.writes[1].second.size(), 5u + 1 + 81);

    // A text of 256 characters cannot be stated by its length byte.
    fake.writes.clear();
    KivDnsDdnsGroup dns{};
    // domainNameLen stays 0, as 256 does not fit in it. The refusal must therefore come from the
    // text, which fills its area without a terminator.
    std::memset(dns.domainName, 'd', 256);
    EXPECT_EQ(OP(setKivDnsDdnsGroup)(T(), 64, &dns), 10u);
    KivNicTeamingGroup team{};
    std::memset(team.arpTarget, 'a', 256);
    EXPECT_EQ(OP(setKivNicTeamingGroup)(T(), 8, &team), 10u);
    EXPECT_TRUE(fake.writes.empty());
    // Not part of the write: no matter.
    EXPECT_EQ(OP(setKivNicTeamingGroup)(T(), 1, &team), 0u);
    // A zero in the last place makes it 255 characters, the longest text a length byte can state.
    team.arpTarget[255] = 0;
    team.arpTargetLen = 255;
    EXPECT_EQ(OP(setKivNicTeamingGroup)(T(), 8, &team), 0u);
    ASSERT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(fake.writes[1].second.size(), 5u + 1 + 1 + 4 + 1 + 255 + 1 + 12 + 1);
}

// Mode and the monitoring interval are set but not selected, so their places hold zeros. The mask
// 256 appears in the header as 00 01, low byte first.
TEST_F(NetworkGroups, TeamingPrimaryAloneIsTheLastByte) {
    KivNicTeamingGroup r{};
    r.mode = 3;
    r.miiMon = 100;
    r.primary = 2;
    ASSERT_EQ(OP(setKivNicTeamingGroup)(T(), 256, &r), 0u);
    EXPECT_EQ(Written(0x18, "1a00010001"), "0000" "00000000" "00" "00" "000000000000000000000000" "02");
}

TEST_F(NetworkGroups, IPv6AddressWriteHasItsOwnLayout) {
    KivIPv6ExtGroup r{};
    r.enabled = 1;
    // Too long for the address, yet harmless under mask 1. The same record is refused with 10
    // further down, once mask 2 selects the address.
    r.addressLen = 41;   // not part of this write
    r.linkLocalLen = 4;
    ASSERT_EQ(OP(setKivIPv6ExtGroup)(T(), 1, &r), 0u);
    EXPECT_EQ(Written(0x20, "1500010100"), "01" + std::string(30, '0'));

    fake.writes.clear();
    EXPECT_EQ(OP(setKivIPv6ExtGroup)(T(), 2, &r), 10u);
    EXPECT_TRUE(fake.writes.empty());
    r.addressLen = 3;
    std::memcpy(r.address, "::1", 3);
    r.dns2Len = 2;
    std::memcpy(r.dns2, "::", 2);
    r.prefixLen = 64;
    ASSERT_EQ(OP(setKivIPv6ExtGroup)(T(), 2 | 8 | 512, &r), 0u);
    // The mask is 2 + 8 + 512 = 0x020a, shown as 0a 02. The payload has 21 bytes: the three
    // selected fields, with texts as long as they are, and one zero for each other place.
    EXPECT_EQ(Written(0x20, "1a00010a02"), "00" "033a3a31" "00" "40" "00" "00" "00" "00" "00" "023a3a" "000000000000");
}

TEST_F(NetworkGroups, IPv6AddressReadTakesFiveBytesOfTheBlock) {
    Bytes p{0x01};
    Append(p, Text("2001:db8::1"));
    Append(p, Text("2001:db8::fe"));
    p.push_back(64);
    p.push_back(1);
    Append(p, Text("fe80::1"));
    Append(p, Text("2001:db8::2"));
    p.push_back(1);
    Append(p, Text(""));
    Append(p, Text("2001:db8::53"));
    // The 0xAA filler tells copied bytes from skipped ones. The block maps to record bytes 250 to
    // 267, and those taken are its offsets 1, 2, 15, 16 and 17; the other 13 must stay zero.
    Bytes block(18, 0xAA);
    block[16] = 48;   // prefix length of extended address 3
    block[17] = 3;    // its length; the text follows the block
    Append(p, block);
    Append(p, {'a', 'b', 'c'});
    // Addresses 4 to 15 become ext[1] to ext[12], since ext[0] is address 3. Each has its own
    // number as prefix length, so a shift by one entry would show.
    for (int n = 4; n <= 15; ++n) {
        p.push_back(static_cast<uint8_t>(n));
        Append(p, Text(std::string(1, 'x').append(std::to_string(n))));
    }
    fake.payload[0x20] = p;
    KivIPv6ExtGroup r{};
    ASSERT_EQ(OP(getKivIPv6ExtGroup)(T(), &r), 0u);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(std::string(r.address, r.addressLen), "2001:db8::1");
    EXPECT_EQ(std::string(r.dns2, r.dns2Len), "2001:db8::53");
    EXPECT_EQ(r.dns1Len, 0);
    EXPECT_EQ(b[250], 0);
    for (int i = 253; i <= 264; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[251], 0xAA);
    EXPECT_EQ(b[252], 0xAA);
    EXPECT_EQ(b[265], 0xAA);
    EXPECT_EQ(b[266], 48);
    EXPECT_EQ(b[267], 3);
    EXPECT_EQ(std::string(r.ext[0].address, 3), "abc");
    EXPECT_EQ(r.ext[12].prefixLength, 15);
    EXPECT_EQ(std::string(r.ext[12].address, r.ext[12].addressLen), "x15");
    EXPECT_EQ(b[811], 0);

    // A length past its field, or bytes that end inside one: 13, and the
    // cache stays invalid.
    for (Bytes bad : {Bytes(p.begin(), p.end() - 1), p}) {
        if (bad.size() == p.size()) bad[1] = 41;
        fake.payload[0x20] = bad;
        KivIPv6ExtGroup w{};
        // Needed because the good read above filled the cache, which would otherwise hide the bad
        // reply. A write with an empty mask is enough to drop it.
        OP(setKivIPv6ExtGroup)(T(), 0, &w);   // invalidates
        fake.headerReads.clear();
        EXPECT_EQ(OP(getKivIPv6ExtGroup)(T(), &r), 13u);
        EXPECT_EQ(OP(getKivIPv6ExtGroup)(T(), &r), 13u);
        // Two failed calls make two reads from the controller, so neither of them was answered
        // from a cache.
        EXPECT_EQ(fake.headerReads[0x20], 2);
    }
}

TEST_F(NetworkGroups, EachGroupIsReadOnceUntilItIsWritten) {
    fake.payload[0x02] = {1, 0, 1, 2, 1, 1};
    KivNicLinkSetGroup r{};
    ASSERT_EQ(OP(getKivNicLinkSetGroup)(T(), &r), 0u);
    ASSERT_EQ(OP(getKivNicLinkSetGroup)(T(), &r), 0u);
    // The second call was served from the cache, as one read at offset 0 stands for one read of
    // the group.
    EXPECT_EQ(fake.headerReads[0x02], 1);
    EXPECT_EQ(r.mode, 2);
    // A refused write keeps the cache; a delivered one drops it.
    fake.writeStatus = 0x10C1;
    EXPECT_EQ(OP(setKivNicLinkSetGroup)(T(), 1, &r), 11u);
    OP(getKivNicLinkSetGroup)(T(), &r);
    EXPECT_EQ(fake.headerReads[0x02], 1);
    fake.writeStatus = 0;
    // Changed before the accepted write, so the next read can show by mode 3 that it fetched anew.
    fake.payload[0x02] = {0, 0, 0, 3, 0, 0};
    EXPECT_EQ(OP(setKivNicLinkSetGroup)(T(), 1, &r), 0u);
    ASSERT_EQ(OP(getKivNicLinkSetGroup)(T(), &r), 0u);
    EXPECT_EQ(fake.headerReads[0x02], 2);
    EXPECT_EQ(r.mode, 3);

    // A failed read caches nothing.
    fake.readStatus = 0x10C1;
    KivLanTuneGroup t{};
    EXPECT_EQ(OP(getKivLanTuneGroup)(T(), &t), 11u);
    fake.readStatus = 0;
    Bytes tune(36, 0);
    // The MTU lies at bytes 12 and up, low byte first: DC 05 is 0x05DC = 1500.
    tune[12] = 0xDC;
    tune[13] = 0x05;
    fake.payload[0x03] = tune;
    ASSERT_EQ(OP(getKivLanTuneGroup)(T(), &t), 0u);
    EXPECT_EQ(t.mtu, 1500u);
}

TEST_F(NetworkGroups, TextLengthPastItsAreaFailsTheRead) {
    Bytes tooLong = Text(std::string(81, 'u'));
    // Two ways a length can lie: 82 exceeds the 81-byte area, and the 10 used further down exceeds
    // the three bytes received. Both must fail with 13 before text is copied.
    tooLong[0] = 82;   // one past the area, within the record's size
    fake.payload[0x23] = tooLong;
    KivIPv6URLGroup r{};
    EXPECT_EQ(OP(getKivIPv6URLGroup)(T(), &r), 13u);
    fake.payload[0x23] = {10, 'a', 'b', 'c'};   // past the received bytes
    EXPECT_EQ(OP(getKivIPv6URLGroup)(T(), &r), 13u);
    fake.payload[0x23] = Text(std::string(81, 'u'));
    ASSERT_EQ(OP(getKivIPv6URLGroup)(T(), &r), 0u);
    EXPECT_EQ(r.urlLen, 81);
    // Three calls, three reads: the two failures left nothing in the cache.
    EXPECT_EQ(fake.headerReads[0x23], 3);
}

TEST_F(NetworkGroups, SettingsBlockKeepsWhatAShortReplyLeavesOut) {
    fake.payload[0x01] = Bytes(49, 0x11);
    KivIpv6Group r{};
    ASSERT_EQ(OP(getKivIpv6Group)(T(), &r), 0u);
    // The one-byte mask travels widened to sixteen bits.
    ASSERT_EQ(OP(setKivIpv6Group)(T(), 0x80, &r), 0u);
    // 0x36 is 54 = 5 + 49, so the whole block is sent although the mask selects a single bit.
    EXPECT_EQ(Hex(Bytes(fake.writes[0].second.begin(), fake.writes[0].second.begin() + 5)), "3600018000");
    EXPECT_EQ(fake.writes[0].second.size(), 54u);
    // The write above dropped the cache, so this ten-byte reply is really read. It replaces bytes
    // 0 to 9, and those from 10 on keep the 0x11 of the first read.
    fake.payload[0x01] = Bytes(10, 0x22);
    ASSERT_EQ(OP(getKivIpv6Group)(T(), &r), 0u);
    EXPECT_EQ(r.bytes[9], 0x22);
    EXPECT_EQ(r.bytes[10], 0x11);
    EXPECT_EQ(r.bytes[48], 0x11);
}

}  // namespace
