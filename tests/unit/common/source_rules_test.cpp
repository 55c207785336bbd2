// Rules of the source tree that one helper each must keep: every write to
// standard output or error of korvex goes through OSStdWrite (stdwrite.cpp),
// every terminal echo switch through OSPromptInput (prompt.cpp), every
// clearing line (and every progress line of the remote front end) through
// the progress printers of output.cpp, which write on a terminal only (on
// the older Kivs' path through vaviz_progress and OSStdWriteProgress), and
// the Vantor tools write the standard streams only through VNCmdWriteStream
// (vncmdout.cpp). A new place that bypasses its helper fails here with its
// file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "proc.hpp"

namespace {

namespace fs = std::filesystem;

// The code of a line without its comment and with string literals emptied,
// so that texts and comments never match.
std::string Code(const std::string& line)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') { quoted = false; out += c; }
            continue;
        }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        if (c == '\'' && i + 2 < line.size()) {   // a character literal
            const size_t end = line.find('\'', i + (line[i + 1] == '\\' ? 3 : 2));
            if (end == std::string::npos) break;
            out += "' '";
            i = end;
            continue;
        }
        if (c == '"') quoted = true;
        out += c;
    }
    return out;
}

struct Rule {
    const char* what;
    std::vector<const char*> trees;   // below src/
    std::vector<const char*> exempt;  // files (below src/) that are the helper
    std::regex pattern;
    bool onRawLine = false;           // match the line with its literals
};

std::vector<std::string> Violations(const Rule& rule)
{
    std::vector<std::string> found;
    const fs::path src = testsupport::SourcePath("src");
    for (const char* tree : rule.trees) {
        for (const auto& entry : fs::recursive_directory_iterator(src / tree)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
            const std::string rel = fs::relative(entry.path(), src).string();
            bool exempt = false;
            for (const char* e : rule.exempt) exempt = exempt || rel == e;
            if (exempt) continue;
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                const std::string text = rule.onRawLine ? line : Code(line);
                if (std::regex_search(text, rule.pattern))
                    found.push_back(rel + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return found;
}

const std::regex kStdioToStd(
    R"((^|[^a-z_])(printf|puts|putchar|vprintf)\s*\()"
    R"(|\b(fputs|fputc|putc|fwrite|fprintf|vfprintf)\s*\(.*\b(stdout|stderr)\b)"
    R"(|std::(cout|cerr|clog)\b)"
    R"(|\bwrite\s*\(\s*(STDOUT_FILENO|STDERR_FILENO|1|2)\s*,)");

}  // namespace

TEST(SourceRules, KorvexWritesTheStandardStreamsOnlyThroughOSStdWrite)
{
    const Rule rule{"standard stream", {"korvex", "common"}, {"common/stdwrite.cpp"}, kStdioToStd};
    const auto found = Violations(rule);
    EXPECT_TRUE(found.empty()) << "write through OSStdWrite or the Korvex printers:\n"
                               << testing::PrintToString(found);
}

TEST(SourceRules, TerminalEchoIsSwitchedOnlyByThePromptInput)
{
    // getch (oslib.cpp) reads one key of a pager, never a secret.
    const Rule rule{"echo", {"korvex", "common"}, {"common/prompt.cpp", "common/oslib.cpp"},
                    std::regex(R"(\bECHO(NL)?\b)")};
    const auto found = Violations(rule);
    EXPECT_TRUE(found.empty()) << "read a password or PIN through OSPromptInput:\n" << testing::PrintToString(found);
}

TEST(SourceRules, ProgressAndClearingLinesGoThroughTheProgressPrinters)
{
    // The clearing line written out, or any text without line end other
    // than the prompts and a page of the Kiv's log.
    // The local firmware update's status display keeps its own (its last
    // state line is the closing message).
    const Rule clear{"clearing line",
                     {"korvex"},
                     {"korvex/local/output.cpp", "korvex/local/subcommands/fwupdate.cpp"},
                     std::regex(R"(%77s|77, ' '|\\r {77}\\r)"),
                     true};
    const Rule noNewline{
        "progress",
        {"korvex/remote"},
        {},
        std::regex(R"(KorvexPrintNoNewline\((?!"UserName: "|"Password: "|"\[more\]"|"%s", reply\.get\(\)\)))"),
        true};
    // The older Kivs' path: its progress and wipes go through vaviz_progress
    // (the command set) or OSStdWriteProgress (the access library). A "\r"
    // in a line that is no line end (the pager's own "[more]" wipes aside),
    // a text ending in "...", and any other write to standard output outside
    // the printers, the prompts and the trace.
    const Rule legacyWipe{
        "older Kivs' progress",
        {"korvex/legacy"},
        {},
        std::regex(R"(vaviz_msgf?\(\s*VAVIZ_MSG_\w+\s*,\s*"(?!\\r {7}"\)|\\r"\))(?:[^"\\]|\\.)*?\\r(?!\\n))"
                   R"(|vaviz_msgf?\(\s*VAVIZ_MSG_\w+\s*,.*\.\.\.")"),
        true};
    const Rule legacyRaw{
        "older Kivs' standard output",
        {"korvex/legacy"},
        {"korvex/legacy/vavizshim.cpp", "korvex/legacy/oscommon.cpp"},
        std::regex(R"(\bOSStd(Write|Printf)\s*\(\s*STDOUT_FILENO\s*,(?!\s*"username: "\)|\s*"\\n"\)))"),
        true};
    auto found = Violations(clear);
    for (const Rule* rule : {&noNewline, &legacyWipe, &legacyRaw})
        for (auto& v : Violations(*rule)) found.push_back(v);
    EXPECT_TRUE(found.empty()) << "use KorvexPrintProgress or KorvexClearProgressLine (vaviz_progress or "
                                  "OSStdWriteProgress on the older Kivs' path):\n"
                               << testing::PrintToString(found);
}

TEST(SourceRules, VantorToolsWriteTheStandardStreamsOnlyThroughTheFramework)
{
    const Rule rule{"standard stream", {"vantor"}, {"vantor/framework/vncmdout.cpp"},
                    std::regex(R"(\b(fputs|fputc|putc|fwrite|fprintf|vfprintf)\s*\(.*\b(stdout|stderr)\b)"
                               R"(|(^|[^a-z_])(printf|puts|putchar)\s*\(|std::(cout|cerr)\b)")};
    const auto found = Violations(rule);
    EXPECT_TRUE(found.empty()) << "write through VNCmdWriteStream or the VNCmd printers:\n"
                               << testing::PrintToString(found);
}
