// sslcsrgen: has the Kiv generate a certificate signing request from the
// subject of the CSR group, waits for it, shows the generation's status and
// saves the CSR to a local file.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "certcommon.h"
#include "filesave.h"
#include "oslib.h"
#include "strlib.h"

using namespace certcmd;

namespace {

// Drives certificate signing requests through the methods of one class: start a generation, poll
// its status message, fetch the result and save it locally. The handler decides which steps run,
// and generation must succeed before a download in the same call is tried. Generate leaves its
// progress line on screen when it succeeds, and the code that runs next has to erase it before
// printing. The handler owns the one large buffer that the status query and the download use.
constexpr const char* kCsrClass = "OEM_QARN_CSR";
constexpr uint32_t kNameSize = 512;
constexpr uint32_t kMessageSize = 512;
// With a pause of 1000 ms before each query, 60 polls wait for at least about a minute before
// giving up.
constexpr int kPolls = 60;
constexpr uint32_t kPollPauseMs = 1000;
constexpr const char* kGenerated = "The CSR was generated successfully";
constexpr const char* kGenerateFailed = "Unable to generate CSR.";

void EraseLine()
{
    KorvexClearProgressLine();
}

// Generates the CSR and waits for it: 0, or the exit code of a failure
// (already reported).
int Generate(KorvexExecutionContext* context)
{
    char name[kNameSize] = {};
    if (context->clientInterface->getProperty(context->handle, kCsrClass, "CommonName", sizeof name, name) != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to query Common Name field of CSR\n", TRACE_FILE,
                        __LINE__);
        return Refuse(KORVEX_GENERIC_REFUSAL, KORVEX_FAILURE);
    }
    name[sizeof name - 1] = '\0';
    // An empty common name is refused before the Generate method is invoked, so no generation
    // starts that lacks it.
    if (name[0] == '\0') {
        return Refuse("The Common Name (CN) field of the CSR Security group must\nbe configured before a CSR can be "
                      "generated.",
                      KORVEX_FAILURE);
    }
    KorvexPrintProgress("Generating CSR. Please wait...");
    Result r = Invoke(context, kCsrClass, "Generate", nullptr);
    if (!r.ok()) {
        // The progress line has to go before a message is printed. Each failure path after this
        // point does the same.
        EraseLine();
        if (r.call == CIM_ACCESS_DENIED) {
            return Refuse(kPrivileges, KORVEX_INSUFFICIENT_PRIVILEGES);
        }
        return Refuse(kGenerateFailed, KORVEX_FAILURE);
    }
    // Generated only when the Kiv says so: still in progress after the last
    // query, or any other sentence, is a failure.
    char message[kMessageSize] = {};
    // The pause comes before the query, so even a quick generation takes at least one second. The
    // loop ends early once the message no longer says "in progress", and the text is judged after
    // the loop.
    for (int poll = 0; poll < kPolls; ++poll) {
        OSSleep(kPollPauseMs);
        // Clears the previous answer, so that a shorter or empty reply is not read together with
        // leftovers of the last one.
        memset(message, 0, sizeof message);
        Result q = Invoke(context, kCsrClass, "GetStatusMessage", nullptr, sizeof message, message);
        if (!q.ok()) {
            EraseLine();
            return Refuse(KORVEX_GENERIC_REFUSAL, KORVEX_FAILURE);
        }
        message[sizeof message - 1] = '\0';
        if (std::strstr(message, "in progress") == nullptr) {
            break;
        }
    }
    // Compares the whole text, not a prefix: one extra character at the end is enough to count as
    // a failure.
    if (std::string_view(message) != kGenerated) {
        EraseLine();
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: CSR status: %s\n", TRACE_FILE, __LINE__, message);
        return Refuse(kGenerateFailed, KORVEX_FAILURE);
    }
    return KORVEX_SUCCESS;
}

