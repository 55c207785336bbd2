// Serial-over-LAN parameters through slots 76, 77 and 90 to 97.
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

class SolTest : public FamilyTest {
protected:
    // "parameter/data" of every write, in order (all on the LAN channel).
    std::vector<std::string> Writes() const
    {
        // The channel is checked here because the returned strings leave it out. A mismatch is
        // reported without stopping the collection.
        for (const std::string& ch : Values("HBRIDGESetSOLConfigurationParameter", {"channel"})) EXPECT_EQ(ch, "01");
        return Values("HBRIDGESetSOLConfigurationParameter", {"param", "data"});
    }
    using Writes_t = std::vector<std::string>;
};

// T() serves only to look up the operation. The caller passes the Kiv again as first argument,
// which lets a test pass nullptr there.
#define OP(name) KIVIPMI_OP(T(), name)

// Rate 0 is a valid setting with code 00, while 19201, one above a supported rate, is refused:
// rates must match exactly, with no rounding.
TEST_F(SolTest, BitRateGoesToBothParametersWithoutARead)
{
    struct Case {
        uint32_t rate;
        uint32_t status;
        Writes_t writes;
    } cases[] = {
        {0, 0, {"05/00", "06/00"}},
        {9600, 0, {"05/06", "06/06"}},
        {57600, 0, {"05/09", "06/09"}},
        {115200, 0, {"05/0a", "06/0a"}},
        {300, 4, {}},
        {19201, 4, {}},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(OP(setSolBaudRate)(T(), c.rate), c.status) << c.rate;
        EXPECT_EQ(Writes(), c.writes) << c.rate;
        EXPECT_TRUE(Calls("HBRIDGEGetSOLConfigurationParameter").empty());
    }
    // A failed non-volatile write leaves the volatile one unsent.
    ClearLog();
    Fault("HBRIDGESetSOLConfigurationParameter", "cc=cc");
    EXPECT_EQ(OP(setSolBaudRate)(T(), 9600), 11u);
    // The one logged write is the failed request itself, for parameter 5.
    EXPECT_EQ(Writes().size(), 1u);
}

// 1a has the same low four bits as 0a (115200) but gives 13, so the upper bits are not masked
// away. 05 is no known code and also gives 13.
TEST_F(SolTest, BitRateReadComparesTheWholeByte)
{
    struct Case {
        const char* stored;
        uint32_t status;
        uint32_t rate;
    } cases[] = {{"0a", 0, 115200}, {"07", 0, 19200}, {"00", 0, 0}, {"1a", 13, 0}, {"05", 13, 0}};
    for (const Case& c : cases) {
        Seed("sol.1.5.0", c.stored);
        uint32_t rate = 7;
        EXPECT_EQ(OP(getSolBaudRate)(T(), &rate), c.status) << c.stored;
        if (c.status == 0) {
            EXPECT_EQ(rate, c.rate) << c.stored;
        }
    }
    // Lengths are logged in hex and count the parameter revision that IPMI returns before the
    // data: one revision byte plus one data byte.
    EXPECT_EQ(Calls("HBRIDGEGetSOLConfigurationParameter")[0]["length"], "02");
}

