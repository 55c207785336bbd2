// setniccfg: switches the Kiv's network interface between DHCP and a static
// IPv4 or IPv6 address, or toggles it on and off.
#include <cstring>

#include "argtable_scope.h"
#include "checkwrites.h"
#include "config.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

// Changes the network settings through the object-manager interface held in the execution context.
// The handler turns the parsed options into a bit word, refuses the combinations that make no
// sense, then hands over to one of three operations: toggle the interface, turn DHCP on, or set a
// static address. Each operation reads or checks first and writes afterwards, so a refusal at the
// first stage changes nothing. Results go back as exit codes, and no state is kept between calls.
// IPv4 and IPv6 share the code paths but use different classes and properties.
constexpr const char* kNicClass = "OEM_QARN_NIC";
constexpr const char* kIPv6Class = "OEM_QARN_IPv6LanNetworking";
constexpr const char* kIPv6Group = "cfgIPv6LanNetworking";
constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
constexpr const char* kPrivileges = "Insufficient user privileges to perform operation.";
constexpr uint16_t kValueSize = 256;

// Option word bits.
constexpr uint32_t kOptD = 1, kOptO = 2, kOptS = 4, kOptValues = 8, kOpt6 = 16;

int Syntax()
{
    KorvexError("%s", kSyntax);
    return KORVEX_SYNTAX_ERROR;
}

// The status of a read or a write: 2 is the privilege error, any other
// failure the generic refusal.
int Refusal(CIM_STATUS status)
{
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    KorvexError("%s", KORVEX_GENERIC_REFUSAL);
    return KORVEX_FAILURE;
}

// Traces the class, property and status of a failed write, then lets Refusal choose the user's
// message and the exit code. A denied access gets the message but no trace entry.
int WriteFailed(const char* className, const char* property, CIM_STATUS status)
{
    if (status != CIM_ACCESS_DENIED) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, className, property, static_cast<int>(status));
    }
    return Refusal(status);
}

// Reads the current state and writes the opposite, so the outcome depends on what the read
// returned. A failed read ends the call before anything is written.
int Toggle(KorvexExecutionContext* context)
{
    const ClientInterfaceTable* api = context->clientInterface;
    char current[kValueSize] = {};
    CIM_STATUS status = api->getProperty(context->handle, kNicClass, "Enabled", sizeof current, current);
    // Handled here rather than through Refusal because the other read failures get a message of
    // their own about the NIC state, not the generic one.
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, kNicClass, "Enabled", static_cast<int>(status));
        KorvexError("Unable to determine current NIC state.");
        return KORVEX_FAILURE;
    }
    // Any non-zero result counts as enabled. A result of 0 makes enable true and writes "1"; a
    // result of 1 makes it false and writes "0".
    const bool enable = StrToBoolean(current) == 0;
    status = api->setProperty(context->handle, kNicClass, "Enabled", enable ? "1" : "0");
    if (status != CIM_OK) {
        return WriteFailed(kNicClass, "Enabled", status);
    }
    // The message follows the value just written; the property is not read back.
    KorvexPrint(enable ? "NIC is now ENABLED" : "NIC is now DISABLED");
    return KORVEX_SUCCESS;
}

// One routine serves both address families by picking the class and property pair up front:
// DhcpEnabled on the NIC class for IPv4, AutoConfig on the IPv6 class otherwise.
int EnableDhcp(KorvexExecutionContext* context, bool ipv6)
{
    const ClientInterfaceTable* api = context->clientInterface;
    const char* className = ipv6 ? kIPv6Class : kNicClass;
    const char* property = ipv6 ? "AutoConfig" : "DhcpEnabled";
    char current[kValueSize] = {};
    CIM_STATUS status = api->getProperty(context->handle, className, property, sizeof current, current);
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, className, property, static_cast<int>(status));
        return Refusal(status);
    }
    // Already being on counts as success and skips the write, so the command can be repeated
    // without effect.
    if (StrToBoolean(current) != 0) {
        KorvexPrint(ipv6 ? "DHCP6 is already ENABLED" : "DHCP is already ENABLED");
        return KORVEX_SUCCESS;
    }
    status = api->setProperty(context->handle, className, property, "1");
    if (status != CIM_OK) {
        return WriteFailed(className, property, status);
    }
    KorvexPrint(ipv6 ? "DHCP6 is now ENABLED" : "DHCP is now ENABLED");
    return KORVEX_SUCCESS;
}

