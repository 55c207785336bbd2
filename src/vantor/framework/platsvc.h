/*
 * Interface of libplatsvc, the Vantor's platform-support library, as the
 * Vantor tools call it: memory, name/value parameters, type conversion,
 * growable strings, INI files, install paths, threads and synchronisation
 * objects, library loading and the export context. Every call returns an
 * s32 status (0 success) unless it hands back a handle or a pointer, in which
 * case none (NULL) means failure. The tools link the library by name.
 */
#ifndef PLATSVC_H
#define PLATSVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef double d64;
typedef uint16_t booln;
typedef char astring;
typedef uint16_t ustring;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Statuses */
#define SM_STATUS_SUCCESS 0
#define SM_STATUS_UNSUCCESSFUL 2
#define SM_STATUS_TIMEOUT 3
#define SM_STATUS_NOT_FOUND 7
#define SM_STATUS_FILE_LOCK_FAILED 8
#define SM_STATUS_FILE_IO_ERROR 9
#define SM_STATUS_GENERIC_FAILURE 11
#define SM_STATUS_DATA_OVERRUN 16 /* buffer too small; size holds the size needed */
#define SM_STATUS_NVP_NOT_FOUND 256 /* SMNVPUTF8ToTypeValue: no word of that name */
#define SM_STATUS_INI_FILE_NOT_FOUND 260
#define SM_STATUS_INI_SECTION_NOT_FOUND 262
#define SM_STATUS_INI_SECTION_EMPTY 263
#define SM_STATUS_INI_NOTHING_TO_DELETE 264
#define SM_STATUS_ACCESS_DENIED 270
#define SM_STATUS_BAD_PARAMETER 271
#define SM_STATUS_NO_MEMORY 272

/* Value types of the conversion and name/value calls: a base type in the low
 * byte, a modifier above it. */
#define SM_VT_BOOLN 0 /* booln (u16): TRUE/FALSE, also 1/0 */
#define SM_VT_S8 1
#define SM_VT_S16 2
#define SM_VT_S32 3
#define SM_VT_S64 4
#define SM_VT_U8 5
#define SM_VT_U16 6
#define SM_VT_U32 7
#define SM_VT_U64 8
#define SM_VT_D64 9
#define SM_VT_LANGID 10
#define SM_VT_TIME 11
#define SM_VT_BINARY 12 /* bytes as two hex digits each */
#define SM_VT_ASTRING 13
#define SM_VT_USTRING 14
#define SM_VT_BASE_MASK 0x00FF
#define SM_VT_MOD_MASK 0x0F00
#define SM_VT_MOD_HEXDUMP 0x0100 /* with SM_VT_BINARY: multi-line hex dump */
#define SM_VT_MOD_ANYBASE 0x0300 /* with an integer: 0x.. hex, 0.. octal, else decimal */
#define SM_VT_MOD_HEX 0x0400 /* with an integer: "0x" and hex digits; with SM_VT_BINARY: hex list */
#define SM_VT_BINARY_HEXDUMP (SM_VT_BINARY | SM_VT_MOD_HEXDUMP) /* 0x10C */
#define SM_VT_BINARY_HEXLIST (SM_VT_BINARY | SM_VT_MOD_HEX)     /* 0x40C */
#define SM_VT_U8_HEX (SM_VT_U8 | SM_VT_MOD_HEX)                 /* 0x405 */

/* Value types of the INI calls */
#define SM_INI_TYPE_ASTRING 1
#define SM_INI_TYPE_BOOLN 4
#define SM_INI_TYPE_U32 5
#define SM_INI_TYPE_S32 6

#define SM_WAIT_MSECS_INFINITE (-1)

/* Product ids and path types of the path calls */
#define SM_PRODUCT_ID_LUROOT (-1)
#define SM_PRODUCT_ID_STORAGE_SVC 33
#define SM_PRODUCT_ID_TULO 44
#define SM_PRODUCT_ID_VANTOR 34
#define SM_PRODUCT_ID_INST_SVC 35
#define SM_PRODUCT_ID_SUPTLIB 45
#define SM_PATH_TYPE_INST 2
#define SM_PATH_TYPE_VDAT 4
#define SM_PATH_TYPE_PLOG 8
#define SM_PATH_TYPE_CFGT 16
#define SM_PATH_TYPE_LOG 32
#define SM_PATH_TYPE_INI 64

