/*
 * Runs one korvex command against a remote Kiv and turns its outcome into an exit status. A
 * command line the legacy path claims is handed over whole; otherwise the options are parsed, the
 * address and words are checked, and a transport context is opened. Once connected, the run does
 * discovery, settles the credentials, joins the words and logs in. The client-side handlers are
 * then offered the command in table order, and the first that does not answer
 * REMOTE_KORVEX_NOT_MINE decides the status; if none takes it, the text is sent to the Kiv.
 */
#include "remote.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "getopt2.h"
#include "korvexxt.h"
#include "oslib.h"
#include "output.h"
#include "prompt.h"
#include "strlib.h"
#include "subcommands/remotesub.h"
#include "tracelog.h"
#include "transport/tryalloc.h"
#include "version.h"

// The client-side subcommand handlers, tried in order before a command is
// forwarded to the Kiv as text.
RemoteKorvexHandler remoteKorvexCommandTable[] = {
    RemoteKorvexGetconfig,
    RemoteKorvexConfig,
    RemoteKorvexGetsel,
    RemoteKorvexGetkivlog,
    RemoteKorvexGettracelog,
    RemoteKorvexSslcertupload,
    RemoteKorvexSslcertdownload,
    RemoteKorvexSslkeyupload,
    RemoteKorvexSslcsrgen,
    RemoteKorvexEdid,
    RemoteKorvexFwupdate,
    RemoteKorvexBootblock,
    RemoteKorvexUsercertupload,
    RemoteKorvexKrbkeytabupload,
    RemoteKorvexSshpkauth,
    RemoteKorvexTestKmsConnectivity,
    RemoteKorvexSslCertReset,
    nullptr,
};

// Set after discovery and put back to null at the end of the run, so it is to be read only while
// RunConnected is active.
const char* remoteEndpoint = nullptr;

