// The legacy fwupdate subcommand. Every request is a "d_fwupdate" text
// command; the image goes by the access library's file transfer (-p) or
// the Kiv fetches it from a TFTP server (-g). Polling has a fixed budget:
// an update that does not end within it is reported, never left waiting.
#include "vavizfwupd.h"

#include <cerrno>
#include <chrono>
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

// Runs a firmware update from option parsing to the final message. The options are gathered into
// one command line and checked in combination before anything is uploaded or started; -s, -S and
// -t instead end the command as soon as they are parsed. After that come, as asked for, the
// upload, the start command and Poll, which follows the state numbers the firmware reports until
// one of them decides the result. The image name must match the platform's row in a table, and
// waiting goes through a replaceable pause function shared by all polls.
constexpr const char* kDefaultImage = "firmimg.bin";
constexpr const char kStatusCommand[] = "d_fwupdate -s";
constexpr size_t kPathMax = 235;
constexpr size_t kOwnerMax = 19;
constexpr size_t kCommandMax = 511;
// The number of polls that would fit into the reset wait; Poll adds it to its counter so that this
// wait is charged to the same budget.
constexpr int kResetPolls = VAVIZ_FWUPD_RESET_SECONDS / VAVIZ_FWUPD_POLL_SECONDS;
// The states Poll understands. Another number, such as 1, ends the polling with the raw answer and
// 255.
constexpr unsigned kStateDone = 0, kStateLoading = 2, kStateLoaded = 3, kStateUpdating = 4;

struct PlatformImage {
    long platform;
    const char* name;
};
// ImageName skips the row without a name, so platform 6 gives null just like a number not listed.
constexpr PlatformImage filenameTbl[] = {{1, "firmimg.bin"}, {2, "firmimg.rm1"}, {3, "firmimg.bm1"},
                                         {4, "firmimg.cm1"}, {5, "firmimg.dm1"}, {6, nullptr}};

void RealPause(int seconds) { vaviz_delay(seconds); }
// Not null at any time: vavizFwupdSetPause puts RealPause back when it is given null, so Poll
// calls it untested.
VavizFwupdPause g_pause = RealPause;

const char* ImageName(long platform)
{
    for (const auto& row : filenameTbl)
        if (row.name && row.platform == platform) return row.name;
    return nullptr;
}

// Returns to the line start, overwrites 75 columns with blanks and returns again, so the next text
// starts on an empty line. Called before a message that would otherwise run into a progress text.
void ClearLine() { vaviz_progress(VAVIZ_MSG_OUT, "\r%75s\r", ""); }

int Refuse(const char* text)
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s %s", g_hdr, text);
    return 255;
}

// Platform type (group 17, object 7): the call's failure or the firmware's
// status, else 0 with the value.
int PlatformType(std::string* value)
{
    // A library code and a firmware status leave by the same return value, so callers can only
    // tell success from failure; value is set on success alone.
    char out[80] = {};
    int status = 0;
    int rc = pLibkiv->spcmpObjectIdGet(g_vrlType, 17, 7, 0, out, sizeof out, &status);
    out[sizeof out - 1] = '\0';
    if (rc != 0) return rc;
    if (status != 0) return status;
    *value = out;
    return 0;
}

// The answer text of one command into answer (VAVIZ_ANSWER_SIZE + 1 bytes).
int Send(const VavizLine& command, std::string& answer, int* status)
{
    // Refilled to full size on each call, because the resize below leaves the string as short as
    // the last answer.
    answer.assign(VAVIZ_ANSWER_SIZE + 1, '\0');
    int rc = vavizSendLine(command, answer.data(), status);
    answer[VAVIZ_ANSWER_SIZE] = '\0';
    answer.resize(std::strlen(answer.c_str()));
    return rc;
}

// The start command: 0 when accepted, else its code or status after the message.
int Start(const VavizLine& command, bool clear)
{
    // With clear set, a progress line is on the screen and is wiped before the error message; on
    // success it stays for the polling that follows.
    std::string answer;
    int status = 0;
    int rc = Send(command, answer, &status);
    if (rc != 0) {
        if (clear) ClearLine();
        return vaviz_tp_err_msg(rc);
    }
    if (status != 0) {
        if (clear) ClearLine();
        return vaviz_cmd_exit_msg(status, answer.c_str());
    }
    return 0;
}

// The firmware's -1 (the Kiv went away to reset), also as an SPCMP status byte.
bool IsResetStatus(int status) { return status == -1 || status == 0xFF; }

int Final(const char* text, int result)
{
    ClearLine();
    vaviz_msg(VAVIZ_MSG_OUT, text);
    return result;
}

