// Prompt input: raw reads of standard input that SIGINT, SIGTERM and the end
// of input can end, with the terminal given back afterwards.
#include "prompt.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void PromptSignalHandler(int) { g_interrupted = 1; }

}  // namespace

OSPromptInput::OSPromptInput(Mode mode)
{
    g_interrupted = 0;
    // The two signals are caught (not restarted) and held back except while
    // ppoll waits, so that one arriving between two reads is not lost.
    struct sigaction act {};
    act.sa_handler = PromptSignalHandler;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;
    sigaction(SIGINT, &act, &savedInt_);
    sigaction(SIGTERM, &act, &savedTerm_);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &savedMask_);

    terminal_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!terminal_ || mode == Mode::Visible) return;
    termios quiet = saved_;
    if (mode == Mode::HiddenLine) {
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    } else {
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        // Without line editing Ctrl-D arrives as a byte of its own.
        eofKey_ = saved_.c_cc[VEOF];
    }
    ready_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    if (!ready_) terminal_ = false;   // nothing to give back
}

OSPromptInput::~OSPromptInput()
{
    if (terminal_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
    // A signal still held back goes to the program's own handler now.
    sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

int OSPromptInput::Get()
{
    if (ended_ != 0) return ended_;
    sigset_t waiting = savedMask_;
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    for (;;) {
        if (g_interrupted) return ended_ = OS_PROMPT_INTERRUPTED;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int n = ppoll(&in, 1, nullptr, &waiting);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ended_ = OS_PROMPT_END;
        }
        if ((in.revents & POLLNVAL) != 0) return ended_ = OS_PROMPT_END;
        unsigned char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return ended_ = OS_PROMPT_END;
        if (eofKey_ != 0 && c == eofKey_) return ended_ = OS_PROMPT_END;
        return c;
    }
}
