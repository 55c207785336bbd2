// LAN channel access and alerting state through slots 17 to 22.
#include <functional>
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

// Checks that the channel setters read the stored access settings once, change one field and write
// the result twice, first to the non-volatile and then to the volatile settings. The getters are
// checked against seeded non-volatile values alone. A refused request ends the sequence, so the
// number of logged writes tells how far a setter got.
class LanAccessTest : public FamilyTest {
protected:
    // "access/privilege" of every Set Channel Access, in order (all on channel 1).
    std::vector<std::string> Writes() const
    {
        // The channel is checked here, so a test that calls Writes also proves that no write went
        // to another channel.
        for (const std::string& ch : Values("HBRIDGESetChannelAccessInfo", {"channel"})) EXPECT_EQ(ch, "01");
        return Values("HBRIDGESetChannelAccessInfo", {"access", "privilege"});
    }
};

using Writes_t = std::vector<std::string>;

#define OP(name) KIVIPMI_OP(T(), name)

TEST_F(LanAccessTest, EachSetterChangesOneFieldAndWritesBothSettings)
{
    // The seed 22/04 has access mode 2 in bits 2:0 and bit 5 set, which turns alerting off. Bits
    // 7:6 of a written byte select the target: 01 for non-volatile, 10 for volatile. Enabling
    // gives 22 + 40 = 62, then 22 + 80 = a2. A limit change moves those two bits to the privilege
    // byte (44, 84) and leaves them 00 in the access byte, so the access mode is not set.
    struct Case {
        const char* name;
        std::function<uint32_t(KivIpmi*)> op;
        Writes_t writes;
    } cases[] = {
        {"disable", [](KivIpmi* t) { return KIVIPMI_OP(t, setLanChanState)(t, 0); }, {"60/04", "a0/04"}},
        {"enable", [](KivIpmi* t) { return KIVIPMI_OP(t, setLanChanState)(t, 1); }, {"62/04", "a2/04"}},
        {"enable 7", [](KivIpmi* t) { return KIVIPMI_OP(t, setLanChanState)(t, 7); }, {"62/04", "a2/04"}},
        {"alerts on", [](KivIpmi* t) { return KIVIPMI_OP(t, setPetState)(t, 1); }, {"42/04", "82/04"}},
        {"alerts off", [](KivIpmi* t) { return KIVIPMI_OP(t, setPetState)(t, 0); }, {"62/04", "a2/04"}},
        {"limit 4", [](KivIpmi* t) { return KIVIPMI_OP(t, setLanChanPrivLimit)(t, 4); }, {"22/44", "22/84"}},
        // The limit is masked to its 4-bit field.
        {"limit 0x13", [](KivIpmi* t) { return KIVIPMI_OP(t, setLanChanPrivLimit)(t, 0x13); },
         {"22/43", "22/83"}},
    };
    for (const Case& c : cases) {
        // Seeded again for every case, since the case before has changed the stored value.
        Seed("chan.1.access.nv", "2204");
        ClearLog();
        EXPECT_EQ(c.op(T()), 0u) << c.name;
        EXPECT_EQ(Writes(), c.writes) << c.name;
        auto reads = Calls("HBRIDGEGetChannelAccessInfo");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0]["access"], "40");   // the non-volatile settings
    }
}

TEST_F(LanAccessTest, Getters)
{
    // Alerting is the inverse of bit 5, and any mode other than 0 in bits 2:0 counts as enabled.
    // In 38 the mode is 0 and bit 5 is set, giving 0 and 0; in c0 both are clear, giving 0 and 1.
    struct Case {
        const char* stored;
        uint32_t enabled, alerting, limit;
    } cases[] = {
        {"0204", 1, 1, 4}, {"2204", 1, 0, 4}, {"0301", 1, 1, 1},
        {"01f4", 1, 1, 4},   // pre-boot only counts as enabled; the limit is bits 3:0
        {"3802", 0, 0, 2},   {"c00f", 0, 1, 15},
    };
    for (const Case& c : cases) {
        Seed("chan.1.access.nv", c.stored);
        // No row expects 7, so an output that is never written fails the comparison.
        uint32_t enabled = 7, alerting = 7, limit = 7;
        EXPECT_EQ(OP(getLanChanState)(T(), &enabled), 0u);
        EXPECT_EQ(OP(getPetState)(T(), &alerting), 0u);
        EXPECT_EQ(OP(getLanChanPrivLimit)(T(), &limit), 0u);
        EXPECT_EQ(enabled, c.enabled) << c.stored;
        EXPECT_EQ(alerting, c.alerting) << c.stored;
        EXPECT_EQ(limit, c.limit) << c.stored;
    }
    EXPECT_TRUE(Calls("HBRIDGESetChannelAccessInfo").empty());
}

TEST_F(LanAccessTest, RefusalsAndFailures)
{
    EXPECT_EQ(OP(setLanChanPrivLimit)(T(), 0), 4u);
    EXPECT_EQ(OP(setLanChanPrivLimit)(T(), 0x20), 4u);   // its 4-bit field is 0
    EXPECT_EQ(OP(getLanChanState)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getPetState)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getLanChanPrivLimit)(T(), nullptr), 4u);
    EXPECT_EQ(OP(setPetState)(nullptr, 1), 4u);
    EXPECT_TRUE(Calls().empty());

    // The non-volatile write refused: no volatile write.
    Fault("HBRIDGESetChannelAccessInfo", "cc=cc");
    std::string trace = Trace([&] { EXPECT_EQ(OP(setLanChanState)(T(), 1), 11u); });
    EXPECT_EQ(Writes().size(), 1u);
    EXPECT_NE(trace.find("\nHBRIDGESetChannelAccessInfo Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setLanChanState Return Code: 11 -- Command failed\n\n"), std::string::npos);

    ClearLog();
    // A rule answers one call by default, so it has to be set again. The status line of
    // setPetState carries an extra word that the one of setLanChanState lacks, hence the separate
    // check.
    Fault("HBRIDGESetChannelAccessInfo", "cc=cc");
    trace = Trace([&] { EXPECT_EQ(OP(setPetState)(T(), 0), 11u); });
    EXPECT_NE(trace.find("\nHBRIDGESetChannelAccessInfo TULO Return Status: 0x10CC\n\n"), std::string::npos);

    // The volatile write refused: the non-volatile setting stays changed.
    ClearLog();
    Seed("chan.1.access.nv", "0204");
    // Turning alerts off makes 02 into 22, sent as 62 and then a2; matching a2 lets the first
    // write through.
    Fault("HBRIDGESetChannelAccessInfo", "cc=cc", 1, {"access=a2"});
    EXPECT_EQ(OP(setPetState)(T(), 0), 11u);
    EXPECT_EQ(Writes().size(), 2u);
    uint32_t alerting = 7;
    // The getter reads the non-volatile settings, so it shows the new state although the setter
    // reported a failure.
    EXPECT_EQ(OP(getPetState)(T(), &alerting), 0u);
    EXPECT_EQ(alerting, 0u);

    // A failed read writes nothing.
    ClearLog();
    Fault("HBRIDGEGetChannelAccessInfo", "cc=c1");
    EXPECT_EQ(OP(setLanChanPrivLimit)(T(), 4), 11u);
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace families
