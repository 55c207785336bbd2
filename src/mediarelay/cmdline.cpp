/*
 * Turns the command line or an interactive dialogue into RelaySettings and prints usage, version,
 * manual and errors. ParseCommandLine only reports its outcome to the caller, while the
 * interactive functions end the process through PrintErr or EndOfInput on bad or finished input.
 * Both routes share ClassifyMedia and the address checks. The dialogue's steps depend on their
 * order, because some of them first discard the rest of the line that the previous one left
 * unread.
 */
#include "cmdline.hpp"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.hpp"

#ifndef MEDIARELAY_HELPER_DIR
#error "MEDIARELAY_HELPER_DIR names the directory man is started from"
#endif

// Overwrites the password before the string releases its memory; OPENSSL_cleanse is not optimised
// away as a plain memset could be.
RelaySettings::~RelaySettings() {
    if (!g_passwd.empty()) OPENSSL_cleanse(g_passwd.data(), g_passwd.size());
}

namespace {

// Options that take a value, with the text for a missing one.
struct ValueOption {
    const char* name;
    const char* missing;
};
// ParseCommandLine picks an entry by its full name and then switches on its second character, so
// these letters must stay distinct and a new entry also needs a case there.
constexpr ValueOption kValueOptions[] = {
    {"-r", " No ip is provided "},
    {"-u", " No  User Name is provided "},
    {"-p", " No Password is provided "},
    {"-f", " No Floppy path is provided "},
    {"-c", " No Cd path is provided "},
    {"-S", " No Certificate Path is provided "},
};

constexpr const char* kUsageLines[] = {
    "\nUsage 1: mediarelay -r <KIV-IP> -u <KIV-USER> -p <KIV-PASSWD> -f <FLOPPY-IMG> | -f <FD/USB Drive:\\>  | -c <ISO9660-IMG> | -c <CD/DVD Drive:\\>  [ -e ]  ",
    "Usage 2: mediarelay -i ",
    "",
    "Description:",
    "\t<KIV-IP>     - String of the form: 'KIV-IP[:https_port [Default port is 443]]'",
    "\t<KIV-USER>   - KIV user id with virtual media privilege",
    "\t<KIV-PASSWD> - KIV user password",
    "\t<ISO9660-IMG> <FLOPPY-IMG> - Bootable image files",
    "\t<CD/DVD Drive:\\> <FD/USB Drive:\\> - Valid CD/DVD and Floppy/USB drives ",
    "\t[-e] - Enable encrypted data transfer through ssl",
    "\t[-i] - Interactive Mode",
    "\t[-v] - Version",
};

constexpr const char* kInvalidPort = " Invalid IP address and port No";

// The leading decimal digits of a port text as a port from 1 to 65535, or -1.
int PortFromText(const std::string& text) {
    if (text.size() > kMaxPortText) return -1;
    long value = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the value never exceeds 655359 and cannot overflow: "70000"
        // is refused at its fifth digit.
        if (value > 65535) return -1;
    }
    // Refuses a text that does not start with a digit, and port 0.
    if (i == 0 || value < 1) return -1;
    return int(value);
}

CmdOutcome Fail(int type, std::string text) {
    CmdOutcome o;
    o.action = CmdAction::Error;
    o.errType = type;
    o.errText = std::move(text);
    return o;
}

// Overwrites the argument in place up to its terminator, so the length must be taken before the
// bytes are cleared.
void Wipe(char* text) {
    if (text) OPENSSL_cleanse(text, std::strlen(text));
}

}  // namespace

