// The legacy certificate commands: sslcertupload, sslcertdownload and
// sslcsrgen move SSL material between a local file and the Kiv (controller
// files "sslcert" and "sslcsr"), telling the controller what to do with
// firmware text commands.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getopt2.h"
#include "oslib.h"
#include "strlib.h"
#include "vaviz.h"
#include "vavizlogs.h"

namespace {

constexpr size_t kMaxFileName = 159;
constexpr int kMoreTries = 5;    // an upload, after the first
constexpr int kFetchTries = 5;   // a certificate fetch, in all
constexpr int kRetryPauseSec = 3;
constexpr int kCsrPolls = 12;
constexpr int kCsrPollPauseSec = 20;
constexpr unsigned kCsrInProgress = 0x40040006u;
constexpr size_t kErrorTextMax = 320;
constexpr unsigned kNoNumber = 0xFFFFFFFFu;

struct CertOptions {
    std::string file;
    std::string type;   // -t as typed (1 or 2), or empty
    bool g = false, s = false, u = false, f = false;
};

void ClearLine(int width) { vaviz_progress(VAVIZ_MSG_OUT, "\r%*s\r", width, ""); }

// Steps 1 and 2 of every certificate command: a controller that takes them.
int CheckTarget()
{
    if (g_bRemote && card_type != CARD_TAMB4 && g_vavizTransportType != 4) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: Specified command is not supported remotely with target \nKIV configuration\n");
        return 255;
    }
    if (card_type != CARD_TAMB4 && verifyKivFwVer("2.0") != 0) return 255;
    return 0;
}

// Step 3: the options of optstring into o; 0, or 255 after a message.
int ParseOptions(int argc, char** argv, const char* optstring, CertOptions& o)
{
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, optstring)) != -1;) {
        const char* arg = korvexopt::optarg;
        switch (c) {
            case 'f':
                if (std::strlen(arg) > kMaxFileName) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: filename too long\n", g_hdr);
                    return 255;
                }
                o.file = arg;
                o.f = true;
                break;
            case 't': {
                char* end = nullptr;
                errno = 0;
                long type = std::strtol(arg, &end, 0);
                if (end == arg || *end || errno == ERANGE || (type != 1 && type != 2)) {
                    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: invalid certificate type\n", g_hdr);
                    return 255;
                }
                o.type = arg;
                break;
            }
            case 'g': o.g = true; break;
            case 's': o.s = true; return 0;   // acts at once
            case 'u': o.u = true; break;
            default: return 255;
        }
    }
    return 0;
}

struct Reply {
    int rc = 0;
    int status = 0;
    std::string text;
};

// The command and, when -t was given, " -t" and the type.
VavizLine WithType(VavizLine command, const CertOptions& o)
{
    if (!o.type.empty()) command.Text(" -t ").Word(o.type);
    return command;
}

Reply Send(const VavizLine& command)
{
    Reply r;
    std::string answer(VAVIZ_ANSWER_SIZE + 1, '\0');
    r.rc = vavizSendLine(command, answer.data(), &r.status);
    answer[VAVIZ_ANSWER_SIZE] = '\0';
    r.text = answer.c_str();
    return r;
}

// The number of a "sslcsrgen -s" answer: its last two characters dropped,
// read with automatic base. An answer under 2 characters has none.
unsigned CsrNumber(const std::string& answer)
{
    if (answer.size() < 2) return kNoNumber;
    std::string digits = answer.substr(0, answer.size() - 2);
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(digits.c_str(), &end, 0);
    if (end == digits.c_str() || errno == ERANGE || v > 0xFFFFFFFFul) return kNoNumber;
    return static_cast<unsigned>(v);
}

// A file transfer tried again up to `more` times, 3 seconds apart; an upload
// only while nothing of it reached the Kiv. Each failed try has printed its
// error; the last one is printed once more.
template <class Transfer>
int WithRetries(int more, bool acts, Transfer transfer)
{
    int rc = transfer();
    for (int tries = 0; rc != 0 && tries < more && !(acts && libkivLastRequestSent()); ++tries) {
        vaviz_delay(kRetryPauseSec);
        rc = transfer();
    }
    if (rc != 0) vaviz_tp_err_msg(rc);
    return rc;
}

int StatusExit(const Reply& r) { return vaviz_cmd_exit_msg(r.status, r.text.empty() ? "ERROR" : r.text.c_str()); }

}  // namespace

