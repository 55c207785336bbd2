// mediarelay's command line, interactive prompts, error reporter and exit
// statuses.
#pragma once

#include <string>

// Program-wide settings, filled by the command line or the prompts.
struct RelaySettings {
    std::string m_ipaddr;          // IPv4 dotted or IPv6 without brackets
    int m_sslPortNum = 443;
    std::string g_usr_name;        // at most 31 characters
    std::string g_passwd;          // at most 19 characters; wiped after the login
    bool m_redirectFloppy = false;
    bool m_redirectCd = false;
    std::string FdImgIso, CdImgIso;
    int IsFloppyImg = 0, IsCDImg = 0;
    bool m_CertValidate = false;
    std::string g_certPath;
    bool sslFlag = false;          // -e
    int m_CDPortNum = 5120;
    int m_FDPortNum = 5121;
    std::string m_session_token;
    ~RelaySettings();
};

inline constexpr size_t kMaxAddress = 127;
inline constexpr size_t kMaxAddressArg = 1023;
inline constexpr size_t kMaxUserName = 31;
inline constexpr size_t kMaxPassword = 19;
inline constexpr size_t kMaxPath = 1023;
inline constexpr size_t kMaxPortText = 31;

// Error types of PrintErr.
enum RelayError {
    kErrConnect = 1,       // exit 111
    kErrCommandLine = 3,   // exit 2, usage follows
    kErrOverflow = 5,      // exit 122
    kErrNoServer = 7,      // exit 1
    kErrInput = 8,         // exit 2
    kErrPlain = 9,         // exit 113
    kErrLoginRefused = 10, // exit 111, as the other failures of the login
};

// What a parsed command line asks for.
enum class CmdAction { Run, Interactive, Version, Usage, Manual, Error };

struct CmdOutcome {
    CmdAction action = CmdAction::Run;
    int errType = 0;
    std::string errText;
};

// Parses the options; wipes the value of -p in argv once read.
CmdOutcome ParseCommandLine(int argc, char** argv, RelaySettings& s);
// Address argument of -r: address and port, or the error text.
std::string ParseAddressArg(const std::string& arg, std::string& address, int& port);
// Media argument of -f (floppy) or -c: the path the reader gets and its flag.
void ClassifyMedia(const std::string& arg, bool floppy, std::string& path, int& isImage);
bool IsValidIPv4(const std::string& text);
bool IsValidIPv6(const std::string& text);

// Text and exit status of an error report.
std::string FormatErr(int type, const std::string& text);
int ErrExitStatus(int type);
// Prints the report (and for type 3 the usage) on standard output and ends
// the program.
[[noreturn]] void PrintErr(int type, const std::string& text);

void PrintUsuage();
void PrintVersion();
// Runs man for -m; the exit status of the program.
int ShowManual();
// The manual page of the build or installation that holds program (its
// share/man beside bin), empty when there is none.
std::string ManualPageBeside(const std::string& program);
// Starts helperDir/man on page (by name when page is empty); 0 when it succeeded.
int RunManual(const std::string& helperDir, const std::string& page);

// Interactive mode (-i): the prompts; any input error ends the program.
void PrintInteractionUsage(RelaySettings& s);
// Ends the program with a failure status at the end of standard input.
[[noreturn]] void EndOfInput();
