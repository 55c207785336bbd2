// The security group and the IPsec and IKE entries through the controller
// interface table, over a fake host library that serves a record per token
// and index and keeps the frames written: the bytes of each write, the
// entry range, the cache of each entry and the malformed replies.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivext.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Key = std::pair<uint8_t, uint8_t>;   // token, index

// Stands in for the host library: it serves a payload for each token and index, keeps what is
// written, and owns each buffer it hands out until that is freed.
struct Fake {
    std::map<Key, Bytes> payload;
    // Reads from offset 0, one for each time a record is fetched anew. An answer from the cache
    // leaves the count alone.
    std::map<Key, int> headerReads;
    std::vector<std::pair<Key, Bytes>> writes;
    HBRIDGEStatus writeStatus = 0;
    int requests = 0;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;

    // A reply is a count byte followed by the data, so n must fit in a byte. Get keeps to that, as
    // it never serves more than its one-byte count.
    uint8_t* Reply(const uint8_t* data, size_t n) {
        auto buf = std::make_unique<uint8_t[]>(n + 1);
        buf[0] = static_cast<uint8_t>(n);
        if (n) std::memcpy(buf.get() + 1, data, n);
        // Taken before the move below empties buf. The buffer itself stays where it is, so the
        // pointer remains good as key and as result.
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
    // Kept in live like the other replies, so a reading that is never freed also fails the check
    // in TearDown.
    g_fake->live.emplace(p, std::move(buf));
    return p;
}

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t token, uint8_t index,
             uint16_t offset, uint8_t count, HBRIDGEStatus* status, uint32_t) {
    *status = 0;
    ++g_fake->requests;
    Key key{token, index};
    if (offset == 0) ++g_fake->headerReads[key];
    // A key with no payload gets an empty one here, and its frame is then the five header bytes
    // alone.
    const Bytes& p = g_fake->payload[key];
    // The first two bytes give the length of the whole frame, low byte first: a payload of 19
    // bytes makes 24, sent as 0x18, 0x00.
    Bytes frame{static_cast<uint8_t>((p.size() + 5) & 0xFF), static_cast<uint8_t>((p.size() + 5) >> 8), 0, 0, 0};
    frame.insert(frame.end(), p.begin(), p.end());
    // An offset past the end is pulled back to it, which gives an empty reply and keeps the
    // pointer inside the frame.
    size_t from = std::min<size_t>(offset, frame.size());
    size_t n = std::min<size_t>(count, frame.size() - from);
    return g_fake->Reply(frame.data() + from, n);
}

HBRIDGEStatus Set(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t token, uint8_t index,
                  uint16_t, uint16_t length, uint16_t* written, uint8_t, const uint8_t* frame, uint32_t) {
    ++g_fake->requests;
    // Kept whatever writeStatus says, so a test can see the frame of a failed write too.
    g_fake->writes.push_back({{token, index}, Bytes(frame, frame + length)});
    if (written) *written = length;
    return g_fake->writeStatus;
}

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

