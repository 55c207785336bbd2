// Failures end with the front end's own exit codes and say what failed: a
// status of the layers below (the middleware's 0xC0 or 0xFF, a host-library
// status) never becomes the exit code, whichever row of the command tables
// it reaches.
#include <sstream>
#include <set>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

// The KorvexExitCode values a process can end with (503 and 1000 carry
// their low eight bits).
const std::set<int> kExitCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 247, 232};

// Options that take a row past its own checks to the layers below; a row
// not named here runs with its word alone.
const std::map<std::string, std::vector<std::string>> kReachingArgs = {
    {"closessn", {"-i", "1"}},
    {"config", {"-g", "cfgSerial", "-o", "cfgSerialSshEnable", "0"}},
    {"getconfig", {"-g", "cfgSerial"}},
    {"localconredirdisable", {"1"}},
    {"fwupdate", {"-s"}},
    {"remoteimage", {"-s"}},
    {"serveraction", {"powerstatus"}},
    {"setniccfg", {"-d"}},
    {"sshpkauth", {"-v", "-i", "2", "-k", "all"}},
    {"sslcertdownload", {"-t", "1", "-f", "@/dl.pem"}},
    {"sslcertupload", {"-t", "1", "-f", "@/cert.pem"}},
    {"krbkeytabupload", {"-f", "@/cert.pem"}},
    {"sslcertview", {"-t", "1"}},
    {"sslcsrgen", {"-s"}},
    {"testemail", {"-i", "1"}},
    {"testtrap", {"-i", "1"}},
    {"norbalpartition", {"list"}},
    {"setled", {"-l", "1"}},
};

class ExitCodes : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    // The rows of the active table, as help lists them.
    std::vector<std::string> Rows()
    {
        RunResult r = Korvex({"help"});
        std::vector<std::string> rows;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, dash;
            if (words >> name >> dash && dash == "--" && name != "help" && name != "version") rows.push_back(name);
        }
        return rows;
    }

    // Every row of the table in use, with every call of `op` failing.
    void EveryRowFails(bool middleware, const std::vector<std::string>& fault)
    {
        testsupport::WriteFile(files.file("cert.pem"), "-----BEGIN CERTIFICATE-----\nx\n");
        Kivctl({"preset", "populated"});
        Type("0x01");
        Kivctl({"mw", middleware ? "on" : "off"});
        std::vector<std::string> rows = Rows();
        ASSERT_GT(rows.size(), 30u);
        for (const std::string& row : rows) {
            std::vector<std::string> words{row};
            if (auto it = kReachingArgs.find(row); it != kReachingArgs.end()) {
                for (std::string w : it->second) words.push_back(w.starts_with("@/") ? files.file(w.substr(2)) : w);
            }
            Kivctl({"fault", "clear"});
            std::vector<std::string> add{"fault", "add"};
            add.insert(add.end(), fault.begin(), fault.end());
            Kivctl(add);
            RunResult r = Korvex(words);
            EXPECT_TRUE(kExitCodes.count(r.status)) << row << " exits " << r.status << "\n" << r.out << r.err;
            EXPECT_FALSE(r.out.empty() && r.err.empty()) << row << " fails without a word";
        }
    }
};

TEST_F(ExitCodes, EveryLocalRowWithTheControllerFailing)
{
    EveryRowFails(false, {"*", "status=c0", "100000"});
}

TEST_F(ExitCodes, EveryPassThroughRowWithTheMiddlewareBusy)
{
    EveryRowFails(true, {"HBRIDGECommand", "reply=c00000000000", "100000", "op=00"});
}

TEST_F(ExitCodes, BusyMiddlewareIsAFailureWithItsMessage)
{
    Type("0x01");
    Kivctl({"mw", "on"});
    Kivctl({"fault", "add", "HBRIDGECommand", "reply=c00000000000", "3", "op=00"});
    RunResult r = Korvex({"getled"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to perform requested operation\n");
    // A file command whose transfer the middleware refuses says so too.
    testsupport::WriteFile(files.file("cert.pem"), "-----BEGIN CERTIFICATE-----\nx\n");
    Kivctl({"fault", "add", "HBRIDGECommand", "reply=ff0000000000", "100", "op=00"});
    r = Korvex({"sslcertdownload", "-t", "1", "-f", files.file("dl.pem")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Failed to perform the requested operation\n");
}

TEST_F(ExitCodes, GetniccfgNamesTheFieldItCouldNotRead)
{
    Type("0x01");
    struct Case {
        std::vector<std::string> seed;
        std::string field;
    } const cases[] = {
        {{"state", "set", "ipmi/lan.1.4.0", "00"}, "DHCP Enabled"},
        {{"fault", "add", "HBRIDGECommand", "cc=d4", "10", "cmd=25"}, "NIC Selection"},
        {{"fault", "add", "HBRIDGECommand", "cc=d4", "10", "cmd=c1"}, "Active LOM in Shared Mode"},
    };
    for (const auto& c : cases) {
        Kivctl({"preset", "populated"});
        Type("0x01");
        Kivctl({"fault", "clear"});
        Kivctl(c.seed);
        RunResult r = Korvex({"getniccfg"});
        EXPECT_EQ(r.status, 1) << c.field;
        EXPECT_EQ(r.err, "ERROR: Failed to get object value: " + c.field + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ExitCodes, AFailedKeyViewIsNoUploadMessage)
{
    Kivctl({"preset", "populated"});
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=83", "1", "token=2b"});
    RunResult r = Korvex({"sshpkauth", "-v", "-i", "2", "-k", "all"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(Has(r.err, "Key is too long")) << r.err;
    EXPECT_TRUE(Has(r.err, "ERROR: Unable to perform requested operation.")) << r.err;
}

TEST_F(ExitCodes, NorbalSdWithoutACardEndsAfterTheProvidersMessage)
{
    Kivctl({"preset", "populated"});
    Kivctl({"sd", "card", "present=0"});
    RunResult r = Korvex({"getconfig", "-g", "cfgNorbalSD"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ERROR: SD card not present.\n");
    EXPECT_EQ(r.out, "");
    // Save, load and save again on that Kiv.
    EXPECT_FALSE(Has(SaveLoadSave(), "[cfgNorbalSD]"));
}

}  // namespace