namespace {

constexpr const char* kOptions = "v:l:L:t:iSu:p:r:P:d";
constexpr uint16_t kDefaultPort = 443;
constexpr uint32_t kHostSize = 255;
constexpr uint32_t kPortSize = 16;
constexpr uint32_t kRetryWaitMs = 2000;
constexpr const char* kAcceptEnv = "KIV_ACCEPT_UNVERIFIED_CERT";
constexpr const char* kSyntaxError = "The syntax of the command specified is not correct.";

// Records that an option was given, apart from its value: -P with an empty text still selects the
// -P branch of ResolveAddress.
enum RemoteFlag : uint32_t {
    FLAG_R = 1u << 0,
    FLAG_U = 1u << 1,
    FLAG_P = 1u << 2,
    FLAG_I = 1u << 3,
    FLAG_S = 1u << 4,
    FLAG_PORT = 1u << 5,
};

// A copy of a secret that is wiped when replaced and when it goes.
struct SecretCopy {
    std::string text;
    // The old text is wiped before the assignment, because a longer value can make the string move
    // to a new buffer and leave the old bytes behind in freed memory.
    void Assign(const char* value)
    {
        Wipe();
        text = value;
    }
    void Wipe() { explicit_bzero(text.data(), text.size()); }
    ~SecretCopy() { Wipe(); }
};

// user points into argv or RunConnected's prompt buffer, password into passwordCopy or the other
// prompt buffer; neither pointer may be used once its buffer is gone.
struct RemoteOptions {
    uint32_t flags = 0;
    char host[kHostSize] = {};
    char portText[kPortSize] = {};
    const char* user = nullptr;
    const char* password = nullptr;
    SecretCopy passwordCopy;   // -p's text, which is wiped from the arguments
};

// Port 0 parses as a number but is turned away, so the accepted range is 1 to 65535.
bool PortTextValid(const char* text, uint16_t* port)
{
    if (!StrIsUINT16(text)) return false;
    *port = StrToUINT16(text);
    return *port != 0;
}

// Options up to the first word that is not one. -1 when parsing goes on to
// the run, else the status that ends it.
int ParseOptions(int argc, char** argv, RemoteOptions& o)
{
    // The parser's state is program-wide, so an earlier parse would otherwise leave this one
    // starting past the first option.
    getopt2Reset();
    for (int c; (c = getopt2(argc, argv, kOptions)) != -1;) {
        const char* arg = korvexopt::optarg;
        switch (c) {
            case 'r':
                o.flags |= FLAG_R;
                if (!StrCopyBounded(o.host, arg)) {
                    KorvexError("Invalid IP Address");
                    return 2;
                }
                break;
            case 'u':
                o.flags |= FLAG_U;
                o.user = arg;
                break;
            case 'p':
                // The password must not stay readable in the process list:
                // copied, then wiped from the argument vector.
                o.flags |= FLAG_P;
                o.passwordCopy.Assign(arg);
                // The parser has already moved past this text, so clearing it does not upset the
                // parse. For -pSECRET only the part after -p is cleared.
                explicit_bzero(korvexopt::optarg, std::strlen(korvexopt::optarg));
                // Taken after Assign, since a second -p may move the string's buffer.
                o.password = o.passwordCopy.text.c_str();
                break;
            case 'i':
                o.flags |= FLAG_I;
                break;
            case 'S':
                o.flags |= FLAG_S;
                break;
            case 'P':
                o.flags |= FLAG_PORT;
                if (!StrCopyBounded(o.portText, arg)) KorvexError("Invalid Port Number");
                break;
            case 'd':
                TraceLogSetLevel(0xFFFFFFFFu);
                TraceLogSetComponent(0xFFFFFFFFu);
                TraceLogSetTarget(TRACE_TARGET_STDOUT);
                break;
            // Accepted and ignored together with their arguments, so that in -l 5 getsel the 5 is
            // not taken for the subcommand.
            case 'v':
            case 'l':
            case 'L':
                break;
            case GETOPT2_MISSING_ARGUMENT:
                KorvexError("Option -%c requires an argument", ::optopt);
                return 2;
            default:
                KorvexError("Invalid option -%c specified", c);
                return 2;
        }
    }
    return -1;
}

// Host and port from -r and -P; 0 when usable, else the run's status.
int ResolveAddress(RemoteOptions& o, const char** host, uint16_t* port)
{
    *host = o.host;
    *port = kDefaultPort;
    // With -P the -r text is used whole, with no search for brackets or a colon.
    if (o.flags & FLAG_PORT) {
        if (!PortTextValid(o.portText, port)) {
            KorvexError("-P port number specified is invalid");
            return 2;
        }
    } else if (o.host[0] == '[') {
        // [a:b]:8443 gives host a:b and port 8443. Within this branch the port is required: [a:b]
        // alone is refused, because no colon follows the bracket.
        char* close = std::strchr(o.host, ']');
        if (!close) {
            KorvexError("Invalid IP address specified");
            return 2;
        }
        if (close[1] != ':' || !PortTextValid(close + 2, port)) {
            KorvexError("-r port number specified is invalid");
            return 2;
        }
        *close = '\0';
        *host = o.host + 1;
    } else if (char* colon = std::strchr(o.host, ':'); colon && !std::strchr(colon + 1, ':')) {
        *colon = '\0';
        // Exactly one colon separates host and port: kiv:8443 gives kiv and 8443. Text with two or
        // more colons, such as a bare IPv6 address, is left whole and the default port 443 stays.
        if (!PortTextValid(colon + 1, port)) {
            KorvexError("-r port number specified is invalid");
            return 2;
        }
    }
    // Catches -r :8443 and -r []:8443, where cutting off the port leaves no host.
    if ((*host)[0] == '\0') {
        KorvexError("Invalid IP address specified");
        return 2;
    }
    return 0;
}

// Connects with certificate checking; 0 when connected, else the status.
int Connect(XMLHTTP_CONTEXT* ctx, const char* host, uint16_t port, uint32_t flags)
{
    // Up to three attempts are made: the first, a second after a certificate failure that the user
    // chose to accept, and a last one after 2000 ms. The last keeps the certificate setting in
    // force by then.
    sslCertificateConfig(0, 0);
    int rc = xmlHttpConnect(ctx, host, port, XMLHTTP_CONNECT_TIMEOUT_MS);
    if (rc == 0) return 0;
    const char* why = xmlSslCertErrStr();
    if (sslCertificateError(1, 0) == -1 && why) {
        KorvexPrint("Security Alert: Certificate is invalid - %s", why);
        const char* accept = std::getenv(kAcceptEnv);
        // -S beats the environment variable: with it the run stops even if the variable is 1.
        // Without -S only the exact text 1 lets the run go on.
        if ((flags & FLAG_S) || !accept || std::strcmp(accept, "1") != 0) {
            KorvexPrint("Korvex not continuing execution of the command.");
            if (!(flags & FLAG_S)) {
                KorvexPrint("Set %s=1 to continue with a certificate that fails verification.", kAcceptEnv);
            }
            KorvexError("Unable to connect to KIV at specified IP address.");
            return 1;
        }
        KorvexPrint("Continuing execution. Use -S option for korvex to stop execution on certificate-related errors.");
        sslCertificateConfig(0, 1);
        rc = xmlHttpConnect(ctx, host, port, XMLHTTP_CONNECT_TIMEOUT_MS);
        KorvexClearProgressLine();
        if (rc == 0) return 0;
    }
    OSSleep(kRetryWaitMs);
    if (xmlHttpConnect(ctx, host, port, XMLHTTP_CONNECT_TIMEOUT_MS) == 0) return 0;
    KorvexError("Unable to connect to KIV at specified IP address.");
    return 1;
}

// The prompts of -i. The answers go to the caller's buffers; 0 when usable.
// Ctrl-C or SIGTERM at either prompt, or the end of input at the password,
// ends the run before anything is sent, as a login that failed.
int PromptCredentials(char (&user)[REMOTE_PROMPT_BUFFER_SIZE + 1], char (&password)[REMOTE_PROMPT_BUFFER_SIZE + 1])
{
    // The empty print ends the prompt's line, so that the error starts on a line of its own.
    auto abandon = [&password] {
        explicit_bzero(password, REMOTE_PROMPT_BUFFER_SIZE + 1);
        KorvexPrint("%s", "");
        KorvexError("Login failed.");
        return 1;
    };
    KorvexPrintNoNewline("UserName: ");
    // One blank-delimited word of at most 255 characters.
    uint32_t n = 0;
    {
        OSPromptInput in(OSPromptInput::Mode::Visible);
        int ch;
        while ((ch = in.Get()) >= 0 && std::isspace(ch)) {}
        while (ch >= 0 && !std::isspace(ch) && n < REMOTE_PROMPT_BUFFER_SIZE) {
            user[n++] = static_cast<char>(ch);
            // Nothing more is read once 255 characters are stored. Such a word is refused below,
            // so 254 is the longest user name accepted.
            if (n < REMOTE_PROMPT_BUFFER_SIZE) ch = in.Get();
        }
        // Plain end of input is not an interruption here: the word read so far stands, and the
        // password prompt decides whether the run goes on.
        if (ch == OS_PROMPT_INTERRUPTED) return abandon();
    }
    user[n] = '\0';
    if (n > REMOTE_PROMPT_BUFFER_SIZE - 1) {
        KorvexError("Specified username is too long");
        return 1;
    }
    // The blank or line end that ended the word has been read with it: that
    // is the one pending character the password entry must not see.
    KorvexPrintNoNewline("Password: ");
    n = 0;
    {
        OSPromptInput in(OSPromptInput::Mode::HiddenKeys);
        if (!in.Ready()) return abandon();   // never read a password with echo on
        int ch;
        while ((ch = in.Get()) >= 0 && ch != '\0' && ch != '\r' && ch != '\n') {
            // Backspace takes back the last stored character and does nothing on an empty entry.
            // Characters past 255 are dropped, and an entry still holding 255 at the end is
            // refused below.
            if (ch == '\b' || ch == 0x7f) {
                if (n > 0) password[--n] = '\0';
            } else if (n < REMOTE_PROMPT_BUFFER_SIZE) {
                password[n++] = static_cast<char>(ch);
            }
        }
        if (ch < 0) return abandon();
    }
    password[n] = '\0';
    KorvexPrint("%s", "");
    if (n > REMOTE_PROMPT_BUFFER_SIZE - 1) {
        KorvexError("Specified password is too long");
        return 1;
    }
    return 0;
}

// What a failed command exchange is reported as. The detail (an HTTP status,
// seconds waited) fills the %u where there is one.
struct ExchangeFailureText {
    XmlHttpFailure failure;
    const char* text;
};
constexpr ExchangeFailureText kExchangeFailures[] = {
    {XMLHTTP_FAIL_NOT_SENT, "the command could not be sent"},
    {XMLHTTP_FAIL_CLOSED, "the connection to the KIV was lost"},
    {XMLHTTP_FAIL_TIMED_OUT, "no reply from the KIV within %u seconds"},
    {XMLHTTP_FAIL_HTTP_STATUS, "the KIV answered with HTTP status %u"},
    {XMLHTTP_FAIL_SHORT_REPLY, "the KIV's reply was cut short"},
    {XMLHTTP_FAIL_NO_LENGTH, "the KIV's reply has no valid length"},
    {XMLHTTP_FAIL_TOO_LARGE, "the KIV's reply is too large"},
    {XMLHTTP_FAIL_REDIRECT, "a redirection was refused"},
    {XMLHTTP_FAIL_UNREADABLE, "the KIV's reply could not be read"},
};

void PrintExchangeFailure(const XMLHTTP_CONTEXT& ctx, int rc)
{
    if (rc == XMLHTTP_FORBIDDEN) {
        KorvexError("A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and try again.");
        return;
    }
    if (ctx.failure == XMLHTTP_FAIL_REFUSED) {
        KorvexError("Firmware failed request rc = %08x", ctx.failureDetail);
        return;
    }
    // A failure that the table does not list gets the text of its first entry, so that entry must
    // stay a fitting default.
    const char* text = kExchangeFailures[0].text;
    for (const ExchangeFailureText& f : kExchangeFailures) {
        if (f.failure == ctx.failure) text = f.text;
    }
    char reason[96];
    // The detail is passed for each text, and those without %u ignore it. If formatting fails, the
    // raw text is used.
    if (!StrFormatBounded(reason, sizeof reason, text, ctx.failureDetail)) StrCopyBounded(reason, text);
    // Once the request went out the Kiv may have acted on it: say so, so
    // that a setting is checked before the command is tried again.
    KorvexError("Command exchange with the KIV failed: %s%s.", reason,
                ctx.requestSent ? "; the command may have run" : "");
}

void PrintLoginFailure(int rc)
{
    switch (rc) {
        case XMLHTTP_LOGIN_REFUSED: KorvexError("Login failed."); break;
        case XMLHTTP_LOGIN_BAD_CREDENTIALS: KorvexError("Login failed - invalid username or password"); break;
        case XMLHTTP_LOGIN_BAD_PASSWORD: KorvexError("Login failed - invalid password or password"); break;
        default: KorvexError("Unable to login to KIV using the specified address"); break;
    }
}

// Steps of a run between connecting and logging out.
int RunConnected(XMLHTTP_CONTEXT*& ctx, RemoteOptions& o, int words, char** word)
{
    XMLHTTP_DISCOVERY discovery{};
    int rc = xmlHttpDiscover(ctx, &discovery);
    if (rc == XMLHTTP_FORBIDDEN) {
        KorvexError("A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and try again.");
        return 1;
    }
    if (rc != XMLHTTP_OK) {
        KorvexError("Unable to connect to KIV at specified IP address.");
        return 1;
    }
    remoteEndpoint = discovery.endpointType;

    char promptUser[REMOTE_PROMPT_BUFFER_SIZE + 1] = {};
    char promptPassword[REMOTE_PROMPT_BUFFER_SIZE + 1] = {};
    // Clears the typed password on each way out of this function, including the early returns and
    // a handler's answer.
    struct Wipe {
        char* p;
        ~Wipe() { explicit_bzero(p, REMOTE_PROMPT_BUFFER_SIZE + 1); }
    } wipe{promptPassword};
    if (o.flags & FLAG_I) {
        // -i excludes even one of -u and -p, while without -i both are needed: -u alone is
        // refused.
        if (o.flags & (FLAG_U | FLAG_P)) {
            KorvexError("-i may not be specified with -u or -p");
            return 1;
        }
        if (PromptCredentials(promptUser, promptPassword) != 0) return 1;
        o.user = promptUser;
        o.password = promptPassword;
    } else if (!(o.flags & FLAG_U) || !(o.flags & FLAG_P)) {
        KorvexPrint("-r requires -u and -p or -i to be specified");
        return 1;
    }

    auto command = TryMakeBuffer(REMOTE_COMMAND_BUFFER_SIZE);
    auto output = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!command || !output) {
        KorvexError("Failed to allocate memory");
        return 1;
    }
    // Joined before the login, so a command that cannot be written as text ends the run before
    // credentials are sent. This also holds for commands that a handler would take.
    switch (RemoteKorvexJoinWords(words, word, command.get(), REMOTE_COMMAND_BUFFER_SIZE)) {
        case REMOTE_JOIN_OK: break;
        case REMOTE_JOIN_REFUSED: KorvexError("%s", kSyntaxError); return 2;
        case REMOTE_JOIN_TOO_LONG: KorvexError("Command line too long"); return 1;
    }

