// Every user-visible line of korvex goes through these printers: results and
// notes to standard output, failures with "ERROR: " in front to standard
// error, each flushed at once so that the two streams interleave in call
// order. A host that wants to collect the output sets an output buffer.
//
// The format is the caller's own literal; every %s and %c argument is shown
// through the Kiv-text filter (StrShowControls: control characters other than
// newline and tab as "\xNN"). Text of the Kiv, the middleware or a peer is
// therefore printed as an argument ("%s"), never as the format, and never
// written to the streams by other means.
#pragma once

#include <cstdint>

constexpr uint32_t KORVEX_PRINT_BUFFER_SIZE = 65536;
// Line-end modes of the output buffer: 2 appends CR LF and keeps the buffer
// on a flush; any other mode appends LF and lets a flush write it out.
constexpr uint32_t KORVEX_OUTPUT_MODE_CRLF = 2;
constexpr uint32_t KORVEX_RULE_LENGTH = 79;

int KorvexPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int KorvexPrintNoNewline(const char* format, ...) __attribute__((format(printf, 1, 2)));
int KorvexError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Progress for a person watching a terminal: a text without line end (a
// "Please wait...", a "[group]", a dot per poll) and the 79-character line
// that clears it ("\r", 77 blanks, "\r"). In a pipe or a file they would
// only be noise, so nothing is written unless standard output is a
// terminal. Every progress or clearing line of the front ends goes here.
bool KorvexProgressShown();
int KorvexPrintProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
int KorvexClearProgressLine();

// A rule line of 79 times the character, e.g. '=' or '-'.
int KorvexPrintRule(char c);

void KorvexFlushOutputBuffer();
// The buffer stays the caller's; it is zero-filled here. A null buffer or a
// size of 0 switches back to the standard streams.
void KorvexSetOutputBuffer(char* buffer, uint32_t size);
void KorvexSetOutputContext(uint32_t mode);

// Object-manager status to exit code, with its message (setniccfg's).
uint32_t KorvexCIMStatus(uint32_t status);

// The generic refusal text that many subcommands print for their failures.
extern const char* const KORVEX_GENERIC_REFUSAL;
