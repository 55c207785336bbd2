// The real korvex against the simulated Kiv where objects and subcommands
// meet the edges of their values: the BTU figures of the cap range at the
// top of the watt range, the PCIe allocation without the middleware, the
// port a service already holds, exit codes of setniccfg and closessn,
// directory records cut at a field boundary and the norbalsd help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

class ObjectEdges : public testsupport::LocalKivTest {
protected:
    RunResult Get(const char* group, const char* object) { return Korvex({"getconfig", "-g", group, "-o", object}); }
};

TEST_F(ObjectEdges, CapRangeBtuDoesNotWrap)
{
    Type("0x80");
    struct Case {
        const char* watts;
        const char* max;
        const char* min;
    } cases[] = {
        {"65535", "65535 AC W | 223672 Btu/hr", "65535 AC W | 223670 Btu/hr"},
        {"19202", "19202 AC W | 65538 Btu/hr", "19202 AC W | 65535 Btu/hr"},
        {"500", "500 AC W | 1708 Btu/hr", "500 AC W | 1705 Btu/hr"},
    };
    for (const Case& c : cases) {
        Kivctl({"power", "cap", std::string("max=") + c.watts, std::string("min=") + c.watts});
        RunResult r = Get("cfgServerPower", "cfgServerMaxPowerCapacity");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.max) + "\n");
        r = Get("cfgServerPower", "cfgServerMinPowerCapacity");
        EXPECT_EQ(r.out, std::string(c.min) + "\n");
    }
}

TEST_F(ObjectEdges, PcieAllocationWithoutMiddlewareIsNotSupported)
{
    Type("0x81");
    RunResult r = Get("cfgServerPower", "cfgServerPowerPCIeAllocation");
    EXPECT_EQ(r.status, 11);
    EXPECT_TRUE(Has(r.err, "ERROR: The specified option is not supported with the interface being used.\n")) << r.err;
    EXPECT_FALSE(Has(r.err, "Failed to get object value.")) << r.err;
    // The group listing passes over the object, and a saved file loads back.
    r = Korvex({"getconfig", "-g", "cfgServerPower"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "cfgServerPowerPCIeAllocation")) << r.out;
    SaveLoadSave();
}

TEST_F(ObjectEdges, APortAnotherServiceHoldsIsRefused)
{
    const std::string duplicate =
        "ERROR: Another object exists with the specified value. Duplicate values are\nnot allowed for the requested "
        "object.\n";
    Type("0x81");   // the video port is an object of the modular Kiv
    struct Case {
        const char* object;
        const char* held;   // a port of another service
    } cases[] = {
        {"cfgKivTuneTelnetPort", "5901"},       // the console video port
        {"cfgKivTuneHttpPort", "5900"},         // the console keyboard and mouse port
        {"cfgKivTuneHttpsPort", "22"},
        {"cfgKivTuneSshPort", "80"},
        {"cfgKivTuneConRedirPort", "5901"},
        {"cfgKivTuneConRedirVideoPort", "5900"},
        {"cfgKivTuneConRedirPort", "3668"},     // the virtual-media port
    };
    for (const Case& c : cases) {
        RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", c.object, c.held});
        EXPECT_EQ(r.status, 14) << c.object << "=" << c.held << " " << r.out << r.err;
        EXPECT_EQ(r.err, duplicate) << c.object;
    }
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneTelnetPort", "2323"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneConRedirVideoPort", "5901"});
    EXPECT_EQ(r.status, 0) << "its own port: " << r.err;
    SaveLoadSave();
}

TEST_F(ObjectEdges, ExitCodesOfSetniccfgAndClosessn)
{
    Type("0x80");
    RunResult r = Korvex({"setniccfg", "-s6", "2001:db8::77", "129", "2001:db8::1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.out, "");
    r = Korvex({"closessn", "-u", ""});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
    EXPECT_FALSE(Has(Log(), "SessionClose")) << "nothing is sent";
    r = Korvex({"closessn", "-u", "root"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ObjectEdges, DirectoryRecordsCutAtAFieldBoundary)
{
    Type("0x80");
    // Directory service: login on, time-out 120, nothing after.
    Kivctl({"extcfg", "0x07", "0", "--raw", "0178000000"});
    RunResult r = Korvex({"getconfig", "-g", "cfgActiveDirectory"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "cfgADEnable=1\n") && Has(r.out, "cfgADAuthTimeout=120\n") && Has(r.out, "cfgADKivName=\n"))
        << r.out;
    // Server lookup: the two flags only.
    Kivctl({"extcfg", "0x2D", "0", "--raw", "0101"});
    r = Korvex({"getconfig", "-g", "cfgActiveDirectory"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "cfgADDcSRVLookupEnable=1\ncfgADDcSRVLookupbyUserdomain=1\ncfgADDcSRVLookupDomainName=\n"))
        << r.out;
    // Smart-card logon: the mode only.
    Kivctl({"extcfg", "0x25", "0", "--raw", "01"});
    r = Korvex({"getconfig", "-g", "cfgSmartCard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cfgSmartCardLogonEnable=1\ncfgSmartCardCRLEnable=0\n");

    // Cut inside a field: the time-out, then a lookup name's text.
    for (const std::vector<std::string>& raw :
         {std::vector<std::string>{"0x07", "0", "--raw", "01780000"}, {"0x2D", "0", "--raw", "010103aa"}}) {
        std::vector<std::string> args{"extcfg"};
        args.insert(args.end(), raw.begin(), raw.end());
        Kivctl(args);
        r = Korvex({"getconfig", "-g", "cfgActiveDirectory"});
        EXPECT_EQ(r.status, 1) << raw[0];
        EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n") << raw[0];
        Kivctl({"extcfg", raw[0], "0", "--raw", raw[0] == "0x07" ? "0178000000" : "0101"});
    }
}

TEST_F(ObjectEdges, NorbalsdHelpLines)
{
    const std::string rule(79, '-');
    RunResult r = Korvex({"help", "norbalsd"});
    EXPECT_EQ(r.out, "\nnorbalsd -- perform Norbal SD Card initialization\n\nUsage:\n\n"
                     "korvex norbalsd < initialize | status >\n\n"
                     "-----------------------------------------------------\n\nValid Options:\n\n"
                     "initialize- Removes all partitions on the Norbal SD card and initializes it.\n\n"
                     "status    - Provides status of the last operation performed on Norbal SD card\n\n" +
                         rule + "\n\nUsage Examples: \n\n- Initialize the Norbal SD card: \n\n"
                         "  korvex norbalsd initialize \n\n- Get the status of the Norbal SD card: \n\n"
                         "  korvex norbalsd status \n\n" + rule + "\n\n");
}

}  // namespace
