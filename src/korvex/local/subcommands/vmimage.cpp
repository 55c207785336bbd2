// vmimage: connects or disconnects the Kiv's image server. No command row
// reaches it; the provider answers that the image server is not available
// here.
#include <cstring>

#include "argtable_scope.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"
#include "vmcommands.h"

namespace {

constexpr const char* kNoAction = "Either 'connect' or 'disconnect' must be specified.";
constexpr uint32_t kNotConnected = 5;
constexpr uint32_t kAlreadyConnected = 6;

}  // namespace

// The action word selects a method name, and both actions then share one invocation and one set of
// result tests. Connecting has an extra precondition, read from the Kiv before the method is
// chosen.
int KorvexVmimage(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // With neither a short nor a long name, argtable takes this as a positional word, and arg_str1
    // makes it mandatory.
    arg_str* action = arg_str1(nullptr, nullptr, "connect|disconnect", "image server action");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(action, end);
    // The table is tested before parsing, because its entries may be missing if building it
    // failed.
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // A bare "vmimage" stops at the first test and is never parsed. The last test makes sure
    // sval[0] was filled before it is compared.
    if (argc == 1 || table.Parse(argc, argv) > 0 || action->count != 1) {
        KorvexError("%s", kNoAction);
        return KORVEX_SYNTAX_ERROR;
    }
    const char* method = nullptr;
    // Only connect asks for the attachment state; disconnect goes straight to its method. The
    // comparison is exact, so "Connect" is refused like any unknown word.
    if (std::strcmp(action->sval[0], "connect") == 0) {
        char attached[32] = {};
        CIM_STATUS status = context->clientInterface->getProperty(context->handle, KORVEX_VIRTMED_CLASS, "Attached",
                                                                  sizeof attached, attached);
        if (status != CIM_OK) {
            KorvexError("Unable to determine current state of Virtual Media USB interface.");
            return KORVEX_INSUFFICIENT_PRIVILEGES;
        }
        // Only the text "1" blocks the connection; any other value lets it go on.
        if (std::strcmp(attached, "1") == 0) {
            KorvexError("Virtual Media services is currently attached to the USB interface.\nIt must be detached "
                        "before the image server can be connected.");
            return KORVEX_FAILURE;
        }
        method = "ConnectImageServer";
    } else if (std::strcmp(action->sval[0], "disconnect") == 0) {
        method = "DisconnectImageServer";
    } else {
        KorvexError("%s", kNoAction);
        return KORVEX_SYNTAX_ERROR;
    }
    uint32_t status = 0;
    CIM_STATUS cim = KorvexInvoke(context, KORVEX_VIRTMED_CLASS, method, nullptr, 0, nullptr, &status);
    if (cim == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (cim != CIM_OK) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(cim));
        return KORVEX_FAILURE;
    }
    // The method name doubles as the record of which action was chosen, so a renamed method must
    // be changed here as well.
    const bool connecting = std::strcmp(method, "ConnectImageServer") == 0;
    // Each special status counts for one direction only. A 5 after disconnect means that nothing
    // was connected, while a 5 after connect falls through to the general refusal below; 6 works
    // the other way round.
    if (!connecting && status == kNotConnected) {
        KorvexError("The Virtual Media image server is not currently connected.");
        return KORVEX_FAILURE;
    }
    if (connecting && status == kAlreadyConnected) {
        KorvexError("The Virtual Media image server is already connected.");
        return KORVEX_FAILURE;
    }
    // This has to stay behind the two special cases, since it catches every other non-zero status.
    if (status != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("Virtual Media image server operation successful");
    return KORVEX_SUCCESS;
}

int KorvexVmimageHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("vmimage -- %s", "connect or disconnect image server connections");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex vmimage [connect | disconnect]\n");
    KorvexPrint("connect    : connect to the virtual media image server");
    KorvexPrint("disconnect : disconnect from the virtual media image server\n");
    return 0;
}
