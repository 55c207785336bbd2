// The legacy firmware command handlers that build their own command text:
// test alerts, resets, the Kiv's time, server actions, sensor readings, the
// ASR screen, local authentication, the host data copy and the debug dump;
// and the firmware version check and session owner text they share.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "getopt2.h"
#include "strlib.h"
#include "vaviz.h"
#include "vavizlogs.h"

namespace {

// Turns the words of a legacy subcommand into one firmware text command or a few library object
// calls, and the outcome into an exit code. Most handlers end in vavizSendReport, which checks the
// line, sends it and prints the answer; what must hold first, such as a firmware version, a
// configured trap or a typed confirmation, is tested before that call. The host data copy uses
// library functions instead of text commands, and the dump runs its own loop of sends into a
// temporary file. Handlers that parse options set the shared korvexopt::optind back to 1 before
// their first t3getopt call.
constexpr const char* kProgram = "korvex";
constexpr const char kRevisionCommand[] = "t3debug propget FIRMWARE_REVISION";
// Characters without the terminator, so owner buffers are one byte larger. A longer owner text is
// cut to this length, not refused.
constexpr size_t kOwnerMax = 19;
constexpr size_t kErrorTextMax = 320;

// The prefix and argv[1] onwards as one command.
int SendFurther(StrLiteral prefix, int argc, char** argv)
{
    // Skipping argv[0] drops the subcommand's own name, since the prefix already names the
    // firmware command. With no further words the prefix goes out alone.
    VavizLine line(prefix);
    return vavizSendReport(line.Words(argc - 1, argv + 1));
}

// The value after the first '=' of the revision answer. 0 with the value;
// else the result after the message (notFound: "Could not ..." text).
int FirmwareRevision(const char* notFound, std::string* value)
{
    // The extra byte keeps a terminator behind an answer that fills all of VAVIZ_ANSWER_SIZE,
    // which the strlen below relies on.
    std::string answer(VAVIZ_ANSWER_SIZE + 1, '\0');
    int status = 0;
    // Two results come back: rc says whether the exchange itself worked, status what the firmware
    // made of the command. The status and the answer count only once rc is 0.
    if (int rc = vavizSendLine(VavizLine(kRevisionCommand), answer.data(), &status); rc != 0)
        return vaviz_tp_err_msg(rc);
    // Drops the zero padding, so that empty() and find() below see only the text that was
    // received.
    answer.resize(std::strlen(answer.c_str()));
    // A refusal is the firmware's, with its own text when it gave one.
    if (status != 0) return vaviz_cmd_exit_msg(status, answer.empty() ? notFound : answer.c_str());
    // An answer of "FIRMWARE_REVISION=3.20" yields "3.20". Whatever follows the '=' is kept as it
    // came, a line end included.
    size_t eq = answer.find('=');
    if (eq == std::string::npos) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s", notFound);
        return 255;
    }
    *value = answer.substr(eq + 1);
    return 0;
}

}  // namespace

// Check comes first because it prints the reason for a refused or overlong line and returns 2 or
// 1; vavizSendLine would only assert and return a parameter error for the same line.
int vavizSendReport(const VavizLine& command)
{
    if (int rc = command.Check(); rc != 0) return rc;
    std::string answer(VAVIZ_ANSWER_SIZE + 1, '\0');
    int status = 0;
    if (int rc = vavizSendLine(command, answer.data(), &status); rc != 0) return vaviz_tp_err_msg(rc);
    // Ends the text at the buffer's last byte even if the answer filled it, before c_str() is read
    // as a C string.
    answer[VAVIZ_ANSWER_SIZE] = '\0';
    return vaviz_cmd_exit_msg(status, answer.c_str());
}

// Returns 0 when the revision is at least the minimum. A revision that could not be read also
// gives a nonzero result, after its own message, so callers need only test for 0. The comparison
// is by characters: "1.50" is below "2.0" at the first one.
int verifyKivFwVer(const char* minimum)
{
    std::string value;
    if (int rc = FirmwareRevision("ERROR: Could not return target firmware version.\n", &value); rc != 0) return rc;
    if (std::strcmp(value.c_str(), minimum) < 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "ERROR: This command is only supported on KIV firmware version %s or later.\n",
                   minimum);
        return 255;
    }
    return 0;
}

