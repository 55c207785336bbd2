// getteaminfo: the NIC teaming display. It has a handler and a help
// printer but no command-table row, so no command line reaches it.
#include <memory>
#include <new>

#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

constexpr uint32_t kTeamInfoSize = 16384;
constexpr uint32_t kMethodUnavailable = 5;

}  // namespace

// The call can fail on two levels: status says whether the method could be invoked, methodStatus
// what the method itself answered. They are judged in that order, and the text is printed only
// when both are clean.
int KorvexGetteaminfo(KorvexExecutionContext* context, int argc, char** argv)
{
    (void)argv;
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc > 1) {
        KorvexError("Invalid syntax. The specified subcommand does not require any options.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The trailing () zeroes the buffer, so a method that writes nothing leaves an empty string,
    // which the test further down relies on. With std::nothrow a failed allocation gives null and
    // the "no memory" return instead of an exception.
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTeamInfoSize]());
    if (text == nullptr) {
        KorvexError("Unable to allocate memory needed to perform operation.");
        return KORVEX_NO_MEMORY;
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, "OEM_QARN_NIC", "GetTeamingInfo",
                                                               nullptr, kTeamInfoSize, text.get(), &methodStatus,
                                                               nullptr);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed, status = %d\n", TRACE_FILE,
                        __LINE__, static_cast<int>(status));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    text[kTeamInfoSize - 1] = '\0';   // whatever the method left, the text ends here
    // This has to come before the general non-zero test, because 5 would otherwise end as a
    // failure. Status 5, or an empty text under any method status, counts as a normal answer and
    // returns success.
    if (methodStatus == kMethodUnavailable || text[0] == '\0') {
        KorvexPrint("NIC teaming info is not currently available.");
        return KORVEX_SUCCESS;
    }
    if (methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    // The text goes through "%s", so a percent sign in it is printed as it is and not read as a
    // format.
    KorvexPrint("%s", text.get());
    return KORVEX_SUCCESS;
}

int KorvexGetteaminfoHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getteaminfo -- %s", "display NIC teaming information");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getteaminfo\n");
    return 0;
}
