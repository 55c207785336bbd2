// krbkeytabupload through the middleware (no table row reaches it: the
// pass-through table runs the local handler).
#include "argtable_scope.h"
#include "kcspt.h"
#include "tracelog.h"

using namespace kcspt;

// Sends a keytab file to the KIV and then has the firmware take it in. The command names the file
// by a fixed name, so the user's local path never becomes part of the command line. The reply
// buffer is allocated before the upload, so running out of memory there leaves nothing sent.
int KcsPtKrbkeytabupload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<file>", "keytab file to upload");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (file->count == 0) {
        return Refuse("Invalid syntax. -f must be specified.");
    }
    Command command;
    command.Word("krbkeytabupload -f krbkeytabfile");
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    // The file must go first, because the command only refers to it; a failed upload means the
    // command is not sent.
    if (int sent = UploadFile(file->sval[0], kKeytabFile, kFileLimit, "kerberos keytab file is too big.");
        sent != KORVEX_SUCCESS) {
        return sent;
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    return FileReply(reply, "Kerberos Keytab successfully uploaded to the KIV.");
}