/* ---- memory ---- */
void* SMAllocMem(size_t size); /* a size of 0 still gives a block */
void* SMReAllocMem(void* pMem, size_t size);
void SMFreeMem(void* pMem);
void SMFreeGeneric(void* pMem); /* results the library allocated for the caller */

/* ---- name/value parameters ----
 * Words are "name=value" texts. A word matches when it starts with the name
 * (without case when ignoreCase is non-zero) immediately followed by '='. */
astring* SMNVPGetUTF8ParamValueByUTF8Name(s32 numNVPair, astring* const* ppNVPair,
                                          const astring* pName, booln ignoreCase);
/* 0 only when the name is present and its value converts (SMXLTUTF8ToTypeValue);
 * SM_STATUS_NVP_NOT_FOUND when absent. */
s32 SMNVPUTF8ToTypeValue(s32 numNVPair, astring* const* ppNVPair, const astring* pName,
                         booln ignoreCase, void* pValue, u32* pValueSize, u32 valueType);

typedef struct {
    const astring* pName;
    u32 value;
} SMEnumNVPair;
/* Comma-separated names of the table (without case), their values ORed. */
s32 SMNVPGetEnums32Value(s32 numNVPair, astring* const* ppNVPair, const astring* pName,
                         booln ignoreCase, const SMEnumNVPair* pTable, u32 tableCount,
                         u32* pValue);

/* ---- type conversion ----
 * pUTF8Size / pValueSize: in the buffer's size, out the size used, or with
 * SM_STATUS_DATA_OVERRUN the size needed (a NULL buffer asks for the size). */
s32 SMXLTTypeValueToUTF8(const void* pValue, u32 valueSize, astring* pUTF8, u32* pUTF8Size,
                         u32 valueType);
s32 SMXLTUTF8ToTypeValue(const astring* pUTF8, void* pValue, u32* pValueSize, u32 valueType);

/* ---- growable UTF-8 strings ----
 * The buffer always holds a NUL after the used length. */
typedef struct {
    astring* pStr;
    u32 capacity;
    u32 length;
} SMSSUTF8Str;
s32 SMSSUTF8StrAlloc(SMSSUTF8Str* pSS, u32 capacity);
/* Appends exactly count bytes of pSrc (NULs included), growing as needed. */
s32 SMSSUTF8StrNCatUTF8Str(SMSSUTF8Str* pSS, const astring* pSrc, u32 count);
void SMSSUTF8StrFree(SMSSUTF8Str* pSS);

/* ---- INI files ----
 * Section and key names match without case. A NULL section lists the
 * sections, a NULL key the keys of the section: NUL-terminated names ending
 * with an empty one. Values of a missing key: SM_STATUS_NOT_FOUND (the
 * default, when given and it fits, is copied out). Writing a NULL value
 * deletes the key, a NULL key the section; new files are created mode 0600.
 * lockFile non-zero serialises the call with other processes. */
s32 SMReadINIPathFileValue(const astring* pSection, const astring* pKey, u32 iniType,
                           void* pValue, u32* pValueSize, const void* pDefault, u32 defaultSize,
                           const astring* pPathFileName, booln lockFile);
/* The pseudo-key [VANCONF] "prepfileaccess" of a file, read as u32 with a
 * default of 0, prepares that file for access by the Vantor's components in
 * place of reading it: 0 prepared, SM_STATUS_ACCESS_DENIED insufficient
 * rights, SM_STATUS_GENERIC_FAILURE failure. */
#define SM_INI_SECTION_VANCONF "VANCONF"
#define SM_INI_KEY_PREPFILEACCESS "prepfileaccess"
s32 SMWriteINIPathFileValue(const astring* pSection, const astring* pKey, u32 iniType,
                            const void* pValue, u32 valueSize, const astring* pPathFileName,
                            booln lockFile);

