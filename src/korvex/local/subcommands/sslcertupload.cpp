// sslcertupload and sslkeyupload: the Kiv's server or CA certificate, or its
// private key, from a local file. The provider reads the file; a server
// certificate takes effect when the Kiv resets.
#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

namespace {

struct UploadOptions {
    arg_str* file = arg_str0("f", nullptr, "<filename>", "source filename on local filesystem to upload from");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    struct arg_end* end = arg_end(20);
};

// -f, -t and the parameter text of both subcommands: 0 to go on, else the exit.
int Prepare(KorvexExecutionContext* context, int argc, char** argv, const char* missing, char (&input)[kParameterSize],
            int& type)
{
    UploadOptions o;
    KorvexArgTable table(o.file, o.type, o.end);
    if (int refused = Open(context, argc, argv, table, 1); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (o.file->count == 0 || o.type->count == 0) {
        return Refuse(missing);
    }
    // The type travels as one byte: a wider number would become another type.
    if (o.type->ival[0] < 0 || o.type->ival[0] > 255) {
        return Refuse(kBadType);
    }
    if (!ListSafe(o.file->sval[0])) {
        return Refuse(kSyntax);
    }
    if (!StrFormatBounded(input, sizeof input, "FileName=%s,Type=%d", o.file->sval[0], o.type->ival[0])) {
        return Refuse(kSyntax);
    }
    type = o.type->ival[0];
    return KORVEX_SUCCESS;
}

}  // namespace

int KorvexSslcertupload(KorvexExecutionContext* context, int argc, char** argv)
{
    char input[kParameterSize] = {};
    int type = 0;
    if (int refused = Prepare(context, argc, argv, "Invalid syntax. Both -f and -t must be specified.", input, type);
        refused != KORVEX_SUCCESS) {
        return refused;
    }
    Result r = Invoke(context, kCertClass, "Upload", input);
    if (!r.ok()) {
        return Failure(r);
    }
    if (type != 1) {
        KorvexPrint("Certificate successfully uploaded to the KIV.");
        return KORVEX_SUCCESS;
    }
    // The new server certificate takes effect when the Kiv resets.
    Result reset = Invoke(context, "OEM_QARN_KIV", "Reset", nullptr);
    if (!reset.ok()) {
        KorvexPrint("Certificate successfully uploaded to the KIV.");
        return Failure(reset);
    }
    KorvexPrint("Certificate successfully uploaded to the KIV. The KIV will now reset\nto enable the new certificate "
                "and may be offline temporarily.");
    return KORVEX_SUCCESS;
}

int KorvexSslkeyupload(KorvexExecutionContext* context, int argc, char** argv)
{
    char input[kParameterSize] = {};
    int type = 0;
    if (int refused = Prepare(context, argc, argv, "Invalid syntax. -f must be specified.", input, type);
        refused != KORVEX_SUCCESS) {
        return refused;
    }
    Result r = Invoke(context, kCertClass, "KeyUpload", input);
    if (!r.ok()) {
        return Failure(r);
    }
    if (type != 0) {
        KorvexPrint("SSL key successfully uploaded to the KIV.");
    }
    return KORVEX_SUCCESS;
}

int KorvexSslcertuploadHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sslcertupload -- %s", "upload an SSL certificate to the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sslcertupload -f <filename> -t <type>\n");
    KorvexPrint("-f : source filename on local filesystem to upload from");
    KorvexPrint("-t : type of certificate [1=server,2=CA certificate for Directory Service]\n");
    return 0;
}

int KorvexSslkeyuploadHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sslkeyupload -- %s", "upload an SSL key to the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sslkeyupload -f <filename> -t <type>\n");
    KorvexPrint("-f : source filename on local filesystem to upload from");
    KorvexPrint("-t : type of key should be 1\n");
    return 0;
}
