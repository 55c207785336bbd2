// fwupdate: the firmware runs every form itself but -p, which would need a
// local image on this path and is refused.
#include <cstring>

#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"

// Sorts out the command lines that ask for -p and ends them with an error; the rest go back to the
// caller as REMOTE_KORVEX_NOT_MINE. Nothing is sent from here: context is only tested for null.
// For example, "fwupdate -g -u" is handed back, while "fwupdate -p -u" returns 1.
int RemoteKorvexFwupdate(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_lit* put = arg_lit0("p", nullptr, nullptr);
    arg_lit* update = arg_lit0("u", nullptr, nullptr);
    arg_lit* get = arg_lit0("g", nullptr, nullptr);
    arg_lit* status = arg_lit0("s", nullptr, nullptr);
    arg_str* address = arg_str0("a", nullptr, "address", nullptr);
    arg_str* path = arg_str0("d", nullptr, "path", nullptr);
    arg_str* module = arg_strn("m", nullptr, "module", 0, 16, nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(put, update, get, status, address, path, module, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "fwupdate")) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 2) {
        TRACE_ASSERT_FAILED();
        KorvexError("Subcommand requires parameters");
        return 2;
    }
    // A line that fails to parse is handed back too, even if it contains -p.
    if (!table.Built() || table.Parse(argc, argv) != 0 || put->count == 0) return REMOTE_KORVEX_NOT_MINE;
    // 256 characters pass and 257 do not; both return 1, with different messages.
    if (path->count > 0 && std::strlen(path->sval[0]) > 256) {
        KorvexError("Specified path is too long.");
        return 1;
    }
    KorvexError("The -p option is not currently supported for remote KORVEX and the\noperating system being used.");
    return 1;
}