/* One value as text: a copy of the key's value (free with SMFreeGeneric), or
 * of pDefault when the file, the section or the key is missing; none when
 * there is neither. */
astring* SMReadINISectionKeyUTF8Value(const astring* pSection, const astring* pKey, const astring* pDefault,
                                      const astring* pPathFileName, booln lockFile);

/* ---- environment ----
 * A copy of an environment variable's value (free with SMFreeGeneric); none
 * when it is not set. */
astring* SMEnvDup(const astring* pName);

/* ---- paths ---- */
s32 SMGetPathByProductIDandType(s32 productID, u32 pathType, astring* pPath, u32* pPathSize);
/* folder of the product and type, "/" sub-path, "/" file name (either may be
 * NULL); free with SMFreeGeneric. */
astring* SMMakePathFileNameByPIDAndType(s32 productID, u32 pathType, const astring* pSubPath,
                                        const astring* pFileName);

/* ---- products ----
 * A product's SID is its short text name. SMProductIDToSID copies it out
 * (SM_STATUS_NOT_FOUND for an unknown product); SMSIDToProductID gives 0 for
 * an unknown SID (names match without case). */
s32 SMProductIDToSID(s32 productID, astring* pSID, u32* pSIDSize);
s32 SMSIDToProductID(const astring* pSID);

/* ---- lists ----
 * Comma-separated values to a list: each item with its blanks trimmed and
 * its NUL, then an empty text; *pCount the number of items (an empty item
 * counts, so walk the list by the count). Free with SMFreeGeneric. */
astring* SMUTF8CSVToUTF8List(const astring* pCSV, u32* pCount);

/* ---- record locks on an open file ----
 * The whole file, shared or exclusive; msecs is how long to wait for it
 * (SM_STATUS_TIMEOUT when not granted by then, SM_STATUS_FILE_LOCK_FAILED
 * on another failure; SM_WAIT_MSECS_INFINITE waits until granted). */
s32 OSSuptLockFileByFD(s32 fd, booln exclusive, s32 msecs);
s32 OSSuptUnLockFileByFD(s32 fd);

/* ---- threads ---- */
typedef s32 (*SMThreadStartFN)(void* pContext);
void* SMThreadStart(SMThreadStartFN pfn, void* pContext);
/* Threads are never cancelled: this waits for the thread to return, then
 * frees the handle. */
s32 SMThreadStop(void* hThread);
s32 SMThreadStartAndRelease(SMThreadStartFN pfn, void* pContext);
void SMThreadYield(void);
void* SMThreadGetID(void);

/* Named semaphores and mutexes created with an access mask: one 4-bit field
 * per role (administrator bits 24..27, power user 16..19, user 8..11). */
#define SM_ACCESS_ADMIN_ALL 0x01000000u
#define SM_ACCESS_POWER_ALL 0x00010000u
#define SM_ACCESS_USER_ALL 0x00000100u

/* ---- mutexes (not recursive: a second lock by the owner times out) ----
 * Named ones are shared between processes. */
void* SMMutexCreate(const astring* pName);
void* SMMutexOpen(const astring* pName);
s32 SMMutexLock(void* hMutex, s32 msecs);
s32 SMMutexUnLock(void* hMutex);
s32 SMMutexDestroy(void* hMutex);
void* SMMutexCreate_s(const astring* pName, u32 accessMask);

/* ---- semaphores (named ones shared between processes) ----
 * SMSemaphoreRelease is async-signal-safe when pPrevCount is NULL. */
void* SMSemaphoreCreate(const astring* pName, s32 initialCount);
void* SMSemaphoreOpen(const astring* pName);
s32 SMSemaphoreAcquire(void* hSemaphore, s32 msecs);
s32 SMSemaphoreRelease(void* hSemaphore, s32 count, s32* pPrevCount);
s32 SMSemaphoreDestroy(void* hSemaphore);
void* SMSemaphoreCreate_s(const astring* pName, s32 initialCount, u32 accessMask);

/* ---- events (named ones shared within the process) ---- */
void* SMEventCreate(const astring* pName, booln manualReset, booln initialState);
void* SMEventOpen(const astring* pName);
s32 SMEventWait(void* hEvent, s32 msecs);
s32 SMEventSet(void* hEvent);
s32 SMEventReset(void* hEvent);
s32 SMEventDestroy(void* hEvent);

