// The legacy front end: the hand-off table through which the remote front
// end offers a command line to the legacy path, the option parser t3getopt
// and vaviz_main (options, session record, credentials, transport, card-type
// probe, dispatch through the command table, forwarding to the firmware).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getopt2.h"
#include "korvexxt.h"
#include "prompt.h"
#include "stdwrite.h"
#include "strlib.h"
#include "vaviz.h"

// Runs one legacy command line from its options to an exit code. Options and prompts fill
// g_session and the global settings, the session record opens a transport, and the words left over
// go to a table handler or to the firmware. The parsing and credential steps return 0 to go on and
// anything else to stop, after which vaviz_main still closes the log and transport and clears the
// password. The hand-off functions at the end share t3getopt and its position with the main
// parser, so both callers reset optind and g_cursor first. All of this state is process-wide, so
// two runs must not overlap.
uint32_t g_tp_tout = 10;
uint32_t g_bRemote = 0;
unsigned g_vavizTransportType = 0;
uint32_t card_type = 0;

namespace {

constexpr const char* kProgram = "korvex";
constexpr const char* kDefaultUser = "korvexuser";
constexpr size_t kAddrField = sizeof(_TAMB_TRANSPORT_INFO::addr);
constexpr size_t kLogNameField = sizeof g_logfile;

int g_cursor = 1;             // t3getopt's position within argv[optind]
// True from a successful vaviz_tp_init until a successful vaviz_tp_close. SetTransport and the end
// of vaviz_main rely on it to decide whether there is something to close.
bool g_transportOpen = false;
_TAMB_TRANSPORT_INFO g_session{};

bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Overwrites a secret in place (argv included), so that it leaves neither
// the process list nor memory once copied.
void Wipe(char* text)
{
    // The length comes from strlen, so the text must still be terminated. Afterwards the string is
    // empty.
    if (text) explicit_bzero(text, std::strlen(text));
}

// Opens the transport the record describes, closing an open one first. A remote run may come here
// twice, with transport 3 and then 4. If the close fails, the flag stays set and vaviz_main tries
// the close again at the end.
int SetTransport(_TAMB_TRANSPORT_INFO* session)
{
    if (g_transportOpen) {
        if (int rc = vaviz_tp_close(); rc != 0) return rc;
        g_transportOpen = false;
    }
    int rc = vaviz_tp_init(session);
    if (rc == 0) g_transportOpen = true;
    return rc;
}

// The error text of a library or firmware code ("" when it has none).
std::string ErrorText(int code)
{
    // Zero-filled, so the text is terminated even if the library writes nothing.
    char text[256] = {};
    if (!pLibkiv || pLibkiv->tambGetErrorMessage(code, text, sizeof text) != 0) return "";
    return text;
}

// Reads one line of at most 255 characters; the trailing newline is
// dropped, nothing else. False when the line is longer. Ctrl-C or SIGTERM
// while it waits sets *interrupted.
bool ReadLine(char* out, size_t size, bool* interrupted)
{
    size_t n = 0;
    bool tooLong = false;
    OSPromptInput in(OSPromptInput::Mode::Visible);
    int c;
    // Any negative value ends the line just as a newline does, so end of input after some text
    // still yields that text. An overlong line is read to its end, which keeps its tail from being
    // taken as the answer to the next prompt.
    while ((c = in.Get()) >= 0 && c != '\n') {
        if (n + 1 < size) out[n++] = static_cast<char>(c);
        else tooLong = true;
    }
    // n never passes size - 1, because the loop stores a character only while n + 1 < size. With
    // the 256-byte user field that is 255 characters and the terminator.
    out[n] = '\0';
    *interrupted = c == OS_PROMPT_INTERRUPTED;
    return !tooLong;
}

// A hexadecimal value as "%x" reads it; false when none.
bool ScanHex(const char* text, unsigned long* value)
{
    if (!text) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good value.
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 16);
    // Text after the digits is ignored: "5 x" gives 5, while "x" gives no value.
    if (end == text || errno == ERANGE) return false;
    *value = v;
    return true;
}

// Two results come back: the return value is the library's code for the call, and *status is the
// status that came with the answer. Callers must check both before using the text. The buffer is
// cleared first because ProbeCardType uses the same one for two objects.
int ObjectGet(int group, int object, char* out, int size, int* status)
{
    std::memset(out, 0, static_cast<size_t>(size));
    return pLibkiv->spcmpObjectIdGet(g_vrlType, group, object, 0, out, size, status);
}