// Shows the firmware's answer as it came, with status 0 for the message, but returns 255 since the
// outcome is not known.
int Unknown(const std::string& answer)
{
    ClearLine();
    vaviz_cmd_exit_msg(0, answer.c_str());
    return 255;
}

// Polls "d_fwupdate -s" until the update ends or the budget is spent: 61
// polls, and at most 30 minutes however slowly the Kiv answers.
int Poll(bool tftp, bool update)
{
    // Used on the TFTP road only: false while the image is loading, true once the update phase has
    // begun. With an update, states 2, 3, 4, 0 mean keep waiting, switch the progress text, wait,
    // and report success.
    bool updating = false;
    // Matches no state, so a reset status that arrives before any state was read is not taken for
    // success.
    unsigned long lastState = ~0ul;
    // The steady clock is not moved by changes of the system time. The limit is tested between
    // polls, so one already running is not cut short.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(VAVIZ_FWUPD_MAX_MINUTES);
    for (int poll = 1; poll <= VAVIZ_FWUPD_POLLS && std::chrono::steady_clock::now() < deadline; ++poll) {
        g_pause(VAVIZ_FWUPD_POLL_SECONDS);
        std::string answer;
        int status = 0;
        if (Send(VavizLine(kStatusCommand), answer, &status) != 0) continue;   // a transport failure only counts
        if (status != 0) {
            // The Kiv going away counts as success only right after it said it was updating; in
            // other cases the status is reported as an error.
            if (IsResetStatus(status) && lastState == kStateUpdating)
                return Final("Firmware was updated successfully\n", 0);
            ClearLine();
            return vaviz_cmd_exit_msg(status, answer.c_str());
        }
        unsigned long state = 0;
        VavizFwupdAnswer kind = vavizFwupdParseState(answer.c_str(), &state);
        // On the TFTP road an answer without a blank just uses up a poll; after an upload it ends
        // the polling.
        if (kind == VavizFwupdAnswer::NoBlank) {
            if (tftp) continue;
            return Unknown(answer);
        }
        if (kind == VavizFwupdAnswer::NoState) return Unknown(answer);
        if (!tftp) {
            // The Kiv may still be loading the image it was sent: as on the
            // TFTP road, that is no outcome yet.
            if (state == kStateLoading && lastState != kStateUpdating) continue;
            lastState = state;
            if (state == kStateDone) return Final("Firmware was updated successfully\n", 0);
            if (state != kStateUpdating) return Unknown(answer);
            // A remote session will lose the Kiv during its reset, so the update is reported as
            // done at this point without waiting for state 0.
            if (g_bRemote)
                return Final("\nFirmware was updated successfully.  The KIV will now be reset to\n"
                             "activate the new firmware.  As a result, the KIV will appear\n"
                             "offline temporarily and will then be available for use.\n",
                             0);
            // Locally the Kiv is given time to reset before it is asked again. The following poll
            // then brings either state 0 or, with lastState now 4, a reset status, and both mean
            // success.
            g_pause(VAVIZ_FWUPD_RESET_SECONDS);
            poll += kResetPolls;
            continue;
        }
        lastState = state;
        if (!updating) {
            if (state == kStateLoading) continue;
            // Without -u the loaded image is the whole job, so state 3 is the end here, while with
            // -u it leads into the update phase.
            if (!update) {
                if (state == kStateLoaded) return Final("File transferred successfully\n", 0);
                return Unknown(answer);
            }
            if (state != kStateLoaded && state != kStateUpdating) return Unknown(answer);
            ClearLine();
            vaviz_progress(VAVIZ_MSG_OUT, "Updating firmware, please wait...");
            updating = true;
            continue;
        }
        // In the update phase only 4 (go on) and 0 (done) are expected; a return to loading or
        // loaded is reported as unknown.
        if (state == kStateUpdating) continue;
        if (state == kStateDone) return Final("Firmware update completed successfully\n", 0);
        return Unknown(answer);
    }
    ClearLine();
    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: firmware update did not finish in time\n", g_hdr);
    return 255;
}

struct Options {
    bool u = false, g = false, p = false, a = false, f = false, d = false;
    // Firmware options are appended as they are parsed, up to kCommandMax. If the text is still
    // the bare prefix at the end, there is no command to send.
    VavizLine text{"d_fwupdate ", kCommandMax};
    std::string owner;
    std::string file, dir;
};

// "korvex_LINUX", extended by -i with "_" and the text, 19 characters in all.
std::string Owner(const char* extra)
{
    char owner[kOwnerMax + 1] = {};
    vaviz_getuid(owner);
    std::string text = owner;
    if (extra) {
        text += '_';
        text += extra;
    }
    // "korvex_LINUX_" uses 13 characters, so six of the -i text remain: "nightly" becomes
    // "korvex_LINUX_nightl".
    if (text.size() > kOwnerMax) text.resize(kOwnerMax);
    return text;
}

