// getsysinfo: one report of the Kiv's identity, its network settings, the
// server's identity, the watchdog and the embedded NICs' MAC addresses,
// driven by one table of sections, each a table of labelled properties.
#include <argtable2.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "argtable_scope.h"
#include "kivext.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "strlib.h"
#include "tracelog.h"

// Turns command options into a set of section bits and prints the matching sections from constant
// tables. The options are first gathered in a 32-bit word, which is then mapped to an 8-bit
// section mask; the two use different bit values. For each selected section the rows are read one
// property at a time and appended to that section's own string, and printing starts only when all
// sections are built. One exit code is shared by the sections, and a failed or refused read
// changes it without stopping the sections that follow. The tables end in null rows, and the order
// of some rows matters, because an address takes its prefix length from the row after it.
const char KORVEX_GETSYSINFO_DESCRIPTION[] = "display general KIV and system information";

namespace {

// Size of the buffer for one property value; ReadRow accepts a value that fills it completely,
// with no terminator.
constexpr uint32_t kValueSize = 1024;
constexpr const char* kClassPrefix = "OEM_QARN_";
constexpr const char* kUnknown = "<UNKNOWN>";
constexpr const char* kIPv6Class = "IPv6LanNetworking";

// A table of these ends with a row whose label is null. ShowSection tests only the label, and the
// helpers that look at property or className must not be given that last row.
struct SysinfoRow {
    const char* label;
    const char* className;   // without the common prefix
    const char* property;
};

// A null title ends the table of sections. The order of the sections there is the order of the
// report, whatever order the options were given in.
struct SysinfoSection {
    const char* title;
    const SysinfoRow* rows;
    uint32_t flags;          // low byte: the section bit
};

// Section bits.
constexpr uint8_t SYSINFO_KIV = 0x01;
// Each section has its own bit, and it must fit in the low byte, since the mask is a uint8_t and
// ShowSysinfo looks at no other part of the flags.
constexpr uint8_t SYSINFO_SYSTEM = 0x02;
constexpr uint8_t SYSINFO_WATCHDOG = 0x04;
constexpr uint8_t SYSINFO_IPV4 = 0x08;
constexpr uint8_t SYSINFO_IPV6 = 0x10;
constexpr uint8_t SYSINFO_COMMON = 0x20;
constexpr uint8_t SYSINFO_MACS = 0x40;

constexpr SysinfoRow sysinfoKivTable[] = {
    {"KIV Date/Time", "KIV", "KivTime"},
    {"Firmware Version", "KIV", "FirmwareVersion"},
    {"Firmware Build", "KIV", "BuildVersion"},
    {"Last Firmware Update", "KIV", "FirmwareUpdated"},
    {"Hardware Version", "KIV", "HardwareVersion"},
    {"MAC Address", "NIC", "MacAddress"},
    {nullptr, nullptr, nullptr},
};

constexpr SysinfoRow sysinfoIPv46Table[] = {
    {"Register DNS KIV Name", "DNS", "Enabled"},
    {"DNS KIV Name", "DNS", "KivName"},
    {"Current DNS Domain", "DNS", "DomainName"},
    {"Domain Name from DHCP", "DNS", "DomainNameDhcp"},
    {nullptr, nullptr, nullptr},
};

constexpr SysinfoRow sysinfoIPv4Table[] = {
    {"Enabled", "NIC", "IPv4Enabled"},
    {"Current IP Address", "NIC", "IpAddress"},
    {"Current IP Gateway", "NIC", "Gateway"},
    {"Current IP Netmask", "NIC", "SubnetMask"},
    {"DHCP Enabled", "NIC", "DhcpEnabled"},
    {"Current DNS Server 1", "DNS", "Server1"},
    {"Current DNS Server 2", "DNS", "Server2"},
    {"DNS Servers from DHCP", "DNS", "DhcpEnabled"},
    {nullptr, nullptr, nullptr},
};

// Makes an address row directly followed by its prefix length row, the order ShowSection needs to
// join them. For 2 the properties are ExtendedAddress2 and ExtAddr2PrefixLength, shown as one line
// under "Current IP Address 2".
#define SYSINFO_IPV6_EXTENDED(n)                                                   \
    {"Current IP Address " #n, kIPv6Class, "ExtendedAddress" #n},                  \
    {                                                                              \
        "Prefix Length IP " #n, kIPv6Class, "ExtAddr" #n "PrefixLength"            \
    }

// Gateway, LinkLocalAddress and the extended addresses must each stay directly before their prefix
// length: the join takes whatever row comes next. The label of a joined second row is not printed.
// An extended address above 15 would also need a wider range in JoinsNext.
constexpr SysinfoRow sysinfoIPv6Table[] = {
    {"Enabled", kIPv6Class, "Enabled"},
    {"Current IP Address 1", kIPv6Class, "Address"},
    {"Current IP Gateway", kIPv6Class, "Gateway"},
    {"Prefix Length", kIPv6Class, "PrefixLen"},
    {"Autoconfig", kIPv6Class, "AutoConfig"},
    {"Link Local IP Address", kIPv6Class, "LinkLocalAddress"},
    {"Link Location Prefix Length", kIPv6Class, "LinkLocalPrefixLength"},
    SYSINFO_IPV6_EXTENDED(2),
    SYSINFO_IPV6_EXTENDED(3),
    SYSINFO_IPV6_EXTENDED(4),
    SYSINFO_IPV6_EXTENDED(5),
    SYSINFO_IPV6_EXTENDED(6),
    SYSINFO_IPV6_EXTENDED(7),
    SYSINFO_IPV6_EXTENDED(8),
    SYSINFO_IPV6_EXTENDED(9),
    SYSINFO_IPV6_EXTENDED(10),
    SYSINFO_IPV6_EXTENDED(11),
    SYSINFO_IPV6_EXTENDED(12),
    SYSINFO_IPV6_EXTENDED(13),
    SYSINFO_IPV6_EXTENDED(14),
    SYSINFO_IPV6_EXTENDED(15),
    {"DNS Servers from DHCPv6", kIPv6Class, "AutoDns"},
    {"Current DNS Server 1", kIPv6Class, "DnsServer1"},
    {"Current DNS Server 2", kIPv6Class, "DnsServer2"},
    {nullptr, nullptr, nullptr},
};

#undef SYSINFO_IPV6_EXTENDED

// Serves both as the label in the system table and as the key by which ShowSection finds the row
// to hide, so the two cannot drift apart.
constexpr const char* kBmcFirmwareLabel = "BMC Firmware Version";

constexpr SysinfoRow sysinfoSystemTable[] = {
    {"System Model", "System", "Description"},
    {"System Revision", "System", "SystemRevision"},
    {"System BIOS Version", "System", "BiosVersion"},
    {kBmcFirmwareLabel, "BMC", "FirmwareVersion"},
    {"Service Tag", "System", "ServiceTag"},
    {"Express Svc Code", "System", "ExpressSvcCode"},
    {"Host Name", "System", "HostName"},
    {"OS Name", "System", "OSName"},
    {"Power Status", "System", "PowerStatus"},
    {nullptr, nullptr, nullptr},
};

constexpr SysinfoRow sysinfoWatchdogTable[] = {
    {"Recovery Action", "Watchdog", "RecoveryAction"},
    {"Present countdown value", "Watchdog", "PresentCountdown"},
    {"Initial countdown value", "Watchdog", "InitialCountdown"},
    {nullptr, nullptr, nullptr},
};

// The iSCSI labels are padded in front to 13 characters, the length of "NIC1 Ethernet", so that
// they end in the same column.
constexpr SysinfoRow sysinfoMacTable[] = {
    {"NIC1 Ethernet", "System", "Eth1Mac"}, {"        iSCSI", "System", "iSCSI1"},
    {"NIC2 Ethernet", "System", "Eth2Mac"}, {"        iSCSI", "System", "iSCSI2"},
    {"NIC3 Ethernet", "System", "Eth3Mac"}, {"        iSCSI", "System", "iSCSI3"},
    {"NIC4 Ethernet", "System", "Eth4Mac"}, {"        iSCSI", "System", "iSCSI4"},
    {nullptr, nullptr, nullptr},
};

// The high half of every row's flags is 0x0FFF and is not read.
constexpr SysinfoSection sysinfoTable[] = {
    {"KIV Information", sysinfoKivTable, 0x0FFF0000u | SYSINFO_KIV},
    {"Common settings", sysinfoIPv46Table, 0x0FFF0000u | SYSINFO_COMMON},
    {"IPv4 settings", sysinfoIPv4Table, 0x0FFF0000u | SYSINFO_IPV4},
    {"IPv6 settings", sysinfoIPv6Table, 0x0FFF0000u | SYSINFO_IPV6},
    {"System Information", sysinfoSystemTable, 0x0FFF0000u | SYSINFO_SYSTEM},
    {"Watchdog Information", sysinfoWatchdogTable, 0x0FFF0000u | SYSINFO_WATCHDOG},
    {"Embedded NIC MAC Addresses", sysinfoMacTable, 0x0FFF0000u | SYSINFO_MACS},
    {nullptr, nullptr, 0},
};

// Option word bits, in the order of the option table.
constexpr uint32_t OPT_KIV = 0x01;        // -d
constexpr uint32_t OPT_KIV_TOO = 0x02;    // -r
constexpr uint32_t OPT_WATCHDOG = 0x04;   // -w
// Two bits for one option; the mapping to sections tests for either of them.
constexpr uint32_t OPT_SYSTEM = 0x108;    // -s
constexpr uint32_t OPT_NO_HEADERS = 0x10; // -A
constexpr uint32_t OPT_COMMON = 0x20;     // -c
constexpr uint32_t OPT_IPV4 = 0x40;       // -4
constexpr uint32_t OPT_IPV6 = 0x80;       // -6
// The union of the section options without -r, whose section -d already selects, and without -A,
// which selects none: 0x01 + 0x04 + 0x108 + 0x20 + 0x40 + 0x80 = 0x1ED.
constexpr uint32_t OPT_EVERY_SECTION = 0x1ED;

// A property whose value is shown joined with the next row's.
bool JoinsNext(const SysinfoRow& row)
{
    const std::string_view property(row.property);
    // The class is tested too because the IPv4 table also has a Gateway property, in class NIC,
    // and the row after that one is a netmask to be shown on its own line.
    if (property == "Gateway" && std::string_view(row.className) == kIPv6Class) {
        return true;
    }
    if (property == "LinkLocalAddress") {
        return true;
    }
    constexpr std::string_view kExtended = "ExtendedAddress";
    if (property.substr(0, kExtended.size()) != kExtended) {
        return false;
    }
    const std::string_view number = property.substr(kExtended.size());
    // Accepts exactly the numbers 2 to 15 without leading zeros: "9" and "15" pass, while "1",
    // "16", "02" and an empty rest do not.
    return number.size() == 1 ? number[0] >= '2' && number[0] <= '9'
                              : number.size() == 2 && number[0] == '1' && number[1] >= '0' && number[1] <= '5';
}

bool IsCountdown(const SysinfoRow& row)
{
    const std::string_view property(row.property);
    return property == "InitialCountdown" || property == "PresentCountdown";
}

// Unknown still carries a text to show and lets the section go on; Denied leaves the caller's
// string untouched and ends the section.
enum class ReadResult { Value, Unknown, Denied };

// One property of a row: its value, "<UNKNOWN>" for a failed read, or
// denied (the caller reports it once and skips the section).
ReadResult ReadRow(KorvexExecutionContext* context, const SysinfoRow& row, std::string& value)
{
    // Class NIC, for example, becomes OEM_QARN_NIC. The string has to outlive both the call and
    // the trace, which use its c_str().
    std::string path = std::string(kClassPrefix) + row.className;
    char buffer[kValueSize] = {};
    CIM_STATUS status = context->clientInterface->getProperty(context->handle, path.c_str(), row.property,
                                                              sizeof buffer, buffer);
    // Tested before the general failure, which would otherwise turn a refusal into an unknown
    // value and go on reading the section.
    if (status == CIM_ACCESS_DENIED) {
        return ReadResult::Denied;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, path.c_str(), row.property, static_cast<int>(status));
        value = kUnknown;
        return ReadResult::Unknown;
    }
    // The length is bounded by the buffer, so a value without a terminator is taken as 1024 bytes
    // and not read past the end.
    value.assign(buffer, strnlen(buffer, sizeof buffer));
    return ReadResult::Value;
}

void AppendLine(std::string& report, const char* label, const std::string& value, bool noHeaders)
{
    // Without headers the label is dropped and the quoted value is followed by a space, not a line
    // break, so the values of a report run on in one line.
    if (noHeaders) {
        report += '"';
        report += value;
        report += "\" ";
        return;
    }
    // "%-23s = %s\n"
    std::string_view text(label);
    report += text;
    // Pads short labels only: "Host Name" has 9 characters and gets 14 spaces, "Initial countdown
    // value" has 23 and gets none. The test also keeps the unsigned subtraction from wrapping for
    // a longer label, which is written in full.
    if (text.size() < 23) {
        report.append(23 - text.size(), ' ');
    }
    report += " = ";
    report += value;
    report += '\n';
}

// The rows of one section into the report; the exit code is raised on a
// failed read (1) and on a refused one (9, which also ends the section).
void ShowSection(KorvexExecutionContext* context, const SysinfoSection& section, bool noHeaders, bool hideBmc,
                 std::string& report, int& exitCode)
{
    // The title is written in both forms; here it is quoted, as in "KIV Information:" with a space
    // after it, to match the values that follow on the same line.
    if (noHeaders) {
        report += '"';
        report += section.title;
        report += ":\" ";
    } else {
        report += '\n';
        report += section.title;
        report += ":\n";
    }
    for (const SysinfoRow* row = section.rows; row->label != nullptr; ++row) {
        // The Kiv types without a BMC firmware of their own: the row is
        // not shown, so it is not read either.
        if (hideBmc && std::string_view(row->label) == kBmcFirmwareLabel) {
            TraceLogMessage(TRACE_LEVEL_DEBUG,
                            "DEBUG: %s [%d]: This is an Pelta machine. So, supressing the BMC FW info\n\n",
                            TRACE_FILE, __LINE__);
            continue;
        }
        // Holds on to the first row of a joined pair: row moves on below, but the label and the
        // countdown test must still be those of the first.
        const SysinfoRow& shown = *row;
        std::string value;
        ReadResult result = ReadRow(context, shown, value);
        if (result == ReadResult::Unknown) {
            exitCode = KORVEX_FAILURE;
        }
        // A refused first read skips the join, so no second request is made. The look at row[1]
        // keeps a joining row at the end of a table from taking the null row as its partner.
        if (result != ReadResult::Denied && JoinsNext(shown) && row[1].label != nullptr) {
            // Advancing here as well as in the loop header consumes the second row, which would
            // otherwise be printed again as a line of its own.
            ++row;
            std::string next;
            result = ReadRow(context, *row, next);
            if (result == ReadResult::Unknown) {
                exitCode = KORVEX_FAILURE;
            }
            // The joined text is never cut: the report grows to hold it.
            if (value != "::") {
                // An address of "fe80::1" and a length of "64" give "fe80::1/64". For the
                // unspecified address "::" the length has been read, and can still affect the exit
                // code, but is not shown.
                value += '/';
                value += next;
            }
        }
        // Covers a refusal of either read of a pair. Lines already added to the section stay in
        // the report, and the caller still goes on to the next section.
        if (result == ReadResult::Denied) {
            KorvexError("%s", KORVEX_MSG_PRIVILEGES);
            exitCode = KORVEX_INSUFFICIENT_PRIVILEGES;
            return;
        }
        if (IsCountdown(shown)) {
            value += " seconds";
        }
        AppendLine(report, shown.label, value, noHeaders);
    }
}

}  // namespace

