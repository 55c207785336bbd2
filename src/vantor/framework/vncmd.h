// Command-module framework of the Vantor tools.
//
// A tool supplies its command dispatch table (NVPCmdGetCDT), the line that
// names it in the banner (NVPCmdGetModuleInfo) and the command handlers; the
// framework owns main, the command-line grammar, dispatch, help, the error
// queue, script files, the printers, worker threads, iteration and the
// module's exit state.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platsvc.h"

// Statuses of the framework; any other value is a handler's own.
constexpr s32 VNCMD_STATUS_FAILURE = -1;

// VNCmdControl flags
constexpr u32 VNCMD_FLAG_LIST_CMDS = 0x1;
constexpr u32 VNCMD_FLAG_HELP = 0x2;
constexpr u32 VNCMD_FLAG_ERR_APPEND = 0x4;
constexpr u32 VNCMD_FLAG_OUT_APPEND = 0x8;
constexpr u32 VNCMD_FLAG_TS_MASK = 0xF0;
constexpr u32 VNCMD_FLAGS_INITIAL = 0x10;

constexpr u32 VNCMD_MAX_NAME_LEN = 256;  // command and path buffers, NUL included

// Printer masks and levels
constexpr u32 VNCMD_OUT_LEVEL_ALWAYS = 0x80;

// One command line's control block; ModuleMain reuses one for every line of
// a script.
struct VNCmdControl {
    FILE* pOutStream;             // normal output and "Error! %s" lines
    FILE* pErrStream;             // VNCmdErrf
    SMSSUTF8Str errStore;         // queued messages, each followed by its NUL
    u32 flags;
    astring outPath[VNCMD_MAX_NAME_LEN];
    astring errPath[VNCMD_MAX_NAME_LEN];
    astring command[VNCMD_MAX_NAME_LEN];
    const astring* pProgramName;  // word 0 of the process's command line
    s32 numParams;                // the command's parameter words
    astring** ppParams;
};

typedef s32 (*CDTCmdHandler)(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair);

struct CDTEntry {
    const astring* pCmdName;  // lower case, matched case-sensitively
    CDTCmdHandler pfnCmdHandler;
};

struct VNCmdParamRow {
    const astring* pName;
    u16 type;  // value type code, shown by its type name
    const astring* pHelp;
};

struct VNCmdHelpRecord {
    const astring* pBrief;
    const astring* pComments;
    const VNCmdParamRow* pRows;
    u32 numRows;
};

struct VNCmdModuleInfo {
    const astring* pName;     // the tool, e.g. "vaninst"
    const astring* pTitle;    // what it is
    const astring* pVersion;
};

// ---- supplied by each tool ----
CDTEntry* NVPCmdGetCDT(s32* pCount);
const VNCmdModuleInfo* NVPCmdGetModuleInfo(void);

// What a tool's NVPCmdGetCDT returns for its static table.
template <size_t N>
CDTEntry* VNCmdTableOf(CDTEntry (&table)[N], s32* pCount) {
    if (pCount != nullptr) *pCount = static_cast<s32>(N);
    return table;
}

// ---- the run ----
s32 ModuleMain(s32 argc, astring** argv);
// The process exit status for a status: its low byte, but never 0 for a
// failure (a non-zero status whose low byte is 0 exits 1).
int VNCmdExitStatus(s32 status);
s32 ModuleRunCmdLine(VNCmdControl* pCtl, s32 argc, astring** argv);
s32 VNCmdControlAttach(VNCmdControl* pCtl, s32 argc, astring** argv);
void VNCmdControlDetach(VNCmdControl* pCtl);
s32 VNCmdSendCmd(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair);
booln VNCmdValidateInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                  const VNCmdHelpRecord* pHelp);
// The same for a command with a secret parameter (a password): an invalid
// word that begins with pSecretName is named in the message by that name
// alone, never with its value.
booln VNCmdValidateSecretInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                        const VNCmdHelpRecord* pHelp, const astring* pSecretName);
// The same for a command with several secret parameters.
booln VNCmdValidateSecretsInputParameter(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                         const VNCmdHelpRecord* pHelp, const astring* const* ppSecretNames,
                                         u32 numSecretNames);
// Overwrites with NULs the value (everything after the first '=') of every
// parameter word that begins with pName (without case), so that a secret
// copied out of it leaves the argument vector and the process list.
void VNCmdWipeParamValues(s32 numNVPair, astring** ppNVPair, const astring* pName);

// ---- errors and help ----
void VNCmdControlAddErrorMssgf(VNCmdControl* pCtl, const astring* pFormat, ...)
    __attribute__((format(printf, 2, 3)));
void VNCmdPrintParamErrMssg(VNCmdControl* pCtl);
booln VNCmdPrintHelpCmdParamList(VNCmdControl* pCtl, const VNCmdHelpRecord* pHelp);
booln VNCmdPrintHelpCmdParamListForce(VNCmdControl* pCtl, const VNCmdHelpRecord* pHelp, booln force);
void VNCmdPrintHelpHeader(VNCmdControl* pCtl);       // banner
void VNCmdPrintHelpUsage(VNCmdControl* pCtl);        // usage line
void VNCmdPrintHelpHeaderUsage(VNCmdControl* pCtl);  // queued errors, banner, usage
void VNCmdPrintHelpFooter(VNCmdControl* pCtl);
s32 VNCmdPrintHelp(VNCmdControl* pCtl);              // queued errors, banner, usage, footer
const astring* VNCmdTypeName(u32 type);

