// getkivtime: prints the Kiv's clock, as a date or as YYYYMMDDHHMMSS.
#include "argtable_scope.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {
// Size in bytes of the reply buffer, terminator included, so the time text can hold at most 254
// characters.
constexpr uint32_t kTimeSize = 255;
}  // namespace

// Parses the options, sends one request through KorvexInvoke and prints the reply as it came; the
// choice of layout travels in the request and no reformatting is done here. Each refusal returns
// before the call, so a bad option never causes one.
int KorvexGetkivtime(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* utc = arg_lit0("u", nullptr, "display time in UTC");
    arg_lit* digits = arg_lit0("d", nullptr, "display time in YYYYMMDDHHMMSS format");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(utc, digits, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    // -u is declared above so that the parser accepts it and the user gets this specific message
    // in place of the general syntax error.
    if (utc->count > 0) {
        KorvexError("The -u option is not supported on the current KIV configuration.");
        return KORVEX_SYNTAX_ERROR;
    }
    char text[kTimeSize] = {};
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "GetKivTime",
                                     digits->count > 0 ? "Format=YYYYMMDDHHMMSS" : nullptr, sizeof text, text,
                                     &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // Two results have to be good: status tells how the call went, methodStatus what the method
    // answered. CIM_OK with a methodStatus of 1 still ends here, and no text is printed.
    if (status != CIM_OK || methodStatus != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: InvokeMethod failed for GetKivTime operation, status = %u, kivstatus = %u\n",
                        TRACE_FILE, __LINE__, status, methodStatus);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    // Forces an end on the text, so that the %s below cannot run past the array even if the reply
    // filled all 255 bytes.
    text[sizeof text - 1] = '\0';
    KorvexPrint("%s", text);
    return KORVEX_SUCCESS;
}

// Lists -d but not -u, in step with the handler, which refuses -u.
int KorvexGetkivtimeHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("%s", "");
    KorvexPrint("getkivtime -- %s", "display the current KIV time");
    KorvexPrint("\nUsage:\n");
    KorvexPrint(" korvex getkivtime");
    KorvexPrint(" korvex getkivtime -d");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    KorvexPrint("Valid Options:");
    KorvexPrint("%s", "");
    KorvexPrint(" -d : display time in YYYYMMDDHHMMSS format");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    KorvexPrint("Usage Examples:");
    KorvexPrint("%s", "");
    KorvexPrint("- Display KIV time in default format:\n");
    KorvexPrint("  korvex getkivtime\n");
    KorvexPrint("- Display KIV time in YYYYMMDDHHMMSS format:\n");
    KorvexPrint("  korvex getkivtime -d\n");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    return 0;
}
