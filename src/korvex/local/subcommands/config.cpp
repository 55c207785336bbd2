// config: sets one configuration object, checks a value without setting it,
// or loads a configuration file. Its core, KorvexConfigSetObjectValue,
// resolves group, object and index through the configuration tables,
// applies the rules that keep DHCP-managed and auto-configured settings
// from being overwritten, and turns the object manager's answer into a
// message and an exit code.
#include <cstring>
#include <string>

#include "argtable_scope.h"
#include "config.h"
#include "configflags.h"
#include "configtables.h"
#include "inifile.h"
#include "kivext.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

// Checks and sets share one path, KorvexConfigSetObjectValue: it resolves group, object and index,
// applies the fixed refusals and the cross-object rules, asks the object manager to check the
// value, and writes last. Two variables carry state between calls: the section being loaded, by
// which the rules judge a switch, and the first refusal noted during a load. MapCheckStatus and
// MapSetStatus turn the manager's answers into messages and exit codes. KorvexConfig parses the
// command line, then hands a file to the loader or runs one check or set and words its result.
constexpr uint16_t kValueSize = 1026;
constexpr uint16_t kNoIndex = KORVEX_CFG_NO_INDEX;
constexpr const char* kLocalConfigDisabled =
    "Failed to set the object value. \nPossible reason may be that Local Configuration using KORVEX is disabled.";

// Option flag bits.
constexpr uint32_t kOptF = 1, kOptI = 2, kOptG = 4, kOptO = 8, kOptP = KORVEX_CONFIG_FLAG_P,
                   kOptC = KORVEX_CONFIG_FLAG_C;
// Tested as a mask against the interface id, so an id with one or more of the bits 8, 16 and 32 is
// refused -f.
constexpr uint32_t kNoFileInterfaces = 0x38;

// 0 means that nothing was refused. Only the first status is kept, until KorvexConfigTakeRefusal
// reads and clears it.
int g_firstRefusal = 0;

// Reads the context's own mark. The global file_flag is a separate one, which
// KorvexConfigSetObjectValue tests for the redundancy policy and for read-only objects.
bool InFileMode(const KorvexExecutionContext* context)
{
    return context->scratchFileMode != 0;
}

// A refusal that prints nothing while a file is loaded.
int Quiet(const KorvexExecutionContext* context, int status, const char* message)
{
    if (!InFileMode(context)) {
        KorvexError("%s", message);
    }
    return status;
}

// Group and object names match in any case, as a user may type them; class and property names
// taken from the tables are compared exactly with strcmp.
bool Is(const char* a, const char* b)
{
    return StrEqualNoCase(a, b) != 0;
}

// One rule that keeps a managed setting from being overwritten: the objects
// it guards, the flag it reads and the answer that refuses.
struct CrossObjectRule {
    const char* group;
    // Null when a file cannot speak for the flag; the rule then always reads the Kiv.
    const char* flagObject;      // the object of the flag in the same group
    // Unused places are null and are skipped, so they do not end the list.
    const char* objects[3];
    const char* className;
    const char* indexProperty;   // the flag is read at the slot being set
    const char* property;
    // The room given to the read of the flag. It must not exceed kValueSize, the size of the
    // buffer the flag is read into.
    uint16_t size;
    bool refuses;                // false: only the read must succeed
    bool refuseWhen;             // the flag's value that refuses
    bool onlyWhenEnabling;       // applies only to a new value "1"
    const char* message;
};

