// coredump: prints the Kiv's last core dump.
#include <memory>
#include <new>

#include "kivmethod.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {
// Has the Kiv write its dump as text into a 64 KB heap buffer lent to the GetCoredump method, then
// prints that buffer in one go. An absent dump is an ordinary result with a success exit, while a
// failed call or any other method status is an error.
constexpr uint32_t kDumpSize = 65536;
constexpr uint32_t kNoDump = 5;
}  // namespace

int KorvexCoredump(KorvexExecutionContext* context, int argc, char** argv)
{
    (void)argv;
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    // The trailing parentheses zero the buffer, so one the method leaves untouched reads as an
    // empty string below. The nothrow form yields null instead of an exception, which gives the
    // command its own exit code.
    std::unique_ptr<char[]> dump(new (std::nothrow) char[kDumpSize]());
    if (dump == nullptr) {
        KorvexError("%s", KORVEX_MSG_NO_MEMORY);
        return KORVEX_COREDUMP_NO_MEMORY;
    }
    // The buffer travels as the method's memory; the list carries its length.
    char input[32] = {};
    StrFormatBounded(input, sizeof input, "Length=%u", kDumpSize);
    const ObjMgrMethodMemory memory{dump.get(), kDumpSize};
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "GetCoredump", input, 0, nullptr, &methodStatus,
                                     &memory);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: InvokeMethod failed for coredump operation, cimstatus = %d, status = %u\n",
                        TRACE_FILE, __LINE__, static_cast<int>(status), methodStatus);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    // Ends the text even when the dump fills all 65536 bytes; the last byte is given up for it.
    dump[kDumpSize - 1] = '\0';
    // This test must come before the general one, because status 5 is nonzero too and would be
    // reported as a failure.
    if ((methodStatus == 0 && dump[0] == '\0') || methodStatus == kNoDump) {
        KorvexPrint("There is no coredump currently available.");
        return KORVEX_SUCCESS;
    }
    if (methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", dump.get());
    return KORVEX_SUCCESS;
}

int KorvexCoredumpHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("coredump -- %s", "display the last KIV coredump");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex coredump\n");
    return 0;
}
