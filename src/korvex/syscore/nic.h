// NIC accessors (class OEM_QARN_NIC): IPv4 addressing, DHCP, VLAN and MAC
// address through the LAN channel's parameters; link settings and TCP/IP
// tuning through their extended-configuration groups; the LOM state and the
// NIC selection through the raw platform queries; the five NIC methods that
// this tool does not provide.
#pragma once

#include "syscore.h"

SyscoreStatus NicGetIpAddress(char* out, uint16_t size);
SyscoreStatus NicSetIpAddress(const char* value);
SyscoreStatus NicGetSubnetMask(char* out, uint16_t size);
SyscoreStatus NicSetSubnetMask(const char* value);
SyscoreStatus NicGetGatewayAddress(char* out, uint16_t size);
SyscoreStatus NicSetGatewayAddress(const char* value);
SyscoreStatus NicIsDhcpEnabled(char* out, uint16_t size);
SyscoreStatus NicEnableDhcp(const char* value);
SyscoreStatus NicVLanEnabled(char* out, uint16_t size);
SyscoreStatus NicVLanEnable(const char* value);
SyscoreStatus NicGetVLanId(char* out, uint16_t size);
SyscoreStatus NicSetVLanId(const char* value);
SyscoreStatus NicGetVLanPriority(char* out, uint16_t size);
SyscoreStatus NicSetVLanPriority(const char* value);
SyscoreStatus NicGetMacAddress(char* out, uint16_t size);

// Methods "GetTeamingInfo", "GetNetworkInfo", "GetArpInfo", "SendPing" and
// "GetInterfaceInfo": not provided here, always 2.
SyscoreStatus NicGetTeamInfo();
SyscoreStatus NicGetNetStat();
SyscoreStatus NicGetArpInfo();
SyscoreStatus NicSendPing();
SyscoreStatus NicGetInterfaceInfo();

// Link settings.
SyscoreStatus NicIsEnabled(char* out, uint16_t size);
SyscoreStatus NicEnable(const char* value);
SyscoreStatus IPv4IsEnabled(char* out, uint16_t size);
SyscoreStatus IPv4Enable(const char* value);
SyscoreStatus NicGetDuplex(char* out, uint16_t size);
SyscoreStatus NicSetDuplex(const char* value);
SyscoreStatus NicGetAutoNeg(char* out, uint16_t size);
SyscoreStatus NicSetAutoNeg(const char* value);
SyscoreStatus NicGetSpeed(char* out, uint16_t size);
SyscoreStatus NicSetSpeed(const char* value);
SyscoreStatus NicGetOperatingMode(char* out, uint16_t size);
SyscoreStatus NicSetOperatingMode(const char* value);
// Disables and then enables the NIC; the status of the last step.
SyscoreStatus NicReset();

// TCP/IP tuning.
SyscoreStatus NicGetTcpRetransmitMin(char* out, uint16_t size);
SyscoreStatus NicSetTcpRetransmitMin(const char* value);
SyscoreStatus NicGetTcpRetransmitMax(char* out, uint16_t size);
SyscoreStatus NicSetTcpRetransmitMax(const char* value);
SyscoreStatus NicGetTcpMsl(char* out, uint16_t size);
SyscoreStatus NicSetTcpMsl(const char* value);
SyscoreStatus NicGetMtu(char* out, uint16_t size);
SyscoreStatus NicSetMtu(const char* value);
SyscoreStatus NicGetIpTtl(char* out, uint16_t size);
SyscoreStatus NicSetIpTtl(const char* value);
SyscoreStatus NicGetIpReassTtl(char* out, uint16_t size);
SyscoreStatus NicSetIpReassTtl(const char* value);
SyscoreStatus NicGetTcpSrttBase(char* out, uint16_t size);
SyscoreStatus NicSetTcpSrttBase(const char* value);
SyscoreStatus NicGetTcpSrttDefault(char* out, uint16_t size);
SyscoreStatus NicSetTcpSrttDefault(const char* value);
SyscoreStatus NicGetIpLocalSubnets(char* out, uint16_t size);
SyscoreStatus NicSetIpLocalSubnets(const char* value);

// LOM state and NIC selection, read only.
SyscoreStatus NicGetActiveLOM(char* out, uint16_t size);
SyscoreStatus NicGetLOMLinkStatus(char* out, uint16_t size);
SyscoreStatus NicGetLOMLinkSpeed(char* out, uint16_t size);
SyscoreStatus NicGetLOMLinkMode(char* out, uint16_t size);
SyscoreStatus NicGetNicSelection(char* out, uint16_t size);