// Step 9 of vaviz_main: the card type from the controller type, name and
// platform objects. 0 to go on; 255 after a message; -1 when the caller is
// to print the help instead.
int ProbeCardType(bool helpAlone)
{
    char value[40];
    int status = 0;
    int rc = ObjectGet(1, 2, value, sizeof value, &status);
    if (rc != 0) {
        if (helpAlone) return -1;
        if (rc == LIBKIV_RESETTING)
            vaviz_msg(VAVIZ_MSG_ERR, "The KIV is currently being reset.  Please retry again later.\n");
        else
            vaviz_msg(VAVIZ_MSG_ERR,
                      "ERROR: Unable to communicate with KIV controller. Please make sure that a KIV\n"
                      "controller is present in the server and appropriate software is installed.\n");
        return 255;
    }
    // The call worked but the object gave a nonzero status. card_type stays 0 as Run left it, and
    // Dispatch then skips its card check.
    if (status != 0) return 0;
    unsigned long type = 0;
    // An unreadable type counts as 0, which matches no case below and so leads to the platform
    // object.
    if (!ScanHex(value, &type)) type = 0;
    card_type = 0;
    if (type == 5) card_type = CARD_TAMB4;
    else if (type == 3) card_type = CARD_TAMB3;
    else if (type == 4) {
        // Stands as the answer when the name object cannot be read. When the name is read, it
        // decides instead, and a name with no match sets card_type back to 0 so that the platform
        // object is asked.
        card_type = CARD_ZOV_MC;
        char name[40];
        if (ObjectGet(1, 6, name, sizeof name, &status) == 0 && status == 0) {
            // The name may come as "key=value"; the search then covers just the part after the
            // first '='.
            const char* eq = std::strchr(name, '=');
            const char* text = eq ? eq + 1 : name;
            struct {
                const char* name;
                uint32_t bit;
            } const kNames[] = {{"TAMB III/XT", CARD_TAMB3_XT}, {"ZOV/O", CARD_ZOV_O}, {"ZOV/MC", CARD_ZOV_MC},
                                {"ZOV", CARD_ZOV}};
            card_type = 0;
            // The first match wins, so order matters: "ZOV" is contained in "ZOV/O" and "ZOV/MC"
            // and has to stay last, or both would be taken for a plain ZOV.
            for (const auto& n : kNames)
                if (std::strstr(text, n.name)) {
                    card_type = n.bit;
                    break;
                }
        }
    }
    if (card_type != 0) return 0;
    rc = ObjectGet(17, 7, value, sizeof value, &status);
    if (rc != 0 || status != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Unable to get TAMB platform type\n", g_hdr);
        return 255;
    }
    // Base 0 accepts decimal, 0x hex and leading-zero octal. Text that is no number gives 0 and
    // ends in the unknown-platform error.
    long platform = std::strtol(value, nullptr, 0);
    switch (platform) {
        case 1: card_type = CARD_TAMB3; break;
        case 2: card_type = CARD_ZOV_O; break;
        case 3: card_type = CARD_ZOV; break;
        case 4: card_type = CARD_ZOV_MC; break;
        case 5: card_type = CARD_TAMB4; break;
        default:
            vaviz_msgf(VAVIZ_MSG_ERR, "ERROR: Unknown KIV platform: %d\n", static_cast<int>(platform));
            return 255;
    }
    return 0;
}

// Steps 11 and 12: the table's row for the command word, or the firmware.
int Dispatch(int words, char** word)
{
    for (int i = 0; vaviz_cmdtable[i].name; ++i) {
        const VAVIZ_CMD_ENTRY& row = vaviz_cmdtable[i];
        if (!EqualNoCase(row.name, word[0])) continue;
        // A card_type of 0 means unknown and lets every row through. Otherwise the row's mask must
        // contain the card's bit: CARD_NOT_TAMB4 (0xffbf) lacks 64, so such a row is refused on a
        // CARD_TAMB4.
        if (card_type != 0 && (row.cardMask & card_type) == 0) {
            vaviz_msg(VAVIZ_MSG_ERR, "ERROR: command is not supported on the target KIV\n");
            return 255;
        }
        // Handlers see the canonical name (same length: only the case differs).
        std::memcpy(word[0], row.name, std::strlen(row.name));
        StrFormatBounded(g_hdr, sizeof g_hdr, "%s %s:", kProgram, row.name);
        // A row whose first option entry is empty takes no arguments, so it runs only when the
        // command word stands alone.
        if (row.options[0].option || words == 1) return row.handler(words, word);
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: The specified subcommand does not accept options\n", g_hdr);
        return 255;
    }
    // Reached when no table row has this name, so a table row takes precedence over a firmware
    // command of the same name. The firmware's list is compared case-sensitively, unlike the
    // table.
    if (vavizCheckFirmwarePublicCommand(word[0])) return vaviz_sendcommand(words, word);
    vaviz_msg(VAVIZ_MSG_ERR, "ERROR: the command that was entered is not valid\n");
    return 255;
}

