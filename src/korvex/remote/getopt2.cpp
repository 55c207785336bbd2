/*
 * Walks an argument vector one option character at a time, keeping its place in optind and in
 * g_position, the offset inside the current word. Flags can share a word: for -iS the first call
 * returns i and stays in the word, the second returns S and moves on. The two values belong
 * together, so a new parse starts with getopt2Reset.
 */
#include "getopt2.h"

#include <unistd.h>

#include <cstring>

namespace korvexopt {
int optind = 1;
char* optarg = nullptr;
int opterr = 1;
}  // namespace korvexopt

namespace {
int g_position = 1;   // position within the word at optind
}

void getopt2Reset()
{
    korvexopt::optind = 1;
    korvexopt::optarg = nullptr;
    g_position = 1;
}

int getopt2(int argc, char* const* argv, const char* optstring)
{
    using korvexopt::optarg;
    using korvexopt::optind;
    if (g_position == 1) {
        if (optind >= argc || !argv[optind] || argv[optind][0] != '-' || argv[optind][1] == '\0') return -1;
        if (std::strcmp(argv[optind], "--") == 0) {
            ++optind;
            return -1;
        }
    }
    const char* word = argv[optind];
    int c = static_cast<unsigned char>(word[g_position]);
    ::optopt = c;
    auto stepWithinWord = [&] {
        if (word[++g_position] == '\0') {
            g_position = 1;
            ++optind;
        }
    };
    const char* spec = c == ':' ? nullptr : std::strchr(optstring, c);
    if (!spec) {
        stepWithinWord();
        return c;
    }
    // The rest of the word wins over the next one: -P8443 and -P 8443 both give 8443, moving
    // optind by 1 and by 2.
    if (spec[1] == ':') {
        if (word[g_position + 1] != '\0') {
            optarg = const_cast<char*>(word + g_position + 1);
            optind += 1;
        } else if (optind + 1 < argc && argv[optind + 1]) {
            optarg = argv[optind + 1];
            optind += 2;
        } else {
            // The option was the last word: no argument to hand over.
            optarg = nullptr;
            optind += 1;
            g_position = 1;
            return GETOPT2_MISSING_ARGUMENT;
        }
        g_position = 1;
        return c;
    }
    optarg = nullptr;
    stepWithinWord();
    return c;
}