// The caller's buffer must hold kOwnerMax + 1 bytes. The text written is "korvex_LINUX", 12
// characters, which leaves 7 for an extension.
int vaviz_getuid(char* out)
{
    StrFormatBounded(out, kOwnerMax + 1, "%s_%s", kProgram, "LINUX");
    return 0;
}

// ---- commands with a fixed text in front -----------------------------------------------

int vaviz_cmd_testemail(int argc, char** argv) { return SendFurther("testalert -e ", argc, argv); }
int vaviz_cmd_testalphapage(int argc, char** argv) { return SendFurther("testalert -a ", argc, argv); }
int vaviz_cmd_testnumpage(int argc, char** argv) { return SendFurther("testalert -n ", argc, argv); }
int vaviz_cmd_getsensors(int argc, char** argv) { return SendFurther("gett3sensors ", argc, argv); }
int vaviz_cmd_getkivtime(int argc, char** argv) { return SendFurther("getgmt ", argc, argv); }
// Words typed after this subcommand are ignored, unlike those of the handlers above.
int vaviz_cmd_vrelresetcfg(int, char**) { return vavizSendReport(VavizLine("vrelresetcfg ")); }

// The options are parsed here only to validate the index and look up that trap. The firmware then
// gets the words from argv, so "testtrap -i 4" goes out as the prefix followed by the words -i and
// 4.
int vaviz_cmd_testtrap(int argc, char** argv)
{
    // Stands for "no -i given". An accepted index is at least 1, so a negative value after the
    // loop can only mean the option was absent.
    long index = -1;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "i:")) != -1;) {
        if (c != 'i') return 255;
        char* end = nullptr;
        index = std::strtol(korvexopt::optarg, &end, 10);
        // The first test catches text without any digits, the second trailing characters as in
        // "4x"; the range test then leaves 1 to 16.
        if (end == korvexopt::optarg || *end != '\0' || index < 1 || index > 16) {
            vaviz_msg(VAVIZ_MSG_ERR, "ERROR: invalid index specified. Index must be 1-16\n");
            return 255;
        }
    }
    if (index < 0) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: testrap requires an index parameter: testtrap -i <1-16>\n");
        return 255;
    }
    char enable[256] = {}, address[256] = {};
    // Each pair joins an object number with the buffer it fills: object 4 goes to enable, object 3
    // to address. The first failed read ends the command, so past the loop both texts are valid.
    for (auto [object, value] : {std::pair{4, enable}, std::pair{3, address}}) {
        int status = 0;
        int rc = pLibkiv->spcmpObjectIdGet(g_vrlType, 9, object, static_cast<int>(index), value, 256, &status);
        value[255] = '\0';
        if (rc != 0) return vaviz_tp_err_msg(rc);
        if (status != 0) return vaviz_cmd_exit_msg(status, value);
    }
    // A '1' anywhere in the enable text counts as enabled; an empty address counts as not
    // configured. Either failing stops the test alert before anything is sent.
    if (!std::strstr(enable, "1") || !address[0]) {
        vaviz_msgf(VAVIZ_MSG_OUT,
                   "ERROR: trap with index %d is not configured properly.\nPlease make sure the specified trap is "
                   "configured and enabled\n",
                   static_cast<int>(index));
        return 255;
    }
    return SendFurther("testalert -t ", argc, argv);
}

int vaviz_cmd_en_dis_rem(int, char**)
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: allowEnDisRem is NOT supported on this OS.\n", g_hdr);
    return 255;
}

