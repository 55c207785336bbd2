/*
 * Defines and deletes the CIM classes of the object manager from one constant catalogue, in which
 * a class is known by its row number. A macro turns the managed-class list into a pair of
 * argument-free functions per class, each passing its fixed row to OemClassDefine or
 * OemClassDelete. Defining creates the class by name first, then attaches its qualifiers and the
 * property table that fits the running system. Two hand-written lists of those functions drive the
 * bulk start and stop. Compile-time checks tie the catalogue to the managed-class list, since a
 * shifted row would define the wrong class.
 */
#include "oem_classes.h"

#include <iterator>
#include <string_view>

#include "kivext.h"
#include "managedsystem.h"
#include "oem_catalogue.h"
#include "syscore.h"
#include "tracelog.h"

namespace {

// Qualifier name shared by catalogue rows. A null in that column has a meaning of its own:
// OemClassDefine then stops once the class is created and reads neither the description nor the
// property tables.
constexpr const char* kDescription = "Description";

}  // namespace

// clang-format off
constexpr OemClassDefinition oemClassCatalogue[] = {
    {"OEM_QARN_KIV", "oem_kiv", kDescription, "A class to manage Kivs",
     OEM_VARIANT_NONE, oemKivClassProperties, nullptr},
    {"OEM_QARN_System", "oem_system", kDescription, "A class to manage SYSTEM configurations",
     OEM_VARIANT_NONE, oemSystemClassProperties, nullptr},
    {"OEM_QARN_NIC", "oem_nic", kDescription, "A class to manage NIC configurations",
     OEM_VARIANT_KIV_TYPE, oemNicClassProperties, oemNicModularClassProperties},
    {"OEM_QARN_DNS", "oem_dns", kDescription, "A class to manage DNS configurations",
     OEM_VARIANT_NONE, oemDnsClassProperties, nullptr},
    {"OEM_QARN_ActiveDirectory", "oem_ad", kDescription,
     "A class to manage Active Directory configurations",
     OEM_VARIANT_NONE, oemAdClassProperties, nullptr},
    {"OEM_QARN_LDAP", "oem_ldap", kDescription, "A class to manage Open LDAP configurations",
     OEM_VARIANT_NONE, oemLDAPClassProperties, nullptr},
    {"OEM_QARN_LDAP_ROLE", "oem_ldaprole", kDescription,
     "A class to manage Open LDAP Role Group configurations",
     OEM_VARIANT_NONE, oemLDAPRoleClassProperties, nullptr},
    {"OEM_QARN_SSAD", "oem_ssad", kDescription,
     "A class to manage Standard Schema Active Directory configurations",
     OEM_VARIANT_NONE, oemSsadClassProperties, nullptr},
    {"OEM_QARN_Alert", "oem_alert", kDescription, "A class to manage Email Alert configurations",
     OEM_VARIANT_NONE, oemAlertClassProperties, nullptr},
    {"OEM_QARN_BMC", "oem_bmc", kDescription, "A class to manage Baseboard Management controllers",
     OEM_VARIANT_NONE, oemBmcClassProperties, nullptr},
    {"OEM_QARN_ConsoleRedirection", "oem_consred", kDescription,
     "A class to manage Console Redirection services",
     OEM_VARIANT_NONE, oemConsredClassProperties, nullptr},
    {"OEM_QARN_CSR", "oem_csr", kDescription, "A class to manage CSR certificates",
     OEM_VARIANT_NONE, oemCsrClassProperties, nullptr},
    {"OEM_QARN_CSRData", "oem_csrdata", kDescription, "A class to manage CSR certificates",
     OEM_VARIANT_NONE, oemCsrDataClassProperties, nullptr},
    {"OEM_QARN_Certificate", "oem_cert", nullptr, nullptr,
     OEM_VARIANT_NONE, nullptr, nullptr},
    {"OEM_QARN_PEF", "oem_pef", kDescription, "A class to manage PEF configurations",
     OEM_VARIANT_NONE, oemPefClassProperties, nullptr},
    {"OEM_QARN_PET", "oem_pet", kDescription, "A class to manage PET configurations",
     OEM_VARIANT_NONE, oemPetClassProperties, nullptr},
    {"OEM_QARN_Korvex", "oem_korvex", kDescription,
     "A class to manage KORVEX access point configurations",
     OEM_VARIANT_NONE, oemKorvexClassProperties, nullptr},
    {"OEM_QARN_Security", "oem_security", kDescription, "A class to manage security configurations",
     OEM_VARIANT_NONE, oemSecurityClassProperties, nullptr},
    {"OEM_QARN_Sensor", "oem_sensor", kDescription, "A class to manage sensors",
     OEM_VARIANT_NONE, oemSensorClassProperties, nullptr},
    {"OEM_QARN_Serial", "oem_serial", kDescription, "A class to manage serial configurations",
     OEM_VARIANT_NONE, oemSerialClassProperties, nullptr},
    {"OEM_QARN_SMCLP", "oem_smclp", kDescription,
     "A class to manage SM-CLP access point configurations",
     OEM_VARIANT_NONE, oemSmclpClassProperties, nullptr},
    {"OEM_QARN_SMTP", "oem_smtp", kDescription, "A class to manage SMTP configurations",
     OEM_VARIANT_NONE, oemSmtpClassProperties, nullptr},
    {"OEM_QARN_SNMP", "oem_snmp", kDescription, "A class to manage SNMP configurations",
     OEM_VARIANT_NONE, oemSnmpClassProperties, nullptr},
    {"OEM_QARN_SOL", "oem_sol", kDescription, "A class to manage SOL configurations",
     OEM_VARIANT_NONE, oemSolClassProperties, nullptr},
    {"OEM_QARN_SSH", "oem_ssh", kDescription, "A class to manage SSH configurations",
     OEM_VARIANT_NONE, oemSshClassProperties, nullptr},
    {"OEM_QARN_Telnet", "oem_telnet", kDescription, "A class to manage telnet configurations",
     OEM_VARIANT_NONE, oemTelnetClassProperties, nullptr},
    {"OEM_QARN_User", "oem_user", kDescription, "A class to manage user accounts",
     OEM_VARIANT_NONE, oemUserClassProperties, nullptr},
    {"OEM_QARN_VirtualMedia", "oem_virtmed", kDescription,
     "A class to manage virtual media configurations",
     OEM_VARIANT_NONE, oemVirtMedClassProperties, nullptr},
    {"OEM_QARN_Watchdog", "oem_watchdog", kDescription, "A class to manage watchdog configurations",
     OEM_VARIANT_NONE, oemWatchdogClassProperties, nullptr},
    {"OEM_QARN_Webserver", "oem_webserver", kDescription,
     "A class to manage webserver configurations",
     OEM_VARIANT_NONE, oemWebServerClassProperties, nullptr},
    {"OEM_QARN_IPMISerial", "oem_ipmiserial", kDescription,
     "A class to manage serial configurations",
     OEM_VARIANT_NONE, oemIpmiSerialClassProperties, nullptr},
    {"OEM_QARN_IPMILan", "oem_ipmilan", kDescription,
     "A class to manage IPMI-Over-LAN configurations",
     OEM_VARIANT_NONE, oemIpmiLanClassProperties, nullptr},
    {"OEM_QARN_MessageLog", "oem_messagelog", kDescription, "A class to manage Message Logs",
     OEM_VARIANT_NONE, oemMessageLogClassProperties, nullptr},
    {"OEM_QARN_LogRecord", "oem_logrecord", kDescription, "A class to manage Log Records",
     OEM_VARIANT_NONE, oemLogRecordClassProperties, nullptr},
    {"OEM_QARN_PowerSupply", "oem_powersupply", kDescription, "A class to manage power supplies",
     OEM_VARIANT_NONE, oemPowerSupplyClassProperties, nullptr},
    {"OEM_QARN_IPv6LanNetworking", "oem_ipv6", kDescription,
     "A class to manage IPv6 configurations",
     OEM_VARIANT_NONE, oemIPv6ClassProperties, nullptr},
    {"OEM_QARN_IPSec", "oem_ipsec", kDescription, "A class to manage IPSec configurations",
     OEM_VARIANT_NONE, oemIPSecClassProperties, nullptr},
    {"OEM_QARN_Ike", "oem_ike", kDescription, "A class to manage Ike configurations",
     OEM_VARIANT_NONE, oemIkeClassProperties, nullptr},
    {"OEM_QARN_IPv6URL", "oem_ipv6url", "DescripSID", "A class to manage IPv6URL configurations",
     OEM_VARIANT_NONE, oemIPv6URLClassProperties, nullptr},
    {"OEM_QARN_UserDomain", "oem_userdomain", kDescription,
     "A class to manage User Domain Active Directory configurations",
     OEM_VARIANT_NONE, oemUdClassProperties, nullptr},
    {"OEM_QARN_POWER", "oem_power", kDescription, "A class to manage Power configurations",
     OEM_VARIANT_KIV_TYPE, oemPowerClassProperties, oemPowerModularClassProperties},
    {"OEM_QARN_SmartCard", "oem_smartcard", kDescription,
     "A class to manage Active Directory configurations",
     OEM_VARIANT_NONE, oemSmartCardClassProperties, nullptr},
    {"OEM_QARN_PETIpv6", "oem_petipv6", kDescription, "A class to manage PETIPV6 configurations",
     OEM_VARIANT_NONE, oemPetIpv6ClassProperties, nullptr},
    {"OEM_QARN_RemoteImage", "oem_vmedia", kDescription,
     "A class to configure Virtual Media Sharing",
     OEM_VARIANT_NONE, oemRemoteShrClassProperties, nullptr},
    {"OEM_QARN_RemoteSyslog", "oem_remotesyslog", kDescription,
     "A class to manage PELTA Remote SysLog Configuration",
     OEM_VARIANT_NONE, oemRemoteSyslogClassProperties, nullptr},
    {"OEM_QARN_LocalConfig", "oem_localconfig", kDescription,
     "A class to manage Local configurations",
     OEM_VARIANT_NONE, oemLocalConfigClassProperties, nullptr},
    {"OEM_QARN_ServerInfo", "oem_serverinfo", kDescription, "A class to manage SERVER information",
     OEM_VARIANT_NONE, oemServerInfoClassProperties, nullptr},
    {"OEM_QARN_PKSSH", "oem_pkssh", nullptr, nullptr,
     OEM_VARIANT_NONE, nullptr, nullptr},
    {"OEM_QARN_SensorRedundancy", "oem_sensred", kDescription,
     "A class to manage Sensor Redundancy",
     OEM_VARIANT_NONE, oemSensorRedundancyClassProperties, nullptr},
    {"OEM_QARN_NorbalSD", "oem_norbalSD", kDescription,
     "A class to manage NorbalSD  configurations",
     OEM_VARIANT_NONE, oemNorbalSDClassProperties, nullptr},
    {"OEM_QARN_NorbalPartition", "oem_NorbalPartition", kDescription,
     "A class to manage NorbalPartition Configurations",
     OEM_VARIANT_MIDDLEWARE, oemNorbalPartitionClassProperties,
     oemNorbalPartitionNoMwClassProperties},
    {"OEM_QARN_KMS_Profile", "oem_kmsprofile", kDescription,
     "A class to manage KMSProfile Configurations",
     OEM_VARIANT_NONE, oemKmsProfileClassProperties, nullptr},
    {"OEM_QARN_SELLogging", "oem_sellogging", kDescription,
     "A class to manage SEL Logging configurations",
     OEM_VARIANT_NONE, oemSELLoggingClassProperties, nullptr},
};
// clang-format on

