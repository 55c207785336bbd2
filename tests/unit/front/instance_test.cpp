// The single-instance pid file: what counts as a running korvex, how a
// stale file is replaced, and that the file appears whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "front_fixture.h"
#include "instance.h"

using namespace fronttest;

namespace {

// A live process whose command line starts with the given word.
class Sleeper {
public:
    // Forks and runs sleep under the chosen argv[0], then polls for up to 200 times 10 ms, about
    // two seconds. If the name never shows up the constructor returns all the same, without a
    // failure of its own.
    explicit Sleeper(const char* argv0)
    {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", argv0, "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait until the exec has replaced the command line.
        std::string want = std::string(argv0) + '\0';
        for (int i = 0; i < 200; ++i) {
            // Until the exec, the child still shows the test program's command line. The NUL at
            // the end of want makes the whole first word match, so "korvex" does not accept
            // "korvexd".
            if (testsupport::ReadFile("/proc/" + std::to_string(pid_) + "/cmdline").starts_with(want)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Sleeper()
    {
        // SIGKILL needs no help from the child, and the wait reaps it so that no zombie keeps the
        // id in use.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// A process id that is not in use: a child that has been reaped.
pid_t GonePid()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    // An exited child keeps its id as a zombie until it is waited for, so the id is free only
    // after this call.
    waitpid(pid, nullptr, 0);
    return pid;
}

size_t FilesIn(const std::string& dir)
{
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

class PidFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string path = dir.file("local_korvex.pid");
    std::string self = std::to_string(getpid());
};

TEST_F(PidFile, StaleFilesAreReplacedWithThisProcess)
{
    Sleeper other("sleep");
    // Covers a dead process, text that is no number, an empty file, a number too large for a
    // 32-bit pid, a live process with another name, this test's own id, and zero. Each must be
    // claimed, and the file must then hold the bare id without a newline.
    for (std::string stale : {std::to_string(GonePid()), std::string("garbage"), std::string(""),
                              std::string("99999999999"), std::to_string(other.pid()), self, std::string("0")}) {
        testsupport::WriteFile(path, stale);
        EXPECT_EQ(KorvexClaimInstance(path.c_str()), KORVEX_INSTANCE_CLAIMED) << stale;
        EXPECT_EQ(testsupport::ReadFile(path), self) << stale;
    }
    EXPECT_EQ(FilesIn(dir.path()), 1u);   // nothing left beside it
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The 07777 mask takes in the set-id and sticky bits, so the mode must be 0644 exactly.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(PidFile, LiveKorvexKeepsItsFile)
{
    // Both the bare name and a full path count as a running korvex. The file is written with a
    // newline after the id, which must be accepted, and comparing the text shows that a busy claim
    // leaves the file as it was.
    for (const char* argv0 : {"korvex", "/usr/sbin/korvex"}) {
        Sleeper running(argv0);
        std::string text = std::to_string(running.pid()) + "\n";
        testsupport::WriteFile(path, text);
        EXPECT_EQ(KorvexClaimInstance(path.c_str()), KORVEX_INSTANCE_BUSY) << argv0;
        EXPECT_EQ(testsupport::ReadFile(path), text);
    }
    // "korvexd" is another program.
    Sleeper lookalike("korvexd");
    testsupport::WriteFile(path, std::to_string(lookalike.pid()));
    EXPECT_EQ(KorvexClaimInstance(path.c_str()), KORVEX_INSTANCE_CLAIMED);
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST_F(PidFile, SymlinkIsReplacedNotFollowed)
{
    std::string target = dir.file("target");
    testsupport::WriteFile(target, "keep");
    // Writing through the link would overwrite "keep" in the target. The later check uses lstat
    // because stat would follow a remaining link and report a regular file either way.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(KorvexClaimInstance(path.c_str()), KORVEX_INSTANCE_CLAIMED);
    EXPECT_EQ(testsupport::ReadFile(target), "keep");
    EXPECT_EQ(testsupport::ReadFile(path), self);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(PidFile, UnwritablePlaceFails)
{
    // The claim does not create a missing directory; it fails, as it does for a null path.
    EXPECT_EQ(KorvexClaimInstance(dir.file("missing/local_korvex.pid").c_str()), KORVEX_INSTANCE_FAILED);
    EXPECT_EQ(KorvexClaimInstance(nullptr), KORVEX_INSTANCE_FAILED);
}

TEST_F(PidFile, RacingClaimsOverAStaleFileEachEndWithOneWholeFile)
{
    testsupport::WriteFile(path, std::to_string(GonePid()));
    constexpr int kRacers = 8;
    pid_t racers[kRacers];
    for (pid_t& pid : racers) {
        pid = fork();
        // The exit code carries the result back to the parent. All eight must succeed: a racer
        // that reads a sibling's id finds a live process, but one whose command line is the test
        // program's.
        if (pid == 0) _exit(KorvexClaimInstance(path.c_str()) == KORVEX_INSTANCE_CLAIMED ? 0 : 1);
    }
    std::vector<std::string> pids;
    for (pid_t pid : racers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pids.push_back(std::to_string(pid));
    }
    // The file names one of them, whole; no temporary file is left.
    std::string text = testsupport::ReadFile(path);
    EXPECT_NE(std::find(pids.begin(), pids.end(), text), pids.end()) << text;
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST_F(FrontTest, SecondRunWhileOneIsLiveIsBusy)
{
    Sleeper running("korvex");
    testsupport::WriteFile(pidFile, std::to_string(running.pid()));
    Output o;
    EXPECT_EQ(Main({"getsysinfo"}, &o), 18);
    EXPECT_EQ(o.out, "\nOne Instance of Local KORVEX is already executing. Exiting the current session.\n\n");
    EXPECT_EQ(o.err, "");
    // The instance check comes before any connection, so a refused run never touches the object
    // layer.
    EXPECT_EQ(fake.connects, 0);
    EXPECT_EQ(testsupport::ReadFile(pidFile), std::to_string(running.pid()));
}