// An object can stand on both sides: cfgDNSServersFromDHCP is guarded by the NIC's DHCP switch and
// itself guards the DNS servers. With DhcpEnabled "0" on the NIC, setting it to "1" is refused,
// while setting it to "0" passes because that rule applies only when enabling.
constexpr CrossObjectRule kCrossObjectRules[] = {
    {"cfgIPv6LanNetworking", "cfgIPv6AutoConfig", {"cfgIPv6Address1", "cfgIPv6Gateway", "cfgIPv6PrefixLength"},
     "OEM_QARN_IPv6LanNetworking", nullptr, "AutoConfig", 40, true, true, false,
     "The requested object is not allowed to be configured if Auto Config \nis enabled."},
    {"cfgLanNetworking", "cfgNicUseDhcp", {"cfgNicIpAddress", "cfgNicNetmask", "cfgNicGateway"}, "OEM_QARN_NIC", nullptr,
     "DhcpEnabled", kValueSize, true, true, false, "The requested object is not allowed to be configured if DHCP \nis enabled."},
    {"cfgLanNetworking", "cfgNicUseDhcp", {"cfgDNSServersFromDHCP", "cfgDNSDomainNameFromDHCP", nullptr}, "OEM_QARN_NIC",
     nullptr, "DhcpEnabled", kValueSize, true, false, true,
     "DHCP is required to be enabled on the NIC before DHCP can be \nenabled for DNS server or domain name "
     "objects."},
    {"cfgLanNetworking", "cfgDNSServersFromDHCP", {"cfgDNSServer1", "cfgDNSServer2", nullptr}, "OEM_QARN_DNS", nullptr, "DhcpEnabled",
     kValueSize, true, true, false,
     "The DNS server IP address is not allowed to be configured \nif DNS server DHCP (cfgDNSServersFromDHCP) is "
     "enabled."},
    {"cfgLanNetworking", "cfgDNSDomainNameFromDHCP", {"cfgDNSDomainName", nullptr, nullptr}, "OEM_QARN_DNS", nullptr, "DomainNameDhcp", kValueSize,
     true, true, false,
     "The DNS domain name is not allowed to be configured if \ndomain name DHCP (cfgDNSDomainNameFromDHCP) is "
     "enabled."},
    {"cfgIpmiPef", nullptr, {"cfgIpmiPefAction", nullptr, nullptr}, "OEM_QARN_PEF", "FilterIndex", "FilterKeyValue",
     kValueSize, false, false, false, nullptr},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServersFromDHCP6", {"cfgIPv6DNSServer1", "cfgIPv6DNSServer2", nullptr}, "OEM_QARN_IPv6LanNetworking",
     nullptr, "AutoDns", kValueSize, true, true, false,
     "The IPv6 DNS Server IP address is not allowed to be configured if\n IPv6 DNS Server DHCP "
     "(cfgIPv6DNSServersFromDHCP6) is enabled"},
};

// The group must match before the objects are looked at, so a rule never reaches an object of the
// same name in another group.
bool RuleGuards(const CrossObjectRule& rule, const char* group, const char* object)
{
    if (!Is(rule.group, group)) {
        return false;
    }
    for (const char* guarded : rule.objects) {
        if (guarded != nullptr && Is(guarded, object)) {
            return true;
        }
    }
    return false;
}

// Borrowed, not owned. While it is null the rules judge by the Kiv's present values alone.
IniSection* g_fileSection = nullptr;

// The flag as the section being loaded leaves it when the guarded object is
// set: off when the section turns it off; on when it turns it on and the
// rule needs it on. Null: the Kiv's present value counts.
const char* FlagFromFile(const CrossObjectRule& rule)
{
    if (g_fileSection == nullptr || rule.flagObject == nullptr) {
        return nullptr;
    }
    // With cfgNicUseDhcp=0 in the section this gives "0", and a static address passes though the
    // Kiv still has DHCP on. With cfgNicUseDhcp=1 the address rule gets null and the Kiv decides,
    // while the rule for DNS over DHCP gets "1".
    IniKey* key = inifileGetKeyByName(g_fileSection, rule.flagObject);
    const char* value = key != nullptr ? inifileGetKeyValue(key) : nullptr;
    // A switch that is missing from the section or is not a boolean says nothing, so the Kiv's
    // value decides.
    if (value == nullptr || StrIsBoolean(value) == 0) {
        return nullptr;
    }
    if (StrToBoolean(value) == 0) {
        return "0";
    }
    return rule.refuseWhen ? nullptr : "1";
}

// The section being loaded turns off the switch that guards the object.
bool GuardLiftedByFile(const char* group, const char* object)
{
    for (const CrossObjectRule& rule : kCrossObjectRules) {
        // Only a rule that refuses while its switch is on can be lifted by turning the switch off;
        // the others are passed over.
        if (rule.refuses && rule.refuseWhen && RuleGuards(rule, group, object)) {
            const char* flag = FlagFromFile(rule);
            if (flag != nullptr && strcmp(flag, "0") == 0) {
                return true;
            }
        }
    }
    return false;
}