namespace {

// OemClassDefine and OemClassDelete check a row against OBJMGR_MANAGED_CLASS_COUNT and not against
// the array, so the two sizes have to agree for that check to protect the index.
static_assert(std::size(oemClassCatalogue) == OBJMGR_MANAGED_CLASS_COUNT);

// Adds one comparison per managed class to the chain that starts with true. string_view compares
// the characters; == on two const char pointers would compare addresses. The oem and me arguments
// go unused but must be accepted, because the list passes four.
#define OEM_CHECK_ROW(row, cls, oem, me) \
    && std::string_view(oemClassCatalogue[row].className) == cls
// Order matters because the generated functions carry bare row numbers. Row 2 is OEM_QARN_NIC; if
// the DNS row were moved ahead of it, row 2 would read OEM_QARN_DNS and the build would stop here
// instead of OemNicInit defining the DNS class.
static_assert(true OBJMGR_MANAGED_CLASSES(OEM_CHECK_ROW), "catalogue out of managed-system order");
#undef OEM_CHECK_ROW

// Logs a failed assertion under the module name of the catalogue row, so the trace tells which
// class failed even though every class runs through the same code. The line number passed in is
// one of this file, not of the named module.
void ModuleAssert(const char* module, int line)
{
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", module, line);
}

}  // namespace