Bytes Text(const std::string& t) {
    Bytes b;
    b.reserve(t.size() + 1);
    b.push_back(static_cast<uint8_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// An IKE entry as the Kiv sends it.
Bytes IkeWire(const std::string& name, uint8_t pfs) {
    // Texts travel with only the characters they have, so the fields after them move with their
    // length. The lifetime 0x80, 0x70 is 0x7080, low byte first; the last five bytes are PFS mode,
    // DH group, authentication, encryption and hash.
    return Cat({Text(name), Text("10.1.1.1"), {24}, {0x80, 0x70}, {pfs, 1, 2, 1, 0}});
}

// Runs the real group functions from a table whose private data leads to the fake library. The
// private data holds the caches, and each test gets its own, so no test sees what another has
// read.
class SecurityGroups : public ::testing::Test {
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
        table.slot[KIVIPMI_SLOT_pPrivateData].data = priv.get();
// Slot number and function come from the same name, so a function cannot land in another's slot.
#define FILL(name) table.slot[KIVIPMI_SLOT_##name].op = reinterpret_cast<KivIpmiSlotFn>(&name)
        FILL(getKivOobSecurity);
        FILL(setKivOobSecurity);
        FILL(getKivIPSecGroup);
        FILL(setKivIPSecGroup);
        FILL(getKivIkeGroup);
        FILL(setKivIkeGroup);
#undef FILL
    }
    void TearDown() override {
        // Each reply handed out must have been freed by now, also on the paths that end in an
        // error.
        EXPECT_TRUE(fake.live.empty());
        g_fake = nullptr;
    }
    // The only frame written: its token and index, header, payload.
    std::string Written(Key key, const std::string& header) {
        EXPECT_EQ(fake.writes.size(), 1u);
        // ASSERT cannot be used in a function that returns a value, so the empty case leaves by
        // hand before writes[0] is touched.
        if (fake.writes.empty()) return "";
        EXPECT_EQ(fake.writes[0].first, key);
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

#define OP(name) KIVIPMI_OP(T(), name)

TEST_F(SecurityGroups, IPsecWriteOfOneFieldSendsEveryPositionZeroedButIt) {
    KivIPSecGroup r{};
    // The name, the protocol and the tunnel setting are filled although their bits are clear, to
    // show that their positions go out as zero.
    r.filterPolicyNameLen = 3;
    std::memcpy(r.filterPolicyName, "pol", 3);
    r.protocol = 6;
    r.transformGroupSetting = 0x11223344;
    r.tunnelTransformGroupSetting = 7;
    ASSERT_EQ(OP(setKivIPSecGroup)(T(), 3, 1024, &r), 0u);
    // 0x1c is 28, the 5 header bytes and 23 of payload. The last two bytes are the mask, low byte
    // first: 1024 is 0x0400.
    std::string payload = Written({0x21, 3}, "1c00010004");
    EXPECT_EQ(payload, "00" "00" "00" "0000" "00" "0000" "00" "0000" "00" "00" "44332211" "00" "00" "00000000");
    EXPECT_EQ(payload.size(), 2u * 23);
}

TEST_F(SecurityGroups, IkeWriteOfThePfsModeAndItsReadBack) {
    KivIkeGroup r{};
    r.remoteAddressLen = 4;
    std::memcpy(r.remoteAddress, "a::1", 4);
    r.pfsMode = 2;
    r.hash = 1;
    ASSERT_EQ(OP(setKivIkeGroup)(T(), 2, 16, &r), 0u);
    // The frame is 15 bytes: 5 of header, two empty texts of one byte each, the prefix, two for
    // the lifetime and five single bytes.
    EXPECT_EQ(Written({0x22, 2}, "0f00011000"), "00" "00" "00" "0000" "02" "00" "00" "00" "00");

    fake.payload[{0x22, 2}] = IkeWire("p1", 2);
    KivIkeGroup back{};
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 2, &back), 0u);
    EXPECT_EQ(back.pfsMode, 2);
    EXPECT_EQ(back.dhGroup, 1);
    EXPECT_EQ(back.authentication, 2);
    EXPECT_EQ(back.encryption, 1);
    EXPECT_EQ(back.hash, 0);
    // The braces make a copy. EXPECT_EQ takes its arguments by reference, which a field of a
    // packed record cannot be bound to.
    EXPECT_EQ(unsigned{back.saLifetime}, 0x7080u);
    EXPECT_EQ(back.remotePrefix, 24);
    EXPECT_EQ(std::string(back.remoteAddress, back.remoteAddressLen), "10.1.1.1");
}

TEST_F(SecurityGroups, AWriteOfOneEntryMakesOnlyThatEntryReadAgain) {
    for (uint8_t e : {1, 4}) fake.payload[{0x22, e}] = IkeWire("entry" + std::to_string(e), e);
    KivIkeGroup r{};
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 1, &r), 0u);
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 4, &r), 0u);
    ASSERT_EQ(OP(setKivIkeGroup)(T(), 4, 16, &r), 0u);
    // Changed behind the cache's back: entry 1 must go on answering "entry1", as only entry 4 was
    // written.
    fake.payload[{0x22, 1}] = IkeWire("changed", 0);
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 1, &r), 0u);
    EXPECT_EQ(std::string(r.filterPolicyName, r.filterPolicyNameLen), "entry1");   // from its cache
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 4, &r), 0u);
    EXPECT_EQ((fake.headerReads[{0x22, 1}]), 1);
    EXPECT_EQ((fake.headerReads[{0x22, 4}]), 2);

    // A failed write leaves the caches as they were.
    fake.writeStatus = 0xC1;
    EXPECT_NE(OP(setKivIkeGroup)(T(), 4, 16, &r), 0u);
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 4, &r), 0u);
    // Still 2, so the read after the failed write was answered from the cache.
    EXPECT_EQ((fake.headerReads[{0x22, 4}]), 2);

    // The IPsec entries keep a cache each as well.
    fake.payload[{0x21, 16}] = Bytes(23, 0);   // empty texts, zero numbers
    KivIPSecGroup s{};
    ASSERT_EQ(OP(getKivIPSecGroup)(T(), 16, &s), 0u);
    ASSERT_EQ(OP(getKivIPSecGroup)(T(), 16, &s), 0u);
    ASSERT_EQ(OP(getKivIPSecGroup)(T(), 15, &s), 0u);
    EXPECT_EQ((fake.headerReads[{0x21, 16}]), 1);
    EXPECT_EQ((fake.headerReads[{0x21, 15}]), 1);
}

