// The access library's table and status texts, the shim's error lines, the
// command set's text helpers and the hand-off without -r.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvexxt.h"
#include "legacy_fixture.hpp"
#include "libkiv.h"
#include "vaviz.h"

using legacytest::KivSim;

namespace {

// Exercises the access library and the command layer above it, mostly inside the test process:
// error texts, the start count, printed error lines, text helpers and the search for a controller
// address in the arguments. Printed text is caught by Stdout, while runs of Execute go through
// InChild, which returns output and exit status from a forked process. The start count, g_verbo,
// g_hdr and pLibkiv are shared by the whole process, so a test sets what it depends on and must
// leave the count at 0. Only the last test starts a kivsimd.
std::string Message(int code)
{
    char out[256];
    EXPECT_EQ(tambGetErrorMessage(code, out, sizeof out), 0);
    return out;
}

TEST(LibkivErrors, Texts)
{
    EXPECT_EQ(Message(527), "Authentication failed - Invalid user name or password");
    // An unknown code is reported by its range: 519 (0x207) and 700 (0x2bc) count as transport
    // errors, 12345 (0x3039) as a firmware status.
    EXPECT_EQ(Message(519), "Unknown transport error code [0x00000207]");
    EXPECT_EQ(Message(0), "Firmware: [0x00000000] \rOK\n");
    EXPECT_EQ(Message(0x140004), "Firmware: [0x00140004] Invalid password (LOCALKIV)");
    EXPECT_EQ(Message(12345), "Firmware: [0x00003039] UNTRANSLATED ERROR\n");
    EXPECT_EQ(Message(569), "KIV controller is currently resetting");
    EXPECT_EQ(Message(700), "Unknown transport error code [0x000002bc]");
    char small[127];
    std::memset(small, 'q', sizeof small);
    // The text has 53 characters and would fit in 127 bytes, so the refusal is about a minimum
    // buffer size, not this text's length. The fill bytes show that a refused buffer is left
    // alone.
    EXPECT_EQ(tambGetErrorMessage(527, small, sizeof small), 514);
    EXPECT_EQ(small[0], 'q');
    EXPECT_EQ(small[126], 'q');
    EXPECT_EQ(tambGetErrorMessage(527, nullptr, 200), 514);
}

TEST(LibkivTable, SignatureTransportAndCount)
{
    EXPECT_EQ(libkivGetInterface(0x39864902), nullptr);
    libkivInterface* lib = libkivGetInterface(LIBKIV_SIGNATURE);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->version, 4u);
    EXPECT_EQ(lib->reserved, 0u);
    EXPECT_EQ(lib->size, 104u);

    ASSERT_EQ(libkivSetTransport(1), 0);
    EXPECT_EQ(libkivSetTransport(3), 517);
    // The refused type 3 has not replaced the 1 set before it.
    EXPECT_EQ(libkivTransportType(), 1u);
    ASSERT_EQ(libkivSetTransport(0), 0);

    char out[64];
    int status = 0;
    // The arguments are valid here, so 513 can only mean that the library is not started. This
    // relies on earlier tests having left the count at 0.
    EXPECT_EQ(lib->spcmpObjectName(3, "getniccfg", out, sizeof out, &status), 513);
    EXPECT_EQ(lib->spcmpObjectIdGet(3, 1, 2, 0, out, sizeof out, &status), 513);
    ASSERT_EQ(lib->libkivInit(), 0);   // the pipe starts without connecting
    EXPECT_EQ(libkivInitializeCount(), 1u);
    // Once the library is started, the same calls get as far as their arguments: no room for
    // output, or no value to set, gives 514.
    EXPECT_EQ(lib->spcmpObjectName(3, "getniccfg", out, 0, &status), 514);
    EXPECT_EQ(lib->spcmpObjectIdSet(3, 1, 2, 0, nullptr, &status), 514);
    // A second user counts; only the last end ends the transport.
    ASSERT_EQ(libkivSetTransport(1), 0);
    // The count runs 1, 2, 1, 0 and then stays at 0, so each user must pair its start with one
    // end.
    ASSERT_EQ(lib->libkivInit(), 0);
    EXPECT_EQ(libkivInitializeCount(), 2u);
    EXPECT_EQ(libkivTransportType(), 1u);
    lib->libkivUninit();
    EXPECT_EQ(libkivInitializeCount(), 1u);
    lib->libkivUninit();
    lib->libkivUninit();   // at 0 nothing happens
    EXPECT_EQ(libkivInitializeCount(), 0u);
    EXPECT_EQ(lib->tambSetTransportSessionInfo(nullptr), 514);
    _TAMB_TRANSPORT_INFO info{};
    info.transport = 1;
    // The structure is zeroed apart from transport, and this entry refuses type 1 although
    // libkivSetTransport accepts it.
    EXPECT_EQ(lib->tambSetTransportSessionInfo(&info), 517);
    int type = 0;
    EXPECT_EQ(lib->tambGetOsType(&type), 0);
    EXPECT_TRUE(type == 2 || type == 3);
    EXPECT_EQ(lib->tambFwUpdate(0, "", "", ""), 512);
}

