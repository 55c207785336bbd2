// Prompt input: bytes as they come, the end of input, and SIGINT or SIGTERM
// ending the wait; the program's own signal actions come back afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "prompt.h"

namespace {

void Ignored(int) {}

// Standard input replaced by a pipe for the test's life.
class StdinPipe {
public:
    explicit StdinPipe(const std::string& text)
    {
        saved_ = dup(STDIN_FILENO);
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        writer_ = fds[1];
        EXPECT_EQ(write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    ~StdinPipe()
    {
        if (writer_ >= 0) close(writer_);
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    void Close()
    {
        close(writer_);
        writer_ = -1;
    }

private:
    int saved_ = -1;
    int writer_ = -1;
};

}  // namespace

TEST(PromptInput, BytesThenEndOfInput)
{
    StdinPipe in("ab\n");
    OSPromptInput prompt(OSPromptInput::Mode::HiddenKeys);
    EXPECT_FALSE(prompt.Terminal());
    EXPECT_EQ(prompt.Get(), 'a');
    EXPECT_EQ(prompt.Get(), 'b');
    EXPECT_EQ(prompt.Get(), '\n');
    in.Close();
    EXPECT_EQ(prompt.Get(), OS_PROMPT_END);
    EXPECT_EQ(prompt.Get(), OS_PROMPT_END);
}

TEST(PromptInput, SigintAndSigtermEndTheWaitAndTheProgramsHandlersComeBack)
{
    for (int sig : {SIGINT, SIGTERM}) {
        signal(sig, Ignored);
        StdinPipe in("x");
        {
            OSPromptInput prompt(OSPromptInput::Mode::Visible);
            EXPECT_EQ(prompt.Get(), 'x');
            // Held back until the prompt waits, then it ends the wait.
            raise(sig);
            EXPECT_EQ(prompt.Get(), OS_PROMPT_INTERRUPTED) << sig;
            EXPECT_EQ(prompt.Get(), OS_PROMPT_INTERRUPTED) << sig;
        }
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &Ignored) << sig;
        sigset_t mask;
        sigprocmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_FALSE(sigismember(&mask, sig)) << sig;
        signal(sig, SIG_DFL);
    }
}