// Digits at the start are enough: "1Fz" passes, "zz" does not.
bool HexValue(const char* text)
{
    char* end = nullptr;
    std::strtoul(text, &end, 16);
    return end != text;
}

std::string DoubledBackslashes(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

// Step 5: the upload. 0 when the image went out.
int Upload(const Options& o)
{
    std::string path;
    if (o.d) {
        std::string value;
        if (int rc = PlatformType(&value); rc != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: objectIdGet failure RC = %d\n", g_hdr, rc);
            return 255;
        }
        // Base 0 takes decimal as well as 0x notation. Text that is no number gives 0, which has
        // no row and is refused below.
        const char* name = ImageName(std::strtol(value.c_str(), nullptr, 0));
        if (!name) return Refuse("ERROR: can't find this platform image filename\n");
        path = o.dir;
        // Avoids a doubled slash: "/tmp" and "/tmp/" both give "/tmp/firmimg.bm1" on platform 3.
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
    } else {
        path = o.f ? o.file : kDefaultImage;
        // The default name is checked too, so without -f or -d the upload goes ahead only on a
        // platform whose image is firmimg.bin. The -d road needs no check, its name comes from the
        // table.
        if (int rc = verifyFwupdFilename(path.c_str()); rc != 0) return rc;
    }
    // Opened once; the transfer reads that open file through its descriptor's name.
    OSUserFile image(path.c_str());
    if (!image.Opened()) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: cannot open FW update image file \"%s\"\n", g_hdr, path.c_str());
        return 255;
    }
    vaviz_progress(VAVIZ_MSG_OUT, "Transferring file \"%s\" to the KIV, please wait...", path.c_str());
    // The Kiv receives the image as firmimg.bin whatever the local file is called.
    int rc = vaviz_putfile(image.Name(), kDefaultImage);
    ClearLine();
    if (rc != 0) return vaviz_tp_err_msg(rc);
    // Before an update this line is wiped by the update's own progress.
    if (o.u) vaviz_progress(VAVIZ_MSG_OUT, "Firmware image file transferred successfully");
    else vaviz_msg(VAVIZ_MSG_OUT, "Firmware image file transferred successfully\n");
    return 0;
}

}  // namespace

// The state is the hexadecimal number at the start of an answer that has a blank somewhere: "4 x"
// gives 4, "4" gives NoBlank, " x" gives NoState. The caller's state is written only for the
// result State, and may be null.
VavizFwupdAnswer vavizFwupdParseState(const char* answer, unsigned long* state)
{
    if (!answer || !std::strchr(answer, ' ')) return VavizFwupdAnswer::NoBlank;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it, so an older ERANGE would be mistaken
    // for one of its own.
    errno = 0;
    unsigned long v = std::strtoul(answer, &end, 16);
    if (end == answer || errno == ERANGE) return VavizFwupdAnswer::NoState;
    if (state) *state = v;
    return VavizFwupdAnswer::State;
}

void vavizFwupdSetPause(VavizFwupdPause pause) { g_pause = pause ? pause : RealPause; }

int fwupdStatusPoll()
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s  fwupdStatusPoll is not implimited for this OS\n", g_hdr);
    return 255;
}

int verifyFwupdFilename(const char* path)
{
    if (!path) return 255;
    long platform = 0;
    std::string value;
    // When the platform type cannot be read, object 2 of group 1 is asked instead; only the value
    // "3" is accepted there, and it stands for platform 1.
    if (PlatformType(&value) != 0) {
        char type[255] = {};
        int status = 0;
        int rc = pLibkiv->spcmpObjectIdGet(g_vrlType, 1, 2, 0, type, sizeof type, &status);
        type[sizeof type - 1] = '\0';
        if (rc != 0 || status != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: objectIdGet platform type check. RC = %d\n", g_hdr, rc ? rc : status);
            return 255;
        }
        if (std::strcmp(type, "3") != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: idstring platform type check. RC = %d\n", g_hdr, status);
            return 255;
        }
        platform = 1;
    } else {
        platform = std::strtol(value.c_str(), nullptr, 0);
    }
    const char* slash = std::strrchr(path, '/');
    // Only the last path component is compared: "/tmp/firmimg.rm1" passes on platform 2. A path
    // ending in a slash is compared whole and so matches no image name.
    const char* name = slash && slash[1] ? slash + 1 : path;
    const char* required = ImageName(platform);
    if (!required) return Refuse("ERROR: can't find this platform image filename\n");
    if (std::strcmp(name, required) != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: This platform requires \"%s\" filename.\n", g_hdr, required);
        return 255;
    }
    return 0;
}