// Works in three stages: check all the values, turn DHCP off, write the addresses. The parameter
// second is the subnet mask for IPv4 and the prefix length for IPv6.
int SetStatic(KorvexExecutionContext* context, bool ipv6, const char* address, const char* second,
              const char* gateway)
{
    const ClientInterfaceTable* api = context->clientInterface;
    const char* className = ipv6 ? kIPv6Class : kNicClass;
    const char* dhcpProperty = ipv6 ? "AutoConfig" : "DhcpEnabled";
    // Every value is checked before the first write, so that a bad one
    // leaves every setting as it was.
    if (!ipv6) {
        size_t refused = 0;
        // The addresses are refused under DHCP (7), which the first write turns off.
        CIM_STATUS checked = KorvexCheckWrites(context, {{kNicClass, "IpAddress", address, CIM_NOT_SUPPORTED},
                                                         {kNicClass, "SubnetMask", second, CIM_NOT_SUPPORTED},
                                                         {kNicClass, "Gateway", gateway, CIM_NOT_SUPPORTED},
                                                         {kNicClass, dhcpProperty, "0"}},
                                               &refused);
        // The index follows the order of the check list: 0 is the address, 1 the mask, 2 the
        // gateway. The messages must keep that order; a bad mask gives 1 and so "Invalid subnet
        // mask specified." Index 3 is the DHCP flag, which has no message here and goes on to the
        // general case.
        if (checked == CIM_INVALID_PARAMETER && refused < 3) {
            const char* messages[] = {"Invalid IP address specified.", "Invalid subnet mask specified.",
                                      "Invalid gateway address specified."};
            KorvexError("%s", messages[refused]);
            return KORVEX_SYNTAX_ERROR;
        }
        if (checked != CIM_OK) {
            return static_cast<int>(KorvexCIMStatus(checked));
        }
    } else if (int checked = KorvexCheckConfigWrites(context, kIPv6Group, 0,
                                                     {{"cfgIPv6AutoConfig", "0"},
                                                      {"cfgIPv6Address1", address},
                                                      {"cfgIPv6PrefixLength", second},
                                                      {"cfgIPv6Gateway", gateway}});
               checked != 0) {
        // This check already yields an exit code, so it is returned without the conversion that
        // the IPv4 status needs.
        return checked;
    }
    // Has to precede the address writes for both families. Only this flag goes through
    // setProperty; the addresses take another route below.
    CIM_STATUS status = api->setProperty(context->handle, className, dhcpProperty, "0");
    if (status != CIM_OK) {
        return WriteFailed(className, dhcpProperty, status);
    }
    if (!ipv6) {
        // The three IPv4 values travel as one name=value list in a single call. The fixed text
        // takes 31 characters, so three dotted addresses of 15 characters each make 76, well
        // inside the buffer.
        char list[256];
        if (!StrFormatBounded(list, sizeof list, "%s=%s,%s=%s,%s=%s", "IpAddress", address, "SubnetMask", second,
                              "Gateway", gateway)) {
            KorvexError("Command line too long");
            return KORVEX_FAILURE;
        }
        if (uint32_t rc = KorvexCIMStatus(api->modifyInstance(context->handle, kNicClass, list)); rc != 0) {
            return static_cast<int>(rc);
        }
    } else {
        // The IPv6 values are written one by one in this order, and the loop stops at the first
        // that fails.
        struct Step {
            const char* object;
            const char* value;
        } steps[] = {{"cfgIPv6Address1", address}, {"cfgIPv6PrefixLength", second}, {"cfgIPv6Gateway", gateway}};
        for (const Step& s : steps) {
            // An exit code whose message was printed already: it is the answer
            // as it stands, never read again as an object-manager status.
            if (int set = KorvexConfigSetObjectValue(context, kIPv6Group, s.object, 0, s.value, 0); set != 0) {
                return set;
            }
        }
    }
    KorvexPrint("Static IP configuration enabled and modified successfully");
    return KORVEX_SUCCESS;
}

}  // namespace

