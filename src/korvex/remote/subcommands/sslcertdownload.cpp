// sslcertdownload -f FILE -t TYPE: has the Kiv show a certificate and
// writes it to a local file.
#include <cstring>

#include "argtable_scope.h"
#include "config.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

// The local file is opened only after the Kiv has answered with code 0, so a failed or refused
// request leaves an existing file as it was. A line that does not parse or has no -f goes back as
// not mine, while a missing -t is refused here with status 2.
int RemoteKorvexSslcertdownload(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_int* type = arg_int0("t", nullptr, "type", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, type, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "sslcertdownload")) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 2) {
        TRACE_ASSERT_FAILED();
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0 || file->count == 0) return REMOTE_KORVEX_NOT_MINE;
    if (type->count == 0) {
        KorvexError("Subcommand requires certificate type to be specified (-t)");
        return 2;
    }
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!out) {
        KorvexError("Unable to allocate memory for operation");
        return 3;
    }
    char command[64];
    // The Kiv is given the fixed name sslcertfile; the user's path stays on this side. With -t 3
    // the command is "korvex sslcertdownload -f sslcertfile -t 3", and even the longest int fits
    // the 64 bytes.
    StrFormatBounded(command, sizeof command, "korvex sslcertdownload -f sslcertfile -t %d", type->ival[0]);
    uint32_t code = 1;
    if (!RemoteKorvexSend(*context, command, out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code)) return 1;
    if (code != 0) {
        RemoteKorvexReportCode(out.get(), code);
        return 1;
    }
    KorvexFileSave save;
    if (!save.Open(file->sval[0])) {
        KorvexError("Unable to open specified certificate file for writing");
        return 21;
    }
    // The answer is taken as text up to its first NUL, and success is reported only once both the
    // write and the commit have succeeded.
    if (!save.Write(out.get(), std::strlen(out.get())) || !save.Commit()) {
        KorvexError("Unable to write to specified file");
        return 1;
    }
    KorvexPrint("Certificate successfully downloaded from the KIV");
    return 0;
}
