// sshpkauth through the middleware (no table row reaches it: the
// pass-through table runs the local handler). The key file travels first;
// then the user's own command line goes, each word as one word.
#include <string_view>

#include "argtable_scope.h"
#include "kcspt.h"
#include "output.h"
#include "tracelog.h"

using namespace kcspt;

int KcsPtPKSSHAuthKeyFileUpload(KorvexExecutionContext* /*context*/, int argc, char** argv)
{
    arg_lit* view = arg_lit0("v", nullptr, "view the keys");
    arg_lit* remove = arg_lit0("d", nullptr, "delete the keys");
    arg_str* index = arg_str0("i", nullptr, "<index>", "user index");
    arg_str* key = arg_str0("k", nullptr, "<keyindex>", "key index");
    arg_str* privilege = arg_str0("p", nullptr, "<privilege>", "privilege");
    arg_str* text = arg_str0("t", nullptr, "<text>", "key text");
    arg_str* file = arg_str0("f", nullptr, "<file>", "key file to upload");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(view, remove, index, key, privilege, text, file, end);
    if (int refused = Open(argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    // Option values stay values: none may read as an option on the Kiv.
    for (const arg_str* value : {index, key, privilege, text, file}) {
        if (value->count > 0 && !PlainWord(value->sval[0])) return Refuse(kSyntax);
    }
    Command command;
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
    if (file->count > 0) {
        if (int sent = UploadFile(file->sval[0], kSshKeyFile, kSshKeyLimit, "SSH PK auth key file is too big.");
            sent != KORVEX_SUCCESS) {
            return sent;
        }
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    KorvexPrint("%s", reply.text());
    return reply.HasError() ? KORVEX_FAILURE : KORVEX_SUCCESS;
}
