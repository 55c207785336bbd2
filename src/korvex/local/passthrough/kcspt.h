// The firmware pass-through handlers: when the Kiv's firmware offers its
// command middleware, these hand a korvex command line (and the files it
// names) to the firmware and print what it answers. What they share lives
// here: the buffers and their limits, the status messages, the upload of a
// local file, the save of a downloaded one and the replies' markers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "argtable_scope.h"
#include "korvex.h"
#include "output.h"
#include "strlib.h"

struct IniFile;
struct IniSection;

// Handlers that no command-table row reaches (the rows of the pass-through
// table run the local handlers of these subcommands).
int KcsPtKrbkeytabupload(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtPKSSHAuthKeyFileUpload(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtUsercertupload(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtTestKmsConnectivity(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtGenHandler(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtGenericHelpHandler(const char* word);
int KcsPtTestKmsConnectivityHelp(KorvexExecutionContext* context);
int KcsPtGenSelfSignedCertHelp(KorvexExecutionContext* context);
int KcsPtSslCertViewHelp(KorvexExecutionContext* context);
int KcsPtSslCertUploadHelp(KorvexExecutionContext* context);
int KcsPtSslcsrgenHelp(KorvexExecutionContext* context);
int KcsPtSslcertdownloadHelp(KorvexExecutionContext* context);

// config, getconfig -f and the three log readers through the middleware.
int KcsPtConfig(KorvexExecutionContext* context, int argc, char** argv);
// pass 0 verifies the section, 1 sets it; 0 or the failure's exit code.
int KcsPtConfigSection(KorvexExecutionContext* context, IniSection* section, int pass);
// 0 with the tree, else 1 (unreadable) or 3 (memory) and a null tree.
uint32_t KcsPtIniFileOpen(const char* path, IniFile** out);
void KcsPtinifileTrimLeft(char* text);
// The reader's work on a file's whole text (also what the fuzz target
// feeds): 0 with the tree, 12 for a line it cannot take whole, 3 memory.
uint32_t KcsPtIniReadText(std::string_view content, IniFile** out);
int KcsPtGetconfig(KorvexExecutionContext* context, int argc, char** argv);
// The group names of the middleware's "getconfig -h" answer (lines ending in
// CR LF, a heading ending in ':' skipped) handed to the visitor in order;
// false when the answer does not fit the 4,096-byte list.
bool KcsPtGroupList(std::string_view answer, void (*visit)(std::string_view name, void* data), void* data);
int KcsPtGetlog(KorvexExecutionContext* context, int argc, char** argv, const char* word);
// The record count of a log's "-i" answer: the decimal number after the
// first ':' (or at the start), blanks around it, at most 2^31 - 1.
bool KcsPtLogCount(std::string_view answer, uint32_t* count);
int KcsPtGettracelog(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtGetsel(KorvexExecutionContext* context, int argc, char** argv);
int KcsPtGetkivlog(KorvexExecutionContext* context, int argc, char** argv);

namespace kcspt {

// The command text buffer (the NUL included) and the reply buffer.
inline constexpr size_t kCommandSize = 32768;
inline constexpr uint32_t kReplySize = 65536;
// File limits of the middleware's file channel.
inline constexpr uint32_t kFileLimit = 65536;
inline constexpr uint32_t kSshKeyLimit = 1024;

// File types of the middleware's file channel.
enum FileType : uint8_t {
    kCertificateFile = 0,
    kKeytabFile = 1,
    kPrivateKeyFile = 2,
    kSshKeyFile = 5,
    kCsrFile = 6,
};

inline constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
inline constexpr const char* kNoMemory = "Unable to allocate memory needed to perform operation.";
inline constexpr const char* kTooLong = "Command line too long";
inline constexpr const char* kBadCertType = "Invalid certificate type specified with -t option.";

// Prints the message and returns the exit code.
int Refuse(const char* message, int code = KORVEX_SYNTAX_ERROR);
// The opening of a handler: the argument vector there, the option table
// built and parsed. 0 to go on, else the exit code after its message.
int Open(int argc, char** argv, KorvexArgTable& table);

// "ERROR: Command line too long", exit 1.
int TooLong();

// The middleware's reply: 65,536 bytes, NUL-terminated text.
class Reply {
public:
    bool Allocate();
    char* data() { return data_.get(); }
    const char* text() const { return data_.get(); }
    // The firmware put its error marker in the reply.
    bool HasError() const;
    // Nothing but blanks and line ends (an empty answer arrives as one blank).
    bool Empty() const;

private:
    std::unique_ptr<char[]> data_;
};

// Text of our own in a command line (a literal only).
using Fixed = StrLiteral;

// A command text as it goes to the middleware: "korvex " and the rest. The
// one builder of every pass-through line: each word of the user's arrives
// as one word of the firmware's parser (in double quotes when it holds a
// blank or a tab, or is empty), and a word that cannot (a '"' or another
// control character) marks the line refused: it is never sent. A text that
// would not fit the command buffer with its NUL is never sent either.
class Command {
public:
    Command() : text_("korvex") {}
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    // A blank and our own text.
    Command& Word(Fixed text);
    // A blank and a word of the user's (or one the Kiv named).
    Command& Arg(std::string_view word);
    // A blank and the number in decimal.
    Command& Number(long long value);
    // A blank and a group, index or object name: one word without quotes.
    Command& Name(std::string_view name);
    // A blank and a configuration value in double quotes, after the value
    // rule (PlainWord).
    Command& Value(std::string_view value);
    // A line end, then "name=value" of a configuration section.
    Command& Entry(std::string_view name, std::string_view value);
    // The line end after a section's last entry (or its heading).
    Command& LineEnd();
    // A word was refused: the line goes nowhere.
    bool Refused() const { return refused_; }
    bool Fits() const { return text_.size() < kCommandSize; }
    const std::string& text() const { return text_; }

private:
    Command& Refuse();
    std::string text_;
    bool refused_ = false;
};

// The firmware's pass-through status messages; every one through KorvexError.
// The exit code: 0 for status 0, else the failure's (KorvexExitCodeOf).
int ReportStatus(uint32_t status);
// Sends the command (which must fit and not be refused) and leaves the
// answer in reply; the middleware status.
uint32_t Send(const Command& command, Reply& reply);

// argv[0] to argv[argc - 1], each as one word (Command::Arg), after
// "korvex".
void Join(Command& command, int argc, char** argv);

// Reads the local file whole and sends it as a middleware file of the
// type. Messages for a missing, unreadable or too big file (exit 1); a
// failed or refused transfer gives its status after its status message.
// 0 when sent and the Kiv accepted the end.
int UploadFile(const char* path, uint8_t type, uint32_t limit, const char* tooBig);
// The same in two steps, for a command that reads all its files before it
// sends any: the read (0 with the bytes in data, else the message printed
// and exit 1), then the send.
int ReadUploadFile(const char* path, uint32_t limit, const char* tooBig, std::vector<uint8_t>& data);
int SendUploadFile(const std::vector<uint8_t>& data, uint8_t type, const char* tooBig);

// Writes a downloaded text up to its first NUL as path (mode 0666 less the
// umask, into a file beside it that replaces it only when whole; a link or
// other non-file target is refused). 0, or 1 after the matching message.
int SaveDownload(const char* path, const uint8_t* data, size_t size, const char* openFailed,
                 const char* writeFailed);

// The reply of a file command: one holding "ERROR: " is printed as it
// stands (standard output) and fails with 1; else the success text (when
// given) is printed and the result is 0.
int FileReply(const Reply& reply, const char* success);

// An integer option that must fit one byte (0 to 255).
bool FitsByte(int value);

// A word that can travel in a middleware line: the value rule (no double
// quote, backslash or control character; a leading '-' only in a decimal
// number).
bool PlainWord(std::string_view word);
// A word that must also stay one word unquoted (a group or object name).
bool PlainName(std::string_view word);

// Overwrites the text in place (a PIN, a command line that held one).
void Wipe(std::string& text);
void Wipe(char* text);
// Takes the PIN of -p out of the argument vector: the value is returned
// and every copy of it in argv (also one argtable refused) is overwritten,
// so that it does not stay in the process list.
void TakePin(int argc, char** argv, const char* parsed, std::string& pin);

// A secret held for one command line, wiped when it goes.
struct Secret {
    std::string text;
    Secret() = default;
    ~Secret() { Wipe(text); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// A downloaded middleware file: 65,536 bytes, its text up to the first NUL.
// 0 when every piece came and the Kiv accepted the end; a download that
// would not fit with its NUL is refused with 1 (no message), a failed
// transfer gives its status and an empty one 1, each after the status
// message.
int ReceiveFile(uint8_t type, std::unique_ptr<uint8_t[]>& data);

}  // namespace kcspt