// 0 when no rule refuses, else the status (messages printed).
int ApplyCrossObjectRules(KorvexExecutionContext* context, const char* group, const char* object,
                          uint16_t index, const char* value)
{
    for (const CrossObjectRule& rule : kCrossObjectRules) {
        if (!RuleGuards(rule, group, object)) {
            continue;
        }
        // A value that is not a boolean also skips the rule and is left to the object's own check.
        if (rule.onlyWhenEnabling && !(StrIsBoolean(value) != 0 && StrToBoolean(value) != 0)) {
            continue;
        }
        char path[KORVEX_CFG_PATH_SIZE];
        // The slot goes into the path only for a rule with an index property, as for the PEF
        // filter; the other flags exist once and are read without one.
        KorvexConfigObjectPath(path, sizeof path, rule.className, rule.indexProperty,
                               rule.indexProperty != nullptr ? index : 0);
        char flag[kValueSize] = {};
        // A value from the file replaces the read altogether. Otherwise a flag that cannot be read
        // refuses the set, and this message is printed even while a file is loaded.
        if (const char* fromFile = FlagFromFile(rule); fromFile != nullptr) {
            StrCopyBounded(flag, fromFile);
        } else if (context->clientInterface->getProperty(context->handle, path, rule.property, rule.size, flag) !=
                   CIM_OK) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to read %s of %s\n", TRACE_FILE, __LINE__,
                            rule.property, rule.className);
            KorvexError("%s", KORVEX_GENERIC_REFUSAL);
            return KORVEX_FAILURE;
        }
        // For such a rule the successful read was the whole test, so the flag's content does not
        // matter.
        if (!rule.refuses) {
            continue;
        }
        if (StrIsBoolean(flag) == 0) {
            TRACE_ASSERT_FAILED();
        }
        // For a static address refuseWhen is true, so DhcpEnabled "1" refuses and "0" passes. For
        // DNS over DHCP it is false, so "0" refuses and "1" passes.
        if ((StrToBoolean(flag) != 0) == rule.refuseWhen) {
            return Quiet(context, KORVEX_REFUSED_BY_SETTINGS, rule.message);
        }
    }
    return KORVEX_SUCCESS;
}

// Maps the answer of ObjMgrSetProperty.
int MapSetStatus(KorvexExecutionContext* context, const KorvexConfigMappingEntry& row, const char* group,
                 uint16_t index, CIM_STATUS status)
{
    bool fileMode = InFileMode(context);
    bool userName = Is(row.object, "cfgUserAdminUserName");
    // These answers mean the same for every object. The tests after the switch also look at the
    // object, the class or file mode, and the particular ones must stay ahead of the plain failure
    // at the end.
    switch (status) {
    case CIM_OK:
        return KORVEX_SUCCESS;
    // Something was printed for this already, so it is handed on without a second message.
    case KORVEX_ALREADY_REPORTED:
        return KORVEX_ALREADY_REPORTED;
    case CIM_ACCESS_DENIED:
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    default:
        break;
    }
    // A user's other properties need a name and a password first. The name itself is left out, as
    // it is one of the two that fill the slot. While a file is loaded, a cfgUserAdmin object goes
    // on to the test near the end, which notes the failure.
    if (status == CIM_NOT_SUPPORTED && strcmp(row.className, "OEM_QARN_User") == 0 &&
        strcmp(row.property, "UserName") != 0 && !fileMode) {
        KorvexError("The specified value is not allowed to be configured if the user name \nor password is blank.");
        return KORVEX_REFUSED_BY_SETTINGS;
    }
    // The code says that the message is out; KORVEX_FAILURE would make KorvexConfig add its text
    // about local configuration.
    if (status == CIM_FAILED && Is(row.object, "cfgServerFirstBootDevice")) {
        KorvexError("Failed to set the object value.");
        return KORVEX_ALREADY_REPORTED;
    }
    if (status == CIM_INVALID_PARAMETER) {
        KorvexError("The specified object value is not valid.");
        return KORVEX_SYNTAX_ERROR;
    }
    // A duplicate user name stays silent while a file is loaded; a duplicate of another object is
    // printed in both modes. The exit code is the same.
    if (status == CIM_ALREADY_EXISTS) {
        if (userName) {
            return Quiet(context, KORVEX_DUPLICATE_VALUE,
                         "The specified user already exists. Duplicate user names are not allowed.");
        }
        KorvexError("Another object exists with the specified value. Duplicate values are\nnot allowed for the "
                    "requested object.");
        return KORVEX_DUPLICATE_VALUE;
    }
    if (status == CIM_NO_SUCH_PROPERTY) {
        // An index of 0 or above 254 is not named as a slot in the message; index 3, for example,
        // is.
        if (index == 0 || index > 254) {
            KorvexError("The specified object is not recognized by Pelta.");
        } else {
            KorvexError("The specified object at index %u does not exist.", index);
        }
        return KORVEX_NOT_FOUND;
    }
    if (status == CIM_PROVIDER_BUSY) {
        KorvexError("Resource currently in use by another process. Please retry again later.");
        return KORVEX_RESOURCE_BUSY;
    }
    if (status == CIM_FAILED && (Is(row.object, "cfgSerialSshEnable") || Is(row.object, "cfgSerialTelnetEnable") ||
                                 Is(row.object, "cfgSerialConsoleEnable") || Is(row.object, "cfgIpmiLanEnable"))) {
        KorvexPrint("The specified object value cannot be configured if local configuration is disabled or smart "
                    "card logon is enabled. If smart card logon is enabled, serial, SSH, telnet and IPMIoverLAN is "
                    "disabled by force and cannot be enabled.");
        return KORVEX_FAILURE;
    }
    // While a file is loaded a missing card counts as done and is not noted as a refusal, so the
    // remaining objects still get their turn.
    if (status == CIM_MEDIUM_ABSENT) {
        if (fileMode) {
            return KORVEX_SUCCESS;
        }
        KorvexError("Unable to perform the requested operation. Make sure SD card is inserted.");
        return KORVEX_NOT_FOUND;
    }
    if (Is(group, "cfgUserAdmin") && fileMode) {
        // The load goes on; its end reports the failure.
        KorvexConfigNoteRefusal(KORVEX_FAILURE);
        return KORVEX_SUCCESS;
    }
    // Returned without a message; KorvexConfig words this code for a single object.
    return KORVEX_FAILURE;
}

