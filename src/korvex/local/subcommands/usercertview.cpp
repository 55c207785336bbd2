// usercertview: a directory user's certificate or CA certificate as a
// labelled listing.
#include <memory>
#include <new>

#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

// Both numbers are checked before the view buffer is allocated, so a refused command line costs no
// memory and no call.
int KorvexUsercertview(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_int* type = arg_int0("t", nullptr, "<type>", "type of certificate to view");
    arg_int* index = arg_int0("i", nullptr, "<index>", "index number of user");
    arg_lit* bare = arg_lit0("A", nullptr, "do not display headers/labels");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(type, index, bare, end);
    if (int refused = Open(context, argc, argv, table, 1); refused != KORVEX_SUCCESS) {
        return refused;
    }
    // The range tests look only at options that were given, and they run before the tests for
    // missing ones. "-t 3" without -i is therefore refused for its type, not for the missing
    // index.
    if (type->count > 0 && type->ival[0] != 1 && type->ival[0] != 2) {
        return Refuse(kBadType);
    }
    if (index->count > 0 && (index->ival[0] < 1 || index->ival[0] > 16)) {
        return Refuse("Invalid index value. Only index values 1 - 16 are permitted.");
    }
    // With neither option given, as in "usercertview -A", the index message is the one printed.
    if (index->count == 0) {
        return Refuse("Invalid syntax. User index (-i) must be specified.");
    }
    if (type->count == 0) {
        return Refuse("Invalid syntax. Certificate type (-t) must be specified.");
    }
    // A zeroed buffer prints as an empty string if the method writes nothing, and std::nothrow
    // turns a failed allocation into the null tested next.
    std::unique_ptr<char[]> out(new (std::nothrow) char[kViewSize]());
    if (!out) {
        return Refuse(kNoMemory, KORVEX_NO_MEMORY);
    }
    char input[64] = {};
    // The longest input, "Type=2,Index=16,ShowHeaders=FALSE", has 33 characters and fits the 64
    // bytes, so the result is not tested. Without -A the ShowHeaders item is left out altogether.
    StrFormatBounded(input, sizeof input, "Type=%d,Index=%d%s", type->ival[0], index->ival[0],
                     bare->count > 0 ? ",ShowHeaders=FALSE" : "");
    Result r = Invoke(context, kCertClass, "UserView", input, kViewSize, out.get());
    if (!r.ok()) {
        return Failure(r);
    }
    // The last byte is forced to zero so that printing stops inside the buffer.
    out[kViewSize - 1] = '\0';
    KorvexPrint("%s", out.get());
    return KORVEX_SUCCESS;
}

int KorvexUsercertviewHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("usercertview -- %s", "view user certificate information");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex usercertview -t <type> -i  <index> [-A]\n");
    KorvexPrint("-t : type of certificate to view [1=user,2=CA]");
    KorvexPrint("-i : index number of user [1-16]");
    KorvexPrint("-A : do not display headers/labels\n");
    return 0;
}