int vaviz_cmd_sslcertupload(int argc, char** argv)
{
    if (int rc = CheckTarget(); rc != 0) return rc;
    CertOptions o;
    o.file = "sslcert";
    if (int rc = ParseOptions(argc, argv, "t:f:", o); rc != 0) return rc;
    // The install line is checked before anything of the file goes.
    const VavizLine command = WithType(VavizLine("sslcertdownload "), o);
    if (int rc = command.Check(); rc != 0) return rc;
    // Opened once; the transfer reads that open file through its descriptor's name.
    OSUserFile in(o.file.c_str());
    if (!in.Opened()) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: cannot open ssl certificate file \"%s\"\n", g_hdr, o.file.c_str());
        return 255;
    }
    if (int rc = WithRetries(kMoreTries, true, [&] { return vaviz_putfile(in.Name(), "sslcert"); }); rc != 0) return rc;

    // The install acts on the Kiv: once it went out, a refusal is reported
    // and never sent again. A transport failure is reported at once.
    Reply r = Send(command);
    if (r.rc != 0) return vaviz_tp_err_msg(r.rc);
    if (r.status == 0) {
        vaviz_msg(VAVIZ_MSG_OUT, "SSL certificate successfully uploaded to KIV\n");
        return 0;
    }
    if (!r.text.empty()) return vaviz_cmd_exit_msg(r.status, r.text.c_str());
    char text[80];
    StrFormatBounded(text, sizeof text, "ERROR sending upload request to firmware, rc = %08x\n",
                     static_cast<unsigned>(r.status));
    return vaviz_cmd_exit_msg(r.status, text);
}

int vaviz_cmd_sslcertdownload(int argc, char** argv)
{
    if (int rc = CheckTarget(); rc != 0) return rc;
    CertOptions o;
    o.file = "sslcert";
    if (int rc = ParseOptions(argc, argv, "t:f:", o); rc != 0) return rc;
    const VavizLine command = WithType(VavizLine("sslcertget "), o);
    if (int rc = command.Check(); rc != 0) return rc;
    Reply r = Send(command);
    if (r.rc != 0) return vaviz_tp_err_msg(r.rc);
    if (r.status == 1) {
        vaviz_msg(VAVIZ_MSG_OUT, "ERROR: SSL certificate download is not supported on the target KIV\n");
        return 1;
    }
    if (r.status != 0) return vaviz_tp_err_msg(r.status);
    if (int rc = WithRetries(kFetchTries - 1, false, [&] { return vaviz_getfile(o.file.c_str(), "sslcert"); }); rc != 0) return rc;
    vaviz_msg(VAVIZ_MSG_OUT, "SSL certificate successfully downloaded from the KIV\n");
    return 0;
}

int vaviz_cmd_sslcsrgen(int argc, char** argv)
{
    if (int rc = CheckTarget(); rc != 0) return rc;
    CertOptions o;
    o.file = "sslcsr";
    if (int rc = ParseOptions(argc, argv, "gsuf:", o); rc != 0) return rc;
    if (o.s) {
        Reply r = Send(VavizLine("sslcsrgen -s"));
        if (r.rc != 0) return vaviz_tp_err_msg(r.rc);
        return r.status != 0 ? StatusExit(r) : vaviz_cmd_exit_msg(0, r.text.c_str());
    }
    bool generate = o.g, fetch = o.u;
    if (!generate && !fetch) generate = fetch = true;
    if (o.f && !o.u) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: -f opts without -u opts\n", argv[0]);
        return 255;
    }
    if (generate) {
        vaviz_progress(VAVIZ_MSG_OUT, "Generating CSR, please wait...");
        Reply r = Send(VavizLine("sslcsrgen -g"));
        if (r.rc != 0 || r.status != 0) {
            ClearLine(40);
            char text[kErrorTextMax + 1] = {};
            if (pLibkiv) pLibkiv->tambGetErrorMessage(r.rc ? r.rc : r.status, text, kErrorTextMax);
            vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", text);
            return 255;
        }
        unsigned number = kNoNumber;
        int pollRc = 0;
        bool done = false;
        for (int poll = 1; poll <= kCsrPolls && !done; ++poll) {
            Reply p = Send(VavizLine("sslcsrgen -s"));
            pollRc = p.rc;
            if (p.rc == 0 && p.status == 0) {
                number = CsrNumber(p.text);
                done = number == 0;
            }
            if (!done && poll < kCsrPolls) vaviz_delay(kCsrPollPauseSec);
        }
        ClearLine(40);
        if (!done) {
            if (pollRc != 0) return vaviz_tp_err_msg(pollRc);
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: SSL CSR generation failed, status = %08x\n", g_hdr, number);
            return 255;
        }
    }
    if (fetch) {
        if (!generate) {
            Reply r = Send(VavizLine("sslcsrgen -s"));
            if (r.rc != 0) return vaviz_tp_err_msg(r.rc);
            if (r.status != 0) return StatusExit(r);
            unsigned number = CsrNumber(r.text);
            if (number == kCsrInProgress) {
                vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: ssl CSR generation in progress, rc = %08x\n", g_hdr, number);
                return 255;
            }
            if (number != 0) {
                vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: ssl CSR download failed, rc = %08x\n", g_hdr, number);
                return 255;
            }
        }
        vaviz_progress(VAVIZ_MSG_OUT, "Downloading CSR from KIV, please wait...");
        int rc = vaviz_getfile(o.file.c_str(), "sslcsr");
        ClearLine(49);
        if (rc != 0) return vaviz_tp_err_msg(rc);
    }
    if (generate && fetch) vaviz_msg(VAVIZ_MSG_OUT, "SSL CSR successfully generated and downloaded from KIV\n");
    else if (generate) vaviz_msg(VAVIZ_MSG_OUT, "SSL CSR successfully generated\n");
    else vaviz_msg(VAVIZ_MSG_OUT, "SSL CSR successfully downloaded from KIV\n");
    return 0;
}
