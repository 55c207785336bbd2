// getconfig and config of the korvex program against the simulated Kiv:
// displays, single writes seen by the next process, messages and exit
// codes, the configuration file round trip, password removal, the
// middleware's objects and the IPMI serial channel of a monolithic Kiv.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::WriteFile;

namespace {

// Standard output without the progress lines of the file commands.
std::string Lines(const std::string& out)
{
    // Each line is cut after its last carriage return, which drops text a terminal would have
    // overwritten: "\r", 77 spaces, "\r" and "KIV configuration file is valid" leave just the
    // closing sentence. Text without a carriage return passes through unchanged, and empty input
    // gives an empty string.
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // The length end - start + 1 takes the newline along, so the kept lines join up again
        // without one being added.
        std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        size_t cr = line.rfind('\r');
        kept += cr == std::string::npos ? line : line.substr(cr + 1);
        // A last line without a newline is kept too. The loop has to stop here, because npos + 1
        // wraps to 0 and the scan would start over without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

// The exact getconfig output of this group on a fresh Kiv, order included. Several tests share it:
// as a plain display, as the body of the [cfgKivTuning] section in a saved file, and as the state
// expected after a restore. A changed default or a new object has to be entered here.
constexpr const char* kTuning =
    "cfgKivTuneRemoteKorvexEnable=0\n"
    "cfgKivTuneWebserverEnable=1\n"
    "cfgKivTuneHttpPort=80\n"
    "cfgKivTuneHttpsPort=443\n"
    "cfgKivTuneTelnetPort=23\n"
    "cfgKivTuneSshPort=22\n"
    "cfgKivTuneConRedirEnable=1\n"
    "cfgKivTuneConRedirPort=5900\n"
    "cfgKivTuneConRedirVideoPort=5901\n"
    "cfgKivTuneConRedirEncryptEnable=1\n"
    "cfgKivTuneLocalServerVideo=1\n"
    "cfgKivTuneIpRangeEnable=0\n"
    "cfgKivTuneIpRangeAddr=192.168.1.0\n"
    "cfgKivTuneIpRangeMask=255.255.255.0\n"
    "cfgKivTuneIpBlkEnable=1\n"
    "cfgKivTuneIpBlkFailCount=5\n"
    "cfgKivTuneIpBlkFailWindow=60\n"
    "cfgKivTuneIpBlkPenaltyTime=300\n"
    "cfgKivTuneTimezoneOffset=0\n"
    "cfgKivTuneDaylightOffset=0\n"
    "cfgKivTuneAsrEnable=1\n"
    "cfgKivTuneLocalConfigDisable=0\n"
    "cfgKivTunePluginType=0\n";

class ConfigE2E : public testsupport::LocalKivTest {
protected:
    // Holds the configuration files the tests save and load. It is separate from the state
    // directory, so FreshState() can reset the Kiv while a saved file survives for comparison.
    testsupport::TempDir files;

    // The host library requests of one kind since the log was emptied.
    size_t Requests(const std::string& op) { return Count(Kivctl({"log"}), "\"op\":\"" + op + "\""); }

    // A factory-fresh Kiv: the state directory emptied.
    void FreshState()
    {
        // Only the contents go; the directory itself stays, so later commands find the state at
        // the same path. Tests choose the type and the middleware after this call, not before it.
        for (const auto& entry : std::filesystem::directory_iterator(state.path())) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // The names in the directory of the saved files.
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files.path())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted to compare reliably
        // with a literal list. Tests use that list to show that a save or a password removal
        // leaves no extra file behind.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ConfigE2E, DisplaysOfTheServiceGroups)
{
    RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kTuning);
    EXPECT_EQ(r.err, "");

    // The group name is given in capitals and still matches. With -v these numeric objects look
    // the same as without it, while the switches of cfgSerial below gain (FALSE) or (TRUE).
    r = Korvex({"getconfig", "-g", "CFGSESSIONMANAGEMENT", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "cfgSsnMgtWebserverTimeout=1800\ncfgSsnMgtTelnetIdleTimeout=1800\ncfgSsnMgtSshIdleTimeout=1800\n"
              "cfgSsnMgtConsRedirMaxSessions=4\n");
    r = Korvex({"getconfig", "-g", "cfgSerial", "-v"});
    EXPECT_EQ(r.out, "cfgSerialTelnetEnable=0 (FALSE)\ncfgSerialSshEnable=1 (TRUE)\n");
    // With -o the value is printed alone, without the "name=" that a group display puts in front.
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "443\n");

    r = Korvex({"getconfig", "-h"});
    EXPECT_EQ(r.status, 0);
    // The first two names with their newlines are 19 + 14 = 33 characters, so this pins the start
    // of the list and its order without fixing the rest.
    EXPECT_EQ(r.out.substr(0, 33), "cfgActiveDirectory\ncfgEmailAlert\n");
    // This group is offered only while the middleware is on;
    // MiddlewareObjectsRunThroughThePassThrough checks the other side.
    EXPECT_FALSE(Has(r.out, "cfgLogging"));
    EXPECT_FALSE(Has(r.out, "cfgIpmiSerial\n"));   // a modular Kiv
    EXPECT_TRUE(Has(r.out, "cfgKivTuning\ncfgKivVirtual\n"));

    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-h"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. The -h option is not valid with any other options.\n");
}

TEST_F(ConfigE2E, MessagesAndExitCodes)
{
    // The cases run one after another against the same Kiv, so none of them may change it. The
    // exit code depends on the path as well as the fault: the port 70000 gives 2 when it is set
    // and 5 when it is only checked with -c.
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
        // A modular Kiv shows no power supplies: a note on standard output,
        // exit 11.
        {{"getconfig", "-g", "cfgServerPowerSupply", "-i", "1"}, 11, ""},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "70000"}, 2,
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "-c", "70000"}, 5,
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgKivTuning", "-o", "cfgNoSuchObject", "1"}, 5, "ERROR: Invalid object name specified.\n"},
        {{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "1", "1"}, 12,
         "ERROR: Modifying the user configuration at index 1 is not allowed.\n"},
        // The web server's validator refuses port 0 before the Kiv is asked.
        {{"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "0"}, 2,
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-f", "/nonexistent/kiv.cfg"}, 17, "ERROR: Unable to open file.\n"},
    };
    // Only the exit code and standard error are compared. A case with an empty message may still
    // write a note to standard output, as the power supply one does.
    for (const Case& c : cases) {
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[1] << " " << c.words.back();
        EXPECT_EQ(r.err, c.err) << c.words.back();
    }
    // For an unknown object getconfig writes its message to standard output without the "ERROR: "
    // prefix, whereas config in the table above uses standard error. Both exit with 5. The
    // comparison covers just the start, so more text may follow.
    RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgNoSuchObject"});
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(r.out.starts_with("Invalid object name specified.\n"));
    // Nothing was written by any refusal.
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);
}

