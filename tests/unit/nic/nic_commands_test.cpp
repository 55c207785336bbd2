// getniccfg and getteaminfo through a fake client table: the IPv6 and LOM
// blocks of the display, and every answer of the teaming method.
#include <cstring>

#include "config_fixture.h"
#include "objmgr/instance.h"

namespace {

using configtest::Output;

// Runs the two commands through the shared ConfigTest fixture, with a client table that reads held
// values and answers the teaming method from a Method object. Values are held under
// "class#property" keys: the instance read collects the NIC ones from there, and the display is
// compared as whole text. For getteaminfo a test sets status, methodStatus and text before Run,
// and reads the log of invocations afterwards.
struct Method {
    CIM_STATUS status = CIM_OK;
    uint32_t methodStatus = 0;
    std::string text;
    std::vector<std::string> calls;
};
// Lets FakeInvoke, a plain function, find the running test's Method; it is null outside a test.
Method* g_method = nullptr;

// Builds an instance from the held values whose class equals path and whose name occurs in filter.
// A value that is not held is just absent from the instance; the read fails as a whole when
// nothing matches.
CIM_STATUS FakeGetInstance(ObjMgrHandle*, const char* path, const char* filter, ObjMgrInstance* instance)
{
    bool any = false;
    for (const auto& [key, value] : configtest::g_objects->values) {
        size_t hash = key.find('#');
        std::string property = key.substr(hash + 1);
        // This is a substring test, so a filter that names IPv4Enabled also brings in a held
        // Enabled. Extra properties do no harm to a caller that looks them up by name.
        if (key.substr(0, hash) == path && std::strstr(filter, property.c_str()) != nullptr) {
            ObjMgrInstanceAddProperty(instance, property.c_str(), value.c_str());
            any = true;
        }
    }
    return any ? CIM_OK : CIM_FAILED;
}

CIM_STATUS FakeInvoke(ObjMgrHandle*, const char* path, const char* method, const char*, uint32_t size, char* out,
                      uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    // The buffer size is part of the log entry, which lets a test check how much room the command
    // offers.
    g_method->calls.push_back(std::string(path) + "." + method + "/" + std::to_string(size));
    std::memset(out, 0, size);
    // The copy is capped at size and adds no terminator. A shorter text ends at the zeros set
    // above, but one of size bytes or more leaves the buffer without any zero.
    std::memcpy(out, g_method->text.c_str(), std::min<size_t>(size, g_method->text.size()));
    *methodStatus = g_method->methodStatus;
    return g_method->status;
}

const ClientInterfaceTable* Table()
{
    // Built once, on first use, as a copy of the fixture's own fake table. The four entries below
    // are replaced and the rest keep their behaviour.
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t = *configtest::FakeClientTable();
        t.getInstance = FakeGetInstance;
        // Setting up an instance and looking up its properties go to the object manager's
        // functions, so the commands read what FakeGetInstance added through the same format.
        t.initInstance = ObjMgrInitInstance;
        t.instanceGetPropertyValue = ObjMgrInstanceGetPropertyValue;
        t.invokeMethod = FakeInvoke;
        return t;
    }();
    return &table;
}

class NicCommands : public configtest::ConfigTest {
protected:
    Method method;
    void SetUp() override
    {
        // The base goes first, so that the client table assigned next is the one that stays for
        // the test.
        ConfigTest::SetUp();
        context.clientInterface = Table();
        g_method = &method;
        const char* nic[][2] = {{"Enabled", "1"},          {"IPv4Enabled", "1"},       {"DhcpEnabled", "0"},
                                {"IpAddress", "10.0.0.2"}, {"SubnetMask", "255.0.0.0"}, {"Gateway", "10.0.0.1"},
                                {"NicSelection", "Dedicated"}, {"ActiveLOM", "None"}, {"LOMLinkStatus", "Yes"},
                                {"LOMLinkSpeed", "1Gb/s"},  {"LOMLinkMode", "Full Duplex"}};
        for (auto& [property, value] : nic) Hold("OEM_QARN_NIC", property, value);
        const char* v6[][2] = {{"Enabled", "1"}, {"AutoConfig", "0"}, {"Address", "2001:db8::5"},
                               {"PrefixLen", "64"}, {"Gateway", "2001:db8::1"}, {"LinkLocalAddress", "fe80::5"},
                               {"LinkLocalPrefixLength", "64"}};
        for (auto& [property, value] : v6) Hold("OEM_QARN_IPv6LanNetworking", property, value);
        // Extended addresses run from 2 to 15, since address 1 is the plain Address property. The
        // two names per address are built differently: ExtendedAddress2 goes with
        // ExtAddr2PrefixLength.
        for (int n = 2; n <= 15; ++n) {
            Hold("OEM_QARN_IPv6LanNetworking", "ExtendedAddress" + std::to_string(n), "::");
            Hold("OEM_QARN_IPv6LanNetworking", "ExtAddr" + std::to_string(n) + "PrefixLength", "0");
        }
    }
    void TearDown() override
    {
        // The pointer refers to a member of this fixture and must not outlive it.
        g_method = nullptr;
        ConfigTest::TearDown();
    }
};

const std::string kIPv4 =
    "\nIPv4 settings:\n"
    "NIC Enabled     = 1\nIPv4 Enabled    = 1\nDHCP Enabled    = 0\n"
    "IP Address      = 10.0.0.2\nSubnet Mask     = 255.0.0.0\nGateway         = 10.0.0.1\n";

