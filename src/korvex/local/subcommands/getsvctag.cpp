// getsvctag: prints the server's service tag.
#include <cstring>

#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

// Reads one text property of the system class through the context's client interface and prints
// it, refusing a null context or extra arguments before the interface is touched.
const char KORVEX_GETSVCTAG_DESCRIPTION[] = "display service tag information";

namespace {
constexpr uint16_t kTagSize = 64;
constexpr const char* kServiceTag = "ServiceTag";
}  // namespace

int KorvexGetsvctag(KorvexExecutionContext* context, int argc, char** /*argv*/)
{
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    char tag[kTagSize] = {};
    CIM_STATUS status =
        context->clientInterface->getProperty(context->handle, KORVEX_SYSTEM_CLASS, kServiceTag, sizeof tag, tag);
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, KORVEX_SYSTEM_CLASS, kServiceTag, static_cast<int>(status));
        return KORVEX_FAILURE;
    }
    // An answer that fills all 64 bytes would leave no terminator, so the last byte is given up
    // and at most 63 characters reach the %s below.
    tag[sizeof tag - 1] = '\0';
    // An empty tag is a valid answer: it gets its own message and the exit code stays success,
    // unlike a failed read.
    if (tag[0] == '\0') {
        KorvexPrint("The service tag is not currently populated.");
    } else {
        KorvexPrint("%s", tag);
    }
    return KORVEX_SUCCESS;
}

int KorvexGetsvctagHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getsvctag -- %s", KORVEX_GETSVCTAG_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getsvctag\n");
    return 0;
}
