// getconfig: option checks, the group list, group and object displays, the
// user search and the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"

namespace {

using configtest::ConfigTest;
using configtest::Output;

constexpr const char* kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

// Each case in the table checks the status, the exact error text and an empty standard output. The
// same message can come with different statuses: -i on cfgLanNetworking gives 2 for the group
// alone and 6 once -o names an object.
TEST_F(ConfigTest, GetconfigOptionChecks)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, kSyntax},
        {{"-x"}, 2, kSyntax},
        {{"-i", "3"}, 0, ""},
        {{"-u", "root", "-g", "cfgSerial"},
         2,
         "ERROR: Invalid syntax. The -u option is not valid with any other options.\n"},
        {{"-h", "-v"}, 2, "ERROR: Invalid syntax. The -h option is not valid with any other options.\n"},
        {{"-f", "x.cfg", "-i", "2"}, 2, "ERROR: Invalid syntax. The -f is not valid with the option specified.\n"},
        {{"-o", "cfgSerialBaudRate"}, 2, "ERROR: The -o option requires that -g also be specified.\n"},
        {{"-g", "cfgNoSuch"}, 4, "ERROR: Invalid group name specified.\n"},
        {{"-g", "cfgUserAdmin"}, 2, "ERROR: The indexed group specified requires -i <index>.\n"},
        {{"-g", "cfgUserAdmin", "-i", "0"}, 2, "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"-g", "cfgUserAdmin", "-i", "70000"}, 2,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"-g", "cfgLanNetworking", "-i", "1"}, 2,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "-i", "1"}, 6,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"-g", "cfgLogging"}, 4, "ERROR: Invalid group name specified.\n"},   // no middleware
    };
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Getconfig(c.words, &o), c.status) << c.words.size();
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
    }
    // The object test prints on standard output.
    Output o;
    EXPECT_EQ(Getconfig({"-g", "cfgSerial", "-o", "cfgNoSuch"}, &o), 5);
    EXPECT_EQ(o.out, "Invalid object name specified.\n");
    // A file is not taken on interfaces other than the command line's.
    context.interfaceId = 0x8;
    EXPECT_EQ(Getconfig({"-f", "x.cfg"}, &o), 11);
    EXPECT_EQ(o.out, "The specified option is not supported with the interface being used.\n");
}

TEST_F(ConfigTest, GroupListFollowsTheTablesAndTheMiddleware)
{
    objects.kivType = 1;
    Output o;
    EXPECT_EQ(Getconfig({"-h"}, &o), 0);
    EXPECT_EQ(o.out.find("cfgLogging"), std::string::npos);
    // The line end in the search text makes it match a name that ends there, so a longer name with
    // the same beginning would not count.
    EXPECT_EQ(o.out.find("cfgIpmiSerial\n"), std::string::npos);   // monolithic only
    // The two names take 19 and 14 characters with their line ends, so the list must open with
    // them and have no heading.
    EXPECT_EQ(o.out.substr(0, 33), "cfgActiveDirectory\ncfgEmailAlert\n");
    objects.middleware = 0;
    EXPECT_EQ(Getconfig({"-h"}, &o), 0);
    // Looks for three neighbouring lines, which proves the position of cfgLogging as well as its
    // presence. The Kiv type is still 1 here.
    EXPECT_NE(o.out.find("cfgLdapRoleGroup\ncfgLogging\ncfgOobSnmp\n"), std::string::npos);
    objects.kivType = 0;
    EXPECT_EQ(Getconfig({"-h"}, &o), 0);
    EXPECT_NE(o.out.find("cfgIpmiSerial\n"), std::string::npos);
}