// Fetches the CSR into out, which must hold kViewSize bytes, and saves it to path. The generated
// flag says that a progress line is still showing and also selects the closing message.
int Download(KorvexExecutionContext* context, const char* path, bool generated, char* out)
{
    memset(out, 0, kViewSize);
    Result r = Invoke(context, kCsrClass, "Download", nullptr, kViewSize, out);
    // Done before the result is examined, so that success and failure messages alike start on a
    // clean line.
    if (generated) {
        EraseLine();
    }
    if (r.call == CIM_ACCESS_DENIED) {
        return Refuse(kPrivileges, KORVEX_INSUFFICIENT_PRIVILEGES);
    }
    if (!r.ok()) {
        return Refuse("Unable to download CSR file.", KORVEX_FAILURE);
    }
    out[kViewSize - 1] = '\0';
    // Saves the text without its terminator. Opening and writing failures get separate messages,
    // and only a completed save goes on to the success message.
    switch (SyscoreSaveFile(path, reinterpret_cast<const uint8_t*>(out), strlen(out), 0666)) {
        case SYSCORE_FILE_SAVED: break;
        case SYSCORE_FILE_SAVE_OPEN: return Refuse("Unable to open file for writing.", KORVEX_FAILURE);
        case SYSCORE_FILE_SAVE_WRITE: return Refuse("Unable to download CSR file.", KORVEX_FAILURE);
    }
    KorvexPrint(generated ? "CSR generated and downloaded from KIV successfully"
                          : "CSR file downloaded from KIV successfully");
    return KORVEX_SUCCESS;
}

}  // namespace

int KorvexSslcsrgen(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* generate = arg_lit0("g", nullptr, "generate new certificate signing request (CSR)");
    arg_str* file = arg_str0("f", nullptr, "<filename>", "download generated CSR file to local filesystem");
    arg_lit* status = arg_lit0("s", nullptr, "display current status of CSR operation");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(generate, file, status, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        return Refuse(kSyntax);
    }
    bool doGenerate = generate->count > 0;
    // A call without arguments is valid here and means the same as -g.
    if (argc <= 1) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: No options specified, using -g by default\n", TRACE_FILE,
                        __LINE__);
        doGenerate = true;
    }
    // Tested after the default is applied; -s has to stand alone.
    if (status->count > 0 && (doGenerate || file->count > 0)) {
        return Refuse("The -s option is not valid with any other options.");
    }
    // Allocated before any generation starts, so running out of memory cannot leave a new CSR
    // behind an error exit.
    std::unique_ptr<char[]> out(new (std::nothrow) char[kViewSize]());
    if (!out) {
        TRACE_ASSERT_FAILED();
        return KORVEX_NO_MEMORY;
    }
    if (doGenerate) {
        if (int failed = Generate(context); failed != KORVEX_SUCCESS) {
            return failed;
        }
        // Without -f the work ends here, and this is where the progress line left by Generate is
        // erased.
        if (file->count == 0) {
            EraseLine();
            KorvexPrint("A CSR was generated successfully");
            return KORVEX_SUCCESS;
        }
    }
    if (status->count > 0) {
        Result r = Invoke(context, kCsrClass, "GetStatusMessage", nullptr, kViewSize, out.get());
        if (r.call == CIM_ACCESS_DENIED) {
            return Refuse(kPrivileges, KORVEX_INSUFFICIENT_PRIVILEGES);
        }
        if (!r.ok()) {
            return Refuse(KORVEX_GENERIC_REFUSAL, KORVEX_FAILURE);
        }
        out[kViewSize - 1] = '\0';
        // An empty status prints nothing and still counts as success.
        if (out[0] != '\0') {
            KorvexPrint("%s", out.get());
        }
        return KORVEX_SUCCESS;
    }
    // With -f alone doGenerate is false, and the CSR that the Kiv already holds is fetched.
    if (file->count > 0) {
        return Download(context, file->sval[0], doGenerate, out.get());
    }
    // Reached when arguments were given but none of the three options was counted; nothing is
    // done.
    return KORVEX_SUCCESS;
}

int KorvexSslcsrgenHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sslcsrgen -- %s", "generate a certificate CSR from the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sslcsrgen -g");
    KorvexPrint("korvex sslcsrgen -g -f <filename>");
    KorvexPrint("korvex sslcsrgen -s\n");
    KorvexPrint("-f : download generated CSR file to local filesystem");
    KorvexPrint("-g : generate new certificate signing request (CSR)");
    KorvexPrint("-s : display current status of CSR operation");
    return 0;
}
