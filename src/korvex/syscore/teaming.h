// NIC teaming accessors (class OEM_QARN_NIC): how the controller bonds its
// network interfaces, in the NIC teaming group.
#pragma once

#include "syscore.h"

// Getters write text into out, whose capacity in bytes is size; setters take text. The ARP target
// getter demands 256 bytes however short the stored target is, while the two mode getters need
// only two. A stored mode above 6, or a poll mode above 1, comes back as an error and not as text.
SyscoreStatus NicGetTeamingMode(char* out, uint16_t size);
SyscoreStatus NicSetTeamingMode(const char* value);
SyscoreStatus NicGetTeamingPollMode(char* out, uint16_t size);
SyscoreStatus NicSetTeamingPollMode(const char* value);
SyscoreStatus NicGetTeamingArpInterval(char* out, uint16_t size);
SyscoreStatus NicSetTeamingArpInterval(const char* value);
SyscoreStatus NicGetTeamingArpIpTarget(char* out, uint16_t size);
SyscoreStatus NicSetTeamingArpIpTarget(const char* value);
SyscoreStatus NicGetTeamingLacpRate(char* out, uint16_t size);
SyscoreStatus NicSetTeamingLacpRate(const char* value);
SyscoreStatus NicGetTeamingDownDelay(char* out, uint16_t size);
SyscoreStatus NicSetTeamingDownDelay(const char* value);
SyscoreStatus NicGetTeamingUpDelay(char* out, uint16_t size);
SyscoreStatus NicSetTeamingUpDelay(const char* value);
SyscoreStatus NicGetTeamingMiiMon(char* out, uint16_t size);
SyscoreStatus NicSetTeamingMiiMon(const char* value);
SyscoreStatus NicGetTeamingPrimary(char* out, uint16_t size);
SyscoreStatus NicSetTeamingPrimary(const char* value);