// The type word becomes a digit: hard 0, soft 1, graceful 2. Without a type the bare command is
// sent, and no question is asked. One word after the type is passed on; words beyond that are
// ignored.
int vaviz_cmd_vrelreset(int argc, char** argv)
{
    VavizLine command("tam3reset ");
    if (argc > 1) {
        const char* type = argv[1];
        if (std::strcmp(type, "hard") == 0) {
            vaviz_msg(VAVIZ_MSG_OUT,
                      "\nWarning: Hard reset will destroy the PCI configuration space in the KIV.\n"
                      "         A server reboot will be required in order to reconfigure this space\n"
                      "         to allow normal activity.\n"
                      "         Are you sure you want to proceed?  (Yes/No) = ");
            char reply[11] = {};
            size_t n = 0;
            // Reads to the end of the line but stores at most 10 characters, so the zeroed
            // eleventh byte still ends the text and no rest of a long reply stays in the input.
            // End of input leaves the reply empty, which counts as a no.
            for (int c; (c = std::getchar()) != EOF && c != '\n';)
                if (n < 10) reply[n++] = static_cast<char>(c);
            // Anything but "yes", in any letter case, aborts. That is the user's choice and not an
            // error, hence the result 0.
            if (strcasecmp(reply, "Yes") != 0) {
                vaviz_msg(VAVIZ_MSG_OUT, "\nHard Reset aborted.\n");
                return 0;
            }
            command.Text("0 ");
        } else if (std::strcmp(type, "soft") == 0) {
            command.Text("1 ");
        } else if (std::strcmp(type, "graceful") == 0) {
            command.Text("2 ");
        } else {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: invalid reset type, \"%s\".\n", g_hdr, type);
            return 255;
        }
        if (argc > 2) command.Word(argv[2]);
    }
    return vavizSendReport(command);
}

// With no argument the setting, object 13 of group 18, is read and shown; with one argument it is
// written. The version test comes before both, so even reading is refused from 3.20 on.
int vaviz_cmd_localauthenable(int argc, char** argv)
{
    std::string revision;
    if (int rc = FirmwareRevision("ERROR: Could not determine target firmware version\n", &revision); rc != 0)
        return rc;
    if (std::strcmp(revision.c_str(), "3.20") >= 0) {
        vaviz_msg(VAVIZ_MSG_ERR, "ERROR: This command is not supported in KIV firmware 3.20 and later\n");
        return 255;
    }
    auto usage = [] {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Usage: korvex  localauthenable [<TRUE | FALSE>]\n", g_hdr);
        return 255;
    };
    int status = 0;
    if (argc == 1) {
        char value[10] = {};
        int rc = pLibkiv->spcmpObjectIdGet(g_vrlType, 18, 13, 0, value, sizeof value, &status);
        value[sizeof value - 1] = '\0';
        if (rc != 0) return vaviz_tp_err_msg(rc);
        if (status != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s FIRMWARE: Failure reading localauthenable internal setting.\n", g_hdr);
            return 255;
        }
        // Any other text, "True" included, is shown as FALSE.
        bool on = std::strcmp(value, "TRUE") == 0 || std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0;
        vaviz_msgf(VAVIZ_MSG_OUT, "localauthenable setting is %s\n", on ? "TRUE" : "FALSE");
        return 0;
    }
    if (argc != 2) return usage();
    const char* word = argv[1];
    // Only the two spellings of each word are accepted, and the lower-case one is written in
    // capitals: "true" sets "TRUE", while "True" gets the usage message.
    const char* value = nullptr;
    if (std::strcmp(word, "TRUE") == 0 || std::strcmp(word, "true") == 0) value = "TRUE";
    else if (std::strcmp(word, "FALSE") == 0 || std::strcmp(word, "false") == 0) value = "FALSE";
    else return usage();
    int rc = pLibkiv->spcmpObjectIdSet(g_vrlType, 18, 13, 0, value, &status);
    if (rc != 0) return vaviz_tp_err_msg(rc);
    if (status != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s FIRMWARE: Failure writing localauthenable setting.\n", g_hdr);
        return 255;
    }
    return 0;
}

int vaviz_cmd_clearasrscreen(int argc, char** argv)
{
    char owner[kOwnerMax + 1];
    vaviz_getuid(owner);
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "i:")) != -1;) {
        if (c != 'i') return 255;
        // Tested before the text is cut, since the cut could drop the very character that makes it
        // unacceptable.
        if (StrWordUnquotable(korvexopt::optarg)) return vavizSyntaxError();
        // Built in a separate string because owner is both source and destination. "korvex_LINUX_"
        // takes 13 of the 19 characters, so "-i backup7" ends as "korvex_LINUX_backup". A second
        // -i extends the owner made by the first.
        std::string extended = std::string(owner) + "_" + korvexopt::optarg;
        StrCopyBounded(owner, std::string_view(extended).substr(0, kOwnerMax));
    }
    return vavizSendReport(VavizLine("clearasr  -i ").Word(owner));
}

