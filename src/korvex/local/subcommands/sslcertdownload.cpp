// sslcertdownload: the Kiv's server or CA certificate into a local file,
// written by the provider.
#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

// Requires both -f and -t, packs them into a parameter list and invokes the Download method with
// it; the file's content never passes through this function, which only reports the outcome.
int KorvexSslcertdownload(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<filename>", "target filename on local filesystem to download to");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, end);
    if (int refused = Open(context, argc, argv, table, 1); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (file->count == 0 || type->count == 0) {
        return Refuse("Invalid syntax. Both -f and -t must be specified.");
    }
    // Only the range is tested: 256 is refused here, while a number such as 7 goes on to the
    // method.
    if (type->ival[0] < 0 || type->ival[0] > 255) {
        return Refuse(kBadType);
    }
    char input[kParameterSize] = {};
    // The filename becomes part of a comma-separated name=value list, so it is vetted before
    // formatting. A name too long for the buffer gets the same syntax refusal.
    if (!ListSafe(file->sval[0]) ||
        !StrFormatBounded(input, sizeof input, "FileName=%s,Type=%d", file->sval[0], type->ival[0])) {
        return Refuse(kSyntax);
    }
    Result r = Invoke(context, kCertClass, "Download", input);
    if (!r.ok()) {
        return Failure(r);
    }
    KorvexPrint("Certificate successfully downloaded from the KIV");
    return KORVEX_SUCCESS;
}

int KorvexSslcertdownloadHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sslcertdownload -- %s", "download an SSL certificate from the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sslcertdownload -f <filename> -t <type>\n");
    KorvexPrint("-f : target filename on local filesystem to download to");
    KorvexPrint("-t : type of certificate [1=server,2=CA certificate for Directory Service]\n");
    return 0;
}
