// sshpkauth ... -f FILE: uploads an SSH public key, then sends the user's
// own command line, which names the key's slot and privilege.
#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

int RemoteKorvexSshpkauth(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_lit* view = arg_lit0("v", nullptr, nullptr);
    arg_lit* del = arg_lit0("d", nullptr, nullptr);
    arg_str* index = arg_str0("i", nullptr, "index", nullptr);
    arg_str* keyIndex = arg_str0("k", nullptr, "keyindex", nullptr);
    arg_str* privilege = arg_str0("p", nullptr, "privilege", nullptr);
    arg_str* text = arg_str0("t", nullptr, "text", nullptr);
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(view, del, index, keyIndex, privilege, text, file, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "sshpkauth")) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 3) {
        TRACE_ASSERT_FAILED();
        KorvexError("Subcommand requires parameters");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0 || file->count == 0) return REMOTE_KORVEX_NOT_MINE;

    // The command that follows the upload is known now: a line that could
    // not be sent whole is refused before anything goes to the Kiv.
    auto joined = TryMakeBuffer(REMOTE_COMMAND_BUFFER_SIZE);
    auto command = TryMakeBuffer(REMOTE_COMMAND_BUFFER_SIZE + 8);
    if (!joined || !command) {
        KorvexError("Failed to allocate memory");
        return REMOTE_KORVEX_NOT_MINE;
    }
    // The front end has refused words the Kiv would split before any handler
    // runs, so a join that fails here is a line too long.
    if (RemoteKorvexJoinWords(argc, argv, joined.get(), REMOTE_COMMAND_BUFFER_SIZE) != REMOTE_JOIN_OK ||
        !StrFormatBounded(command.get(), REMOTE_COMMAND_BUFFER_SIZE + 8, "korvex %s", joined.get()) ||
        !xmlHttpCommandFits(command.get())) {
        KorvexError("Command line too long");
        return 1;
    }
    const RemoteUpload upload{file->sval[0], 1024, "SSH PK auth key file is too big.", "KIVPKSSHAUTHKEY1",
                              "Unable to transfer SSH PK Auth key file to the KIV.", nullptr, 21, 1};
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    return RemoteKorvexInstall(*context, command.get(),
                               "PK SSH Authentication Key file successfully uploaded to the KIV.");
}
