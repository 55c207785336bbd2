// korvex -r against kivsimd's HTTPS pages: options and address forms, the
// forwarded command, certificate checking, login failures, redirects and
// transport faults, and what reaches the request log.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "proc.hpp"
#include "pty.hpp"

using remotetest::Certificates;
using remotetest::KivSim;
using testsupport::RunResult;

namespace {

// Runs the real korvex program against a simulated Kiv and checks its exit status, its output and
// the simulator's request log. Korvex builds the environment for one run, and RemoteE2E::Run adds
// the address and login of the test's own KivSim. Users, scripted replies and faults are set
// through sim_->Ctl and must be in place before the run that meets them. Prompts need a terminal,
// so those tests use RunOnPty or PtySession. Log counts add up over a test, so later expectations
// include its earlier runs.
const std::string kRule79Eq(79, '=');
// Return, 77 blanks, return: overwrites a progress text on the current terminal line and leaves
// the cursor at its start.
const std::string kClear = std::string(1, '\r').append(77, ' ').append(1, '\r');

// What one run needs beyond the defaults: extra environment variables and the text for standard
// input.
struct KorvexRun {
    std::map<std::string, std::string> env;
    std::string input;
};

// Runs korvex to its end with the test CA as trust store. Variables in extra.env are set after the
// default, so a test can replace SSL_CERT_FILE, for example with the other CA.
RunResult Korvex(const std::vector<std::string>& args, const KorvexRun& extra = {})
{
    std::vector<std::string> argv{testsupport::BinPath("korvex")};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::RunOptions o;
    o.env["SSL_CERT_FILE"] = Certificates::Get().caPem;
    for (const auto& [k, v] : extra.env) o.env[k] = v;
    o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
    // The variable is removed from the inherited environment so a setting of the caller's shell
    // can't change the certificate tests. When a test sets it itself, the removal list must be
    // emptied, or the two would conflict.
    if (extra.env.count("KIV_ACCEPT_UNVERIFIED_CERT")) o.unsetEnv.clear();
    o.input = extra.input;
    o.timeout = std::chrono::milliseconds(60000);
    return testsupport::Run(argv, o);
}

// Gives each test a fresh simulator with one user and an empty log, so faults and counts don't
// carry over between tests.
class RemoteE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<KivSim>();
        sim_->Ctl({"remote-user", "add", "root", "calvin"});
        addr_ = "127.0.0.1:" + std::to_string(sim_->port());
    }
    // Puts the connection options in front of the words, so the words start with the subcommand.
    RunResult Run(const std::vector<std::string>& words, const KorvexRun& extra = {})
    {
        std::vector<std::string> args{"-r", addr_, "-u", "root", "-p", "calvin"};
        args.insert(args.end(), words.begin(), words.end());
        return Korvex(args, extra);
    }
    std::unique_ptr<KivSim> sim_;
    std::string addr_;
};

// ---- without connecting ------------------------------------------------

TEST(RemoteNoConnection, NoRemoteOptionRunsLocalMode)
{
    // Local mode answers: as the superuser without the host library it has
    // no local configuration, otherwise it refuses the user.
    auto r = Korvex({"getconfig", "-g", "cfgSerial"}, {.env = {{"LD_LIBRARY_PATH", "/nonexistent"}}, .input = ""});
    if (geteuid() == 0) {
        EXPECT_EQ(r.status, 16);
        EXPECT_TRUE(r.err.starts_with("ERROR: KORVEX is unable to process the requested subcommand")) << r.err;
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("ERROR: Insufficient privilege level")) << r.err;
    }
}

