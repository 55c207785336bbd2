// usercertupload through the middleware (no table row reaches it: the
// pass-through table runs the local handler).
#include <string>

#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "tracelog.h"

using namespace kcspt;

// Uploads a certificate for one user of the KIV. The options are checked one at a time, so that
// each missing or wrong value gets its own message, and the command is composed from the checked
// numbers. The file is sent next and the command last, since the command refers to the file by a
// fixed name.
int KcsPtUsercertupload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<file>", "certificate file to upload");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    arg_int* index = arg_int0("i", nullptr, "<index>", "index of the user");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, index, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (file->count == 0) {
        return Refuse("Invalid syntax. -f must be specified.");
    }
    if (type->count == 0) {
        return Refuse("Invalid syntax. Certificate type (-t) must be specified.");
    }
    // Only 1 and 2 are taken here, a narrower range than sslcertupload's 1 to 4, with the same
    // message text.
    if (type->ival[0] != 1 && type->ival[0] != 2) {
        return Refuse(kBadCertType);
    }
    if (index->count == 0) {
        return Refuse("Invalid syntax. User index (-i) must be specified.");
    }
    // Both ends are included: 1 and 16 pass, 0 and 17 are refused before anything is sent.
    if (index->ival[0] < 1 || index->ival[0] > 16) {
        return Refuse("Invalid index value. Only index values 1 - 16 are permitted.");
    }
    Command command;
    command.Word("usercertupload -f usercertfile -t")
        .Number(type->ival[0])
        .Word("-i")
        .Number(index->ival[0]);
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    if (int sent = UploadFile(file->sval[0], kCertificateFile, kFileLimit, "Certificate file is too big.");
        sent != KORVEX_SUCCESS) {
        return sent;
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    // Success shows the firmware's own words, so an empty answer is not printed but goes to
    // FileReply, as an error does.
    if (reply.HasError() || reply.Empty()) {
        return FileReply(reply, nullptr);
    }
    KorvexPrint("%s", reply.text());
    return KORVEX_SUCCESS;
}