// Records which options were seen, so that Credentials can judge their combination once parsing is
// done, whatever order they came in.
struct Flags {
    bool r = false, u = false, p = false, i = false;
};

// Step 4: the options. 0 to go on, else the result.
int ParseOptions(int argc, char** argv, Flags& f)
{
    // GetTransportType may already have walked an argument list with the same parser, so both
    // halves of its position are reset.
    korvexopt::optind = 1;
    g_cursor = 1;
    for (int c; (c = t3getopt(argc, argv, "v:S:l:L:t:iu:p:r:db")) != -1;) {
        const char* arg = korvexopt::optarg;
        switch (c) {
            case 'v':
                if (check_msg_level(arg, &g_verbo) != 0) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -v opt argument.\n", kProgram);
                    return 255;
                }
                break;
            case 'l':
                if (check_msg_level(arg, &g_log) != 0) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: Invalid argument.Valid logging levels are from 1 to 7 \n",
                               kProgram);
                    return 255;
                }
                break;
            case 'L':
                if (korvexopt::optind >= argc) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: missing filename\n", kProgram);
                    return 255;
                }
                if (!StrCopyBounded(g_logfile, kLogNameField, arg)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -L argument too long\n", kProgram);
                    return 255;
                }
                break;
            case 't': {
                unsigned long v = 0;
                if (!ScanHex(arg, &v)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -t opt argument.\n", kProgram);
                    return 255;
                }
                // ScanHex reads the argument as hexadecimal: "-t 20" stores 32.
                g_tp_tout = static_cast<uint32_t>(v);
                break;
            }
            case 'r': {
                g_bRemote = 1;
                f.r = true;
                if (std::strlen(arg) >= kAddrField) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -r argument too long\n", kProgram);
                    return 255;
                }
                std::string_view text(arg);
                size_t colon = text.find(':');
                // Without a colon, substr(0, npos) copies the whole argument and the port stays
                // -1.
                StrCopyBounded(g_session.addr, text.substr(0, colon));
                if (colon != std::string_view::npos) {
                    // A decimal number below 65536; leading zeros do not count
                    // against its length ("000080" is port 80).
                    std::string_view port = text.substr(colon + 1);
                    bool ok = !port.empty() && port.find_first_not_of("0123456789") == std::string_view::npos;
                    // For a port of zeros alone the search returns npos; min turns that into the
                    // full length, leaving no digits, which the next lines read as "0".
                    std::string_view digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
                    ok = ok && digits.size() <= 5;
                    long n = ok ? std::strtol(std::string(digits.empty() ? "0" : digits).c_str(), nullptr, 10) : -1;
                    // Five digits can still be too large: "70000" passes the length test and is
                    // refused here.
                    if (!ok || n >= 65536) {
                        vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -r port number invalid\n", kProgram);
                        return 255;
                    }
                    g_session.port = static_cast<int32_t>(n);
                }
                break;
            }
            case 'u':
                if (!StrCopyBounded(g_session.user, arg)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -u argument too long\n", kProgram);
                    return 255;
                }
                f.u = true;
                break;
            case 'p': {
                bool fits = StrCopyBounded(g_session.password, arg);
                // Wiped before the length check, so the password is gone from argv even when it is
                // rejected. For "-pSECRET" optarg points into the word, and just the part after
                // "-p" is cleared.
                Wipe(korvexopt::optarg);
                if (!fits) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: -p argument too long\n", kProgram);
                    return 255;
                }
                f.p = true;
                break;
            }
            case 'i': f.i = true; break;
            // The option string gives S a colon, so t3getopt fetches an argument. With "-S getsel"
            // optarg is the whole next word, and optind steps back so that it is seen again; with
            // "-Sx" optarg points inside the option's own word and nothing is given back.
            case 'S':
                g_session.verifyPeer = 1;
                // -S is a flag: a separate argument word is parsed again.
                if (arg == argv[korvexopt::optind - 1]) --korvexopt::optind;
                break;
            case 'd': break;
            default: return 255;   // -b, and every unknown option after t3getopt's message
        }
    }
    return 0;
}

