// Writes to the standard streams: a failed write is an error return that
// marks the stream lost, and a lost stream is never written again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <chrono>
#include <thread>

#include "pty.hpp"
#include "stdwrite.h"

namespace {

// Standard output replaced by a pipe for the test's life.
class StdoutPipe {
public:
    StdoutPipe()
    {
        // Text still in the stdio buffer would otherwise be flushed into the pipe later and turn
        // up in Drain.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
        dup2(fds_[1], STDOUT_FILENO);
        // With SIGPIPE at its default action a write after CloseReader would kill the test
        // process; ignored, it fails with EPIPE and the helper can return false.
        oldPipe_ = signal(SIGPIPE, SIG_IGN);
        // The lost mark outlives a single call, so it is cleared here and in the destructor to
        // keep one test's loss from the next.
        OSStdOutputReset();
    }
    ~StdoutPipe()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        if (fds_[0] >= 0) close(fds_[0]);
        close(fds_[1]);
        signal(SIGPIPE, oldPipe_);
        OSStdOutputReset();
    }
    std::string Drain()
    {
        // The write end stays open, so an emptied pipe never reports end of input; non-blocking
        // mode makes the last read return -1 and ends the loop.
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int Reader() const { return fds_[0]; }
    int Writer() const { return fds_[1]; }
    void CloseReader()
    {
        close(fds_[0]);
        fds_[0] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    sighandler_t oldPipe_ = SIG_DFL;
};

}  // namespace

TEST(StdWrite, WritesWholeTextAndPrintf)
{
    StdoutPipe p;
    EXPECT_TRUE(OSStdWrite(STDOUT_FILENO, "abc"));
    EXPECT_TRUE(OSStdPrintf(STDOUT_FILENO, "%s=%d\n", "x", 5));
    EXPECT_EQ(p.Drain(), "abcx=5\n");
    EXPECT_FALSE(OSStdOutputLost());
    // Only the two standard streams are written.
    EXPECT_FALSE(OSStdWrite(7, "x"));
}

TEST(StdWrite, ProgressOnlyOnATerminal)
{
    {
        StdoutPipe p;
        EXPECT_FALSE(OSStdProgressShown());
        EXPECT_FALSE(OSStdWriteProgress("Please wait...\r   \r"));
        EXPECT_TRUE(OSStdWrite(STDOUT_FILENO, "done\n"));
        EXPECT_EQ(p.Drain(), "done\n");
    }
    testsupport::PtyStdoutCapture terminal;
    // Both results are kept until Take has collected the output, since a failing expectation here
    // would print its message to standard output.
    const bool shown = OSStdProgressShown();
    const bool written = OSStdWriteProgress("Please wait...\r   \r");
    EXPECT_EQ(terminal.Take(), "Please wait...\r   \r");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(written);
}

TEST(StdWrite, ClosedReaderLosesTheStreamForGood)
{
    StdoutPipe p;
    p.CloseReader();
    errno = 0;
    EXPECT_FALSE(OSStdWrite(STDOUT_FILENO, "line\n"));
    EXPECT_EQ(errno, 0);   // kept for the caller
    EXPECT_TRUE(OSStdStreamLost(STDOUT_FILENO));
    EXPECT_FALSE(OSStdStreamLost(STDERR_FILENO));
    EXPECT_TRUE(OSStdOutputLost());
    // Dropped from now on, even where a write would succeed again.
    int again[2];
    ASSERT_EQ(pipe(again), 0);
    dup2(again[1], STDOUT_FILENO);
    EXPECT_FALSE(OSStdWrite(STDOUT_FILENO, "more\n"));
    EXPECT_FALSE(OSStdPrintf(STDOUT_FILENO, "%d\n", 1));
    fcntl(again[0], F_SETFL, O_NONBLOCK);
    char c;
    // -1 means that the new pipe is empty: its write ends are still open, so text would give 1 and
    // end of input cannot occur.
    EXPECT_EQ(read(again[0], &c, 1), -1);
    close(again[0]);
    close(again[1]);
}

TEST(StdWrite, FullNonBlockingStreamWaitsForTheReader)
{
    StdoutPipe p;
    fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
    std::string fill(65536, 'x');
    ssize_t n;
    // Fills the pipe until a write fails, so that the next write finds no room and can succeed
    // only after the thread drains it 200 ms later.
    while ((n = write(STDOUT_FILENO, fill.data(), fill.size())) > 0) {}
    std::thread reader([&p] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        p.Drain();
    });
    EXPECT_TRUE(OSStdWrite(STDOUT_FILENO, std::string(1000, 'y')));
    reader.join();
    EXPECT_FALSE(OSStdOutputLost());
}