// Runs the row's test at each call and keeps no result. A class that is already defined therefore
// keeps its table if the answer changes later; it has to be deleted and defined again to pick up
// the other one.
const ClassPropertyEntry* OemChooseProperties(const OemClassDefinition& definition)
{
    // There is no default case, so compilers that check enum switches can warn when a new variant
    // is added without a branch here.
    switch (definition.variant) {
    case OEM_VARIANT_KIV_TYPE:
        // For the NIC row, 0 gives oemNicClassProperties, while 1 or any other nonzero value gives
        // oemNicModularClassProperties.
        return getKivType() == 0 ? definition.properties : definition.otherProperties;
    case OEM_VARIANT_MIDDLEWARE:
        // Zero means available here, the reverse of a boolean. For the partition row, a nonzero
        // answer selects oemNorbalPartitionNoMwClassProperties.
        return KivMwCheckAvail() == 0 ? definition.properties : definition.otherProperties;
    case OEM_VARIANT_NONE:
        // Rows without a variant hold null in otherProperties, so they must leave by the return
        // below, without querying the system.
        break;
    }
    return definition.properties;
}

// Creates the class, then defines its contents. The order is fixed: defineClass refers to the
// class by the name that createClass has just been given. The status of the step that failed goes
// back to the caller unchanged.
CIM_STATUS OemClassDefine(uint32_t row)
{
    // The row is unsigned, so this one comparison also catches a negative value converted by a
    // caller. Valid rows run from 0 to the count minus 1.
    if (row >= OBJMGR_MANAGED_CLASS_COUNT) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    const OemClassDefinition& definition = oemClassCatalogue[row];
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    CIM_STATUS status = api->createClass(definition.className, nullptr);
    if (status != CIM_OK) {
        // Uses the row's module name instead of TRACE_ASSERT_FAILED, which takes no argument and
        // so cannot be told which class is concerned.
        ModuleAssert(definition.module, __LINE__);
        return status;
    }
    // Taken by the OEM_QARN_Certificate and OEM_QARN_PKSSH rows. They count as defined at this
    // point, and their null property tables are not passed on.
    if (definition.descriptionQualifier == nullptr) {
        return CIM_OK;   // a class of methods only
    }
    // Built on the stack because the first entry depends on the row. The array ends with this
    // call, and the entry with a null name marks its end for the reader, as no length is passed.
    const QualifierEntry qualifiers[] = {
        {definition.descriptionQualifier, CIM_TYPE_STRING, definition.description, 0, 1},
        {"Version", CIM_TYPE_STRING, OEM_CLASS_VERSION, 1, 1},
        {nullptr, 0, nullptr, 0, 0},
    };
    // The property table is chosen here, as late as possible, so the test reflects the system at
    // definition time.
    return api->defineClass(definition.className, qualifiers, OemChooseProperties(definition));
}

