// sslcertview: the Kiv's server or CA certificate as a labelled listing.
#include <memory>
#include <new>

#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

// Invokes the View method for one certificate type and prints the text it returns. The listing
// comes back in a heap buffer owned by this function, so every return path releases it.
int KorvexSslcertview(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate to view");
    arg_lit* bare = arg_lit0("A", nullptr, "do not display headers/labels");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(type, bare, end);
    if (int refused = Open(context, argc, argv, table, 1); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (type->count == 0) {
        return Refuse("Invalid syntax. Certificate type (-t) must be specified.");
    }
    // Stricter than the download command, which lets any type from 0 to 255 through.
    if (type->ival[0] != 1 && type->ival[0] != 2) {
        return Refuse(kBadType);
    }
    std::unique_ptr<char[]> out(new (std::nothrow) char[kViewSize]());
    if (!out) {
        return Refuse(kNoMemory, KORVEX_NO_MEMORY);
    }
    char input[64] = {};
    // The result needs no check: the type is a single digit here, so the longest text,
    // "Type=2,ShowHeaders=FALSE", has 24 characters.
    StrFormatBounded(input, sizeof input, "Type=%d%s", type->ival[0], bare->count > 0 ? ",ShowHeaders=FALSE" : "");
    Result r = Invoke(context, kCertClass, "View", input, kViewSize, out.get());
    if (r.ok()) {
        // Forces a terminator, since the method was offered the full buffer size.
        out[kViewSize - 1] = '\0';
        KorvexPrint("%s", out.get());
        return KORVEX_SUCCESS;
    }
    if (r.call == CIM_ACCESS_DENIED) {
        return Failure(r);
    }
    // The call itself went through and the method answered with its own status, so both fields are
    // tested before naming the cause.
    if (r.call == CIM_OK && r.method == SYSCORE_NO_CERTIFICATE_STATUS) {
        return Refuse("No valid directory service certificate exists");
    }
    return Failure(r);
}

int KorvexSslcertviewHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sslcertview -- %s", "view SSL certificate information");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sslcertview -t <type> [-A]\n");
    KorvexPrint("-t : type of certificate to view [1=server,2=CA certificate for Directory Service]");
    KorvexPrint("-A : do not display headers/labels\n");
    return 0;
}
