/*
 * Data-manager client calls of libmiscore, as vaninst calls them. The
 * library is loaded at run time by name ("libmiscore.so"); these are the
 * functions it exports.
 *
 * A data-manager object starts with a 16-byte header (u32 size of the whole
 * object, u32 OID, u16 type, u8 status, u8 flags, u8 refresh bits, three
 * reserved bytes); its body follows. An OID list is a u32 count followed by
 * that many u32 OIDs. Objects, lists and texts the library hands back are
 * freed with SMILFreeGeneric.
 */
#ifndef MISCORE_H
#define MISCORE_H

#include "platsvc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMIL_OID_ROOT 1
#define SMIL_OID_MAIN_CHASSIS 2
#define SMIL_OBJ_HEADER_SIZE 16

/* Non-zero when the data manager answers requests. */
booln SMILIsDataManagerReady(void);
void SMILFreeGeneric(void* pData);
/* The text whose offset inside the object the u32 at byte `offset` of the
 * object holds, copied; none when either lies outside the object. */
astring* SMILDOGetByOffsetUTF8Str(const void* pObj, u32 offset);
/* The object of an OID; none when there is no such object. */
void* SMILGetObjByOID(const u32* pOID);
/* The OIDs of the children of an object that have the type; none when the
 * object has no such child. */
void* SMILListChildOIDByType(const u32* pOID, u16 objType);

#ifdef __cplusplus
}
#endif

#endif /* MISCORE_H */