    // A backslash, slash or at sign in the name, as in user@domain, brings up the wait notice; the
    // line is cleared whether or not the login succeeds.
    if (std::strpbrk(o.user, "\\/@")) KorvexPrintProgress("User authentication in progress.  Please wait...");
    rc = xmlHttpLogin(ctx, o.user, o.password);
    KorvexClearProgressLine();
    if (rc != XMLHTTP_OK) {
        PrintLoginFailure(rc);
        return 1;
    }

    for (RemoteKorvexHandler* h = remoteKorvexCommandTable; *h; ++h) {
        // Handlers get the address of the caller's own pointer, so one that stores another context
        // there changes what the final logout works on.
        int status = (*h)(&ctx, words, word);
        if (status != REMOTE_KORVEX_NOT_MINE) return status;
    }

    // The 8 extra bytes cover the seven characters of "korvex " and the terminating null, so a
    // full command buffer still fits.
    auto line = TryMakeBuffer(REMOTE_COMMAND_BUFFER_SIZE + 8);
    if (!line) {
        KorvexError("Failed to allocate memory");
        return 1;
    }
    if (!StrFormatBounded(line.get(), REMOTE_COMMAND_BUFFER_SIZE + 8, "korvex %s", command.get()) ||
        !xmlHttpCommandFits(line.get())) {
        KorvexError("Command line too long");
        return 1;
    }
    uint32_t code = 1;
    rc = xmlHttpSendCommand(ctx, line.get(), output.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code);
    if (rc != XMLHTTP_OK) {
        PrintExchangeFailure(*ctx, rc);
        return 1;
    }
    if (output[0]) KorvexPrint("%s", output.get());
    // The Kiv's result code becomes the exit status, so a run whose exchange worked can still end
    // nonzero.
    return static_cast<int>(code);
}

}  // namespace

