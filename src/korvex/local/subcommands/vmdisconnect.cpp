// vmdisconnect: drops every virtual-media connection of the Kiv. The
// disconnect is sent once.
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"
#include "vmcommands.h"

namespace {

constexpr uint32_t kNothingConnected = 5;

}  // namespace

// Neither input nor an output buffer is passed to DisconnectDevices; the whole answer is the
// number in status. That number is looked at only after cim has shown that the invocation worked.
int KorvexVmdisconnect(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // Only the name itself is accepted, so argc must not exceed 1; an extra word is refused before
    // any connection is touched.
    if (argc > 1) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    uint32_t status = 0;
    CIM_STATUS cim = KorvexInvoke(context, KORVEX_VIRTMED_CLASS, "DisconnectDevices", nullptr, 0, nullptr, &status);
    if (cim == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // status is traced beside cim here but does not affect the result. It starts at 0, so a 0 in
    // the trace does not prove that the method ran.
    if (cim != CIM_OK) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, status = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(cim), static_cast<int>(status));
        return KORVEX_FAILURE;
    }
    // Status 5 is picked out before the general test, which would otherwise report it as a failed
    // disconnect. Having nothing to disconnect still returns failure, so a script sees a non-zero
    // code.
    if (status == kNothingConnected) {
        KorvexError("No Virtual Media devices are currently connected.");
        return KORVEX_FAILURE;
    }
    if (status != 0) {
        KorvexError("Unable to disconnect Virtual Media devices.");
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: status = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        return KORVEX_FAILURE;
    }
    KorvexPrint("Virtual Media disconnect operation successful");
    return KORVEX_SUCCESS;
}

int KorvexVmdisconnectHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("vmdisconnect -- %s", "disconnect Virtual Media connections");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex vmdisconnect\n");
    return 0;
}