// Expected IPv6 block. With prefix false the first address is "::" and the prefix length line is
// left out, the way the command shows an unset address.
std::string IPv6(bool prefix)
{
    std::string s = "\nIPv6 settings:\nIPv6 Enabled       = 1\nDHCP6 Enabled      = 0\n"
                    "IP Address 1       = " + std::string(prefix ? "2001:db8::5" : "::") + "\n";
    if (prefix) s += "Prefix Length      = 64\n";
    s += "Gateway            = 2001:db8::1\nLink Local Address = fe80::5/64\n";
    // Seven blanks after a one-digit number and six after a two-digit one keep the equals signs in
    // one column.
    for (int n = 2; n <= 15; ++n) s += "IP Address " + std::to_string(n) + std::string(n < 10 ? 7 : 6, ' ') + "= ::\n";
    return s;
}

// The first run has a dedicated NIC, so the display stops at the duplex mode. Once the selection
// is "Shared", a last line names the active LOM.
TEST_F(NicCommands, GetniccfgMonolithicEndsWithTheLomBlock)
{
    Output o;
    EXPECT_EQ(Run(KorvexGetniccfg, {}, &o), 0) << o.err;
    EXPECT_EQ(o.out, kIPv4 + IPv6(true) +
                         "\nLOM Status:\nNIC Selection   = Dedicated\nLink Detected   = Yes\n"
                         "Speed           = 1Gb/s\nDuplex Mode     = Full Duplex\n");
    EXPECT_EQ(o.err, "");

    Hold("OEM_QARN_NIC", "NicSelection", "Shared");
    Hold("OEM_QARN_NIC", "ActiveLOM", "NIC3");
    // An unset address must also drop its prefix length, although PrefixLen is still held as 64.
    Hold("OEM_QARN_IPv6LanNetworking", "Address", "::");
    EXPECT_EQ(Run(KorvexGetniccfg, {}, &o), 0);
    EXPECT_EQ(o.out, kIPv4 + IPv6(false) +
                         "\nLOM Status:\nNIC Selection   = Shared\nLink Detected   = Yes\n"
                         "Speed           = 1Gb/s\nDuplex Mode     = Full Duplex\n"
                         "Active LOM in Shared Mode = NIC3\n");
}

TEST_F(NicCommands, GetniccfgModularAndItsFailures)
{
    // With this type the same held values give no LOM block at all.
    objects.kivType = 1;
    Output o;
    EXPECT_EQ(Run(KorvexGetniccfg, {}, &o), 0);
    EXPECT_EQ(o.out, kIPv4 + IPv6(true));

    // FakeGetInstance does not look at readStatus, so this failure arrives through another entry
    // of the client table. The IPv6 values are thus not read the way the NIC instance is.
    objects.readStatus["OEM_QARN_IPv6LanNetworking#Gateway"] = CIM_FAILED;
    EXPECT_EQ(Run(KorvexGetniccfg, {}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Failed to get object value.\nERROR: " + std::string(KORVEX_GENERIC_REFUSAL) + "\n");

    // The other NIC properties still match, so the instance read succeeds and Gateway is merely
    // missing from it. Nothing may be printed then, not even the values that were found.
    objects.values.erase("OEM_QARN_NIC#Gateway");
    EXPECT_EQ(Run(KorvexGetniccfg, {}, &o), 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Run(KorvexGetniccfg, {"-x"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
}

// The CIM status is judged before the method's own: access denied exits with 9 and not supported
// with 2. When the call went through, method status 5 and an empty text both count as "not
// available" with exit 0, while 3 is a refusal with exit 1.
TEST_F(NicCommands, GetteaminfoAnswers)
{
    struct Case {
        CIM_STATUS status;
        uint32_t methodStatus;
        std::string text;
        int exit;
        std::string out, err;
    } cases[] = {
        {CIM_OK, 0, "bond0: active-backup", 0, "bond0: active-backup\n", ""},
        {CIM_OK, 0, "%s%n", 0, "%s%n\n", ""},
        {CIM_OK, 5, "ignored", 0, "NIC teaming info is not currently available.\n", ""},
        {CIM_OK, 0, "", 0, "NIC teaming info is not currently available.\n", ""},
        {CIM_OK, 3, "text", 1, "", "ERROR: " + std::string(KORVEX_GENERIC_REFUSAL) + "\n"},
        {CIM_ACCESS_DENIED, 0, "", 9, "", "ERROR: Insufficient user privileges to perform operation.\n"},
        {CIM_NOT_SUPPORTED, 0, "", 2, "", "ERROR: " + std::string(KORVEX_GENERIC_REFUSAL) + "\n"},
    };
    for (const Case& c : cases) {
        method.status = c.status;
        method.methodStatus = c.methodStatus;
        method.text = c.text;
        Output o;
        EXPECT_EQ(Run(KorvexGetteaminfo, {}, &o), c.exit) << c.text;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
    // The last case failed, yet its call is logged: the method was invoked with a 16384-byte
    // buffer.
    EXPECT_EQ(method.calls.back(), "OEM_QARN_NIC.GetTeamingInfo/16384");
    // A text that fills the whole buffer still ends inside it.
    method.status = CIM_OK;
    method.methodStatus = 0;
    // 20000 characters overfill the 16384-byte buffer, so the fake leaves no zero in it. The
    // command must keep the last byte for a terminator, which leaves 16383 characters to print.
    method.text = std::string(20000, 't');
    Output o;
    EXPECT_EQ(Run(KorvexGetteaminfo, {}, &o), 0);
    EXPECT_EQ(o.out, std::string(16383, 't') + "\n");
    EXPECT_EQ(Run(KorvexGetteaminfo, {"-v"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    EXPECT_EQ(KorvexGetteaminfoHelp(&context), 0);
}

}  // namespace
