// vaninst: configures the Vantor's instrumentation. Pieces shared by its
// commands.
#pragma once

#include <string>
#include <vector>

#include "hwprobe.h"
#include "miscore.h"
#include "vncmd.h"
#include "vncmdutil.h"

// ---- libraries loaded at run time with a fixed list of functions ----
struct DynamicLibraryObj;
// Loads the library and links every name; none when the library does not
// load or any name is missing (then nothing stays loaded or linked).
DynamicLibraryObj* DynamicLibraryObjCreate(const astring* pLibFile, const astring* const* ppSymNames, u32 count);
// The address of a linked name (compared without case); none when absent.
void* DLOGetSymbolHandle(DynamicLibraryObj* pDLO, const astring* pName);
// Unlinks every name and unloads the library; none is ignored.
void DynamicLibraryObjDestroy(DynamicLibraryObj* pDLO);

namespace vaninst {

// ---- data-manager objects as libmiscore hands them back ----
constexpr u32 kOIDMainChassis = SMIL_OID_MAIN_CHASSIS;
constexpr u16 kTypeMemArray = 0xE0;
constexpr u16 kTypeMemConnector = 0xC5;
constexpr u16 kTypeMemDevice = 0xE1;
constexpr u32 kConnectorNameOffsetAt = 28;  // u32: offset of the connector's name
constexpr u32 kDeviceFailModeAt = 76;       // u32: the device's failure mode
// An OID list longer than this is not walked.
constexpr u32 kMaxOIDListCount = 65536;

// The OIDs of a list; empty for none or a count over the bound.
std::vector<u32> DMOIDList(const void* pList);
// The u32 at a byte offset of an object, when the object's size (its first
// word, the header included) holds it.
bool DMObjWord(const void* pObj, u32 offset, u32* pValue);

// The data-manager and hardware-probe calls clearmemfailures makes.
struct MemFailClient {
    decltype(&SMILIsDataManagerReady) pfnIsDataManagerReady;
    decltype(&SMILFreeGeneric) pfnFreeGeneric;
    decltype(&SMILDOGetByOffsetUTF8Str) pfnGetByOffsetUTF8Str;
    decltype(&SMILGetObjByOID) pfnGetObjByOID;
    decltype(&SMILListChildOIDByType) pfnListChildOIDByType;
    decltype(&HIPSetObjMemDevFailModeClear) pfnSetObjMemDevFailModeClear;
};

// Steps 4 to 7 of clearmemfailures: the header line, then every memory
// connector of the main chassis whose name the list (NUL-separated, ended
// by an empty name; "all" first selects all) holds: listed, or its device's
// failure bits of mask cleared. 256 when none was handled.
s32 ClearMemFailuresWalk(VNCmdControl* pCtl, const MemFailClient& client, bool listOnly,
                         const astring* pConnectors, u32 mask);

}  // namespace vaninst

// ---- the commands ----
#define VANINST_COMMAND(name) s32 name(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair)
VANINST_COMMAND(CmdClearThresholds);
VANINST_COMMAND(CmdSetMasterUserPw);
VANINST_COMMAND(CmdClearMemFailures);
VANINST_COMMAND(CmdAddLraProtConfig);
VANINST_COMMAND(CmdAddLraRespConfig);
VANINST_COMMAND(CmdRemoveLraProtConfig);
VANINST_COMMAND(CmdRemoveLraRespConfig);
#undef VANINST_COMMAND