TEST_F(SecurityGroups, EntriesOutsideTheTablesAndOverlongTextsSendNothing) {
    KivIPSecGroup s{};
    KivIkeGroup k{};
    EXPECT_EQ(OP(getKivIPSecGroup)(T(), 0, &s), 4u);
    EXPECT_EQ(OP(getKivIPSecGroup)(T(), 17, &s), 4u);
    EXPECT_EQ(OP(setKivIPSecGroup)(T(), 17, 1, &s), 4u);
    EXPECT_EQ(OP(getKivIkeGroup)(T(), 5, &k), 4u);
    EXPECT_EQ(OP(setKivIkeGroup)(T(), 0, 1, &k), 4u);
    EXPECT_EQ(OP(getKivIkeGroup)(T(), 1, nullptr), 4u);
    // Range and null pointer are judged before the library is called, so not even a header was
    // asked for.
    EXPECT_EQ(fake.requests, 0);

    k.filterPolicyNameLen = 21;
    EXPECT_EQ(OP(setKivIkeGroup)(T(), 1, 1, &k), 10u);
    s.remoteAddressLen = 41;
    EXPECT_EQ(OP(setKivIPSecGroup)(T(), 1, 2, &s), 10u);
    // Set back to zero so that the next refusal can come only from the tunnel address.
    s.remoteAddressLen = 0;
    s.tunnelAddressLen = 41;
    EXPECT_EQ(OP(setKivIPSecGroup)(T(), 1, 2048, &s), 10u);
    EXPECT_TRUE(fake.writes.empty());
    // An over-long text whose bit is clear is not sent, so not refused.
    EXPECT_EQ(OP(setKivIPSecGroup)(T(), 1, 1, &s), 0u);
    k.filterPolicyNameLen = 20;
    std::memset(k.filterPolicyName, 'f', 20);
    EXPECT_EQ(OP(setKivIkeGroup)(T(), 1, 1, &k), 0u);
    ASSERT_EQ(fake.writes.size(), 2u);
    // 35 bytes: the header, the name with its length byte, and 9 for an empty address, the prefix,
    // the lifetime and the five single bytes.
    EXPECT_EQ(fake.writes[1].second.size(), 5u + 1 + 20 + 9);
}

