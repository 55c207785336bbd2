// testkmsconnectivity through the middleware (no table row reaches it).
#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "tracelog.h"

using namespace kcspt;

// Checks that -p was given and then forwards the user's own command line, rebuilt by Join, instead
// of composing a new one. The value of -p is not range-checked here. The firmware's answer is
// printed whether the test passed or failed, and only the exit code tells the two apart.
int KcsPtTestKmsConnectivity(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_int* profile = arg_int0("p", nullptr, "<userprofile>", "key-management profile to test");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(profile, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (profile->count == 0) {
        return Refuse(kSyntax);
    }
    Command command;
    // Refused and Fits are both asked before sending, so a rejected or overlong line never goes
    // out.
    Join(command, argc, argv);
    if (command.Refused()) {
        return Refuse(kSyntax);
    }
    if (!command.Fits()) {
        return TooLong();
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    KorvexPrintProgress("Test connectivity is in progress. Please wait...");
    const uint32_t status = Send(command, reply);
    KorvexClearProgressLine();
    if (status != 0) {
        return ReportStatus(status);
    }
    KorvexPrint("%s", reply.text());
    return reply.HasError() ? KORVEX_FAILURE : KORVEX_SUCCESS;
}