// Maps the answer of the object's check; a set that fails it writes nothing.
int MapCheckStatus(KorvexExecutionContext* context, const KorvexConfigMappingEntry& row, const char* group,
                   uint16_t index, CIM_STATUS status, bool validateOnly)
{
    // A check and a set part ways here. With validateOnly several answers get a code of their own
    // or stay silent, while a set passes what it does not word itself to MapSetStatus, so that a
    // refused check reads like a refused write.
    switch (status) {
    case CIM_OK:
        return KORVEX_SUCCESS;
    case CIM_INVALID_PARAMETER:
        if (validateOnly) {
            return KORVEX_INVALID_OBJECT;   // worded by -c and by the file loader
        }
        KorvexError("The specified object value is not valid.");
        return KORVEX_SYNTAX_ERROR;
    case CIM_ACCESS_DENIED:
        // For a check the message is held back while a file is loaded; for a set MapSetStatus
        // prints it in both modes.
        if (validateOnly) {
            return Quiet(context, KORVEX_INSUFFICIENT_PRIVILEGES, "Insufficient user privileges to perform operation.");
        }
        return MapSetStatus(context, row, group, index, status);
    case CIM_FAILED:
        // The check could not read what it compares the value with.
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: The check of %s.%s could not read the Kiv\n", TRACE_FILE,
                        __LINE__, row.className, row.property);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    case CIM_NOT_SUPPORTED:
        if (validateOnly && strcmp(row.className, "OEM_QARN_User") == 0 && strcmp(row.property, "UserName") != 0) {
            // A user slot without name or password: inside a file, the
            // section's own lines fill it before this object is set.
            if (InFileMode(context)) {
                return KORVEX_SUCCESS;
            }
            // Outside a file nothing will fill the slot afterwards, so the check gives the same
            // answer about a blank name or password as a set would.
            return MapSetStatus(context, row, group, index, status);
        }
        // Leaves the switch for the trace and the syntax error below, which prints nothing.
        if (validateOnly) {
            break;
        }
        return MapSetStatus(context, row, group, index, status);
    // These refusals do not depend on whether a write was meant, so the messages and codes of a
    // set serve both.
    case CIM_ALREADY_EXISTS:
    case CIM_NO_SUCH_PROPERTY:
    case CIM_PROVIDER_BUSY:
    case CIM_MEDIUM_ABSENT:
    case KORVEX_ALREADY_REPORTED:
        return MapSetStatus(context, row, group, index, status);
    default:
        break;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Validation of %s.%s answered %u\n", TRACE_FILE, __LINE__,
                    row.className, row.property, status);
    if (validateOnly) {
        return KORVEX_SYNTAX_ERROR;
    }
    return MapSetStatus(context, row, group, index, status);
}

}  // namespace

