/*
 * Data-manager client calls of libinstlayer, as vantest calls them; vantest
 * links the library by name. The object header, the OID list and the calls
 * it shares with libmiscore are declared in miscore.h.
 *
 * Objects, lists and texts the library hands back are freed with
 * SMILFreeGeneric. Typed list calls follow ancestry: the ancestors or
 * descendants of that type at any depth.
 */
#ifndef INSTLAYER_H
#define INSTLAYER_H

#include "miscore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event handed to a listener: u32 total size (this header included), u16
 * type, u8 flags, u8 reserved, u64 time; the body follows. The event is the
 * library's and lives only during the call. */
#define SMIL_EVENT_HEADER_SIZE 16
typedef struct {
    u32 totalSize;
    u16 evtType;
    u8 evtFlags;
    u8 reserved;
    u64 evtTime;
} DataEventHeader;
typedef s32 (*SMILEventListenerFN)(const DataEventHeader* pEvent);

/* The alias of the populator that created the object ("" for none); none
 * when there is no such object. */
astring* SMILDOGetCreatorAliasNameByOID(const u32* pOID);
/* The body of an object (the bytes after its header). */
const void* SMILDOGetObjBody(const void* pObj, u32 flags);
/* The time of an event as text, from its two 32-bit words. */
astring* SMILDOGetObjTimeUTF8Str(u32 timeLow, u32 timeHigh);

void* SMILListParentOID(const u32* pOID);
void* SMILListChildOID(const u32* pOID);
void* SMILListParentOIDByType(const u32* pOID, u16 objType);
void* SMILListChildOIDByStatus(const u32* pOID, u16 objType, u32 statusFilter, u32 reserved);

/* Requests to the data manager's populators; 0 success. */
s32 SMILPassThruObjByReq(const void* pReq, u32 reqSize, void* pOut, u32 outSize, u32* pOutSize);
s32 SMILSetObjByReq(const void* pReq, u32 reqSize);

/* Events arrive on the library's own thread between add and remove. */
s32 SMILAddEventListener(SMILEventListenerFN pfn);
s32 SMILRemoveEventListener(SMILEventListenerFN pfn);

#ifdef __cplusplus
}
#endif

#endif /* INSTLAYER_H */
