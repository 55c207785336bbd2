// krbkeytabupload -f FILE: uploads a Kerberos keytab and has the Kiv install it.
#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"

// Passes the file through two dependent stages: RemoteKorvexUpload transfers it, then
// RemoteKorvexInstall sends the command that takes it into use. The install command uses the fixed
// word krbkeytabfile, not the user's path, so it relies on the upload before it.
int RemoteKorvexKrbkeytabupload(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "krbkeytabupload")) return REMOTE_KORVEX_NOT_MINE;
    // The three words are the subcommand, -f and the file.
    if (!context || argc < 3) {
        TRACE_ASSERT_FAILED();
        KorvexError("Subcommand requires parameters");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0 || file->count == 0) return REMOTE_KORVEX_NOT_MINE;
    const RemoteUpload upload{file->sval[0], 65536, "Kerberos keytab file is too big.", "KIVKRBKEYTAB1",
                              "Unable to transfer kerberos keytab to the KIV.", nullptr, 21, 1};
    // A nonzero result becomes the exit code, and no install is attempted.
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    return RemoteKorvexInstall(*context, "korvex krbkeytabupload -f krbkeytabfile",
                               "Kerberos Keytab successfully uploaded to the KIV.");
}