TEST(RemoteNoConnection, LoneVersionAndRemoteVersion)
{
    auto r = Korvex({"version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("KORVEX version 8.4.0\n")) << r.out;
    // Neither user nor password is given and the port is 1, so success shows that version is
    // answered without a login. The text is that of the plain form with an empty line before and
    // after it.
    auto rv = Korvex({"-r", "127.0.0.1:1", "version"});
    EXPECT_EQ(rv.status, 0);
    EXPECT_EQ(rv.out, "\n" + r.out + "\n");
}

TEST(RemoteNoConnection, BannerAndUsageWithoutSubcommand)
{
    // Port 1 on loopback: nothing may connect there.
    auto r = Korvex({"-r", "127.0.0.1:1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("\n" + kRule79Eq + "\nKORVEX version 8.4.0\n")) << r.out;
    // Start, syntax line and end are compared; the text between them is left open.
    EXPECT_NE(r.out.find("Remote KORVEX usage syntax:\n\n korvex -r <KIV IP address> -u <username> -p <password> "
                         "<subcommand> <options>\n"),
              std::string::npos);
    EXPECT_TRUE(r.out.ends_with(" korvex -r <KIV IP address> -u <username> -p <password> help <subcommand>\n\n" +
                                std::string(79, '-') + "\n\n"))
        << r.out;
    EXPECT_EQ(r.err, "");
}

// One command line with the exact status and stderr it must give.
struct OptionCase {
    std::vector<std::string> args;
    int status;
    std::string err;
};

TEST(RemoteNoConnection, RefusedOptionsAndAddresses)
{
    // 255 characters, refused as an address before any lookup could fail with a connection
    // message.
    const std::string longHost(255, 'h');
    const OptionCase cases[] = {
        {{"-t", "5", "getsysinfo"}, 2, "ERROR: Invalid option -t specified\n"},
        {{"-x"}, 2, "ERROR: Invalid option -x specified\n"},
        {{"-r"}, 2, "ERROR: Option -r requires an argument\n"},
        {{"-r", "127.0.0.1", "-u"}, 2, "ERROR: Option -u requires an argument\n"},
        {{"-r", longHost, "getsysinfo"}, 2, "ERROR: Invalid IP Address\n"},
        {{"-r", "127.0.0.1", "-P", "0", "getsysinfo"}, 2, "ERROR: -P port number specified is invalid\n"},
        {{"-r", "127.0.0.1", "-P", "65536", "getsysinfo"}, 2, "ERROR: -P port number specified is invalid\n"},
        {{"-r", "127.0.0.1", "-P", "12345678901234567", "getsysinfo"}, 2,
         "ERROR: Invalid Port Number\nERROR: -P port number specified is invalid\n"},
        {{"-r", "[::1]", "getsysinfo"}, 2, "ERROR: -r port number specified is invalid\n"},
        {{"-r", "[::1]444", "getsysinfo"}, 2, "ERROR: -r port number specified is invalid\n"},
        {{"-r", "[::1:444", "getsysinfo"}, 2, "ERROR: Invalid IP address specified\n"},
        {{"-r", "127.0.0.1:", "getsysinfo"}, 2, "ERROR: -r port number specified is invalid\n"},
        {{"-r", "127.0.0.1:0", "getsysinfo"}, 2, "ERROR: -r port number specified is invalid\n"},
        {{"-r", "127.0.0.1:x1", "getsysinfo"}, 2, "ERROR: -r port number specified is invalid\n"},
        {{"-r", ":444", "getsysinfo"}, 2, "ERROR: Invalid IP address specified\n"},
    };
    for (const auto& c : cases) {
        auto r = Korvex(c.args);
        std::string shown;
        // Shortened to 20 characters a word, so the 255-character host doesn't flood a failure
        // message.
        for (const auto& a : c.args) shown += a.substr(0, 20) + " ";
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.err, c.err) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

// ---- forwarded commands ---------------------------------------------------

TEST_F(RemoteE2E, ForwardedCommandPrintsOutputAndExitsWithItsCode)
{
    // The reply holds markup characters and a "%s", which must come out as plain text, neither
    // decoded away nor used as a format. It has no final newline; korvex is expected to add one.
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "5", "System <Information> 100%s\nline 2"});
    auto r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "System <Information> 100%s\nline 2\n");
    EXPECT_EQ(r.err, "");
    // One connection, one handshake, four requests.
    EXPECT_EQ(sim_->Count("handshake"), 1);
    // The handshake line plus one line for each of the four requests below.
    EXPECT_EQ(sim_->Log().size(), 5u);
    for (const char* op : {"discover", "login", "exec", "logout"}) EXPECT_EQ(sim_->Count(op), 1) << op;
    // The logout is the last line, and it closed the session the login had opened.
    EXPECT_NE(sim_->Log().back().find("\"session\":\"closed\""), std::string::npos);
}

TEST_F(RemoteE2E, JoinedCommandQuotesBlanksAndEmptyWords)
{
    // The scripted reply belongs to this exact line, so getting "done" back proves the joining: a
    // word with a blank and an empty word are quoted, x is sent bare.
    sim_->Ctl({"remote-exec", "set", "korvex config -g cfgX -o \"a b\" \"\" -v x", "0", "done"});
    auto r = Run({"config", "-g", "cfgX", "-o", "a b", "", "-v", "x"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "done\n");
}

TEST_F(RemoteE2E, CodeWhoseLowByteIsZeroStillFails)
{
    // 256 is 0x100. An exit status keeps the low 8 bits, so passing it on unchanged would give 0
    // and look like success; 1 is expected instead.
    sim_->Ctl({"remote-exec", "set", "korvex getkivtime", "256", ""});
    auto r = Run({"getkivtime"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(RemoteE2E, EachArgumentReachesTheKivAsOneWord)
{
    // The simulated Kiv echoes the words its parser split the line into.
    sim_->Ctl({"remote-exec", "echo", "on"});
    auto r = Run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "a b", "t\tab", "", "\xc3\xa9-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Ten words: korvex, the five plain ones and the four special ones. The blank, the tab, the
    // empty word and the UTF-8 bytes each arrive in a word of their own and unchanged.
    EXPECT_EQ(r.out, "words 10\n[korvex]\n[config]\n[-g]\n[cfgSerial]\n[-o]\n[cfgSerialBaudRate]\n[a b]\n[t\tab]\n"
                         "[]\n[\xc3\xa9-x]\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(RemoteE2E, WordTheKivWouldSplitIsRefusedBeforeAnythingIsSent)
{
    // With echo on, a word that slipped through would be answered with a word list, so the empty
    // output below means that it was held back.
    sim_->Ctl({"remote-exec", "echo", "on"});
    // A '"' would end the quoting on the Kiv and smuggle in a second -o.
    for (const std::string& word : {std::string("x\" -o cfgSerialTelnetEnable \"1"), std::string("\""),
                                    std::string("a\nb"), std::string("a\rb"), std::string("bell\a")}) {
        auto r = Run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", word});
        EXPECT_EQ(r.status, 2) << word;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n") << word;
    }
    // Not even a connection was opened.
    EXPECT_EQ(sim_->Log().size(), 0u);
}

TEST_F(RemoteE2E, KivReturnCodeTwentyNeverStartsTheLocalPath)
{
    // Tried with and without output, as an empty reply must not be taken for a missing one.
    for (const std::string& output : {std::string(""), std::string("twenty")}) {
        sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "20", output});
        auto r = Run({"getsysinfo"});
        EXPECT_EQ(r.status, 20) << output;
        EXPECT_EQ(r.out, (output.empty() ? "" : output + "\n")) << output;
        // Local korvex would have answered (privilege or host library error).
        EXPECT_EQ(r.err, "") << output;
    }
    // Both runs sent their command to the Kiv, so the status came from there.
    EXPECT_EQ(sim_->Count("exec"), 2);
}

TEST_F(RemoteE2E, AddressFormsThatConnect)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // The two listeners have different ports, so the IPv6 form needs its own.
    const std::string p = std::to_string(sim_->port()), p6 = std::to_string(sim_->port6());
    // Port after the address, in brackets for IPv6, by -P, and by host name; then with further
    // options in front, and with -r joined to its value. The -S in the last form makes no
    // difference, as the certificate verifies.
    const std::vector<std::vector<std::string>> forms = {
        {"-r", "127.0.0.1:" + p},
        {"-r", "[::1]:" + p6},
        {"-r", "127.0.0.1", "-P", p},
        {"-r", "localhost:" + p},
        {"-v", "3", "-l", "x", "-L", "y", "-r", "127.0.0.1:" + p},
        {"-r127.0.0.1:" + p, "-S"},
    };
    for (const auto& f : forms) {
        std::vector<std::string> args = f;
        args.insert(args.end(), {"-u", "root", "-p", "calvin", "getsysinfo"});
        auto r = Korvex(args);
        EXPECT_EQ(r.status, 0) << f[1] << r.err;
        EXPECT_EQ(r.out, "ok\n") << f[1];
    }
    // Each form gets as far as its own logout, so the count equals the number of forms.
    EXPECT_EQ(sim_->Count("logout"), static_cast<int>(forms.size()));
}

TEST_F(RemoteE2E, PortOptionKeepsTheHostTextUnchanged)
{
    // -P wins; "127.0.0.1:1" is then a host name that cannot be resolved.
    auto r = Korvex({"-r", "127.0.0.1:" + std::to_string(sim_->port()), "-P", std::to_string(sim_->port()), "-u",
                     "root", "-p", "calvin", "getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to connect to KIV at specified IP address.\n");
    // The port is that of the running server, so a handshake would show up here if korvex had cut
    // the ":port" off the host text.
    EXPECT_EQ(sim_->Count("handshake"), 0);
}

TEST_F(RemoteE2E, CommandLineThatDoesNotFitIsRefused)
{
    // Too long for the exec document: logged in and out, never sent.
    auto r = Run({"config", std::string(2100, 'a')});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Command line too long\n");
    // The logout count below is 1 although no exec was sent: the session that was opened is closed
    // on this error path too.
    EXPECT_EQ(sim_->Count("exec"), 0);
    EXPECT_EQ(sim_->Count("logout"), 1);
    // Too long to join: refused before the login.
    std::vector<std::string> words(40, std::string(1000, 'b'));
    r = Run(words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Command line too long\n");
    // Still the one login of the first run; the second run added none.
    EXPECT_EQ(sim_->Count("login"), 1);
}

// ---- credentials and login --------------------------------------------------

TEST_F(RemoteE2E, CredentialOptionsRequired)
{
    // A user name without a password. This message is expected on stdout, the one for -i together
    // with -u on stderr.
    auto r = Korvex({"-r", addr_, "-u", "root", "getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "-r requires -u and -p or -i to be specified\n");
    r = Korvex({"-r", addr_, "-i", "-u", "root", "getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: -i may not be specified with -u or -p\n");
    EXPECT_EQ(r.out, "");
    // Both mistakes are found from the options alone, before a login is tried.
    EXPECT_EQ(sim_->Count("login"), 0);
    EXPECT_EQ(sim_->Count("logout"), 0);
}

TEST_F(RemoteE2E, LoginFailuresByStatus)
{
    struct Case {
        std::string rc;   // scripted login RC, empty: a wrong password
        std::string err;
    };
    const Case cases[] = {
        {"", "ERROR: Login failed - invalid username or password\n"},
        {"0x140005", "ERROR: Login failed - invalid password or password\n"},
        {"0x14000c", "ERROR: Login failed.\n"},
        {"0x00140004", "ERROR: Unable to login to KIV using the specified address\n"},
        {"junk", "ERROR: Unable to login to KIV using the specified address\n"},
    };
    for (const auto& c : cases) {
        // The fault replaces the result of the next login and is then used up, so each pass of the
        // loop adds its own.
        if (!c.rc.empty()) sim_->Ctl({"remote-fault", "add", "login", "1", "rc", c.rc});
        // With no scripted code the password itself is wrong. In the other cases it is right, so
        // the failure can come from the scripted code alone.
        auto r = Korvex({"-r", addr_, "-u", "root", "-p", c.rc.empty() ? "wrong" : "calvin", "getsysinfo"});
        EXPECT_EQ(r.status, 1) << c.rc;
        EXPECT_EQ(r.err, c.err) << c.rc;
        EXPECT_EQ(r.out, "") << c.rc;
    }
    EXPECT_EQ(sim_->Count("exec"), 0);
    // A failed login leaves no session behind, so no logout may follow.
    EXPECT_EQ(sim_->Count("logout"), 0);
}

TEST_F(RemoteE2E, DirectoryUserNamesShowProgress)
{
    // The C++ literal stands for ad\kivadmin; the part before the backslash makes it a directory
    // user name.
    sim_->Ctl({"remote-user", "add", "ad\\kivadmin", "pw"});
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    auto r = Korvex({"-r", addr_, "-u", "ad\\kivadmin", "-p", "pw", "getsysinfo"});
    EXPECT_EQ(r.status, 0);
    // In a pipe or a file neither the progress text nor the clearing line.
    EXPECT_EQ(r.out, "ok\n");
    // On a terminal both.
    testsupport::PtySession pty({testsupport::BinPath("korvex"), "-r", addr_, "-u", "ad\\kivadmin", "-p", "pw",
                                 "getsysinfo"},
                                {{"SSL_CERT_FILE", Certificates::Get().caPem}});
    EXPECT_EQ(pty.Wait(std::chrono::seconds(30)), 0);
    // The progress text is wiped by kClear before the output starts. The output ends in \r\n
    // because the terminal translates the newline.
    EXPECT_EQ(pty.Out(), "User authentication in progress.  Please wait..." + kClear + "ok\r\n");
}

TEST_F(RemoteE2E, EscapedCredentialsReachTheKiv)
{
    // User name and password contain the characters that have a meaning in markup, and both kinds
    // of quotes. The login succeeds just when the Kiv gets back exactly these strings.
    sim_->Ctl({"remote-user", "add", "a<b&c", "p'w\"<&>"});
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    auto r = Korvex({"-r", addr_, "-u", "a<b&c", "-p", "p'w\"<&>", "getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RemoteE2E, LoginRefreshIsFollowedOnTheSameHostOnly)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // The next login is answered with a page that refers the client on. Korvex connects again and
    // repeats the login, hence two handshakes and two logins for one run.
    sim_->Ctl({"remote-fault", "add", "login", "1", "refresh"});
    auto r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim_->Count("handshake"), 2);
    EXPECT_EQ(sim_->Count("login"), 2);

    // The port the page names does not matter: the login goes on on ours.
    sim_->Ctl({"remote-fault", "add", "login", "1", "refresh", "https://127.0.0.1:1/cgi-bin/login"});
    r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Two from the run above plus two from this one, though the page named port 1, where this test
    // has no server.
    EXPECT_EQ(sim_->Count("handshake"), 4);
    EXPECT_EQ(sim_->Count("login"), 4);

    // Another loopback address counts as another host even with the right port. The referral is
    // not followed, so this run adds one handshake (5) and one login (5) and then fails.
    sim_->Ctl({"remote-fault", "add", "login", "1", "refresh",
               "https://127.0.0.2:" + std::to_string(sim_->port()) + "/cgi-bin/login"});
    r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to login to KIV using the specified address\n");
    EXPECT_EQ(sim_->Count("handshake"), 5);

    // Six referrals in a row: the first login and five followed ones use them up, and the sixth
    // referral is not followed any more. Together with the five logins before, that makes 11.
    sim_->Ctl({"remote-fault", "add", "login", "6", "refresh"});
    r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sim_->Count("login"), 5 + 6);   // the first and five followed
}

// ---- -i through a pseudo-terminal -----------------------------------------

// Runs korvex on a pseudo-terminal, answering each prompt when it appears.
RunResult RunOnPty(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& dialog)
{
    std::vector<std::string> argv{testsupport::BinPath("korvex")};
    argv.insert(argv.end(), args.begin(), args.end());
    // The qualification is needed: the unqualified name would find this function itself, which
    // takes the same arguments, and recurse without end.
    return remotetest::RunOnPty(argv, dialog);
}

TEST_F(RemoteE2E, InteractivePromptsWithBackspace)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // "calvim", backspace, "n": the password is calvin, never echoed.
    auto r = RunOnPty({"-r", addr_, "-i", "getsysinfo"}, {{"UserName: ", "root\n"}, {"Password: ", "calvim\bn\n"}});
    EXPECT_EQ(r.status, 0) << r.out;
    // The user name is echoed, the password leaves just the line end.
    EXPECT_NE(r.out.find("UserName: root\r\nPassword: \r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("calvi"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("ok\r\n")) << r.out;
}

TEST_F(RemoteE2E, InteractiveTooLongAnswers)
{
    // 255 characters are refused, for the user name here and for the password below.
    auto r = RunOnPty({"-r", addr_, "-i", "getsysinfo"}, {{"UserName: ", std::string(255, 'u') + "\n"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: Specified username is too long"), std::string::npos) << r.out;
    r = RunOnPty({"-r", addr_, "-i", "getsysinfo"},
                 {{"UserName: ", "root\n"}, {"Password: ", std::string(255, 'p') + "\n"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: Specified password is too long"), std::string::npos) << r.out;
    // Both answers are refused before a login is sent, so an overlong answer is never cut short
    // and tried.
    EXPECT_EQ(sim_->Count("login"), 0);
}

TEST_F(RemoteE2E, PasswordPromptEndsOnEndOfInputCtrlCAndSigterm)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // Input that closes at the password prompt: nothing is sent.
    auto r = Korvex({"-r", addr_, "-i", "getsysinfo"}, {{}, "root\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "UserName: Password: \n");
    EXPECT_EQ(r.err, "ERROR: Login failed.\n");

    // On a terminal: Ctrl-D or Ctrl-C at the password (after some keys),
    // SIGTERM while it waits, Ctrl-C at the user name.
    struct Case {
        const char* what;
        const char* prompt;
        std::string keys;
        int signal;
    };
    const Case cases[] = {
        {"ctrl-d", "Password: ", "cal\x04", 0},
        {"ctrl-c", "Password: ", "cal\x03", 0},
        {"sigterm", "Password: ", "cal", SIGTERM},
        {"ctrl-c at the user name", "UserName: ", "ro\x03", 0},
    };
    for (const Case& c : cases) {
        testsupport::PtySession pty({testsupport::BinPath("korvex"), "-r", addr_, "-i", "getsysinfo"},
                                    {{"SSL_CERT_FILE", Certificates::Get().caPem}});
        // Keys typed before the prompt could still be echoed by the terminal, so the test waits
        // for it each time.
        ASSERT_TRUE(pty.Until("UserName: ")) << pty.Out();
        // Made a std::string so that the texts are compared and not the pointers.
        if (std::string(c.prompt) == "Password: ") {
            pty.Type("root\n");
            ASSERT_TRUE(pty.Until("Password: ")) << pty.Out();
        }
        pty.Type(c.keys);
        if (c.signal != 0) pty.Signal(c.signal);
        // The limit of 5 seconds fails a run that goes on waiting at the prompt.
        EXPECT_EQ(pty.Wait(std::chrono::seconds(5)), 1) << c.what << "\n" << pty.Out();
        // The password prompt works with echo switched off. It must be on again however the prompt
        // ends, or the user's shell would go on without showing what is typed.
        EXPECT_TRUE(pty.EchoOn()) << c.what;
        EXPECT_TRUE(pty.Out().ends_with("\r\nERROR: Login failed.\r\n")) << c.what << "\n" << pty.Out();
        // The keys typed at the password prompt must not show up. At the user name "ro" is typed,
        // so there the check holds anyway.
        EXPECT_EQ(pty.Out().find("cal"), std::string::npos) << c.what;
    }
    EXPECT_EQ(sim_->Count("login"), 0);
    EXPECT_EQ(sim_->Count("exec"), 0);
}

TEST_F(RemoteE2E, OutputIntoAReaderThatQuitsEndsAtOnceAndFails)
{
    // 3000 lines, far more than a reader that quits early takes in.
    std::string listing;
    for (int i = 0; i < 3000; ++i) listing += "line " + std::to_string(i) + "\n";
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", listing});
    // Once plain and once with -d, whose trace also goes to stdout. The size streamed into the
    // messages tells the two apart: 0 or 1.
    for (const std::vector<std::string>& opts : std::vector<std::vector<std::string>>{{}, {"-d"}}) {
        std::vector<std::string> argv{testsupport::BinPath("korvex")};
        argv.insert(argv.end(), opts.begin(), opts.end());
        argv.insert(argv.end(), {"-r", addr_, "-u", "root", "-p", "calvin", "getsysinfo"});
        testsupport::RunOptions o;
        o.env["SSL_CERT_FILE"] = Certificates::Get().caPem;
        // Just a backstop that keeps a hanging run from blocking the test; "at once" is judged by
        // the elapsed time below, which must stay under 5 seconds.
        o.timeout = std::chrono::seconds(20);
        const auto r = testsupport::RunIntoClosingReader(argv, o);
        EXPECT_FALSE(r.run.timedOut) << opts.size();
        EXPECT_LT(r.elapsed, std::chrono::seconds(5)) << opts.size();
        EXPECT_EQ(r.run.status, 1) << opts.size() << r.run.err;
    }
    // Every run logged out as it ends.
    EXPECT_EQ(sim_->Count("logout"), 2);
}

// ---- certificates ---------------------------------------------------------

TEST_F(RemoteE2E, UntrustedCertificateStopsUnlessAccepted)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    const std::string alert = "Security Alert: Certificate is invalid - unable to get local issuer certificate\n";
    // Replaces the trust store by a CA that did not sign the server's certificate, so no issuer is
    // found.
    const KorvexRun otherCa{{{"SSL_CERT_FILE", Certificates::Get().otherCaPem}}, ""};

    auto r = Run({"getsysinfo"}, otherCa);
    EXPECT_EQ(r.status, 1);
    // Without -S and without the variable the run stops and names the variable that would let it
    // go on.
    EXPECT_EQ(r.out, alert + "Korvex not continuing execution of the command.\n"
                             "Set KIV_ACCEPT_UNVERIFIED_CERT=1 to continue with a certificate that fails verification.\n");
    EXPECT_EQ(r.err, "ERROR: Unable to connect to KIV at specified IP address.\n");

    // -S wins over the variable: the run stops, and the hint about the variable is gone because it
    // is set already.
    r = Korvex({"-r", addr_, "-S", "-u", "root", "-p", "calvin", "getsysinfo"},
               {{{"SSL_CERT_FILE", Certificates::Get().otherCaPem}, {"KIV_ACCEPT_UNVERIFIED_CERT", "1"}}, ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, alert + "Korvex not continuing execution of the command.\n");
    EXPECT_EQ(r.err, "ERROR: Unable to connect to KIV at specified IP address.\n");
    // After two refused runs no request has been sent, so no credentials went to an unverified
    // server. This has to stand before the accepted run, which does send one.
    EXPECT_EQ(sim_->Count("discover"), 0);

    r = Run({"getsysinfo"},
            {{{"SSL_CERT_FILE", Certificates::Get().otherCaPem}, {"KIV_ACCEPT_UNVERIFIED_CERT", "1"}}, ""});
    EXPECT_EQ(r.status, 0);
    // Accepting the certificate does not silence the alert; it is printed ahead of the command's
    // output.
    EXPECT_EQ(r.out, alert +
                         "Continuing execution. Use -S option for korvex to stop execution on certificate-related "
                         "errors.\n" +
                         "ok\n");
    // From the third run alone, as the first two never logged in.
    EXPECT_EQ(sim_->Count("logout"), 1);
}

TEST(RemoteCertificate, PeerMustBeTheHostConnectedTo)
{
    // The certificate is signed by the CA that Korvex trusts by default, so the chain verifies and
    // the alert can come from the names alone.
    KivSim sim(/*mismatchedCertificate=*/true);
    sim.Ctl({"remote-user", "add", "root", "calvin"});
    auto r = Korvex({"-r", "127.0.0.1:" + std::to_string(sim.port()), "-u", "root", "-p", "calvin", "getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("Security Alert: Certificate is invalid - IP address mismatch\n")) << r.out;
    r = Korvex({"-r", "localhost:" + std::to_string(sim.port()), "-S", "-u", "root", "-p", "calvin", "getsysinfo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("Security Alert: Certificate is invalid - hostname mismatch\n")) << r.out;
    EXPECT_EQ(sim.Count("discover"), 0);
}

// ---- transport faults -----------------------------------------------------

TEST_F(RemoteE2E, ProxyAndHttpErrorsAtDiscovery)
{
    // 403 and 407 are both reported as a proxy error; status 500 in the next loop gets the general
    // connection message.
    for (const char* code : {"403", "407"}) {
        sim_->Ctl({"remote-fault", "add", "discover", "1", "http", code});
        auto r = Run({"getsysinfo"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "ERROR: A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and "
                         "try again.\n");
    }
    // Each kind spoils the reply to the first request in another way, and the user sees the same
    // message for all of them.
    for (const char* kind : {"http", "nolength", "short", "drop", "big"}) {
        sim_->Ctl({"remote-fault", "add", "discover", "1", kind, "500"});
        auto r = Run({"getsysinfo"});
        EXPECT_EQ(r.status, 1) << kind;
        EXPECT_EQ(r.err, "ERROR: Unable to connect to KIV at specified IP address.\n") << kind;
    }
    // When discovery fails no login follows, so the password is not sent.
    EXPECT_EQ(sim_->Count("login"), 0);
}

TEST_F(RemoteE2E, ExecFaultsFailWithAMessageAndStillLogOut)
{
    // Frame of the messages for an exchange that broke after the command may have reached the Kiv.
    // The user must learn that, since repeating the command could carry it out twice.
    const std::string failed = "ERROR: Command exchange with the KIV failed: ";
    const std::string mayHaveRun = "; the command may have run.\n";
    struct Case {
        std::string kind, arg, err;
    };
    // The second body is well formed but its CMDRC is no number, and it must count as unreadable,
    // not as code 0. The last two cases carry no "may have run": there a firmware result or a
    // proxy status was received and is reported as such.
    const Case cases[] = {
        {"short", "", failed + "the KIV's reply was cut short" + mayHaveRun},
        {"drop", "", failed + "the connection to the KIV was lost" + mayHaveRun},
        {"nolength", "", failed + "the KIV's reply has no valid length" + mayHaveRun},
        {"big", "", failed + "the KIV's reply is too large" + mayHaveRun},
        {"http", "500", failed + "the KIV answered with HTTP status 500" + mayHaveRun},
        {"body", "<html>busy</html>", failed + "the KIV's reply could not be read" + mayHaveRun},
        {"body", "<RC>0x0</RC><CMDRC>0xzz</CMDRC><CMDOUTPUT></CMDOUTPUT>",
         failed + "the KIV's reply could not be read" + mayHaveRun},
        {"rc", "0x140003", "ERROR: Firmware failed request rc = 00140003\n"},
        {"http", "407",
         "ERROR: A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and try again.\n"},
    };
    for (const auto& c : cases) {
        // One fault for the next exec request, used up by the run below.
        sim_->Ctl({"remote-fault", "add", "exec", "1", c.kind, c.arg});
        auto r = Run({"getsysinfo"});
        EXPECT_EQ(r.status, 1) << c.kind << " " << c.arg;
        EXPECT_EQ(r.out, "") << c.kind << " " << c.arg;
        EXPECT_EQ(r.err, c.err) << c.kind << " " << c.arg;
    }
    // Each lost connection was opened again for the logout.
    EXPECT_EQ(sim_->Count("logout"), static_cast<int>(std::size(cases)));
    for (const auto& l : sim_->Log()) {
        if (l.find("\"op\":\"logout\"") != std::string::npos) {
            // A logout over a new connection must still carry the session of the login, or it
            // would close nothing.
            EXPECT_NE(l.find("\"session\":\"closed\""), std::string::npos);
        }
    }
}

TEST_F(RemoteE2E, RedirectsStayOnTheSameHostAndAreBounded)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // Two redirects in a row, each followed over a new connection: three handshakes for the one
    // run.
    sim_->Ctl({"remote-fault", "add", "exec", "2", "redirect"});
    auto r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(sim_->Count("handshake"), 3);

    const std::string foreign = "https://127.0.0.2:" + std::to_string(sim_->port()) + "/cgi-bin/exec";
    // Another host, a target that is no URL, and plain http: none of them may receive the command
    // or the session.
    for (const std::string& target : {foreign, std::string("none"), std::string("http://127.0.0.1/x")}) {
        sim_->Ctl({"remote-fault", "add", "exec", "1", "redirect", target});
        r = Run({"getsysinfo"});
        EXPECT_EQ(r.status, 1) << target;
    }
    // One referral more than the five followed for a login above, so the run must give up and not
    // loop.
    sim_->Ctl({"remote-fault", "add", "exec", "6", "redirect"});
    r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 1);
    // One for the run that succeeded, three for the refused targets and one for the endless
    // redirect: failed runs log out as well.
    EXPECT_EQ(sim_->Count("logout"), 5);
}

TEST_F(RemoteE2E, StalledHandshakeAndReadTimeOut)
{
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    // The first handshake never answers: it times out and the retry connects.
    sim_->Ctl({"remote-fault", "add", "handshake", "1", "stall"});
    auto r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A reply that never comes ends the command; the logout still goes out.
    sim_->Ctl({"remote-fault", "add", "exec", "1", "stall"});
    r = Run({"getsysinfo"});
    EXPECT_EQ(r.status, 1);
    // The 5 seconds are korvex's own limit. They lie well below the 60 seconds Korvex allows a
    // run, so the message comes from korvex and not from a killed process.
    EXPECT_EQ(r.err, "ERROR: Command exchange with the KIV failed: no reply from the KIV within 5 seconds; the "
                     "command may have run.\n");
    // One from each run, the second sent after the reply had been given up.
    EXPECT_EQ(sim_->Count("logout"), 2);
}

// ---- secrets ------------------------------------------------------------------

TEST_F(RemoteE2E, TraceNeverShowsPasswordSessionOrLoginBody)
{
    // Gives root a password that is easy to search for, as the fixture's would also do but with
    // less certainty of being unique.
    sim_->Ctl({"remote-user", "add", "root", "S3cretPw"});
    sim_->Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "ok"});
    auto r = Korvex({"-d", "-r", addr_, "-u", "root", "-p", "S3cretPw", "getsysinfo"});
    EXPECT_EQ(r.status, 0);
    // Shows that the trace is really on; without it the searches below would pass on empty output.
    EXPECT_NE(r.out.find("DEBUG: "), std::string::npos);
    // The header's name stays visible and its value is masked.
    EXPECT_NE(r.out.find("Set-Cookie: ***"), std::string::npos);
    // The element names are searched as well as the password, so a login body with just the
    // password masked would fail too.
    for (const char* secret : {"S3cretPw", "<PASSWORD>", "<LOGIN>", "sid=", "<SID>"}) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    }
    // Reads the raw file instead of Log(), which would drop the lines of other faces.
    std::string log = testsupport::ReadFile(sim_->stateDir() + "/requests.log");
    EXPECT_EQ(log.find("S3cretPw"), std::string::npos);
    // The simulator's user file must not hold the password in clear text either.
    EXPECT_EQ(testsupport::ReadFile(sim_->stateDir() + "/remote_users").find("S3cretPw"), std::string::npos);
}

// The process list never shows the password: korvex is caught while it waits
// on an exec reply that never comes, in both forms of -p.
TEST_F(RemoteE2E, PasswordIsGoneFromTheProcessList)
{
    sim_->Ctl({"remote-user", "add", "root", "Pw-in-argv-42"});
    for (const std::vector<std::string>& pw : {std::vector<std::string>{"-p", "Pw-in-argv-42"},
                                               std::vector<std::string>{"-pPw-in-argv-42"}}) {
        // Holds korvex at a known point, after the login and with the exec request sent, so its
        // command line can be read while it runs.
        sim_->Ctl({"remote-fault", "add", "exec", "1", "stall"});
        // Counts add up over the two passes, so the wait below looks for a change and not for a
        // fixed number.
        int before = sim_->Count("exec");
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_, "-u", "root"};
        argv.insert(argv.end(), pw.begin(), pw.end());
        argv.push_back("getsysinfo");
        // Started by hand because Korvex returns after the program has ended, and the test needs
        // the process id while it is still alive. The child therefore repeats the environment that
        // Korvex would set.
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SSL_CERT_FILE", Certificates::Get().caPem.c_str(), 1);
            unsetenv("KIV_ACCEPT_UNVERIFIED_CERT");
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached just when execv failed; _exit keeps the child from running the test
            // program's exit handlers.
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Logged in and waiting: the exec request has reached the Kiv.
        for (int i = 0; i < 400 && sim_->Count("exec") == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Must be read before the kill, as an ended process no longer shows its arguments. The
        // arguments in it are separated by NUL bytes.
        std::string cmdline = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        // Confirms that the wait ended because the request arrived and not because its 400 rounds
        // of 10 ms ran out, so the line was read after the login.
        EXPECT_EQ(sim_->Count("exec"), before + 1);
        EXPECT_EQ(cmdline.find("Pw-in-argv"), std::string::npos) << pw[0];
        // The neighbouring arguments are still there, so the password alone was removed. The
        // length 8 is given because the text holds NUL bytes: "-u" and "root" with one after each
        // make 2 + 1 + 4 + 1.
        EXPECT_NE(cmdline.find(std::string("-u\0root\0", 8)), std::string::npos) << pw[0];
        EXPECT_NE(cmdline.find("getsysinfo"), std::string::npos) << pw[0];
    }
}

}  // namespace
