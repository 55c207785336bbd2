// The legacy log readers and the firmware command handlers that build their
// own command text: the helpers they share and the answer parsers of the
// log readers (controller text, kept apart so that they can be tested and
// fuzzed on their own).
#pragma once

#include <cstddef>

// Controller type (group 1, object 2, hexadecimal): 0 or 255 after a message.
int GetKivPFType(unsigned long* type);
// The last run of decimal digits as a number (automatic base); the text is
// cut at the character before the run. 1 when the text is empty or holds no
// digit.
int vaviz_util_find_num(char* text, long* number);
// The first occurrence of pattern in text, or NULL.
char* strsearch(char* text, const char* pattern);
// 0 when the firmware is at least minimum (compared as text), else 255 or
// the failure's code or status, after a message.
int verifyKivFwVer(const char* minimum);
// "korvex_LINUX" into out (at least 20 bytes).
int vaviz_getuid(char* out);

// The "[more]" prompt: false when the user typed q (or input ended).
bool vavizMorePrompt();

// One slice of "readsyslog": the text is cut at the "NEXTRECORD=" marker
// and again after the last complete line (or the page's last line).
struct VavizTraceSlice {
    bool marker = false;        // no marker: the log ends, nothing printed
    size_t kept = 0;            // characters left in the text
    int lines = 0;              // complete lines kept
    unsigned long next = 0;     // where the next slice starts (0: the end)
};
VavizTraceSlice vavizTraceSlice(char* text, unsigned long current, int pageLines);

// The 55-character trailer of a "gettamblog" answer: false when the answer
// is shorter. The text is cut before the trailer.
constexpr size_t VAVIZ_KIVLOG_TRAILER = 55;
bool vavizKivlogTrailer(char* answer, unsigned long* next, long* records);

// The "NEXTRECORD=0x.." marker of a "coredump" answer: false without it,
// else the text is cut at the marker and next holds its number.
bool vavizNextRecord(char* answer, unsigned long* next);

// Sends one command line and reports the answer or the failure; a line
// that does not pass its Check gives that exit and is not sent.
int vavizSendReport(const VavizLine& command);
