/*
 * Runs one korvex command line from the start-up checks to the exit code. LocalKorvexMain requires
 * administrator rights and brackets the run with mapInit and mapUninit; KorvexMain claims the
 * single instance, builds a context with a connection handle and passes it to Dispatch, which
 * picks a command table, finds the row and calls its handler. The chosen table stays in
 * pCommandTableTemp, where the help code reads it. Map, object and middleware calls go through
 * korvexLocalBinding. After a failed handler a BMC probe may add a message, but the exit code
 * stays the handler's.
 */
#include "korvex.h"

#include <strings.h>

#include <memory>

#include "instance.h"
#include "kivext.h"
#include "map.h"
#include "oslib.h"
#include "output.h"
#include "remote.h"
#include "strlib.h"
#include "subcommands.h"
#include "syscore.h"
#include "tracelog.h"
#include "transport/tryalloc.h"
#include "version.h"

// Null until Dispatch has run, which the help functions check for. It points at a static table and
// is never freed.
const KorvexCommandEntry* pCommandTableTemp = nullptr;
const AuthContext* pAuthContext = nullptr;

// Filled by position, so the order must match the struct. It is not const, so entries can be
// replaced before a run; the functions are called without a null check and must all be set.
KorvexLocalBinding korvexLocalBinding = {
    MapInit, MapUninit, ObjMgrGetInterface, getKivType, KivMwCheckAvail, KivMwSetDebug,
    KORVEX_PID_FILE, KORVEX_STANDALONE_MARKER,
};

const char* const KORVEX_NOT_SUPPORTED_NOTE =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.";

namespace {

// Every right, session 0: the authority of the local command line.
constexpr AuthContext kLocalAuthority{0xFFFFFFFFu, 0, 1};

constexpr const char* kNotSuperuser =
    "Insufficient privilege level - You do not have\nthe required privileges to run this application locally";

constexpr const char* kNoLocalConfiguration =
    "KORVEX is unable to process the requested subcommand because there is no\n"
    "local KIV configuration to communicate with.\n\n"
    "Local KORVEX subcommand execution requires the following:\n\n"
    " 1. A Kiv (KIV) must be present on the managed server\n"
    " 2. Appropriate managed node software must be installed and running on the\n"
    "    server\n";

constexpr const char* kPrivilegeError = "Insufficient user privileges to perform operation.";
constexpr const char* kInvalidSubcommand = "Invalid subcommand specified.";

constexpr const char* kBmcNote =
    "===============================================================================\n"
    "IMPORTANT NOTE!\n"
    "The KIV is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many KIV features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\n"
    "as a result.\n"
    "===============================================================================";

// The start-up banner: the version block, then the local usage and the
// remote usage each with its own closing rule.
void PrintBanner(bool localUsage, bool remoteUsage)
{
    KorvexShowVersionBanner();
    auto section = [](int (*usage)()) {
        usage();
        KorvexPrint("%s", "");
        KorvexPrintRule('-');
        KorvexPrint("%s", "");
    };
    if (localUsage) section(KorvexUsage);
    if (remoteUsage) section(RemoteKorvexUsage);
}

// Compares whole names without regard to case and returns the first match, or null. The table must
// end with a null name, and word must not be null.
const KorvexCommandEntry* FindRow(const KorvexCommandEntry* table, const char* word)
{
    for (const KorvexCommandEntry* row = table; row->name != nullptr; ++row) {
        if (strcasecmp(row->name, word) == 0) return row;
    }
    return nullptr;
}

// Runs the subcommand of a command line that has its context.
int Dispatch(KorvexExecutionContext* context, int argc, char** argv)
{
    // Index of the subcommand in argv. For "korvex getconfig -g x" argc is 4 and first is 1, so
    // the handler gets 3 arguments starting at "getconfig". With "-d" in front, argc goes from 5
    // to 4 and first is 2, and the handler gets the same 3.
    int first = 1;
    if (argc >= 2 && StrEqual(argv[1], "-d")) {
        if (argc == 2) {
            KorvexError("%s", kInvalidSubcommand);
            return KORVEX_SYNTAX_ERROR;
        }
        // Tracing is switched on before the middleware check, so the messages about the table
        // choice below are already shown.
        TraceLogSetLevel(TRACE_LEVEL_ALL);
        TraceLogSetTarget(TRACE_TARGET_STDOUT);
        TraceLogSetComponent(0xFFFFFFFFu);
        korvexLocalBinding.mwSetDebug();
        --argc;
        first = 2;
    }

    // 0 means the middleware is available. The choice must come before the help forms, because
    // KorvexShowSubcommands reads the table set here.
    if (korvexLocalBinding.mwCheckAvail() == 0) {
        pCommandTableTemp = Kcs_Pt_CommandTable;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  Kiv Middleware available in the FW\n", TRACE_FILE,
                        __LINE__);
    } else {
        pCommandTableTemp = korvexCommandTable;
        TraceLogMessage(TRACE_LEVEL_DEBUG,
                        "DEBUG: %s [%d]:  Kiv Middleware not available in the FW, proceeding with legacy "
                        "implementation\n",
                        TRACE_FILE, __LINE__);
    }

