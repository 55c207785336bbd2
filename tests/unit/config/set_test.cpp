// config: option checks, the refusals before a write, the rules that guard
// DHCP-managed settings, validation, and the answers of the write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "configflags.h"
#include "kivext.h"

namespace {

using configtest::ConfigTest;
using configtest::Output;

TEST_F(ConfigTest, ConfigOptionChecks)
{
    // Each row is one command line with its status and its exact standard error. The rows also fix
    // the order of the checks: two values with the unknown object x are a syntax error (2), so
    // names are looked up later, and with group and object both unknown the group is reported (4),
    // not the object (5).
    struct Case {
        std::vector<std::string> words;
        int status;
        // Empty where nothing may appear on standard error. The row with -o alone is such a case:
        // it fails with 2, and only the status shows it here.
        std::string err;
    } cases[] = {
        {{"value"}, 2, "ERROR: No options were specified. The subcommand requires options to be used.\n"},
        {{"-c"}, 2, "ERROR: Invalid syntax. The -c option is only valid with -f or -g.\n"},
        {{"-p"}, 2, "ERROR: Invalid syntax. The -p option is only valid with -f.\n"},
        {{"-i", "2"}, 2, "ERROR: Invalid syntax. The -i option is only valid with -g and -o.\n"},
        {{"-o", "cfgSerialBaudRate"}, 2, ""},
        {{"-f", "x.cfg", "-g", "cfgSerial"}, 2, "ERROR: Invalid syntax. The -f option is only valid with -p and -c.\n"},
        {{"-g", "cfgSerial", "-p"}, 2, "ERROR: Invalid syntax. The -g option is only valid with -o, -i, and -c.\n"},
        {{"-g", "cfgSerial"}, 2, "ERROR: Invalid syntax. The -g option requires -o to also be specified.\n"},
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, 2, "ERROR: Invalid syntax. An object value must be specified.\n"},
        {{"-g", "cfgSerial", "-o", "x", "1", "2"}, 2, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"-g", "cfgNoSuch", "-o", "x", "1"}, 4, "ERROR: Invalid group name specified.\n"},
        {{"-g", "cfgSerial", "-o", "cfgNoSuch", "1"}, 5, "ERROR: Invalid object name specified.\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "-i", "2", "1.2.3.4"}, 2,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "1"}, 2,
         "ERROR: The indexed group specified requires -i <index>.\n"},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "0", "1"}, 2,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "1", "1"}, 12,
         "ERROR: Modifying the user configuration at index 1 is not allowed.\n"},
        {{"-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "21", "1"}, 1000,
         "ERROR: The specified object is READ ONLY for this index and cannot be modified\n"},
        {{"-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "23", "1"}, 2,
         "ERROR: Invalid index value. Only index values 1 - 22 are permitted.\n"},
        {{"-g", "cfgEmailAlert", "-o", "cfgEmailAlertAddress", "-i", "1", "@x"}, 2,
         "ERROR: The Destination Email Address is invalid.\n"},
        {{"-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable", "1"}, 4,
         "ERROR: Invalid group name specified.\n"},
    };
    for (const Case& c : cases) {
        Output o;
        // The first word and the number of words are printed on a failure, because many rows begin
        // with the same "-g".
        EXPECT_EQ(Config(c.words, &o), c.status) << c.words[0] << " " << c.words.size();
        EXPECT_EQ(o.err, c.err);
    }
    // One check after the loop is enough, since the record of writes is not cleared between rows.
    EXPECT_TRUE(objects.writes.empty());

    // Index 16 lies within the usual 1 - 22, so the refusal below can come only from the lower
    // limit of this type.
    kivTypeCode = 0x81;   // a specific type 1 Kiv takes 15 filters
    Output o;
    EXPECT_EQ(Config({"-g", "cfgIpmiPef", "-o", "cfgIpmiPefEnable", "-i", "16", "1"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid index value. Only index values 1 - 15 are permitted.\n");
    // Put back before the next check, which is about rights and must not depend on the type.
    kivTypeCode = 0;

    // The command is well formed and names a real object, so the lack of a right beyond reading is
    // what refuses it.
    context.authority.rights = AUTH_READ;
    EXPECT_EQ(Config({"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"}, &o), 9);
    EXPECT_EQ(o.err, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(ConfigTest, NegativeValuesReachTheObject)
{
    // The signed type matters: the value is handed to the object as "-5", sign included. On the
    // command line it looks like an option, and it must still be taken as the value.
    Define("OEM_QARN_KIV", "TimezoneOffset", CIM_TYPE_SINT32);
    Output o;
    EXPECT_EQ(Config({"-g", "cfgKivTuning", "-o", "cfgKivTuneTimezoneOffset", "-5"}, &o), 0);
    EXPECT_EQ(o.out, "Object value modified successfully\n");
    EXPECT_EQ(objects.writes, std::vector<std::string>{"OEM_QARN_KIV#TimezoneOffset=-5"});
    // The value after -i is never changed: -5 there is out of range.
    EXPECT_EQ(Config({"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "-5", "1"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n");
}

TEST_F(ConfigTest, ReadOnlySensorPolicyAndValidation)
{
    // Only "Read" is allowed on this object, so the value is refused before its form is looked at;
    // "x" is no MAC address, but the message speaks of READ ONLY.
    Hold("OEM_QARN_NIC", "MacAddress", "00:11:22:33:44:55", CIM_TYPE_STRING, {"Read"});
    Output o;
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgNicMacAddress", "x"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: The specified object is READ ONLY and cannot be modified.\n");

    // The redundancy policy cannot be written from here: only the value it
    // has already counts as done.
    Hold("OEM_QARN_SensorRedundancy.RedundancyIndex=1", "RedundancyPolicy", "2");
    // The policy held is 2. Asking for 3 fails with 11, asking for 2 succeeds, and neither sends a
    // write.
    EXPECT_EQ(Config({"-g", "cfgSensorRedundancy", "-o", "cfgSensorRedundancyPolicy", "-i", "1", "3"}, &o), 11);
    EXPECT_EQ(o.err, "ERROR: This option is not supported on this type of TAMB.\n");
    EXPECT_EQ(Config({"-g", "cfgSensorRedundancy", "-o", "cfgSensorRedundancyPolicy", "-i", "1", "2"}, &o), 0);
    EXPECT_TRUE(objects.writes.empty());

    Define("OEM_QARN_Serial", "BaudRate");
    // With -c the value goes to the object's validation and no further. The recorded entry shows
    // that it arrived there under the right object name, and the empty list of writes at the end
    // covers all the -c calls.
    EXPECT_EQ(Config({"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-c", "9600"}, &o), 0);
    EXPECT_EQ(o.out, "Object value is valid\n");
    EXPECT_EQ(objects.validated, std::vector<std::string>{"OEM_QARN_Serial#BaudRate=9600"});
    // Under -c an invalid value gives 5; the same answer gives 2 when the value is being set, as
    // the tests further down show.
    objects.validateStatus = CIM_INVALID_PARAMETER;
    EXPECT_EQ(Config({"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-c", "9601"}, &o), 5);
    EXPECT_EQ(o.err, "ERROR: The specified object value is not valid.\n");
    // For a user name the duplicate is reported in words of its own. Other objects get a general
    // text with the same status 14.
    objects.validateStatus = CIM_ALREADY_EXISTS;
    Define("OEM_QARN_User", "UserName");
    EXPECT_EQ(Config({"-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "3", "-c", "root"}, &o), 14);
    EXPECT_EQ(o.err, "ERROR: The specified user already exists. Duplicate user names are not allowed.\n");
    EXPECT_TRUE(objects.writes.empty());
}

TEST_F(ConfigTest, DhcpManagedSettingsAreGuarded)
{
    // Two settings are called DhcpEnabled here: the one of the NIC decides what may be changed,
    // the one of DNS is itself guarded by it.
    Define("OEM_QARN_NIC", "IpAddress");
    Define("OEM_QARN_DNS", "DhcpEnabled", CIM_TYPE_BOOLEAN);
    Hold("OEM_QARN_NIC", "DhcpEnabled", "1", CIM_TYPE_BOOLEAN);
    Output o;
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "10.0.0.2"}, &o), 12);
    EXPECT_EQ(o.err, "ERROR: The requested object is not allowed to be configured if DHCP \nis enabled.\n");
    // The same switch now guards the other way round: with DHCP off on the NIC the address is
    // free, but DNS may not take its servers from DHCP.
    objects.values["OEM_QARN_NIC#DhcpEnabled"] = "0";
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgDNSServersFromDHCP", "1"}, &o), 12);
    EXPECT_EQ(o.err,
              "ERROR: DHCP is required to be enabled on the NIC before DHCP can be \nenabled for DNS server or "
              "domain name objects.\n");
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgDNSServersFromDHCP", "0"}, &o), 0);   // no check
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "10.0.0.2"}, &o), 0);
    // Just the two accepted commands appear, in their order; the two refusals before them left
    // nothing behind.
    EXPECT_EQ(objects.writes, (std::vector<std::string>{"OEM_QARN_DNS#DhcpEnabled=0", "OEM_QARN_NIC#IpAddress=10.0.0.2"}));
    // A guard that cannot be read refuses.
    objects.readStatus["OEM_QARN_NIC#DhcpEnabled"] = CIM_FAILED;
    // An unreadable guard gives no answer to go by, so the set fails with 1 instead of assuming
    // that DHCP is off. Two messages follow each other, one for the failed read and one for the
    // failed set.
    EXPECT_EQ(Config({"-g", "cfgLanNetworking", "-o", "cfgNicGateway", "10.0.0.1"}, &o), 1);
    EXPECT_EQ(o.err, std::string("ERROR: ") + KORVEX_GENERIC_REFUSAL +
                         "\nERROR: Failed to set the object value. \nPossible reason may be that Local Configuration "
                         "using KORVEX is disabled.\n");
}

TEST_F(ConfigTest, AnswersOfTheWrite)
{
    Define("OEM_QARN_User", "Enabled", CIM_TYPE_BOOLEAN);
    Define("OEM_QARN_User", "UserName");
    Define("OEM_QARN_Webserver", "HttpPortNumber", CIM_TYPE_UINT16);
    Define("OEM_QARN_Telnet", "Enabled", CIM_TYPE_BOOLEAN);
    Define("OEM_QARN_ConsoleRedirection", "LocalServerVideo", CIM_TYPE_BOOLEAN);
    // The setter's answer is given and the status and both outputs are checked exactly. One answer
    // can have two texts: CIM_NO_SUCH_PROPERTY names the index when the group has one.
    // KORVEX_ALREADY_REPORTED gives 1000 and prints nothing, so that no second message follows the
    // first. The Telnet row explains itself on standard output and still reports the error on
    // standard error.
    struct Case {
        CIM_STATUS set;
        std::vector<std::string> words;
        int status;
        // Local server video has its own text in place of the usual success line, which is why
        // standard output is compared on success too.
        std::string out, err;
    } cases[] = {
        {CIM_OK, {"-g", "cfgKivTuning", "-o", "cfgKivTuneLocalServerVideo", "0"}, 0,
         "If the local server video is turned ON it will take 15 seconds to turn OFF\n", ""},
        {CIM_OK, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 0, "Object value modified successfully\n", ""},
        {CIM_ACCESS_DENIED, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 9, "",
         "ERROR: Insufficient user privileges to perform operation.\n"},
        {CIM_INVALID_PARAMETER, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 2, "",
         "ERROR: The specified object value is not valid.\n"},
        {CIM_ALREADY_EXISTS, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 14, "",
         "ERROR: Another object exists with the specified value. Duplicate values are\nnot allowed for the "
         "requested object.\n"},
        {CIM_NO_SUCH_PROPERTY, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 8, "",
         "ERROR: The specified object is not recognized by Pelta.\n"},
        {CIM_NO_SUCH_PROPERTY, {"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "3", "1"}, 8, "",
         "ERROR: The specified object at index 3 does not exist.\n"},
        {CIM_PROVIDER_BUSY, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 18, "",
         "ERROR: Resource currently in use by another process. Please retry again later.\n"},
        {CIM_NOT_SUPPORTED, {"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "3", "1"}, 12, "",
         "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n"},
        {CIM_FAILED, {"-g", "cfgSerial", "-o", "cfgSerialTelnetEnable", "1"}, 1,
         "The specified object value cannot be configured if local configuration is disabled or smart card logon "
         "is enabled. If smart card logon is enabled, serial, SSH, telnet and IPMIoverLAN is disabled by force and "
         "cannot be enabled.\n",
         "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using KORVEX is "
         "disabled.\n"},
        {CIM_MEDIUM_ABSENT, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 8, "",
         "ERROR: Unable to perform the requested operation. Make sure SD card is inserted.\n"},
        {KORVEX_ALREADY_REPORTED, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpPort", "81"}, 1000, "", ""},
    };
    for (const Case& c : cases) {
        // The objects' own check stays at its default, so each answer below is that of the write
        // itself.
        objects.setStatus = c.set;
        Output o;
        EXPECT_EQ(Config(c.words, &o), c.status) << c.set;
        EXPECT_EQ(o.out, c.out) << c.set;
        EXPECT_EQ(o.err, c.err) << c.set;
    }
}

}  // namespace

namespace {

// The object's check answers the same for -c, the set and a file's passes:
// a set it refuses writes nothing and says why; a check that could not
// read what it compares with is a failure, never a verdict on the value.
TEST_F(ConfigTest, TheCheckAnswersTheSameAtCheckSetAndInAFile)
{
    Define("OEM_QARN_Webserver", "HttpsPortNumber");
    Define("OEM_QARN_User", "Enabled");
    // Printed when the check could not read what it needs. The failure to set follows it, so the
    // expected text in the CIM_FAILED row is the two joined.
    const std::string generic = "ERROR: Unable to perform requested operation. \nIf the operation attempted was to "
                                "configure TAMB, possible reason may be that \nLocal Configuration using KORVEX is "
                                "disabled.\n";
    const std::string localConfig =
        "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using KORVEX is "
        "disabled.\n";
    const std::string duplicate = "ERROR: Another object exists with the specified value. Duplicate values are\n"
                                  "not allowed for the requested object.\n";
    const std::string blank =
        "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n";
    // One answer of the check with what it leads to in three places. The statuses are not the same
    // throughout: an invalid value gives 5 under -c and in a file, but 2 when set.
    // CIM_NOT_SUPPORTED is 12 on the command line, yet 0 in a file's validation pass, so it does
    // not stop a load there.
    struct Case {
        CIM_STATUS check;
        std::vector<std::string> words;   // without -c
        int checkStatus;
        std::string checkErr;
        int setStatus;
        std::string setErr;
        int fileStatus;   // the file's validation pass
    } cases[] = {
        {CIM_INVALID_PARAMETER, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "0"}, 5,
         "ERROR: The specified object value is not valid.\n", 2, "ERROR: The specified object value is not valid.\n",
         5},
        {CIM_FAILED, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "22"}, 1, generic + localConfig, 1,
         generic + localConfig, 1},
        {CIM_ALREADY_EXISTS, {"-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "22"}, 14, duplicate, 14, duplicate,
         14},
        {CIM_NOT_SUPPORTED, {"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "3", "1"}, 12, blank, 12, blank,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        objects.validateStatus = c.check;
        std::vector<std::string> check = c.words;
        // The option goes in front of the last word, because the value has to stay at the end: "-g
        // group -o object 0" becomes "-g group -o object -c 0".
        check.insert(check.end() - 1, "-c");
        Output o;
        EXPECT_EQ(Config(check, &o), c.checkStatus);
        EXPECT_EQ(o.err, c.checkErr);
        // The same words without -c. The check is still asked before the write, and its refusal
        // keeps the setter from being called.
        EXPECT_EQ(Config(c.words, &o), c.setStatus);
        EXPECT_EQ(o.err, c.setErr);
        // The function is called directly below, not through -f, so the marks of a running file
        // load are set by hand. Both are put back after the call; otherwise the next row's
        // commands would run as if they came from a file.
        context.scratchFileMode = 1;
        file_flag = 1;
        int inFile = 0;
        // Capture takes the output away from the test's own. The lambda returns 0 and the status
        // leaves through inFile, which is captured by reference.
        Capture(&o, [&] {
            // Words 1 and 3 are the group and the object. A row with "-i 3" has seven words and
            // one without has five, so a size above 5 picks index 3 and the others pass 0.
            inFile = KorvexConfigSetObjectValue(&context, c.words[1].c_str(), c.words[3].c_str(),
                                                c.words.size() > 5 ? 3 : 0, c.words.back().c_str(), 1);
            return 0;
        });
        file_flag = 0;
        context.scratchFileMode = 0;
        EXPECT_EQ(inFile, c.fileStatus);
    }
    // Covers all three uses of each row: no check that refused was followed by a write, and the
    // file's validation pass wrote nothing even where it returned 0.
    EXPECT_TRUE(objects.writes.empty());
    // The check is asked at the instance being set.
    EXPECT_EQ(objects.validated.back(), "OEM_QARN_User.UserID=3#Enabled=1");
}

}  // namespace
