// usercertupload: a directory user's certificate or CA certificate (smart
// card login) from a local file.
#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

// Parsing, presence, range and formatting come one after another, and each step relies on the one
// before it. UserUpload is invoked only when all of them have passed.
int KorvexUsercertupload(KorvexExecutionContext* context, int argc, char** argv)
{
    // The three options are declared optional to the parser, so leaving one out is no parse error;
    // the count test below catches it.
    arg_str* file = arg_str0("f", nullptr, "<filename>", "source filename on local filesystem to upload from");
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate");
    arg_int* index = arg_int0("i", nullptr, "<index>", "index number of user");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, index, end);
    // All three options, each with its value as a word of its own.
    if (int refused = Open(context, argc, argv, table, 6); refused != KORVEX_SUCCESS) {
        return refused;
    }
    // The counts are tested before any value is read, since an option that was not given has no
    // meaningful ival or sval entry.
    if (file->count == 0 || type->count == 0 || index->count == 0) {
        return Refuse(kSyntax);
    }
    if (type->ival[0] != 1 && type->ival[0] != 2) {
        return Refuse(kBadType);
    }
    if (index->ival[0] < 1 || index->ival[0] > 16) {
        return Refuse("Invalid index value. Only index values 1 - 16 are permitted.");
    }
    char input[kParameterSize] = {};
    // The file name becomes one item of a comma-separated list, so ListSafe is asked first, and
    // the || skips the formatting if it says no. A user's CA certificate for index 3 gives
    // "FileName=ca.pem,Type=2,Index=3". A false result from the formatting is refused too, and no
    // input is sent.
    if (!ListSafe(file->sval[0]) || !StrFormatBounded(input, sizeof input, "FileName=%s,Type=%d,Index=%d",
                                                      file->sval[0], type->ival[0], index->ival[0])) {
        return Refuse(kSyntax);
    }
    Result r = Invoke(context, kCertClass, "UserUpload", input);
    if (!r.ok()) {
        return Failure(r);
    }
    // The type can only be 1 or 2 here, so one comparison picks the right message.
    KorvexPrint(type->ival[0] == 1 ? "User certificate successfully uploaded to the KIV."
                                   : "User CA certificate successfully uploaded to the KIV.");
    return KORVEX_SUCCESS;
}

int KorvexUsercertuploadHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("usercertupload -- %s", "upload an user certificate to the TAMB");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex usercertupload -f <filename> -t <type> -i<index>\n");
    KorvexPrint("-f : source filename on local filesystem to upload from");
    KorvexPrint("-t : type of certificate [1=user,2=CA]");
    KorvexPrint("-i : index number of user [1-16]\n");
    return 0;
}