    // The two fixed forms look at argv[1] and argv[2] whatever -d did, so
    // they never match after it.
    if (argc == 2 && StrEqual(argv[1], "help")) {
        KorvexPrint(" ");
        KorvexShowSubcommands(context);
        KorvexPrint(" ");
        return KORVEX_SUCCESS;
    }
    if (argc == 3 && StrEqual(argv[1], "help") && StrEqual(argv[2], "vmkey")) {
        KorvexVmkeyHelp(context);
        return KORVEX_SUCCESS;
    }

    // Never past the arguments: KorvexMain returns early when argc is 1 or less, and a lone "-d"
    // was refused above.
    const char* word = argv[first];
    const KorvexCommandEntry* row = FindRow(pCommandTableTemp, word);
    if (row == nullptr) row = FindRow(korvexCommandTableInternal, word);
    if (row == nullptr) {
        KorvexError("%s", kInvalidSubcommand);
        return KORVEX_SYNTAX_ERROR;
    }
    if (!KorvexRowSupported(*row, context->interfaceId)) {
        KorvexPrint("%s", KORVEX_NOT_SUPPORTED_NOTE);
        KorvexPrint("%s", "");
        return KORVEX_NOT_SUPPORTED;
    }

    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Before .func()\n", TRACE_FILE, __LINE__);
    int status = KorvexExitCodeOf(row->handler(context, argc - 1, argv + first));
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: After .func()\n", TRACE_FILE, __LINE__);
    // Covers a row whose mask passed but whose handler itself reported that it is not supported on
    // controller type 1; the refusal above printed its own note.
    if (context->interfaceId == KORVEX_INTERFACE_LOCAL && status == KORVEX_NOT_SUPPORTED &&
        korvexLocalBinding.getKivType() == 1) {
        KorvexPrint("%s", KORVEX_NOT_SUPPORTED_NOTE);
    }
    // The probe's result is dropped, so it can explain a failure but not replace its status.
    if (status != KORVEX_SUCCESS) KorvexCheckBMCConnectivity(context);
    return status;
}

}  // namespace

// Returns int to fit the function pointer that PrintBanner's section takes; the value is that of
// the last print and is ignored there.
int KorvexUsage()
{
    KorvexPrint("KORVEX usage syntax:\n");
    KorvexPrint(" korvex <subcommand> <options>\n");
    KorvexPrint("Examples:\n");
    KorvexPrint(" korvex getsysinfo");
    KorvexPrint(" korvex getsysinfo -d");
    KorvexPrint(" korvex getniccfg");
    KorvexPrint(" korvex setniccfg -d");
    KorvexPrint(" korvex setniccfg -s 192.0.2.120 255.255.255.0 192.0.2.1");
    KorvexPrint(" korvex getconfig -g cfgLanNetworking");
    KorvexPrint("%s", "");
    KorvexPrint("Display a list of available subcommands for the KIV:");
    KorvexPrint("%s", "");
    KorvexPrint(" korvex help");
    KorvexPrint("%s", "");
    KorvexPrint("Display more detailed help for a specific subcommand:");
    KorvexPrint("%s", "");
    return KorvexPrint(" korvex help <subcommand>");
}

