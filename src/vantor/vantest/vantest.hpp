// vantest: exercises the Vantor's data manager, its conversion library and
// the host's network calls. Pieces shared by its commands.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "instlayer.h"
#include "vanda.h"
#include "vncmd.h"
#include "vncmdfile.h"
#include "vncmdint.hpp"
#include "vncmdutil.h"

// ---- step lines of the self-checking tests ----
constexpr u32 FTEST_FLAG_UNWRAPPED = 0x2;  // the next text is written as it is
constexpr u32 FTEST_BUFFER_SIZE = 2048;
constexpr u32 FTEST_WRAP_COLUMN = 65;  // a character after this column starts a new line
constexpr u32 FTEST_TAG_COLUMN = 69;   // dots fill up to here; the tag follows

struct FTestData {
    FILE* pOutStream;
    u32 column;
    u32 flags;
};

void FTestDataInit(FTestData* pFTD, VNCmdControl* pCtl);
s32 FTestOutfv(FTestData* pFTD, const astring* pFormat, va_list args) __attribute__((format(printf, 2, 0)));
s32 FTestBeginOutf(FTestData* pFTD, const astring* pFormat, ...) __attribute__((format(printf, 2, 3)));
s32 FTestOutf(FTestData* pFTD, const astring* pFormat, ...) __attribute__((format(printf, 2, 3)));
s32 FTestEndOutf(FTestData* pFTD, s32 status);

// ---- the data manager's readiness ----
// Silent: the answer of SMILIsDataManagerReady, 0 when it gave none within
// the wait.
s16 VTModIsDataManagerReady(s32 timeoutMsecs, s32 pingMsecs);
// With messages, reading smiltimeout and smilping: 0 ready, 3 not.
s32 VNCmdIsDataManagerReady(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair);
// Help, validation and readiness in one: 1 go on, 0 return *pStatus.
s32 ProcHelpRequest_ValidateInput_CheckDataManager(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                                   const VNCmdHelpRecord* pHelp, s32* pStatus);
// The printer mask of a numeric verbose parameter.
u32 VTVerboseMask(s32 verbose);

// ---- the object dump file ----
constexpr u32 VNBINOBJDUMP_HEADER_SIZE = 13;
constexpr u32 VNBINOBJDUMP_RECORD_FIXED = 12;  // length, type, reserved, data offset
constexpr u32 VNBINOBJDUMP_MAX_RECORD = 16u << 20;
constexpr const char VNBINOBJDUMP_TAG[] = "vantest.exe";
constexpr const char VNBINOBJDUMP_OBJECT_NAME[] = "DataObjHeader";

struct BinObjDumpIO {
    FILE* fp;
    char header[VNBINOBJDUMP_HEADER_SIZE];
};
BinObjDumpIO* BinObjDumpIOWriteOpen(const astring* pPath, const astring* pTag);
s32 BinObjDumpIOWrite(BinObjDumpIO* pIO, const astring* pName, u16 type, const void* pData, u32 dataLen);
BinObjDumpIO* BinObjDumpIOReadOpen(const astring* pPath, const astring* pExpectedTag);
// The same over an open stream, which the handle then owns (closed also
// when the header is refused).
BinObjDumpIO* BinObjDumpIOReadOpenStream(FILE* fp, const astring* pExpectedTag);
// The next record (free with SMFreeMem), none at the end or for a record
// that is cut, too long or malformed.
void* BinObjDumpIORead(BinObjDumpIO* pIO);
void BinObjDumpIOReadWriteClose(BinObjDumpIO* pIO);
// Of a record BinObjDumpIORead gave: its name, type, data and data length.
const astring* BinObjDumpGetObjectName(const void* pRecord);
u16 BinObjDumpGetObjectType(const void* pRecord);
const void* BinObjDumpGetBinary(const void* pRecord, u32* pDataLen);

