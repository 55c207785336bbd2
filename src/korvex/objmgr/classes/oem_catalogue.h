// The tables of the class catalogue: for each class the property rows of its
// definition (name, type, qualifiers) and the provider property table that
// backs them (the accessors of each property). A feature brings both tables
// of its class in its own module.
#pragma once

#include "omapi.h"

// Class property tables, in managed-system order. The classes with two
// definitions have the table in force when their test answers 0 and the
// other one.
extern const ClassPropertyEntry oemKivClassProperties[];
// A const array at namespace scope has internal linkage in C++ unless an extern declaration is
// seen first. The module that defines a table must therefore see this declaration, or the
// catalogue's reference to it fails at link time.
extern const ClassPropertyEntry oemSystemClassProperties[];
// Chosen when getKivType() returns 0. The array bound is not part of these declarations, so sizeof
// and std::size do not work on them here; a reader has to stop at the end row of the table.
extern const ClassPropertyEntry oemNicClassProperties[];          // monolithic system
// Chosen for any nonzero getKivType(), not just for 1.
extern const ClassPropertyEntry oemNicModularClassProperties[];   // modular system
extern const ClassPropertyEntry oemDnsClassProperties[];
extern const ClassPropertyEntry oemAdClassProperties[];
extern const ClassPropertyEntry oemLDAPClassProperties[];
// The provider table on the other side is named oemLDAPRoleGroupPropertyTable, so the two names of
// a class cannot be derived from each other by swapping the suffix.
extern const ClassPropertyEntry oemLDAPRoleClassProperties[];
extern const ClassPropertyEntry oemSsadClassProperties[];
// The matching provider table is meAlertPropertyTable, in the last group of this header, because
// alerts are addressed by key.
extern const ClassPropertyEntry oemAlertClassProperties[];
extern const ClassPropertyEntry oemBmcClassProperties[];
extern const ClassPropertyEntry oemConsredClassProperties[];
extern const ClassPropertyEntry oemCsrClassProperties[];
// Holds the same kind of request fields as the CSR table, but its provider table fills the indexed
// accessor pair instead of the plain one.
extern const ClassPropertyEntry oemCsrDataClassProperties[];
extern const ClassPropertyEntry oemPefClassProperties[];
extern const ClassPropertyEntry oemPetClassProperties[];
extern const ClassPropertyEntry oemKorvexClassProperties[];
extern const ClassPropertyEntry oemSecurityClassProperties[];
// Sensors have a class table here but no provider property table in the lists below. The same goes
// for the message log and the log record.
extern const ClassPropertyEntry oemSensorClassProperties[];
extern const ClassPropertyEntry oemSerialClassProperties[];
extern const ClassPropertyEntry oemSmclpClassProperties[];
extern const ClassPropertyEntry oemSmtpClassProperties[];
extern const ClassPropertyEntry oemSnmpClassProperties[];
extern const ClassPropertyEntry oemSolClassProperties[];
extern const ClassPropertyEntry oemSshClassProperties[];
extern const ClassPropertyEntry oemTelnetClassProperties[];
extern const ClassPropertyEntry oemUserClassProperties[];
extern const ClassPropertyEntry oemVirtMedClassProperties[];
extern const ClassPropertyEntry oemWatchdogClassProperties[];
extern const ClassPropertyEntry oemWebServerClassProperties[];
extern const ClassPropertyEntry oemIpmiSerialClassProperties[];
extern const ClassPropertyEntry oemIpmiLanClassProperties[];
extern const ClassPropertyEntry oemMessageLogClassProperties[];
extern const ClassPropertyEntry oemLogRecordClassProperties[];
extern const ClassPropertyEntry oemPowerSupplyClassProperties[];
// Case differs between the two groups: IPv6 and IPSec here, Ipv6 and IpSec in the provider tables.
// C++ names are case-sensitive, so copy them exactly.
extern const ClassPropertyEntry oemIPv6ClassProperties[];
extern const ClassPropertyEntry oemIPSecClassProperties[];
extern const ClassPropertyEntry oemIkeClassProperties[];
extern const ClassPropertyEntry oemIPv6URLClassProperties[];
extern const ClassPropertyEntry oemUdClassProperties[];
// The power class follows the same rule as the NIC class: 0 from getKivType() picks this table,
// any other answer the modular one.
extern const ClassPropertyEntry oemPowerClassProperties[];         // monolithic system
extern const ClassPropertyEntry oemPowerModularClassProperties[];  // modular system
extern const ClassPropertyEntry oemSmartCardClassProperties[];
extern const ClassPropertyEntry oemPetIpv6ClassProperties[];
// Used by the catalogue row of OEM_QARN_RemoteImage, whose class name does not resemble the table
// name.
extern const ClassPropertyEntry oemRemoteShrClassProperties[];
extern const ClassPropertyEntry oemRemoteSyslogClassProperties[];
extern const ClassPropertyEntry oemLocalConfigClassProperties[];
extern const ClassPropertyEntry oemServerInfoClassProperties[];
extern const ClassPropertyEntry oemSensorRedundancyClassProperties[];
extern const ClassPropertyEntry oemNorbalSDClassProperties[];
// In force when KivMwCheckAvail() returns 0 at the moment the class is defined; any other answer
// selects the table below.
extern const ClassPropertyEntry oemNorbalPartitionClassProperties[];      // middleware present
extern const ClassPropertyEntry oemNorbalPartitionNoMwClassProperties[];  // no middleware
extern const ClassPropertyEntry oemKmsProfileClassProperties[];
extern const ClassPropertyEntry oemSELLoggingClassProperties[];