// Works by name alone, so it needs neither the variant test nor the property table that was in
// force when the class was defined.
CIM_STATUS OemClassDelete(uint32_t row)
{
    // Same bound as in OemClassDefine; without it, a bad row would read a class name from beyond
    // the catalogue.
    if (row >= OBJMGR_MANAGED_CLASS_COUNT) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    return ObjMgrGetProviderInterface()->deleteClass(oemClassCatalogue[row].className);
}

// Generates the two functions of a class, with the row number built in because OemFunction takes
// no arguments. With row 2 and oem set to Nic, it yields OemNicInit, which returns
// OemClassDefine(2), and OemNicUninit, which returns OemClassDelete(2). The name and me arguments
// are not used.
#define OEM_CLASS_FUNCTIONS(row, name, oem, me) \
    CIM_STATUS Oem##oem##Init()                 \
    {                                           \
        return OemClassDefine(row);             \
    }                                           \
    CIM_STATUS Oem##oem##Uninit()               \
    {                                           \
        return OemClassDelete(row);             \
    }
// Expands to a pair of functions for each managed class, so a new class gets its pair from the
// list but must still be entered by hand in the two order tables below.
OBJMGR_MANAGED_CLASSES(OEM_CLASS_FUNCTIONS)
#undef OEM_CLASS_FUNCTIONS