// Captures what the shim writes on standard output.
template <class F>
std::string Stdout(F&& f)
{
    // Captures cannot be nested. A failing EXPECT inside f prints into the captured text too, so
    // the comparison outside then fails as well.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST(VavizShim, ErrorLinesByLengthAndLevel)
{
    pLibkiv = libkivGetInterface(LIBKIV_SIGNATURE);
    g_verbo = 3;
    std::strcpy(g_hdr, "korvex a:");
    // With the 9-character header the line comes to 71 characters and stays whole. The
    // 17-character header below would make it 79, and there the message moves to a line of its
    // own.
    EXPECT_EQ(Stdout([] { EXPECT_EQ(vaviz_tp_err_msg(527), 527); }),
              "korvex a: ERROR - Authentication failed - Invalid user name or password\n");
    std::strcpy(g_hdr, "korvex getniccfg:");
    EXPECT_EQ(Stdout([] { vaviz_tp_err_msg(527); }),
              "korvex getniccfg: ERROR \nAuthentication failed - Invalid user name or password\n");
    // With the screen mask 1 an error line shows nowhere.
    g_verbo = 1;
    EXPECT_EQ(Stdout([] { vaviz_tp_err_msg(527); }), "");
    g_verbo = 3;
    // Without the library only the code is printed.
    pLibkiv = nullptr;
    EXPECT_EQ(Stdout([] { vaviz_tp_err_msg(600); }), "korvex getniccfg: Transport: ERROR: (RC=600)\n");
    EXPECT_EQ(vaviz_getfile("a", "b"), 255);
    EXPECT_EQ(vaviz_delay(-1), 16);
    EXPECT_EQ(vaviz_delay(0), 0);
    // The header is global and would otherwise prefix the output of later tests.
    g_hdr[0] = '\0';
}

TEST(VavizText, CommandLineJoinAndListings)
{
    char out[VAVIZ_CMDLINE_MAX + 1];
    std::vector<std::string> words{"getniccfg"};
    // The words are taken by value because an argument vector needs writable characters; the
    // pointers are good only during the call.
    auto join = [&](std::vector<std::string> w) {
        std::vector<char*> p;
        for (auto& s : w) p.push_back(s.data());
        return vaviz_cmdcat(static_cast<int>(p.size()), p.data(), out);
    };
    EXPECT_EQ(join({"getniccfg"}), 0);
    EXPECT_STREQ(out, "getniccfg ");
    // The blank after the last word counts towards the limit. 254 characters and a blank make 255
    // and pass; 255 and a blank, or "a" and 253 with two blanks, make 256 and are refused with the
    // output emptied.
    EXPECT_EQ(join({std::string(254, 'a')}), 0);   // 255 with its blank
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(join({std::string(255, 'a')}), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(join({"a", std::string(253, 'b')}), 1);

    const char* listing = "help\r\nmemmap\r\nnetstat\n";
    EXPECT_TRUE(vavizListsCommand(listing, "memmap"));
    EXPECT_TRUE(vavizListsCommand(listing, "help"));
    EXPECT_TRUE(vavizListsCommand(listing, "netstat"));
    // Only a whole line matches: "map" is the end of memmap and "memma" its start, and neither
    // counts.
    EXPECT_FALSE(vavizListsCommand(listing, "map"));
    EXPECT_FALSE(vavizListsCommand(listing, "memma"));
    EXPECT_FALSE(vavizListsCommand(listing, ""));
    EXPECT_FALSE(vavizListsCommand("memmap", "memmap"));   // no line end

    char command[64], description[128];
    // The return value points behind the line just read, so a table can be walked by passing it
    // back in. The description keeps its LF but loses the CR.
    const char* next = cmdtableParseCommandAndDesc("memmap    the map\r\nnext x\n", command, description);
    EXPECT_STREQ(command, "memmap");
    EXPECT_STREQ(description, "the map\n");
    EXPECT_STREQ(next, "next x\n");
    next = cmdtableParseCommandAndDesc("\nrest", command, description);
    EXPECT_STREQ(command, "");
    EXPECT_STREQ(description, "\n");
    EXPECT_STREQ(next, "rest");
    std::string longLine = std::string(100, 'c') + " " + std::string(300, 'd');
    cmdtableParseCommandAndDesc(longLine.c_str(), command, description);
    // No sizes are passed, so the function relies on buffers of 64 and 128 bytes and cuts both
    // texts to leave room for the null.
    EXPECT_EQ(std::strlen(command), 63u);
    EXPECT_EQ(std::strlen(description), 127u);
    EXPECT_EQ(cmdtableParseCommandAndDesc(nullptr, command, description), nullptr);
    EXPECT_EQ(cmdTableKnownCommand(""), 1);
    EXPECT_EQ(cmdTableKnownCommand("getniccfg"), 1);
    EXPECT_EQ(cmdTableKnownCommand("GETNICCFG"), 0);

    uint32_t mask = 3;
    EXPECT_EQ(check_msg_level("8", &mask), 255);
    EXPECT_EQ(check_msg_level("x", &mask), 255);
    // A refused level leaves the caller's mask as it was.
    EXPECT_EQ(mask, 3u);
    EXPECT_EQ(check_msg_level("7", &mask), 0);
    EXPECT_EQ(mask, 7u);
}

TEST(VavizFront, NegativeResultAndHandOffWithoutAddress)
{
    g_verbo = 3;
    EXPECT_EQ(Stdout([] { EXPECT_EQ(vavizFinalResult(-5), 1); }), "");
    g_verbo = 7;
    // -5 as an unsigned 32-bit number is 0xfffffffb. The note appears with mask 7 but not with 3,
    // while the result is 1 both times.
    EXPECT_EQ(Stdout([] { EXPECT_EQ(vavizFinalResult(-5), 1); }),
              "korvex:NOTE: converting negative return of 0xfffffffb to 1.\n");
    EXPECT_EQ(vavizFinalResult(12), 12);
    g_verbo = 3;

    EXPECT_EQ(korvexxtGetInterface(0x32176585), nullptr);
    const korvexxtInterface* xt = korvexxtGetInterface(KORVEXXT_SIGNATURE);
    ASSERT_NE(xt, nullptr);
    EXPECT_EQ(xt->version, 4u);
    EXPECT_EQ(xt->size, 20u);
    struct Case {
        std::vector<std::string> words;
        int rc;
    };
    // No -r, a -r of 22 characters, a -r after an option with its own word:
    // none is a legacy controller.
    const Case cases[] = {{{"korvex", "getniccfg"}, 2},
                          {{"korvex", "-r", std::string(22, '1'), "getniccfg"}, 2},
                          {{"korvex", "-u", "root", "-r", "127.35.2.1", "x"}, 2},
                          {{"korvex", "-r", "127.35.2.1", "x"}, 0}};   // nothing listens: type 2
    // Each case is copied because the argument vector needs writable characters.
    for (Case c : cases) {
        std::vector<char*> p;
        for (auto& s : c.words) p.push_back(s.data());
        // Starting from 9 shows that the type is written even when the call returns 2.
        unsigned type = 9;
        EXPECT_EQ(xt->GetTransportType(static_cast<int>(p.size()), p.data(), &type), c.rc) << c.words[1];
        EXPECT_EQ(type, KORVEXXT_TRANSPORT_NONE) << c.words[1];
    }
}

// korvexxtExecute in a child process (its state is the process's), with its
// standard output and exit status.
struct ChildRun {
    std::string out;
    // Stays -1 when the pipe could not be made, which no exit status can equal.
    int status = -1;
};

template <class F>
ChildRun InChild(F&& f)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        int rc = f();
        // _exit does not flush stdio, so text still in the buffer would be lost without this.
        std::fflush(stdout);
        _exit(rc & 0xFF);
    }
    // While the parent holds the writing end open, the read loop below would never see the end of
    // the output.
    close(fds[1]);
    ChildRun run;
    char buf[512];
    // Reading comes before waitpid: a child that fills the pipe would block, and a parent already
    // waiting for it would never empty it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    return run;
}

