// How the program ends whatever the peer or the user does: a stop while the
// Kiv reads nothing, and a signal at the password prompt.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "harness.hpp"

using namespace mrtest;

TEST(MediarelayEndings, StopEndsWhileTheKivReadsNothing) {
    // The Kiv sends reads and takes no answer: the TLS session blocks in its
    // write. A stop still ends the program within 5 seconds.
    MediaRig r;
    std::string iso = MakeIso(r.dir, "cd.iso");
    r.kiv.Script("cd", "cmd 00\nflood 28000000000000008000 400\nsleep 8000\n");
    auto p = Relay(r.Args({"-c", iso}, true));
    ASSERT_TRUE(p->WaitOut("1.Cdrom/DVD  \n")) << p->Out();
    ASSERT_TRUE(r.kiv.WaitLog({"\"op\":\"flood\""})) << r.kiv.Log();
    std::this_thread::sleep_for(500ms);
    auto started = std::chrono::steady_clock::now();
    p->Send("1\n");
    EXPECT_EQ(p->Wait(10s), 0) << p->Out();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_NE(p->Out().find("Stop CD/DVD Redirection received... \nNo media is redirected...Quiting... \n"),
              std::string::npos) << p->Out();
}

namespace {

// mediarelay -i on a terminal, up to its password prompt.
struct PtyRelay {
    int master = -1, slave = -1;
    pid_t pid = -1;
    std::string out;

    PtyRelay() {
        std::string bin = testsupport::BinPath("mediarelay");
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            execl(bin.c_str(), bin.c_str(), "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Kept open, so that the terminal's settings outlive the program.
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~PtyRelay() {
        if (pid > 0) { kill(pid, SIGKILL); waitpid(pid, nullptr, 0); }
        close(master);
        close(slave);
    }
    bool Until(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                out.append(buf, size_t(n));
            }
        }
        return out.find(text) != std::string::npos;
    }
    void Type(const std::string& text) { ASSERT_EQ(write(master, text.data(), text.size()), ssize_t(text.size())); }
    bool Echo() {
        termios t;
        return tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO);
    }
};

}  // namespace

TEST(MediarelayEndings, SignalAtThePasswordPromptGivesEchoBack) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        PtyRelay t;
        ASSERT_TRUE(t.Until("Enter the choice : ")) << t.out;
        t.Type("1\n127.0.0.1\n\nalice\n");
        ASSERT_TRUE(t.Until("Password:")) << t.out;
        for (int i = 0; i < 200 && t.Echo(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(t.Echo()) << sig;
        kill(t.pid, sig);
        int st = 0;
        ASSERT_EQ(waitpid(t.pid, &st, 0), t.pid);
        t.pid = -1;
        // Ended by that signal, with the terminal as it was.
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << sig << " " << st;
        EXPECT_TRUE(t.Echo()) << sig;
    }
}

TEST(MediarelayEndings, CtrlDAtThePasswordPromptEndsWithEchoBack) {
    PtyRelay t;
    ASSERT_TRUE(t.Until("Enter the choice : ")) << t.out;
    t.Type("1\n127.0.0.1\n\nalice\n");
    ASSERT_TRUE(t.Until("Password:")) << t.out;
    for (int i = 0; i < 200 && t.Echo(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(t.Echo());
    t.Type("\x04");
    ASSERT_TRUE(t.Until("End of input. Exiting.")) << t.out;
    int st = 0;
    ASSERT_EQ(waitpid(t.pid, &st, 0), t.pid);
    t.pid = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    EXPECT_TRUE(t.Echo());
}

TEST(MediarelayEndings, OutputIntoAReaderThatQuitsStillEnds) {
    // `mediarelay ... | head -1`: the Kiv reads the whole image while the
    // status lines go nowhere, and the stop from the input still ends it.
    MediaRig r;
    std::string iso = MakeIso(r.dir, "cd.iso");
    r.kiv.Script("cd", "cmd 00\nreadall 128 " + iso + "\n");
    for (bool ssl : {false, true}) {
        std::vector<std::string> argv{testsupport::BinPath("mediarelay")};
        for (const std::string& a : r.Args({"-c", iso}, ssl)) argv.push_back(a);
        testsupport::RunOptions o;
        o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
        o.input = "1\n";
        o.timeout = 20s;
        const auto run = testsupport::RunIntoClosingReader(argv, o);
        EXPECT_FALSE(run.run.timedOut) << ssl;
        EXPECT_LT(run.elapsed, 5s) << ssl;
        EXPECT_EQ(run.run.out, "mediarelay Version 2.9\n") << ssl;
    }
}
