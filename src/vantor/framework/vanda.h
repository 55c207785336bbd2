/*
 * Conversion calls of libvanda, as vantest calls them. The library is
 * loaded at run time by name ("libvanda.so"); these are the functions it
 * exports. XML goes into the support library's XML buffers (platsvc.h).
 * It is also the data-accessor plug-in "vanda" (below).
 */
#ifndef VANDA_H
#define VANDA_H

#include "platsvc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where a conversion finds its name map (none: the built-in one). */
typedef struct {
    const astring* pMapPathFileName;
    u32 reserved;
} NDXMapRecord;

/* The name space of an OID: text, reserved word, length of the text. */
typedef struct {
    astring* pText;
    u32 reserved;
    u32 length;
} NDXNamespace;

s32 NDXchangeCObjToSDO(const void* pData, u32 dataLen, const astring* pName, const NDXMapRecord* pMap, void* pOut,
                       u32* pOutSize);
s32 NDXchangeCObjTypedToSDO(const void* pData, u32 dataLen, u16 objType, const NDXMapRecord* pMap, void* pOut,
                            u32* pOutSize);
s32 NDXchangeDOHToSDO(const void* pObj, u32 objSize, void* pOut, u32* pOutSize);
s32 NDXchangeCObjToXML(const void* pData, u32 dataLen, const astring* pName, const NDXMapRecord* pMap,
                       SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf);
s32 NDXchangeCObjTypedToXML(const void* pData, u32 dataLen, u16 objType, const NDXMapRecord* pMap,
                            SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf);
s32 NDXchangeDOHToXML(const void* pObj, u32 objSize, u32 reserved1, u32 reserved2, SMXGBuf* pXmlBuf,
                      SMXGBuf* pAttrBuf);
s32 NDXchangeSDOToXML(const void* pSDO, u32 sdoSize, SMXGBuf* pXmlBuf, SMXGBuf* pAttrBuf);
void NDXNamespaceFree(NDXNamespace* pNamespace);
/* The name space of an OID; none when it has none. */
NDXNamespace* NDXchangeOIDToONS(u32 oid);
s32 NDXchangeONSToOID(const astring* pNamespace, u32* pOID);

/* The entry points of a data-accessor plug-in, named by its lower-case
 * name ("%s_sendCmd", "%s_freeData", "%s_destroy"): a request of name=value
 * words answered with a NUL-terminated XML text (none on failure), freed
 * with the plug-in's free-data function. libvanda is the Vantor's own
 * data accessor, "vanda". */
typedef astring* (*DASendCmdFN)(s32 numNVPair, astring** ppNVPair);
typedef void (*DAFreeDataFN)(astring* pData);
typedef void (*DADestroyFN)(void);
astring* vanda_sendCmd(s32 numNVPair, astring** ppNVPair);
void vanda_freeData(astring* pData);

#ifdef __cplusplus
}
#endif

#endif /* VANDA_H */
