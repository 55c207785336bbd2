// Text of the Kiv, the middleware or a peer has one way to the terminal: the
// printers (KorvexPrint, KorvexPrintNoNewline, KorvexError; vaviz_msg and
// vaviz_msgf on the older Kivs' path; the traces), which show its control
// characters as \xNN. This scan of korvex's sources fails when code writes to
// standard output or error by other means with text that is not a literal of
// its own, hands a printer a format that is not its own literal, or filters
// text itself instead of printing it through the printers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The printers themselves: the only files that write raw and filter.
const std::set<std::string> kPrinters = {
    "src/korvex/local/output.cpp",
    "src/korvex/legacy/vavizshim.cpp",
    "src/common/tracelog.cpp",
    "src/korvex/legacy/oscommon.cpp",
};
// Where the filter is defined.
const std::set<std::string> kFilter = {"src/common/strlib.cpp", "src/common/strlib.h"};
// A printer format held in a name that is not bound to a literal in its file:
// the file and the name, each checked by hand (all callers pass literals).
const std::set<std::pair<std::string, std::string>> kFormatNames = {
    {"src/korvex/legacy/vavizconfig.cpp", "progress"},
};

struct Source {
    std::string path;   // relative to the source tree
    std::string code;   // comments blanked, literals kept
    std::string bare;   // also the literals' contents blanked (same offsets)
};

// Blanks comments (and, with blankLiterals, the inside of string and
// character literals) to spaces, keeping newlines so offsets and lines hold.
std::string Blank(const std::string& s, bool blankLiterals)
{
    std::string out = s;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            for (; i < end; ++i)
                if (s[i] != '\n') out[i] = ' ';
        } else if (s[i] == '"' || s[i] == '\'') {
            const char q = s[i];
            // A raw string literal R"(...)" is not used in these sources.
            for (++i; i < s.size() && s[i] != q && s[i] != '\n'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    if (blankLiterals) out[i] = out[i + 1] = ' ';
                    ++i;
                } else if (blankLiterals) {
                    out[i] = ' ';
                }
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<Source> Sources()
{
    std::vector<Source> out;
    const fs::path root(KORVEX_SOURCE_DIR);
    for (const char* dir : {"src/korvex", "src/common"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Source s{fs::relative(e.path(), root).string(), "", ""};
            s.code = Blank(text.str(), false);
            s.bare = Blank(text.str(), true);
            out.push_back(std::move(s));
        }
    }
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return out;
}

size_t LineOf(const std::string& text, size_t at) { return 1 + std::count(text.begin(), text.begin() + at, '\n'); }

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// The arguments of the call whose '(' is at `open`, split at top-level
// commas, as written (literals kept). Empty when the parenthesis never closes.
std::vector<std::string> Arguments(const Source& s, size_t open)
{
    std::vector<std::string> args;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < s.bare.size(); ++i) {
        const char c = s.bare[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                args.push_back(Trim(s.code.substr(start, i - start)));
                return args;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(Trim(s.code.substr(start, i - start)));
            start = i + 1;
        }
    }
    return {};
}

