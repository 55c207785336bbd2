// usercertupload -f FILE -t TYPE -i INDEX: uploads a user's certificate or
// its CA certificate, then has the Kiv install it for that user.
#include <cstring>

#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"

// Every option is checked before the upload, so a bad line transfers nothing. The two range checks
// print their message and still return not mine, which leaves the plain command to the front end;
// a missing -t or -i ends here with 2.
int RemoteKorvexUsercertupload(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_int* type = arg_int0("t", nullptr, "type", nullptr);
    arg_int* index = arg_int0("i", nullptr, "index", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, index, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "usercertupload")) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 3) {
        TRACE_ASSERT_FAILED();
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0 || file->count == 0) return REMOTE_KORVEX_NOT_MINE;
    if (type->count == 0) {
        KorvexError("Invalid syntax. Certificate type (-t) must be specified.");
        return 2;
    }
    if (type->ival[0] != 1 && type->ival[0] != 2) {
        // The firmware gives its own answer to the plain command.
        KorvexError("Invalid certificate type specified with -t option.");
        return REMOTE_KORVEX_NOT_MINE;
    }
    if (index->count == 0) {
        KorvexError("Invalid syntax. User index (-i) must be specified.");
        return 2;
    }
    // Both ends are included: 1 and 16 pass, 0 and 17 do not.
    if (index->ival[0] < 1 || index->ival[0] > 16) {
        KorvexError("Invalid index value. Only index values 1 - 16 are permitted.");
        return REMOTE_KORVEX_NOT_MINE;
    }
    // User and CA certificates go up under the same tag; the type is told to the Kiv only by the
    // command that follows. The null text means a status 9 is reported with the general transfer
    // message.
    const RemoteUpload upload{file->sval[0], 65536, "Certificate file is too big.", "KIVSSLCERT1",
                              "Unable to transfer certificate to the KIV.", nullptr, 21, 1};
    // The failure has been printed already, and without the file there is nothing to install.
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    char command[96];
    // The file is named by the fixed word usercertfile, not by the local path: type 2 for user 5
    // gives "korvex usercertupload -f usercertfile -t 2 -i 5".
    StrFormatBounded(command, sizeof command, "korvex usercertupload -f usercertfile -t %d -i %d", type->ival[0],
                     index->ival[0]);
    return RemoteKorvexInstall(*context, command,
                               type->ival[0] == 1 ? "User certificate successfully uploaded to the KIV."
                                                  : "User CA certificate successfully uploaded to the KIV.");
}