// Provider property tables, named as the provider registrations name them.
extern const ProviderPropertyEntry oemKivPropertyTable[];
extern const ProviderPropertyEntry oemSystemPropertyTable[];
// One NIC provider table is declared although the class has two definitions. Check a change to a
// NIC property against both class tables and this one.
extern const ProviderPropertyEntry oemNicPropertyTable[];
extern const ProviderPropertyEntry oemDnsPropertyTable[];
extern const ProviderPropertyEntry oemAdPropertyTable[];
extern const ProviderPropertyEntry oemLDAPPropertyTable[];
extern const ProviderPropertyEntry oemLDAPRoleGroupPropertyTable[];
extern const ProviderPropertyEntry oemSsadPropertyTable[];
extern const ProviderPropertyEntry oemBmcPropertyTable[];
extern const ProviderPropertyEntry meConsredPropertyTable[];
extern const ProviderPropertyEntry oemCsrPropertyTable[];
extern const ProviderPropertyEntry oemCsrDataPropertyTable[];
// Contains just the end row, because the certificate class has methods and no properties. It has
// no counterpart among the class tables above, and its catalogue row holds null there.
extern const ProviderPropertyEntry oemCertPropertyTable[];
extern const ProviderPropertyEntry oemKorvexPropertyTable[];
extern const ProviderPropertyEntry oemSecurityPropertyTable[];
extern const ProviderPropertyEntry oemSerialPropertyTable[];
extern const ProviderPropertyEntry oemSmclpPropertyTable[];
extern const ProviderPropertyEntry oemSmtpPropertyTable[];
extern const ProviderPropertyEntry oemSnmpPropertyTable[];
extern const ProviderPropertyEntry oemSolPropertyTable[];
extern const ProviderPropertyEntry oemSshPropertyTable[];
extern const ProviderPropertyEntry oemTelnetPropertyTable[];
extern const ProviderPropertyEntry oemVirtMedPropertyTable[];
extern const ProviderPropertyEntry oemWatchdogPropertyTable[];
extern const ProviderPropertyEntry oemWebServerPropertyTable[];
extern const ProviderPropertyEntry oemIpmiSerialPropertyTable[];
extern const ProviderPropertyEntry oemIpmiLanPropertyTable[];
extern const ProviderPropertyEntry oemPowerSupplyPropTable[];
extern const ProviderPropertyEntry oemIpv6PropertyTable[];
extern const ProviderPropertyEntry oemIpSecPropertyTable[];
extern const ProviderPropertyEntry oemIkePropertyTable[];
extern const ProviderPropertyEntry oemIpv6URLPropertyTable[];
extern const ProviderPropertyEntry oemUdPropertyTable[];
// As with NIC, a single provider table stands beside the monolithic and modular definitions of the
// power class.
extern const ProviderPropertyEntry oemPowerPropertyTable[];
extern const ProviderPropertyEntry oemSmartCardPropertyTable[];
extern const ProviderPropertyEntry oemVMediaSharingPropertyTable[];
extern const ProviderPropertyEntry oemRemoteSyslogPropertyTable[];
extern const ProviderPropertyEntry oemLocalConfigPropertyTable[];
extern const ProviderPropertyEntry oemServerInfoPropertyTable[];
// Another table with nothing but its end row, for a class of methods.
extern const ProviderPropertyEntry oemPKSSHPropertyTable[];
extern const ProviderPropertyEntry oemSensorRedundancyPropertyTable[];
extern const ProviderPropertyEntry oemNorbalSDPropertyTable[];
// Shared name for both partition definitions, with or without middleware. Note the shorter
// PropTable suffix, also used for the power supply.
extern const ProviderPropertyEntry oemNorbalPartitionPropTable[];
extern const ProviderPropertyEntry oemKMSProfileTable[];
extern const ProviderPropertyEntry oemSELLoggingPropertyTable[];
// Carries the me prefix like the keyed tables below, yet belongs to this group of tables named by
// provider registrations.
extern const ProviderPropertyEntry meUserPropertyTable[];

// The property tables of the keyed and event filter providers, which read
// them directly rather than through their provider records.
extern const ProviderPropertyEntry meAlertPropertyTable[];
// A table in this group must still end with a null name if it is walked row by row, as
// meAlertPropertyTable does.
extern const ProviderPropertyEntry mePetPropertyTable[];
extern const ProviderPropertyEntry mePetIpv6PropertyTable[];
extern const ProviderPropertyEntry mePefPropertyTable[];
