// sslcsrgen through the middleware: the firmware generates the CSR, tells
// its status, and hands the CSR over through its file channel.
#include <string>

#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

// "korvex sslcsrgen" with the option, and -t when it was given.
void CsrCommand(Command& command, Fixed option, const arg_int* type)
{
    // The option may hold more than one word, as "-f csrfile" does. Its type is Fixed, and the
    // three callers pass literals, so user text enters the command only as the number after -t.
    command.Word("sslcsrgen").Word(option);
    if (type->count > 0) command.Word("-t").Number(type->ival[0]);
}

}  // namespace

int KcsPtSslcsrgen(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_lit* generate = arg_lit0("g", nullptr, "generate a new CSR");
    arg_str* file = arg_str0("f", nullptr, "<file>", "file to download the CSR to");
    arg_lit* status = arg_lit0("s", nullptr, "status of the CSR generation");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of CSR");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(generate, file, status, type, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    const bool g = generate->count > 0, f = file->count > 0, s = status->count > 0;
    // At least one action is needed, and -s must stand alone, while -g and -f may be combined. So
    // "-g -f out.csr" passes, and "-s -g" or a lone "-t 1" is refused.
    if ((!g && !f && !s) || (s && (g || f)) || (type->count > 0 && !FitsByte(type->ival[0]))) {
        return Refuse(kSyntax);
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }

    if (s) {
        Command command;
        CsrCommand(command, "-s", type);
        if (uint32_t rc = Send(command, reply); rc != 0) {
            return ReportStatus(rc);
        }
        // An empty status answer is handed to FileReply just like an error, because there would be
        // nothing to print.
        if (reply.HasError() || reply.Empty()) {
            return FileReply(reply, nullptr);
        }
        KorvexPrint("%s", reply.text());
        return KORVEX_SUCCESS;
    }

    if (g) {
        Command command;
        CsrCommand(command, "-g", type);
        KorvexPrintProgress("Generating CSR. Please wait...");
        const uint32_t rc = Send(command, reply);
        // Cleared before the status is looked at, so that an error message does not land on the
        // progress line.
        KorvexClearProgressLine();
        if (rc != 0) {
            return ReportStatus(rc);
        }
        if (reply.HasError()) {
            return FileReply(reply, nullptr);
        }
        // Without -f the work ends here. With it, the firmware's answer to -g is not printed, and
        // the download below follows.
        if (!f) {
            if (!reply.Empty()) KorvexPrint("%s", reply.text());
            return KORVEX_SUCCESS;
        }
    }

    // Reached with -f alone or after a successful -g with -f. Both other paths have returned, so
    // file->sval[0] is known to be set.
    Command command;
    CsrCommand(command, "-f csrfile", type);
    if (uint32_t rc = Send(command, reply); rc != 0) {
        return ReportStatus(rc);
    }
    if (reply.HasError()) {
        return FileReply(reply, nullptr);
    }
    std::unique_ptr<uint8_t[]> data;
    // The CSR is fetched only after the firmware has answered -f without an error, and the local
    // file is opened only after that.
    if (int received = ReceiveFile(kCsrFile, data); received != KORVEX_SUCCESS) {
        return received;
    }
    if (int saved = SaveDownload(file->sval[0], data.get(), kFileLimit, "Unable to open file for writing.",
                                 "Unable to write to specified file");
        saved != KORVEX_SUCCESS) {
        return saved;
    }
    // One message covers both ways here: g tells whether this run also generated the CSR.
    KorvexPrint("%s", g ? "CSR generated and downloaded from KIV successfully"
                        : "CSR file downloaded from KIV successfully");
    return KORVEX_SUCCESS;
}