int vaviz_cmd_serveraction(int argc, char** argv)
{
    // The card tests stand first, so on these two card types the revision is not queried at all.
    // On other cards a failed query is refused just like an old version.
    if (card_type != CARD_TAMB4 && card_type != CARD_ZOV_MC && verifyKivFwVer("2.0") != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: This command requires firmware version >= 2.0\n", g_hdr);
        return 255;
    }
    if (card_type == CARD_TAMB4)
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "gracepowerdown") == 0) {
                vaviz_msg(VAVIZ_MSG_ERR, "ERROR: 'gracepowerdown' is not valid on the target KIV configuration.\n");
                return 255;
            }
    // Here argv[0] goes along as the first word: the subcommand's name is the firmware command
    // itself.
    return vaviz_sendcommand(argc, argv);
}

// The option loop only decides between host time (-s) and time given by the user; the values of
// -u, -d and -o are not interpreted but go to the firmware as typed.
int vaviz_cmd_setkivtime(int argc, char** argv)
{
    bool host = false, given = false;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "su:d:o:")) != -1;) {
        if (c == 's') host = true;
        else if (c == 'u' || c == 'd' || c == 'o') given = true;
        else return 255;
    }
    unsigned long type = 0;
    if (GetKivPFType(&type) != 0) return 255;
    // Equal flags mean both sources or neither, and both cases are refused.
    if (host == given) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: only one option allowed to set -s | -u | -d\n", g_hdr);
        return 255;
    }
    VavizLine command("setgmt ");
    if (host) {
        unsigned time = 0;
        int offset = 0;
        int rc = pLibkiv->tambGetOsTime(&time, &offset);
        if (rc != 0) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: getting time from OS RC=%d\n", g_hdr, rc);
            return 255;
        }
        // Platform types other than 4 get -R as well. For a host time of 1000 and an offset of 60
        // the line is "setgmt -R -u 1000 -o 60", and for type 4 "setgmt -u 1000 -o 60".
        if (type != 4) command.Text("-R ");
        command.Text("-u ").Number(static_cast<int>(time)).Text(" -o ").Number(offset);
    } else {
        command.Words(argc - 1, argv + 1);
        if (type != 4) command.Text(" -R");
    }
    return vavizSendReport(command);
}

// ---- setkiv -------------------------------------------------------------------------------

namespace {

// Message texts for one host value: the Missing names are printed when the library lacks the
// function, the Failed texts when its call returns an error.
struct HostItem {
    char flag;
    const char* getMissing;
    const char* getFailed;
    const char* setMissing;
    const char* setFailed;
};

// The row index is the item number used by CopyHostItem and by the option parser: 0 time, 1 host
// name, 2 OS name, 3 OS type. Reordering the rows would print the wrong texts for an item.
const HostItem kHostItems[] = {
    {'t', "GetOsTime", "getting time from OS", "SetTimeOnTamb", "setting time to KIV"},
    {'h', "GetOsHostname", "getting hostname from OS", "SetHostnameOnTamb", "setting hostname to KIV"},
    {'o', "GetOsName", "getting OS name from OS", "SetOsNameOnTamb", "setting OS name to KIV"},
    {'T', "GetOsType", "getting OS type from OS", "SetOsTypeOnTamb", "setting OS type to KIV"},
};

// Reads one host value into the report and, unless displayOnly, writes it.
int CopyHostItem(int item, bool displayOnly, std::string& report)
{
    const HostItem& it = kHostItems[item];
    libkivInterface& lib = *pLibkiv;
    // The library's entries can be null where the OS has no such function, so the one for this
    // item is tested before it is called.
    bool haveGet = item == 0 ? lib.tambGetOsTime != nullptr
                   : item == 1 ? lib.tambGetOsHostname != nullptr
                   : item == 2 ? lib.tambGetOsName != nullptr
                               : lib.tambGetOsType != nullptr;
    bool haveSet = item == 0 ? lib.tambSetTimeOnKiv != nullptr
                   : item == 1 ? lib.tambSetHostnameOnKiv != nullptr
                   : item == 2 ? lib.tambSetOsNameOnKiv != nullptr
                               : lib.tambSetOsTypeOnKiv != nullptr;
    if (!haveGet) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: %s function invalid for current OS\n", g_hdr, it.getMissing);
        return 255;
    }
    // Only the variables of the chosen item are filled by the call below; the others keep their
    // zeros and are not used.
    unsigned time = 0;
    int offset = 0, type = 0;
    char text[257] = {};
    int rc = item == 0 ? lib.tambGetOsTime(&time, &offset)
             : item == 1 ? lib.tambGetOsHostname(text)
             : item == 2 ? lib.tambGetOsName(text)
                         : lib.tambGetOsType(&type);
    text[256] = '\0';
    if (rc != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: %s RC=%d\n", g_hdr, it.getFailed, rc);
        return 255;
    }
    // Large enough for the longest case: "Host Name=", 256 characters of text, the line end and
    // the terminator make 268 bytes.
    char line[300];
    if (item == 0) StrFormatBounded(line, sizeof line, "OS utc time=0x%X offset=0x%X\n", time, static_cast<unsigned>(offset));
    else if (item == 1) StrFormatBounded(line, sizeof line, "Host Name=%s\n", text);
    else if (item == 2) StrFormatBounded(line, sizeof line, "OS Name=%s\n", text);
    else StrFormatBounded(line, sizeof line, "OS Type=0x%X\n", static_cast<unsigned>(type));
    report += line;
    // Leaves before the setter is looked at, so a library that can read but not write a value
    // still serves the display.
    if (displayOnly) return 0;
    if (!haveSet) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: %s function invalid for current OS\n", g_hdr, it.setMissing);
        return 255;
    }
    rc = item == 0 ? lib.tambSetTimeOnKiv(g_vrlType, time, offset)
         : item == 1 ? lib.tambSetHostnameOnKiv(g_vrlType, text)
         : item == 2 ? lib.tambSetOsNameOnKiv(g_vrlType, text)
                     : lib.tambSetOsTypeOnKiv(g_vrlType, type);
    if (rc != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: %s RC=%d\n", g_hdr, it.setFailed, rc);
        return 255;
    }
    return 0;
}

}  // namespace