void RemoteKorvexReportExchange(const XMLHTTP_CONTEXT& context, int rc) { PrintExchangeFailure(context, rc); }

bool RemoteKorvexWordsRefused(int argc, char* const* argv)
{
    for (int i = 0; i < argc; ++i)
        if (StrWordUnquotable(argv[i] ? argv[i] : "")) return true;
    return false;
}

RemoteJoinResult RemoteKorvexJoinWords(int argc, char* const* argv, char* out, uint32_t size)
{
    if (!out || size == 0) return REMOTE_JOIN_TOO_LONG;
    out[0] = '\0';
    if (RemoteKorvexWordsRefused(argc, argv)) return REMOTE_JOIN_REFUSED;
    size_t len = 0;
    for (int i = 0; i < argc; ++i) {
        std::string_view w(argv[i] ? argv[i] : "");
        // The 4 covers a separating blank, two quotes and the terminating null. With size 32768
        // and nothing written yet, a word of 32764 characters passes this test and one of 32765
        // does not.
        if (len + w.size() + 4 > size) return REMOTE_JOIN_TOO_LONG;
        std::string piece;
        if (i) piece += ' ';
        StrAppendWord(piece, w);   // refused words were turned away above
        if (!StrAppendBounded(out, size, piece)) return REMOTE_JOIN_TOO_LONG;
        len = std::strlen(out);
    }
    return REMOTE_JOIN_OK;
}

