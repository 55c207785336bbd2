// The managed-system table: one row per class the object manager serves,
// naming the functions that define and delete the class and register and
// unregister its provider. A class is created from its row on first use.
#pragma once

#include <cstdint>

#include "omapi.h"

// The classes in table order: row, class name, the word of the class
// definition functions (Oem<word>Init, Oem<word>Uninit) and the word of the
// provider registration functions (Me<word>Init, Me<word>Uninit).
#define OBJMGR_MANAGED_CLASSES(X)                                           \
    X(0, "OEM_QARN_KIV", Kiv, Kiv)                                          \
    X(1, "OEM_QARN_System", System, System)                                 \
    X(2, "OEM_QARN_NIC", Nic, Nic)                                          \
    X(3, "OEM_QARN_DNS", Dns, Dns)                                          \
    X(4, "OEM_QARN_ActiveDirectory", Ad, Ad)                                \
    X(5, "OEM_QARN_LDAP", LDAP, LDAP)                                       \
    X(6, "OEM_QARN_LDAP_ROLE", LDAPRole, LDAPRole)                          \
    X(7, "OEM_QARN_SSAD", Ssad, Ssad)                                       \
    X(8, "OEM_QARN_Alert", Alert, Alert)                                    \
    X(9, "OEM_QARN_BMC", Bmc, Bmc)                                          \
    X(10, "OEM_QARN_ConsoleRedirection", Consred, Consred)                  \
    X(11, "OEM_QARN_CSR", Csr, Csr)                                         \
    X(12, "OEM_QARN_CSRData", CsrData, CsrData)                             \
    X(13, "OEM_QARN_Certificate", Cert, Cert)                               \
    X(14, "OEM_QARN_PEF", Pef, Pef)                                         \
    X(15, "OEM_QARN_PET", Pet, Pet)                                         \
    X(16, "OEM_QARN_Korvex", Korvex, Korvex)                                \
    X(17, "OEM_QARN_Security", Security, Security)                          \
    X(18, "OEM_QARN_Sensor", Sensor, Sensor)                                \
    X(19, "OEM_QARN_Serial", Serial, Serial)                                \
    X(20, "OEM_QARN_SMCLP", Smclp, Smclp)                                   \
    X(21, "OEM_QARN_SMTP", Smtp, Smtp)                                      \
    X(22, "OEM_QARN_SNMP", Snmp, Snmp)                                      \
    X(23, "OEM_QARN_SOL", Sol, Sol)                                         \
    X(24, "OEM_QARN_SSH", Ssh, Ssh)                                         \
    X(25, "OEM_QARN_Telnet", Telnet, Telnet)                                \
    X(26, "OEM_QARN_User", User, User)                                      \
    X(27, "OEM_QARN_VirtualMedia", VirtMed, VirtMed)                        \
    X(28, "OEM_QARN_Watchdog", Watchdog, Watchdog)                          \
    X(29, "OEM_QARN_Webserver", WebServer, WebServer)                       \
    X(30, "OEM_QARN_IPMISerial", IpmiSerial, IpmiSerial)                    \
    X(31, "OEM_QARN_IPMILan", IpmiLan, IpmiLan)                             \
    X(32, "OEM_QARN_MessageLog", MessageLog, MessageLog)                    \
    X(33, "OEM_QARN_LogRecord", LogRecord, LogRecord)                       \
    X(34, "OEM_QARN_PowerSupply", PowerSupply, PowerSupply)                 \
    X(35, "OEM_QARN_IPv6LanNetworking", IPv6, IPv6)                         \
    X(36, "OEM_QARN_IPSec", IPSec, IPSec)                                   \
    X(37, "OEM_QARN_Ike", Ike, Ike)                                         \
    X(38, "OEM_QARN_IPv6URL", IPv6URL, IPv6URL)                             \
    X(39, "OEM_QARN_UserDomain", Ud, Ud)                                    \
    X(40, "OEM_QARN_POWER", Power, Power)                                   \
    X(41, "OEM_QARN_SmartCard", SmartCard, SmartCard)                       \
    X(42, "OEM_QARN_PETIpv6", PetIpv6, PetIpv6)                             \
    X(43, "OEM_QARN_RemoteImage", RemoteShr, RemoteShr)                     \
    X(44, "OEM_QARN_RemoteSyslog", RemoteSyslog, RemoteSyslog)              \
    X(45, "OEM_QARN_LocalConfig", LocalConfigurity, LocalConfig)            \
    X(46, "OEM_QARN_ServerInfo", ServerInfo, ServerInfo)                    \
    X(47, "OEM_QARN_PKSSH", PKSSH, PKSSH)                                   \
    X(48, "OEM_QARN_SensorRedundancy", SensorRedundancy, SensorRedundancy)  \
    X(49, "OEM_QARN_NorbalSD", NorbalSD, NorbalSD)                          \
    X(50, "OEM_QARN_NorbalPartition", NorbalPartition, NorbalPartition)     \
    X(51, "OEM_QARN_KMS_Profile", KmsProfile, KmsProfile)                   \
    X(52, "OEM_QARN_SELLogging", SELLogging, SELLogging)

#define OBJMGR_COUNT_CLASS(row, name, oem, me) +1
constexpr uint32_t OBJMGR_MANAGED_CLASS_COUNT = 0 OBJMGR_MANAGED_CLASSES(OBJMGR_COUNT_CLASS);
#undef OBJMGR_COUNT_CLASS

// Declarations of the class definition and provider registration functions.
#define OBJMGR_DECLARE_CLASS_FUNCTIONS(row, name, oem, me) \
    CIM_STATUS Oem##oem##Init();                           \
    CIM_STATUS Oem##oem##Uninit();                         \
    CIM_STATUS Me##me##Init();                             \
    CIM_STATUS Me##me##Uninit();
OBJMGR_MANAGED_CLASSES(OBJMGR_DECLARE_CLASS_FUNCTIONS)
#undef OBJMGR_DECLARE_CLASS_FUNCTIONS

struct ManagedSystemEntry {
    const char* className;
    CIM_STATUS (*oemInit)();
    CIM_STATUS (*oemUninit)();
    CIM_STATUS (*meInit)();
    CIM_STATUS (*meUninit)();
};

// The rows, then a row of zeros.
extern const ManagedSystemEntry managedSystemTable[OBJMGR_MANAGED_CLASS_COUNT + 1];

// Set once every class was created at once; never in this program.
extern uint32_t bAllClassesCreated;

CIM_STATUS ManagedSystemInit();
CIM_STATUS ManagedSystemUninit();
// Defines the class of that exact name and registers its provider: 0, 6 when
// no row names it, or the failing step's status.
CIM_STATUS ManagedSystemInitClassAndProvider(const char* className);
CIM_STATUS ManagedSystemUninitClassAndProvider(const char* className);