int vaviz_cmd_fwupdate(int argc, char** argv)
{
    if (argc < 2) return Refuse("ERROR: invalid command line, no options/arguments entered.\n");
    Options o;
    // Points into argv and is used only with -u, when the owner is added.
    const char* extra = nullptr;
    korvexopt::optind = 1;
    // Options meant for the firmware enter the text in the order typed. -p, -f, -d and -i are only
    // recorded, because their effect depends on options that may still follow.
    for (int c; (c = t3getopt(argc, argv, "usSgpcMDwa:f:i:t:d:")) != -1;) {
        const char* arg = korvexopt::optarg;
        switch (c) {
            case 'u': o.u = true; o.text.Text(" -u "); break;
            case 'g': o.g = true; o.text.Text(" -g "); break;
            case 'c': o.text.Text(" -c "); break;
            case 'D': o.text.Text(" -D "); break;
            case 'w': o.text.Text(" -w "); break;
            case 'a':
                o.a = true;
                if (o.text.Text(" -a ").Word(arg).Refused()) return vavizSyntaxError();
                break;
            case 'M': return Refuse("ERROR: -M option not supported for this OS.\n");
            case 'S': return fwupdStatusPoll();
            case 's': {
                std::string answer;
                int status = 0;
                if (int rc = Send(VavizLine(kStatusCommand), answer, &status); rc != 0) return vaviz_tp_err_msg(rc);
                return vaviz_cmd_exit_msg(status, answer.c_str());
            }
            case 't':
                if (HexValue(arg)) return 0;
                return Refuse("ERROR: -t opt argument.\n");
            case 'i':
                if (StrWordUnquotable(arg)) return vavizSyntaxError();
                extra = arg;
                break;
            case 'p':
                // A remote upload is allowed only for card type CARD_TAMB4 or transport type 4; a
                // local one has no such limit.
                if (g_bRemote && card_type != CARD_TAMB4 && g_vavizTransportType != 4) {
                    vaviz_msg(VAVIZ_MSG_ERR,
                              "ERROR: The -p option is not supported remotely with the target \nKIV configuration\n");
                    return 255;
                }
                o.p = true;
                break;
            case 'd':
                if (StrWordUnquotable(arg)) return vavizSyntaxError();
                if (std::strlen(arg) > kPathMax) return Refuse("ERROR: dirname too long\n");
                o.d = true;
                o.dir = arg;
                break;
            case 'f':
                if (std::strlen(arg) > kPathMax) return Refuse("ERROR: filename too long\n");
                o.f = true;
                o.file = arg;
                break;
            default: return 255;
        }
    }
    // A word after the options would be dropped silently: refused.
    if (korvexopt::optind < argc) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: invalid command line, unexpected argument \"%s\".\n", g_hdr,
                   argv[korvexopt::optind]);
        return 255;
    }
    if (o.g && o.p) return Refuse("ERROR: only one of the three is allowed, -g | -M | -p\n");
    if (o.f && o.d) return Refuse("ERROR: only one of the two is allowed, -f | -d\n");
    if (o.a && o.p) return Refuse("ERROR: cannot specify \"-a <IP>\" along with the -p option.\n");
    if (o.u) o.text.Text(" -i ").Word(Owner(extra));
    if (o.g) {
        if (o.f) return Refuse("ERROR: please replace the \"-f <filename>\" with the \"-d /path/from/tftp/root/\" option.\n");
        // The directory goes with its backslashes doubled, as one word.
        if (o.d) o.text.Text(" -d ").Word(DoubledBackslashes(o.dir), false);
        else o.text.Text(" -d \"\"");
    }
    // Tested before the upload, so a line that could not be sent does not cost a file transfer
    // first.
    if (int rc = o.text.Check(); rc != 0) return rc;
    if (o.p) {
        if (int rc = Upload(o); rc != 0) return rc;
    }
    if (!o.g) {
        if (!o.u) {
            // Nothing but the prefix means that no firmware option was given, as with -p alone:
            // the upload was the whole job. Otherwise the command is sent once, without polling.
            if (o.text.text() == "d_fwupdate ") return 0;
            return Start(o.text, false);
        }
        ClearLine();
        vaviz_progress(VAVIZ_MSG_OUT, "Updating firmware, please wait...");
        if (int rc = Start(o.text, true); rc != 0) return rc;
        return Poll(false, true);
    }
    vaviz_progress(VAVIZ_MSG_OUT, "Loading file from TFTP server. Please wait...");
    if (int rc = Start(o.text, true); rc != 0) return rc;
    // Passing o.u makes Poll stop at the loaded image when no update was asked for, and follow the
    // update to its end when it was.
    return Poll(true, o.u);
}