bool IsValidIPv4(const std::string& text) {
    in_addr a;
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool IsValidIPv6(const std::string& text) {
    in6_addr a;
    return inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

// Returns an empty string on success, otherwise the error text. The forms are tried in order: a
// bracketed IPv6 address with optional port, a bare IPv6 address, then IPv4 with optional port.
// Bare IPv6 must be tried before splitting at a colon, since its own colons would look like a port
// separator. Host names are refused.
std::string ParseAddressArg(const std::string& arg, std::string& address, int& port) {
    if (arg.size() > kMaxAddressArg) return " Invalid IP address";
    port = 443;
    std::string portText;
    bool hasPort = false;
    size_t open = arg.find('[');
    size_t close = open == std::string::npos ? std::string::npos : arg.find(']', open);
    if (close != std::string::npos) {
        address = arg.substr(open + 1, close - open - 1);
        if (!IsValidIPv6(address)) return " Invalid IPv6 address and port No";
        size_t colon = arg.find(':', close);
        if (colon != std::string::npos) { hasPort = true; portText = arg.substr(colon + 1); }
    } else if (IsValidIPv6(arg)) {
        address = arg;
    } else {
        size_t colon = arg.find(':');
        // Unequal positions mean at least two colons. With no colon both searches return npos and
        // the test passes.
        if (colon != arg.rfind(':')) return " Invalid IP address";   // neither IPv6 nor address:port
        if (colon == std::string::npos) {
            address = arg;
        } else {
            address = arg.substr(0, colon);
            portText = arg.substr(colon + 1);
            hasPort = true;
            if (portText.empty()) return kInvalidPort;
        }
    }
    // A bracketed address followed by a colon and nothing else fails here, because an empty port
    // text has no digits.
    if (hasPort) {
        port = PortFromText(portText);
        if (port < 0) return kInvalidPort;
    }
    if (address.size() > kMaxAddress || (!IsValidIPv4(address) && !IsValidIPv6(address)))
        return " Invalid IP address";
    return {};
}

// Sorts a media argument into an image (isImage 1) or a drive (isImage 0) by its spelling alone;
// nothing is opened or checked for existence.
void ClassifyMedia(const std::string& arg, bool floppy, std::string& path, int& isImage) {
    std::string copy = arg;
    // Only the last three characters are lowered, enough to match "DISC.ISO" while the path stored
    // is the original spelling. Shorter texts start at 0 so that the subtraction cannot wrap.
    for (size_t i = copy.size() >= 3 ? copy.size() - 3 : 0; i < copy.size(); ++i)
        copy[i] = char(std::tolower(static_cast<unsigned char>(copy[i])));
    size_t ext = copy.find(floppy ? ".img" : ".iso");
    if (ext != std::string::npos && ext + 4 == copy.size()) {
        isImage = 1;
        path = arg;
        return;
    }
    size_t sep = arg.find_first_of(":\\");
    // True when exactly one character follows the first colon or backslash: in "d:\" the colon is
    // at 1 and 3 - 1 = 2, so the path becomes "D".
    if (sep != std::string::npos && arg.size() - sep == 2) {
        isImage = 0;
        path = std::string(1, char(std::toupper(static_cast<unsigned char>(arg[0]))));
        return;
    }
    path = arg;
    // A floppy argument under /dev/ counts as an image, while a CD argument such as /dev/sr0
    // counts as a drive.
    isImage = (floppy && arg.rfind("/dev/", 0) == 0) ? 1 : 0;
}

// Fills s while walking the arguments, so on an error s may hold values from the options already
// read. A repeated option replaces its earlier value.
CmdOutcome ParseCommandLine(int argc, char** argv, RelaySettings& s) {
    // Interactive mode is recognised only as the sole argument; next to others, -i is not in the
    // option table and is refused.
    if (argc == 2 && std::strcmp(argv[1], "-i") == 0) {
        CmdOutcome o;
        o.action = CmdAction::Interactive;
        return o;
    }
    bool haveAddress = false, haveUser = false, havePassword = false;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // These three options end parsing at once, so whatever follows them is not checked.
        if (opt == "-v") { CmdOutcome o; o.action = CmdAction::Version; return o; }
        if (opt == "-h") { CmdOutcome o; o.action = CmdAction::Usage; return o; }
        if (opt == "-m") { CmdOutcome o; o.action = CmdAction::Manual; return o; }
        if (opt == "-e") { s.sslFlag = true; continue; }
        const ValueOption* vo = nullptr;
        for (const auto& v : kValueOptions) if (opt == v.name) vo = &v;
        if (!vo) return Fail(kErrCommandLine, "Invalid command line arguments ");
        if (i + 1 >= argc) return Fail(kErrCommandLine, vo->missing);
        // The next argument is taken whatever it looks like: in "-u -p" the user name becomes
        // "-p". The raw pointer is kept because the password case must clear the original bytes,
        // not the copy.
        char* raw = argv[++i];
        std::string value = raw;
        switch (opt[1]) {
            case 'r': {
                std::string err = ParseAddressArg(value, s.m_ipaddr, s.m_sslPortNum);
                if (!err.empty()) return Fail(kErrCommandLine, err);
                haveAddress = true;
                break;
            }
            case 'u':
                if (value.size() > kMaxUserName) return Fail(kErrCommandLine, " Invalid Username Length..");
                s.g_usr_name = value;
                haveUser = true;
                break;
            case 'p':
                // The password must not stay readable in the process's arguments.
                Wipe(raw);
                if (value.size() > kMaxPassword) {
                    OPENSSL_cleanse(value.data(), value.size());
                    return Fail(kErrCommandLine, " Invalid Password Length..");
                }
                // With a second -p the first password is cleared before the assignment, which may
                // free its buffer or leave part of it behind.
                if (!s.g_passwd.empty()) OPENSSL_cleanse(s.g_passwd.data(), s.g_passwd.size());
                s.g_passwd = value;
                OPENSSL_cleanse(value.data(), value.size());
                havePassword = true;
                break;
            case 'f':
                if (value.size() > kMaxPath) return Fail(kErrCommandLine, " Floppy path is too long ");
                ClassifyMedia(value, true, s.FdImgIso, s.IsFloppyImg);
                s.m_redirectFloppy = true;
                break;
            case 'c':
                if (value.size() > kMaxPath) return Fail(kErrCommandLine, " Cd path is too long ");
                ClassifyMedia(value, false, s.CdImgIso, s.IsCDImg);
                s.m_redirectCd = true;
                break;
            case 'S':
                if (value.size() > kMaxPath) return Fail(kErrCommandLine, " Certificate Path is too long ");
                s.g_certPath = value;
                s.m_CertValidate = true;
                break;
        }
    }
    // The three required options with their values make 6 arguments, and one more option with a
    // value makes 8. Adding only -e gives 7 and is refused here.
    if (argc - 1 < 8) return Fail(kErrCommandLine, "Invalid No of Arguments\n");
    if (!haveAddress) return Fail(kErrCommandLine, " No ip is provided ");
    if (!haveUser) return Fail(kErrCommandLine, " No  User Name is provided ");
    if (!havePassword) return Fail(kErrCommandLine, " No Password is provided ");
    return {};
}

// Builds the message for an error type; snprintf cuts text that would overrun the buffer. Type 10
// is shown to the user as error 1 and ignores the text passed in.
std::string FormatErr(int type, const std::string& text) {
    char buf[4096];
    switch (type) {
        case 1:
            std::snprintf(buf, sizeof buf, "Error (%d): Unable to connect to the Server : %s\nPlease check your network/proxy settings \n", type, text.c_str());
            break;
        case 3:
        case 8:
            std::snprintf(buf, sizeof buf, "Error (%d): Command line Error : %s \n", type, text.c_str());
            break;
        case 5:
            std::snprintf(buf, sizeof buf, "Error (%d): %s\n", type, text.c_str());
            break;
        case 7:
            std::snprintf(buf, sizeof buf, "Error (%d):Could not connect to Server or  Insufficient privilege to create temporary files in the current folder.You might not have administrator privileges or the current folder is Read-only.\n", type);
            break;
        case 9:
            std::snprintf(buf, sizeof buf, "%s \n", text.c_str());
            break;
        case 10:
            std::snprintf(buf, sizeof buf, "Error (1): Unable to log in to the KIV : the user name or password was refused\n");
            break;
        default:
            std::snprintf(buf, sizeof buf, " %d Error Unknown: %s\n", type, text.c_str());
            break;
    }
    return buf;
}

// Several types share a status: 1 and 10 both give 111, 3 and 8 both give 2. Scripts can therefore
// tell only these groups apart.
int ErrExitStatus(int type) {
    switch (type) {
        case 1: return 111;
        case 3: return 2;
        case 5: return 122;
        case 7: return 1;
        case 8: return 2;
        case 9: return 113;
        case 10: return 111;
        default: return 133;
    }
}

// Does not return. The interactive functions rely on this: they carry on after a failed check as
// if the value were good, so making it return would let bad input through.
void PrintErr(int type, const std::string& text) {
    std::fputs(FormatErr(type, text).c_str(), stdout);
    if (type == kErrCommandLine) PrintUsuage();
    std::fflush(stdout);
    std::exit(ErrExitStatus(type));
}

void PrintUsuage() {
    for (const char* line : kUsageLines) std::printf("%s\n", line);
    std::fflush(stdout);
}

void PrintVersion() {
    std::printf("mediarelay Version 2.9\n");
    std::printf("Virtual media client of the korvex suite\n");
    std::printf("Serves floppy/USB and CD/DVD images and drives to a server through its Kiv\n");
    std::fflush(stdout);
}

std::string ManualPageBeside(const std::string& program) {
    // bin/mediarelay -> share/man/man1/mediarelay.1 of the same tree.
    size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    std::string bin = program.substr(0, slash);
    slash = bin.rfind('/');
    if (slash == std::string::npos) return {};
    // For a program at /opt/x/bin/mediarelay the root is /opt/x. When the program lies in /bin the
    // parent is empty, so the root becomes "/" and the next line adds no second slash.
    std::string root = slash == 0 ? std::string("/") : bin.substr(0, slash);
    std::string page = root + (root.back() == '/' ? "" : "/") + "share/man/man1/mediarelay.1";
    struct stat st{};
    // Anything but an existing regular file gives an empty result, which makes RunManual ask for
    // the page by name.
    if (stat(page.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return page;
}

int RunManual(const std::string& helperDir, const std::string& page) {
    // man from the fixed helper directory, never through PATH; the page of
    // this build by its path, or by name when none lies beside the program.
    std::string man = helperDir + "/man";
    std::string pageArg = page.empty() ? std::string("mediarelay") : page;
    // execv takes pointers to non-const char, hence the local arrays; they and pageArg must
    // outlive the call. The -l option makes man treat the argument as a file instead of a page
    // name.
    char name[] = "man", local[] = "-l";
    std::vector<char*> args{name};
    if (!page.empty()) args.push_back(local);
    args.push_back(pageArg.data());
    args.push_back(nullptr);
    // Puts pending output on the terminal before man starts writing there.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execv(man.c_str(), args.data());
        std::fprintf(stderr, "Unable to start man: %s\n", std::strerror(errno));
        // _exit keeps the child from running the parent's exit handlers or flushing copies of its
        // buffers. The 127 reaches the parent as a nonzero status, so it returns 1.
        _exit(127);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
        // A signal can interrupt the wait while man is still running, so only other errors give
        // up.
        if (errno != EINTR) return 1;
    }
    return (WIFEXITED(st) && WEXITSTATUS(st) == 0) ? 0 : 1;
}

int ShowManual() {
    char self[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", self, PATH_MAX);
    // readlink adds no terminator, so the string is built from the returned length. If it fails,
    // the empty name leads to the lookup by page name.
    std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return RunManual(MEDIARELAY_HELPER_DIR, ManualPageBeside(program));
}

void EndOfInput() {
    std::printf("\nEnd of input. Exiting.\n");
    std::fflush(stdout);
    std::exit(1);
}

namespace {

// Prompts end without a newline, so they are flushed before waiting for input. When no word can be
// read the process ends, so callers get a word or do not continue.
std::string ReadWordOrQuit(size_t max, bool& tooLong) {
    std::fflush(stdout);
    std::string word;
    if (!console::ReadWord(word, max, tooLong)) EndOfInput();
    return word;
}

void GetIpaddress(RelaySettings& s) {
    std::printf("\nIP Address :");
    bool tooLong = false;
    std::string word = ReadWordOrQuit(kMaxAddress, tooLong);
    // A colon only selects the IPv6 error text; the port is asked for separately, so an address
    // with a port appended fails here.
    if (word.find(':') != std::string::npos && (tooLong || !IsValidIPv6(word)))
        PrintErr(kErrInput, " Invalid IPv6 address ");
    if (tooLong || (!IsValidIPv4(word) && !IsValidIPv6(word))) PrintErr(kErrInput, " Invalid IP address");
    s.m_ipaddr = word;
}

void GetPortNum(RelaySettings& s) {
    // The address was read as a word and its line end is still waiting; without this, ReadLine
    // would return an empty line and the default port would be taken unasked.
    console::DiscardLine();
    std::printf("Port Num[Press enter for Default port]: ");
    std::fflush(stdout);
    std::string line;
    bool tooLong = false;
    if (!console::ReadLine(line, kMaxPortText, tooLong)) EndOfInput();
    size_t b = line.find_first_not_of(" \t\r");
    size_t e = line.find_last_not_of(" \t\r");
    line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
    if (line.empty()) { s.m_sslPortNum = 443; return; }
    if (tooLong || !std::isdigit(static_cast<unsigned char>(line[0]))) PrintErr(kErrInput, " Invalid port Number..");
    long value = 0;
    for (size_t i = 0; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > 65535) PrintErr(kErrInput, " Invalid port Number..");
    }
    // A typed 0 means the default 443 here, whereas the command line refuses it.
    s.m_sslPortNum = value == 0 ? 443 : int(value);
}

void GetUserName(RelaySettings& s) {
    std::printf("Username:");
    bool tooLong = false;
    std::string word = ReadWordOrQuit(kMaxUserName, tooLong);
    if (tooLong) PrintErr(kErrInput, " Invalid Username Length..");
    s.g_usr_name = word;
}

void GetPassword(RelaySettings& s) {
    std::printf("Password:");
    std::fflush(stdout);
    std::string line;
    bool tooLong = false, got;
    {
        // The scope ends before EndOfInput or PrintErr can run, because std::exit does not destroy
        // local objects and this one would otherwise still be in force.
        console::EchoOff quiet;
        console::DiscardLine();  // the rest of the user name's line
        got = console::ReadLine(line, kMaxPassword, tooLong);
    }
    // The user's Enter was not echoed, so the line break is printed here.
    std::printf("\n");
    if (!got) EndOfInput();
    if (tooLong) {
        OPENSSL_cleanse(line.data(), line.size());
        PrintErr(kErrInput, " Invalid Password Length..");
    }
    s.g_passwd = line;
    OPENSSL_cleanse(line.data(), line.size());
    sleep(1);
}

int ChoiceOrQuit() {
    int c = get_choice();
    // End of input leaves here, so the menu loops cannot spin on a choice that will never come.
    if (c == kChoiceEof) EndOfInput();
    return c;
}

void AskFloppy(RelaySettings& s) {
    std::printf("Floppy Path:");
    bool tooLong = false;
    std::string word = ReadWordOrQuit(kMaxPath, tooLong);
    console::DiscardLine();  // the menus that follow read whole lines
    if (tooLong) PrintErr(kErrInput, " Floppy path is too long ");
    ClassifyMedia(word, true, s.FdImgIso, s.IsFloppyImg);
    s.m_redirectFloppy = true;
}

void AskCd(RelaySettings& s) {
    std::printf("CD/DVD Path:");
    bool tooLong = false;
    std::string word = ReadWordOrQuit(kMaxPath, tooLong);
    console::DiscardLine();
    if (tooLong) PrintErr(kErrInput, " Cd path is too long ");
    ClassifyMedia(word, false, s.CdImgIso, s.IsCDImg);
    struct stat st;
    // Only a path not classed as an image is checked for existence at this point.
    if (!s.IsCDImg && stat(s.CdImgIso.c_str(), &st) != 0) PrintErr(kErrInput, " Invalid drive or Image for CD ");
    s.m_redirectCd = true;
}

void GetMedia(RelaySettings& s) {
    std::printf("Enter the media:\n1.Redirect Floppy/USB key \n2.Redirect CD/DVD \n"
                "3.Redirect Both (Floppy/USB key)/(CD/DVD) \n4.Quit \n");
    for (;;) {
        int c = ChoiceOrQuit();
        // Choice 3 passes both tests and asks for the floppy first, then the CD.
        if (c == 1 || c == 3) AskFloppy(s);
        if (c == 2 || c == 3) AskCd(s);
        if (c >= 1 && c <= 3) return;
        // Quitting here exits with status 1, while quitting at the first menu exits with 0.
        if (c == 4) { std::fflush(stdout); std::exit(1); }
        std::printf("Invalid choice. Please select a valid one..\n");
    }
}

}  // namespace

void PrintInteractionUsage(RelaySettings& s) {
    std::printf("\nPlease Select a Choice.\n1.To Continue \n2.To Quit \n\nEnter the choice : ");
    for (;;) {
        int c = ChoiceOrQuit();
        if (c == 1) break;
        if (c == 2) { std::fflush(stdout); std::exit(0); }
        std::printf("Invalid choice.Please enter the right choice.\n ");
        std::fflush(stdout);
        sleep(1);
    }
    // Keep this order: GetPortNum discards the rest of the address line and GetPassword that of
    // the user name line, while the port is read as a whole line and leaves nothing for
    // GetUserName to skip.
    GetIpaddress(s);
    GetPortNum(s);
    GetUserName(s);
    GetPassword(s);
    GetMedia(s);
}
