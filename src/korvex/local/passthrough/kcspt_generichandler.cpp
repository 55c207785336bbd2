// The rows that the firmware runs itself: the whole command line goes to
// the middleware as typed and its answer is printed. Their help printers
// ask the middleware for its own help text.
#include <cstring>

#include "kcspt.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

enum class VersionTest { kOn, kOff };

// The firmware's answer to a command it ran (or refused).
int Answer(uint32_t status, const Reply& reply, VersionTest test)
{
    if (status != 0) {
        return ReportStatus(status);
    }
    if (test == VersionTest::kOn && strstr(reply.text(), "Invalid subcommand specified") != nullptr) {
        KorvexError("The current firmware version does not support this sub command.\n For more information, see "
                    "the KORVEX Command Line Reference Guide");
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", reply.text());
    // A refusal of the firmware is printed as it came and is a failure.
    return reply.HasError() ? KORVEX_FAILURE : KORVEX_SUCCESS;
}

int Run(const Command& command, VersionTest test)
{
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
    return Answer(Send(command, reply), reply, test);
}

int Help(const char* word, VersionTest test)
{
    Command command;
    command.Word("help").Arg(word != nullptr ? word : "");
    return Run(command, test);
}

}  // namespace

int KcsPtGenericHandler(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    if (argv == nullptr || argc < 1) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    Command command;
    Join(command, argc, argv);
    return Run(command, VersionTest::kOn);
}

int KcsPtGenHandler(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    if (argv == nullptr || argc < 1) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    Command command;
    Join(command, argc, argv);
    if (command.Refused()) {
        return Refuse(kSyntax);
    }
    if (!command.Fits()) {
        return TooLong();
    }
    KorvexPrint("%s", command.text().c_str());
    return KORVEX_SUCCESS;
}

int KcsPtGenericHelpHandler(const char* word) { return Help(word, VersionTest::kOn); }

// The help wrappers, one subcommand word each.
#define KCSPT_HELP(name, word) \
    int name(KorvexExecutionContext* /*context*/) { return KcsPtGenericHelpHandler(word); }

KCSPT_HELP(KcsPtGetLedHelp, "getled")
KCSPT_HELP(KcsPtSetLedHelp, "setled")
KCSPT_HELP(KcsPtGetVersionHelp, "getversion")
KCSPT_HELP(KcsPtGetZelVersionHelp, "getzelversion")
KCSPT_HELP(KcsPtGenSslEncrStrenghtHelp, "sslencryptionstrength")
KCSPT_HELP(KcsPtSslKeyUploadHelp, "sslkeyupload")
KCSPT_HELP(KcsPtSslResetCfgHelp, "sslresetcfg")
KCSPT_HELP(KcsPtTestKmsConnectivityHelp, "testkmsconnectivity")
KCSPT_HELP(KcsPtGenSelfSignedCertHelp, "kmcselfsignedcertgen")
KCSPT_HELP(KcsPtSslCertViewHelp, "sslcertview")
KCSPT_HELP(KcsPtSslCertUploadHelp, "sslcertupload")

int KcsPtSslcsrgenHelp(KorvexExecutionContext* /*context*/) { return Help("sslcsrgen", VersionTest::kOff); }

int KcsPtSslcertdownloadHelp(KorvexExecutionContext* /*context*/)
{
    return Help("sslcertdownload", VersionTest::kOff);
}
