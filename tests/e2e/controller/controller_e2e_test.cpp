// The controller's time zone and description through the real korvex
// against the simulated Kiv, with the frames read from the request log, and
// a fresh Kiv's configuration saved and loaded back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::RunResult;
using testsupport::Has;

namespace {

class ControllerE2E : public testsupport::LocalKivTest {};

TEST_F(ControllerE2E, NegativeTimeZoneOffsetWrittenAndReadBack)
{
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneTimezoneOffset", "-300"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    EXPECT_TRUE(Has(Kivctl({"log"}), "\"token\":\"19\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"000a\","
                                     "\"frame\":\"0a00010100d4feffff00\""));
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneTimezoneOffset"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-300\n");
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneDaylightOffset", "61"});
    EXPECT_NE(r.status, 0);
}

TEST_F(ControllerE2E, ControllerDescriptionAndAMalformedName)
{
    RunResult r = Korvex({"getconfig", "-g", "peltaInfo", "-o", "peltaName"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "KIV\n");
    // A name length of 33 runs past its 32-character field.
    Kivctl({"extcfg", "0x0F", "0", "--raw", "21" + std::string(66, '4') + "00000000"});
    r = Korvex({"getconfig", "-g", "peltaInfo", "-o", "peltaName"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(ControllerE2E, FreshStateSavesAndLoadsBack)
{
    const std::string text = SaveLoadSave();
    EXPECT_TRUE(Has(text, "cfgKivTuneTimezoneOffset=0\ncfgKivTuneDaylightOffset=0\n")) << text;
    EXPECT_TRUE(Has(text, "cfgRhostsFwUpdateIpAddr=0.0.0.0\n")) << text;
}

}  // namespace