// Step 5: credentials and the privilege check. 0 to go on.
int Credentials(const Flags& f)
{
    // A local run needs the privilege check and must not carry credentials. A remote run passes in
    // just two forms: -u with -p, or -i alone, which prompts for both.
    if (!f.r) {
        if (!vaviz_checkprivileges()) {
            vaviz_msg(VAVIZ_MSG_ERR,
                      "ERROR: Insufficient privilege level - You do not have\nthe required privileges to run this "
                      "application locally\n");
            return 255;
        }
        if (f.u || f.p || f.i) {
            vaviz_msg(VAVIZ_MSG_ERR, "ERROR: -u, -p, -i opts without -r opts\n");
            return 255;
        }
        return 0;
    }
    if (!f.i && !(f.u && f.p)) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: -r option requires -u and either -p or -i to be specified\n");
        return 255;
    }
    // Starting value for a remote run; Run raises it to 4 when the target reports that transport.
    g_session.transport = 3;
    if (f.u && f.i && !f.p) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: -u requires either -p or -i to be specified\n");
        return 255;
    }
    if (f.p && f.i) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: only one of the two is allowed, -p | -i\n");
        return 255;
    }
    g_session.mode = 3;
    if (f.u && f.p) return 0;
    OSStdWrite(STDOUT_FILENO, "username: ");
    bool interrupted = false;
    // The typed line replaces the default user name set by vaviz_main. An empty line therefore
    // leaves an empty name rather than the default.
    const bool fits = ReadLine(g_session.user, sizeof g_session.user, &interrupted);
    if (interrupted) {
        // Nothing has been sent: the run ends as a prompt that failed.
        OSStdWrite(STDOUT_FILENO, "\n");
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: Getting password. \n");
        return 255;
    }
    if (!fits) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: specified username too long\n");
        return 255;
    }
    int rc = getPasswordFromUser(g_session.password, "password: ");
    if (rc == -2) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: specified password too long\n");
        return 255;
    }
    if (rc != 0) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: Getting password. \n");
        return 255;
    }
    return 0;
}

// Steps 6 to 12, after the options and credentials.
int Run(int argc, char** argv, const Flags& f)
{
    // The first opening uses transport 1 for a local run and 3 for a remote one. Its failure code
    // is returned as it is, and vavizFinalResult turns a negative one into 1.
    if (int rc = SetTransport(&g_session); rc != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "ERROR: loading transport libary (RC=%d)\n", rc);
        return rc;
    }
    card_type = 0;
    if (f.r) {
        g_vavizTransportType = 0;
        int rc = pLibkiv->spcmpTcpGetSupportedTransport(g_session.addr, &g_vavizTransportType);
        if (rc != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", ErrorText(rc).c_str());
            return 255;
        }
        // A reported 4 means the session must be reopened with the new transport value before any
        // command is sent. With any other value the open transport is kept, and just two user
        // names, root and the default one, are let through.
        if (g_vavizTransportType == 4) {
            g_session.transport = 4;
            rc = SetTransport(&g_session);
            if (rc != 0) {
                std::string text = ErrorText(rc);
                vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", text.empty() ? "ERROR: Failed to initialize transport" : text.c_str());
                if (rc == LIBKIV_CERT_NOT_VERIFIED)
                    vaviz_msg(VAVIZ_MSG_ERR,
                              "ERROR: KIV certificate not verified; set KIV_ACCEPT_UNVERIFIED_CERT=1 to connect anyway\n");
                return 255;
            }
        } else if (std::strcmp(g_session.user, "root") != 0 && std::strcmp(g_session.user, kDefaultUser) != 0) {
            vaviz_msg(VAVIZ_MSG_ERR, "ERROR: User authentication failed\n");
            return 255;
        }
    }
    // t3getopt stops at the first word that is no option, so optind now marks the command word and
    // the rest are its arguments.
    int words = argc - korvexopt::optind;
    char** word = argv + korvexopt::optind;
    if (words <= 0) {
        vaviz_cmd_help(0, nullptr);
        return 0;
    }
    if (words > 1 && EqualNoCase(argv[1], "help")) {
        vaviz_cmd_help(words, word);
        return 0;
    }
    // For a lone "help" a failed controller query is no error: the probe returns -1 and the help
    // is printed without the card type.
    int probe = ProbeCardType(words == 1 && EqualNoCase(argv[1], "help"));
    if (probe < 0) {
        vaviz_cmd_help(0, nullptr);
        return 0;
    }
    if (probe != 0) return probe;
    // The log opens after the probe, so it starts with the command itself. vaviz_main stops it on
    // the way out.
    if (int rc = vaviz_start_log(); rc != 0) return rc;
    return Dispatch(words, word);
}

}  // namespace

