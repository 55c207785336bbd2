// getniccfg: the Kiv's own network interface: its IPv4 settings, its IPv6
// settings and, on a monolithic system, the LOM sharing state. Nothing is
// written to the Kiv.
#include <cstring>
#include <memory>
#include <new>

#include "config.h"
#include "kivext.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

constexpr const char* kNicClass = "OEM_QARN_NIC";
constexpr const char* kIPv6Group = "cfgIPv6LanNetworking";
// Used both for the allocation and for the size told to initInstance; the two must agree, or the
// instance could reach past its memory.
constexpr uint32_t kInstanceSize = 1024;

struct Label {
    const char* label;
    const char* property;
};

// Row order is print order. Each property here must also be in the filter and among the properties
// checked in KorvexGetniccfg, or its value could reach a %s as null.
constexpr Label kIPv4Lines[] = {
    {"NIC Enabled", "Enabled"},   {"IPv4 Enabled", "IPv4Enabled"}, {"DHCP Enabled", "DhcpEnabled"},
    {"IP Address", "IpAddress"}, {"Subnet Mask", "SubnetMask"},   {"Gateway", "Gateway"},
};

// Printed for a monolithic system only. ActiveLOM is read along with these but has no row, because
// its line depends on the value of NicSelection.
constexpr Label kLomLines[] = {
    {"NIC Selection", "NicSelection"},
    {"Link Detected", "LOMLinkStatus"},
    {"Speed", "LOMLinkSpeed"},
    {"Duplex Mode", "LOMLinkMode"},
};

// The IPv6 objects are split into two lists because the prefix length, printed on a condition,
// comes between the first address and the gateway.
constexpr const char* kIPv6Head[] = {"cfgIPv6Enable", "cfgIPv6AutoConfig", "cfgIPv6Address1"};
constexpr const char* kIPv6Tail[] = {
    "cfgIPv6Gateway",   "cfgIPv6LinkLocalAddress", "cfgIPv6Address2",  "cfgIPv6Address3",  "cfgIPv6Address4",
    "cfgIPv6Address5",  "cfgIPv6Address6",         "cfgIPv6Address7",  "cfgIPv6Address8",  "cfgIPv6Address9",
    "cfgIPv6Address10", "cfgIPv6Address11",        "cfgIPv6Address12", "cfgIPv6Address13", "cfgIPv6Address14",
    "cfgIPv6Address15",
};

int RefuseIPv6Line()
{
    TRACE_ASSERT_FAILED();
    KorvexError("%s", KORVEX_GENERIC_REFUSAL);
    return KORVEX_FAILURE;
}

// The IPv6 lines; the first that fails ends the command.
int PrintIPv6(KorvexExecutionContext* context)
{
    for (const char* object : kIPv6Head) {
        if (KorvexGetConfigDisplayObject(context, kIPv6Group, object, 0, 1) != 0) {
            return RefuseIPv6Line();
        }
    }
    // The first call is a condition, the second a step: the prefix length is displayed only if the
    // address lookup returns 0. A nonzero lookup skips the line and is no failure; a nonzero
    // display is.
    if (KorvexGetConfigIPAddress(context, kIPv6Group, "cfgIPv6Address1", 0) == 0 &&
        KorvexGetConfigDisplayObject(context, kIPv6Group, "cfgIPv6PrefixLength", 0, 1) != 0) {
        return RefuseIPv6Line();
    }
    for (const char* object : kIPv6Tail) {
        if (KorvexGetConfigDisplayObject(context, kIPv6Group, object, 0, 1) != 0) {
            return RefuseIPv6Line();
        }
    }
    return KORVEX_SUCCESS;
}

// The label of each property the display reads, in the filter's order.
constexpr Label kReadOrder[] = {
    {"NIC Enabled", "Enabled"},        {"IPv4 Enabled", "IPv4Enabled"},  {"DHCP Enabled", "DhcpEnabled"},
    {"IP Address", "IpAddress"},       {"Subnet Mask", "SubnetMask"},    {"Gateway", "Gateway"},
    {"NIC Selection", "NicSelection"}, {"Active LOM in Shared Mode", "ActiveLOM"},
    {"Link Detected", "LOMLinkStatus"}, {"Speed", "LOMLinkSpeed"},       {"Duplex Mode", "LOMLinkMode"},
};