// The report is printed only after all selected items succeeded. A failure part way returns at
// once without it, and items copied earlier stay written on the Kiv.
int vaviz_cmd_setkiv(int argc, char** argv)
{
    if (g_bRemote) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s:ERROR: The setrac command is not available for remote KIV administration.\n",
                   kProgram);
        return 255;
    }
    bool selected[4] = {}, any = false, displayOnly = false;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "thoTd")) != -1;) {
        // Does not count as a selection, so -d alone reads every item the card takes.
        if (c == 'd') {
            displayOnly = true;
            continue;
        }
        int item = c == 't' ? 0 : c == 'h' ? 1 : c == 'o' ? 2 : c == 'T' ? 3 : -1;
        if (item < 0) return 255;
        // An explicit -t is an error on this card, while the default selection below just leaves
        // the time out.
        if (item == 0 && card_type == CARD_TAMB4) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: -t is not a valid option for the target KIV\n", g_hdr);
            return 255;
        }
        selected[item] = any = true;
    }
    if (!any)
        for (int i = 0; i < 4; ++i) selected[i] = !(i == 0 && card_type == CARD_TAMB4);
    std::string report;
    // Items are copied in table order, whatever the order of the options, and an option given
    // twice still copies its item once.
    for (int i = 0; i < 4; ++i)
        if (selected[i])
            if (int rc = CopyHostItem(i, displayOnly, report); rc != 0) return rc;
    vaviz_msg(VAVIZ_MSG_OUT, displayOnly ? "\nReading Host parameters only:\n" : "\nHost parameters written to KIV:\n");
    vaviz_msg(VAVIZ_MSG_OUT, report.c_str());
    return 0;
}

// ---- kivdump ------------------------------------------------------------------------------

