// The real korvex against the simulated Kiv where an action could go out
// twice or a failure could end as a success: requests that time out, file
// transfers of the middleware that the Kiv refuses, the last state of a TFTP
// update and the flash media's partition list and status. What reached the
// Kiv comes from the request log.
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

const std::string kRefused = "ERROR: Unable to perform requested operation\n";
const std::string kErase = "\r" + std::string(77, ' ') + "\r";

std::string Op(const std::string& entry) { return "\"op\":\"" + entry + "\""; }

class OnceE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    // With the preloaded clock that skips the sleeps of a watched update.
    RunResult Fast(const std::vector<std::string>& words)
    {
        return Korvex(words, {{"LD_PRELOAD", FASTCLOCK_LIB}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    }

    std::string File(const std::string& name, const std::string& content)
    {
        const std::string path = files.file(name);
        testsupport::WriteFile(path, content);
        return path;
    }

    std::string Stored() { return Kivctl({"mw", "file", "get", "0"}); }
    size_t CommandLines() { return Count(Log(), "\"face\":\"fwcmd\""); }
};

TEST_F(OnceE2E, ARequestThatActsGoesOutOnceAReadIsAskedAgain)
{
    // Destination 1 enabled with an address, for the test trap.
    Kivctl({"state", "set", "ipmi/pef.9.1", "01181100"});
    Kivctl({"state", "set", "ipmi/lan.1.19.1", "010000c0000263000000000000"});
    struct Action {
        std::vector<std::string> words;
        std::string entry;
    } actions[] = {
        {{"serveraction", "powercycle"}, "HBRIDGEChassisControl"},
        {{"testtrap", "-i", "1"}, "HBRIDGEAlertImmediate"},
        {{"config", "-g", "cfgIpmiSol", "-o", "cfgIpmiSolEnable", "0"}, "HBRIDGESetSOLConfigurationParameter"},
    };
    for (const Action& a : actions) {
        Kivctl({"fault", "clear"});
        ClearLog();
        // Three time-outs in a row would have been three more requests.
        Kivctl({"fault", "add", a.entry, "timeout", "3"});
        RunResult r = Korvex(a.words);
        EXPECT_NE(r.status, 0) << a.entry;
        EXPECT_FALSE(Has(r.out, "successful")) << r.out;
        EXPECT_EQ(Count(Log(), Op(a.entry)), 1u) << a.entry;
    }
    EXPECT_EQ(Kivctl({"state", "dump", "ipmi"}).find("alert.count"), std::string::npos) << "no alert was sent";

    // Reads keep their retry: a time-out is followed by the same request.
    Kivctl({"fault", "clear"});
    ClearLog();
    Kivctl({"fault", "add", "HBRIDGEGetChassisStatus", "timeout", "1"});
    RunResult r = Korvex({"serveraction", "powerstatus"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Server power status: ON\n");
    EXPECT_EQ(Count(Log(), Op("HBRIDGEGetChassisStatus")), 2u);

    // Without a fault the action goes out once and succeeds.
    ClearLog();
    r = Korvex({"serveraction", "powercycle"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(Log(), Op("HBRIDGEChassisControl")), 1u);
}

TEST_F(OnceE2E, AMiddlewareTransferTheKivRefusesChangesNoFile)
{
    Type("0x8F");
    Kivctl({"mw", "on"});
    Kivctl({"mw", "script", "korvex sslcertupload*", ""});
    Kivctl({"mw", "script", "korvex sslcertdownload*", ""});
    const std::string old = "-----BEGIN CERTIFICATE-----\nOLD\n-----END CERTIFICATE-----\n";
    Kivctl({"mw", "file", "put", "0", File("old.pem", old)});
    const std::string cert = File("new.pem", std::string(100, 'N'));   // a start and three chunks

    // Refused: the end (completion code), a chunk (its status), the start.
    const std::vector<std::vector<std::string>> uploads = {
        {"cc=c0", "1", "op=02", "phase=06"},
        {"reply=0500", "1", "op=02", "phase=04"},
        {"cc=c1", "1", "op=02", "phase=00"},
    };
    for (const auto& fault : uploads) {
        std::vector<std::string> add{"fault", "add", "HBRIDGECommand"};
        add.insert(add.end(), fault.begin(), fault.end());
        Kivctl(add);
        ClearLog();
        RunResult r = Korvex({"sslcertupload", "-f", cert, "-t", "2"});
        EXPECT_NE(r.status, 0) << fault[0];
        EXPECT_EQ(r.out, "") << fault[0];
        EXPECT_EQ(r.err, kRefused) << fault[0];
        EXPECT_EQ(Stored(), old) << fault[0];
        EXPECT_EQ(CommandLines(), 0u) << "no install command after a refused upload";
        Kivctl({"fault", "clear"});
    }

    // Downloads: a refused end, no file on the Kiv, an empty one. The
    // earlier local file stays.
    const std::string local = File("local.pem", "LOCAL\n");
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=c0", "1", "op=02", "phase=07"});
    RunResult r = Korvex({"sslcertdownload", "-f", local, "-t", "1"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, kRefused);
    EXPECT_EQ(testsupport::ReadFile(local), "LOCAL\n");
    Kivctl({"mw", "file", "put", "0", File("empty", "")});
    r = Korvex({"sslcertdownload", "-f", local, "-t", "1"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, kRefused);
    Kivctl({"mw", "file", "del", "0"});
    r = Korvex({"sslcertdownload", "-f", local, "-t", "1"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, kRefused);
    EXPECT_EQ(testsupport::ReadFile(local), "LOCAL\n");

    // After the refusals, an accepted upload comes back down whole.
    r = Korvex({"sslcertupload", "-f", cert, "-t", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    r = Korvex({"sslcertdownload", "-f", local, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(local), std::string(100, 'N'));
}

TEST_F(OnceE2E, ATftpUpdateSucceedsOnlyWhenItCompleted)
{
    RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsFwUpdateTftpEnable", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string at25 = kErase + "Firmware update in progress [25 percent complete]";
    // "Not in progress" (0x40060009) and a code the table does not know.
    for (const char* end : {"0x40060009:0:0", "0x40060030:0:0"}) {
        Kivctl({"fwupdate", "script", "0x40060004:50:200", end});
        r = Fast({"fwupdate", "-g", "-u", "-a", "192.0.2.9"});
        EXPECT_EQ(r.status, 1) << end;
        EXPECT_EQ(r.out, at25 + kErase + "Firmware update is not currently in progress\n") << end;
    }
}

TEST_F(OnceE2E, APartitionListCutShortAndAPendingStatusAreReported)
{
    Kivctl({"sd", "part", "1", "label=ONE", "size=10", "emu=1"});
    Kivctl({"sd", "part", "3", "label=THREE", "size=20", "emu=0"});
    const std::string failed = "ERROR: Unable to retrieve partition information.\n";
    // The first request for partition 3 fails: partition 1's row, then the failure.
    Kivctl({"fault", "add", "HBRIDGECommand", "timeout", "1", "data=1103"});
    RunResult r = Korvex({"norbalpartition", "list"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Has(r.out, " 1           ONE      10 MB ")) << r.out;
    EXPECT_FALSE(Has(r.out, "THREE")) << r.out;
    EXPECT_EQ(r.err, failed);
    // Failing at the first partition: no rows, the same failure.
    Kivctl({"fault", "add", "HBRIDGECommand", "timeout", "1", "data=1101"});
    r = Korvex({"norbalpartition", "list"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failed);
    r = Korvex({"norbalpartition", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "THREE")) << r.out;

    // The card's check answers "pending": the status shows it.
    Kivctl({"sd", "status", "00", "26"});
    r = Korvex({"norbalsd", "status"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Status pending. Requested operation in progress.\n");
}

}  // namespace