// ---- scripts and lists ----
constexpr u32 VNCMD_MAX_SCRIPT_SIZE = 1u << 20;
// Reads a whole script through an open descriptor: 0 for a regular file of
// at most VNCMD_MAX_SCRIPT_SIZE bytes, -1 (nothing kept) for anything else.
s32 VNCmdScriptRead(int fd, std::string& text);
// Splits a line into an argument vector whose word 0 is pProgName: one block
// (pointers, a NULL, the texts) to be freed with SMFreeMem.
s32 CmdScriptParseLine(const astring* pProgName, const astring* pLine, s32* pArgc, astring*** pppArgv);
booln NNSVContainsString(const astring* pList, const astring* pText, booln ignoreCase);

// Built-in command "hello".
s32 CMDHello(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair);

// ---- printers ----
s32 VNCmdOutf(VNCmdControl* pCtl, const astring* pFormat, ...) __attribute__((format(printf, 2, 3)));
s32 VNCmdErrf(VNCmdControl* pCtl, const astring* pFormat, ...) __attribute__((format(printf, 2, 3)));
s32 VNCmdOutfv(VNCmdControl* pCtl, u32 level, u32 mask, const astring* pFormat, ...)
    __attribute__((format(printf, 4, 5)));
s32 VNCmdOutErrf(VNCmdControl* pCtl, booln toError, u32 level, u32 mask, const astring* pFormat,
                 va_list args) __attribute__((format(printf, 5, 0)));
s32 VNCmdOutNVLinef(VNCmdControl* pCtl, const astring* pLabel, u32 width, const astring* pFormat, ...)
    __attribute__((format(printf, 4, 5)));
s32 VNCmdDumpBufOutf(VNCmdControl* pCtl, const void* pData, u32 length);
// The one write of every printer: the bytes, then a flush. A write that
// fails (a reader that went away, a full disk) returns -1 and marks the
// output lost: nothing more is written to that stream, the module is told
// to exit as on Ctrl-C (a running command stops at its next check), and
// ModuleMain's status turns into a failure. Otherwise the bytes written.
s32 VNCmdWriteStream(FILE* stream, const char* pData, size_t length);
booln VNCmdIsOutputLost(void);

// ---- worker threads and iteration ----
typedef s32 (*VNCmdThreadFN)(void* pContext, s32 index, s32 count);

struct VNCmdNThreadControl;
VNCmdNThreadControl* VNCmdNThreadCreate(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair,
                                        VNCmdThreadFN pfn, void* pContext, s32* pStatus, s32 minimum,
                                        s32 maximum, s32 defaultNum);
VNCmdNThreadControl* VNCmdNThreadCreateNum(VNCmdControl* pCtl, VNCmdThreadFN pfn, void* pContext,
                                           s32* pStatus, s32 num);
void VNCmdNThreadJoin(VNCmdNThreadControl* pNTC, s32 msecs);
// Asks the group's threads to stop (VNCmdIsModuleExiting turns 1 for them)
// and waits for each to end before anything is freed.
void VNCmdNThreadDestroy(VNCmdNThreadControl* pNTC);

s32 VNCmdFunctionIterator(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair, VNCmdThreadFN pfn,
                          void* pContext, s32* pStatus, s32 minimum, s32 maximum, s32 defaultNum);
s32 VNCmdFunctionIteratorNum(VNCmdControl* pCtl, VNCmdThreadFN pfn, void* pContext, s32* pStatus,
                             s32 num, s32 pauseMsecs);

// ---- module state ----
booln VNCmdModuleAttach(void);
void VNCmdModuleDetach(void);
booln VNCmdIsModuleExiting(void);
// Marks the module as exiting, as SIGINT does (async-signal-safe).
void VNCmdModRequestExit(void);
void VNCmdModExitListenerWait(void);
void VNCmdModExitListenerPause(s32 msecs);
void* VNCmdModGetOrigECI(void);

// Optional hooks of a tool (none of the Vantor tools supplies them).
extern "C" booln CUSTOM_MODULE_ATTACH(void) __attribute__((weak));
extern "C" void CUSTOM_MODULE_DETACH(void) __attribute__((weak));

// ---- alias ordinal allocator ----
constexpr u32 VNCMD_ORDINAL_FLAG_UPDATE = 8;
constexpr u32 VNCMD_ORDINAL_COUNT = 64;
constexpr s32 VNCMD_ORDINAL_DUPLICATE = -2;
// The names of an INI file's sections (pSection none) or of a section's
// keys, each followed by its NUL, ended by an empty name; read with a buffer
// of 8451 bytes, grown for a longer list up to 1 MiB. The library's status.
s32 VNCmdReadININameList(const astring* pINIPath, const astring* pSection, std::string& names);
void PopAliasInit(void);
s32 FindNextOrdinal(VNCmdControl* pCtl, const astring* pItemName, u32 flags, const astring* pINIPath,
                    const astring* pSection);