/* ---- read/write locks ---- */
void* SMRWLCreate(void);
s32 SMRWLAcquireReadLock(void* hRWL, s32 msecs);
s32 SMRWLReleaseReadLock(void* hRWL);
s32 SMRWLAcquireWriteLock(void* hRWL, s32 msecs);
s32 SMRWLReleaseWriteLock(void* hRWL);
s32 SMRWLDestroy(void* hRWL);

/* ---- libraries ---- */
// file-open: the loaders; the tools call them through vncmdfile::LibLoad
void* SMLibLoad(const astring* pPathFileName);
void* SMLibLinkToExportFN(void* hLib, const astring* pSymbolName);
s32 SMLibUnLinkFromExportFN(void* hLib, const astring* pSymbolName);
s32 SMLibUnLoad(void* hLib);
/* One load per client tag; what is still loaded is unloaded at exit. */
// file-open: through vncmdfile::FLibLinkToExportFN
void* SMFLibLinkToExportFN(const astring* pClientTag, const astring* pPathFileName,
                           const astring* pSymbolName);
s32 SMFLibUnLoad(const astring* pClientTag);

/* ---- reference clock: milliseconds of a monotonic clock ---- */
u64 SMRefTicksGet(void);
/* Milliseconds since startTicks (0 when the clock went back). */
u64 SMRefTicksDiffCheckTimer(u64 startTicks);

/* ---- network: host name, DNS suffix and addresses of this host ----
 * Sizes are in bytes, counts in entries; in the room given, out the room
 * used, or with SM_STATUS_DATA_OVERRUN the size or count needed. Nothing is
 * sent on the network. */
#define SM_INET_FAMILY_UNSPEC 0
#define SM_INET_FAMILY_IPV4 1
#define SM_INET_FAMILY_IPV6 2
#define SM_INET_ADDR_STR_SIZE 256
#define SM_IP_ADDR_STR_SIZE 16
typedef struct {
    u16 family; /* SM_INET_FAMILY_IPV4 or _IPV6 */
    u16 reserved;
    astring addr[SM_INET_ADDR_STR_SIZE];
} SMInetAddrStrEntry;
/* The addresses of a family (SM_INET_FAMILY_UNSPEC: all). */
s32 SMGetInetAddrStrList(u16 family, u32* pCount, SMInetAddrStrEntry* pEntries);
/* The IPv4 addresses of a host name (this host's), dotted, 16 bytes each. */
s32 SMGetIPAddrStrList(const astring* pHostName, u32* pCount, astring (*pEntries)[SM_IP_ADDR_STR_SIZE]);
s32 SMInetAddrNetworkToUTF8(u16 family, const void* pAddr, u32 addrLen, astring* pUTF8, u32* pUTF8Size);
s32 SMInetAddrUTF8ToNetwork(u16 family, const astring* pUTF8, void* pAddr, u32* pAddrSize);
/* addr: the four bytes of the address in network order, as stored. */
s32 SMIPAddrNetworkToASCII(u32 addr, astring* pASCII, u32* pASCIISize);
s32 SMIPAddrASCIIToNetwork(const astring* pASCII, void* pAddr4);
s32 SMGetDNSSuffixName(astring* pSuffix, u32* pSuffixSize);
s32 SMGetIPHostName(astring* pHostName, u32* pHostNameSize);
/* The host name in UCS-2 with its NUL; the size in bytes. */
s32 SMUCS2GetIPHostName(ustring* pHostName, u32* pHostNameSize);

/* ---- XML buffers ----
 * A growable text; attribute buffers collect ' name="value"' pieces that a
 * begin node then takes. Values are converted by SMXLTTypeValueToUTF8 with
 * the type and the options' format modifier, and escaped. */
