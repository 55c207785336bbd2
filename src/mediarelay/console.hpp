// Standard input of mediarelay: words, lines and menu choices read from one
// buffer over descriptor 0, so that the stop menu can wait for input and for a
// wake-up from another thread at once.
#pragma once

#include <string>

namespace console {

// Reads one character; -1 at the end of input.
int ReadChar();
// Skips white space, then reads one word. False at the end of input before a
// word. A word longer than max sets tooLong (the word is consumed whole).
bool ReadWord(std::string& word, size_t max, bool& tooLong);
// Reads the rest of the line (without the newline). False at the end of input
// before any character. Characters past max are read and dropped, and set
// tooLong.
bool ReadLine(std::string& line, size_t max, bool& tooLong);
// Consumes input up to and including the next newline.
void DiscardLine();
// Waits until input can be read (true) or wakeFd becomes readable (false).
// wakeFd < 0 waits for input only.
bool WaitInput(int wakeFd);
// Switches terminal echo off (when standard input is a terminal) for the life
// of the object.
class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
private:
    bool restore_ = false;
    unsigned char saved_[128];
};

}  // namespace console

// Menu choice: the first character of a line of at most one character minus
// '0'; kChoiceEof at the end of input, kChoiceWake when wakeFd fired.
inline constexpr int kChoiceEof = -1000;
inline constexpr int kChoiceWake = -1001;
int get_choice(int wakeFd = -1);