// Only the pointer is kept, so the caller must pass null again before it frees the section; a
// later rule would otherwise read freed memory.
void KorvexConfigSetFileSection(IniSection* section)
{
    g_fileSection = section;
}

// Sorted by this result, a switch being turned off comes before the objects it guards and one
// being turned on comes after them: cfgNicUseDhcp "0" gives -1, cfgNicIpAddress gives 0 and
// cfgNicUseDhcp "1" gives 1. A switch whose value is not a boolean also gives 0.
int KorvexConfigSwitchOrder(const char* group, const char* object, const char* value)
{
    for (const CrossObjectRule& rule : kCrossObjectRules) {
        if (rule.flagObject != nullptr && rule.refuses && Is(rule.group, group) && Is(rule.flagObject, object) &&
            StrIsBoolean(value) != 0) {
            return StrToBoolean(value) != 0 ? 1 : -1;
        }
    }
    return 0;
}

// Later refusals do not replace the first, so the status reported is that of the first object that
// failed.
void KorvexConfigNoteRefusal(int status)
{
    if (g_firstRefusal == 0) {
        g_firstRefusal = status;
    }
}

// Reading also clears, so that the refusal of one load is not reported again by the next.
int KorvexConfigTakeRefusal()
{
    int status = g_firstRefusal;
    g_firstRefusal = 0;
    return status;
}

// True only when the present value was read and equals the new one exactly, case included. False
// also covers "cannot tell", such as an unknown name or a failed read, so a caller must take it as
// a reason to write.
bool KorvexConfigValueUnchanged(KorvexExecutionContext* context, const char* group, const char* object,
                                uint16_t index, const char* value)
{
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    // A secret is never read back for the comparison and so always counts as changed.
    if (entry == nullptr || row == nullptr || KorvexConfigIsSecret(context, *row)) {
        return false;
    }
    bool indexed = KorvexConfigGroupIndexed(*entry);
    char path[KORVEX_CFG_PATH_SIZE];
    char current[kValueSize];
    // The order of the terms matters: the path must be built before the read, and the read must
    // succeed before its buffer is compared.
    return KorvexConfigObjectPath(path, sizeof path, row->className, indexed ? entry->indexProperty : nullptr,
                                  indexed ? index : 0) &&
           KorvexConfigReadProperty(context, path, row->className, row->property, sizeof current, current) ==
               CIM_OK &&
           strcmp(current, value) == 0;
}

