// mediarelay's command line and interactive prompts, end to end.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.hpp"

using namespace mrtest;

namespace {

// The whole output of -v, and the start of the output once the arguments are accepted, so other
// tests use it as a prefix.
const std::string kBanner =
    "mediarelay Version 2.9\nVirtual media client of the korvex suite\n"
    "Serves floppy/USB and CD/DVD images and drives to a server through its Kiv\n";

// Compared byte for byte, blanks at line ends included. It is the whole output of -h and the tail
// of each command-line error.
const std::string kUsage =
    "\nUsage 1: mediarelay -r <KIV-IP> -u <KIV-USER> -p <KIV-PASSWD> -f <FLOPPY-IMG> | -f <FD/USB Drive:\\>  | -c <ISO9660-IMG> | -c <CD/DVD Drive:\\>  [ -e ]  \n"
    "Usage 2: mediarelay -i \n"
    "\n"
    "Description:\n"
    "\t<KIV-IP>     - String of the form: 'KIV-IP[:https_port [Default port is 443]]'\n"
    "\t<KIV-USER>   - KIV user id with virtual media privilege\n"
    "\t<KIV-PASSWD> - KIV user password\n"
    "\t<ISO9660-IMG> <FLOPPY-IMG> - Bootable image files\n"
    "\t<CD/DVD Drive:\\> <FD/USB Drive:\\> - Valid CD/DVD and Floppy/USB drives \n"
    "\t[-e] - Enable encrypted data transfer through ssl\n"
    "\t[-i] - Interactive Mode\n"
    "\t[-v] - Version\n";

// Only the message varies. Callers pass it with its own leading and trailing blanks or line break,
// because the blank and newline added here come on top of those.
std::string CmdErr(const std::string& text) { return "Error (3): Command line Error : " + text + " \n" + kUsage; }

}  // namespace