// The instance could not be read: each field alone, so that the message
// names the one the Kiv did not give.
int ReportFailedRead(KorvexExecutionContext* context, bool monolithic)
{
    const ClientInterfaceTable* api = context->clientInterface;
    // The first six entries are common to both kinds of system and the last five belong to the
    // monolithic one, so this bound must follow the split in kReadOrder. With monolithic false, i
    // runs from 0 to 5 and stops after Gateway.
    for (size_t i = 0; i < (monolithic ? 11u : 6u); ++i) {
        char value[256] = {};
        CIM_STATUS status = api->getProperty(context->handle, kNicClass, kReadOrder[i].property, sizeof value, value);
        if (status == CIM_ACCESS_DENIED) {
            KorvexError("Insufficient user privileges to perform operation.");
            return KORVEX_INSUFFICIENT_PRIVILEGES;
        }
        if (status != CIM_OK) {
            KorvexError("Failed to get object value: %s", kReadOrder[i].label);
            return KORVEX_FAILURE;
        }
    }
    // Each single read worked although the whole instance did not. The command still fails, since
    // the caller has no instance to print from.
    KorvexError("%s", KORVEX_GENERIC_REFUSAL);
    return KORVEX_FAILURE;
}

}  // namespace

// Reads the IPv4 and LOM values in one getInstance call, checks them, then prints; the IPv6 lines
// are fetched one by one while printing. A failure there therefore comes when the IPv4 block is
// already out, and the LOM block is not reached.
int KorvexGetniccfg(KorvexExecutionContext* context, int argc, char** argv)
{
    (void)argv;
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc > 1) {
        KorvexError("Invalid syntax. The specified subcommand does not require any options.");
        return KORVEX_SYNTAX_ERROR;
    }
    // This flag sets the length of the filter, how many properties are checked or read again one
    // by one, and whether the LOM block is printed.
    const bool monolithic = korvexLocalBinding.getKivType() == 0;
    char filter[256];
    // Eleven names and ten commas make 122 characters, so the longer filter fits in the 256 bytes.
    // A list that did not fit would end the command before anything is read.
    bool built = monolithic ? StrFormatBounded(filter, sizeof filter, "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s", "Enabled",
                                               "IPv4Enabled", "DhcpEnabled", "IpAddress", "SubnetMask", "Gateway",
                                               "NicSelection", "ActiveLOM", "LOMLinkStatus", "LOMLinkSpeed",
                                               "LOMLinkMode")
                            : StrFormatBounded(filter, sizeof filter, "%s,%s,%s,%s,%s,%s", "Enabled", "IPv4Enabled",
                                               "DhcpEnabled", "IpAddress", "SubnetMask", "Gateway");
    if (!built) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    const ClientInterfaceTable* api = context->clientInterface;
    // nothrow turns a failed allocation into null, which the next line carries over to instance,
    // so one check covers both. The unique_ptr frees the memory on each return path.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kInstanceSize]());
    ObjMgrInstance* instance = buffer != nullptr ? api->initInstance(buffer.get(), kInstanceSize) : nullptr;
    if (instance == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    CIM_STATUS status = api->getInstance(context->handle, kNicClass, filter, instance);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, kNicClass, filter, static_cast<int>(status));
        return ReportFailedRead(context, monolithic);
    }
    auto value = [&](const char* property) { return api->instanceGetPropertyValue(instance, property); };
    const char* properties[] = {"Enabled",      "IPv4Enabled", "DhcpEnabled",   "IpAddress",
                                "SubnetMask",   "Gateway",     "NicSelection",  "ActiveLOM",
                                "LOMLinkStatus", "LOMLinkSpeed", "LOMLinkMode"};
    // Runs before the first line is printed, so a missing value gives a refusal and no partial
    // IPv4 block, and the loops below can pass value() straight to %s.
    for (size_t i = 0; i < (monolithic ? 11u : 6u); ++i) {
        if (value(properties[i]) == nullptr) {
            TRACE_ASSERT_FAILED();
            KorvexError("%s", KORVEX_GENERIC_REFUSAL);
            return KORVEX_FAILURE;
        }
    }

    KorvexPrint("%s", "");
    KorvexPrint("IPv4 settings:");
    for (const Label& line : kIPv4Lines) {
        KorvexPrint("%-15s = %s", line.label, value(line.property));
    }
    if (int rc = PrintIPv6(context); rc != KORVEX_SUCCESS) {
        return rc;
    }
    if (!monolithic) {
        return KORVEX_SUCCESS;
    }
    KorvexPrint("%s", "");
    KorvexPrint("LOM Status:");
    for (const Label& line : kLomLines) {
        KorvexPrint("%-15s = %s", line.label, value(line.property));
    }
    // The label has 25 characters. The width of 15 is a minimum, so it is printed whole and its
    // equals sign stands further right than the others.
    if (StrEqualNoCase(value("NicSelection"), "Dedicated") == 0) {
        KorvexPrint("%-15s = %s", "Active LOM in Shared Mode", value("ActiveLOM"));
    }
    return KORVEX_SUCCESS;
}

int KorvexGetniccfgHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getniccfg -- %s", "display current network settings");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getniccfg\n");
    return 0;
}