// With validate 1 the value is only checked; with 0 it is written once the same checks have
// passed. Success does not prove a write: while file_flag is 1, the redundancy policy and
// read-only objects are skipped with success. Some refusals print nothing and leave the wording to
// the caller.
int KorvexConfigSetObjectValue(KorvexExecutionContext* context, const char* group, const char* object,
                               uint16_t index, const char* value, uint32_t validate)
{
    if (context == nullptr || group == nullptr || object == nullptr || value == nullptr) {
        return KORVEX_SYNTAX_ERROR;
    }
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    if (entry == nullptr) {
        KorvexError("Invalid group name specified.");
        return KORVEX_INVALID_GROUP;
    }
    bool local = context->interfaceId == KORVEX_INTERFACE_LOCAL;
    // The binding is asked for the Kiv type only on the local interface; elsewhere the Kiv counts
    // as not modular and the object's own mask is not tested.
    bool modular = local && korvexLocalBinding.getKivType() == 1;
    if (!KorvexConfigGroupSupported(context, entry->supportMask)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Group %s is not supported on this Kiv\n", TRACE_FILE,
                        __LINE__, group);
        return KORVEX_NOT_SUPPORTED;
    }
    // A hidden group gets the same answer as an unknown one, so the user cannot tell them apart.
    if (KorvexConfigGroupHidden(entry->supportMask)) {
        KorvexError("Invalid group name specified.");
        return KORVEX_INVALID_GROUP;
    }
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    if (row == nullptr) {
        KorvexError("Invalid object name specified.");
        return KORVEX_INVALID_OBJECT;
    }
    if (local) {
        uint16_t mask = row->supportMask;
        // The masks are compared as whole values, not bit by bit. On a modular Kiv an object with
        // another mask is refused unless its group carries KORVEX_CFG_MIDDLEWARE; a hidden object
        // is let through here.
        if (modular && mask != KORVEX_CFG_MODULAR && mask != KORVEX_CFG_EVERYWHERE && mask != KORVEX_CFG_HIDDEN) {
            if ((entry->supportMask & KORVEX_CFG_MIDDLEWARE) == 0) {
                return KORVEX_NOT_SUPPORTED;
            }
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Exception for groups supported via KCS PT\n",
                            TRACE_FILE, __LINE__);
        } else if (!modular && mask == KORVEX_CFG_MODULAR) {
            TRACE_ASSERT_FAILED();
            return KORVEX_NOT_SUPPORTED;
        }
    }
    bool indexed = KorvexConfigGroupIndexed(*entry);
    // The range takes in 65534, which KorvexConfig uses for an index it could not accept, so -i 0
    // on a group without index is refused here as well.
    if (!indexed && index >= 1 && index <= 65534) {
        KorvexError("The specified group is not indexed and does not support -i.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (indexed && index == kNoIndex) {
        KorvexError("The indexed group specified requires -i <index>.");
        return KORVEX_SYNTAX_ERROR;
    }
    uint16_t limit = KorvexConfigIndexLimit(*entry);
    if (indexed && limit != 0 && (index == 0 || index > limit)) {
        KorvexError("Invalid index value. Only index values %d - %d are permitted.", 1, limit);
        return KORVEX_SYNTAX_ERROR;
    }
    // Only a missing part before the '@' is caught here; the rest of the address is left to the
    // object's own check.
    if (Is(group, "cfgEmailAlert") && Is(object, "cfgEmailAlertAddress") && value[0] == '@') {
        KorvexError("The Destination Email Address is invalid.");
        return KORVEX_SYNTAX_ERROR;
    }
    // Holds for every object of the slot, for checks and for files; while a file is loaded it is
    // refused without a message.
    if (Is(group, "cfgUserAdmin") && index == 1) {
        return Quiet(context, KORVEX_REFUSED_BY_SETTINGS, "Modifying the user configuration at index 1 is not allowed.");
    }
    // Refused here only on the command line; the same slots in a file go on to the checks that
    // follow.
    if (Is(group, "cfgIpmiPef") && Is(object, "cfgIpmiPefAction") && index >= 20 && index <= 22 &&
        !InFileMode(context)) {
        KorvexError("The specified object is READ ONLY for this index and cannot be modified");
        return KORVEX_ALREADY_REPORTED;
    }
    // Runs before the value itself is checked, so a managed setting is refused with the rule's
    // message even when the value is malformed too.
    if (int status = ApplyCrossObjectRules(context, group, object, index, value); status != 0) {
        return status;
    }
    char path[KORVEX_CFG_PATH_SIZE];
    if (!KorvexConfigObjectPath(path, sizeof path, row->className, indexed ? entry->indexProperty : nullptr,
                                indexed ? index : 0)) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    if (Is(group, "cfgSensorRedundancy") && Is(object, "cfgSensorRedundancyPolicy")) {
        // The policy cannot be changed from here. A file's policy is never
        // written, whatever server it came from; on a command line, asking
        // for the policy it already has (in any case) is done, any other is
        // not supported.
        if (file_flag == 1) {
            return KORVEX_SUCCESS;
        }
        // The value is read back because the answer depends on it; if the read fails, the policy
        // counts as not supported, not as already set.
        char current[kValueSize];
        if (KorvexConfigReadProperty(context, path, row->className, row->property, sizeof current, current) ==
                CIM_OK &&
            StrEqualNoCase(current, value) != 0) {
            return KORVEX_SUCCESS;
        }
        return KORVEX_NOT_SUPPORTED;
    }
    if (KorvexConfigHasQualifier(context, row->className, row->property, "Read")) {
        if (file_flag == 1) {
            return KORVEX_SUCCESS;   // read-only objects of a file are left as they are
        }
        KorvexError("The specified object is READ ONLY and cannot be modified.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The object's one check, at the instance being set: the class's type
    // and qualifiers, the provider's validator and the setter's own limits.
    // A set runs it too, so that a refused value is named as such before
    // anything is written.
    CIM_STATUS checked = context->clientInterface->validateProperty(path, row->property, value);
    if (checked == CIM_NOT_SUPPORTED && GuardLiftedByFile(group, object)) {
        checked = CIM_OK;   // the object's own check of the switch sees the Kiv before the file
    }
    // The write below is reached only with CIM_OK from the check. With validate 1 that same answer
    // ends here as success and nothing is changed.
    if (validate == 1 || checked != CIM_OK) {
        return MapCheckStatus(context, *row, group, index, checked, validate == 1);
    }
    // Names the property and the path but leaves the value out, since it may be a password.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Setting %s of %s\n", TRACE_FILE, __LINE__, row->property,
                    path);
    CIM_STATUS status = context->clientInterface->setProperty(context->handle, path, row->property, value);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Set status %x\n", TRACE_FILE, __LINE__, status);
    return MapSetStatus(context, *row, group, index, status);
}

// Takes the sign off the first negative number in argv, so that argtable2 does not read "-60" as
// options. The word is changed in place to "60", and true tells the caller to put the sign back.
bool KorvexConfigTakeNegativeSign(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        char* word = argv[i];
        // A number right after -i keeps its sign: it is the index, and the sign must not end up on
        // the value.
        if (word != nullptr && word[0] == '-' && StrIsNumeric(word + 1) != 0 &&
            !(i > 0 && argv[i - 1] != nullptr && strncmp(argv[i - 1], "-i", 2) == 0)) {
            // The length still counts the sign, so the move takes the terminator along: for "-5"
            // two bytes move, '5' and the zero.
            memmove(word, word + 1, strlen(word));
            return true;
        }
    }
    return false;
}