TEST(MediarelayCmdline, VersionUsageAndNoArguments) {
    // The banner comes alone, without the usage text.
    auto r = RunRelay({"-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
    r = RunRelay({"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    // Without arguments: a command-line error, which is no success.
    r = RunRelay({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, CmdErr("Invalid No of Arguments\n"));
    // -v acts when reached, whatever follows.
    r = RunRelay({"-v", "-bogus"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
}

TEST(MediarelayCmdline, ManualPageOfTheBuild) {
    // The page the build puts beside the program, shown by the real man
    // whatever MANPATH and PATH say: a man found through PATH is not started.
    testsupport::TempDir bin, empty;
    std::string log = bin.file("args");
    testsupport::WriteFile(bin.file("man"), "#!/bin/sh\necho \"$@\" > " + log + "\nexit 0\n");
    // Without the execute bit a PATH search would pass over the script, and the check at the end
    // would hold for the wrong reason.
    chmod(bin.file("man").c_str(), 0755);
    const std::map<std::string, std::string> envs[] = {
        {{"MANWIDTH", "80"}},
        {{"MANPATH", empty.path()}, {"PATH", bin.path() + ":/usr/bin:/bin"}, {"MANWIDTH", "80"}},
    };
    for (const auto& env : envs) {
        auto r = RunRelay({"-m"}, "", env);
        EXPECT_EQ(r.status, 0) << r.err;
        // The newline after MEDIA makes it match only at the end of a line, so the MEDIA within
        // MEDIARELAY(1) does not satisfy it.
        for (const char* part : {"MEDIARELAY(1)", "OPTIONS", "THE STOP MENU", "EXIT STATUS", "EXAMPLE",
                                 "INTERACTIVE MODE", "MEDIA\n"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
    EXPECT_NE(access(log.c_str(), F_OK), 0);
}

TEST(MediarelayCmdline, RefusedArguments) {
    // Each of these lengths must be refused; change them together with the limits in the program.
    const std::string longName(32, 'u'), longPassword(20, 'p'), longPath(1024, 'x');
    // The text is the bare message, which CmdErr wraps. Rows that end in an option lack its value.
    // The port rows cover empty, 0 and one past the top, 65536. An address in brackets is judged
    // as IPv6, but a missing closing bracket gives the general address error. The last row shows
    // that a missing -r gives the same message as an -r without a value.
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"-r"}, " No ip is provided "},
        {{"-f", "a.img", "-u"}, " No  User Name is provided "},
        {{"-f", "a.img", "-p"}, " No Password is provided "},
        {{"-c", "a.iso", "-f"}, " No Floppy path is provided "},
        {{"-f", "a.img", "-c"}, " No Cd path is provided "},
        {{"-f", "a.img", "-S"}, " No Certificate Path is provided "},
        {{"-rx", "127.0.0.1"}, "Invalid command line arguments "},
        {{"-i", "-v"}, "Invalid command line arguments "},
        {{"-r", "127.0.0.1", "-u", "a", "-p", "b"}, "Invalid No of Arguments\n"},
        {{"-r", "10.0.0.5:", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address and port No"},
        {{"-r", "10.0.0.5:0", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address and port No"},
        {{"-r", "10.0.0.5:65536", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address and port No"},
        {{"-r", "[fe80::1]:70000", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address and port No"},
        {{"-r", "[fe80::zz]:444", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IPv6 address and port No"},
        {{"-r", "kiv.example", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address"},
        {{"-r", "[fe80::1", "-u", "a", "-p", "b", "-c", "a.iso"}, " Invalid IP address"},
        {{"-r", "127.0.0.1", "-u", longName, "-p", "b", "-c", "a.iso"}, " Invalid Username Length.."},
        {{"-r", "127.0.0.1", "-u", "a", "-p", longPassword, "-c", "a.iso"}, " Invalid Password Length.."},
        {{"-r", "127.0.0.1", "-u", "a", "-p", "b", "-c", longPath}, " Cd path is too long "},
        {{"-u", "a", "-p", "b", "-c", "a.iso", "-f", "b.img"}, " No ip is provided "},
    };
    for (const auto& c : cases) {
        auto r = RunRelay(c.args);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.out, CmdErr(c.text)) << c.args[0];
        // A password that is refused must not be echoed in the error. This matters for the row
        // with the long one.
        EXPECT_EQ(r.out.find(longPassword), std::string::npos);
    }
}

TEST(MediarelayCmdline, UnreachableKivIsAFailure) {
    // The object must outlive the run, as it keeps the port from being taken by a program that
    // would answer.
    DeadPort dead;
    auto r = RunRelay({"-r", "127.0.0.1:" + std::to_string(dead.port()), "-u", "a", "-p", "b", "-c", "a.iso"});
    // The arguments were well formed, so the status is 1 and not 2, the banner is printed first
    // and no usage text follows.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "Error (7):Could not connect to Server or  Insufficient privilege to create temporary "
                               "files in the current folder.You might not have administrator privileges or the current "
                               "folder is Read-only.\n");
}

TEST(MediarelayInteractive, FullDialogueThenStop) {
    Kivsim kiv;
    // The user has to exist before the dialogue logs in. The blank in the password shows that the
    // whole line is read, not just its first word.
    kiv.AddUser("alice", "s3cret pw");
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "cd.iso");
    // Interactive mode has no -S: the default trust store holds the test CA here.
    auto p = Relay({"-i"}, {{"SSL_CERT_FILE", Certs::Get().ca}});
    // The answers go in at once, in the order of the prompts: continue, address, port, user,
    // password, 2 for CD/DVD, image path. The port is asked from the simulation, since the default
    // port would not reach it.
    p->Send("1\n127.0.0.1\n" + std::to_string(kiv.Port("media-https")) + "\nalice\ns3cret pw\n2\n" + iso + "\n");
    // The stop menu appears only after the redirection has begun, so waiting for it keeps the next
    // answer from being sent too early.
    ASSERT_TRUE(p->WaitOut("1.Cdrom/DVD  \n")) << p->Out();
    // The menu numbers only what is redirected, so the CD is 1 here, while it is 2 when a floppy
    // is served as well.
    p->Send("1\n");
    EXPECT_EQ(p->Wait(), 0);
    // The full transcript pins the order of the prompts. Of the typed answers only the image path
    // shows up in it; the password does not.
    EXPECT_EQ(p->Out(), kBanner +
        "\nPlease Select a Choice.\n1.To Continue \n2.To Quit \n\nEnter the choice : "
        "\nIP Address :Port Num[Press enter for Default port]: Username:Password:\n"
        "Enter the media:\n1.Redirect Floppy/USB key \n2.Redirect CD/DVD \n3.Redirect Both (Floppy/USB key)/(CD/DVD) \n4.Quit \n"
        "CD/DVD Path:Redirecting Image... " + iso + " \n"
        "\nEnter the Media to be stopped from redirecting... \nFloppy/USB is not redirected at this time ..\n1.Cdrom/DVD  \n"
        "Stop CD/DVD Redirection received... \nNo media is redirected...Quiting... \n");
    // One medium means one accepted login and one connection that presents its token.
    EXPECT_EQ(kiv.LogLines({"\"op\":\"create\"", "\"login\":\"ok\""}).size(), 1u);
    EXPECT_EQ(kiv.LogLines({"\"op\":\"auth\"", "\"token\":\"ok\""}).size(), 1u);
}

TEST(MediarelayInteractive, BothMediaAndThePortPrompt) {
    Kivsim kiv;
    kiv.AddUser("bob", "pw");
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "cd.iso");
    std::string img = MakeFat(dir, "fd.img");
    auto p = Relay({"-i"}, {{"SSL_CERT_FILE", Certs::Get().ca}});
    // Text after a blank in the address line is ignored, and blanks around the port do no harm.
    // Choice 3 asks for the floppy path before the CD path, so the paths must be sent in that
    // order.
    p->Send("1\n127.0.0.1 ignored\n " + std::to_string(kiv.Port("media-https")) + " \nbob\npw\n3\n" + img + "\n" + iso + "\n");
    ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n2.Cdrom/DVD  \n")) << p->Out();
    // The paths are asked floppy first, but the redirections start with the CD.
    EXPECT_NE(p->Out().find("4.Quit \nFloppy Path:CD/DVD Path:Redirecting Image... " + iso + " \nRedirecting Image... " + img + " \n"),
              std::string::npos) << p->Out();
    // Each medium authenticates a connection of its own, so two entries are awaited, for up to ten
    // seconds.
    EXPECT_TRUE(kiv.WaitLog({"\"op\":\"auth\"", "\"token\":\"ok\""}, 10s, 2));
    // The CD, number 2, is stopped first, which leaves the floppy as number 1. Stopping the first
    // would not end the program; stopping the last one does.
    p->Send("2\n1\n");
    EXPECT_EQ(p->Wait(), 0);
}

TEST(MediarelayInteractive, ChoicesAndRefusals) {
    // Every case gets this far, so the table holds only what is printed after the first choice
    // prompt.
    const std::string head = kBanner + "\nPlease Select a Choice.\n1.To Continue \n2.To Quit \n\nEnter the choice : ";
    // A refused address, port, name, password or path ends with status 2, while input that runs
    // out gives 1. An empty line at the port prompt takes the default, which is why some inputs
    // have two newlines in a row. No Kiv runs here, so each case must end before a connection is
    // needed.
    struct Case {
        std::string input;
        int status;
        std::string tail;
    } cases[] = {
        {"2\n", 0, ""},
        // End of input is a failure, not an endless wait.
        {"", 1, "\nEnd of input. Exiting.\n"},
        {"7\n", 1, "Invalid choice.Please enter the right choice.\n \nEnd of input. Exiting.\n"},
        {"12\n2\n", 0, "Invalid Choice. Please select a valid one.\n"},
        {"1\n", 1, "\nIP Address :\nEnd of input. Exiting.\n"},
        {"1\nfe80::zz\n", 2, "\nIP Address :Error (8): Command line Error :  Invalid IPv6 address  \n"},
        {"1\nfe80::" + std::string(130, '1') + "\n", 2, "\nIP Address :Error (8): Command line Error :  Invalid IPv6 address  \n"},
        {"1\n300.1.1.1\n", 2, "\nIP Address :Error (8): Command line Error :  Invalid IP address \n"},
        {"1\n127.0.0.1\n70000\n", 2, "\nIP Address :Port Num[Press enter for Default port]: Error (8): Command line Error :  Invalid port Number.. \n"},
        {"1\n127.0.0.1\n-5\n", 2, "\nIP Address :Port Num[Press enter for Default port]: Error (8): Command line Error :  Invalid port Number.. \n"},
        {"1\n127.0.0.1\n\n" + std::string(32, 'u') + "\n", 2,
         "\nIP Address :Port Num[Press enter for Default port]: Username:Error (8): Command line Error :  Invalid Username Length.. \n"},
        {"1\n127.0.0.1\n\nbob\n" + std::string(20, 'p') + "\n", 2,
         "\nIP Address :Port Num[Press enter for Default port]: Username:Password:\nError (8): Command line Error :  Invalid Password Length.. \n"},
        {"1\n127.0.0.1\n\nbob\npw\n9\n4\n", 1,
         "\nIP Address :Port Num[Press enter for Default port]: Username:Password:\nEnter the media:\n1.Redirect Floppy/USB key \n"
         "2.Redirect CD/DVD \n3.Redirect Both (Floppy/USB key)/(CD/DVD) \n4.Quit \nInvalid choice. Please select a valid one..\n"},
        {"1\n127.0.0.1\n\nbob\npw\n2\nQ:\\\n", 2,
         "\nIP Address :Port Num[Press enter for Default port]: Username:Password:\nEnter the media:\n1.Redirect Floppy/USB key \n"
         "2.Redirect CD/DVD \n3.Redirect Both (Floppy/USB key)/(CD/DVD) \n4.Quit \nCD/DVD Path:Error (8): Command line Error :  Invalid drive or Image for CD  \n"},
    };
    for (const auto& c : cases) {
        // Input ends after the given text, so a program that goes on asking meets the end of
        // input.
        auto r = RunRelay({"-i"}, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.out, head + c.tail) << c.input;
    }
}

TEST(MediarelaySimulation, BusyPortsAreNamed) {
    // A second simulated Kiv on the ports of a running one (a README block
    // run again while the first kivsimd still runs): the port is named as in
    // use, not taken for an address that is not loopback.
    Kivsim kiv;
    // A state directory of its own leaves the ports as the only thing the two simulations share.
    testsupport::TempDir state;
    const Certs& c = Certs::Get();
    // The arguments start the second simulation, and the port is the one its error must name.
    // Where two ports are given, the other is 0, so that the system picks a free one and only the
    // intended port clashes.
    struct Case {
        std::vector<std::string> args;
        int port;
    } cases[] = {
        {{"--media-port", std::to_string(kiv.Port("media-cd"))}, kiv.Port("media-cd")},
        {{"--media-https-port", std::to_string(kiv.Port("media-https")), "--media-cert", c.cert, "--media-key", c.key,
          "--media-port", "0"},
         kiv.Port("media-https")},
        {{"--remote-listen", "127.0.0.1:" + std::to_string(kiv.Port("media-https")), "--remote-cert", c.cert,
          "--remote-key", c.key},
         kiv.Port("media-https")},
    };
    for (const auto& k : cases) {
        std::vector<std::string> argv = {testsupport::BinPath("kivsimd")};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        Proc p(argv, {{"KIVSIM_STATE", state.path()}});
        // The limit matters if the start succeeds by mistake, since the simulation would then keep
        // running.
        EXPECT_NE(p.Wait(10s), 0) << k.args[0];
        EXPECT_NE(p.Err().find("port " + std::to_string(k.port) + " is in use\n"), std::string::npos) << p.Err();
        EXPECT_EQ(p.Err().find("loopback addresses only"), std::string::npos) << p.Err();
    }
}

namespace {
// True when nothing holds the loopback port.
bool PortFree(int port) {
    // The probe shows the state at this moment only, as the port is given back before the caller
    // acts on it. If no socket can be made, the bind fails too and the answer is false.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    // Binding is enough to detect a holder, so the probe never listens and accepts no connection.
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}
}  // namespace

TEST(MediarelaySimulation, BusyRedirectionPortEndsTheSimulationCleanly) {
    // A redirection pair whose first or second port is taken, with the pages
    // already listening: the faces started stop and kivsimd exits 1 naming
    // the busy port, never an abort.
    std::unique_ptr<DeadPort> busy;
    // Looks for a taken port n with n - 1 free, in at most 20 tries. The null test comes first
    // because the others use the pointer. A port below 2 is rejected since n - 1 would be 0, which
    // binds to any free port and proves nothing. The new object is made before the old one is
    // released, so the old port is still held while another is chosen.
    for (int i = 0; i < 20 && (!busy || busy->port() < 2 || !PortFree(busy->port() - 1)); ++i)
        busy = std::make_unique<DeadPort>();
    // Stops the test if no such pair was found, since the cases below rely on it.
    ASSERT_TRUE(busy && PortFree(busy->port() - 1));
    const int n = busy->port();
    testsupport::TempDir state;
    const Certs& c = Certs::Get();
    const std::vector<std::string> pages = {"--media-https-port", "0", "--media-cert", c.cert, "--media-key", c.key};
    // A pair takes the given port and the next one. With n the first is busy, with n - 1 the
    // second: for n = 5001 and a start of 5000, 5000 is free and 5001 clashes. The last two cases
    // repeat this for the secure pair, with the plain pair on free ports.
    const std::vector<std::string> cases[] = {
        {"--media-port", std::to_string(n)},
        {"--media-port", std::to_string(n - 1)},
        {"--media-port", "0", "--media-secure-port", std::to_string(n)},
        {"--media-port", "0", "--media-secure-port", std::to_string(n - 1)},
    };
    for (const auto& k : cases) {
        // Port 0 lets the remote side start without a clash, so something is already running when
        // the redirection pair fails.
        std::vector<std::string> argv = {testsupport::BinPath("kivsimd"), "--remote-listen", "127.0.0.1:0",
                                         "--remote-cert", c.cert, "--remote-key", c.key};
        argv.insert(argv.end(), pages.begin(), pages.end());
        argv.insert(argv.end(), k.begin(), k.end());
        Proc p(argv, {{"KIVSIM_STATE", state.path()}});
        EXPECT_EQ(p.Wait(10s), 1) << k[1] << p.Err();
        // The message must give n, the port that is really taken, even where the command line said
        // n - 1.
        EXPECT_NE(p.Err().find("kivsimd: cannot listen on 127.0.0.1:" + std::to_string(n) + ": port " +
                               std::to_string(n) + " is in use\n"),
                  std::string::npos)
            << p.Err();
        // The C++ runtime prints this word when a program ends through std::terminate, for
        // instance by destroying a thread that was not joined.
        EXPECT_EQ(p.Err().find("terminate"), std::string::npos) << p.Err();
    }
}
