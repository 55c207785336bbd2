// DNS accessors (class OEM_QARN_DNS): the DNS servers and whether DHCP
// supplies them, the registration of the Kiv's name, that name, and the
// domain name and whether DHCP supplies it.
#pragma once

#include "syscore.h"

SyscoreStatus DnsEnabled(char* out, uint16_t size);
SyscoreStatus DnsEnable(const char* value);
SyscoreStatus DnsFromDhcp(char* out, uint16_t size);
SyscoreStatus DnsEnableDhcp(const char* value);
SyscoreStatus DnsGetPrimaryServerAddress(char* out, uint16_t size);
SyscoreStatus DnsSetPrimaryServerAddress(const char* value);
SyscoreStatus DnsGetSecondaryServerAddress(char* out, uint16_t size);
SyscoreStatus DnsSetSecondaryServerAddress(const char* value);
SyscoreStatus DnsGetKivName(char* out, uint16_t size);
SyscoreStatus DnsSetKivName(const char* value);
SyscoreStatus DnsDomainNameFromDhcp(char* out, uint16_t size);
SyscoreStatus DnsDomainNameEnableDhcp(const char* value);
SyscoreStatus DnsGetDomainName(char* out, uint16_t size);
SyscoreStatus DnsSetDomainName(const char* value);