const std::regex kLiterals(R"(^("([^"\\]|\\.)*"\s*)+$)");
const std::regex kOwnConstant(R"(^(k[A-Z]\w*|\d+|'([^'\\]|\\.)+'|"")$)");

bool IsOurText(const std::string& arg)
{
    return std::regex_match(arg, kLiterals) || std::regex_match(arg, kOwnConstant);
}

// A printer's format: a literal, a choice between literals, a constant of
// ours, or a name the same file binds to a literal.
bool IsOurFormat(const Source& s, const std::string& arg)
{
    if (IsOurText(arg)) return true;
    const std::string bare = Blank(arg, true);
    const size_t q = bare.find('?');
    if (q != std::string::npos) {
        const size_t colon = bare.find(':', q);
        if (colon == std::string::npos) return false;
        std::string yes = Trim(arg.substr(q + 1, colon - q - 1)), no = Trim(arg.substr(colon + 1));
        while (!no.empty() && no.front() == '(' && no.back() == ')') no = Trim(no.substr(1, no.size() - 2));
        return IsOurText(yes) && IsOurText(no);
    }
    static const std::regex name(R"(^[A-Za-z_]\w*$)");
    if (!std::regex_match(arg, name)) return false;
    if (kFormatNames.count({s.path, arg})) return true;
    return std::regex_search(s.code, std::regex("\\b" + arg + R"(\s*(\[\s*\])?\s*=\s*")"));
}

bool IsStdStream(const std::string& arg) { return arg == "stdout" || arg == "stderr"; }

struct Finding {
    std::string where, what;
};

// A name called as a free function (or through std::), not as a member.
struct Call {
    std::string name;
    size_t at;     // where the name starts
    size_t open;   // its '('
};

bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every identifier of the (blanked) code that is one of `names`, with what follows it.
std::vector<Call> Calls(const std::string& bare, const std::set<std::string>& names, bool needParen = true)
{
    std::vector<Call> out;
    for (size_t i = 0; i < bare.size();) {
        if (!IsWord(bare[i]) || (i > 0 && IsWord(bare[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < bare.size() && IsWord(bare[end])) ++end;
        const std::string word = bare.substr(i, end - i);
        if (names.count(word)) {
            size_t before = i;
            bool member = false;
            if (before >= 5 && bare.compare(before - 5, 5, "std::") == 0) before -= 5;
            else if (before >= 2 && bare.compare(before - 2, 2, "::") == 0 && (before == 2 || !IsWord(bare[before - 3])))
                before -= 2;   // the global one
            else if (before >= 1 && (bare[before - 1] == '.' || bare[before - 1] == ':')) member = true;
            else if (before >= 2 && bare.compare(before - 2, 2, "->") == 0) member = true;
            size_t open = end;
            while (open < bare.size() && std::isspace(static_cast<unsigned char>(bare[open]))) ++open;
            if (!member && (!needParen || (open < bare.size() && bare[open] == '('))) out.push_back({word, before, open});
        }
        i = end;
    }
    return out;
}

std::vector<Finding> Scan(const std::vector<Source>& sources)
{
    std::vector<Finding> found;
    auto report = [&](const Source& s, size_t at, const std::string& what) {
        found.push_back({s.path + ":" + std::to_string(LineOf(s.code, at)), what});
    };
    const std::set<std::string> writers = {"printf", "vprintf", "puts",     "putchar", "fputs", "fputc", "putc",
                                           "fwrite", "fprintf", "vfprintf", "dprintf", "write"};
    const std::set<std::string> filters = {"StrShowControls", "StrVFormatShown"};
    const std::set<std::string> printers = {"KorvexPrint", "KorvexPrintNoNewline", "KorvexError", "vaviz_msgf"};

    for (const Source& s : sources) {
        const bool isPrinter = kPrinters.count(s.path) > 0;
        const std::vector<Call> filterCalls = Calls(s.bare, filters, false);
        if (isPrinter && filterCalls.empty())
            report(s, 0, "a printer that does not show its text through the filter");
        if (!isPrinter && !kFilter.count(s.path)) {
            for (const Call& c : filterCalls)
                report(s, c.at, c.name + " outside the printers (print the text through them instead)");
        }

        for (const Call& c : isPrinter ? std::vector<Call>{} : Calls(s.bare, writers)) {
            const std::vector<std::string> args = Arguments(s, c.open);
            if (args.empty()) continue;
            const std::string& fn = c.name;
            std::vector<std::string> data;   // what the call writes
            bool terminal = false;
            if (fn == "printf" || fn == "vprintf" || fn == "puts" || fn == "putchar") {
                terminal = true;
                data = args;
            } else if (fn == "fprintf" || fn == "vfprintf") {
                terminal = IsStdStream(args.front());
                data.assign(args.begin() + 1, args.end());
            } else if (fn == "write" || fn == "dprintf") {
                const std::string& fd = args.front();
                terminal = fd == "1" || fd == "2" || fd == "STDOUT_FILENO" || fd == "STDERR_FILENO";
                data.assign(args.begin() + 1, args.end());
                if (fn == "write" && data.size() == 2) data.pop_back();   // the length
            } else {   // fputs, fputc, putc, fwrite: the stream comes last
                terminal = IsStdStream(args.back());
                data.assign(args.begin(), args.end() - 1);
                if (fn == "fwrite") data.resize(1);   // the size and count
            }
            if (!terminal) continue;
            for (const std::string& d : data) {
                if (!IsOurText(d)) {
                    report(s, c.at, fn + "() writes \"" + d + "\" to the terminal past the printers");
                    break;
                }
            }
        }
        for (size_t at = s.bare.find("std::c"); at != std::string::npos && !isPrinter; at = s.bare.find("std::c", at + 1)) {
            for (const char* stream : {"std::cout", "std::cerr", "std::clog"}) {
                const size_t n = std::strlen(stream);
                if (s.bare.compare(at, n, stream) == 0 && (at + n >= s.bare.size() || !IsWord(s.bare[at + n])))
                    report(s, at, std::string(stream) + " past the printers");
            }
        }

        for (const Call& c : Calls(s.bare, printers)) {
            // Declarations and definitions: "int KorvexPrint(const char* format, ...)".
            size_t b = c.at;
            while (b > 0 && std::isspace(static_cast<unsigned char>(s.bare[b - 1]))) --b;
            if (b >= 3 && s.bare.compare(b - 3, 3, "int") == 0 && (b == 3 || !IsWord(s.bare[b - 4]))) continue;
            const std::vector<std::string> args = Arguments(s, c.open);
            const size_t index = c.name == "vaviz_msgf" ? 1 : 0;
            if (args.size() <= index) continue;
            if (!IsOurFormat(s, args[index]))
                report(s, c.at, c.name + "() with the format \"" + args[index] + "\": print such text as a \"%s\" argument");
        }
    }
    return found;
}

std::string Listed(const std::vector<Finding>& found)
{
    std::string out;
    for (const auto& f : found) out += "  " + f.where + ": " + f.what + "\n";
    return out;
}

Source Fake(const std::string& path, const std::string& text) { return {path, Blank(text, false), Blank(text, true)}; }

}  // namespace

TEST(KivTextScan, EveryTerminalWritePassesThePrinters)
{
    const std::vector<Source> sources = Sources();
    ASSERT_GT(sources.size(), 100u);
    const std::vector<Finding> found = Scan(sources);
    EXPECT_TRUE(found.empty()) << "text reaches the terminal past the Kiv-text filter:\n" << Listed(found);
}

// The scan's own cases: what it must find and what it must let pass.
TEST(KivTextScan, FindsEachBypassAndPassesOurOwnText)
{
    struct Case {
        const char* code;
        bool bypass;
    } const cases[] = {
        {"KorvexPrint(\"%s\", name);", false},
        {"KorvexPrint(name);", true},
        {"KorvexError(reply.text());", true},
        {"KorvexPrintNoNewline(on ? \"a %s\" : \"b %s\", x);", false},
        {"KorvexPrintNoNewline(on ? \"a %s\" : text, x);", true},
        {"vaviz_msgf(VAVIZ_MSG_OUT, answer);", true},
        {"vaviz_msgf(VAVIZ_MSG_OUT, \"%s\\n\", answer);", false},
        {"const char* format = \" %-9s \"; KorvexPrint(format, a);", false},
        {"std::fputs(name, stdout);", true},
        {"std::fputs(\"[more]\", stdout);", false},
        {"std::fputs(kNote, stdout);", false},
        {"fputs(text, g_fp);", false},
        {"std::fwrite(buf.data(), 1, n, stdout);", true},
        {"std::fwrite(buf.data(), 1, n, file);", false},
        {"std::printf(\"\\r%*s\\r\", kWidth, \"\");", false},
        {"std::printf(\"%s\", answer);", true},
        {"std::fprintf(stderr, \"%s\\n\", line);", true},
        {"write(STDOUT_FILENO, text, n);", true},
        {"write(fd, text, n);", false},
        {"::write(STDERR_FILENO, text, n);", true},
        {"sock.write(1, text, n);", false},
        {"std::cout << answer;", true},
        {"std::string s = StrShowControls(answer);", true},
        {"// std::fputs(name, stdout); in a comment", false},
        {"const char* t = \"fputs(name, stdout)\";", false},
    };
    for (const auto& c : cases) {
        const std::vector<Finding> found = Scan({Fake("src/korvex/local/subcommands/x.cpp", c.code)});
        EXPECT_EQ(!found.empty(), c.bypass) << c.code << "\n" << Listed(found);
    }
    // A printer that stopped filtering is a hole, not a printer.
    EXPECT_FALSE(Scan({Fake("src/korvex/local/output.cpp", "std::fwrite(t, 1, n, stdout);")}).empty());
    EXPECT_TRUE(Scan({Fake("src/korvex/local/output.cpp", "StrVFormatShown(t); std::fwrite(t, 1, n, stdout);")})
                    .empty());
}