int LocalKorvexMain(int argc, char** argv)
{
    if (!OSIsAdmin()) {
        KorvexError("%s", kNotSuperuser);
        return KORVEX_FAILURE;
    }
    // A failed start is not yet an error: a bare "korvex" still shows the banner, without the
    // local usage. mapUninit is called only after a successful mapInit.
    bool started = korvexLocalBinding.mapInit() == 0;
    if (argc <= 1) {
        PrintBanner(started, true);
        if (started) korvexLocalBinding.mapUninit();
        return KORVEX_SUCCESS;
    }
    if (!started) {
        KorvexError("%s", kNoLocalConfiguration);
        return KORVEX_NO_LOCAL_CONFIG;
    }
    // The status is held until mapUninit has run. KorvexMain has disconnected and freed its
    // context by then, so the handle is closed before the map goes away.
    int status = KorvexMain(argc, argv, &kLocalAuthority, KORVEX_INTERFACE_LOCAL);
    korvexLocalBinding.mapUninit();
    return status;
}

int KorvexMain(int argc, char** argv, const AuthContext* authority, uint32_t interfaceId)
{
    // Set before any check, so that the refusals below already go to the caller's interface.
    KorvexSetOutputContext(interfaceId);
    if (authority == nullptr) {
        KorvexPrint("%s", kPrivilegeError);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // Comes after the authority check, so a caller without authority never touches the pid file,
    // and before the connection, so a second instance stops without opening one.
    switch (KorvexClaimInstance(korvexLocalBinding.pidFile)) {
        case KORVEX_INSTANCE_CLAIMED:
            break;
        case KORVEX_INSTANCE_BUSY:
            KorvexPrint("\nOne Instance of Local KORVEX is already executing. Exiting the current session.\n");
            return KORVEX_RESOURCE_BUSY;
        case KORVEX_INSTANCE_FAILED:
            KorvexError("Unable to perform the requested operation");
            return KORVEX_SYNTAX_ERROR;
    }
    if (argc <= 1) {
        PrintBanner(true, false);
        return KORVEX_SUCCESS;
    }

    KorvexExecutionContext* context = nullptr;
    // On failure no context was handed out, so there is nothing to free on this return.
    if (int status = KorvexGetExecutionContext(&context, argc, argv, interfaceId); status != 0) return status;
    context->authority = *authority;
    context->sessionId = authority->sessionId;

    int status;
    // A failed connection shows up as a null handle in an otherwise valid context, so this path
    // still runs on to the free below.
    if (context->handle == nullptr) {
        KorvexError("Unable to perform operation.  Please make sure KIV controller and \nappropriate IPMI drivers "
                    "are installed.");
        status = KORVEX_FAILURE;
    } else {
        // Must precede Dispatch, because handlers use this handle for their object access.
        context->clientInterface->setAuthContext(context->handle, authority);
        status = Dispatch(context, argc, argv);
    }
    KorvexFreeExecutionContext(context);
    return status;
}

// Writes *out only on success, and the caller then owns the context and must pass it to
// KorvexFreeExecutionContext. Until the release, the unique_ptr frees it on each early return. A
// null handle still counts as success here.
int KorvexGetExecutionContext(KorvexExecutionContext** out, int /*argc*/, char** /*argv*/, uint32_t interfaceId)
{
    if (out == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    std::unique_ptr<KorvexExecutionContext> context = TryMakeUnique<KorvexExecutionContext>();
    if (!context) {
        TRACE_ASSERT_FAILED();
        return KORVEX_CONTEXT_NO_MEMORY;
    }
    context->interfaceId = interfaceId;
    KorvexSetOutputContext(interfaceId);
    context->clientInterface = korvexLocalBinding.getClientInterface();
    if (context->clientInterface == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    // Connect's own status is not looked at: no handle is the failure.
    ObjMgrHandle* handle = nullptr;
    context->clientInterface->connect(&handle);
    context->handle = handle;
    *out = context.release();
    return KORVEX_SUCCESS;
}

// Takes ownership: the handle is disconnected first, then owned deletes the context on return. A
// null context or null handle is accepted, and the result is 1 in every case.
int KorvexFreeExecutionContext(KorvexExecutionContext* context)
{
    std::unique_ptr<KorvexExecutionContext> owned(context);
    if (owned && owned->clientInterface != nullptr && owned->handle != nullptr) {
        owned->clientInterface->disconnect(owned->handle);
    }
    return 1;
}

// Type 1 needs the KORVEX_SUPPORT_MODULAR bit, whatever else is set. Other types refuse only a
// mask that is exactly that bit, so a mask with it and further bits is allowed on both.
bool KorvexKivTypeAllows(uint32_t supportMask, uint32_t kivType)
{
    if (kivType == 1) return (supportMask & KORVEX_SUPPORT_MODULAR) != 0;
    return supportMask != KORVEX_SUPPORT_MODULAR;
}

// The controller type counts on the local interface alone; elsewhere one shared bit is enough. A
// mask of 0 fails the first test for any interface.
bool KorvexRowSupported(const KorvexCommandEntry& row, uint32_t interfaceId)
{
    if ((row.supportMask & interfaceId) == 0) return false;
    if (interfaceId != KORVEX_INTERFACE_LOCAL) return true;
    return KorvexKivTypeAllows(row.supportMask, korvexLocalBinding.getKivType());
}

int KorvexLayerStatusExit(uint32_t status) { return status == 0 ? KORVEX_SUCCESS : KORVEX_FAILURE; }

// Lets the listed exit codes through unchanged. Another number, such as a lower layer's status
// returned by a handler, is logged and reduced to KORVEX_SUCCESS or KORVEX_FAILURE. A new exit
// code must be added to the list or it ends as KORVEX_FAILURE.
int KorvexExitCodeOf(int status)
{
    switch (status) {
    case KORVEX_SUCCESS: case KORVEX_FAILURE: case KORVEX_SYNTAX_ERROR: case KORVEX_CONTEXT_NO_MEMORY:
    case KORVEX_INVALID_GROUP: case KORVEX_INVALID_OBJECT: case KORVEX_INDEX_NOT_ALLOWED: case KORVEX_NO_MEMORY:
    case KORVEX_NOT_FOUND: case KORVEX_INSUFFICIENT_PRIVILEGES: case KORVEX_NOT_SUPPORTED:
    case KORVEX_REFUSED_BY_SETTINGS: case KORVEX_NO_FREE_INDEX: case KORVEX_DUPLICATE_VALUE:
    case KORVEX_POWER_TIMEOUT: case KORVEX_NO_LOCAL_CONFIG: case KORVEX_BAD_CONFIG_FILE: case KORVEX_RESOURCE_BUSY:
    case KORVEX_NOT_MINE: case KORVEX_NOT_REMOTE: case KORVEX_FILE_NOT_FOUND: case KORVEX_COREDUMP_NO_MEMORY:
    case KORVEX_ALREADY_REPORTED:
        return status;
    default:
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: status %d is no exit code\n", TRACE_FILE, __LINE__, status);
        return KorvexLayerStatusExit(static_cast<uint32_t>(status));
    }
}

// Keeps the pointer, not a copy, so the object must outlive its use by the BMC probe. Null returns
// the probe to the context's own authority.
int KorvexSetAuthContext(const AuthContext* authority)
{
    pAuthContext = authority;
    return 0;
}

int KorvexDefaultCommand(KorvexExecutionContext* /*context*/, int /*argc*/, char** /*argv*/)
{
    KorvexPrint("Subcommand not implemented yet!");
    return 0;
}

int KorvexCheckBMCConnectivity(KorvexExecutionContext* context)
{
    if (context == nullptr || context->clientInterface == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    // With the marker file present the probe is skipped and counts as a success.
    if (OSFileExists(korvexLocalBinding.standaloneMarker)) return KORVEX_SUCCESS;

    // The probe reads with the authority of the command line unless a host
    // set one: the object layer refuses a null one.
    const AuthContext* authority = pAuthContext != nullptr ? pAuthContext : &context->authority;
    context->clientInterface->setAuthContext(context->handle, authority);
    // Only the status of the read matters; the power state itself is not looked at.
    char power[32] = {};
    CIM_STATUS status =
        context->clientInterface->getProperty(context->handle, "OEM_QARN_System", "PowerStatus", sizeof power, power);
    if (status == CIM_OK) return KORVEX_SUCCESS;
    // A refused read says nothing about the BMC, so it gets the privilege message instead of the
    // BMC note.
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivilegeError);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    KorvexPrint("%s", kBmcNote);
    return KORVEX_FAILURE;
}