bool RemoteKorvexLegacyKIV(int argc, char** argv)
{
    const korvexxtInterface* xt = korvexxtGetInterface(KORVEXXT_SIGNATURE);
    if (!xt) {
        TRACE_ASSERT_FAILED();
        return false;
    }
    unsigned type = 0;
    xt->GetTransportType(argc, argv, &type);
    return type < KORVEXXT_TRANSPORT_NONE;
}

int RemoteKorvexUsage()
{
    KorvexPrint("Remote KORVEX usage syntax:\n");
    KorvexPrint(" korvex -r <KIV IP address> -u <username> -p <password> <subcommand> <options>");
    KorvexPrint(" korvex -r <KIV IP address> -i <subcommand> <options>\n");
    KorvexPrint(" The \"-i\" option allows the username and password to be entered interactively.");
    KorvexPrint("%s", "");
    KorvexPrint("Examples:\n");
    KorvexPrint(" korvex -r 192.0.2.120 -u kivuser1 -p Kiv1pass getsysinfo");
    KorvexPrint(" korvex -r 192.0.2.120 -u kivuser2 -p Kiv2pass getkivtime");
    KorvexPrint(" korvex -r 192.0.2.120 -u kivuser3 -p Kiv3pass getconfig -g cfgSerial");
    KorvexPrint(" korvex -r 192.0.2.120 -u kivuser5 -p Kiv5pass help getsysinfo");
    KorvexPrint("%s", "");
    KorvexPrint("Display a list of available subcommands for the remote KIV:");
    KorvexPrint("%s", "");
    KorvexPrint(" korvex -r <KIV IP address> -u <username> -p <password> help");
    KorvexPrint("%s", "");
    KorvexPrint("Display more detailed help for a specific subcommand:");
    KorvexPrint("%s", "");
    return KorvexPrint(" korvex -r <KIV IP address> -u <username> -p <password> help <subcommand>");
}

