// The legacy command set of korvex: its front end (options, session record,
// card-type probe, dispatch), the command table and help, and the thin shim
// of send, receive and output functions in front of the access library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "libkiv.h"
#include "strlib.h"
#include "tambinfo.h"

// ---- program-wide state (set up anew by each vaviz_main run) -------------
extern libkivInterface* pLibkiv;
extern uint32_t g_verbo;            // screen mask: 1 output, 2 errors, 4 notes
extern uint32_t g_log;              // log-file mask (0: no log file)
extern char g_logfile[160];
extern FILE* g_fp;                  // the open log file
extern char g_hdr[80];              // "korvex NAME:" once a command is dispatched
extern uint32_t g_tp_tout;
extern uint32_t g_bRemote;
extern unsigned g_vavizTransportType;
extern uint32_t card_type;
constexpr int g_vrlType = 3;

constexpr uint32_t VAVIZ_MSG_OUT = 1, VAVIZ_MSG_ERR = 2, VAVIZ_MSG_NOTE = 4;

// Card-type bits (also the masks of the command table).
constexpr uint32_t CARD_ZOV_O = 1, CARD_ZOV = 2, CARD_ZOV_MC = 4, CARD_TAMB3 = 8, CARD_TAMB3_XT = 16,
                   CARD_TAMB4 = 64;
constexpr uint32_t CARD_ALL = 0xffff, CARD_NOT_TAMB4 = 0xffbf;

constexpr size_t VAVIZ_ANSWER_SIZE = 4096;
constexpr size_t VAVIZ_CMDLINE_MAX = 255;

// ---- front end ---------------------------------------------------------------
int vaviz_main(int argc, char** argv);
int t3getopt(int argc, char** argv, const char* optstring);
int vaviz_cmd_exit_msg(int status, const char* answer);
int vaviz_tp_err_dflt(int code);
int check_msg_level(const char* text, uint32_t* mask);
bool vavizCheckFirmwarePublicCommand(const char* name);
// The public-command test on a "t3debug gethelp" answer: the name must start
// a line and end it (at most one character, a CR or blank, before the LF).
bool vavizListsCommand(const char* listing, const char* name);
// A negative result becomes 1 (the NOTE line under -v 4).
int vavizFinalResult(int result);