// Gathers the options as bits first and then rules out bad combinations from the general to the
// particular; the order decides which message a command line with several mistakes gets.
int KorvexConfig(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_lit* removePasswords = arg_lit0("p", nullptr, nullptr);
    arg_lit* check = arg_lit0("c", nullptr, nullptr);
    arg_str* group = arg_str0("g", nullptr, "group", nullptr);
    arg_str* object = arg_str0("o", nullptr, "object", nullptr);
    arg_int* index = arg_int0("i", nullptr, "index", nullptr);
    arg_str* value = arg_str0(nullptr, nullptr, "value", nullptr);
    struct arg_end* end = arg_end(20);
    // Owns the entries from here on, so that each return below frees them, the early ones
    // included.
    KorvexArgTable table(file, removePasswords, check, group, object, index, value, end);

    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // Asked before the command line is parsed, so -c needs the write right too, although it
    // changes nothing.
    if ((context->authority.rights & AUTH_WRITE) == 0) {
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // Must come before the parse, which would otherwise take a negative value for options.
    const bool negative = KorvexConfigTakeNegativeSign(argc, argv);
    if (table.Parse(argc, argv) != 0) {
        KorvexError("The syntax of the command specified is not correct.");
        return KORVEX_SYNTAX_ERROR;
    }
    uint32_t flags = (file->count > 0 ? kOptF : 0) | (index->count > 0 ? kOptI : 0) |
                     (group->count > 0 ? kOptG : 0) | (object->count > 0 ? kOptO : 0) |
                     (removePasswords->count > 0 ? kOptP : 0) | (check->count > 0 ? kOptC : 0);
    uint16_t slot = kNoIndex;
    if (index->count > 0) {
        int given = index->ival[0];
        // An index outside 1 to 65535 becomes 65534, so that it counts as given but wrong. A plain
        // cast would turn 65539 into slot 3 and set the wrong entry.
        slot = given >= 1 && given <= 65535 ? static_cast<uint16_t>(given) : 65534;
    }
    std::string text = value->count > 0 ? value->sval[0] : "";
    // Puts back the sign taken before the parse, unless the value still starts with one.
    if (negative && value->count > 0 && text.compare(0, 1, "-") != 0) {
        // With the sign the text would pass 255 characters; it is refused without a message.
        if (text.size() > 254) {
            return KORVEX_SYNTAX_ERROR;
        }
        text = "-" + text;
    }

    const uint32_t anyOption = kOptF | kOptG | kOptO | kOptI | kOptP | kOptC;
    if ((flags & anyOption) == 0) {
        KorvexError("No options were specified. The subcommand requires options to be used.");
        return KORVEX_SYNTAX_ERROR;
    }
    // Neither -g nor -f was given, so the command has no target. With several stray options only
    // one is named: -c before -p before -i.
    if (!(flags & (kOptG | kOptF))) {
        if (flags & kOptC) {
            KorvexError("Invalid syntax. The -c option is only valid with -f or -g.");
        } else if (flags & kOptP) {
            KorvexError("Invalid syntax. The -p option is only valid with -f.");
        } else if (flags & kOptI) {
            KorvexError("Invalid syntax. The -i option is only valid with -g and -o.");
        }
        return KORVEX_SYNTAX_ERROR;   // -o alone prints nothing
    }
    if (flags & kOptF) {
        if (flags & (kOptI | kOptG | kOptO)) {
            KorvexError("Invalid syntax. The -f option is only valid with -p and -c.");
            return KORVEX_SYNTAX_ERROR;
        }
        if (context->interfaceId & kNoFileInterfaces) {
            KorvexPrint("The specified option is not supported with the interface being used.");
            return KORVEX_NOT_SUPPORTED;
        }
        // The flags go along because the loader needs -p and -c; their bits are the shared
        // KORVEX_CONFIG_FLAG values and must stay distinct from the local ones.
        return KorvexConfigFromFile(context, file->sval[0], flags);
    }
    if (flags & kOptP) {
        KorvexError("Invalid syntax. The -g option is only valid with -o, -i, and -c.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (!(flags & kOptO)) {
        KorvexError("Invalid syntax. The -g option requires -o to also be specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The count is tested, not the text, so an empty value can be given to clear an object.
    if (value->count == 0) {
        KorvexError("Invalid syntax. An object value must be specified.");
        return KORVEX_SYNTAX_ERROR;
    }

    if (flags & kOptC) {
        int status = KorvexConfigSetObjectValue(context, group->sval[0], object->sval[0], slot, text.c_str(), 1);
        // Words the codes listed here; the others are returned without further text.
        switch (status) {
        case KORVEX_SUCCESS:
            KorvexPrint("Object value is valid");
            break;
        case KORVEX_NOT_SUPPORTED:
            KorvexError("This option is not supported on this type of TAMB.");
            break;
        case KORVEX_FAILURE:
            KorvexError("%s", kLocalConfigDisabled);
            break;
        case KORVEX_INVALID_OBJECT:
            KorvexError("The specified object value is not valid.");
            break;
        default:
            break;
        }
        return status;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Setting Value\n", TRACE_FILE, __LINE__);
    int status = KorvexConfigSetObjectValue(context, group->sval[0], object->sval[0], slot, text.c_str(), 0);
    switch (status) {
    case KORVEX_SUCCESS:
        // The object name matches in any case, but the value must be exactly "0"; another spelling
        // of off gets the usual message.
        if (Is(object->sval[0], "cfgKivTuneLocalServerVideo") && text == "0") {
            KorvexPrint("If the local server video is turned ON it will take 15 seconds to turn OFF");
        } else {
            KorvexPrint("Object value modified successfully");
        }
        break;
    case KORVEX_FAILURE:
        KorvexError("%s", kLocalConfigDisabled);
        break;
    case KORVEX_NOT_SUPPORTED:
        KorvexError("This option is not supported on this type of TAMB.");
        break;
    default:
        break;
    }
    return status;
}

int KorvexConfigHelp(KorvexExecutionContext* /*context*/)
{
    const std::string rule(KORVEX_RULE_LENGTH, '-');
    // A null entry marks the title, the one line that is put together when printed. The entries
    // for the rule point into the string above, which must outlive the array.
    const char* lines[] = {
        "",
        nullptr,   // the title
        "\nUsage:\n",
        " korvex config -g <group> -o <object> <value>",
        " korvex config -g <group> -o <object> -i <index> <value>",
        " korvex config -f <filename> [-c] [-p]",
        "",
        rule.c_str(),
        "",
        "Valid Options:\n",
        " -g    : specifies the configuration group the object belongs to",
        " -o    : specifies the configuration object to configure",
        " -i    : index of indexed group (used with -g and -o)",
        " value : indicates value to set to configuration object",
        " -c    : perform validation but do not configure",
        " -p    : remove passwords from configuration file",
        " -f    : filename to use as configuration source",
        "",
        rule.c_str(),
        "",
        "Usage Examples:\n",
        "- Configure a single property of a group:",
        "  korvex config -g cfgSerial -o cfgSerialBaudRate\n",
        "- Modify a user password:",
        "  korvex config -g cfgUserAdmin -o cfgUserAdminPassword -i 3 quindelbrot",
        "- Configure a KIV from a configuration file: \n",
        "  korvex config -f config.txt",
        "",
        rule.c_str(),
        "",
    };
    for (const char* line : lines) {
        if (line == nullptr) {
            KorvexPrint("config -- %s", "modify KIV configuration properties");
        } else {
            KorvexPrint("%s", line);
        }
    }
    return 0;
}