TEST_F(ConfigTest, UserSlotLinesQualifiersAndDescriptors)
{
    const std::string slot = "OEM_QARN_User.UserID=2";
    Hold(slot, "UserID", "2", CIM_TYPE_UINT8, {"Read"});
    Hold(slot, "UserName", "ops");
    Define("OEM_QARN_User", "Password", CIM_TYPE_STRING, {"Write"});
    // Held without a call to Hold, so that a read of the password would succeed and a leak would
    // show this text.
    objects.values[slot + "#Password"] = "never shown";
    Hold(slot, "Enabled", "1", CIM_TYPE_BOOLEAN);
    Hold(slot, "KivPrivilege", "0x1ff");
    // The two lists are matched by position: 4 is the third entry of ValueMap, and the third of
    // Values is Admin.
    Hold(slot, "LanPrivilege", "4", CIM_TYPE_UINT8, {"ValueMap=2,3,4,15", "Values=User,Operator,Admin,None"});
    objects.readStatus[slot + "#SerialPrivilege"] = CIM_NOT_SUPPORTED;   // left out silently
    // The run still ends in 0 with no line for this property, which the class does not define
    // either.
    objects.readStatus[slot + "#SOLEnabled"] = CIM_ACCESS_DENIED;
    Output o;
    // With -v the value is followed by its meaning in brackets, such as (TRUE) or (Admin). The
    // index and password lines start with a hash sign.
    EXPECT_EQ(Getconfig({"-g", "cfgUserAdmin", "-i", "2", "-v"}, &o), 0);
    EXPECT_EQ(o.out,
              "# cfgUserAdminIndex=2\n"
              "cfgUserAdminUserName=ops\n"
              "# cfgUserAdminPassword=******** (Write-Only)\n"
              "cfgUserAdminEnable=1 (TRUE)\n"
              "cfgUserAdminPrivilege=0x1ff\n"
              "cfgUserAdminIpmiLanPrivilege=4 (Admin)\n");
    // The masked line alone would not prove this. The fake logs a read even when it fails, so the
    // secret must not have been requested at all.
    for (const std::string& read : objects.reads) {
        EXPECT_EQ(read.find("Password"), std::string::npos) << "a secret was read";
    }
    EXPECT_EQ(Getconfig({"-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword"}, &o), 0);
    EXPECT_EQ(o.out, "******** (Write-Only)\n");
}

