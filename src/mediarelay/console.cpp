/*
 * Serves words, lines and menu choices from one buffer over descriptor 0, so bytes read ahead by
 * one call are still there for the next. The readers all draw through ReadChar, which refills by
 * Fill, while WaitInput checks the same buffer before it polls. The buffer state is global and
 * unlocked, so one thread at a time may read. EchoOff is separate: it saves the terminal settings,
 * hides typing and covers the ending signals until its destructor runs.
 */
#include "console.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace console {
namespace {

char g_buf[4096];
// The unread bytes are g_buf[g_pos] up to g_buf[g_len - 1]; equal values mean the buffer is empty.
size_t g_pos = 0, g_len = 0;
// Stays set once raised, so later reads report the end at once instead of waiting on a terminal
// again.
bool g_eof = false;

bool Fill() {
    if (g_pos < g_len) return true;
    if (g_eof) return false;
    for (;;) {
        ssize_t n = read(0, g_buf, sizeof g_buf);
        if (n > 0) { g_pos = 0; g_len = size_t(n); return true; }
        if (n < 0 && errno == EINTR) continue;
        // A read error other than an interruption counts as the end of input too.
        g_eof = true;
        return false;
    }
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int ReadChar() {
    if (!Fill()) return -1;
    // The cast keeps a byte 0xFF at 255; as a negative char it would look like the -1 of the end
    // of input.
    return static_cast<unsigned char>(g_buf[g_pos++]);
}

bool ReadWord(std::string& word, size_t max, bool& tooLong) {
    word.clear();
    tooLong = false;
    int c;
    do { c = ReadChar(); } while (c >= 0 && IsSpace(c));
    if (c < 0) return false;
    while (c >= 0 && !IsSpace(c)) {
        if (word.size() < max) word.push_back(char(c)); else tooLong = true;
        // Looks ahead without consuming, so the white space after the word stays buffered. After
        // "ab\n" the newline is still there for ReadLine or DiscardLine to take.
        if (!Fill() || IsSpace(static_cast<unsigned char>(g_buf[g_pos]))) break;
        c = ReadChar();
    }
    return true;
}

bool ReadLine(std::string& line, size_t max, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c = ReadChar();
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        if (line.size() < max) line.push_back(char(c)); else tooLong = true;
        c = ReadChar();
    }
    return true;
}

void DiscardLine() {
    int c;
    do { c = ReadChar(); } while (c >= 0 && c != '\n');
}

bool WaitInput(int wakeFd) {
    // poll cannot see bytes already buffered, so without this test a second line read along with
    // the first would wait for new typing.
    if (g_pos < g_len || g_eof) return true;
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = poll(fds, wakeFd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;  // let the read report the failure
        // The wake-up is tested first and wins when input is ready as well.
        if (wakeFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return false;
        if (fds[0].revents) return true;
    }
}

namespace {

// While echo is off, a signal that ends the program first gives the terminal
// its settings back, then ends the program as that signal would.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
termios g_echoSaved;
volatile sig_atomic_t g_echoOff = 0;
struct sigaction g_oldActions[std::size(kEndSignals)];
bool g_installed[std::size(kEndSignals)] = {};

void RestoreTerminalAndEnd(int sig) {
    if (g_echoOff) tcsetattr(0, TCSANOW, &g_echoSaved);
    g_echoOff = 0;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);   // delivered when the handler returns
}

}  // namespace

EchoOff::EchoOff() {
    static_assert(sizeof(termios) <= sizeof saved_);
    termios t;
    if (!isatty(0) || tcgetattr(0, &t) != 0) return;
    std::memcpy(saved_, &t, sizeof t);
    // The settings are stored before the flag and before any handler is installed, so the handler
    // cannot restore an unset copy.
    g_echoSaved = t;
    g_echoOff = 1;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction old {};
        // A signal the program was started with ignored stays ignored.
        if (sigaction(kEndSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&act.sa_mask);
        for (int sig : kEndSignals) sigaddset(&act.sa_mask, sig);
        g_installed[i] = sigaction(kEndSignals[i], &act, &g_oldActions[i]) == 0;
    }
    t.c_lflag &= ~tcflag_t(ECHO);
    restore_ = tcsetattr(0, TCSANOW, &t) == 0;
}

EchoOff::~EchoOff() {
    // The terminal is restored while the handlers are still in place; a signal arriving in between
    // still leaves echo as it was.
    if (restore_) {
        termios t;
        std::memcpy(&t, saved_, sizeof t);
        tcsetattr(0, TCSANOW, &t);
    }
    g_echoOff = 0;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        if (g_installed[i]) sigaction(kEndSignals[i], &g_oldActions[i], nullptr);
        g_installed[i] = false;
    }
}

}  // namespace console

int get_choice(int wakeFd) {
    for (;;) {
        std::fflush(stdout);
        if (!console::WaitInput(wakeFd)) return kChoiceWake;
        std::string line;
        bool tooLong = false;
        if (!console::ReadLine(line, 127, tooLong)) return kChoiceEof;
        // The line "3" gives 51 - 48 = 3, and an empty line gives -48, which no digit can produce.
        if (line.size() <= 1 && !tooLong) return (line.empty() ? 0 : static_cast<unsigned char>(line[0])) - '0';
        std::printf("Invalid Choice. Please select a valid one.\n");
    }
}
