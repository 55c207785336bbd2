// bootblock [-u PATH]: shows the boot block information, or uploads a boot
// block image (PATH or PATH/bootblock.d5) and has the Kiv write it.
#include <sys/stat.h>

#include <string>

#include "argtable_scope.h"
#include "oslib.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {
constexpr uint32_t kBootblockBufferSize = 256;
constexpr size_t kMaxBootblockPath = 200;

// Sends the command; prints the output, or the text for an empty failure.
int Run(XMLHTTP_CONTEXT* context, const char* command, const char* emptyFailure)
{
    auto out = TryMakeBuffer(kBootblockBufferSize);
    if (!out) return 3;
    // Starts as a failure, so a reply that leaves code untouched does not count as success.
    uint32_t code = 1;
    bool sent = RemoteKorvexSend(context, command, out.get(), kBootblockBufferSize, &code);
    if (sent && code == 0) {
        KorvexPrint("%s", out.get());
        return 0;
    }
    // On failure the text in out wins; emptyFailure is shown only when out is empty.
    if (out[0]) KorvexPrint("%s", out.get());
    else KorvexError("%s", emptyFailure);
    return 1;
}
}  // namespace

int RemoteKorvexBootblock(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    arg_str* image = arg_str0("u", nullptr, "file", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(image, end);
    if (argc < 1 || !argv || !StrEqual(argv[0], "bootblock")) return REMOTE_KORVEX_NOT_MINE;
    // The longest form, bootblock -u PATH, has three words.
    if (!context || argc > 3) {
        TRACE_ASSERT_FAILED();
        KorvexError("The syntax of the command specified is not correct.");
        return 2;
    }
    // Not a final refusal: the answer lets the chain in RunConnected go on, so a form this table
    // cannot parse can still reach the Kiv as text.
    if (!table.Built() || table.Parse(argc, argv) != 0) return REMOTE_KORVEX_NOT_MINE;
    if (argc == 1) return Run(*context, "korvex bootblock", "Unable to retrieve bootblock information.");
    if (image->count == 0) {
        KorvexError("A file must be specified to use for the update (-u <filename>).");
        return 2;
    }
    const std::string path = image->sval[0];
    // The limit is on the path as typed; the 13 characters of /bootblock.d5 come on top of it.
    if (path.size() > kMaxBootblockPath) {
        KorvexError("Specified path/filename is too long.");
        return 2;
    }
    constexpr const char* kTransferFailed = "Unable to transfer bootblock image file to the KIV.";
    std::string chosen = path;
    struct stat info {};
    // A path that stat cannot read is kept as typed, and opening it for the upload then decides.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A directory without the image cannot be transferred.
        if (!OSFileExists((path + "/bootblock.d5").c_str())) {
            KorvexError("%s", kTransferFailed);
            return 2;
        }
        chosen = path + "/bootblock.d5";
    }
    // upload only points at the path, so chosen must not change until the transfer is done. With a
    // limit of 0 the size is not counted, and the null too-big text is never printed.
    const RemoteUpload upload{chosen.c_str(), 0, nullptr, "KIVBOOTBLOCK", kTransferFailed, nullptr, 2, 2};
    if (int rc = RemoteKorvexUpload(*context, upload); rc != 0) return rc;
    return Run(*context, "korvex bootblock -u", "Bootblock update failed.");
}