// Returns the next option letter, '?' after an error message, or -1 at the end of the options.
// g_cursor is 1 at the start of a word and larger inside a cluster. For "-iv 3" the first call
// returns i and moves the cursor to 2; the second returns v with optarg "3", moves optind on by 2
// and sets the cursor back to 1.
int t3getopt(int argc, char** argv, const char* optstring)
{
    using korvexopt::optarg;
    using korvexopt::optind;
    if (g_cursor == 1) {
        // A word without a leading '-' and a lone "-" end the options without being consumed; "--"
        // ends them too but is skipped.
        if (optind >= argc || !argv[optind] || argv[optind][0] != '-' || argv[optind][1] == '\0') return -1;
        if (std::strcmp(argv[optind], "--") == 0) {
            ++optind;
            return -1;
        }
    }
    const char* word = argv[optind];
    int c = static_cast<signed char>(word[g_cursor]);
    ::optopt = c;
    // strchr would find the terminator of optstring for a zero character, so that case is kept
    // out.
    const char* spec = c ? std::strchr(optstring, c) : nullptr;
    // The colon occurs in optstring as a marker, so it must be refused as an option letter by
    // hand.
    if (c == ':' || !spec) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: illegal option -- %c\n", g_hdr, c);
        // Steps over the bad letter alone, so the rest of a cluster is still parsed if the caller
        // goes on.
        if (word[++g_cursor] == '\0') {
            g_cursor = 1;
            ++optind;
        }
        return '?';
    }
    if (spec[1] != ':') {
        if (word[++g_cursor] == '\0') {
            g_cursor = 1;
            ++optind;
        }
        optarg = nullptr;
        return c;
    }
    // The rest of the word is the argument, as in "-v3". Otherwise the whole next word is taken
    // even when it starts with '-': in "-u -p" the user name becomes "-p".
    if (word[g_cursor + 1] != '\0') {
        optarg = const_cast<char*>(word + g_cursor + 1);
        ++optind;
    } else if (optind + 1 < argc && argv[optind + 1]) {
        optarg = argv[optind + 1];
        optind += 2;
    } else {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: option requires an argument -- %c\n", g_hdr, c);
        g_cursor = 1;
        ++optind;
        return '?';
    }
    g_cursor = 1;
    return c;
}

// Reads a mask of the VAVIZ_MSG bits, hence the range 0 to 7: 3 is output and errors, 5 output and
// notes. *mask is left alone when the text is refused.
int check_msg_level(const char* text, uint32_t* mask)
{
    unsigned long v = 0;
    if (!mask || !ScanHex(text, &v) || v > 7) return 255;
    *mask = static_cast<uint32_t>(v);
    return 0;
}

int vaviz_cmd_exit_msg(int status, const char* answer)
{
    if (status == 0) {
        vaviz_msg(VAVIZ_MSG_OUT, answer);
    } else {
        // The prefix and the answer go out separately, so the answer is never used as a format
        // string.
        vaviz_msgf(VAVIZ_MSG_ERR, "%s Firmware: ", g_hdr);
        vaviz_msg(VAVIZ_MSG_ERR, answer);
    }
    return status;
}

int vaviz_tp_err_dflt(int code)
{
    vaviz_msgf(VAVIZ_MSG_OUT, "%s Transport: ERROR: (RC=%d)\n", g_hdr, code);
    return code;
}

bool vavizListsCommand(const char* listing, const char* name)
{
    if (!listing || !name || !name[0]) return false;
    size_t len = std::strlen(name);
    // A hit that fails does not end the search. For "set" in "setkiv\nset\n" the first hit is
    // followed by 'k' and the second, after the newline, matches. A last line without a newline
    // does not count.
    for (const char* p = std::strstr(listing, name); p; p = std::strstr(p + 1, name)) {
        if (p != listing && p[-1] != '\n') continue;
        const char* after = p + len;
        if (after[0] == '\n') return true;
        if ((after[0] == '\r' || after[0] == ' ') && after[1] == '\n') return true;
    }
    return false;
}

bool vavizCheckFirmwarePublicCommand(const char* name)
{
    if (!name || !name[0]) return false;
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    // A failed call and a nonzero status both count as not listed, so Dispatch then reports the
    // command as not valid.
    if (vavizSendLine(VavizLine("t3debug gethelp"), answer.data(), &status) != 0 || status != 0) return false;
    return vavizListsCommand(answer.c_str(), name);
}

