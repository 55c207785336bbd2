// Standard input for the prompts of a login: the user name, the password
// or PIN. Nothing is in flight while a prompt waits, so there (and only
// there) SIGINT and SIGTERM end the wait; everywhere else they stay
// ignored. While an OSPromptInput lives, the terminal is in the mode asked
// for; its settings and the signal actions come back when it goes, on
// every way out.
#pragma once

#include <csignal>
#include <termios.h>

constexpr int OS_PROMPT_END = -1;           // end of input (Ctrl-D, a closed pipe)
constexpr int OS_PROMPT_INTERRUPTED = -2;   // SIGINT (Ctrl-C) or SIGTERM while waiting

class OSPromptInput {
public:
    enum class Mode {
        Visible,      // a line as typed (the user name)
        HiddenLine,   // a line, echo off
        HiddenKeys,   // key by key, echo and line editing off
    };
    explicit OSPromptInput(Mode mode);
    ~OSPromptInput();
    OSPromptInput(const OSPromptInput&) = delete;
    OSPromptInput& operator=(const OSPromptInput&) = delete;

    // The next byte of standard input (0..255), OS_PROMPT_END or
    // OS_PROMPT_INTERRUPTED; once either was answered, every later call
    // answers it again. Reads one byte at a time with read(2): nothing past
    // the answer is taken from the input.
    int Get();
    // False when standard input is a terminal whose echo could not be
    // switched off: a hidden prompt must not go on then.
    bool Ready() const { return ready_; }
    bool Terminal() const { return terminal_; }

private:
    bool terminal_ = false;
    bool ready_ = true;
    termios saved_{};
    unsigned char eofKey_ = 0;   // the terminal's end-of-file key in key mode
    int ended_ = 0;
    sigset_t savedMask_{};
    struct sigaction savedInt_ {};
    struct sigaction savedTerm_ {};
};
