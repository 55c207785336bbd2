// IPv6 LAN networking accessors (class OEM_QARN_IPv6LanNetworking): whether
// the Kiv runs IPv6, its static address, gateway and prefix length, its
// automatic configuration and DNS servers, and the addresses it reports
// (link-local, extended addresses 2 to 15), read only. The setter of
// Enabled is IPv6Enabled and its getter IPv6Enable.
#pragma once

#include "syscore.h"

// Declares the IPv6 settings as functions that trade in text: a getter fills the caller's buffer
// of the given size, a setter takes a text value, and each returns a SyscoreStatus. No handle is
// passed, so all calls address the same controller record. Each setter carries one field, so
// changing address, gateway and prefix length takes three calls, and the status of each has to be
// checked on its own.
SyscoreStatus IPv6Enable(char* out, uint16_t size);
SyscoreStatus IPv6Enabled(const char* value);
// Needs a buffer of at least 41 bytes, as does the gateway getter, even when the stored address is
// short.
SyscoreStatus IPv6GetIPAddress(char* out, uint16_t size);
SyscoreStatus IPv6SetIPAddress(const char* value);
SyscoreStatus IPv6GetIPGateway(char* out, uint16_t size);
SyscoreStatus IPv6SetIPGateway(const char* value);
SyscoreStatus IPv6GetPrefixLen(char* out, uint16_t size);
// Takes at most four characters and a value up to 255. Too long or too large gives
// SYSCORE_BAD_ARGUMENT, a text that cannot be read as a number SYSCORE_CONVERSION.
SyscoreStatus IPv6SetPrefixLen(const char* value);
SyscoreStatus IPv6GetAutoConfig(char* out, uint16_t size);
SyscoreStatus IPv6SetAutoConfig(const char* value);
// Can yield a number other than 0 or 1, so comparing the text with "1" alone may miss a set flag.
SyscoreStatus IPv6GetAutoDns(char* out, uint16_t size);
SyscoreStatus IPv6SetAutoDns(const char* value);
SyscoreStatus IPv6GetDnsSr1Address(char* out, uint16_t size);
// Limited to 39 characters, like the address and the gateway.
SyscoreStatus IPv6SetDnsSr1Address(const char* value);
SyscoreStatus IPv6GetDnsSr2Address(char* out, uint16_t size);
SyscoreStatus IPv6SetDnsSr2Address(const char* value);
SyscoreStatus IPv6GetLinkAddress(char* out, uint16_t size);
SyscoreStatus IPv6GetLinkLocalPrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr2(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr2PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr3(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr3PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr4(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr4PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr5(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr5PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr6(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr6PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr7(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr7PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr8(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr8PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr9(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr9PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr10(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr10PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr11(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr11PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr12(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr12PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr13(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr13PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr14(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr14PrefixLen(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr15(char* out, uint16_t size);
SyscoreStatus IPv6GetExtAddr15PrefixLen(char* out, uint16_t size);
