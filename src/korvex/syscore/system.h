// System accessors (class OEM_QARN_System): the managed server as the Kiv
// sees it. Read only.
#pragma once

#include "syscore.h"

// "ON" while the server's power is on (chassis status bit 0), else "OFF".
SyscoreStatus SystemGetPowerStatus(char* out, uint16_t size);

SyscoreStatus SystemGetDescription(char* out, uint16_t size);
SyscoreStatus SystemGetResellerName(char* out, uint16_t size);
SyscoreStatus SystemGetBiosVersion(char* out, uint16_t size);
// Also kept for SystemGetExprSvcCode, for the rest of the process.
SyscoreStatus SystemGetServiceTag(char* out, uint16_t size);
// The last service tag read, as a base-36 number; empty before one was read.
SyscoreStatus SystemGetExprSvcCode(char* out, uint16_t size);
SyscoreStatus SystemGetHostName(char* out, uint16_t size);
SyscoreStatus SystemGetOsName(char* out, uint16_t size);
SyscoreStatus SystemGetNumNics(char* out, uint16_t size);
SyscoreStatus SystemGetOemStatus(char* out, uint16_t size);
SyscoreStatus SystemGetSysRevision(char* out, uint16_t size);
SyscoreStatus SystemGetEth1Mac(char* out, uint16_t size);
SyscoreStatus SystemGetEth2Mac(char* out, uint16_t size);
SyscoreStatus SystemGetEth3Mac(char* out, uint16_t size);
SyscoreStatus SystemGetEth4Mac(char* out, uint16_t size);
SyscoreStatus SystemGetiSCSI1(char* out, uint16_t size);
SyscoreStatus SystemGetiSCSI2(char* out, uint16_t size);
SyscoreStatus SystemGetiSCSI3(char* out, uint16_t size);
SyscoreStatus SystemGetiSCSI4(char* out, uint16_t size);

// The server's power (IPMI chassis control): 0, or 11.
SyscoreStatus SystemStart();
SyscoreStatus SystemShutdown();
// Power cycle when powerCycle is non-zero, else a hard reset.
SyscoreStatus SystemReboot(uint32_t powerCycle);

// Forgets the service tag read (tests: a new process).
void SystemForgetServiceTag();
