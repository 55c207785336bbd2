// sslcertdownload through the middleware: the firmware puts the certificate
// in its file channel, from where it is written to the local file.
#include <string>

#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

using namespace kcspt;

// Fetches a certificate in two steps: a command makes the firmware provide it, then ReceiveFile
// reads it and SaveDownload writes it to the user's path. The order matters, since the file is
// read only after the firmware has answered without an error. The local file is not touched until
// the data has arrived.
int KcsPtSslcertdownload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<file>", "file to download to");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (type->count == 0) {
        return Refuse("Subcommand requires certificate type to be specified (-t)");
    }
    if (file->count == 0) {
        return Refuse("Invalid syntax. Both -f and -t must be specified.");
    }
    // The type goes out as a number that must fit a byte; which types exist is left to the
    // firmware.
    if (!FitsByte(type->ival[0])) {
        return Refuse(kSyntax);
    }
    Command command;
    command.Word("sslcertdownload -f sslcertfile -t").Number(type->ival[0]);
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    if (reply.HasError()) {
        return FileReply(reply, nullptr);
    }
    // Owns the received bytes until the function returns; SaveDownload is only lent the pointer.
    std::unique_ptr<uint8_t[]> data;
    if (int received = ReceiveFile(kCertificateFile, data); received != KORVEX_SUCCESS) {
        return received;
    }
    if (int saved = SaveDownload(file->sval[0], data.get(), kFileLimit,
                                 "Unable to open specified certificate file for writing",
                                 "Unable to write to specified file");
        saved != KORVEX_SUCCESS) {
        return saved;
    }
    if (!reply.Empty()) {
        KorvexPrint("%s", reply.text());
    }
    return KORVEX_SUCCESS;
}