TEST_F(ConfigE2E, ASetIsSeenByTheNextProcessAndWritesOneField)
{
    // The new port shows up in the logged frame low byte first: 8080 is 0x1f90, hence the 901f
    // near its end. The other value bytes stay zero because the mask selects the port alone.
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "8080"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // The web server frame: 16 bytes, header 1, mask 0x10, the port alone.
    EXPECT_TRUE(Has(Kivctl({"log"}), "\"token\":\"0c\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"0010\","
                                     "\"frame\":\"100001100000000000000000901f0000\""));
    // Each Korvex() call is a process of its own, so 8080 can only come from the Kiv's stored
    // state, not from memory left over from the set.
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"});
    EXPECT_EQ(r.out, "8080\n");
    // With -c the value 300 is judged but not stored, so the read that follows still shows the
    // default 1800.
    r = Korvex({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "-c", "300"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Object value is valid\n");
    r = Korvex({"getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout"});
    EXPECT_EQ(r.out, "1800\n");
}

TEST_F(ConfigE2E, ASavedFileRestoresAChangedConfiguration)
{
    std::string path = files.file("kiv.cfg");
    // The read counts below must cover this one save. Their pattern names a token and not a
    // request, so a set of the same group would be counted as well; that is why the log is also
    // fetched before the changes further down.
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"getconfig", "-f", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "KIV configuration saved to file successfully\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask 0777 drops the file type bits of st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string saved = ReadFile(path);
    // The extra newline after the group is the empty line that closes each of these sections in
    // the file.
    EXPECT_TRUE(Has(saved, std::string("[cfgKivTuning]\n") + kTuning + "\n")) << saved;
    EXPECT_TRUE(Has(saved, "[cfgSerial]\ncfgSerialTelnetEnable=0\ncfgSerialSshEnable=1\n\n"));
    // The channel key is saved, as getconfig shows it (the file is 0600).
    EXPECT_TRUE(Has(saved, "cfgIpmiEncryptionKey=" + std::string(40, '0') + "\n"));
    // Each group of the Kiv was read once, whatever number of its objects.
    std::string log = Kivctl({"log"});
    EXPECT_EQ(Count(log, "\"token\":\"0c\",\"index\":\"00\",\"offset\":\"0000\""), 1u);
    EXPECT_EQ(Count(log, "\"token\":\"12\",\"index\":\"00\",\"offset\":\"0000\""), 1u);

    // Three groups are moved away from the saved values. The mail server matters most: it was
    // empty at the save, so the load has to write an empty value back over a name and not skip the
    // line as having nothing to set.
    Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "8081"});
    Korvex({"config", "-g", "cfgSerial", "-o", "cfgSerialSshEnable", "0"});
    Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "mail.example.test"});

    // -c checks every object and writes nothing.
    Kivctl({"log", "--clear"});
    r = Korvex({"config", "-f", path, "-c"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Lines() removes progress text, so this checks the closing sentence alone; the load further
    // down compares the raw output and so also proves that a pipe gets no progress.
    EXPECT_EQ(Lines(r.out), "KIV configuration file is valid\n");
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);

    r = Korvex({"config", "-f", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");   // no progress in a pipe
    r = Korvex({"getconfig", "-g", "cfgKivTuning"});
    EXPECT_EQ(r.out, kTuning);
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialSshEnable"}).out, "1\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"}).out, "\n");
}

TEST_F(ConfigE2E, FileLoadRefusalsAndPasswordRemoval)
{
    std::string path = files.file("in.cfg");
    WriteFile(path, "[cfgIpmiPef]\ncfgIpmiPefIndex=30\ncfgIpmiPefEnable=1\n");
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
    // The option loads the file as well as cleaning it: the SSH port reads back as 2222
    // afterwards, and the two ordinary settings stay in the file in their old order.
    r = Korvex({"config", "-f", path, "-p"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(path), "[cfgKivTuning]\ncfgKivTuneHttpPort=8082\ncfgKivTuneSshPort=2222\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneSshPort"}).out, "2222\n");
    std::vector<std::string> names;
    // The directory is listed to prove that no temporary copy, which could still hold the
    // passwords, remains next to the cleaned file. The entries "." and ".." are part of every
    // listing and are left out.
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
    // The value is set to 0 because a fresh middleware answers 1 for this object. Reading 0 below
    // therefore shows that the answer came from the middleware's own state and not from a default.
    Kivctl({"mw", "config", "cfgLogging", "cfgLoggingSELOEMEventFilterEnable", "0"});
    RunResult r = Korvex({"getconfig", "-h"});
    EXPECT_TRUE(Has(r.out, "cfgLdapRoleGroup\ncfgLogging\ncfgOobSnmp\n")) << r.out;
    r = Korvex({"getconfig", "-g", "cfgLogging"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cfgLoggingSELOEMEventFilterEnable=0\n");
    r = Korvex({"config", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The middleware must receive the same command line the user typed, so the logged text is
    // compared word for word.
    EXPECT_TRUE(Has(Kivctl({"log"}),
                    "\"line\":\"korvex config -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable 1\""));
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable"}).out, "1\n");
    // The rest still runs through the accessors.
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning"}).out, kTuning);

    // With the middleware off the group is gone altogether: it gets the same message and exit code
    // 4 as a name that never existed.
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
    // The type is switched on the running state without a reset. The same command that gave exit
    // code 11 now lists the whole channel.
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
    // With -v the connection mode carries its meaning in brackets while the baud rate stays a bare
    // number. Both sets above came from separate processes, so this also shows that the second one
    // kept the baud rate of the first.
    EXPECT_TRUE(r.out.starts_with("cfgIpmiSerialConnectionMode=1 (Basic)\ncfgIpmiSerialBaudRate=57600\n")) << r.out;
    r = Korvex({"config", "-g", "cfgIpmiSerial", "-o", "cfgIpmiSerialBaudRate", "1200"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
}

// Save, load, save again on a factory-fresh Kiv of each type, with the
// middleware off and on: the two saves are the same, byte for byte.
TEST_F(ConfigE2E, AFreshKivOfEachTypeLoadsBackWhatItSaved)
{
    const std::string a = files.file("a.cfg"), b = files.file("b.cfg");
    for (const char* type : {"0x81", "0x01", "0x8f"}) {
        for (const char* mw : {"off", "on"}) {
            SCOPED_TRACE(std::string(type) + " middleware " + mw);
            // The reset comes first in every turn, so that nothing loaded in the previous one can
            // leak in; type and middleware are then chosen on the empty state. The three types
            // with two middleware settings make six turns.
            FreshState();
            Kivctl({"type", type});
            Kivctl({"mw", mw});
            RunResult r = Korvex({"getconfig", "-f", a});
            EXPECT_EQ(r.status, 0) << r.err;
            // A value that could not be saved would be named on standard error, so an empty stream
            // means the defaults of this type all fit into the file.
            EXPECT_EQ(r.err, "");
            r = Korvex({"config", "-f", a});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
            r = Korvex({"getconfig", "-f", b});
            EXPECT_EQ(r.status, 0) << r.err;
            std::string saved = ReadFile(a);
            EXPECT_EQ(saved, ReadFile(b));
            EXPECT_FALSE(Has(saved, "ERROR")) << saved;
            // Two truth values are compared, so the section must be present with the middleware on
            // and absent with it off. The conversion to std::string makes this a comparison of
            // text and not of pointers. The next check works the same way for the serial baud rate
            // and the type.
            EXPECT_EQ(Has(saved, "[cfgLogging]\ncfgLoggingSELOEMEventFilterEnable=1\n"), std::string(mw) == "on");
            EXPECT_EQ(Has(saved, "[cfgSerial]\ncfgSerialBaudRate=57600\n"), std::string(type) != "0x81") << saved;   // monolithic
        }
    }
}

// An "ERROR: " answer where a value was asked is a failed read: nothing
// shown, nothing saved, and an earlier file stays as it was.
TEST_F(ConfigE2E, AnErrorAnswerOrAFailedReadIsNeverSaved)
{
    const std::string a = files.file("a.cfg");
    Kivctl({"mw", "on"});
    // The rest of the test compares against this file, so it stops here if the first good save
    // fails.
    ASSERT_EQ(Korvex({"getconfig", "-f", a}).status, 0);
    const std::string earlier = ReadFile(a);

    // The doubled backslashes hand the line ending to kivctl as four plain characters, not as a
    // carriage return and a newline.
    Kivctl({"mw", "script", "korvex getconfig -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable", "ERROR: x\\r\\n"});
    RunResult r = Korvex({"getconfig", "-g", "cfgLogging"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
    r = Korvex({"getconfig", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "ERROR"));
    // The answer is in the trace.
    r = Korvex({"-d", "getconfig", "-g", "cfgLogging"});
    // Standard output and standard error are joined, so the check does not depend on which of them
    // carries the trace. The line after it makes sure the error text is still not printed as the
    // object's value.
    EXPECT_TRUE(Has(r.out + r.err, "ERROR: x")) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "=ERROR"));

    r = Korvex({"getconfig", "-f", a});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out, "successfully"));
    // The old file must survive byte for byte, and the listing after it must show nothing but
    // a.cfg, so a failed save may leave neither a half-written file nor a temporary one.
    EXPECT_EQ(ReadFile(a), earlier);
    EXPECT_EQ(Files(), std::vector<std::string>{"a.cfg"});

    // A read of the Kiv that fails midway does the same.
    Kivctl({"mw", "scripts", "--clear"});
    // The scripted answer has to be cleared first. Otherwise the save would fail for the earlier
    // reason and this fault on reading the Kiv would prove nothing.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=c1", "50", "token=12"});
    r = Korvex({"getconfig", "-f", a});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out, "successfully"));
    EXPECT_EQ(ReadFile(a), earlier);
    EXPECT_EQ(Files(), std::vector<std::string>{"a.cfg"});
}

TEST_F(ConfigE2E, ValuesTheFileCannotCarry)
{
    Kivctl({"log", "--clear"});
    // A control character is refused before anything is sent.
    for (const char* value : {"mail\n[cfgSerial]", "mail\r", "a\tb", "a\x7f"}) {
        // Stored as it is, the first of these values would break its line in a saved file and make
        // the rest look like a new section header. The refusal has to come before the request,
        // which the count of zero after the loop confirms.
        RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", value});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
    }
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"}).out, "\n");

    // Values the Kiv takes but a file line would not carry unchanged: the
    // save names the object, writes the rest and fails.
    const std::string a = files.file("a.cfg");
    for (const std::string& value : {std::string("a;b"), std::string("#host"), std::string(" spaced"),
                                     std::string(240, 'b')}) {
        // The long value fails through the length of its whole line: 25 characters of name, the
        // equals sign and 240 of value make 266, over the 255 the loader accepts. The other three
        // fail through a semicolon, a leading # and a leading space.
        RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", value});
        EXPECT_EQ(r.status, 0) << value << r.err;
        EXPECT_EQ(Korvex({"getconfig", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr"}).out, value + "\n");
        r = Korvex({"getconfig", "-f", a});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_TRUE(Has(r.err, "cfgRhostsSmtpServerIpAddr in group cfgRemoteHosts cannot be saved unchanged"))
            << r.err;
        // Unlike a failed read, this case does write the file: only the one object is missing,
        // under any form of line, and the other groups are complete. Exit code 1 tells the caller
        // that the save has a gap.
        std::string saved = ReadFile(a);
        EXPECT_FALSE(Has(saved, "cfgRhostsSmtpServerIpAddr"));
        EXPECT_TRUE(Has(saved, std::string("[cfgKivTuning]\n") + kTuning));
    }

    // A hand-made file with a line over 255 characters: refused, naming
    // the line, nothing set.
    Kivctl({"log", "--clear"});
    WriteFile(a, "[cfgKivTuning]\ncfgKivTuneHttpPort=8085\n[cfgRemoteHosts]\ncfgRhostsSmtpServerIpAddr=" +
                     std::string(300, 'c') + "\n");
    RunResult r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 17);
    EXPECT_EQ(r.err, "ERROR: Line 4 of file " + a + " is longer than 255 characters; the file was not loaded.\n");
    EXPECT_FALSE(Has(r.out, "successfully"));
    EXPECT_EQ(Requests("HBRIDGESetKIVExtendedConfigParameter"), 0u);
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort"}).out, "80\n");
}

TEST_F(ConfigE2E, WhatIsNoConfigurationFileIsRefused)
{
    std::string random = files.file("random.bin");
    // The seed is fixed and the standard defines the sequence of this generator, so every run and
    // platform tests the same 5000 bytes and a failure can be repeated.
    std::mt19937 gen(16);
    std::string bytes(5000, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    WriteFile(random, bytes);
    // Both inputs must end with 17, the exit code for a file that cannot be loaded. On Linux a
    // directory can be opened for reading and fails only when it is read, so the program has to
    // turn it down itself.
    for (const std::string& path : {files.path(), random}) {
        RunResult r = Korvex({"config", "-f", path});
        EXPECT_NE(r.status, 0) << path;
        EXPECT_EQ(r.status, 17) << path;
        EXPECT_FALSE(Has(r.out, "completed successfully")) << path;
    }
    EXPECT_EQ(Korvex({"config", "-f", files.path()}).err, "ERROR: Unable to open file.\n");
}

TEST_F(ConfigE2E, PasswordRemovalTakesOnlyPasswordObjects)
{
    // The host name contains the word "password" in its value. Removal has to go by the object
    // name before the equals sign; a search through the whole line would delete this setting too.
    Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", "smtp.password-reset.example.com"});
    const std::string a = files.file("a.cfg");
    ASSERT_EQ(Korvex({"getconfig", "-f", a}).status, 0);
    std::string saved = ReadFile(a);
    ASSERT_TRUE(Has(saved, "cfgRhostsSmtpServerIpAddr=smtp.password-reset.example.com\n"));
    // The added section holds the password both as a live line and as the commented form that a
    // save writes, next to a user name that must stay.
    saved += "[cfgUserAdmin]\n# cfgUserAdminIndex=3\ncfgUserAdminUserName=ops\ncfgUserAdminPassword=Secret1\n"
             "# cfgUserAdminPassword=******** (Write-Only)\n";
    WriteFile(a, saved);
    RunResult r = Korvex({"config", "-f", a, "-p"});
    std::string kept = ReadFile(a);
    EXPECT_TRUE(Has(kept, "cfgRhostsSmtpServerIpAddr=smtp.password-reset.example.com\n"));
    EXPECT_FALSE(Has(kept, "cfgUserAdminPassword"));
    EXPECT_FALSE(Has(kept, "Secret1"));
    EXPECT_TRUE(Has(kept, "cfgUserAdminUserName=ops\n"));
    EXPECT_EQ(Files(), std::vector<std::string>{"a.cfg"});
}

// Progress lines are for a terminal; the closing lines are written always.
TEST_F(ConfigE2E, ProgressLinesOnlyOnATerminal)
{
    const std::string a = files.file("a.cfg");
    RunResult r = Korvex({"getconfig", "-f", a});
    EXPECT_EQ(r.out, "KIV configuration saved to file successfully\n");
    r = Korvex({"config", "-f", a, "-c"});
    EXPECT_EQ(r.out, "KIV configuration file is valid\n");

    // The same under a terminal (script(1) gives the program one).
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) is not installed";
    // The command is put together by hand because script(1) takes it as one string for a shell. It
    // goes through the same kind of wrapper with the fixture's run and vartmp directories, and the
    // environment below points it to the fixture's state and libraries.
    const std::string command = std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun " + run.path() + " " +
                                vartmp.path() + " " + testsupport::BinPath("korvex") + " config -f " + a;
    testsupport::RunOptions o;
    o.env["KIVSIM_STATE"] = state.path();
    o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
    o.timeout = std::chrono::seconds(120);
    // The option -e makes script(1) return the exit code of korvex instead of its own, without
    // which the status check would say nothing. -q leaves out its start and end messages, and
    // /dev/null takes the recording.
    r = testsupport::Run({"/usr/bin/script", "-qefc", command, "/dev/null"}, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A carriage return, 77 spaces and another carriage return blank the previous progress text
    // before the next one is written. The closing sentence needs it too, or the tail of a longer
    // line would remain visible. The checks stop short of the newline, which a terminal turns into
    // "\r\n".
    const std::string clear = "\r" + std::string(77, ' ') + "\r";
    EXPECT_TRUE(Has(r.out, clear + "Validating: [cfgKivTuning] cfgKivTuneHttpPort")) << r.out;
    EXPECT_TRUE(Has(r.out, clear + "Configuring: [cfgSerial] cfgSerialSshEnable"));
    EXPECT_TRUE(Has(r.out, clear + "KIV configuration from file completed successfully"));
}

// Every command line the middleware accessors send is answered by a fresh
// Kiv from its own defaults, never with an error.
TEST_F(ConfigE2E, AFreshMiddlewareAnswersEveryLineOfTheAccessors)
{
    // For each object the read comes before the write, so it is answered from the default and not
    // from a value set here. Two logging objects and eight certificate objects give 20 lines.
    std::vector<std::string> lines;
    for (const char* object : {"cfgLoggingSELOEMEventFilterEnable", "cfgLoggingSELCircularLogging"}) {
        lines.push_back(std::string("korvex getconfig -g cfgLogging -o ") + object);
        lines.push_back(std::string("korvex config -g cfgLogging -o ") + object + " 1");
    }
    for (const char* object : {"cfgKivSecCsrEmailAddr", "cfgKivSecCsrCountryCode", "cfgKivSecCsrStateName",
                               "cfgKivSecCsrLocalityName", "cfgKivSecCsrOrganizationUnit",
                               "cfgKivSecCsrOrganizationName", "cfgKivSecCsrCommonName", "cfgKivSecCsrKeySize"}) {
        lines.push_back(std::string("korvex getconfig -g cfgKivSecurityData -i 1 -o ") + object);
        lines.push_back(std::string("korvex config -g cfgKivSecurityData -i 1 -o ") + object + " \"2048\"");
    }
    for (const std::string& line : lines) {
        EXPECT_FALSE(Has(Kivctl({"mw", "run", line}), "ERROR")) << line;
    }
    // The value was sent in quotes and comes back without them, ended by "\r\n" as the
    // middleware's answers are.
    EXPECT_EQ(Kivctl({"mw", "run", "korvex getconfig -g cfgKivSecurityData -i 1 -o cfgKivSecCsrKeySize"}), "2048\r\n");
}

}  // namespace
