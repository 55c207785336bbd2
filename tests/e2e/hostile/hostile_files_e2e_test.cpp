// Files a user names that are not regular files (a FIFO nobody writes,
// /dev/zero) and secrets on the command line, against the real korvex: each
// refusal ends at once with a non-zero exit and nothing of the file reaches
// the Kiv (the request log shows it); a FIFO save target is written only
// while a reader holds it; /proc/PID/cmdline of a running command holds no
// password.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "localkiv.hpp"
#include "remote_cli_fixture.hpp"
#include "proc.hpp"

using remotetest::Certificates;
using remotetest::KivSim;
using testsupport::RunResult;

namespace {

using Clock = std::chrono::steady_clock;

// Reads a FIFO (opened before the writer comes) until its writer closes it.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        thread_ = std::thread([this] {
            bool seen = false;
            for (auto end = Clock::now() + std::chrono::seconds(60); fd_ >= 0 && Clock::now() < end;) {
                char buf[4096];
                ssize_t n = read(fd_, buf, sizeof buf);
                if (n > 0) {
                    text_.append(buf, static_cast<size_t>(n));
                    seen = true;
                } else if (n == 0 && seen) {
                    break;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
    }
    ~FifoReader()
    {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    std::string Text()
    {
        if (thread_.joinable()) thread_.join();
        return text_;
    }

private:
    int fd_;
    std::string text_;
    std::thread thread_;
};

class HostileFilesRemote : public remotetest::RemoteCli {
protected:
    void SetUp() override
    {
        RemoteCli::SetUp();
        // A bounded run: a korvex that waited on the file is stopped here.
        timeout_ = std::chrono::milliseconds(10000);
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }

    // What reached the Kiv past the login: pieces of files and command lines.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& l : sim_->Log())
            if (l.find("\"op\":\"putfile\"") != std::string::npos || l.find("\"op\":\"exec\"") != std::string::npos)
                out.push_back(l);
        return out;
    }

    std::string fifo_ = dir_.file("fifo");
};

TEST_F(HostileFilesRemote, AFifoOrEndlessDeviceIsRefusedAtOnceAndNothingIsSent)
{
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    const std::string unreadable = "ERROR: Unable to open specified file for reading.\n";
    const std::string cert = dir_.file("cert.pem");
    testsupport::WriteFile(cert, "certificate");
    const std::vector<Case> cases = {
        {{"sslcertupload", "-t", "1", "-f", fifo_}, unreadable},
        // Both files are opened first: a FIFO key sends nothing of the certificate.
        {{"sslcertupload", "-t", "1", "-f", cert, "-k", fifo_}, unreadable},
        {{"sslkeyupload", "-t", "1", "-f", fifo_}, unreadable},
        {{"krbkeytabupload", "-f", fifo_}, unreadable},
        {{"sshpkauth", "-i", "2", "-k", "1", "-f", fifo_}, unreadable},
        {{"usercertupload", "-t", "1", "-i", "2", "-f", fifo_}, unreadable},
        {{"edid", "update", "-f", fifo_}, unreadable},
        {{"edid", "update", "-f", "/dev/zero"}, unreadable},
        {{"config", "-f", fifo_}, ""},
        {{"config", "-f", "/dev/zero"}, ""},
        {{"getconfig", "-f", fifo_}, "ERROR: Unable to open file " + fifo_ + " for writing\n"},
    };
    for (const Case& c : cases) {
        const size_t before = Sent().size();
        const auto start = Clock::now();
        RunResult r = Run(c.words);
        const auto took = Clock::now() - start;
        const std::string what = c.words[0] + " " + c.words.back();
        EXPECT_FALSE(r.timedOut) << what;
        EXPECT_LT(took, std::chrono::seconds(5)) << what;   // no wait, no retry
        EXPECT_NE(r.status, 0) << what;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << what;
        }
        EXPECT_EQ(Sent().size(), before) << what << ": " << (Sent().empty() ? "" : Sent().back());
    }
}

