// The group and mapping tables of the configuration model, their lookups,
// the support tests and the slot operations of the indexed groups.
#include "configtables.h"

#include <cctype>
#include <cstring>
#include <string>

#include "kivext.h"
#include "strlib.h"
#include "tracelog.h"

// clang-format off
const KorvexConfigGroupEntry korvexConfigGroupTable[] = {
    {"cfgActiveDirectory", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgEmailAlert", "AlertID", "AlertID", "", 4, 0xFFF},
    {"cfgIpmiLan", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgIpmiPef", "FilterIndex", "FilterIndex", "0", 22, 0xFFF},
    {"cfgIpmiPet", "EventIndex", "EventIndex", "0.0.0.0", 4, 0xFFF},
    {"cfgIpmiPetIPv6", "IPv6EventIndex", "IPv6EventIndex", "", 4, 0xFFF},
    {"cfgIpmiSerial", nullptr, nullptr, nullptr, 0, 0x1},
    {"cfgIpmiSol", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgIPv6LanNetworking", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgIPv6URL", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgLanNetworking", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgLDAP", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgLdapRoleGroup", "LDAPRoleGroupId", "LDAPRoleGroupId", "", 5, 0xFFF},
    {"cfgNetTuning", nullptr, nullptr, nullptr, 0, 0x1},
    {"cfgOobSnmp", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgKivSecurity", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgKivTuning", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgKivVirtual", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgRemoteHosts", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgSensorRedundancy", "RedundancyIndex", "RedundancyIndex", "0", 1, 0x1},
    {"cfgLogging", nullptr, nullptr, nullptr, 0, 0x8003},
    {"cfgSerial", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgServerInfo", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgServerPower", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgServerPowerSupply", "PowerSupplyIndex", "PowerSupplyIndex", "0", 8, 0x1},
    {"cfgSessionManagement", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgSmartCard", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"cfgStandardSchema", "RoleGroupId", "RoleGroupId", "", 5, 0xFFF},
    {"cfgUserAdmin", "UserID", "UserID", "", 16, 0xFFF},
    {"cfgUserDomain", "UserDomainId", "UserDomainId", "", 40, 0xFFF},
    {"cfgNorbalPartition", "NorbalPartitionIndex", "NorbalPartitionIndex", "0", 16, 0xFFF},
    {"cfgNorbalSD", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"peltaInfo", nullptr, nullptr, nullptr, 0, 0xFFF},
    {"ifcKivManagedNodeOs", nullptr, nullptr, nullptr, 0, 0xFFF},
    {nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// One row ties a group and object name to the class and property that hold the value. Lookups scan
// from the top and return the first hit, so row order matters wherever a group spans several
// classes: cfgLanNetworking starts with OEM_QARN_NIC rows and goes on with OEM_QARN_DNS ones. Keep
// the rows of a group together, and the index object first in an indexed group. The object's mask
// is separate from the group's: cfgServerPowerSupply has 0x1 in the group table while its objects
// here have 0xFFF. The closing null row ends the scans, so it has to stay last.
const KorvexConfigMappingEntry korvexConfigMappingTable[] = {
    // cfgActiveDirectory
    {"cfgActiveDirectory", "cfgADEnable", "OEM_QARN_ActiveDirectory", "Enabled", 0xFFF},
    {"cfgActiveDirectory", "cfgADKivDomain", "OEM_QARN_ActiveDirectory", "KivDomain", 0xFFF},
    {"cfgActiveDirectory", "cfgADKivName", "OEM_QARN_ActiveDirectory", "KivName", 0xFFF},
    {"cfgActiveDirectory", "cfgADAuthTimeout", "OEM_QARN_ActiveDirectory", "Timeout", 0xFFF},
    {"cfgActiveDirectory", "cfgADType", "OEM_QARN_ActiveDirectory", "Type", 0xFFF},
    {"cfgActiveDirectory", "cfgADDomainController1", "OEM_QARN_ActiveDirectory", "DomainController1", 0xFFF},
    {"cfgActiveDirectory", "cfgADDomainController2", "OEM_QARN_ActiveDirectory", "DomainController2", 0xFFF},
    {"cfgActiveDirectory", "cfgADDomainController3", "OEM_QARN_ActiveDirectory", "DomainController3", 0xFFF},
    {"cfgActiveDirectory", "cfgADGlobalCatalog1", "OEM_QARN_ActiveDirectory", "GlobalCatalog1", 0xFFF},
    {"cfgActiveDirectory", "cfgADGlobalCatalog2", "OEM_QARN_ActiveDirectory", "GlobalCatalog2", 0xFFF},
    {"cfgActiveDirectory", "cfgADGlobalCatalog3", "OEM_QARN_ActiveDirectory", "GlobalCatalog3", 0xFFF},
    {"cfgActiveDirectory", "cfgADCertValidationEnable", "OEM_QARN_ActiveDirectory", "CertValidEnabled", 0xFFF},
    {"cfgActiveDirectory", "cfgADSSOEnable", "OEM_QARN_ActiveDirectory", "SSOEnabled", 0xFFF},
    {"cfgActiveDirectory", "cfgADDcSRVLookupEnable", "OEM_QARN_ActiveDirectory", "ADDSrvLookUpEnabled", 0xFFF},
    {"cfgActiveDirectory", "cfgADDcSRVLookupbyUserdomain", "OEM_QARN_ActiveDirectory", "ADDSrvLookUpUserDomain", 0xFFF},
    {"cfgActiveDirectory", "cfgADDcSRVLookupDomainName", "OEM_QARN_ActiveDirectory", "ADDSrvLookUpDomainName", 0xFFF},
    {"cfgActiveDirectory", "cfgADGcSRVLookupEnable", "OEM_QARN_ActiveDirectory", "GSrvLookUpEnabled", 0xFFF},
    {"cfgActiveDirectory", "cfgADGcRootDomain", "OEM_QARN_ActiveDirectory", "GSrvRootDomainName", 0xFFF},
    // cfgEmailAlert
    {"cfgEmailAlert", "cfgEmailAlertIndex", "OEM_QARN_Alert", "AlertID", 0xFFF},
    {"cfgEmailAlert", "cfgEmailAlertEnable", "OEM_QARN_Alert", "Enabled", 0xFFF},
    {"cfgEmailAlert", "cfgEmailAlertAddress", "OEM_QARN_Alert", "EmailAddress", 0xFFF},
    {"cfgEmailAlert", "cfgEmailAlertCustomMsg", "OEM_QARN_Alert", "CustomMessage", 0xFFF},
    // cfgIpmiLan
    {"cfgIpmiLan", "cfgIpmiLanEnable", "OEM_QARN_IPMILan", "Enabled", 0xFFF},
    {"cfgIpmiLan", "cfgIpmiLanPrivilegeLimit", "OEM_QARN_IPMILan", "MinPrivilege", 0xFFF},
    {"cfgIpmiLan", "cfgIpmiLanAlertEnable", "OEM_QARN_IPMILan", "AlertsEnabled", 0xFFF},
    {"cfgIpmiLan", "cfgIpmiEncryptionKey", "OEM_QARN_IPMILan", "EncryptionKey", 0xFFF},
    {"cfgIpmiLan", "cfgIpmiPetCommunityName", "OEM_QARN_IPMILan", "PetCommunityName", 0xFFF},
    // cfgIpmiPef
    {"cfgIpmiPef", "cfgIpmiPefIndex", "OEM_QARN_PEF", "FilterIndex", 0xFFF},
    {"cfgIpmiPef", "cfgIpmiPefEnable", "OEM_QARN_PEF", "FilterEnabled", 0xFFF},
    {"cfgIpmiPef", "cfgIpmiPefName", "OEM_QARN_PEF", "FilterName", 0xFFF},
    {"cfgIpmiPef", "cfgIpmiPefAction", "OEM_QARN_PEF", "FilterAction", 0xFFF},
    // cfgIpmiPet
    {"cfgIpmiPet", "cfgIpmiPetIndex", "OEM_QARN_PET", "EventIndex", 0xFFF},
    {"cfgIpmiPet", "cfgIpmiPetAlertDestIpAddr", "OEM_QARN_PET", "DestinationAddress", 0xFFF},
    {"cfgIpmiPet", "cfgIpmiPetAlertEnable", "OEM_QARN_PET", "Enabled", 0xFFF},
    // cfgIpmiPetIPv6
    {"cfgIpmiPetIPv6", "cfgIpmiPetIPv6Index", "OEM_QARN_PETIpv6", "IPv6EventIndex", 0xFFF},
    {"cfgIpmiPetIPv6", "cfgIpmiPetIPv6AlertDestIpAddr", "OEM_QARN_PETIpv6", "IPv6DestinationAddress", 0xFFF},
    {"cfgIpmiPetIPv6", "cfgIpmiPetIPv6AlertEnable", "OEM_QARN_PETIpv6", "IPv6Enabled", 0xFFF},
    // cfgIpmiSerial
    {"cfgIpmiSerial", "cfgIpmiSerialConnectionMode", "OEM_QARN_IPMISerial", "ConnectionMode", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialBaudRate", "OEM_QARN_IPMISerial", "BaudRate", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialFlowControl", "OEM_QARN_IPMISerial", "FlowControl", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialChanPrivLimit", "OEM_QARN_IPMISerial", "ChannelPrivLimit", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialLineEdit", "OEM_QARN_IPMISerial", "LineEdit", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialDeleteControl", "OEM_QARN_IPMISerial", "DeleteControl", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialEchoControl", "OEM_QARN_IPMISerial", "EchoControl", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialHandshakeControl", "OEM_QARN_IPMISerial", "HandshakeControl", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialNewLineSequence", "OEM_QARN_IPMISerial", "NewLineSequence", 0x1},
    {"cfgIpmiSerial", "cfgIpmiSerialInputNewLineSequence", "OEM_QARN_IPMISerial", "InputNLSequence", 0x1},
    // cfgIpmiSol
    {"cfgIpmiSol", "cfgIpmiSolEnable", "OEM_QARN_SOL", "Enabled", 0xFFF},
    {"cfgIpmiSol", "cfgIpmiSolBaudRate", "OEM_QARN_SOL", "BaudRate", 0xFFF},
    {"cfgIpmiSol", "cfgIpmiSolMinPrivilege", "OEM_QARN_SOL", "ChannelPrivLimit", 0xFFF},
    {"cfgIpmiSol", "cfgIpmiSolAccumulateInterval", "OEM_QARN_SOL", "AccumulateInterval", 0xFFF},
    {"cfgIpmiSol", "cfgIpmiSolSendThreshold", "OEM_QARN_SOL", "SendThreshold", 0xFFF},
    // cfgIPv6LanNetworking
    {"cfgIPv6LanNetworking", "cfgIPv6Enable", "OEM_QARN_IPv6LanNetworking", "Enabled", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address1", "OEM_QARN_IPv6LanNetworking", "Address", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Gateway", "OEM_QARN_IPv6LanNetworking", "Gateway", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength", "OEM_QARN_IPv6LanNetworking", "PrefixLen", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6AutoConfig", "OEM_QARN_IPv6LanNetworking", "AutoConfig", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6LinkLocalAddress", "OEM_QARN_IPv6LanNetworking", "LinkLocalAddress", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6LinkLocationPrefixLength", "OEM_QARN_IPv6LanNetworking", "LinkLocalPrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address2", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress2", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength2", "OEM_QARN_IPv6LanNetworking", "ExtAddr2PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address3", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress3", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength3", "OEM_QARN_IPv6LanNetworking", "ExtAddr3PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address4", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress4", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength4", "OEM_QARN_IPv6LanNetworking", "ExtAddr4PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address5", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress5", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength5", "OEM_QARN_IPv6LanNetworking", "ExtAddr5PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address6", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress6", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength6", "OEM_QARN_IPv6LanNetworking", "ExtAddr6PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address7", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress7", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength7", "OEM_QARN_IPv6LanNetworking", "ExtAddr7PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address8", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress8", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength8", "OEM_QARN_IPv6LanNetworking", "ExtAddr8PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address9", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress9", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength9", "OEM_QARN_IPv6LanNetworking", "ExtAddr9PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address10", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress10", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength10", "OEM_QARN_IPv6LanNetworking", "ExtAddr10PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address11", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress11", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength11", "OEM_QARN_IPv6LanNetworking", "ExtAddr11PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address12", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress12", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength12", "OEM_QARN_IPv6LanNetworking", "ExtAddr12PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address13", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress13", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength13", "OEM_QARN_IPv6LanNetworking", "ExtAddr13PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address14", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress14", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength14", "OEM_QARN_IPv6LanNetworking", "ExtAddr14PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6Address15", "OEM_QARN_IPv6LanNetworking", "ExtendedAddress15", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength15", "OEM_QARN_IPv6LanNetworking", "ExtAddr15PrefixLength", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServersFromDHCP6", "OEM_QARN_IPv6LanNetworking", "AutoDns", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServer1", "OEM_QARN_IPv6LanNetworking", "DnsServer1", 0xFFF},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServer2", "OEM_QARN_IPv6LanNetworking", "DnsServer2", 0xFFF},
    // cfgIPv6URL
    {"cfgIPv6URL", "cfgIPv6URLString", "OEM_QARN_IPv6URL", "URL", 0xFFF},
    // cfgLanNetworking
    {"cfgLanNetworking", "cfgNicEnable", "OEM_QARN_NIC", "Enabled", 0xFFF},
    {"cfgLanNetworking", "cfgNicIPv4Enable", "OEM_QARN_NIC", "IPv4Enabled", 0xFFF},
    {"cfgLanNetworking", "cfgNicIpAddress", "OEM_QARN_NIC", "IpAddress", 0xFFF},
    {"cfgLanNetworking", "cfgNicNetmask", "OEM_QARN_NIC", "SubnetMask", 0xFFF},
    {"cfgLanNetworking", "cfgNicGateway", "OEM_QARN_NIC", "Gateway", 0xFFF},
    {"cfgLanNetworking", "cfgNicUseDhcp", "OEM_QARN_NIC", "DhcpEnabled", 0xFFF},
    {"cfgLanNetworking", "cfgNicMacAddress", "OEM_QARN_NIC", "MacAddress", 0xFFF},
    {"cfgLanNetworking", "cfgNicVLanEnable", "OEM_QARN_NIC", "VLanEnabled", 0xFFF},
    {"cfgLanNetworking", "cfgNicVLanID", "OEM_QARN_NIC", "VLanId", 0xFFF},
    {"cfgLanNetworking", "cfgNicVLanPriority", "OEM_QARN_NIC", "VLanPriority", 0xFFF},
    {"cfgLanNetworking", "cfgNicSelection", "OEM_QARN_NIC", "Mode", 0x1},
    {"cfgLanNetworking", "cfgDNSServersFromDHCP", "OEM_QARN_DNS", "DhcpEnabled", 0xFFF},
    {"cfgLanNetworking", "cfgDNSServer1", "OEM_QARN_DNS", "Server1", 0xFFF},
    {"cfgLanNetworking", "cfgDNSServer2", "OEM_QARN_DNS", "Server2", 0xFFF},
    {"cfgLanNetworking", "cfgDNSKivName", "OEM_QARN_DNS", "KivName", 0xFFF},
    {"cfgLanNetworking", "cfgDNSDomainName", "OEM_QARN_DNS", "DomainName", 0xFFF},
    {"cfgLanNetworking", "cfgDNSDomainNameFromDHCP", "OEM_QARN_DNS", "DomainNameDhcp", 0xFFF},
    {"cfgLanNetworking", "cfgDNSRegisterKiv", "OEM_QARN_DNS", "Enabled", 0xFFF},
    // cfgLDAP
    {"cfgLDAP", "cfgLdapEnable", "OEM_QARN_LDAP", "Enabled", 0xFFF},
    {"cfgLDAP", "cfgLdapServer", "OEM_QARN_LDAP", "ServerName", 0xFFF},
    {"cfgLDAP", "cfgLdapPort", "OEM_QARN_LDAP", "Port", 0xFFF},
    {"cfgLDAP", "cfgLdapBaseDN", "OEM_QARN_LDAP", "BaseDN", 0xFFF},
    {"cfgLDAP", "cfgLdapUserAttribute", "OEM_QARN_LDAP", "UserAttribute", 0xFFF},
    {"cfgLDAP", "cfgLdapGroupAttribute", "OEM_QARN_LDAP", "GroupAttribute", 0xFFF},
    {"cfgLDAP", "cfgLdapGroupAttributeIsDN", "OEM_QARN_LDAP", "GroupAttrIsDN", 0xFFF},
    {"cfgLDAP", "cfgLdapBindDN", "OEM_QARN_LDAP", "BindDN", 0xFFF},
    {"cfgLDAP", "cfgLdapBindPassword", "OEM_QARN_LDAP", "BindPassword", 0xFFF},
    {"cfgLDAP", "cfgLdapSearchFilter", "OEM_QARN_LDAP", "SearchFilter", 0xFFF},
    {"cfgLDAP", "cfgLdapCertValidationEnable", "OEM_QARN_LDAP", "CertValidationEnabled", 0xFFF},
    // cfgLdapRoleGroup
    {"cfgLdapRoleGroup", "cfgLdapRoleGroupIndex", "OEM_QARN_LDAP_ROLE", "LDAPRoleGroupId", 0xFFF},
    {"cfgLdapRoleGroup", "cfgLdapRoleGroupDN", "OEM_QARN_LDAP_ROLE", "LDAPRoleGroupDN", 0xFFF},
    {"cfgLdapRoleGroup", "cfgLdapRoleGroupPrivilege", "OEM_QARN_LDAP_ROLE", "LDAPRoleGroupPrivilege", 0xFFF},
    // cfgLogging
    {"cfgLogging", "cfgLoggingSELOEMEventFilterEnable", "OEM_QARN_SELLogging", "EventFilter", 0xFFF},
    // cfgNetTuning
    {"cfgNetTuning", "cfgNetTuningNic100MB", "OEM_QARN_NIC", "Speed", 0x1},
    {"cfgNetTuning", "cfgNetTuningNicFullDuplex", "OEM_QARN_NIC", "Duplex", 0x1},
    {"cfgNetTuning", "cfgNetTuningNicMtu", "OEM_QARN_NIC", "MTU", 0x1},
    {"cfgNetTuning", "cfgNetTuningNicAutoneg", "OEM_QARN_NIC", "AutoNegotiation", 0x1},
    // cfgOobSnmp
    {"cfgOobSnmp", "cfgOobSnmpAgentEnable", "OEM_QARN_SNMP", "Enabled", 0xFFF},
    {"cfgOobSnmp", "cfgOobSnmpAgentCommunity", "OEM_QARN_SNMP", "CommunityName", 0xFFF},
    // cfgKivSecurity
    {"cfgKivSecurity", "cfgKivSecCsrKeySize", "OEM_QARN_CSR", "KeySize", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrCommonName", "OEM_QARN_CSR", "CommonName", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrOrganizationName", "OEM_QARN_CSR", "OrgName", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrOrganizationUnit", "OEM_QARN_CSR", "OrgUnit", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrLocalityName", "OEM_QARN_CSR", "Locality", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrStateName", "OEM_QARN_CSR", "StateName", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrCountryCode", "OEM_QARN_CSR", "CountryCode", 0xFFF},
    {"cfgKivSecurity", "cfgKivSecCsrEmailAddr", "OEM_QARN_CSR", "Email", 0xFFF},
    // cfgKivTuning
    {"cfgKivTuning", "cfgKivTuneRemoteKorvexEnable", "OEM_QARN_Korvex", "Enabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneWebserverEnable", "OEM_QARN_Webserver", "Enabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneHttpPort", "OEM_QARN_Webserver", "HttpPortNumber", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneHttpsPort", "OEM_QARN_Webserver", "HttpsPortNumber", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneTelnetPort", "OEM_QARN_Telnet", "PortNumber", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneSshPort", "OEM_QARN_SSH", "PortNumber", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneConRedirEnable", "OEM_QARN_ConsoleRedirection", "Enabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneConRedirPort", "OEM_QARN_ConsoleRedirection", "KMPortNumber", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneConRedirVideoPort", "OEM_QARN_ConsoleRedirection", "VideoPortNumber", 0x2},
    {"cfgKivTuning", "cfgKivTuneConRedirEncryptEnable", "OEM_QARN_ConsoleRedirection", "EncryptionEnabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneLocalServerVideo", "OEM_QARN_ConsoleRedirection", "LocalServerVideo", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpRangeEnable", "OEM_QARN_Security", "IpRangeEnabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpRangeAddr", "OEM_QARN_Security", "IpRangeAddress", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpRangeMask", "OEM_QARN_Security", "IpRangeMask", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpBlkEnable", "OEM_QARN_Security", "IpBlockEnabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpBlkFailCount", "OEM_QARN_Security", "IpBlockFailCount", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpBlkFailWindow", "OEM_QARN_Security", "IpBlockFailWindow", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneIpBlkPenaltyTime", "OEM_QARN_Security", "IpBlockPenaltyTime", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneTimezoneOffset", "OEM_QARN_KIV", "TimezoneOffset", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneDaylightOffset", "OEM_QARN_KIV", "DaylightOffset", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneAsrEnable", "OEM_QARN_KIV", "AsrEnabled", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneCtrlEConfigDisable", "OEM_QARN_LocalConfig", "bbb_conf_Disable", 0x1},
    {"cfgKivTuning", "cfgKivTuneLocalConfigDisable", "OEM_QARN_LocalConfig", "local_cfg_disable", 0xFFF},
    {"cfgKivTuning", "cfgKivTunePluginType", "OEM_QARN_ConsoleRedirection", "IEConsoleRedirectUsesJava", 0xFFF},
    {"cfgKivTuning", "cfgKivTuneVirtualConsoleAuthorizeMultipleSessions", "OEM_QARN_ConsoleRedirection", "AccessPrivilege", 0x1},
    // cfgKivVirtual
    {"cfgKivVirtual", "cfgVirMediaAttached", "OEM_QARN_VirtualMedia", "Attached", 0xFFF},
    {"cfgKivVirtual", "cfgVirtualBootOnce", "OEM_QARN_VirtualMedia", "BootOnceEnabled", 0xFFF},
    {"cfgKivVirtual", "cfgVirMediaKeyEnable", "OEM_QARN_VirtualMedia", "KeyEnabled", 0x1000},
    {"cfgKivVirtual", "cfgVirMediaFloppyEmulation", "OEM_QARN_VirtualMedia", "FloppyEmulation", 0xFFF},
    {"cfgKivVirtual", "cfgSDWriteProtect", "OEM_QARN_VirtualMedia", "SDCardReadWriteStatus", 0x1000},
    {"cfgKivVirtual", "cfgLCdriveEnable", "OEM_QARN_VirtualMedia", "LCdriveEnable", 0xFFF},
    // cfgRemoteHosts
    {"cfgRemoteHosts", "cfgRhostsSyslogEnable", "OEM_QARN_RemoteSyslog", "Enabled", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsSyslogPort", "OEM_QARN_RemoteSyslog", "Port", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", "OEM_QARN_RemoteSyslog", "Server 1", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer2", "OEM_QARN_RemoteSyslog", "Server 2", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer3", "OEM_QARN_RemoteSyslog", "Server 3", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsFwUpdateTftpEnable", "OEM_QARN_KIV", "TftpEnabled", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsFwUpdateIpAddr", "OEM_QARN_KIV", "TftpIpAddress", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsFwUpdatePath", "OEM_QARN_KIV", "TftpPath", 0xFFF},
    {"cfgRemoteHosts", "cfgRhostsSmtpServerIpAddr", "OEM_QARN_SMTP", "ServerIpAddress", 0xFFF},
    // cfgSensorRedundancy
    {"cfgSensorRedundancy", "cfgSensorRedundancyIndex", "OEM_QARN_SensorRedundancy", "RedundancyIndex", 0x1},
    {"cfgSensorRedundancy", "cfgSensorRedundancyPolicy", "OEM_QARN_SensorRedundancy", "RedundancyPolicy", 0x1},
    {"cfgSensorRedundancy", "cfgSensorRedundancyCapabilities", "OEM_QARN_SensorRedundancy", "RedundancyCapabilities", 0x1},
    {"cfgSensorRedundancy", "cfgSensorRedundancyStatus", "OEM_QARN_SensorRedundancy", "RedundancyStatus", 0x1},
    // cfgSerial
    {"cfgSerial", "cfgSerialBaudRate", "OEM_QARN_Serial", "BaudRate", 0x1},
    {"cfgSerial", "cfgSerialConsoleEnable", "OEM_QARN_Serial", "Enabled", 0x1},
    {"cfgSerial", "cfgSerialConsoleQuitKey", "OEM_QARN_Serial", "EscapeKey", 0x1},
    {"cfgSerial", "cfgSerialConsoleIdleTimeout", "OEM_QARN_Serial", "IdleTimeout", 0x1},
    {"cfgSerial", "cfgSerialConsoleNoAuth", "OEM_QARN_Serial", "AuthDisabled", 0x1},
    {"cfgSerial", "cfgSerialConsoleCommand", "OEM_QARN_Serial", "LoginCommand", 0x1},
    {"cfgSerial", "cfgSerialHistorySize", "OEM_QARN_Serial", "HistBufSize", 0x1},
    {"cfgSerial", "cfgSerialCom2RedirEnable", "OEM_QARN_Serial", "RedirectEnabled", 0x1},
    {"cfgSerial", "cfgSerialTelnetEnable", "OEM_QARN_Telnet", "Enabled", 0xFFF},
    {"cfgSerial", "cfgSerialSshEnable", "OEM_QARN_SSH", "Enabled", 0xFFF},
    // cfgServerInfo
    {"cfgServerInfo", "cfgServerBootOnce", "OEM_QARN_ServerInfo", "ServerBootOnce", 0xFFF},
    {"cfgServerInfo", "cfgServerFirstBootDevice", "OEM_QARN_ServerInfo", "ServerBootDevice", 0xFFF},
    // cfgServerPower
    {"cfgServerPower", "cfgServerPowerStatus", "OEM_QARN_POWER", "Status", 0xFFF},
    {"cfgServerPower", "cfgServerPowerAllocation", "OEM_QARN_POWER", "Available", 0xFFF},
    {"cfgServerPower", "cfgServerActualPowerConsumption", "OEM_QARN_POWER", "Consumption", 0xFFF},
    {"cfgServerPower", "cfgServerMinPowerCapacity", "OEM_QARN_POWER", "Remaining", 0xFFF},
    {"cfgServerPower", "cfgServerMaxPowerCapacity", "OEM_QARN_POWER", "MaxDraw", 0xFFF},
    {"cfgServerPower", "cfgServerPeakPowerConsumption", "OEM_QARN_POWER", "PeakConsumption", 0xFFF},
    {"cfgServerPower", "cfgServerPeakPowerConsumptionTimestamp", "OEM_QARN_POWER", "PeakConsumptionTimestamp", 0xFFF},
    {"cfgServerPower", "cfgServerPowerConsumptionClear", "OEM_QARN_POWER", "Clear", 0xFFF},
    {"cfgServerPower", "cfgServerPowerCapWatts", "OEM_QARN_POWER", "CapWatts", 0xFFF},
    {"cfgServerPower", "cfgServerPowerCapBtuhr", "OEM_QARN_POWER", "CapBtu", 0xFFF},
    {"cfgServerPower", "cfgServerPowerCapPercent", "OEM_QARN_POWER", "CapPercent", 0xFFF},
    {"cfgServerPower", "cfgServerPowerCapEnable", "OEM_QARN_POWER", "CapEnable", 0x1},
    {"cfgServerPower", "cfgServerPowerLastMinAvg", "OEM_QARN_POWER", "LastMinAvg", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastHourAvg", "OEM_QARN_POWER", "LastHourAvg", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastDayAvg", "OEM_QARN_POWER", "LastDayAvg", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastWeekAvg", "OEM_QARN_POWER", "LastWeekAvg", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastHourMinPower", "OEM_QARN_POWER", "LastHourMinPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastHourMinTime", "OEM_QARN_POWER", "LastHourMinTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastHourMaxPower", "OEM_QARN_POWER", "LastHourMaxPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastHourMaxTime", "OEM_QARN_POWER", "LastHourMaxTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastDayMinPower", "OEM_QARN_POWER", "LastDayMinPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastDayMinTime", "OEM_QARN_POWER", "LastDayMinTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastDayMaxPower", "OEM_QARN_POWER", "LastDayMaxPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastDayMaxTime", "OEM_QARN_POWER", "LastDayMaxTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastWeekMinPower", "OEM_QARN_POWER", "LastWeekMinPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastWeekMinTime", "OEM_QARN_POWER", "LastWeekMinTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastWeekMaxPower", "OEM_QARN_POWER", "LastWeekMaxPower", 0xFFF},
    {"cfgServerPower", "cfgServerPowerLastWeekMaxTime", "OEM_QARN_POWER", "LastWeekMaxTime", 0xFFF},
    {"cfgServerPower", "cfgServerPowerInstHeadroom", "OEM_QARN_POWER", "InstHeadroom", 0x1},
    {"cfgServerPower", "cfgServerPowerPeakHeadroom", "OEM_QARN_POWER", "PeakHeadroom", 0x1},
    {"cfgServerPower", "cfgServerActualAmperageConsumption", "OEM_QARN_POWER", "ActualAmpere", 0xFFF},
    {"cfgServerPower", "cfgServerPeakAmperage", "OEM_QARN_POWER", "PeakAmp", 0xFFF},
    {"cfgServerPower", "cfgServerPeakAmperageTimeStamp", "OEM_QARN_POWER", "PeakAmpTime", 0xFFF},
    {"cfgServerPower", "cfgServerCumulativePowerConsumption", "OEM_QARN_POWER", "CumlPower", 0xFFF},
    {"cfgServerPower", "cfgServerCumulativePowerConsumptionTimeStamp", "OEM_QARN_POWER", "CumlPowerTime", 0xFFF},
    {"cfgServerPower", "cfgServerCumulativePowerClear", "OEM_QARN_POWER", "CumlPowerClear", 0xFFF},
    {"cfgServerPower", "cfgServerPeakPowerClear", "OEM_QARN_POWER", "PeakPowerClear", 0xFFF},
    {"cfgServerPower", "cfgServerPowerPCIeAllocation", "OEM_QARN_POWER", "PCIeAllocation", 0x2},
    // cfgServerPowerSupply
    {"cfgServerPowerSupply", "cfgServerPowerSupplyIndex", "OEM_QARN_PowerSupply", "PowerSupplyIndex", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyMaxInputPower", "OEM_QARN_PowerSupply", "PowerSupplyIpPower", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyMaxOutputPower", "OEM_QARN_PowerSupply", "PowerSupplyOpPower", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyOnlineStatus", "OEM_QARN_PowerSupply", "PowerSupplyStatus", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyFwVer", "OEM_QARN_PowerSupply", "PowerSupplyFwVer", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyCurrentDraw", "OEM_QARN_PowerSupply", "PowerSupplyCurrDraw", 0xFFF},
    {"cfgServerPowerSupply", "cfgServerPowerSupplyType", "OEM_QARN_PowerSupply", "PowerSupplyType", 0xFFF},
    // cfgSessionManagement
    {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "OEM_QARN_Webserver", "IdleTimeout", 0xFFF},
    {"cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", "OEM_QARN_Telnet", "IdleTimeout", 0xFFF},
    {"cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", "OEM_QARN_SSH", "IdleTimeout", 0xFFF},
    {"cfgSessionManagement", "cfgSsnMgtKorvexTimeout", "OEM_QARN_Korvex", "IdleTimeout", 0x1},
    {"cfgSessionManagement", "cfgSsnMgtConsRedirMaxSessions", "OEM_QARN_ConsoleRedirection", "MaxSessions", 0xFFF},
    // cfgSmartCard
    {"cfgSmartCard", "cfgSmartCardLogonEnable", "OEM_QARN_SmartCard", "SCLEnabled", 0xFFF},
    {"cfgSmartCard", "cfgSmartCardCRLEnable", "OEM_QARN_SmartCard", "CRLEnabled", 0x1},
    // cfgStandardSchema
    {"cfgStandardSchema", "cfgSSADRoleGroupIndex", "OEM_QARN_SSAD", "RoleGroupId", 0xFFF},
    {"cfgStandardSchema", "cfgSSADRoleGroupName", "OEM_QARN_SSAD", "RoleGroupName", 0xFFF},
    {"cfgStandardSchema", "cfgSSADRoleGroupDomain", "OEM_QARN_SSAD", "RoleGroupDomain", 0xFFF},
    {"cfgStandardSchema", "cfgSSADRoleGroupPrivilege", "OEM_QARN_SSAD", "RoleGroupPrivilge", 0xFFF},
    // cfgUserAdmin
    {"cfgUserAdmin", "cfgUserAdminIndex", "OEM_QARN_User", "UserID", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminUserName", "OEM_QARN_User", "UserName", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminPassword", "OEM_QARN_User", "Password", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminEnable", "OEM_QARN_User", "Enabled", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminPrivilege", "OEM_QARN_User", "KivPrivilege", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminIpmiLanPrivilege", "OEM_QARN_User", "LanPrivilege", 0xFFF},
    {"cfgUserAdmin", "cfgUserAdminIpmiSerialPrivilege", "OEM_QARN_User", "SerialPrivilege", 0x1},
    {"cfgUserAdmin", "cfgUserAdminSolEnable", "OEM_QARN_User", "SOLEnabled", 0xFFF},
    // cfgUserDomain
    {"cfgUserDomain", "cfgUserDomainIndex", "OEM_QARN_UserDomain", "UserDomainId", 0xFFF},
    {"cfgUserDomain", "cfgUserDomainName", "OEM_QARN_UserDomain", "UserDomainName", 0xFFF},
    // cfgNorbalPartition
    {"cfgNorbalPartition", "cfgNorbalPartitionIndex", "OEM_QARN_NorbalPartition", "NorbalPartitionIndex", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionSize", "OEM_QARN_NorbalPartition", "NorbalPartitionSize", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionFlashOSVolLabel", "OEM_QARN_NorbalPartition", "NorbalPartitionFlashOSVolLabel", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionFormatType", "OEM_QARN_NorbalPartition", "NorbalPartitionFormatType", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionEmulationType", "OEM_QARN_NorbalPartition", "NorbalEmulationType", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionAccessType", "OEM_QARN_NorbalPartition", "NorbalPartitionAccessType", 0xFFF},
    {"cfgNorbalPartition", "cfgNorbalPartitionAttachState", "OEM_QARN_NorbalPartition", "NorbalPartitionAttachState", 0xFFF},
    // cfgNorbalSD
    {"cfgNorbalSD", "cfgNorbalSDSize", "OEM_QARN_NorbalSD", "NorbalSDSize", 0xFFF},
    {"cfgNorbalSD", "cfgNorbalSDAvailableSize", "OEM_QARN_NorbalSD", "NorbalSDAvailableSize", 0xFFF},
    {"cfgNorbalSD", "cfgNorbalSDHealth", "OEM_QARN_NorbalSD", "NorbalSDHealth", 0xFFF},
    {"cfgNorbalSD", "cfgNorbalSDWriteProtect", "OEM_QARN_NorbalSD", "NorbalSDWriteLatch", 0xFFF},
    {"cfgNorbalSD", "cfgNorbalSDEnable", "OEM_QARN_NorbalSD", "NorbalSDEnable", 0xFFF},
    // peltaInfo
    {"peltaInfo", "peltaType", "OEM_QARN_KIV", "KivType", 0xFFF},
    {"peltaInfo", "peltaProductInfo", "OEM_QARN_KIV", "ProductInfo", 0xFFF},
    {"peltaInfo", "peltaDescriptionInfo", "OEM_QARN_KIV", "Description", 0xFFF},
    {"peltaInfo", "peltaVersionInfo", "OEM_QARN_KIV", "FirmwareVersion", 0xFFF},
    {"peltaInfo", "peltaBuildInfo", "OEM_QARN_KIV", "BuildVersion", 0xFFF},
    {"peltaInfo", "peltaName", "OEM_QARN_KIV", "Name", 0xFFF},
    // ifcKivManagedNodeOs
    {"ifcKivManagedNodeOs", "ifcKivMnOsHostname", "OEM_QARN_System", "HostName", 0xFFF},
    {"ifcKivManagedNodeOs", "ifcKivMnOsOsName", "OEM_QARN_System", "OSName", 0xFFF},
    {nullptr, nullptr, nullptr, nullptr, 0},
};
// clang-format on

namespace {

// Group names are shorter than this (the displays check it).
static_assert(sizeof(korvexConfigGroupTable) / sizeof(korvexConfigGroupTable[0]) == 35);
// Counts 280 mappings plus the terminating null row. Adding or removing a row breaks the build
// until the number is changed with it, which guards against a line lost while editing so long a
// table.
static_assert(sizeof(korvexConfigMappingTable) / sizeof(korvexConfigMappingTable[0]) == 281);

// Case-insensitive match for names that may be typed by hand, such as "CFGUSERADMIN" for
// "cfgUserAdmin". A null on either side is a mismatch, even when both are null, so a lookup with a
// null name falls through to "not found".
bool SameNoCase(const char* a, const char* b)
{
    // The null tests must come first, since the && chain stops there and StrEqualNoCase sees two
    // real strings. Its nonzero result means equal, the reverse of strcmp.
    return a != nullptr && b != nullptr && StrEqualNoCase(a, b) != 0;
}

// Exact, case-sensitive counterpart of SameNoCase with the same treatment of nulls. The two
// KorvexObjTable name lookups and KorvexGetConfigIsEmptyGroup use it, so those expect the spelling
// found in the tables.
bool Same(const char* a, const char* b)
{
    // strcmp yields 0 for equal strings and has undefined behaviour on null, hence the two guards
    // ahead of it.
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

}  // namespace

// Base lookup of the group table, on which the group getters below are built. Case is ignored. The
// result points into the constant table, so it stays valid for the whole run and must not be
// freed; a null or unknown name gives nullptr.
const KorvexConfigGroupEntry* KorvexConfigFindGroup(const char* group)
{
    // The null group name in the last row ends the walk. A row with a null name placed in the
    // middle would hide the rows after it.
    for (const KorvexConfigGroupEntry* row = korvexConfigGroupTable; row->group != nullptr; ++row) {
        if (SameNoCase(row->group, group)) {
            return row;
        }
    }
    return nullptr;
}

// Base lookup of the mapping table by the pair of names, case ignored. Both have to match in the
// same row: "cfgSerial" with "cfgSerialSshEnable" finds the OEM_QARN_SSH row, while the same
// object under "cfgKivTuning" finds nothing. As with the group lookup, the pointer refers to
// constant storage and nullptr means no such pair.
const KorvexConfigMappingEntry* KorvexConfigFindMapping(const char* group, const char* object)
{
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
        // The group is compared first, so the object names are looked at just for rows of the
        // requested group.
        if (SameNoCase(row->group, group) && SameNoCase(row->object, object)) {
            return row;
        }
    }
    return nullptr;
}

// Gives a position instead of a pointer, so that a caller can step on from it through the mapping
// table. As the rows of a group stand together, the group's objects run from this row until the
// group name changes or the null row is reached. "cfgActiveDirectory" gives 0 and "cfgEmailAlert"
// gives 18, after the 18 Active Directory rows.
int KorvexConfigFirstMappingRow(const char* group)
{
    for (int i = 0; korvexConfigMappingTable[i].group != nullptr; ++i) {
        if (SameNoCase(korvexConfigMappingTable[i].group, group)) {
            return i;
        }
    }
    // Row 0 is a valid answer, so a missing group needs a negative number; test for < 0 and not
    // for zero.
    return -1;
}

// Returns the class of the group's first mapping row. That is the full answer for a group held in
// one class, such as cfgUserAdmin. For a group spread over several it is just the leading one:
// cfgSerial gives OEM_QARN_Serial, although its last two objects live in the Telnet and SSH
// classes. Use KorvexGetConfigGetClassName when the object is known. The comparison is
// case-sensitive.
const char* KorvexObjTableGetClassNameFromGroupName(const char* group)
{
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
        if (Same(row->group, group)) {
            // Stopping at the first hit makes the order of the rows part of the result, so moving
            // another class to the top of a group changes what is returned here.
            return row->className;
        }
    }
    return nullptr;
}

// Reverse lookup, from a property back to the object name shown to users. The class is not part of
// the question, so where a group uses one property name in several classes the earliest row
// decides: "DhcpEnabled" in cfgLanNetworking gives cfgNicUseDhcp, which stands before
// cfgDNSServersFromDHCP. Both names must match in case.
const char* KorvexObjTableGetObjectNameFromPropertyName(const char* group, const char* property)
{
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
        // The group has to be part of the test because property names repeat across the table;
        // "Enabled" alone occurs in many groups.
        if (Same(row->group, group) && Same(row->property, property)) {
            return row->object;
        }
    }
    return nullptr;
}

// Highest slot number of a group as written in the table, for example 16 for cfgUserAdmin and 40
// for cfgUserDomain. Zero covers two cases, an unknown group and one without slots. The lower
// limit that KorvexConfigIndexLimit applies to cfgIpmiPef is not applied here.
uint16_t KorvexObjTableGetMaxGroupIndex(const char* group)
{
    const KorvexConfigGroupEntry* row = KorvexConfigFindGroup(group);
    return row != nullptr ? row->maxIndex : 0;
}

// Name of the property that selects a slot in an object path, such as "UserID" for cfgUserAdmin.
// Null means either that the group is unknown or that it has no slots; call KorvexConfigFindGroup
// where the difference matters.
const char* KorvexGetConfigGetIndexName(const char* group)
{
    const KorvexConfigGroupEntry* row = KorvexConfigFindGroup(group);
    return row != nullptr ? row->indexProperty : nullptr;
}

// Name of the property whose value is read to judge a slot, compared with the empty value and the
// wanted key in KorvexConfigGetIndex. It is null for a group without slots as well as for an
// unknown one.
const char* KorvexGetConfigGetKeyName(const char* group)
{
    const KorvexConfigGroupEntry* row = KorvexConfigFindGroup(group);
    return row != nullptr ? row->keyProperty : nullptr;
}

const char* KorvexGetConfigGetEmptyValue(const char* group)
{
    const KorvexConfigGroupEntry* row = KorvexConfigFindGroup(group);
    return row != nullptr ? row->emptyValue : nullptr;
}

// Mask of the group as a whole, in the form that KorvexConfigGroupSupported and
// KorvexConfigGroupHidden take. An unknown group yields KORVEX_CFG_UNKNOWN, which should be
// checked before the value is used as a set of bits.
uint16_t KorvexGetGroupSupportMask(const char* group)
{
    const KorvexConfigGroupEntry* row = KorvexConfigFindGroup(group);
    return row != nullptr ? row->supportMask : KORVEX_CFG_UNKNOWN;
}

// Finds the class through the exact group and object pair, so it is right for groups that span
// classes: cfgLanNetworking gives OEM_QARN_NIC for cfgNicGateway but OEM_QARN_DNS for
// cfgDNSServer1. Null means that the pair is not in the table.
const char* KorvexGetConfigGetClassName(const char* group, const char* object)
{
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    return row != nullptr ? row->className : nullptr;
}

// Second half of the translation begun by KorvexGetConfigGetClassName; for the same pair both read
// the same row, so the class and property belong together. For example, cfgUserAdmin and
// cfgUserAdminEnable give "Enabled" in OEM_QARN_User.
const char* KorvexGetConfigGetPropertyName(const char* group, const char* object)
{
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    return row != nullptr ? row->property : nullptr;
}

// Mask of a single object, not combined with that of its group. The two can differ in either
// direction: cfgSerial has 0xFFF as a group while cfgSerialBaudRate has 0x1, and
// cfgServerPowerSupply has 0x1 while its objects have 0xFFF. A full decision therefore needs both
// masks. An unknown pair gives KORVEX_CFG_UNKNOWN.
uint16_t KorvexGetConfigGetSupportMask(const char* group, const char* object)
{
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    return row != nullptr ? row->supportMask : KORVEX_CFG_UNKNOWN;
}

// Number of slots that apply on the Kiv at hand. It is the table's maximum except for cfgIpmiPef,
// where 22 becomes 15 when getSpecificKivType() returns 1. The result is 0 for a group without
// slots, so a loop from 1 up to the limit does nothing there.
uint16_t KorvexConfigIndexLimit(const KorvexConfigGroupEntry& row)
{
    // The name is tested first, so the Kiv type is queried for cfgIpmiPef and for no other group.
    if (StrEqual(row.group, "cfgIpmiPef") != 0 && getSpecificKivType() == 1) {
        return 15;
    }
    return row.maxIndex;
}

// A group counts as indexed when its row names a key property. In the table those same rows also
// carry an index property, an empty value and a nonzero maximum, and a new row should fill in the
// four together, since KorvexConfigGetIndex relies on them all.
bool KorvexConfigGroupIndexed(const KorvexConfigGroupEntry& row)
{
    return row.keyProperty != nullptr;
}

// Decides from a support mask whether something applies to the local machine. The mask is passed
// in rather than looked up, so the masks of groups and of objects can go through the same test.
bool KorvexConfigGroupSupported(const KorvexExecutionContext* context, uint16_t mask)
{
    // Without a context, or on an interface other than the local one, nothing is filtered. The
    // return comes before the local binding is used, so the Kiv type is asked for local runs
    // alone.
    if (context == nullptr || context->interfaceId != KORVEX_INTERFACE_LOCAL) {
        return true;
    }
    if (korvexLocalBinding.getKivType() == 1) {
        // On type 1 the modular bit must be present; other bits in the mask make no difference.
        return (mask & KORVEX_CFG_MODULAR) != 0;
    }
    // On the other types a mask is refused just when it is exactly the modular value. A mask with
    // that bit and further ones still passes, so this is a comparison of the whole value and not a
    // bit test. Turning it into one would drop the entries meant for both kinds.
    return mask != KORVEX_CFG_MODULAR;
}

// Tells whether a group should be left out because of the middleware's state. A nonzero answer
// from mwCheckAvail() hides the group, and the bit is tested first so that a mask without it never
// triggers the call. This is independent of KorvexConfigGroupSupported: a group may pass that test
// and still be hidden.
bool KorvexConfigGroupHidden(uint16_t mask)
{
    // The middleware is asked only for the groups that depend on it.
    return (mask & KORVEX_CFG_MIDDLEWARE) != 0 && korvexLocalBinding.mwCheckAvail() != 0;
}

// Builds the path that names an object for the client interface. With a class "OEM_QARN_User", an
// index property "UserID" and index 3 the text is "OEM_QARN_User.UserID=3"; with index 0 it is the
// class name alone. The callers below treat false as a failure and do not use the buffer then.
bool KorvexConfigObjectPath(char* out, size_t size, const char* className, const char* indexProperty,
                            uint32_t index)
{
    // Slots are numbered from 1, which leaves 0 free to mean "no slot". A group without an index
    // property takes the same branch whatever index is given.
    if (index == 0 || indexProperty == nullptr) {
        // A null class name is swapped for a literal, so the copy always has a string to read. The
        // formatted branch below has no such replacement and needs a class name that is not null.
        return StrCopyBounded(out, size, className != nullptr ? className : "");
    }
    return StrFormatBounded(out, size, "%s.%s=%u", className, indexProperty, index);
}

// Asks the class definition whether a property carries the named qualifier. Just its presence
// counts; the returned value is not looked at, so a qualifier that is present with a false value
// would still answer true. The context and its client interface must not be null.
bool KorvexConfigHasQualifier(const KorvexExecutionContext* context, const char* className,
                              const char* property, const char* qualifier)
{
    return context->clientInterface->getPropertyQualifier(className, property, qualifier) != nullptr;
}

// Common read for the configuration code. The path picks the instance and the class name is used
// for the follow-up question about the definition, so the two have to refer to the same class. The
// caller supplies a buffer of at least size bytes and a context that is not null; neither is
// checked here.
CIM_STATUS KorvexConfigReadProperty(KorvexExecutionContext* context, const char* path,
                                    const char* className, const char* property, uint16_t size,
                                    char* out)
{
    // Clearing the whole buffer before the call removes text left from an earlier read, so a
    // reused buffer cannot pass off an old value as the new one when the read fails.
    memset(out, 0, size);
    // The class definition is consulted just after a CIM_NO_SUCH_PROPERTY, which keeps the normal
    // read to a single request. If the definition does know the property, the original status is
    // kept.
    CIM_STATUS status = context->clientInterface->getProperty(context->handle, path, property, size, out);
    // A property the class does not define is not supported here, rather
    // than unknown.
    if (status == CIM_NO_SUCH_PROPERTY &&
        context->clientInterface->getPropertyObject(className, property) == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // Other results, success included, pass through unchanged, and so does CIM_NO_SUCH_PROPERTY
    // for a property that the class defines.
    return status;
}

// Judges by the name alone, without asking the Kiv, so it also works where there is no context.
// Any name containing "password" or "encryptionkey" matches in whatever case: cfgLdapBindPassword
// and cfgIpmiEncryptionKey do, cfgKivTuneConRedirEncryptEnable does not. A new secret object whose
// name has neither word needs another fragment added here.
bool KorvexConfigNameIsSecret(std::string_view name)
{
    // The view may point at constant or unterminated text, so the lowering works on a copy of its
    // own.
    std::string lower(name);
    for (char& c : lower) {
        // std::tolower is defined for EOF and values that fit an unsigned char. Where char is
        // signed, a byte above 127 would arrive as a negative number without the inner cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("password") != std::string::npos || lower.find("encryptionkey") != std::string::npos;
}

// Differs from KorvexConfigNameIsSecret in two ways: it exempts cfgIpmiEncryptionKey from the name
// test, and it also consults the class definition. The row must be a real one, since the object
// name of the terminating null row cannot be turned into a string view.
bool KorvexConfigIsSecret(const KorvexExecutionContext* context, const KorvexConfigMappingEntry& row)
{
    // The channel key is shown and saved (it is configuration the Kiv needs
    // back whole); only messages and -p keep it out.
    bool password = KorvexConfigNameIsSecret(row.object) && StrEqualNoCase(row.object, "cfgIpmiEncryptionKey") == 0;
    // The || stops at a name that already matched, so the class definition is queried for the
    // remaining rows alone, which saves a request on cfgUserAdminPassword for example.
    return password || KorvexConfigHasQualifier(context, row.className, row.property, "Write");
}

// Picks the slot in which an entry with the given key belongs: the slot that already holds the
// key, or else the lowest unused one. The object serves to find the class, so it must be one from
// the same group. There are three kinds of answer: a slot number from 1, 0 when the arguments or
// tables do not allow a search, and KORVEX_CFG_NO_FREE_INDEX when the slots are used up. Check for
// both special values before using the result as an index.
uint16_t KorvexConfigGetIndex(KorvexExecutionContext* context, const char* group, const char* object,
                              const char* key)
{
    // A null argument is a mistake in the calling code, hence the trace. The lookups would
    // tolerate null names, but the context is dereferenced on each read below.
    if (context == nullptr || group == nullptr || key == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    const char* className = KorvexGetConfigGetClassName(group, object);
    const char* indexProperty = KorvexGetConfigGetIndexName(group);
    // An unknown pair of names or a group without slots, such as cfgIpmiLan, ends here quietly.
    // These are ordinary outcomes of what was asked for, unlike the checks further down that trace
    // an assertion.
    if (className == nullptr || indexProperty == nullptr) {
        return 0;
    }
    const char* keyProperty = KorvexGetConfigGetKeyName(group);
    // The group is known to have an index property by now, so a missing key property means that
    // its table row is inconsistent. That is why this case is traced and the one above is not.
    if (keyProperty == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    const char* emptyValue = KorvexGetConfigGetEmptyValue(group);
    if (KorvexGetConfigGetPropertyName(group, object) == nullptr || emptyValue == nullptr) {
        return 0;
    }
    uint16_t maxIndex = KorvexObjTableGetMaxGroupIndex(group);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: MaxIndex for group %s: %d\n", TRACE_FILE,
                    __LINE__, group, maxIndex);
    // Also a check on the table: a row that names an index property has to give a slot count.
    // Without this stop the loop would not run at all and the group would be reported as full.
    if (maxIndex == 0) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    // Slot 1 of the users is the Kiv's own and never takes a section.
    uint16_t first = SameNoCase(group, "cfgUserAdmin") ? 2 : 1;
    // Zero stands for "none found yet", which works because slot numbers start at 1.
    uint16_t freeSlot = 0;
    // Walks the slots upwards with one read for each, so cfgUserDomain can cost 40 requests. For
    // cfgUserAdmin the range is 2 to 16, which leaves 15 usable slots. The counter has 16 bits and
    // the bound is inclusive, so a maximum of 65535 in the table would never end the loop.
    for (uint16_t i = first; i <= maxIndex; ++i) {
        char path[KORVEX_CFG_PATH_SIZE];
        if (!KorvexConfigObjectPath(path, sizeof path, className, indexProperty, i)) {
            TRACE_ASSERT_FAILED();
            return 0;
        }
        // A failed read counts as an empty text.
        char value[256] = {};
        // The status is dropped on purpose of the search going on: the decision rests on the text
        // in the buffer, and one unreadable slot does not stop the others from being examined.
        KorvexConfigReadProperty(context, path, className, keyProperty, sizeof value, value);
        // The empty test comes before the key test. A key equal to the empty value is therefore
        // never reported as a match; such a call gets the lowest unused slot.
        if (SameNoCase(value, emptyValue)) {
            // Just the first unused slot is remembered, and the walk goes on, because the key may
            // still turn up higher. If slot 3 reads as empty and slot 7 holds the key, the answer
            // is 7; if no slot holds it, the answer is 3. Returning at once from here would give
            // an existing entry a second copy in slot 3.
            if (freeSlot == 0) {
                TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Found available index: %d\n",
                                TRACE_FILE, __LINE__, i);
                freeSlot = i;
            }
        } else if (SameNoCase(value, key)) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Found a match on an existing index: %d\n",
                            TRACE_FILE, __LINE__, i);
            // A match wins over any free slot noted before, and the remaining slots need not be
            // read. Case is ignored, so keys that differ in case alone share one slot.
            return i;
        }
    }
    if (freeSlot != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Available index for config object: %d\n",
                        TRACE_FILE, __LINE__, freeSlot);
        return freeSlot;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: No more available index slots\n", TRACE_FILE,
                    __LINE__);
    // A value of its own for "full" keeps this apart from 0, which says that no search could be
    // made.
    return KORVEX_CFG_NO_FREE_INDEX;
}

// Returns 1 when the slot reads as unused and the group is one of the three named at the end,
// otherwise 0. Zero is thus not proof that the slot is in use: it also covers bad arguments, index
// 0, a failed path and the other groups. Group names must be spelled as in the tables, because the
// class lookup and the final comparisons are case-sensitive; "CFGUSERADMIN" finds no class, is
// traced and gives 0.
uint32_t KorvexGetConfigIsEmptyGroup(KorvexExecutionContext* context, const char* group, uint16_t index)
{
    if (context == nullptr || group == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    // Index 0 names no slot, and KorvexConfigObjectPath would turn it into the path of the bare
    // class. Leaving early avoids reading that instead of an instance.
    if (index == 0) {
        return 0;
    }
    const char* className = KorvexObjTableGetClassNameFromGroupName(group);
    const char* keyProperty = KorvexGetConfigGetKeyName(group);
    const char* indexProperty = KorvexGetConfigGetIndexName(group);
    const char* emptyValue = KorvexGetConfigGetEmptyValue(group);
    // Groups without slots have null columns in the group table, so calling this for one, such as
    // cfgLDAP, with a nonzero index is traced as a mistake. Callers should ask
    // KorvexConfigGroupIndexed first.
    if (className == nullptr || keyProperty == nullptr || indexProperty == nullptr ||
        emptyValue == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    char path[KORVEX_CFG_PATH_SIZE];
    if (!KorvexConfigObjectPath(path, sizeof path, className, indexProperty, index)) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    char value[256] = {};
    // As in KorvexConfigGetIndex, the status is not examined and the comparison below works on the
    // buffer, which KorvexConfigReadProperty has cleared before the read.
    KorvexConfigReadProperty(context, path, className, keyProperty, sizeof value, value);
    if (!Same(value, emptyValue)) {
        return 0;
    }
    // Reached with a slot that reads as unused. The other indexed groups still answer 0: a
    // cfgIpmiPef slot whose key reads "0" equals its empty value and yet is not reported as empty.
    // A further group that should be reported has to be added to this list; an empty value in the
    // table is not enough.
    return Same(group, "cfgUserAdmin") || Same(group, "cfgIpmiPet") || Same(group, "cfgEmailAlert") ? 1 : 0;
}