// ---- the conversion library ----
struct NDXFunctionTable {
    astring* pLibName;
    decltype(&NDXchangeCObjToSDO) fpNDXchangeCObjToSDO;
    decltype(&NDXchangeCObjTypedToSDO) fpNDXchangeCObjTypedToSDO;
    decltype(&NDXchangeDOHToSDO) fpNDXchangeDOHToSDO;
    decltype(&NDXchangeCObjToXML) fpNDXchangeCObjToXML;
    decltype(&NDXchangeCObjTypedToXML) fpNDXchangeCObjTypedToXML;
    decltype(&NDXchangeDOHToXML) fpNDXchangeDOHToXML;
    decltype(&NDXchangeSDOToXML) fpNDXchangeSDOToXML;
    decltype(&NDXNamespaceFree) fpNDXNamespaceFree;
    decltype(&NDXchangeOIDToONS) fpNDXchangeOIDToONS;
    decltype(&NDXchangeONSToOID) fpNDXchangeONSToOID;
};
constexpr const char NDX_LIBRARY_NAME[] = "libvanda.so";
NDXFunctionTable* NDXLibraryAlloc(void);
void NDXLibraryFree(NDXFunctionTable* pTable);

// ---- data-accessor plug-ins ----
// One bound plug-in: its library, its lower-case name, and its entry
// points with the names they were linked by (destroy may be none).
struct DAPluginImports {
    void* hLib;
    astring* pDAName;
    DASendCmdFN fpSendCmd;
    astring* pSendCmdName;
    DAFreeDataFN fpFreeData;
    astring* pFreeDataName;
    DADestroyFN fpDestroy;
    astring* pDestroyName;
};
// 1 when bound (lib<name>.so, under pLibPath when given), else 0 with the
// imports left empty.
s32 DAPluginImportsAlloc(DAPluginImports* pImports, const astring* pLibPath, const astring* pDAName);
void DAPluginImportsFree(DAPluginImports* pImports);

namespace vantest {

// The handler preamble: false when the handler must return *pStatus (0
// after help, 271 for a parameter not in the help rows).
bool Preamble(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord& help, s32* pStatus);

template <size_t N>
constexpr VNCmdHelpRecord Help(const char* brief, const char* comments, const VNCmdParamRow (&rows)[N]) {
    return {brief, comments, rows, static_cast<u32>(N)};
}

// Typed parameters; the default stays when absent or not convertible.
s32 ParamS32(s32 n, astring** pp, const char* name, s32 dflt);
// The library's status; *pValue set only on 0.
s32 ParamU32(s32 n, astring** pp, const char* name, u32* pValue, u32 type = SM_VT_U32);
s32 ParamU16(s32 n, astring** pp, const char* name, u16* pValue, u32 type = SM_VT_U16);
bool ParamBool(s32 n, astring** pp, const char* name, bool dflt);
// An OID as oidview reads it: "0x.." (type 1031), else any base (775).
// 0, SM_STATUS_NVP_NOT_FOUND when absent, or the conversion's status.
s32 ParamOID(s32 n, astring** pp, const char* name, u32* pOID);
// An object type, hexadecimal ("0x..") or decimal as an OID is read.
s32 ParamObjType(s32 n, astring** pp, const char* name, u16* pType);

// ---- data-manager objects and lists, read only inside their sizes ----
constexpr u32 kOIDRoot = SMIL_OID_ROOT;
constexpr u32 kOIDMainChassis = SMIL_OID_MAIN_CHASSIS;
constexpr u32 kMaxObjectSize = 16u << 20;
constexpr u32 kMaxOIDListCount = 1u << 20;
constexpr u32 kMaxTreeLevel = 64;  // the width of the tree walks' level flags

struct DMObjHeader {
    u32 size;
    u32 oid;
    u16 type;
    u8 status;
    u8 flags;
    u8 refresh;
};
// False for none, an object smaller than its header or over the bound.
bool DMHeader(const void* pObj, DMObjHeader* pHeader);
// The OIDs of a list; false for none or a count over the bound.
bool DMOIDList(const void* pList, std::vector<u32>& oids);
// Whether the list holds the OID.
bool DMOIDListHas(const std::vector<u32>& oids, u32 oid);

struct SMILFree {
    void operator()(void* p) const {
        if (p != nullptr) SMILFreeGeneric(p);
    }
};
using SMILBlock = std::unique_ptr<void, SMILFree>;
using SMILText = std::unique_ptr<astring, SMILFree>;

// The whole formatted text (the framework's).
using vncmd::Format;
using vncmd::FormatV;

// The hex dump of bytes as the support library makes it with the given
// dump type and line room, "\r\n" turned into "\n"; empty on failure.
std::string HexDumpText(const void* pData, u32 length, u32 lineRoom);

}  // namespace vantest

