/*
 * Hardware-probe call of libhwprobe, as vaninst calls it. The library is
 * loaded at run time by name ("libhwprobe.so").
 */
#ifndef HWPROBE_H
#define HWPROBE_H

#include "platsvc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the bits of mask in the failure mode of the memory device object
 * of the OID; 0 success. */
s32 HIPSetObjMemDevFailModeClear(const u32* pOID, u32 mask);

#ifdef __cplusplus
}
#endif

#endif /* HWPROBE_H */
