// The local and POST virtual-KVM switches: a method of the console
// redirection class each, with "0" (enable) or "1" (disable). No command
// row reaches them.
#include <cstring>

#include "kivmethod.h"
#include "oslib.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"
#include "vmcommands.h"

namespace {

// Turns one command-line digit into a method call on the console redirection class. Both entry
// points hand Switch a method name and a success text; it pauses, checks the arguments, invokes
// the method and maps the outcome to an exit code. Two levels of failure are kept apart: the CIM
// status tells whether the call itself went through, the method status what the method answered.
// The help functions share SwitchHelp in the same way.
constexpr uint32_t kSettleMs = 500;

int Switch(KorvexExecutionContext* context, int argc, char** argv, const char* method, const char* doneText)
{
    OSSleep(kSettleMs);
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc != 2 || argv == nullptr) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    // The whole string is compared, so "01" or an empty argument is refused. After this test the
    // first character is the complete value.
    if (std::strcmp(argv[1], "0") != 0 && std::strcmp(argv[1], "1") != 0) {
        KorvexError("Invalid index value. Only index values %d - %d are permitted.", 0, 1);
        return KORVEX_SYNTAX_ERROR;
    }
    const char input[2] = {argv[1][0], '\0'};
    uint32_t status = 0;
    CIM_STATUS cim = KorvexInvoke(context, KORVEX_CONSRED_CLASS, method, input, 1, nullptr, &status);
    // Denied access is picked out before the general test, which would otherwise report it as a
    // plain refusal.
    if (cim == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (cim != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed, status = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(cim));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    // The method status is looked at only once the call has succeeded; any value but 0 is a
    // refusal.
    if (status != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: status = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", doneText);
    return KORVEX_SUCCESS;
}

void SwitchHelp(const char* name, const char* description)
{
    KorvexPrint("%s -- %s", name, description);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex %s  0/1", name);
    KorvexPrint("\n0 : Enable");
    KorvexPrint("\n1 : Disable");
}

}  // namespace

int KivLocalConRedirDisable(KorvexExecutionContext* context, int argc, char** argv)
{
    return Switch(context, argc, argv, "Local_vKVM_disable", "\nLocal console redirection status modified successfully");
}

int KivPostConRedirDisable(KorvexExecutionContext* context, int argc, char** argv)
{
    return Switch(context, argc, argv, "Post_vKVM_disable", "\nPost console redirection status modified successfully");
}

int KorvexLocalConRedirDisableHelp(KorvexExecutionContext* /*context*/)
{
    SwitchHelp("localConRedirDisable", "disable the Virtual Console from a local Console");
    return 0;
}

int KorvexVkvmConRePostDisHelp(KorvexExecutionContext* /*context*/)
{
    SwitchHelp("postConRedirDisable", "perform POST Virtual Console disable from local system");
    return 0;
}