namespace {

using OemFunction = CIM_STATUS (*)();

// clang-format off
constexpr OemFunction kInitOrder[] = {
    OemSystemInit, OemKivInit, OemNicInit, OemBmcInit, OemUserInit, OemAdInit, OemLDAPInit,
    OemLDAPRoleInit, OemSsadInit, OemSerialInit, OemSolInit, OemDnsInit, OemSnmpInit,
    OemAlertInit, OemCsrInit, OemCsrDataInit, OemSshInit, OemTelnetInit, OemWebServerInit,
    OemConsredInit, OemVirtMedInit, OemKorvexInit, OemSmclpInit, OemSecurityInit,
    OemWatchdogInit, OemSmtpInit, OemPetInit, OemPefInit, OemIpmiSerialInit, OemIpmiLanInit,
    OemCertInit, OemPKSSHInit, OemMessageLogInit, OemLogRecordInit, OemSensorInit,
    OemPowerSupplyInit, OemKmsProfileInit, OemIPv6Init, OemIPSecInit, OemIkeInit,
    OemIPv6URLInit, OemUdInit, OemPowerInit, OemSmartCardInit, OemPetIpv6Init,
    OemRemoteShrInit, OemRemoteSyslogInit, OemLocalConfigurityInit, OemServerInfoInit,
    OemSensorRedundancyInit, OemNorbalSDInit, OemNorbalPartitionInit, OemSELLoggingInit,
};

// Not the exact reverse of kInitOrder: sensors go first here, though other classes are initialised
// after them, and power supplies follow the system class. Do not derive one list from the other.
constexpr OemFunction kUninitOrder[] = {
    OemSensorUninit, OemLogRecordUninit, OemMessageLogUninit, OemCertUninit, OemPKSSHUninit,
    OemIpmiLanUninit, OemIpmiSerialUninit, OemPefUninit, OemPetUninit, OemSmtpUninit,
    OemWatchdogUninit, OemSecurityUninit, OemSmclpUninit, OemKorvexUninit, OemVirtMedUninit,
    OemConsredUninit, OemWebServerUninit, OemTelnetUninit, OemSshUninit, OemCsrUninit,
    OemCsrDataUninit, OemAlertUninit, OemSnmpUninit, OemDnsUninit, OemSolUninit,
    OemSerialUninit, OemSsadUninit, OemAdUninit, OemLDAPUninit, OemLDAPRoleUninit,
    OemSmartCardUninit, OemUserUninit, OemBmcUninit, OemNicUninit, OemKivUninit,
    OemSystemUninit, OemPowerSupplyUninit, OemIPv6Uninit, OemKmsProfileUninit, OemIPSecUninit,
    OemIkeUninit, OemIPv6URLUninit, OemUdUninit, OemPowerUninit, OemPetIpv6Uninit,
    OemRemoteShrUninit, OemRemoteSyslogUninit, OemLocalConfigurityUninit, OemServerInfoUninit,
    OemSensorRedundancyUninit, OemNorbalSDUninit, OemNorbalPartitionUninit,
    OemSELLoggingUninit,
};
// clang-format on

static_assert(std::size(kInitOrder) == OBJMGR_MANAGED_CLASS_COUNT);
// Compares the number of entries only. A function listed twice while another is left out would
// still compile, so check both lists by name when a class is added.
static_assert(std::size(kUninitOrder) == OBJMGR_MANAGED_CLASS_COUNT);

}  // namespace

// Walks kInitOrder to the end even if a class fails, so one failure does not keep later classes
// from being defined. The trace is where a failure shows, since the return value does not carry
// it.
CIM_STATUS OemClassesInit()
{
    for (OemFunction init : kInitOrder) {
        if (init() != CIM_OK) {
            TRACE_ASSERT_FAILED();
        }
    }
    return CIM_OK;
}

// Can run whether or not OemClassesInit did: classes defined one by one are deleted by name just
// the same.
CIM_STATUS OemClassesUninit()
{
    // A class never defined answers "not found", which is of no concern here.
    for (OemFunction uninit : kUninitOrder) {
        // The status is dropped on purpose, so the loop reaches the remaining classes whatever one
        // deletion answers.
        uninit();
    }
    return CIM_OK;
}
