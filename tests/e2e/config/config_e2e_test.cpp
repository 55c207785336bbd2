// getconfig and config of the korvex program against the simulated Kiv:
// displays, single writes seen by the next process, messages and exit
// codes, the configuration file round trip, password removal, the
// middleware's objects and the IPMI serial channel of a monolithic Kiv.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::WriteFile;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Standard output without the progress lines of the file commands.
std::string Lines(const std::string& out)
{
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        size_t cr = line.rfind('\r');
        kept += cr == std::string::npos ? line : line.substr(cr + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

constexpr const char* kTuning =
    "cfgKivTuneRemoteKorvexEnable=0\n"
    "cfgKivTuneWebserverEnable=1\n"
    "cfgKivTuneHttpPort=80\n"
    "cfgKivTuneHttpsPort=443\n"
    "cfgKivTuneTelnetPort=23\n"
    "cfgKivTuneSshPort=22\n";

class ConfigE2E : public ::testing::Test {
protected:
    testsupport::TempDir state, run, vartmp, files;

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
        o.env["KIVSIM_STATE"] = state.path();
        o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
        o.timeout = std::chrono::seconds(120);
        return testsupport::Run(argv, o);
    }

    std::string Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = state.path();
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // The host library requests of one kind since the log was emptied.
    size_t Requests(const std::string& op) { return Count(Kivctl({"log"}), "\"op\":\"" + op + "\""); }
};

TEST_F(ConfigE2E, DisplaysOfTheServiceGroups)
{
    RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kTuning);
    EXPECT_EQ(r.err, "");

    r = Korvex({"getconfig", "-g", "CFGSESSIONMANAGEMENT", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "cfgSsnMgtWebserverTimeout=1800\ncfgSsnMgtTelnetIdleTimeout=1800\ncfgSsnMgtSshIdleTimeout=1800\n");
    r = Korvex({"getconfig", "-g", "cfgSerial", "-v"});
    EXPECT_EQ(r.out, "cfgSerialTelnetEnable=0 (FALSE)\ncfgSerialSshEnable=1 (TRUE)\n");
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "443\n");

    r = Korvex({"getconfig", "-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 33), "cfgActiveDirectory\ncfgEmailAlert\n");
    EXPECT_FALSE(Has(r.out, "cfgLogging"));
    EXPECT_FALSE(Has(r.out, "cfgIpmiSerial\n"));   // a modular Kiv
    EXPECT_TRUE(Has(r.out, "cfgKivTuning\ncfgKivVirtual\n"));

    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-h"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. The -h option is not valid with any other options.\n");
}

TEST_F(ConfigE2E, MessagesAndExitCodes)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    } cases[] = {
        {{"getconfig"}, 2, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getconfig", "-i", "3"}, 0, ""},
        {{"getconfig", "-g", "cfgNoSuchGroup"}, 4, "ERROR: Invalid group name specified.\n"},
        {{"getconfig", "-g", "cfgLogging"}, 4, "ERROR: Invalid group name specified.\n"},
        {{"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "-i", "1"}, 6,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"getconfig", "-g", "cfgUserAdmin", "-i", "0"}, 2,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"getconfig", "-g", "cfgActiveDirectory"}, 11,
         "ERROR: The specified option is not supported with the interface being used.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "70000"}, 2,
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "-c", "70000"}, 5,
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgNoSuchObject", "1"}, 5, "ERROR: Invalid object name specified.\n"},
        {{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "1", "1"}, 12,
         "ERROR: Modifying the user configuration at index 1 is not allowed.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "0"}, 1,
         "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using KORVEX "
         "is disabled.\n"},
        {{"config", "-f", "/nonexistent/kiv.cfg"}, 17, "ERROR: Unable to open file.\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[1] << " " << c.words.back();
        EXPECT_EQ(r.err, c.err) << c.words.back();
    }
    RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgNoSuchObject"});
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(r.out.starts_with("Invalid object name specified.\n"));
    // Nothing was written by any refusal.
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);
}

TEST_F(ConfigE2E, ASetIsSeenByTheNextProcessAndWritesOneField)
{
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "8080"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // The web server frame: 16 bytes, header 1, mask 0x10, the port alone.
    EXPECT_TRUE(Has(Kivctl({"log"}), "\"token\":\"0c\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"0010\","
                                     "\"frame\":\"100001100000000000000000901f0000\""));
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"});
    EXPECT_EQ(r.out, "8080\n");
    r = Korvex({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "-c", "300"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Object value is valid\n");
    r = Korvex({"getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout"});
    EXPECT_EQ(r.out, "1800\n");
}

TEST_F(ConfigE2E, ASavedFileRestoresAChangedConfiguration)
{
    std::string path = files.file("kiv.cfg");
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"getconfig", "-f", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Lines(r.out).ends_with("KIV configuration saved to file successfully\n")) << r.out;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string saved = ReadFile(path);
    EXPECT_TRUE(Has(saved, std::string("[cfgKivTuning]\n") + kTuning + "\n")) << saved;
    EXPECT_TRUE(Has(saved, "[cfgSerial]\ncfgSerialTelnetEnable=0\ncfgSerialSshEnable=1\n\n"));
    // Secrets are placeholders, never values.
    EXPECT_TRUE(Has(saved, "[cfgIpmiLan]\n# cfgIpmiEncryptionKey=******** (Write-Only)\n"));
    // Each group of the Kiv was read once, whatever number of its objects.
    std::string log = Kivctl({"log"});
    EXPECT_EQ(Count(log, "\"token\":\"0c\",\"index\":\"00\",\"offset\":\"0000\""), 1u);
    EXPECT_EQ(Count(log, "\"token\":\"12\",\"index\":\"00\",\"offset\":\"0000\""), 1u);

    Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "8081"});
    Korvex({"config", "-g", "cfgSerial", "-o", "cfgSerialSshEnable", "0"});
    Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "mail.example.test"});

    // -c checks every object and writes nothing.
    Kivctl({"log", "--clear"});
    r = Korvex({"config", "-f", path, "-c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), "KIV configuration file is valid\n");
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);

    r = Korvex({"config", "-f", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), "KIV configuration from file completed successfully\n");
    EXPECT_TRUE(Has(r.out, "Validating: [cfgKivTuning] cfgKivTuneHttpPort"));
    EXPECT_TRUE(Has(r.out, "Configuring: [cfgSerial] cfgSerialSshEnable"));
    r = Korvex({"getconfig", "-g", "cfgKivTuning"});
    EXPECT_EQ(r.out, kTuning);
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialSshEnable"}).out, "1\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"}).out, "\n");
}

