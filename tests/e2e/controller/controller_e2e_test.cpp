// The controller's time zone and description through the real korvex
// against the simulated Kiv, with the frames read from the request log, and
// a fresh Kiv's configuration saved and loaded back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ControllerE2E : public ::testing::Test {
protected:
    testsupport::TempDir state, run, vartmp;
    std::string statePath = state.path();

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    RunResult Korvex(std::vector<std::string> words)
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                      vartmp.path(), testsupport::BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
        o.timeout = std::chrono::seconds(120);
        return testsupport::Run(argv, o);
    }

    std::string Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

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
    const std::string saved = state.file("saved.cfg"), again = state.file("again.cfg");
    RunResult r = Korvex({"getconfig", "-f", saved});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = testsupport::ReadFile(saved);
    EXPECT_TRUE(Has(text, "cfgKivTuneTimezoneOffset=0\ncfgKivTuneDaylightOffset=0\n")) << text;
    EXPECT_TRUE(Has(text, "cfgRhostsFwUpdateIpAddr=0.0.0.0\n")) << text;
    r = Korvex({"config", "-f", saved});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = Korvex({"getconfig", "-f", again});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(again), text);
}

}  // namespace