int Execute(std::vector<std::string> words)
{
    std::vector<char*> p;
    for (auto& s : words) p.push_back(s.data());
    // The vector ends in a null as main's does, and the count leaves it out.
    p.push_back(nullptr);
    return korvexxtGetInterface(KORVEXXT_SIGNATURE)->Execute(static_cast<int>(words.size()), p.data());
}

TEST(VavizFront, ExecuteWithoutAddress)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to drop to another user";
    auto unprivileged = InChild([] {
        // The user is changed in the child only, so the test process stays root for the tests
        // after it. 99 tells a failed change from a refusal by Execute.
        if (setuid(65534) != 0) return 99;
        return Execute({"korvex", "getniccfg"});
    });
    EXPECT_EQ(unprivileged.status, 255);
    EXPECT_EQ(unprivileged.out,
              "ERROR: Insufficient privilege level - You do not have\nthe required privileges to run this "
              "application locally\n");
    auto user = InChild([] { return Execute({"korvex", "-u", "root", "getniccfg"}); });
    EXPECT_EQ(user.status, 255);
    EXPECT_EQ(user.out, "ERROR: -u, -p, -i opts without -r opts\n");
}

TEST(VavizFront, LocalServiceResetting)
{
    if (!legacytest::PrivateVarRun()) GTEST_SKIP() << "no private /var/run here";
    // kivsimd has to start after the private mount is made, since it inherits it and creates the
    // pipe there.
    KivSim sim({"--legacy-pipe", legacytest::kServicePath});
    sim.Ctl({"fault", "add", "legacy.pipe", "pipestatus=FFFFFFF6", "3"});
    auto r = InChild([] { return Execute({"korvex", "getniccfg"}); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "The KIV is currently being reset.  Please retry again later.\n");
    // The local service answers the next run: the default TAMB 3 and the firmware.
    sim.Ctl({"legacy", "cmd", "getniccfg ", "local NIC\\n"});
    // The command was registered with a trailing blank because that is how vaviz_cmdcat joins the
    // words.
    auto ok = InChild([] { return Execute({"korvex", "getniccfg"}); });
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "local NIC\n");
}

}  // namespace
