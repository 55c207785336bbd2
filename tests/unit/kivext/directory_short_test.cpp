// Replies of the directory service (0x07) and server lookup (0x2D) groups
// cut short: at every field boundary the fields before it decode and the
// rest read as zero and empty; anywhere inside a field the reply is refused
// and the record stays all zero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kivext.h"

namespace {

// A wire form built field by field, each field's end remembered.
struct Wire {
    std::vector<uint8_t> bytes;
    std::vector<size_t> ends{0};
    Wire& U8(uint8_t v) { return Add({v}); }
    Wire& U32(uint32_t v)
    {
        return Add({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)});
    }
    Wire& Text(const std::string& t)
    {
        std::vector<uint8_t> b{static_cast<uint8_t>(t.size())};
        b.insert(b.end(), t.begin(), t.end());
        return Add(b);
    }
    Wire& Add(const std::vector<uint8_t>& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        ends.push_back(bytes.size());
        return *this;
    }
    bool Boundary(size_t n) const
    {
        for (size_t e : ends)
            if (e == n) return true;
        return false;
    }
};

template <class Record>
bool AllZero(const Record& r)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(DirectoryShortReplies, ServiceRecordAtEveryLength)
{
    Wire w;
    w.U8(1).U32(120).Text("xyz").Text("example.test").Text("kiv1");
    w.Add({4, 0, 0, 1});   // type 4, single sign-on on
    w.Text("dc1.example.test").Text("dc2").Text("").Text("gc1").Text("gc2").Text("gc3").U8(1);
    KivAdCfg full{};
    ASSERT_EQ(KivExtDecodeAdCfg(w.bytes.data(), w.bytes.size(), &full), KIVIPMI_SUCCESS);
    for (size_t n = 0; n <= w.bytes.size(); ++n) {
        KivAdCfg r{};
        const uint32_t rc = KivExtDecodeAdCfg(w.bytes.data(), n, &r);
        if (!w.Boundary(n)) {
            EXPECT_EQ(rc, KIVIPMI_INVALID_DATA_FORMAT) << n;
            EXPECT_TRUE(AllZero(r)) << n;
            continue;
        }
        ASSERT_EQ(rc, KIVIPMI_SUCCESS) << n;
        // What arrived is as in the whole reply; what did not is zero.
        EXPECT_EQ(r.enabled, n >= 1 ? 1 : 0) << n;
        EXPECT_EQ(uint32_t{r.timeout}, n >= 5 ? 120u : 0u) << n;   // a copy: the record is packed
        EXPECT_EQ(r.reservedLen, n >= 9 ? 3 : 0) << n;
        EXPECT_EQ(std::string(r.kivDomain, r.kivDomainLen), n >= 22 ? "example.test" : "") << n;
        EXPECT_EQ(r.type, n >= 31 ? 4 : 0) << n;
        EXPECT_EQ(r.ssoEnabled, n >= 31 ? 1 : 0) << n;
        EXPECT_EQ(std::string(r.dc1, r.dc1Len), n >= 48 ? "dc1.example.test" : "") << n;
        EXPECT_EQ(r.certValidEnabled, n == w.bytes.size() ? 1 : 0) << n;
        if (n == w.bytes.size()) {
            EXPECT_EQ(std::memcmp(&r, &full, sizeof r), 0);
        }
    }
}

TEST(DirectoryShortReplies, LookUpRecordAtEveryLength)
{
    Wire w;
    w.U8(1).U8(1).Text("corp.test").U8(1).Text("root.test");
    for (size_t n = 0; n <= w.bytes.size(); ++n) {
        KivAdSrvLookUp r{};
        const uint32_t rc = KivExtDecodeAdSrvLookUp(w.bytes.data(), n, &r);
        if (!w.Boundary(n)) {
            EXPECT_EQ(rc, KIVIPMI_INVALID_DATA_FORMAT) << n;
            EXPECT_TRUE(AllZero(r)) << n;
            continue;
        }
        ASSERT_EQ(rc, KIVIPMI_SUCCESS) << n;
        EXPECT_EQ(r.lookUpUserDomain, n >= 2 ? 1 : 0) << n;
        EXPECT_EQ(std::string(r.lookUpDomain, r.lookUpDomainLen), n >= 12 ? "corp.test" : "") << n;
        EXPECT_EQ(r.globalLookUpEnabled, n >= 13 ? 1 : 0) << n;
        EXPECT_EQ(std::string(r.rootDomain, r.rootDomainLen), n == w.bytes.size() ? "root.test" : "") << n;
    }
}

}  // namespace
