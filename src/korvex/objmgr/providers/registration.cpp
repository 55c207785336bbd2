// Provider registration: the record every class's provider registers on the
// class's first use, in managed-system order. "base" operations are the base
// provider's.
#include <iterator>
#include <string_view>

#include "base_provider.h"
#include "cert_methods.h"
#include "log_providers.h"
#include "keyed.h"
#include "lanpef.h"
#include "managedsystem.h"
#include "methods.h"
#include "norbal_provider.h"
#include "oem_catalogue.h"
#include "tracelog.h"
#include "validators.h"
#include "virtmed.h"

namespace {

// Holds one constant record per managed class, naming its property table and the functions that
// serve it, and registers or unregisters these with the object manager by row number. Record
// builds the rows at compile time, and static assertions compare their count and order with the
// list OBJMGR_MANAGED_CLASSES. The same list generates a pair of Init and Uninit functions for
// each class, which hand their row to MeRegister and MeUnregister. Row numbers therefore tie the
// list, the table and the generated functions together, and a new class needs its record at the
// matching position.
constexpr ProviderPropertyEntry* kNoTable = nullptr;

// Shorthand for the rows: one record in slot order.
constexpr ProviderRecord Record(const char* className, const ProviderPropertyEntry* table,
                                ProviderPropertyValidateFn validate, ProviderGetInstanceFn get,
                                ProviderCreateInstanceFn create, ProviderDeleteInstanceFn remove,
                                ProviderModifyInstanceFn modify,
                                ProviderEnumerateInstancesFn enumerate,
                                ProviderEnumerateInstanceNamesFn enumerateNames,
                                ProviderGetPropertyFn getProperty,
                                ProviderSetPropertyFn setProperty,
                                ProviderInvokeMethodFn invoke)
{
    // The empty braces zero the whole record, including the part of the name that the loop does
    // not reach. The string view supplies the length in a constant expression, which the static
    // assertions below depend on, since they read the finished names at compile time.
    ProviderRecord record{};
    std::string_view name(className);
    // Stops one character short of the array, so the zero already in its last place remains as
    // terminator. An array of 4 would take the characters at 0, 1 and 2 and leave 3 alone. A
    // longer class name would be cut here without a message, but the comparison with the
    // managed-system list below would then stop the build.
    for (size_t i = 0; i < name.size() && i + 1 < sizeof record.name; ++i) {
        record.name[i] = name[i];
    }
    // A null table does not mean that a class has no properties. OEM_QARN_PEF registers none, yet
    // its functions read mePefPropertyTable directly, and the two trap classes reach their tables
    // through their keyed members. Code that walks this field has to expect null.
    record.propertyTable = table;
    // No caller is known at compile time. The PEF functions refuse a record whose context is null,
    // so a row of this table cannot be passed to them as it stands; the context has to be set in a
    // copy first.
    record.authContext = nullptr;
    record.flags = PROVIDER_FLAGS;
    // The function slots are copied as given, and null stands for an operation the class does not
    // provide: OEM_QARN_Certificate, for example, fills only invokeMethod. The arguments are
    // positional and null fits each of these slots, so count the nulls with care when editing a
    // row. The compiler notices a function in the wrong slot only if the two slots have different
    // function types.
    record.propertyValidate = validate;
    record.getInstance = get;
    record.createInstance = create;
    record.deleteInstance = remove;
    record.modifyInstance = modify;
    record.enumerateInstances = enumerate;
    record.enumerateInstanceNames = enumerateNames;
    record.getProperty = getProperty;
    record.setProperty = setProperty;
    record.invokeMethod = invoke;
    return record;
}

// clang-format off
constexpr ProviderRecord meProviderRecords[] = {
    Record("OEM_QARN_KIV", oemKivPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           nullptr, nullptr, nullptr, MeKivGetProperty, MeSetProperty,
           MeKivInvokeMethod),
    Record("OEM_QARN_System", oemSystemPropertyTable, nullptr, MeGetInstance, MeCreateInstance,
           MeDeleteInstance, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeGetProperty, MeSetProperty, MeSystemInvokeMethod),
    Record("OEM_QARN_NIC", oemNicPropertyTable, MeNicPropertyValidate, MeGetInstance,
           nullptr, nullptr, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeGetProperty, MeSetProperty, MeNicInvokeMethod),
    Record("OEM_QARN_DNS", oemDnsPropertyTable, MeDnsPropertyValidate, MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeKivInvokeMethod),
    Record("OEM_QARN_ActiveDirectory", oemAdPropertyTable, MeADPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_LDAP", oemLDAPPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_LDAP_ROLE", oemLDAPRoleGroupPropertyTable, MeLdapRolePropValidate,
           MeLDAPRoleGroupGetInstance, nullptr, nullptr,
           MeLDAPRoleGroupModifyInstance, nullptr, nullptr,
           MeLDAPRoleGroupGetProperty, MeLDAPRoleGroupSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_SSAD", oemSsadPropertyTable, nullptr, MeSsadGetInstance, nullptr,
           nullptr, MeSsadModifyInstance, nullptr, nullptr,
           MeSsadGetProperty, MeSsadSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Alert", kNoTable, MeAlertPropertyValidate,
           MeAlertGetInstance, nullptr, nullptr, MeAlertModifyInstance,
           nullptr, nullptr, MeAlertGetProperty, MeAlertSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_BMC", oemBmcPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames, MeGetProperty,
           MeSetProperty, nullptr),
    Record("OEM_QARN_ConsoleRedirection", meConsredPropertyTable,
           MeCommonPropertyValidate, MeGetInstance, nullptr, nullptr, MeModifyInstance,
           nullptr, nullptr, MeGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_CSR", oemCsrPropertyTable, MeCsrPropertyValidate, MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeCsrInvokeMethod),
    Record("OEM_QARN_CSRData", oemCsrDataPropertyTable, MeCsrDataPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr,
           MeCSRDataGetProperty, MeCSRDataSetProperty,
           MeCsrDataInvokeMethod),
    Record("OEM_QARN_Certificate", oemCertPropertyTable, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, MeCertInvokeMethod),
    Record("OEM_QARN_PEF", kNoTable, nullptr, MePefGetInstance, nullptr, nullptr,
           MePefModifyInstance, nullptr, nullptr, MePefGetProperty,
           MePefSetProperty, nullptr),
    Record("OEM_QARN_PET", kNoTable, MePetPropertyValidate, MePetGetInstance,
           nullptr, nullptr, MePetModifyInstance, nullptr, nullptr,
           MePetGetProperty, MePetSetProperty, nullptr),
    Record("OEM_QARN_Korvex", oemKorvexPropertyTable, MeCommonPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Security", oemSecurityPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_Sensor", kNoTable, nullptr, MeSensorGetInstance, MeCreateInstance,
           MeDeleteInstance, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeSensorGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Serial", oemSerialPropertyTable, MeSerialPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_SMCLP", oemSmclpPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_SMTP", oemSmtpPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_SNMP", oemSnmpPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeSnmpInvokeMethod),
    Record("OEM_QARN_SOL", oemSolPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeKivInvokeMethod),
    Record("OEM_QARN_SSH", oemSshPropertyTable, MeCommonPropertyValidate, MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_Telnet", oemTelnetPropertyTable, MeCommonPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_User", meUserPropertyTable, MeUserPropertyValidate,
           MeUserGetInstance, MeUserCreateInstance,
           MeUserDeleteInstance, MeUserModifyInstance,
           MeUserEnumerateInstances, MeUserEnumerateInstanceNames, MeUserGetProperty,
           MeUserSetProperty, MeInvokeMethod),
    Record("OEM_QARN_VirtualMedia", oemVirtMedPropertyTable, MeCommonPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeVirtMedSetProperty, MeVirtMedInvokeMethod),
    Record("OEM_QARN_Watchdog", oemWatchdogPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Webserver", oemWebServerPropertyTable, MeCommonPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_IPMISerial", oemIpmiSerialPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_IPMILan", oemIpmiLanPropertyTable, MeIpmiLanPropertyValidate,
           MeGetInstance, nullptr, nullptr, MeModifyInstance, MeEnumerateInstances,
           MeEnumerateInstanceNames, MeIpmiLanGetProperty,
           MeIpmiLanSetProperty, MeInvokeMethod),
    Record("OEM_QARN_MessageLog", kNoTable, nullptr, MeMessageLogGetInstance, nullptr,
           nullptr, nullptr, nullptr, nullptr, MeMessageLogGetProperty, nullptr,
           MeMessageLogInvokeMethod),
    Record("OEM_QARN_LogRecord", kNoTable, nullptr, MeLogRecordGetInstance, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
    Record("OEM_QARN_PowerSupply", oemPowerSupplyPropTable, nullptr,
           MePowerSupplyGetInstance, nullptr, nullptr, nullptr, nullptr, nullptr,
           MePowerSupplyGetProperty, nullptr, nullptr),
    Record("OEM_QARN_IPv6LanNetworking", oemIpv6PropertyTable, MeIPv6PropertyValidate,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_IPSec", oemIpSecPropertyTable, nullptr, MeIpSecGetInstance,
           nullptr, nullptr, MeIpSecModifyInstance, nullptr, nullptr,
           MeIpSecGetProperty, MeIpSecSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_Ike", oemIkePropertyTable, nullptr, MeIkeGetInstance, nullptr,
           nullptr, MeIkeModifyInstance, nullptr, nullptr, MeIkeGetProperty,
           MeIkeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_IPv6URL", oemIpv6URLPropertyTable, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_UserDomain", oemUdPropertyTable, nullptr, MeUdGetInstance, nullptr,
           nullptr, MeUdModifyInstance, nullptr, nullptr, MeUdGetProperty,
           MeUdSetProperty, MeInvokeMethod),
    Record("OEM_QARN_POWER", oemPowerPropertyTable, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, MePowerGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_SmartCard", oemSmartCardPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_PETIpv6", kNoTable, nullptr, MePetIpv6GetInstance, nullptr,
           nullptr, MePetIpv6ModifyInstance, nullptr, nullptr,
           MePetIpv6GetProperty, MePetIpv6SetProperty, nullptr),
    Record("OEM_QARN_RemoteImage", oemVMediaSharingPropertyTable, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_RemoteSyslog", oemRemoteSyslogPropertyTable, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_LocalConfig", oemLocalConfigPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_ServerInfo", oemServerInfoPropertyTable, nullptr, MeGetInstance,
           MeCreateInstance, MeDeleteInstance, MeModifyInstance, MeEnumerateInstances,
           MeEnumerateInstanceNames, MeGetProperty, MeSetProperty, nullptr),
    Record("OEM_QARN_PKSSH", oemPKSSHPropertyTable, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, MePKSSHInvokeMethod),
    Record("OEM_QARN_SensorRedundancy", oemSensorRedundancyPropertyTable,
           MeSensorRedundancyPropertyValidate, MeGetInstance, MeCreateInstance,
           MeDeleteInstance, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeGetProperty, MeSetProperty, nullptr),
    Record("OEM_QARN_NorbalSD", oemNorbalSDPropertyTable, MeNorbalSDPropertyValidate,
           MeGetInstance, MeCreateInstance, MeDeleteInstance, MeModifyInstance,
           MeEnumerateInstances, MeEnumerateInstanceNames, MeNorbalSDGetProperty,
           MeNorbalSDSetProperty, MeNorbalSDInvokeMethod),
    Record("OEM_QARN_NorbalPartition", oemNorbalPartitionPropTable, nullptr,
           MeNorbalPartitionGetInstance, nullptr, nullptr, nullptr, nullptr, nullptr,
           MeNorbalPartitionGetProperty, MeNorbalPartitionSetProperty,
           MeNorbalPartitionInvokeMethod),
    Record("OEM_QARN_KMS_Profile", oemKMSProfileTable, MeKmsProfilePropertyValidate,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           MeKmsProfileGetProperty, MeKmsProfileSetProperty,
           MeKmsProfileInvokeMethod),
    Record("OEM_QARN_SELLogging", oemSELLoggingPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
};
// clang-format on

static_assert(std::size(meProviderRecords) == OBJMGR_MANAGED_CLASS_COUNT);

// Expands to one more condition, so that the list becomes a single chain of comparisons. The
// leading && joins it to what stands before, and == binds tighter than &&, so no parentheses are
// needed. The last two parameters are unused here, but the list passes four arguments to whichever
// macro it is given.
#define ME_CHECK_ROW(row, cls, oem, me) \
    &&std::string_view(meProviderRecords[row].name) == cls
// The word true gives the first && its left operand. The chain then reads: true, and the name in
// row 0 equals the first class, and the name in row 1 equals the second, and so on. Comparing the
// counts alone would not notice two swapped records, and each class would then register the
// other's functions. String views compare the text, where bare character pointers would compare
// addresses.
static_assert(true OBJMGR_MANAGED_CLASSES(ME_CHECK_ROW), "registrations out of managed-system order");
#undef ME_CHECK_ROW

// Registers the row's record; the object manager keeps a copy.
CIM_STATUS MeRegister(uint32_t row)
{
    // The row is not range-checked here. The callers are the generated Init functions, whose row
    // numbers come from the same list that the assertions above have matched against the table.
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    // The table is constant, so a local copy is what gets passed by address. It ends with this
    // call, which is enough only because the manager does not hold on to the pointer.
    ProviderRecord record = meProviderRecords[row];
    CIM_STATUS status = api->registerProvider(record.name, &record);
    // A refusal is traced, but the manager's status still goes back unchanged, so the caller of
    // the Init function decides what a failed registration means.
    if (status != CIM_OK) {
        TRACE_ASSERT_FAILED();
    }
    return status;
}

// Needs only the class name, since that is what the record was registered under. The manager's
// status is returned as it is, without a trace on failure.
CIM_STATUS MeUnregister(uint32_t row)
{
    return ObjMgrGetProviderInterface()->unregisterProvider(meProviderRecords[row].name);
}

}  // namespace

// Writes two functions for each class, with names pasted together from the last argument: an
// argument Abc would give MeAbcInit and MeAbcUninit. Only the row and that argument are used. The
// row is fixed in each body, so the functions take no parameters and can all share one signature.
#define ME_PROVIDER_FUNCTIONS(row, name, oem, me) \
    CIM_STATUS Me##me##Init()                     \
    {                                             \
        return MeRegister(row);                   \
    }                                             \
    CIM_STATUS Me##me##Uninit()                   \
    {                                             \
        return MeUnregister(row);                 \
    }
// This stands outside the unnamed namespace on purpose of linkage: the generated functions can be
// called from other sources, while the table and the two helpers stay local. The expansion
// consists of complete function definitions, so no semicolon follows.
OBJMGR_MANAGED_CLASSES(ME_PROVIDER_FUNCTIONS)
#undef ME_PROVIDER_FUNCTIONS

const ProviderRecord* MeGetRegistration(uint32_t row)
{
    // A row equal to the class count is already past the end and gives null, so callers must test
    // the result. The pointer leads into the constant table, stays valid for the life of the
    // process and must not be freed. It shows the record as registered, with a null authContext,
    // and not the copy the object manager keeps.
    return row < OBJMGR_MANAGED_CLASS_COUNT ? &meProviderRecords[row] : nullptr;
}
