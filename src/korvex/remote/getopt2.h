// Option parser of korvex's remote and legacy front ends. Parsing stops at
// the first word that is not an option; words are never reordered. The state
// is program-wide and shared by both parsers; it lives in its own namespace
// so that it never stands in for the C library's getopt state (argtable2
// parses with that one).
#pragma once

namespace korvexopt {
extern int optind;     // next word to look at, initially 1
extern char* optarg;   // argument of the last option, NULL for a flag
extern int opterr;     // initially 1; neither parser reads it
}  // namespace korvexopt

// Returned for an option whose argument is missing (it was the last word);
// the option character is then in the C library's optopt.
constexpr int GETOPT2_MISSING_ARGUMENT = 0x100;

// The next option character, -1 at the end of the options. A character that
// is not in optstring (or is ':') is returned as it stands.
int getopt2(int argc, char* const* argv, const char* optstring);
// Starts a new parse (position within the word back to 1, optind to 1).
void getopt2Reset();
