// sslcsrgen -s | -g [-f FILE] [-t TYPE]: shows the certificate request
// settings, or has the Kiv generate a request, optionally written to a
// local file.
#include <cstring>

#include "argtable_scope.h"
#include "config.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {
constexpr uint32_t kCsrBufferSize = 32768;
}

// Runs one to two requests through one shared buffer: -s shows the settings, -g generates, and -g
// with -f goes on to fetch the request and save it. Bad syntax is answered here with status 2
// instead of being handed back as not mine.
int RemoteKorvexSslcsrgen(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_lit* generate = arg_lit0("g", nullptr, nullptr);
    arg_lit* status = arg_lit0("s", nullptr, nullptr);
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_int* type = arg_int0("t", nullptr, "type", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(generate, status, file, type, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "sslcsrgen")) return REMOTE_KORVEX_NOT_MINE;
    if (!context) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    if (!table.Built()) return 2;
    const bool g = table.Parse(argc, argv) == 0;
    const bool s = status->count > 0, gen = generate->count > 0, f = file->count > 0;
    // Exactly one of -s and -g must be given, and -f goes only with -g: "-g -f req.pem -t 2"
    // passes, "-s -f req.pem" is refused. -t is allowed with either.
    if (!g || (!s && !gen) || (s && (gen || f)) || (f && !gen)) {
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    auto out = TryMakeBuffer(kCsrBufferSize);
    if (!out) return 7;
    // One request: false for a failed call; *code is the Kiv's.
    auto run = [&](const char* form, uint32_t* code) {
        char command[64];
        // -t is sent only when the user gave it: form "-g" with type 2 becomes "korvex sslcsrgen
        // -g -t 2", without a type just "korvex sslcsrgen -g".
        if (type->count > 0) StrFormatBounded(command, sizeof command, "korvex sslcsrgen %s -t %d", form, type->ival[0]);
        else StrFormatBounded(command, sizeof command, "korvex sslcsrgen %s", form);
        *code = 1;
        return RemoteKorvexSend(*context, command, out.get(), kCsrBufferSize, code);
    };
    uint32_t code = 1;
    if (s) {
        if (!run("-s", &code)) return 1;
        if (out[0]) KorvexPrint("%s", out.get());
        return code != 0 ? 1 : 0;
    }
    // The request is generated first; only a generated one is fetched.
    KorvexPrintProgress("Generating CSR. Please wait...");
    // The result is kept, not tested at once, so that the progress text is cleared before any
    // return or output.
    const bool sent = run("-g", &code);
    RemoteKorvexClearLine();
    if (!sent) return 1;
    // A failed generation and a -g without -f both end here, with the Kiv's text printed; only the
    // code tells them apart in the status.
    if (code != 0 || !f) {
        if (out[0]) KorvexPrint("%s", out.get());
        return code != 0 ? 1 : 0;
    }
    // This answer overwrites the one to -g in the buffer, so with -f the text of a successful
    // generation is not shown.
    if (!run("-f csrfile", &code)) return 1;
    if (code != 0) {
        if (out[0]) KorvexPrint("%s", out.get());
        return 1;
    }
    KorvexFileSave save;
    if (!save.Open(file->sval[0])) {
        KorvexError("Unable to open file for writing.");
        return 1;
    }
    if (!save.Write(out.get(), std::strlen(out.get())) || !save.Commit()) {
        KorvexError("Unable to write to specified file");
        return 1;
    }
    KorvexPrint("CSR generated and downloaded from KIV successfully");
    return 0;
}