// ---- shim ----------------------------------------------------------------------
int send_rec_cmd(const char* command, char* answer, int* status);
int vaviz_tp_init(const _TAMB_TRANSPORT_INFO* session);
int vaviz_tp_close();
int vaviz_tp_err_msg(int code);
// Every line the command set shows goes through these two (its progress
// through vaviz_progress below): the text of vaviz_msg and the %s and %c
// arguments of vaviz_msgf may be the Kiv's, and their control characters
// other than newline and tab show as \xNN. Only the format of vaviz_msgf
// and vaviz_progress (a literal) carries controls such as a "\r" wipe.
int vaviz_msg(uint32_t level, const char* text);
int vaviz_msgf(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Transient progress (a "please wait..." text, a "[group]", the line that
// wipes them) in vaviz_msgf's form: shown only when standard output is a
// terminal, and never written to the log file. Every progress or wipe of
// the command set goes through here.
int vaviz_progress(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vaviz_getfile(const char* localPath, const char* remoteName);
int vaviz_putfile(const char* localPath, const char* remoteName);
int vaviz_start_log();
int vaviz_stop_log();
// 0; -1 when standard input is no terminal; -2 when the line holds more
// than 255 characters. The whole line is the password (blanks included).
// The prompt is written once echo is off, so that a password typed ahead
// of it is neither shown nor flushed away.
int getPasswordFromUser(char* buffer, const char* prompt = nullptr);
int vaviz_checkprivileges();
int vaviz_delay(int seconds);
FILE* vaviz_open(const char* path, const char* mode);
int vaviz_close(FILE* file);
unsigned vaviz_write(FILE* file, const void* buffer, unsigned count);
int file_to_vrelmbox();
int build_test_file();

// ---- command table and help ----------------------------------------------------
using VavizHandler = int (*)(int argc, char** argv);

struct VAVIZ_CMD_OPTION {
    const char* option;        // NULL ends the list; "" a positional argument
    const char* argument;
    const char* description;
    uint32_t cardMask;
    uint32_t visibility;
};

constexpr uint32_t VAVIZ_LISTED = 3, VAVIZ_HIDDEN = 2;
constexpr int VAVIZ_MAX_OPTIONS = 10;
constexpr int VAVIZ_TABLE_ROWS = 128;

struct VAVIZ_CMD_ENTRY {
    const char* name;          // NULL ends the table
    VavizHandler handler;
    const char* description;
    uint32_t cardMask;
    uint32_t visibility;
    VAVIZ_CMD_OPTION options[VAVIZ_MAX_OPTIONS];
};

extern const VAVIZ_CMD_ENTRY vaviz_cmdtable[VAVIZ_TABLE_ROWS];

int vaviz_cmd_help(int argc, char** argv);
int vaviz_cmd_version(int argc, char** argv);
void DisplayCommandUsage(const char* name);
void DisplayCommandUsageByIndex(int row);
int DisplayTambCommandLimitations(int row, int indented);
int displayCommandExtensions();
int cmdtableDisplayFirmwareCommandUsage(const char* name);
const char* cmdtableParseCommandAndDesc(const char* line, char* command, char* description);
int cmdTableKnownCommand(const char* name);
// The usage block of a firmware command from a "t3debug gethelp -v -y"
// answer; false when the name does not occur.
bool cmdtableFirmwareUsageText(const char* listing, const char* name, void (*print)(const char* text));

// ---- firmware command lines ------------------------------------------------------
// A command line for the firmware's command processor, and the one way such
// a line is written: our own text only as literals, each word of the user's
// (or a name the Kiv gave) as one word of the Kiv's parser, numbers in
// decimal or hex. A word the parser cannot take ('"' or a control
// character other than the tab) marks the line refused, and a line over its
// limit is too long: neither is ever sent.
class VavizLine {
public:
    explicit VavizLine(size_t limit = VAVIZ_CMDLINE_MAX) : limit_(limit) {}
    VavizLine(StrLiteral text, size_t limit = VAVIZ_CMDLINE_MAX) : limit_(limit) { Text(text); }
    // Our own text, as it stands.
    VavizLine& Text(StrLiteral text);
    // One word: as it is, or, when it holds a blank or a tab or is empty, in
    // double quotes (each backslash doubled inside them unless the caller
    // did that already).
    VavizLine& Word(std::string_view word, bool doubleBackslashes = true);
    // Each word followed by one blank.
    VavizLine& Words(int argc, char** argv);
    // A number in decimal, or as 0x and lower-case hex.
    VavizLine& Number(long long value);
    VavizLine& Hex(unsigned long value);
    // A group or object name: letters, digits and '_' only.
    VavizLine& Name(std::string_view name);
    // A setoid value in double quotes, with a backslash before each '\',
    // '"' and apostrophe (configEscapeValue); refused when it holds a
    // control character other than the tab.
    VavizLine& Value(std::string_view value);
    bool Refused() const { return refused_; }
    bool TooLong() const { return text_.size() > limit_; }
    const std::string& text() const { return text_; }
    // 0 when the line may go; else its message and the exit: 2 for a
    // refused word, 1 for a line too long.
    int Check() const;

private:
    std::string text_;
    size_t limit_;
    bool refused_ = false;
};

// The line to the firmware (send_rec_cmd); a line that does not pass
// Check is never sent (LIBKIV_BAD_PARAMETER).
int vavizSendLine(const VavizLine& line, char* answer, int* status);

// ---- firmware command handlers ----------------------------------------------------
int vaviz_sendcommand(int argc, char** argv);
// Joins the words, each followed by one blank, into out (256 bytes): 0; 1
// when the text would exceed 255 characters; 2 when a word holds '"' or a
// control character other than the tab (out is then empty). A word holding
// a blank or a tab, or an empty one, goes in double quotes.
int vaviz_cmdcat(int argc, char** argv, char* out);
// "%s ERROR: The syntax of the command specified is not correct.\n", 2.
int vavizSyntaxError();

// Handlers of the command table's own rows.
int vaviz_cmd_en_dis_rem(int argc, char** argv);
int vaviz_cmd_clearasrscreen(int argc, char** argv);
int vaviz_cmd_clrkivlog(int argc, char** argv);
int vaviz_cmd_config(int argc, char** argv);
int vaviz_cmd_coredump(int argc, char** argv);
int vaviz_cmd_fwupdate(int argc, char** argv);
int vaviz_cmd_getconfig(int argc, char** argv);
int vaviz_cmd_getkivlog(int argc, char** argv);
int vaviz_cmd_getkivtime(int argc, char** argv);
int vaviz_cmd_getsel(int argc, char** argv);
int vaviz_cmd_getsensors(int argc, char** argv);
int vaviz_cmd_gettracelog(int argc, char** argv);
int vaviz_cmd_localauthenable(int argc, char** argv);
int vaviz_cmd_vreldump(int argc, char** argv);
int vaviz_cmd_vrelreset(int argc, char** argv);
int vaviz_cmd_vrelresetcfg(int argc, char** argv);
int vaviz_cmd_serveraction(int argc, char** argv);
int vaviz_cmd_setkiv(int argc, char** argv);
int vaviz_cmd_setkivtime(int argc, char** argv);
int vaviz_cmd_sslcertupload(int argc, char** argv);
int vaviz_cmd_sslcertdownload(int argc, char** argv);
int vaviz_cmd_sslcsrgen(int argc, char** argv);
int vaviz_cmd_testalphapage(int argc, char** argv);
int vaviz_cmd_testemail(int argc, char** argv);
int vaviz_cmd_testnumpage(int argc, char** argv);
int vaviz_cmd_testtrap(int argc, char** argv);
