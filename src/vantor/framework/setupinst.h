/*
 * Interface of libsetupinst, the Vantor's instrumentation configuration
 * library, as vaninst calls it. Every call returns an s32 status, 0 success.
 */
#ifndef SETUPINST_H
#define SETUPINST_H

#include "platsvc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the fault thresholds stored in the Kiv and clears the settings of
 * the INI file named (a file name, not a path). */
s32 ICFLClearFaultThresholds(const astring* pINIFileName);

/* Sets the master user's password. With an old password the master user
 * must exist and have it; without one (NULL) the master user must not exist
 * or still have the default password. */
s32 ICFLSetMasterPswd(const astring* pNewPswd, const astring* pOldPswd);

#ifdef __cplusplus
}
#endif

#endif /* SETUPINST_H */