TEST_F(ConfigE2E, FileLoadRefusalsAndPasswordRemoval)
{
    std::string path = files.file("in.cfg");
    WriteFile(path, "[cfgIpmiPef]\ncfgIpmiPefIndex=3\ncfgIpmiPefEnable=1\n");
    RunResult r = Korvex({"config", "-f", path});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "ERROR: No indexes are available to configure additional groups.\n");

    // A secret under the wrong group is refused without showing its value.
    WriteFile(path, "[cfgKivTuning]\ncfgUserAdminPassword=hunter2\n");
    r = Korvex({"config", "-f", path});
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(Has(r.err, "Object: cfgUserAdminPassword, Value: \"********\", Line [2]\n")) << r.err;
    EXPECT_FALSE(Has(r.err + r.out, "hunter2"));

    // -p takes out every password line, commented or not, and leaves nothing beside the file.
    const std::string content =
        "[cfgKivTuning]\n"
        "cfgKivTuneHttpPort=8082\n"
        "# cfgUserAdminPassword=******** (Write-Only)\n"
        ";cfgLdapBindPassword=old\n"
        "cfgKivTuneSshPort=2222\n";
    WriteFile(path, content);
    r = Korvex({"config", "-f", path, "-p"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(path), "[cfgKivTuning]\ncfgKivTuneHttpPort=8082\ncfgKivTuneSshPort=2222\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneSshPort"}).out, "2222\n");
    std::vector<std::string> names;
    DIR* d = opendir(files.path().c_str());
    while (dirent* e = readdir(d)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    }
    closedir(d);
    EXPECT_EQ(names, std::vector<std::string>{"in.cfg"});
}

TEST_F(ConfigE2E, MiddlewareObjectsRunThroughThePassThrough)
{
    Kivctl({"mw", "on"});
    Kivctl({"mw", "config", "cfgLogging", "cfgLoggingSELOEMEventFilterEnable", "0"});
    RunResult r = Korvex({"getconfig", "-h"});
    EXPECT_TRUE(Has(r.out, "cfgLdapRoleGroup\ncfgLogging\ncfgOobSnmp\n")) << r.out;
    r = Korvex({"getconfig", "-g", "cfgLogging"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cfgLoggingSELOEMEventFilterEnable=0\n");
    r = Korvex({"config", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Kivctl({"log"}),
                    "\"line\":\"korvex config -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable 1\""));
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable"}).out, "1\n");
    // The rest still runs through the accessors.
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning"}).out, kTuning);

    Kivctl({"mw", "off"});
    r = Korvex({"getconfig", "-g", "cfgLogging"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "ERROR: Invalid group name specified.\n");
}

TEST_F(ConfigE2E, IpmiSerialChannelOfAMonolithicKiv)
{
    RunResult r = Korvex({"getconfig", "-g", "cfgIpmiSerial"});
    EXPECT_EQ(r.status, 11);   // a modular Kiv has no such group
    EXPECT_EQ(r.err, "");
    Kivctl({"type", "0x01"});
    r = Korvex({"getconfig", "-g", "cfgIpmiSerial"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "cfgIpmiSerialConnectionMode=0\n"
              "cfgIpmiSerialBaudRate=115200\n"
              "cfgIpmiSerialFlowControl=0\n"
              "cfgIpmiSerialChanPrivLimit=4\n"
              "cfgIpmiSerialLineEdit=1\n"
              "cfgIpmiSerialDeleteControl=1\n"
              "cfgIpmiSerialEchoControl=1\n"
              "cfgIpmiSerialHandshakeControl=1\n"
              "cfgIpmiSerialNewLineSequence=1\n"
              "cfgIpmiSerialInputNewLineSequence=1\n");
    r = Korvex({"config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialBaudRate", "57600"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Korvex({"config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialConnectionMode", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Korvex({"getconfig", "-g", "cfgIpmiSerial", "-v"});
    EXPECT_TRUE(r.out.starts_with("cfgIpmiSerialConnectionMode=1 (Basic)\ncfgIpmiSerialBaudRate=57600\n")) << r.out;
    r = Korvex({"config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialBaudRate", "1200"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
}

}  // namespace
