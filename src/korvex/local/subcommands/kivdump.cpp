// kivdump: the Kiv's diagnostic displays strung together under headings:
// the system report, the core dump, the network statistics, the process
// list and the firmware build log.
#include <algorithm>
#include <memory>
#include <new>

#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

const char KORVEX_KIVDUMP_DESCRIPTION[] = "display KIV diagnostic information";

namespace {

constexpr uint32_t kDumpBufferSize = 32768;

struct DumpMethod {
    const char* method;
    const char* operation;   // in the failure trace
    const char* emptyText;
};

constexpr DumpMethod kProcessInfo{"GetProcessInfo", "GetProcessInfo", "No process information is currently available."};
constexpr DumpMethod kBuildLog{"GetBuildLog", "GetBuildLog", "No build information is currently available."};

// One text method of the Kiv into the dump buffer. KORVEX_SUCCESS unless
// the call was refused for privileges (9), which ends the dump.
int ShowMethodText(KorvexExecutionContext* context, const DumpMethod& m, char* buffer)
{
    std::fill(buffer, buffer + kDumpBufferSize, '\0');
    // Preset: after a failed call the word is not the Kiv's answer.
    uint32_t methodStatus = 0;
    CIM_STATUS status =
        KorvexInvoke(context, KORVEX_KIV_CLASS, m.method, nullptr, kDumpBufferSize, buffer, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        // Only the failure is shown: the method status was not written.
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed for %s operation, status = %d\n",
                        TRACE_FILE, __LINE__, m.operation, static_cast<int>(status));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SUCCESS;
    }
    if (methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SUCCESS;
    }
    buffer[kDumpBufferSize - 1] = '\0';
    KorvexPrint("%s", buffer[0] != '\0' ? buffer : m.emptyText);
    return KORVEX_SUCCESS;
}

// A subcommand of its own, run as with no options.
int RunPlain(KorvexExecutionContext* context, KorvexHandler handler, const char* word)
{
    char name[32] = {};
    for (size_t k = 0; word[k] != '\0' && k + 1 < sizeof name; ++k) {
        name[k] = word[k];
    }
    char* argv[] = {name, nullptr};
    return handler(context, 1, argv);
}

}  // namespace

int KorvexKivdumpDisplayHeader(const char* title)
{
    if (title == nullptr) {
        return 0;
    }
    KorvexPrintRule('=');
    KorvexPrint(" %s", title);
    KorvexPrintRule('=');
    return 0;
}

int KorvexKivdump(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kDumpBufferSize]());
    if (buffer == nullptr) {
        KorvexError("%s", KORVEX_MSG_NO_MEMORY);
        return KORVEX_NO_MEMORY;
    }
    KorvexKivdumpDisplayHeader("General System/KIV Information");
    (void)RunPlain(context, KorvexGetsysinfo, "getsysinfo");
    KorvexPrint("%s", "");

    KorvexKivdumpDisplayHeader("Coredump Information");
    (void)RunPlain(context, KorvexCoredump, "coredump");
    KorvexPrint("%s", "");

    KorvexKivdumpDisplayHeader("Network Interface Statistics");
    const int exitCode = RunPlain(context, KorvexNetstat, "netstat");
    KorvexPrint("%s", "");

    KorvexKivdumpDisplayHeader("Process Information");
    if (ShowMethodText(context, kProcessInfo, buffer.get()) != KORVEX_SUCCESS) {
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    KorvexPrint("%s", "");

    KorvexKivdumpDisplayHeader("KIV Firmware Build Log");
    if (ShowMethodText(context, kBuildLog, buffer.get()) != KORVEX_SUCCESS) {
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    KorvexPrint("%s", "");
    return exitCode;
}

int KorvexKivdumpHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("kivdump -- %s", KORVEX_KIVDUMP_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex kivdump\n");
    return 0;
}