int RemoteKorvexMain(int argc, char** argv, bool* runLocal)
{
    if (runLocal) *runLocal = false;
    // Asked before ParseOptions, because that wipes the -p text from argv and the legacy path is
    // handed the same arguments.
    if (RemoteKorvexLegacyKIV(argc, argv)) {
        const korvexxtInterface* xt = korvexxtGetInterface(KORVEXXT_SIGNATURE);
        if (!xt) {
            TRACE_ASSERT_FAILED();
            return 2;
        }
        return xt->Execute(argc, argv);
    }

    RemoteOptions o;
    // Only -1 means go on. On a final status runLocal stays false, so a bad option is not reported
    // as a command to run locally.
    if (int status = ParseOptions(argc, argv, o); status >= 0) return status;
    if (!(o.flags & FLAG_R)) {
        if (runLocal) *runLocal = true;
        return 0;
    }

    // Parsing stopped at the subcommand, so the options behind it are left to it: in -r kiv
    // getconfig -g cfgSerial, the -g is not looked at here.
    int words = argc - korvexopt::optind;
    char** word = argv + korvexopt::optind;
    if (words <= 0) {
        KorvexShowVersionBanner();
        RemoteKorvexUsage();
        KorvexPrint("%s", "");
        KorvexPrintRule('-');
        KorvexPrint("%s", "");
        return 0;
    }
    // Answered without a connection, and before the address and credentials are checked.
    if (StrEqual(word[0], "version")) {
        KorvexPrint("%s", "");
        KorvexShowVersionInfo();
        KorvexPrint("%s", "");
        return 0;
    }

    const char* host = nullptr;
    uint16_t port = 0;
    if (int status = ResolveAddress(o, &host, &port); status != 0) return status;
    // A word the Kiv would split or misread is refused before anything is sent.
    if (RemoteKorvexWordsRefused(words, word)) {
        KorvexError("%s", kSyntaxError);
        return 2;
    }

    XMLHTTP_CONTEXT* ctx = xmlHttpInit();
    if (!ctx) {
        KorvexError("Failed to initialize transport");
        return 1;
    }
    int status = Connect(ctx, host, port, o.flags);
    if (status == 0) status = RunConnected(ctx, o, words, word);
    // Also reached when Connect or the login failed, so the context is released in one place.
    // Logout comes first, while the connection is still there.
    xmlHttpLogout(ctx);
    xmlHttpDisconnect(ctx);
    xmlHttpUninit(ctx);
    remoteEndpoint = nullptr;
    return status;
}
