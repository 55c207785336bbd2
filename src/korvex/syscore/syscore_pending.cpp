// TEMPORARY until the controller interface table is merged.
#include "syscore.h"
#include "tracelog.h"
KivIpmi* g_pKivIpmi = nullptr;
uint8_t* g_pKivIpmiParams = nullptr;
SyscoreStatus FwcoreInit() { return SYSCORE_NO_HOST_LIBRARY; }
SyscoreStatus FwcoreUninit() { return SYSCORE_OK; }
uint32_t KivMwCheckAvail() { return 1; }