TEST_F(ConfigTest, GroupDisplayFailuresAndUnavailableObjects)
{
    Output o;
    // Nothing in the group is defined here: not supported rather than empty.
    EXPECT_EQ(Getconfig({"-g", "cfgActiveDirectory"}, &o), 11);
    EXPECT_EQ(o.err, "ERROR: The specified option is not supported with the interface being used.\n");
    EXPECT_EQ(o.out, "");

    Hold("OEM_QARN_SNMP", "Enabled", "1", CIM_TYPE_BOOLEAN);
    Define("OEM_QARN_SNMP", "CommunityName");   // defined, but the provider has no row
    // The property without a value answers CIM_NO_SUCH_PROPERTY, which becomes status 8. The line
    // printed before it stays, so a failing display can leave partial output.
    EXPECT_EQ(Getconfig({"-g", "cfgOobSnmp"}, &o), 8);
    EXPECT_EQ(o.out, "cfgOobSnmpAgentEnable=1\n");
    EXPECT_EQ(o.err, "ERROR: The specified object is not recognized by Pelta.\n");

    objects.readStatus["OEM_QARN_SNMP#CommunityName"] = CIM_FAILED;
    EXPECT_EQ(Getconfig({"-g", "cfgOobSnmp"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Failed to get object value.\n");
    // This status ends the run with 1000 and no message, unlike the two failures above.
    objects.readStatus["OEM_QARN_SNMP#CommunityName"] = KORVEX_ALREADY_REPORTED;
    EXPECT_EQ(Getconfig({"-g", "cfgOobSnmp"}, &o), 1000);
    EXPECT_EQ(o.err, "");

    Hold("OEM_QARN_User.UserID=4", "UserID", "4", CIM_TYPE_UINT8, {"Read"});
    Define("OEM_QARN_User", "UserName");
    // The slot has its UserID but no name. The status is 8 as for cfgOobSnmp, but here the message
    // names the index.
    EXPECT_EQ(Getconfig({"-g", "cfgUserAdmin", "-i", "4"}, &o), 8);
    EXPECT_EQ(o.err, "ERROR: The specified object at index 4 does not exist.\n");
}

TEST_F(ConfigTest, SecretsTheClassDoesNotDefineAreNotShown)
{
    Output o;
    // Nothing of the directory group is defined here, its password included.
    EXPECT_EQ(Getconfig({"-g", "cfgLDAP"}, &o), 11);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Getconfig({"-g", "cfgLDAP", "-o", "cfgLdapBindPassword"}, &o), 11);
    EXPECT_EQ(o.err, "ERROR: The specified option is not supported with the interface being used.\n");
    EXPECT_EQ(o.out, "");
    // A user slot whose class has no password shows the rest.
    Hold("OEM_QARN_User.UserID=2", "UserName", "ops");
    EXPECT_EQ(Getconfig({"-g", "cfgUserAdmin", "-i", "2"}, &o), 0);
    EXPECT_EQ(o.out, "cfgUserAdminUserName=ops\n");
}

TEST_F(ConfigTest, IPv6AddressesShowTheirPrefixLength)
{
    const char* c = "OEM_QARN_IPv6LanNetworking";
    Hold(c, "ExtendedAddress2", "2001:db8::5");
    Hold(c, "ExtAddr2PrefixLength", "64");
    Hold(c, "ExtendedAddress3", "::");
    Hold(c, "ExtAddr3PrefixLength", "0");
    Hold(c, "LinkLocalAddress", "fe80::1");
    Hold(c, "LinkLocalPrefixLength", "10");
    Output o;
    EXPECT_EQ(Getconfig({"-g", "cfgIPv6LanNetworking"}, &o), 0);
    std::string out = o.out;
    EXPECT_NE(out.find("cfgIPv6LinkLocalAddress=fe80::1/10\n"), std::string::npos) << out;
    // Address and length are joined: "2001:db8::5" and "64" give 2001:db8::5/64. The address "::"
    // with length 0 is shown bare.
    EXPECT_NE(out.find("cfgIPv6Address2=2001:db8::5/64\n"), std::string::npos);
    EXPECT_NE(out.find("cfgIPv6Address3=::\n"), std::string::npos);
    // The lengths are part of the address lines, so they must not come up again as lines of their
    // own.
    EXPECT_EQ(out.find("PrefixLength2"), std::string::npos);
    EXPECT_EQ(out.find("PrefixLength3"), std::string::npos);
    EXPECT_EQ(out.find("LinkLocationPrefixLength"), std::string::npos);
}

TEST_F(ConfigTest, ObjectDisplayAndKivTypes)
{
    Hold("OEM_QARN_Serial", "BaudRate", "115200");
    Output o;
    // Group and object names match without regard to case.
    EXPECT_EQ(Getconfig({"-g", "CFGSERIAL", "-o", "cfgserialbaudrate"}, &o), 0);
    EXPECT_EQ(o.out, "115200\n");
    // On a modular Kiv a monolithic-only object is refused, never shown.
    objects.kivType = 1;
    // BaudRate still holds 115200 here and has no failing status yet, so the refusal comes from
    // the Kiv type and not from the read.
    EXPECT_EQ(Getconfig({"-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, &o), 11);
    EXPECT_EQ(o.err, "ERROR: The specified option is not supported with the interface being used.\n");
    EXPECT_EQ(o.out, "");
    objects.kivType = 0;
    // Asked for by name, an unsupported object ends in 11, while a group display leaves it out.
    objects.readStatus["OEM_QARN_Serial#BaudRate"] = CIM_NOT_SUPPORTED;
    EXPECT_EQ(Getconfig({"-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, &o), 11);
    objects.readStatus["OEM_QARN_Serial#BaudRate"] = CIM_ACCESS_DENIED;
    EXPECT_EQ(Getconfig({"-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, &o), 9);
    EXPECT_EQ(o.err, "ERROR: Insufficient user privileges to perform operation.\n");
    // Modular Kiv, group display: rows without bit 0x2 are left out.
    objects.kivType = 1;
    Hold("OEM_QARN_Telnet", "Enabled", "1", CIM_TYPE_BOOLEAN);
    Hold("OEM_QARN_SSH", "Enabled", "0", CIM_TYPE_BOOLEAN);
    // The group draws on several classes. BaudRate still has the denied status set above, yet the
    // run ends in 0 with no line for it.
    EXPECT_EQ(Getconfig({"-g", "cfgSerial"}, &o), 0);
    EXPECT_EQ(o.out, "cfgSerialTelnetEnable=1\ncfgSerialSshEnable=0\n");
}

TEST_F(ConfigTest, UserSearchShowsTheSlotOfTheName)
{
    // Gives all 16 slots a name, empty except in slot 3, so that no read of a name ends in
    // CIM_NO_SUCH_PROPERTY.
    for (int i = 1; i <= 16; ++i) {
        Hold("OEM_QARN_User.UserID=" + std::to_string(i), "UserName", i == 3 ? "user55" : "");
    }
    Hold("OEM_QARN_User.UserID=3", "UserID", "3", CIM_TYPE_UINT8, {"Read"});
    Define("OEM_QARN_User", "Password");   // no "Write" qualifier
    Output o;
    EXPECT_EQ(Getconfig({"-u", "user55"}, &o), 0);
    // The password object is a secret whatever its class says.
    EXPECT_EQ(o.out,
              "# cfgUserAdminIndex=3\ncfgUserAdminUserName=user55\n# cfgUserAdminPassword=******** (Write-Only)\n");
    // User names are compared with case, unlike group and object names.
    EXPECT_EQ(Getconfig({"-u", "USER55"}, &o), 8);
    EXPECT_EQ(o.err, "ERROR: The specified user does not exist.\n");
    EXPECT_EQ(o.out, "");
    // A slot whose read failed is not displayed.
    objects.readStatus["OEM_QARN_User.UserID=2#UserName"] = CIM_FAILED;
    // Slot 2 comes before slot 3, and its failure decides the result even though slot 3 still
    // holds the name.
    EXPECT_EQ(Getconfig({"-u", "user55"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Failed to get object value.\n");
    EXPECT_EQ(o.out, "");
    objects.readStatus["OEM_QARN_User.UserID=2#UserName"] = CIM_ACCESS_DENIED;
    EXPECT_EQ(Getconfig({"-u", "user55"}, &o), 9);
    EXPECT_EQ(o.out, "");
}

TEST_F(ConfigTest, HelpTexts)
{
    Output o;
    // The help functions take the context alone, so they go through Capture and not Run. Their
    // status is not checked.
    Capture(&o, [&] { return KorvexGetconfigHelp(&context); });
    const std::string rule(79, '-');
    // Comparing the position with 0 pins the text to the very start of the output, while the
    // searches below accept theirs anywhere.
    EXPECT_EQ(o.out.find("\ngetconfig -- display KIV configuration properties\n\nUsage:\n\nkorvex getconfig -g <group>\n"), 0u);
    EXPECT_NE(o.out.find("\n\n" + rule + "\n\nValid Options:\n\n-g : specifies the configuration group to display\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("  korvex getconfig -f config.txt\n\n" + rule + "\n\n"), std::string::npos);
    Capture(&o, [&] { return KorvexConfigHelp(&context); });
    EXPECT_EQ(o.out.find("\nconfig -- modify KIV configuration properties\n\nUsage:\n\n korvex config -g <group>"), 0u);
    EXPECT_NE(o.out.find(" -p    : remove passwords from configuration file\n"), std::string::npos);
    EXPECT_NE(o.out.find("- Configure a KIV from a configuration file: \n\n  korvex config -f config.txt\n"),
              std::string::npos);
}

}  // namespace