// Checks the arguments, then the option combinations, then dispatches. The words that reach an
// operation are 1 or 17 for -d, 2 for -o, and 12 or 28 for -s with its three values.
int KorvexSetniccfg(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* dhcp = arg_lit0("d", nullptr, "enable DHCP");
    arg_lit* six = arg_lit0("6", nullptr, "Configure IPv6 parameters");
    arg_lit* toggle = arg_lit0("o", nullptr, "enable or disable NIC");
    arg_lit* fixed = arg_lit0("s", "static address", "set static IP address");
    // The parser itself refuses a fourth value; fewer than three are caught later, under -s.
    arg_str* values = arg_strn(nullptr, nullptr, nullptr, 0, 3, "test");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(dhcp, six, toggle, fixed, values, end);

    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc <= 1) {
        return Syntax();
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        return Syntax();
    }
    // Repeating an option makes no difference, since only the presence of each is kept. For
    // example, -s6 with three values gives 4 + 8 + 16 = 28.
    const uint32_t word = (dhcp->count > 0 ? kOptD : 0) | (toggle->count > 0 ? kOptO : 0) |
                          (fixed->count > 0 ? kOptS : 0) | (values->count > 0 ? kOptValues : 0) |
                          (six->count > 0 ? kOpt6 : 0);
    if ((word & kOpt6) && korvexLocalBinding.getKivType() == 1) {
        return Syntax();
    }
    // -6 only selects the address family and needs an action beside it. Because this test comes
    // first, -o with -6 (18) gets this message and not the one for -o.
    if ((word & kOpt6) && !(word & (kOptD | kOptS))) {
        KorvexError("The -6 option can only be used in combination with the -d or -s option.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The word must be exactly 2, so a stray value after -o (10) is refused as well as another
    // option.
    if ((word & kOptO) && word != kOptO) {
        KorvexError("The -o option cannot be used with any other options.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (word & kOptS) {
        if (word & (kOptD | kOptO)) {
            KorvexError("The -s option cannot be used with any other options.");
            return KORVEX_SYNTAX_ERROR;
        }
        // The parser caps the count at three, so this catches too few. It also guarantees that
        // sval[0] to sval[2] are filled when SetStatic is called.
        if (values->count != 3) {
            KorvexError("The -s option requires IP address, subnet mask, and gateway.");
            return KORVEX_SYNTAX_ERROR;
        }
    } else if (word & kOptValues) {
        // Values belong to -s alone: -d with a stray word gives 9 and ends here.
        return Syntax();
    }
    const bool ipv6 = (word & kOpt6) != 0;
    if (word & kOptO) {
        return Toggle(context);
    }
    if (word & kOptD) {
        return EnableDhcp(context, ipv6);
    }
    if (word & kOptS) {
        return SetStatic(context, ipv6, values->sval[0], values->sval[1], values->sval[2]);
    }
    // Reached only with a word of 0, when the parse succeeded but no option or value was counted.
    return KORVEX_SYNTAX_ERROR;
}

int KorvexSetniccfgHelp(KorvexExecutionContext* /*context*/)
{
    // Only type 0 gets the lines about -d6 and -s6.
    const bool monolithic = korvexLocalBinding.getKivType() == 0;
    KorvexPrint("setniccfg -- %s", "modify network configuration properties");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex setniccfg -d");
    if (monolithic) {
        KorvexPrint("korvex setniccfg -d6");
    }
    KorvexPrint("korvex setniccfg -o");
    // The branches also differ in where the extra "\n" sits: it belongs to whichever line ends the
    // list, so a blank line follows in both cases.
    if (monolithic) {
        KorvexPrint("korvex setniccfg -s <ipv4_address> <subnetmask> <ipv4_gateway>");
        KorvexPrint("korvex setniccfg -s6 <ipv6_address> <prefix_length> <ipv6_gateway>\n");
    } else {
        KorvexPrint("korvex setniccfg -s <ipv4_address> <subnetmask> <ipv4_gateway>\n");
    }
    KorvexPrint("-d  : enable DHCP");
    if (monolithic) {
        KorvexPrint("-d6 : enable DHCP6");
    }
    KorvexPrint("-o  : enable/disable NIC");
    if (monolithic) {
        KorvexPrint("-s  : enable static IPv4 address and set parameters");
        KorvexPrint("-s6 : enable static IPv6 address and set parameters\n");
    } else {
        KorvexPrint("-s  : enable static IPv4 address and set parameters\n");
    }
    return 0;
}