typedef struct {
    astring* pContent; /* always NUL-terminated */
    u32 capacity;
    u32 length;
    booln escape; /* escape '<', '>', '&', '"' in values */
} SMXGBuf;
typedef struct {
    u16 valueFormat; /* format modifier ORed into the value type, e.g. 0x400 */
    u8 flags;
} SMXGValOpts;
SMXGBuf* SMXGBufAlloc(u32 capacity, booln escape);
/* Empties the buffer with room for capacity bytes. */
s32 SMXGBufReAllocContent(SMXGBuf* pBuf, u32 capacity);
s32 SMXGBufCatAttribute(SMXGBuf* pAttrBuf, const astring* pName, const void* pValue, u32 valueSize,
                        u32 valueType, const SMXGValOpts* pOpts);
/* "<name" and the attribute buffer's pieces (may be NULL) and ">". */
s32 SMXGBufCatBeginNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf);
s32 SMXGBufCatEndNode(SMXGBuf* pBuf, const astring* pName);
/* Raw text, appended as it is. */
s32 SMXGBufCatText(SMXGBuf* pBuf, const astring* pText, u32 length);
void SMXGBufFree(SMXGBuf* pBuf);

/* ---- self-describing binaries (SDO) ----
 * Layout, little-endian: header {u32 signature SM_SDOB_SIGNATURE; u32 total
 * size, header included; u16 count; u16 flags (bit 0 array)}; then count
 * entries {u16 field id; u8 attributes; u8 reserved; u32 value size; u32
 * value offset from the start of the binary}; the values follow in any
 * order, so that a growing value can move to the end. Field attributes: bits
 * 0..3 type (1 booln .. 12 nested binary), bit 4 array, bit 5 private, bits
 * 6..7 format. In an array every entry's value is a whole binary (field id
 * and attributes 0). */
#define SM_SDOB_SIGNATURE 0x424F4453u /* "SDOB" */
#define SM_SDOB_HEADER_SIZE 12
#define SM_SDOB_ENTRY_SIZE 12
#define SM_SDOB_FLAG_ARRAY 0x1
/* The total size of a binary, 0 when pData is no binary. */
u32 SMSDOBinaryGetSize(const void* pData, u32 flags);
/* The count of entries and whether it is an array; 0 for no binary. */
u32 SMSDOBinaryGetCount(const void* pData, booln* pIsArray);
/* One field by index: its id, attribute byte and value. */
s32 SMSDOBinaryGetDataByIndex(const void* pData, u32 index, u16* pFieldID, u8* pAttr, void* pValue,
                              u32* pValueSize);
/* One binary of an array of arraySize bytes. */
s32 SMSDOBinaryArrayGetByIndex(const void* pArray, u32 arraySize, u32 index, void* pBinary, u32* pBinarySize);

/* ---- self-describing configurations ----
 * A set of typed fields keyed by a 16-bit field id; the type code is the
 * attribute byte of the binary layout. A configuration-pointer field (type
 * 13, array 29) holds whole native pointers to other configurations. */
#define SM_SDO_TYPE_BOOLN 1
#define SM_SDO_TYPE_S8 2
#define SM_SDO_TYPE_S16 3
#define SM_SDO_TYPE_S32 4
#define SM_SDO_TYPE_S64 5
#define SM_SDO_TYPE_U8 6
#define SM_SDO_TYPE_U16 7
#define SM_SDO_TYPE_U32 8
#define SM_SDO_TYPE_U64 9
#define SM_SDO_TYPE_ASTRING 10
#define SM_SDO_TYPE_USTRING 11
#define SM_SDO_TYPE_BINARY 12
#define SM_SDO_TYPE_CONFIG_PTR 13
#define SM_SDO_TYPE_MASK 0x0F
#define SM_SDO_ATTR_ARRAY 0x10
typedef struct SMSDOConfig SMSDOConfig;
SMSDOConfig* SMSDOConfigAlloc(void);
void SMSDOConfigFree(SMSDOConfig* pConfig);
/* An existing field is replaced only with replace non-zero (else 2). */
s32 SMSDOConfigAddData(SMSDOConfig* pConfig, u16 fieldID, u8 typeCode, const void* pData, u32 dataSize,
                       booln replace);
u32 SMSDOConfigGetCount(const SMSDOConfig* pConfig);
s32 SMSDOConfigGetDataByIndex(const SMSDOConfig* pConfig, u32 index, u16* pFieldID, u8* pAttr, void* pValue,
                              u32* pValueSize);