namespace {

// The dump file: written beside its target and renamed into place whole.
struct DumpFile {
    // A nonempty temp means a temporary file exists that still has to be removed, and fd >= 0 that
    // it is still open. The destructor acts on these two alone.
    std::string target, temp;
    int fd = -1;
    // Covers every early return of the dump: an unfinished file is removed and the target stays as
    // it was. After a successful Commit there is nothing left to do.
    ~DumpFile()
    {
        if (fd >= 0) close(fd);
        if (!temp.empty()) unlink(temp.c_str());
    }
    bool Open(const char* path)
    {
        target = path;
        std::string dir = ".";
        // The temporary file goes into the target's own directory, because rename cannot move a
        // file across file systems. "/tmp/out.txt" gives "/tmp", a bare "out.txt" gives ".", and
        // "/out.txt" gives "/".
        if (size_t slash = target.rfind('/'); slash != std::string::npos) dir = slash == 0 ? "/" : target.substr(0, slash);
        std::string pattern = dir + "/.kivdump.XXXXXX";
        // mkostemp replaces the X characters in place, hence the writable buffer, and creates a
        // new file rather than opening one that exists.
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return false;
        // Set only once the file exists, so a failed Open leaves the destructor nothing to unlink.
        temp = pattern;
        return true;
    }
    bool Write(const std::string& text)
    {
        // write may take only part of the data, so the loop goes on from the first byte not yet
        // written.
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // A symlink at the target is replaced, never followed.
    bool Commit()
    {
        // The data is forced to disk before the rename, so that the target's name does not come to
        // stand for a file whose contents could still be lost.
        if (fsync(fd) != 0 || close(fd) != 0) {
            fd = -1;
            return false;
        }
        fd = -1;
        if (rename(temp.c_str(), target.c_str()) != 0) return false;
        // The temporary name is gone after the rename; clearing it keeps the destructor from
        // unlinking it.
        temp.clear();
        return true;
    }
};

std::string DumpHeader(const char* title)
{
    return "\n/" + std::string(67, '*') + "\n*   " + title + "\n" + std::string(68, '*') + "/\n";
}

}  // namespace

// With -f the sections go to the file and only errors to the user; without it they are printed. A
// command that fails does not stop the dump, but a failed write to the file does.
int vaviz_cmd_vreldump(int argc, char** argv)
{
    const char* path = nullptr;
    korvexopt::optind = 1;
    for (int c; (c = t3getopt(argc, argv, "f:")) != -1;) {
        if (c != 'f') return 255;
        path = korvexopt::optarg;
    }
    DumpFile file;
    if (path && !file.Open(path)) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: cannot open file \"%s\"\n", g_hdr, path);
        return 255;
    }
    auto header = [&](const char* title) {
        std::string text = DumpHeader(title);
        if (!path) {
            vaviz_msg(VAVIZ_MSG_OUT, text.c_str());
            return true;
        }
        if (file.Write(text)) return true;
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: could not write header for \"%s\" command\n", g_hdr, title);
        return false;
    };
    if (!header("\n*   kivdump command\n*")) return 255;
    const StrLiteral commands[] = {"getsysinfo", "coredump", "memmap", "netstat", "getssninfo", "gett3sensors"};
    // Keeps the code of the last section that failed, the library's code before the firmware's
    // status; a later success does not reset it.
    int result = 0;
    std::string answer(VAVIZ_ANSWER_SIZE + 1, '\0');
    for (const StrLiteral command : commands) {
        // Skipped before its header is written, so other cards get no empty section.
        if (command.text() == "gett3sensors" && card_type != CARD_TAMB3) continue;
        if (!header(std::string(command.text()).c_str())) return 255;
        // The buffer is shared by all sections; without clearing it, a command that fails before
        // answering would show the previous section's text.
        std::memset(answer.data(), 0, answer.size());
        int status = 0;
        int rc = vavizSendLine(VavizLine(command), answer.data(), &status);
        answer[VAVIZ_ANSWER_SIZE] = '\0';
        const char* text = answer.c_str();
        if (rc != 0) {
            char error[kErrorTextMax + 1] = {};
            if (pLibkiv) pLibkiv->tambGetErrorMessage(rc, error, kErrorTextMax);
            error[kErrorTextMax] = '\0';
            vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", error);
            vaviz_msg(VAVIZ_MSG_ERR, text);
        } else if (!path) {
            vaviz_msg(VAVIZ_MSG_OUT, text);
        }
        // Whatever text arrived is written even when the command failed, so the section keeps its
        // partial answer.
        if (path && !file.Write(text)) {
            vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: writing dump file.\n", g_hdr);
            return 255;
        }
        // Any section that failed makes the dump's result a failure.
        if (rc != 0 || status != 0) result = rc != 0 ? rc : status;
    }
    // The file is put in place even when some section failed; the caller learns of that from the
    // result alone.
    if (path && !file.Commit()) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: writing dump file.\n", g_hdr);
        return 255;
    }
    return result;
}