// sectionMask takes the SYSINFO_ bits, not the option word. A mask that matches no section prints
// nothing and returns success.
int KorvexShowSysinfo(KorvexExecutionContext* context, uint8_t sectionMask, bool noHeaders)
{
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    int exitCode = KORVEX_SUCCESS;
    const uint32_t specific = getSpecificKivType();
    // Worked out once for the whole report and used by ShowSection for the one BMC row.
    const bool hideBmc = specific == 1 || specific == 2 || specific == 4;
    try {
        // The report grows with what the Kiv holds: no section or row is
        // dropped for want of room. It is written a section at a time (one
        // print takes at most 64 KiB), the same bytes as in one piece.
        std::vector<std::string> report;
        for (const SysinfoSection* section = sysinfoTable; section->title != nullptr; ++section) {
            // With -s the mask is 0x42, so the flags 0x0FFF0002 and 0x0FFF0040 match and the other
            // sections are passed over without a read.
            if ((sectionMask & (section->flags & 0xFF)) != 0) {
                report.emplace_back();
                // The reference to the last string stays valid during the call because ShowSection
                // does not touch the vector; the next emplace_back may move the strings.
                ShowSection(context, *section, noHeaders, hideBmc, report.back(), exitCode);
            }
        }
        // The values are the Kiv's text: the printer shows their control bytes as \xNN.
        for (const std::string& text : report) {
            // Nothing of the report is printed until this loop, so running out of memory while
            // building leaves no partial report. An error for a refused section therefore comes
            // out before the report itself.
            KorvexPrintNoNewline("%s", text.c_str());
        }
        if (!report.empty()) {
            KorvexPrint("%s", "");
        }
    } catch (const std::bad_alloc&) {
        KorvexError("%s", KORVEX_MSG_NO_MEMORY);
        return KORVEX_NO_MEMORY;
    }
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "EXIT:  [%s] retcode: %d\n", "exiting getsysinfo", exitCode);
    return exitCode;
}

