// testkmsconnectivity -p PROFILE: the Kiv tests its key-management server
// while a progress line shows.
#include <string>

#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {
constexpr uint32_t kKmsBufferSize = 32768;
constexpr size_t kMaxKmsCommand = 255;
}  // namespace

int RemoteKorvexTestKmsConnectivity(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_int* profile = arg_int0("p", nullptr, "userprofile", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(profile, end);
    // This test comes before the name is compared, so a null context or argv gives 2 whatever the
    // subcommand is.
    if (!context || !argv) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    if (argc < 1 || !StrEqual(argv[0], "testkmsconnectivity")) return REMOTE_KORVEX_NOT_MINE;
    if (!table.Built()) return 2;
    if (table.Parse(argc, argv) != 0 || profile->count == 0) {
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    // Parsing only checks the form of the line; what is sent is the user's own words, each after
    // one space, so "testkmsconnectivity -p 2" becomes "korvex testkmsconnectivity -p 2".
    std::string command = "korvex";
    for (int i = 0; i < argc; ++i) {
        command += ' ';
        command += argv[i] ? argv[i] : "";
    }
    // The limit counts the "korvex" prefix too: 255 characters pass, 256 are refused before
    // anything is sent.
    if (command.size() > kMaxKmsCommand) {
        KorvexError("Command line too long");
        return 1;
    }
    auto out = TryMakeBuffer(kKmsBufferSize);
    if (!out) {
        TRACE_ASSERT_FAILED();
        return 7;
    }
    KorvexPrintProgress("Test connectivity is in progress. Please wait...");
    uint32_t code = 1;
    const bool sent = RemoteKorvexSend(*context, command.c_str(), out.get(), kKmsBufferSize, &code);
    RemoteKorvexClearLine();
    if (!sent) return 1;
    // The Kiv's text is printed for success and failure alike; the code decides only the status
    // returned.
    if (out[0]) KorvexPrint("%s", out.get());
    return code != 0 ? 1 : 0;
}