TEST_F(SecurityGroups, MalformedEntryRepliesFailAndLeaveTheCacheInvalid) {
    const Bytes good = IkeWire("ok", 1);
    struct Case {
        const char* what;
        // The eight zeros in the first and last rows are a complete remainder of prefix, lifetime
        // and five bytes, so only the text is at fault there.
        Bytes wire;
    } cases[] = {
        {"name longer than its field", Cat({Text(std::string(21, 'n')), Text("a"), {0, 0, 0, 0, 0, 0, 0, 0}})},
        {"length past the bytes", Bytes{5, 'a', 'b'}},
        {"cut inside the lifetime", Cat({Text("a"), Text("b"), {24, 0x80}})},
        {"control character in a text", Cat({Text("a\x01"), Text("b"), {0, 0, 0, 0, 0, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        fake.payload[{0x22, 3}] = c.wire;
        KivIkeGroup r{};
        EXPECT_EQ(OP(getKivIkeGroup)(T(), 3, &r), 13u) << c.what;
        // Indexed by the entry number itself, as the entries count from 1.
        EXPECT_EQ(priv->ext.ikeValid[3], 0u) << c.what;
    }
    // The same entry reads well once its reply is good, so a failure does not stick to it.
    fake.payload[{0x22, 3}] = good;
    KivIkeGroup r{};
    ASSERT_EQ(OP(getKivIkeGroup)(T(), 3, &r), 0u);
    EXPECT_EQ(r.pfsMode, 1);

    // IPsec: an address longer than 40 characters.
    fake.payload[{0x21, 2}] = Cat({Text("p"), Text(std::string(41, '1'))});
    KivIPSecGroup s{};
    EXPECT_EQ(OP(getKivIPSecGroup)(T(), 2, &s), 13u);
    EXPECT_EQ(priv->ext.ipSecValid[2], 0u);
}

TEST_F(SecurityGroups, SecurityRecordTravelsWholeAndIsCached) {
    KivOobSecurity r{};
    r.ipRangeMask[0] = r.ipRangeMask[1] = r.ipRangeMask[2] = 0xFF;
    ASSERT_EQ(OP(setKivOobSecurity)(T(), 4, &r), 0u);
    // 0x18 is 24, the header and the 19 bytes of the record. Here the mask 4 lets only the range
    // mask through.
    EXPECT_EQ(Written({0x13, 0}, "1800010400"), "00" "00000000" "ffffff00" "00" "00" "00000000" "00000000");

    // The penalty time 0x2C, 0x01, 0, 0 is 0x012C, or 300, low byte first.
    fake.payload[{0x13, 0}] = {1, 10, 0, 0, 0, 255, 0, 0, 0, 1, 5, 60, 0, 0, 0, 0x2C, 0x01, 0, 0};
    KivOobSecurity back{};
    ASSERT_EQ(OP(getKivOobSecurity)(T(), &back), 0u);
    EXPECT_EQ(back.ipRangeEnabled, 1);
    EXPECT_EQ(back.ipRangeAddress[0], 10);
    EXPECT_EQ(back.ipBlockFailCount, 5);
    EXPECT_EQ(uint32_t{back.ipBlockFailWindow}, 60u);
    EXPECT_EQ(uint32_t{back.ipBlockPenaltyTime}, 300u);
    ASSERT_EQ(OP(getKivOobSecurity)(T(), &back), 0u);
    EXPECT_EQ((fake.headerReads[{0x13, 0}]), 1);
    // A successful write reads it again; a short record is malformed.
    ASSERT_EQ(OP(setKivOobSecurity)(T(), 1, &back), 0u);
    // One byte short of the 19. The cached record would still have answered 0, so the 13 below
    // also proves that the write dropped the cache.
    fake.payload[{0x13, 0}] = Bytes(18, 0);
    EXPECT_EQ(OP(getKivOobSecurity)(T(), &back), 13u);
    EXPECT_EQ(priv->ext.oobSecurity.valid, 0u);
    EXPECT_EQ(OP(getKivOobSecurity)(T(), nullptr), 4u);
}

}  // namespace
