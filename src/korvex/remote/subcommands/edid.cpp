// edid update -f FILE: uploads EDID data and has the Kiv take it.
#include <sys/stat.h>

#include "argtable_scope.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {
// Guards run first, then an upload and a single follow-up command, and each step returns at once
// when it fails. The command sent afterwards names no file, so it depends on the upload having
// finished. The reply buffer is allocated between the two, so a failed allocation returns 3 with
// the file already transferred.
constexpr uint32_t kEdidBufferSize = 256;
}

int RemoteKorvexEdid(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_str* action = arg_str0(nullptr, nullptr, "action", nullptr);
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(action, file, end);
    // Tested ahead of the argument count, so another subcommand's line gets no syntax error from
    // here. A bare "edid" has argc 1 and ends below with 2.
    if (argc < 1 || !argv || !StrEqual(argv[0], "edid")) return REMOTE_KORVEX_NOT_MINE;
    if (!context || argc < 2) {
        TRACE_ASSERT_FAILED();
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    if (!table.Built() || table.Parse(argc, argv) != 0) return REMOTE_KORVEX_NOT_MINE;
    if (action->count == 0 || !StrEqual(action->sval[0], "update")) {
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    if (file->count == 0) {
        KorvexError("A file must be specified to use for the update (-f <filename>).");
        return 2;
    }
    constexpr const char* kTransferFailed = "Unable to transfer EDID file to the KIV.";
    // A directory holds no EDID data to transfer.
    struct stat info {};
    // A failed stat falls through, leaving a missing path to the upload.
    if (stat(file->sval[0], &info) == 0 && S_ISDIR(info.st_mode)) {
        KorvexError("%s", kTransferFailed);
        return 2;
    }
    const RemoteUpload upload{file->sval[0], 0, nullptr, "KIVEDID", kTransferFailed, nullptr, 2, 2};
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    auto out = TryMakeBuffer(kEdidBufferSize);
    if (!out) return 3;
    uint32_t code = 1;
    bool sent = RemoteKorvexSend(*context, "korvex edid update", out.get(), kEdidBufferSize, &code);
    if (sent && code == 0) {
        KorvexPrint("%s", out.get());
        return 0;
    }
    // Text from the Kiv replaces the general message; the exit code is 1 either way.
    if (out[0]) KorvexPrint("%s", out.get());
    else KorvexError("EDID update failed.");
    return 1;
}
