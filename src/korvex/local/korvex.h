// Local mode of korvex: start-up, the dispatcher that runs one local command
// line, the execution context every local subcommand receives, the command
// tables and the connectivity check after a failed subcommand.
#pragma once

#include <cstdint>
#include <cstdio>

#include "omapi.h"

// Exit statuses of the local subcommands and the front ends.
enum KorvexExitCode : int {
    KORVEX_SUCCESS = 0,
    KORVEX_FAILURE = 1,                 // any other error; also help's status
    KORVEX_SYNTAX_ERROR = 2,            // syntax, invalid option or subcommand
    KORVEX_CONTEXT_NO_MEMORY = 3,       // execution context
    KORVEX_INVALID_GROUP = 4,
    KORVEX_INVALID_OBJECT = 5,          // also a value refused by validation
    KORVEX_INDEX_NOT_ALLOWED = 6,       // index for a group that has none
    KORVEX_NO_MEMORY = 7,               // buffers of display and diagnostics
    KORVEX_NOT_FOUND = 8,               // object or user does not exist
    KORVEX_INSUFFICIENT_PRIVILEGES = 9,
    KORVEX_NOT_SUPPORTED = 11,          // not on this interface or Kiv type
    KORVEX_REFUSED_BY_SETTINGS = 12,
    KORVEX_NO_FREE_INDEX = 13,
    KORVEX_DUPLICATE_VALUE = 14,
    KORVEX_POWER_TIMEOUT = 15,
    KORVEX_NO_LOCAL_CONFIG = 16,        // the object layer did not start
    KORVEX_BAD_CONFIG_FILE = 17,
    KORVEX_RESOURCE_BUSY = 18,
    KORVEX_NOT_MINE = 19,               // between the front ends only
    KORVEX_NOT_REMOTE = 20,             // no -r on the command line
    KORVEX_FILE_NOT_FOUND = 21,
    KORVEX_COREDUMP_NO_MEMORY = 503,
    KORVEX_ALREADY_REPORTED = 1000,     // the object layer printed the failure
};

// A status of a layer below (middleware, object manager, accessor,
// controller interface) that reached a handler, as the handler's exit code:
// 0 stays 0, any failure is KORVEX_FAILURE. The handler prints the message.
int KorvexLayerStatusExit(uint32_t status);
// The exit code of a handler's result: a KorvexExitCode stands, any other
// value (a layer status passed up raw) is KorvexLayerStatusExit's. The
// dispatcher applies it to every handler it runs.
int KorvexExitCodeOf(int status);

// Interface word of the local command line.
constexpr uint32_t KORVEX_INTERFACE_LOCAL = 1;

// Support mask bits of a command-table row. Bit 0 is the local command line;
// bits 1, 3, 4 and 5 stand for interfaces no path of this program uses.
constexpr uint32_t KORVEX_SUPPORT_ALL = 0xFFFFFFFFu;
constexpr uint32_t KORVEX_SUPPORT_MODULAR = 0x10000000u;   // runs on a modular Kiv (type 1)
constexpr uint32_t KORVEX_SUPPORT_BIT29 = 0x20000000u;     // carried, tested nowhere

// The record one local command line runs in, created by the dispatcher and
// freed when the command ends.
struct KorvexExecutionContext {
    const ClientInterfaceTable* clientInterface;   // word 0
    ObjMgrHandle* handle;                          // word 1: from Connect, or null
    // Word 2, the running handler's own: the open stream of getconfig's file
    // writer, or config's mark that a configuration file is being loaded.
    std::FILE* scratchStream;
    uint32_t scratchFileMode;
    AuthContext authority;                         // words 3 to 5
    uint32_t interfaceId;                          // word 6: 1 on the local command line
    uint32_t sessionId;                            // word 7: authority word 1 again
};

using KorvexHandler = int (*)(KorvexExecutionContext* context, int argc, char** argv);
using KorvexHelpPrinter = int (*)(KorvexExecutionContext* context);

// One row of a command table; a row with a null name ends the table.
struct KorvexCommandEntry {
    const char* name;
    KorvexHandler handler;          // argv[0] is the subcommand word as typed
    const char* description;
    KorvexHelpPrinter help;
    uint32_t supportMask;
};

constexpr uint32_t KORVEX_LOCAL_TABLE_SLOTS = 64;
constexpr uint32_t KORVEX_PASSTHROUGH_TABLE_SLOTS = 51;
constexpr uint32_t KORVEX_INTERNAL_TABLE_SLOTS = 64;

extern const KorvexCommandEntry korvexCommandTable[KORVEX_LOCAL_TABLE_SLOTS];
extern const KorvexCommandEntry Kcs_Pt_CommandTable[KORVEX_PASSTHROUGH_TABLE_SLOTS];
extern const KorvexCommandEntry korvexCommandTableInternal[KORVEX_INTERNAL_TABLE_SLOTS];

// The active table (local or pass-through), chosen by KorvexMain.
extern const KorvexCommandEntry* pCommandTableTemp;

// The authority a host may set for the connectivity probe; null unless set.
extern const AuthContext* pAuthContext;

// What local mode needs of the layers below and of the machine. The program
// uses the object layer, the controller layer and the fixed paths; tests put
// fakes and private paths in.
struct KorvexLocalBinding {
    uint32_t (*mapInit)();
    uint32_t (*mapUninit)();
    const ClientInterfaceTable* (*getClientInterface)();
    uint32_t (*getKivType)();       // 1 for a modular Kiv, else 0
    uint32_t (*mwCheckAvail)();     // 0 when the firmware middleware answers
    uint32_t (*mwSetDebug)();
    const char* pidFile;
    const char* standaloneMarker;   // present: the Kiv runs without a BMC
};
extern KorvexLocalBinding korvexLocalBinding;

constexpr const char* KORVEX_PID_FILE = "/var/run/local_korvex.pid";
constexpr const char* KORVEX_STANDALONE_MARKER = "/var/tmp/kiv_standalone";

// The NOTE line of a subcommand refused on this interface or Kiv type.
extern const char* const KORVEX_NOT_SUPPORTED_NOTE;

// Entry of local mode: superuser, object layer, banner or dispatcher.
int LocalKorvexMain(int argc, char** argv);
int KorvexUsage();

// Runs one local command line with the caller's authority and interface word.
int KorvexMain(int argc, char** argv, const AuthContext* authority, uint32_t interfaceId);

int KorvexGetExecutionContext(KorvexExecutionContext** out, int argc, char** argv, uint32_t interfaceId);
int KorvexFreeExecutionContext(KorvexExecutionContext* context);

// Whether a row may run: its mask against the interface word and, on the
// local interface, against the Kiv type.
bool KorvexRowSupported(const KorvexCommandEntry& row, uint32_t interfaceId);
// The Kiv-type part alone: type 1 needs bit 28, other types refuse a mask
// of exactly bit 28.
bool KorvexKivTypeAllows(uint32_t supportMask, uint32_t kivType);

int KorvexSetAuthContext(const AuthContext* authority);
int KorvexDefaultCommand(KorvexExecutionContext* context, int argc, char** argv);

// After a failed subcommand: tells the user when the Kiv cannot reach its
// BMC. 0 when it can (or the Kiv runs without one), 9 or 1 otherwise.
int KorvexCheckBMCConnectivity(KorvexExecutionContext* context);

// The help subcommand and the listing of the active table (help.cpp).
void KorvexShowSubcommands(KorvexExecutionContext* context);
int KorvexHelp(KorvexExecutionContext* context, int argc, char** argv);
int KorvexShowHelp(KorvexExecutionContext* context);