int KorvexGetsysinfo(KorvexExecutionContext* context, int argc, char** argv)
{
    struct arg_lit* kiv = arg_lit0("d", nullptr, "");
    struct arg_lit* common = arg_lit0("c", nullptr, "");
    struct arg_lit* ipv4 = arg_lit0("4", nullptr, "");
    struct arg_lit* ipv6 = arg_lit0("6", nullptr, "");
    struct arg_lit* kivToo = arg_lit0("r", nullptr, "");
    struct arg_lit* watchdog = arg_lit0("w", nullptr, "");
    struct arg_lit* system = arg_lit0("s", nullptr, "");
    struct arg_lit* noHeaders = arg_lit0("A", nullptr, "");
    // Argtable2 needs the end marker as the last entry; it keeps up to 20 parse errors, of which
    // only the count is used here.
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(kiv, common, ipv4, ipv6, kivToo, watchdog, system, noHeaders, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // Must come before Parse and before the options' count fields are read.
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) > 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    const struct {
        const arg_lit* option;
        uint32_t bit;
    } options[] = {
        {kiv, OPT_KIV},       {kivToo, OPT_KIV_TOO}, {watchdog, OPT_WATCHDOG}, {system, OPT_SYSTEM},
        {noHeaders, OPT_NO_HEADERS}, {common, OPT_COMMON}, {ipv4, OPT_IPV4},  {ipv6, OPT_IPV6},
    };
    uint32_t word = 0;
    for (const auto& o : options) {
        word |= o.option->count > 0 ? o.bit : 0u;
    }
    // No option, or -A alone, asks for everything: -A gives 0x10 | 0x1ED = 0x1FD, which becomes
    // the mask 0x7F and keeps the header bit.
    if (word == 0 || word == OPT_NO_HEADERS) {
        word |= OPT_EVERY_SECTION;
    }
    // Several bits may lead to one section, and one option to several sections: -d and -r both
    // give the KIV section, while -s gives the system section and the MAC addresses.
    const struct {
        uint32_t bits;
        uint8_t sections;
    } sections[] = {
        {OPT_KIV | OPT_KIV_TOO, SYSINFO_KIV}, {OPT_SYSTEM, SYSINFO_SYSTEM | SYSINFO_MACS},
        {OPT_WATCHDOG, SYSINFO_WATCHDOG},     {OPT_IPV4, SYSINFO_IPV4},
        {OPT_IPV6, SYSINFO_IPV6},             {OPT_COMMON, SYSINFO_COMMON},
    };
    uint8_t mask = 0;
    for (const auto& section : sections) {
        mask |= (word & section.bits) != 0 ? section.sections : uint8_t{0};
    }
    return KorvexShowSysinfo(context, mask, (word & OPT_NO_HEADERS) != 0);
}

int KorvexGetsysinfoHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getsysinfo -- %s", KORVEX_GETSYSINFO_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getsysinfo [-d] [-c] [-4] [-6] [-s] [-w] [-A]\n");
    KorvexPrint("-d : show KIV information");
    KorvexPrint("-c : show Common settings");
    KorvexPrint("-4 : show IPv4 settings");
    KorvexPrint("-6 : show IPv6 settings");
    KorvexPrint("-s : show system information");
    KorvexPrint("-w : show watchdog information");
    KorvexPrint("-A : do not show headers or labels\n");
    return 0;
}
