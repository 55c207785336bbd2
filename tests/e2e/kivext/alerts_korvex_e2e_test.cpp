// Remote syslog, SNMP, e-mail alert indexes, serial over LAN and the sensor
// redundancy through the real korvex program against the host library
// stand-in: what each write sends, what is refused before anything is sent,
// and that a reading the Kiv refused is an error, never a value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::ReadFile;
using testsupport::RunResult;

namespace {

// Runs korvex for one setting or reading at a time and checks its status and texts, the frames it
// sent and the value read back. Frames takes the written bytes from the request log, which a test
// clears before the write it wants to see alone; Get reads by a further korvex command, so the
// value comes from the Kiv and not from the writer's memory. States and faults are seeded with
// kivctl beforehand, and a refused value must leave the frames empty.
constexpr const char* kModified = "Object value modified successfully\n";
// Expected on stderr with status 1 and an empty stdout, which is how a failed reading differs from
// an empty value.
constexpr const char* kFailedGet = "ERROR: Failed to get object value.\n";
constexpr const char* kNotValid = "ERROR: The specified object value is not valid.\n";

class AlertsKorvexE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    // The base has to run first, because Kivctl needs the environment it prepares.
    void SetUp() override {
        LocalKivTest::SetUp();
        // A skip in the base leaves only the base's function, so without this return the setup
        // would go on in a skipped test.
        if (IsSkipped()) return;
        Kivctl({"type", "0x01"});   // monolithic: the redundancy group is shown there
    }

    // The extended-configuration frames written since the last clear.
    std::vector<std::string> Frames() {
        std::vector<std::string> out;
        std::string log = Kivctl({"log"});
        // Matches the quotes and the colon of the JSON field, so the word frame elsewhere in the
        // log is not taken.
        const std::string key = "\"frame\":\"";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
            // The value runs to the next quote; hex digits hold none, so nothing needs unescaping.
            size_t start = at + key.size();
            out.push_back(log.substr(start, log.find('"', start) - start));
        }
        return out;
    }

    // The extra words go between the group and -o, for example -i 1 for an indexed group.
    RunResult Get(const std::string& group, const std::string& object, const std::vector<std::string>& more = {}) {
        std::vector<std::string> w{"getconfig", "-g", group};
        w.insert(w.end(), more.begin(), more.end());
        w.insert(w.end(), {"-o", object});
        return Korvex(w);
    }
};

TEST_F(AlertsKorvexE2E, SyslogPortIsWrittenAloneAndOutOfRangeValuesWriteNothing) {
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", "515"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kModified);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The frame is hex text, two digits to a byte: two bytes of length and one header byte take
    // six digits, then the mask follows, low byte first.
    EXPECT_EQ(frames[0].substr(6, 4), "0200");        // mask 2 alone
    // The record starts at digit 10 with the one-byte enabled field, so the port is at digit 12.
    // 515 is 0x0203 and is sent as 03 02.
    EXPECT_EQ(frames[0].substr(12, 4), "0302");       // 515, little-endian
    r = Get("cfgRemoteHosts", "cfgRhostsSyslogPort");
    EXPECT_EQ(r.out, "515\n");

    // The values just outside 1 to 65535, and a negative one. Cut to 16 bits, 65536 would become 0
    // and -1 would become 65535, so they must be judged before that.
    for (const char* bad : {"0", "65536", "-1"}) {
        Kivctl({"log", "--clear"});
        r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", bad});
        // The setter's own check runs in the validation: the value is not valid.
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n") << r.err;
        EXPECT_TRUE(Frames().empty()) << bad;
    }
    // One character more than the field's 512. The log was last cleared for the value before, so
    // no frames at all may be in it.
    r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogServer1", std::string(513, 's')});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Frames().empty());
    r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogServer1", std::string(512, 's')});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("cfgRemoteHosts", "cfgRhostsSyslogServer1").out, std::string(512, 's') + "\n");
}