TEST_F(HostileFilesRemote, AFifoSaveTargetIsWrittenOnlyWhileAReaderHoldsIt)
{
    sim_->Ctl({"remote-exec", "set", "korvex getconfig -h", "0", "cfgSerial\n"});
    sim_->Ctl({"remote-exec", "set", "korvex getconfig -f -g cfgSerial", "0", "[cfgSerial]\ncfgSerialSshEnable=1\n"});
    RunResult none = Run({"getconfig", "-f", fifo_});
    EXPECT_FALSE(none.timedOut);
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Sent().empty());

    RunResult saved = Run({"getconfig", "-f", dir_.file("saved.cfg")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    FifoReader reader(fifo_);
    RunResult held = Run({"getconfig", "-f", fifo_});
    EXPECT_FALSE(held.timedOut);
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(reader.Text(), testsupport::ReadFile(dir_.file("saved.cfg")));
}

// A command line as /proc/PID/cmdline shows it, the NULs as blanks.
std::string Cmdline(pid_t pid)
{
    std::string text = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

TEST_F(HostileFilesRemote, ARunningCommandShowsNoPasswordInTheProcessList)
{
    // The Kiv never answers the command: korvex waits while the test looks.
    sim_->Ctl({"remote-fault", "add", "exec", "1", "stall"});
    const std::string secret = "Sekr1tValue";
    std::vector<std::string> words = Args({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword",
                                           secret});
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SSL_CERT_FILE", Certificates::Get().caPem.c_str(), 1);
        unsetenv("KIV_ACCEPT_UNVERIFIED_CERT");
        std::vector<char*> a;
        for (auto& w : words) a.push_back(w.data());
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Wait until the command line went out (it stalls there), at most 10 s.
    bool sent = false;
    for (auto end = Clock::now() + std::chrono::seconds(10); !sent && Clock::now() < end;) {
        for (const auto& l : sim_->Log()) sent = sent || l.find("\"op\":\"exec\"") != std::string::npos;
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string shown = Cmdline(pid);
    kill(pid, SIGKILL);   // korvex ignores SIGTERM
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(sent);
    EXPECT_NE(shown.find("cfgUserAdminPassword"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    EXPECT_EQ(shown.find("calvin"), std::string::npos) << shown;
}

}  // namespace

// ---- the local path, with the firmware middleware off and on ------------------

namespace {

class HostileFilesLocal : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;
    std::string fifo = files.file("fifo");

    void SetUp() override
    {
        testsupport::LocalKivTest::SetUp();
        if (IsSkipped()) return;
        Type("0x8F");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }

    // korvex WORDS with the file named `path` in place of "@": its status,
    // whether it ended within the bounded wait, and its request log.
    struct Outcome {
        int status;
        bool ended;
        std::string err, log;
    };
    Outcome RunWith(std::vector<std::string> words, const std::string& path)
    {
        for (auto& w : words)
            if (w == "@") w = path;
        ClearLog();
        korvexTimeout = std::chrono::seconds(10);
        RunResult r = Korvex(words);
        return {r.status, !r.timedOut, r.err, Log()};
    }

    // A FIFO nobody writes and /dev/zero are refused at once, as a missing
    // file is: the same status and message, and nothing more reaches the Kiv
    // than for the missing file.
    void ExpectRefusedAsMissing(const std::vector<std::vector<std::string>>& cases)
    {
        for (const auto& words : cases) {
            const Outcome missing = RunWith(words, files.file("no/such/file"));
            for (const std::string& path : {fifo, std::string("/dev/zero")}) {
                const Outcome got = RunWith(words, path);
                const std::string what = words[0] + " " + path;
                EXPECT_TRUE(got.ended) << what;
                EXPECT_NE(got.status, 0) << what;
                EXPECT_EQ(got.status, missing.status) << what << ": " << got.err;
                EXPECT_EQ(got.log, missing.log) << what;
                // Nothing through the middleware: no file piece, no command line.
                EXPECT_EQ(testsupport::Count(got.log, "\"op\":\"02\""), 0u) << what;
                EXPECT_EQ(testsupport::Count(got.log, "\"face\":\"fwcmd\""), 0u) << what;
            }
        }
    }
};

TEST_F(HostileFilesLocal, AFifoOrEndlessDeviceIsRefusedAtOnce)
{
    ExpectRefusedAsMissing({{"config", "-f", "@"},
                            {"sslcertupload", "-t", "1", "-f", "@"},
                            {"sshpkauth", "-i", "2", "-k", "1", "-f", "@"},
                            {"krbkeytabupload", "-f", "@"}});
    // A save target that is a FIFO without a reader is refused too.
    const Outcome saved = RunWith({"getconfig", "-f", "@"}, fifo);
    EXPECT_TRUE(saved.ended);
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.err, "ERROR: Unable to open file " + fifo + " for writing\n");
}

TEST_F(HostileFilesLocal, ThePassThroughRefusesAFifoOrEndlessDeviceAtOnce)
{
    Kivctl({"mw", "on"});
    const std::string cert = files.file("cert.pem");
    testsupport::WriteFile(cert, "certificate");
    ExpectRefusedAsMissing({{"config", "-f", "@"},
                            {"sslcertupload", "-t", "1", "-f", "@"},
                            {"sslcertupload", "-t", "1", "-f", cert, "-k", "@"}});
    const Outcome saved = RunWith({"getconfig", "-f", "@"}, fifo);
    EXPECT_TRUE(saved.ended);
    EXPECT_NE(saved.status, 0);
    EXPECT_EQ(testsupport::Count(saved.log, "\"face\":\"fwcmd\""), 0u) << saved.log;
}

// A FIFO save target is written where it is while a reader holds it: what
// the reader gets is what a save to a file holds.
TEST_F(HostileFilesLocal, AFifoSaveTargetWithAReaderGetsTheWholeSave)
{
    RunResult toFile = Korvex({"getconfig", "-f", files.file("saved.cfg")});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    FifoReader reader(fifo);
    RunResult toFifo = Korvex({"getconfig", "-f", fifo});
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(reader.Text(), testsupport::ReadFile(files.file("saved.cfg")));
}

}  // namespace