// ---- the commands ----
#define VANTEST_COMMAND(name) s32 name(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair)
VANTEST_COMMAND(CMDOIDView);
VANTEST_COMMAND(CMDListChildOID);
VANTEST_COMMAND(CMDListParentOID);
VANTEST_COMMAND(CMDNDXTest);
VANTEST_COMMAND(CMDSMILGetObjTimingTest);
VANTEST_COMMAND(CMDSMGetDNSSuffixName);
VANTEST_COMMAND(CMDSMGetInetAddrList);
VANTEST_COMMAND(CMDSMGetIPAddrList);
VANTEST_COMMAND(CMDSMGetIPHostName);
VANTEST_COMMAND(CMDSMInetAddrUTF8ToNetwork);
VANTEST_COMMAND(CMDSMInetAddrNetworkToUTF8);
VANTEST_COMMAND(CMDSMIPAddrASCIIToNetwork);
VANTEST_COMMAND(CMDSMIPAddrNetworkToASCII);
VANTEST_COMMAND(CMDSMUCS2GetIPHostName);
VANTEST_COMMAND(CMDSTEventListener);
VANTEST_COMMAND(CMDSTReqStressTest);
VANTEST_COMMAND(CMDSTReqSegFault);
VANTEST_COMMAND(CMDDirList);
VANTEST_COMMAND(CMDSuptSDOTest);
VANTEST_COMMAND(CMDSuptSemOpen);
VANTEST_COMMAND(CMDSuptSemCreate);
VANTEST_COMMAND(CMDSuptGlbSmpTest);
VANTEST_COMMAND(CMDSuptMtxOpen);
VANTEST_COMMAND(CMDSuptMtxCreate);
VANTEST_COMMAND(CMDSuptMtxTest);
VANTEST_COMMAND(CMDSuptEvtTest);
VANTEST_COMMAND(CMDSuptRWLTest);
VANTEST_COMMAND(CMDSuptMemoryTest);
VANTEST_COMMAND(CMDSuptThreadTest);
VANTEST_COMMAND(CMDSuptThreadSandRTest);
VANTEST_COMMAND(CMDSuptThreadYield);
VANTEST_COMMAND(CMDSuptIniListSections);
VANTEST_COMMAND(CMDSuptIniListSecKeys);
VANTEST_COMMAND(CMDSuptIniTest);
VANTEST_COMMAND(CMDSuptXLTAPITest);
VANTEST_COMMAND(CMDSuptHashID);
VANTEST_COMMAND(CMDSuptXMLBufTest);
VANTEST_COMMAND(CMDSuptXMLLogTest);
VANTEST_COMMAND(CMDSuptGetPathTest);
VANTEST_COMMAND(CMDDataTypeInfo);
VANTEST_COMMAND(CMDSysDebugSet);
VANTEST_COMMAND(CMDSMOSShutdown);
VANTEST_COMMAND(CMDDATest);
VANTEST_COMMAND(CMDDAConfTest);
VANTEST_COMMAND(CMDSuptLibTest);
VANTEST_COMMAND(CMDSuptFLibTest);
VANTEST_COMMAND(CMDSvcLibTest);
#undef VANTEST_COMMAND

// steventlistener's callback, and the text it prints for one event of
// totalSize bytes.
s32 SamConEventListener(const DataEventHeader* pEvent);
std::string SamConEventText(const void* pEvent, u32 totalSize);