// A community has room for 31 characters. 32 are refused as a whole and not shortened, and the 31
// come back complete.
TEST_F(AlertsKorvexE2E, SnmpCommunityAndAlertIndexesAreJudgedBeforeTheKiv) {
    RunResult r = Korvex({"config", "-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentCommunity", std::string(32, 'c')});
    EXPECT_EQ(r.status, 2);
    r = Korvex({"config", "-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentCommunity", std::string(31, 'c')});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("cfgOobSnmp", "cfgOobSnmpAgentCommunity").out, std::string(31, 'c') + "\n");
    r = Korvex({"config", "-g", "cfgEmailAlert", "-i", "5", "-o", "cfgEmailAlertEnable", "1"});
    EXPECT_EQ(r.status, 2);
    // Status 2 is shared with bad values; the text is what shows that the index was at fault.
    EXPECT_EQ(r.err, "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n");
}

TEST_F(AlertsKorvexE2E, SerialOverLanRatesAndThreshold) {
    RunResult r = Korvex({"config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolBaudRate", "4800"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kNotValid);
    r = Korvex({"config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolBaudRate", "57600"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("cfgIpmiSol", "cfgIpmiSolBaudRate").out, "57600\n");
    // Drops the baud rate's write, so that the count below concerns the threshold alone.
    Kivctl({"log", "--clear"});
    r = Korvex({"config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolSendThreshold", "0x10"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = Kivctl({"log"});
    // The parameter is two bytes and is written whole: 10 is the threshold asked for, 0c goes with
    // it although the command does not name it. The hex input 0x10 is read back as decimal 16.
    EXPECT_EQ(Count(log, "\"op\":\"HBRIDGESetSOLConfigurationParameter\",\"args\":{\"channel\":\"01\","
                         "\"param\":\"03\",\"length\":\"02\",\"data\":\"0c10\"}"),
              1u)
        << log;
    EXPECT_EQ(Get("cfgIpmiSol", "cfgIpmiSolSendThreshold").out, "16\n");
}

TEST_F(AlertsKorvexE2E, RedundancyValuesAsTheKivReportsThem) {
    struct Case {
        const char* key;
        // Raw bytes in hex. Counted from 0, byte 1 of the sysinfo value is the capability mask: 05
        // is 1 + 4, NonRedundant and 2+1Redundant, and 0c is 4 + 8, 2+1Redundant and 2+2Redundant.
        // Byte 3 is the policy: 02 is 1+1Redundant, while 06 names none and fails the reading.
        const char* value;
        const char* object;
        int status;
        // A sensor state without a name prints an empty line and succeeds; that is not the same as
        // the empty output of a failure.
        const char* out;
    } cases[] = {
        {"sysinfo.254.0.0", "0005000100", "cfgSensorRedundancyCapabilities", 0, "NonRedundant,2+1Redundant\n"},
        {"sysinfo.254.0.0", "000c000100", "cfgSensorRedundancyCapabilities", 0, "2+1Redundant,2+2Redundant\n"},
        {"sysinfo.254.0.0", "0000000100", "cfgSensorRedundancyCapabilities", 0, "N/A\n"},
        {"sensor.116", "00000600", "cfgSensorRedundancyStatus", 0, "Lost\n"},
        {"sensor.116", "00000800", "cfgSensorRedundancyStatus", 0, "\n"},
        {"sensor.116", "00e00000", "cfgSensorRedundancyStatus", 0, "N/A\n"},
        {"sysinfo.254.0.0", "0007000200", "cfgSensorRedundancyPolicy", 0, "1+1Redundant\n"},
        {"sysinfo.254.0.0", "0007000600", "cfgSensorRedundancyPolicy", 1, ""},
    };
    for (const Case& c : cases) {
        Kivctl({"state", "set", c.key, c.value});
        RunResult r = Get("cfgSensorRedundancy", c.object, {"-i", "1"});
        EXPECT_EQ(r.status, c.status) << c.object << " " << c.value;
        EXPECT_EQ(r.out, c.out) << c.object << " " << c.value;
        EXPECT_EQ(r.err, c.status != 0 ? kFailedGet : "");
    }
    EXPECT_EQ(Get("cfgSensorRedundancy", "cfgSensorRedundancyIndex", {"-i", "1"}).out, "1\n");
}

TEST_F(AlertsKorvexE2E, ARefusedRedundancyReadingIsAnErrorNeverEmptyOrNA) {
    struct Case {
        // The code decides between an error and a value: c1 fails the reading, but 80 to command
        // 59 and cb to command 2d mean that there is no redundancy to report and read as N/A.
        const char* cc;
        // The status is read by command 2d, capabilities and policy by 59, so the rule has to name
        // the command that the object uses.
        const char* cmd;
        const char* object;
        int status;
        const char* out;
    } cases[] = {
        {"cc=c1", "cmd=2d", "cfgSensorRedundancyStatus", 1, ""},
        {"cc=c1", "cmd=59", "cfgSensorRedundancyCapabilities", 1, ""},
        {"cc=c1", "cmd=59", "cfgSensorRedundancyPolicy", 1, ""},
        {"cc=80", "cmd=59", "cfgSensorRedundancyCapabilities", 0, "N/A\n"},
        {"cc=cb", "cmd=2d", "cfgSensorRedundancyStatus", 0, "N/A\n"},
    };
    for (const Case& c : cases) {
        Kivctl({"fault", "add", "HBRIDGECommand", c.cc, "1", c.cmd});
        RunResult r = Get("cfgSensorRedundancy", c.object, {"-i", "1"});
        EXPECT_EQ(r.status, c.status) << c.object << " " << c.cc;
        EXPECT_EQ(r.out, c.out) << c.object << " " << c.cc;
        EXPECT_EQ(r.err, c.status != 0 ? kFailedGet : "");
        // Removes a rule that was not used up, which would otherwise hit the next case.
        Kivctl({"fault", "clear"});
    }
    // The policy is not changed from here: its present value is done, any
    // other is not supported, and neither is sent; a refused reading of the
    // present value is no match.
    Kivctl({"log", "--clear"});
    // Returns the status alone; the three calls differ in nothing else that is checked.
    auto policy = [&](const char* value) {
        return Korvex({"config", "-g", "cfgSensorRedundancy", "-i", "1", "-o", "cfgSensorRedundancyPolicy", value})
            .status;
    };
    // Succeeds because a fresh Kiv already has this policy, as the saved defaults show.
    EXPECT_EQ(policy("NonRedundant"), 0);
    EXPECT_EQ(policy("2+1Redundant"), 11);
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=c1", "1", "cmd=59"});
    // The same value as two calls before, now 11: with its one reading refused, korvex cannot know
    // that it is the present one.
    EXPECT_EQ(policy("NonRedundant"), 11);
    // 58 is the command that writes the policy, and the log covers all three attempts.
    EXPECT_EQ(Count(Kivctl({"log"}), "\"cmd\":\"58\""), 0u);
}

TEST_F(AlertsKorvexE2E, AFreshStateSavesLoadsAndSavesTheSame) {
    for (const char* type : {"0x01", "0x11"}) {
        Kivctl({"type", type});
        // The type is part of the names, so the second pass does not overwrite the first one's
        // files.
        std::string a = files.file(std::string("a") + type), b = files.file(std::string("b") + type);
        RunResult r = Korvex({"getconfig", "-f", a});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string saved = ReadFile(a);
        // The defaults are asserted for the monolithic type alone, where the redundancy group is
        // shown. Each line must be there exactly once.
        if (std::string(type) == "0x01") {
            for (const char* line : {"cfgRhostsSyslogPort=514\n", "cfgOobSnmpAgentCommunity=public\n",
                                     "cfgIpmiSolBaudRate=115200\n", "cfgSensorRedundancyPolicy=NonRedundant\n"})
                EXPECT_EQ(Count(saved, line), 1u) << line << saved;
        }
        r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << r.err;
        r = Korvex({"getconfig", "-f", b});
        EXPECT_EQ(r.status, 0) << r.err;
        // Compares whole files, so a default that loads but is saved in another form fails too.
        EXPECT_EQ(ReadFile(b), saved);
    }
}

}  // namespace