s32 SMSDOConfigGetDataByID(const SMSDOConfig* pConfig, u16 fieldID, u8* pAttr, void* pValue, u32* pValueSize);
s32 SMSDOConfigGetBinarySize(const SMSDOConfig* pConfig, u32* pSize);
/* *pSize: in the buffer's room, out the binary's size. */
s32 SMSDOConfigToBinary(const SMSDOConfig* pConfig, void* pBinary, u32* pSize);
s32 SMSDOBinaryGetDataByID(const void* pData, u16 fieldID, u8* pAttr, void* pValue, u32* pValueSize);
/* Sets a field of a binary in a buffer of *pBinarySize bytes (out: the
 * binary's new size). A value that grows moves to the end of the binary;
 * others are rewritten in place. */
s32 SMSDOBinarySetData(void* pBinary, u32* pBinarySize, u16 fieldID, u8 typeCode, const void* pData,
                       u32 dataSize);
/* An empty array of binaries in a buffer of size bytes. */
s32 SMSDOBinaryArrayInitHeader(void* pArray, u32 size);
/* Appends a binary; *pArraySize: in the buffer's room, out the array's size. */
s32 SMSDOBinaryArrayAddData(void* pArray, u32* pArraySize, const void* pBinary, u32 binarySize);
/* The room an array of count binaries needs besides the binaries. */
#define SM_SDOB_ARRAY_OVERHEAD(count) (SM_SDOB_HEADER_SIZE + (count) * SM_SDOB_ENTRY_SIZE)

/* ---- UCS-2 text ---- */
s32 SMUCS2StrToUTF8Str(astring* pUTF8, u32* pUTF8Size, const ustring* pUCS2);

/* ---- hash ids: a bit table of ids 1..maxID ---- */
#define SM_HASH_TYPE_LOWEST_AVAILABLE 0
#define SM_HASH_TYPE_HIGHEST_AVAILABLE 1 /* the next id above the highest in use */
u32 SMHashTableBytesNeeded(u32 maxID);
s32 SMClearHashTable(void* pTable, u32 maxID);
/* The id acquired, 0 when none is free. */
u32 SMAcquireHashID(void* pTable, u32 maxID, u32 type);
s32 SMVerifyHashID(const void* pTable, u32 maxID, u32 id);  /* 0 in use, 7 not */
s32 SMReleaseHashID(void* pTable, u32 maxID, u32 id);
u32 SMFindFirstHashID(const void* pTable, u32 maxID);          /* 0 none */
u32 SMFindNextHashID(const void* pTable, u32 maxID, u32 prevID); /* 0 none */
u32 SMGetMinInUseID(const void* pTable, u32 maxID);
u32 SMGetMaxInUseID(const void* pTable, u32 maxID);

/* ---- XML buffers: values and whole nodes ---- */
s32 SMXGBufCatNodeValue(SMXGBuf* pBuf, const void* pValue, u32 valueSize, u32 valueType, const SMXGValOpts* pOpts);
s32 SMXGBufCatNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf, const void* pValue,
                   u32 valueSize, u32 valueType, const SMXGValOpts* pOpts);
s32 SMXGBufCatEmptyNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf);

/* ---- the XML event log ----
 * Appends one record to the log file pLogName (a plain file name) in the
 * log folder of the Vantor. */
s32 SMAppendToXMLLog(const astring* pLogName, u32 category, u32 logType, u32 oid, const astring* pUserTag,
                     const astring* pDescription, const astring* pDescription2, u32 reserved, const void* pObj,
                     u32 objSize, u32 flags);

/* ---- operating system ----
 * 1 when the shutdown (and restart) was started. */
s32 SMOSShutdown(booln forceIt, booln restartAfterShutdown);

/* ---- export context ----
 * The process-wide context the library's callbacks run under; setting NULL
 * makes the library's own default context current. */
void* SMGetExportContext(void);
void SMSetExportContext(void* pContext);
void SMResetExportContext(void);

#ifdef __cplusplus
}
#endif

#endif /* PLATSVC_H */
