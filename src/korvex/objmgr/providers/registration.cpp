// Provider registration: the record every class's provider registers on the
// class's first use, in managed-system order. "base" operations are the base
// provider's; NOT_BUILT marks a class's own operation whose feature is not
// built yet: its slot stays empty, so the client answers 7 (not supported).
#include <iterator>
#include <string_view>

#include "base_provider.h"
#include "cert_methods.h"
#include "log_providers.h"
#include "managedsystem.h"
#include "methods.h"
#include "norbal_provider.h"
#include "oem_catalogue.h"
#include "tracelog.h"

#define NOT_BUILT(operation) nullptr

namespace {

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
    ProviderRecord record{};
    std::string_view name(className);
    for (size_t i = 0; i < name.size() && i + 1 < sizeof record.name; ++i) {
        record.name[i] = name[i];
    }
    record.propertyTable = table;
    record.authContext = nullptr;
    record.flags = PROVIDER_FLAGS;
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
    Record("OEM_QARN_NIC", oemNicPropertyTable, NOT_BUILT(MeNicPropertyValidate), MeGetInstance,
           nullptr, nullptr, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeGetProperty, MeSetProperty, NOT_BUILT(MeNicInvokeMethod)),
    Record("OEM_QARN_DNS", oemDnsPropertyTable, NOT_BUILT(MeDnsPropertyValidate), MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeKivInvokeMethod),
    Record("OEM_QARN_ActiveDirectory", oemAdPropertyTable, NOT_BUILT(MeADPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_LDAP", oemLDAPPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_LDAP_ROLE", oemLDAPRoleGroupPropertyTable, NOT_BUILT(MeLdapRolePropValidate),
           NOT_BUILT(MeLDAPRoleGroupGetInstance), nullptr, nullptr,
           NOT_BUILT(MeLDAPRoleGroupModifyInstance), nullptr, nullptr,
           NOT_BUILT(MeLDAPRoleGroupGetProperty), NOT_BUILT(MeLDAPRoleGroupSetProperty),
           MeInvokeMethod),
    Record("OEM_QARN_SSAD", oemSsadPropertyTable, nullptr, NOT_BUILT(MeSsadGetInstance), nullptr,
           nullptr, NOT_BUILT(MeSsadModifyInstance), nullptr, nullptr,
           NOT_BUILT(MeSsadGetProperty), NOT_BUILT(MeSsadSetProperty), MeInvokeMethod),
    Record("OEM_QARN_Alert", kNoTable, NOT_BUILT(MeAlertPropertyValidate),
           NOT_BUILT(MeAlertGetInstance), nullptr, nullptr, NOT_BUILT(MeAlertModifyInstance),
           nullptr, nullptr, NOT_BUILT(MeAlertGetProperty), NOT_BUILT(MeAlertSetProperty),
           MeInvokeMethod),
    Record("OEM_QARN_BMC", oemBmcPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames, MeGetProperty,
           MeSetProperty, nullptr),
    Record("OEM_QARN_ConsoleRedirection", meConsredPropertyTable,
           NOT_BUILT(MeCommonPropertyValidate), MeGetInstance, nullptr, nullptr, MeModifyInstance,
           nullptr, nullptr, MeGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_CSR", oemCsrPropertyTable, NOT_BUILT(MeCsrPropertyValidate), MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeCsrInvokeMethod),
    Record("OEM_QARN_CSRData", oemCsrDataPropertyTable, NOT_BUILT(MeCsrDataPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr,
           NOT_BUILT(MeCSRDataGetProperty), NOT_BUILT(MeCSRDataSetProperty),
           MeCsrDataInvokeMethod),
    Record("OEM_QARN_Certificate", oemCertPropertyTable, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, MeCertInvokeMethod),
    Record("OEM_QARN_PEF", kNoTable, nullptr, NOT_BUILT(MePefGetInstance), nullptr, nullptr,
           NOT_BUILT(MePefModifyInstance), nullptr, nullptr, NOT_BUILT(MePefGetProperty),
           NOT_BUILT(MePefSetProperty), nullptr),
    Record("OEM_QARN_PET", kNoTable, NOT_BUILT(MePetPropertyValidate), NOT_BUILT(MePetGetInstance),
           nullptr, nullptr, NOT_BUILT(MePetModifyInstance), nullptr, nullptr,
           NOT_BUILT(MePetGetProperty), NOT_BUILT(MePetSetProperty), nullptr),
    Record("OEM_QARN_Korvex", oemKorvexPropertyTable, NOT_BUILT(MeCommonPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Security", oemSecurityPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_Sensor", kNoTable, nullptr, MeSensorGetInstance, MeCreateInstance,
           MeDeleteInstance, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeSensorGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Serial", oemSerialPropertyTable, NOT_BUILT(MeSerialPropertyValidate),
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
    Record("OEM_QARN_SSH", oemSshPropertyTable, NOT_BUILT(MeCommonPropertyValidate), MeGetInstance,
           nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_Telnet", oemTelnetPropertyTable, NOT_BUILT(MeCommonPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_User", meUserPropertyTable, NOT_BUILT(MeUserPropertyValidate),
           NOT_BUILT(MeUserGetInstance), NOT_BUILT(MeUserCreateInstance),
           NOT_BUILT(MeUserDeleteInstance), NOT_BUILT(MeUserModifyInstance),
           MeUserEnumerateInstances, MeUserEnumerateInstanceNames, NOT_BUILT(MeUserGetProperty),
           NOT_BUILT(MeUserSetProperty), MeInvokeMethod),
    Record("OEM_QARN_VirtualMedia", oemVirtMedPropertyTable, NOT_BUILT(MeCommonPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeVirtMedSetProperty, NOT_BUILT(MeVirtMedInvokeMethod)),
    Record("OEM_QARN_Watchdog", oemWatchdogPropertyTable, nullptr, MeGetInstance, nullptr, nullptr,
           MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_Webserver", oemWebServerPropertyTable, NOT_BUILT(MeCommonPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty,
           MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_IPMISerial", oemIpmiSerialPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_IPMILan", oemIpmiLanPropertyTable, NOT_BUILT(MeIpmiLanPropertyValidate),
           MeGetInstance, nullptr, nullptr, MeModifyInstance, MeEnumerateInstances,
           MeEnumerateInstanceNames, NOT_BUILT(MeIpmiLanGetProperty),
           NOT_BUILT(MeIpmiLanSetProperty), MeInvokeMethod),
    Record("OEM_QARN_MessageLog", kNoTable, nullptr, MeMessageLogGetInstance, nullptr,
           nullptr, nullptr, nullptr, nullptr, MeMessageLogGetProperty, nullptr,
           MeMessageLogInvokeMethod),
    Record("OEM_QARN_LogRecord", kNoTable, nullptr, MeLogRecordGetInstance, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
    Record("OEM_QARN_PowerSupply", oemPowerSupplyPropTable, nullptr,
           NOT_BUILT(MePowerSupplyGetInstance), nullptr, nullptr, nullptr, nullptr, nullptr,
           NOT_BUILT(MePowerSupplyGetProperty), nullptr, nullptr),
    Record("OEM_QARN_IPv6LanNetworking", oemIpv6PropertyTable, NOT_BUILT(MeIPv6PropertyValidate),
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_IPSec", oemIpSecPropertyTable, nullptr, NOT_BUILT(MeIpSecGetInstance),
           nullptr, nullptr, NOT_BUILT(MeIpSecModifyInstance), nullptr, nullptr,
           NOT_BUILT(MeIpSecGetProperty), NOT_BUILT(MeIpSecSetProperty),
           MeInvokeMethod),
    Record("OEM_QARN_Ike", oemIkePropertyTable, nullptr, NOT_BUILT(MeIkeGetInstance), nullptr,
           nullptr, NOT_BUILT(MeIkeModifyInstance), nullptr, nullptr, NOT_BUILT(MeIkeGetProperty),
           NOT_BUILT(MeIkeSetProperty), MeInvokeMethod),
    Record("OEM_QARN_IPv6URL", oemIpv6URLPropertyTable, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, MeGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_UserDomain", oemUdPropertyTable, nullptr, NOT_BUILT(MeUdGetInstance), nullptr,
           nullptr, NOT_BUILT(MeUdModifyInstance), nullptr, nullptr, NOT_BUILT(MeUdGetProperty),
           NOT_BUILT(MeUdSetProperty), MeInvokeMethod),
    Record("OEM_QARN_POWER", oemPowerPropertyTable, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, MeGetProperty, MeSetProperty, MeInvokeMethod),
    Record("OEM_QARN_SmartCard", oemSmartCardPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
    Record("OEM_QARN_PETIpv6", kNoTable, nullptr, NOT_BUILT(MePetIpv6GetInstance), nullptr,
           nullptr, NOT_BUILT(MePetIpv6ModifyInstance), nullptr, nullptr,
           NOT_BUILT(MePetIpv6GetProperty), NOT_BUILT(MePetIpv6SetProperty), nullptr),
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
           NOT_BUILT(MeSensorRedundancyPropertyValidate), MeGetInstance, MeCreateInstance,
           MeDeleteInstance, MeModifyInstance, MeEnumerateInstances, MeEnumerateInstanceNames,
           MeGetProperty, MeSetProperty, nullptr),
    Record("OEM_QARN_NorbalSD", oemNorbalSDPropertyTable, NOT_BUILT(MeNorbalSDPropertyValidate),
           MeGetInstance, MeCreateInstance, MeDeleteInstance, MeModifyInstance,
           MeEnumerateInstances, MeEnumerateInstanceNames, MeNorbalSDGetProperty,
           MeNorbalSDSetProperty, MeNorbalSDInvokeMethod),
    Record("OEM_QARN_NorbalPartition", oemNorbalPartitionPropTable, nullptr,
           MeNorbalPartitionGetInstance, nullptr, nullptr, nullptr, nullptr, nullptr,
           MeNorbalPartitionGetProperty, MeNorbalPartitionSetProperty,
           MeNorbalPartitionInvokeMethod),
    Record("OEM_QARN_KMS_Profile", oemKMSProfileTable, NOT_BUILT(MeKmsProfilePropertyValidate),
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           NOT_BUILT(MeKmsProfileGetProperty), NOT_BUILT(MeKmsProfileSetProperty),
           NOT_BUILT(MeKmsProfileInvokeMethod)),
    Record("OEM_QARN_SELLogging", oemSELLoggingPropertyTable, nullptr, MeGetInstance, nullptr,
           nullptr, MeModifyInstance, nullptr, nullptr, MeGetProperty, MeSetProperty,
           MeInvokeMethod),
};
// clang-format on

static_assert(std::size(meProviderRecords) == OBJMGR_MANAGED_CLASS_COUNT);

#define ME_CHECK_ROW(row, cls, oem, me) \
    &&std::string_view(meProviderRecords[row].name) == cls
static_assert(true OBJMGR_MANAGED_CLASSES(ME_CHECK_ROW), "registrations out of managed-system order");
#undef ME_CHECK_ROW

// Registers the row's record; the object manager keeps a copy.
CIM_STATUS MeRegister(uint32_t row)
{
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    ProviderRecord record = meProviderRecords[row];
    CIM_STATUS status = api->registerProvider(record.name, &record);
    if (status != CIM_OK) {
        TRACE_ASSERT_FAILED();
    }
    return status;
}

CIM_STATUS MeUnregister(uint32_t row)
{
    return ObjMgrGetProviderInterface()->unregisterProvider(meProviderRecords[row].name);
}

}  // namespace

#define ME_PROVIDER_FUNCTIONS(row, name, oem, me) \
    CIM_STATUS Me##me##Init()                     \
    {                                             \
        return MeRegister(row);                   \
    }                                             \
    CIM_STATUS Me##me##Uninit()                   \
    {                                             \
        return MeUnregister(row);                 \
    }
OBJMGR_MANAGED_CLASSES(ME_PROVIDER_FUNCTIONS)
#undef ME_PROVIDER_FUNCTIONS

const ProviderRecord* MeGetRegistration(uint32_t row)
{
    return row < OBJMGR_MANAGED_CLASS_COUNT ? &meProviderRecords[row] : nullptr;
}
