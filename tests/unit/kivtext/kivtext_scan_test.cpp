// Text of the Kiv, the middleware or a peer has one way to the terminal: the
// printers (KorvexPrint, KorvexPrintNoNewline, KorvexError; vaviz_msg and
// vaviz_msgf on the older Kivs' path; the traces), which show its control
// characters as \xNN. This scan of korvex's sources fails when code writes to
// standard output or error by other means with text that is not a literal of
// its own, hands a printer a format that is not its own literal, or filters
// text itself instead of printing it through the printers.
#include <gtest/gtest.h>

#include <algorithm>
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
    if (!std::regex_match(arg, std::regex(R"(^[A-Za-z_]\w*$)"))) return false;
    if (kFormatNames.count({s.path, arg})) return true;
    return std::regex_search(s.code, std::regex("\\b" + arg + R"(\s*(\[\s*\])?\s*=\s*")"));
}

bool IsStdStream(const std::string& arg) { return arg == "stdout" || arg == "stderr"; }

struct Finding {
    std::string where, what;
};

std::vector<Finding> Scan(const std::vector<Source>& sources)
{
    std::vector<Finding> found;
    auto report = [&](const Source& s, size_t at, const std::string& what) {
        found.push_back({s.path + ":" + std::to_string(LineOf(s.code, at)), what});
    };
    const std::regex writer(
        R"((^|[^\w.>])(std::)?(printf|vprintf|puts|putchar|fputs|fputc|putc|fwrite|fprintf|vfprintf|dprintf|write)\s*\()");
    const std::regex stream(R"(\bstd::(cout|cerr|clog)\b)");
    const std::regex filter(R"(\b(StrShowControls|StrVFormatShown)\b)");
    const std::regex printer(R"((^|[^\w.>])(KorvexPrint|KorvexPrintNoNewline|KorvexError|vaviz_msgf)\s*\()");

    for (const Source& s : sources) {
        const bool isPrinter = kPrinters.count(s.path) > 0;
        if (isPrinter && !std::regex_search(s.bare, filter))
            report(s, 0, "a printer that does not show its text through the filter");

        for (std::sregex_iterator m(s.bare.begin(), s.bare.end(), writer), end; m != end && !isPrinter; ++m) {
            const std::string fn = (*m)[3];
            const size_t open = static_cast<size_t>(m->position(0) + m->length(0) - 1);
            const std::vector<std::string> args = Arguments(s, open);
            if (args.empty()) continue;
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
                    report(s, open, fn + "() writes \"" + d + "\" to the terminal past the printers");
                    break;
                }
            }
        }
        for (std::sregex_iterator m(s.bare.begin(), s.bare.end(), stream), end; m != end && !isPrinter; ++m)
            report(s, static_cast<size_t>(m->position(0)), "std::" + (*m)[1].str() + " past the printers");

        if (!isPrinter && !kFilter.count(s.path)) {
            for (std::sregex_iterator m(s.bare.begin(), s.bare.end(), filter), end; m != end; ++m)
                report(s, static_cast<size_t>(m->position(0)),
                       (*m)[1].str() + " outside the printers (print the text through them instead)");
        }

        for (std::sregex_iterator m(s.bare.begin(), s.bare.end(), printer), end; m != end; ++m) {
            const size_t at = static_cast<size_t>(m->position(0));
            // Declarations and definitions: "int KorvexPrint(const char* format, ...)".
            const std::string before = s.bare.substr(at > 8 ? at - 8 : 0, at > 8 ? 8 : at);
            if (std::regex_search(before, std::regex(R"(\bint\s*$)"))) continue;
            const std::string fn = (*m)[2];
            const std::vector<std::string> args = Arguments(s, static_cast<size_t>(at + m->length(0) - 1));
            const size_t index = fn == "vaviz_msgf" ? 1 : 0;
            if (args.size() <= index) continue;
            if (!IsOurFormat(s, args[index]))
                report(s, at, fn + "() with the format \"" + args[index] + "\": print such text as a \"%s\" argument");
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