TEST_F(SolTest, MinimumPrivilegeKeepsForcedEncryptionAndAuthentication)
{
    // c2 is the two top bits plus privilege 2. Setting 3 replaces the low part and keeps c0,
    // giving c3; the getter strips the top bits again.
    Seed("sol.1.2.0", "c2");
    EXPECT_EQ(OP(setSolMinReqPriv)(T(), 3), 0u);
    EXPECT_EQ(Writes(), (Writes_t{"02/c3"}));
    uint32_t priv = 0;
    EXPECT_EQ(OP(getSolMinReqPriv)(T(), &priv), 0u);
    EXPECT_EQ(priv, 3u);
    EXPECT_EQ(Stored("sol.1.2.0"), "c3");

    // Outside 2 to 4: read, nothing written.
    for (int32_t bad : {1, 5, 0, -1}) {
        ClearLog();
        EXPECT_EQ(OP(setSolMinReqPriv)(T(), bad), 4u) << bad;
        // The one read shows that a bad privilege is refused after the read, unlike the zero
        // values of parameter 3, which send nothing.
        EXPECT_EQ(Calls("HBRIDGEGetSOLConfigurationParameter").size(), 1u);
        EXPECT_TRUE(Writes().empty());
    }
    // A failed read writes nothing.
    ClearLog();
    Fault("HBRIDGEGetSOLConfigurationParameter", "cc=c9");
    EXPECT_EQ(OP(setSolMinReqPriv)(T(), 2), 11u);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(SolTest, AccumulateIntervalAndSendThresholdShareParameter3)
{
    // The first byte is the interval, the second the threshold. Threshold 60 (3c) turns 0c10 into
    // 0c3c; interval 5 then gives 053c, which keeps the 3c just written because the setter reads
    // first.
    Seed("sol.1.3.0", "0c10");
    EXPECT_EQ(OP(setSolSendThld)(T(), 60), 0u);
    EXPECT_EQ(OP(setSolAccumInterval)(T(), 5), 0u);
    EXPECT_EQ(Writes(), (Writes_t{"03/0c3c", "03/053c"}));
    uint8_t interval = 0, threshold = 0;
    EXPECT_EQ(OP(getSolAccumInterval)(T(), &interval), 0u);
    EXPECT_EQ(OP(getSolSendThld)(T(), &threshold), 0u);
    EXPECT_EQ(interval, 5);
    EXPECT_EQ(threshold, 60);
    for (const Call& c : Calls("HBRIDGEGetSOLConfigurationParameter")) EXPECT_EQ(c["length"], "03");

    ClearLog();
    EXPECT_EQ(OP(setSolSendThld)(T(), 0), 4u);
    EXPECT_EQ(OP(setSolAccumInterval)(T(), 0), 4u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SolTest, EnableBit)
{
    struct Case {
        const char* stored;
        int32_t state;
        // State 2 clears the bit as 0 does: only 1 means on. The fe and ff pair shows that the
        // other seven bits are kept.
        const char* written;
    } cases[] = {{"01", 2, "00"}, {"01", 0, "00"}, {"fe", 1, "ff"}, {"00", 1, "01"}};
    for (const Case& c : cases) {
        Seed("sol.1.1.0", c.stored);
        ClearLog();
        EXPECT_EQ(OP(setSolState)(T(), c.state), 0u);
        EXPECT_EQ(Writes(), (Writes_t{std::string("01/") + c.written})) << c.stored << " " << c.state;
        uint32_t on = 7;
        EXPECT_EQ(OP(getSolState)(T(), &on), 0u);
        EXPECT_EQ(on, c.state == 1 ? 1u : 0u);
    }
}

TEST_F(SolTest, TracesOfTheParameterHelpers)
{
    std::string trace = Trace([&] { EXPECT_EQ(OP(setSolAccumInterval)(T(), 9), 0u); });
    EXPECT_NE(trace.find("]: \ngetSolCfgParam:\n\n"), std::string::npos);
    EXPECT_NE(trace.find("]: \nsetSolCfgParam:\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nHBRIDGEGetSOLConfigurationParameter:\nsolChannelNumber: 0x01\nparameterID: 0x03\n"
                         "setSelector: 0x00\nblockSelector: 0x00\nparameterDataLen: 0x03\n\n"),
              std::string::npos);
    // The length here is 2, the data bytes alone; the read above asks for 3 because its reply
    // includes the revision.
    EXPECT_NE(trace.find("\nHBRIDGESetSOLConfigurationParameter:\nserChannelNumber: 0x01\nparameterID: 0x03\n"
                         "parameterDataLen: 0x02\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("ParameterData:\n"), std::string::npos);
    EXPECT_NE(trace.find("Returned data:\n"), std::string::npos);

    Fault("HBRIDGESetSOLConfigurationParameter", "cc=cc");
    trace = Trace([&] { EXPECT_EQ(OP(setSolAccumInterval)(T(), 9), 11u); });
    // The status is 0x1000 plus the completion code cc. The helper and the operation then both
    // report 11, so a trace shows the failure at each level.
    EXPECT_NE(trace.find("\nHBRIDGESetSOLConfigurationParameter Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setSolCfgParam Return Code: 11 -- Command failed\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setSolAccumInterval Return Code: 11 -- Command failed\n\n"), std::string::npos);
}

TEST_F(SolTest, NullOutputsSendNothing)
{
    // These three getters share a signature and fit one array; the interval and threshold getters
    // write a uint8_t and are called separately.
    uint32_t (*const gets32[])(KivIpmi*, uint32_t*) = {OP(getSolState), OP(getSolBaudRate), OP(getSolMinReqPriv)};
    for (auto get : gets32) EXPECT_EQ(get(T(), nullptr), 4u);
    EXPECT_EQ(OP(getSolAccumInterval)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getSolSendThld)(T(), nullptr), 4u);
    EXPECT_EQ(OP(setSolState)(nullptr, 1), 4u);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace families