int vavizFinalResult(int result)
{
    if (result >= 0) return result;
    // The default g_verbo of 3 lacks bit 4, so the conversion is normally silent.
    if (g_verbo & VAVIZ_MSG_NOTE)
        vaviz_msgf(VAVIZ_MSG_NOTE, "%s:NOTE: converting negative return of 0x%x to 1.\n", kProgram,
                   static_cast<unsigned>(result));
    return 1;
}

int vaviz_main(int argc, char** argv)
{
    // A process can come through here more than once, by way of Execute, so settings from an
    // earlier run are put back to their defaults.
    g_bRemote = 0;
    g_verbo = 3;
    g_tp_tout = 10;
    g_log = 0;
    StrCopyBounded(g_logfile, "korvex.log");
    g_hdr[0] = '\0';
    card_type = 0;
    // Answered before the library is fetched or an option is parsed, so it works without a
    // controller. It must be the very first argument.
    if (argc >= 2 && argv && EqualNoCase(argv[1], "version")) return vaviz_cmd_version(0, nullptr);

    g_session = _TAMB_TRANSPORT_INFO{};
    g_session.kind = 3;
    g_session.transport = 1;
    g_session.mode = 1;
    StrCopyBounded(g_session.user, kDefaultUser);
    g_session.port = -1;
    g_session.verifyPeer = 0;

    int result;
    // The interface pointer is kept between runs and fetched just once.
    if (!pLibkiv) pLibkiv = libkivGetInterface(LIBKIV_SIGNATURE);
    if (!pLibkiv) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: Failed to initialize LIBKIV library interface\n");
        result = 255;
    } else {
        Flags f;
        result = ParseOptions(argc, argv, f);
        if (result == 0) result = Credentials(f);
        if (result == 0) result = Run(argc, argv, f);
    }
    // Reached after success and failure alike, so an error return in the steps above needs no
    // cleanup of its own. The result of the close is dropped in favour of the command's.
    vaviz_stop_log();
    if (g_transportOpen) {
        vaviz_tp_close();
        g_transportOpen = false;
    }
    // g_session outlives the run, so the password would otherwise stay in memory after the
    // command.
    explicit_bzero(g_session.password, sizeof g_session.password);
    libkivForgetSessionSecrets();
    return vavizFinalResult(result);
}

// ---- the hand-off ----------------------------------------------------------------

namespace {

// Returns 2 when the arguments hold no usable -r address and 0 otherwise. A return of 0 does not
// mean that a transport was found: *type still says KORVEXXT_TRANSPORT_NONE when the library is
// unavailable or the query fails.
int GetTransportType(int argc, char** argv, unsigned* type)
{
    if (!type) return 2;
    *type = KORVEXXT_TRANSPORT_NONE;
    if (argc <= 0 || !argv) return 2;
    const char* address = nullptr;
    bool tooLong = false;
    korvexopt::optind = 1;
    g_cursor = 1;
    for (int c; (c = t3getopt(argc, argv, "r:")) != -1;) {
        if (c != 'r') continue;
        // With several -r options the last one that fits is kept, but a single overlong one makes
        // the whole call return 2.
        if (std::strlen(korvexopt::optarg) >= kAddrField) tooLong = true;
        else address = korvexopt::optarg;
    }
    // Leaves the shared parser at the first word again for whoever parses next.
    korvexopt::optind = 1;
    g_cursor = 1;
    if (!address || tooLong) return 2;
    libkivInterface* lib = libkivGetInterface(LIBKIV_SIGNATURE);
    if (!lib) return 0;
    // The library's transport number is mapped for the caller: 4 becomes 1, any other value 0.
    unsigned reported = 0;
    if (lib->spcmpTcpGetSupportedTransport(address, &reported) != 0) return 0;
    *type = reported == 4 ? 1 : 0;
    return 0;
}

int Execute(int argc, char** argv) { return vaviz_main(argc, argv); }

// Has static storage, so the pointer that korvexxtGetInterface hands out stays valid and must not
// be freed.
const korvexxtInterface kInterface{4, 0, 20, GetTransportType, Execute};

}  // namespace

const korvexxtInterface* korvexxtGetInterface(int signature)
{
    // Any other signature gets a null pointer, which the caller has to check before using the
    // table.
    return signature == KORVEXXT_SIGNATURE ? &kInterface : nullptr;
}
