// krbkeytabupload: the Kerberos keytab from a local file.
#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

// Passes the name of a local keytab file to the "KrbKeytabUpload" method as "FileName=<name>"; the
// file itself is not opened here. Open handles the opening checks and the parsing, Invoke makes
// the call, and Failure turns a bad result into the exit code.
int KorvexKrbkeytabupload(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<filename>", "source filename on local filesystem to upload from");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, end);
    if (int refused = Open(context, argc, argv, table, 2); refused != KORVEX_SUCCESS) {
        return refused;
    }
    char input[kParameterSize] = {};
    // The order matters: sval[0] may be read only once the count shows that -f was given, and the
    // name must pass ListSafe before it is formatted into the input.
    if (file->count == 0 || !ListSafe(file->sval[0]) ||
        !StrFormatBounded(input, sizeof input, "FileName=%s", file->sval[0])) {
        return Refuse(kSyntax);
    }
    Result r = Invoke(context, kCertClass, "KrbKeytabUpload", input);
    if (!r.ok()) {
        return Failure(r);
    }
    KorvexPrint("Kerberos Keytab successfully uploaded to the KIV.");
    return KORVEX_SUCCESS;
}

int KorvexKrbkeytabuploadHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("krbkeytabupload -- %s", "upload kerberose keytab file to the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex krbkeytabupload -f <filename>\n");
    KorvexPrint("-f : source filename on local filesystem to upload from");
    return 0;
}
