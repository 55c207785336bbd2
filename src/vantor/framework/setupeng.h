/*
 * Interface of libsetupeng, the Vantor's SNMP service-control library, as
 * vanconf calls it. Every call returns an s32 status: 0 success,
 * ECFL_STATUS_OS_SNMP_MISSING when the operating system's SNMP support is not
 * installed, ECFL_STATUS_VANTOR_SNMP_MISSING when the Vantor's SNMP component
 * is not, anything else a failure. The print flag tells the caller whether
 * the outcome is to be reported to the user (1) or not (0).
 */
#ifndef SETUPENG_H
#define SETUPENG_H

#include "platsvc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ECFL_STATUS_OS_SNMP_MISSING 300
#define ECFL_STATUS_VANTOR_SNMP_MISSING 301

/* state: 1 SNMP set requests are allowed; force: do without (get) or create
 * (enable, disable) the INI file when it is missing. */
s32 ECFLGetSNMPSetsStatus(booln force, booln* pState);
s32 ECFLEnableSNMPSets(booln force);
s32 ECFLDisableSNMPSets(booln force);

/* state: 1 the Vantor's SNMP component is enabled. */
s32 ECFLGetSNMPStatus(u16* pPrintFlag, u16* pState);
s32 ECFLEnableSNMP(u16* pPrintFlag);
s32 ECFLDisableSNMP(u16* pPrintFlag);

#ifdef __cplusplus
}
#endif

#endif /* SETUPENG_H */
