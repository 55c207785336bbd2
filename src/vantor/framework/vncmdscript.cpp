// The run of a Vantor tool: one command line, or a script of command lines.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vncmdfile.h"
#include "vncmdint.hpp"

namespace {

constexpr size_t kMaxScriptLine = 255;

// Splits the way the classic Windows run-time splits a command line.
std::vector<std::string> CmdScriptSplitArgs(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string word;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                size_t run = 0;
                while (i + run < n && line[i + run] == '\\') ++run;
                if (i + run < n && line[i + run] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2) {
                        word += '"';
                        i += run + 1;
                    } else {
                        i += run;  // the quote opens or closes a stretch
                    }
                } else {
                    word.append(run, '\\');
                    i += run;
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    quoted = false;
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            word += c;
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// One line of a script text from pos on, without its line end. tooLong: the
// line holds more than kMaxScriptLine characters (the rest is dropped).
bool ReadScriptLine(std::string_view text, size_t& pos, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(pos, end - pos);
    pos = end + 1;
    line.assign(whole.substr(0, kMaxScriptLine + 1));
    tooLong = whole.size() > kMaxScriptLine + 1;
    if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxScriptLine) tooLong = true;
    return true;
}

// A decimal number as the C library reads one: leading digits after an
// optional sign; no number gives 0, an out-of-range one the nearest limit.
s32 DecimalOrZero(const char* text) {
    std::string_view t(text);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // One sign only: a second one would be taken by from_chars.
    if (t.empty() || t.front() < '0' || t.front() > '9') return 0;
    long long v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc::invalid_argument) return 0;
    if (r.ec == std::errc::result_out_of_range || v > INT_MAX) return negative ? INT_MIN : INT_MAX;
    return static_cast<s32>(negative ? -v : v);
}

s32 VNCmdScriptFile(VNCmdControl* pCtl, std::string_view script, s32 maxErrors) {
    s32 status = VNCMD_STATUS_FAILURE;
    s32 failures = 0;
    u32 lineNumber = 0;
    std::string line;
    bool tooLong = false;
    size_t pos = 0;
    while (ReadScriptLine(script, pos, line, tooLong)) {
        ++lineNumber;
        // Ctrl-C ends the script once the running line has finished.
        if (VNCmdIsModuleExiting()) break;
        bool ran = false;
        if (tooLong) {
            VNCmdOutf(pCtl, "Error! script line %u is longer than %zu characters\n", lineNumber, kMaxScriptLine);
            status = SM_STATUS_BAD_PARAMETER;
            ran = true;
        } else {
            const char* text = line.c_str();
            while (*text == ' ' || *text == '\t') ++text;
            if (*text == '\0' || *text == ';' || *text == '#') continue;
            s32 argc = 0;
            astring** argv = nullptr;
            const s32 split = CmdScriptParseLine(pCtl->pProgramName, text, &argc, &argv);
            if (split != SM_STATUS_SUCCESS) {
                VNCmdPrintHelp(pCtl);
                return split;
            }
            status = ModuleRunCmdLine(pCtl, argc, argv);
            SMFreeMem(argv);
            ran = true;
        }
        if (ran && status != SM_STATUS_SUCCESS) ++failures;
        if (ran && maxErrors != 0 && failures >= maxErrors) break;
    }
    return status;
}

}  // namespace

s32 VNCmdScriptRead(int fd, std::string& text) {
    text.clear();
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<u64>(st.st_size) > VNCMD_MAX_SCRIPT_SIZE)
        return VNCMD_STATUS_FAILURE;
    char buf[8192];
    while (true) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return VNCMD_STATUS_FAILURE;
        if (got == 0) return SM_STATUS_SUCCESS;
        // A file that grows past the bound while it is read is no script.
        if (text.size() + static_cast<size_t>(got) > VNCMD_MAX_SCRIPT_SIZE) return VNCMD_STATUS_FAILURE;
        text.append(buf, static_cast<size_t>(got));
    }
}

s32 CmdScriptParseLine(const astring* pProgName, const astring* pLine, s32* pArgc, astring*** pppArgv) {
    if (pLine == nullptr || pArgc == nullptr || pppArgv == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::vector<std::string> words = CmdScriptSplitArgs(pLine);
    words.insert(words.begin(), pProgName != nullptr ? pProgName : "");
    size_t bytes = (words.size() + 1) * sizeof(astring*);
    for (const auto& w : words) bytes += w.size() + 1;
    auto* block = static_cast<astring**>(SMAllocMem(bytes));
    if (block == nullptr) return SM_STATUS_NO_MEMORY;
    char* text = reinterpret_cast<char*>(block + words.size() + 1);
    for (size_t i = 0; i < words.size(); ++i) {
        block[i] = text;
        std::memcpy(text, words[i].c_str(), words[i].size() + 1);
        text += words[i].size() + 1;
    }
    block[words.size()] = nullptr;
    *pArgc = static_cast<s32>(words.size());
    *pppArgv = block;
    return SM_STATUS_SUCCESS;
}

s32 ModuleRunCmdLine(VNCmdControl* pCtl, s32 argc, astring** argv) {
    s32 status = VNCmdControlAttach(pCtl, argc, argv);
    if (status != SM_STATUS_SUCCESS) {
        VNCmdPrintHelp(pCtl);
        VNCmdControlDetach(pCtl);
        return status;
    }
    if (pCtl->command[0] != '\0' || (pCtl->flags & VNCMD_FLAG_LIST_CMDS)) {
        status = VNCmdSendCmd(pCtl, pCtl->numParams, pCtl->ppParams);
        if (status == SM_STATUS_BAD_PARAMETER) {
            pCtl->flags |= VNCMD_FLAG_HELP;
            VNCmdPrintHelpHeaderUsage(pCtl);
            // Once more, for the command's own help; an unknown command has none.
            if (vncmd::FindCommand(pCtl->command) != nullptr) VNCmdSendCmd(pCtl, pCtl->numParams, pCtl->ppParams);
        } else if (status != SM_STATUS_SUCCESS) {
            VNCmdPrintParamErrMssg(pCtl);
        }
    }
    VNCmdControlDetach(pCtl);
    return status;
}

s32 ModuleMain(s32 argc, astring** argv) {
    if (!VNCmdModuleAttach()) return VNCMD_STATUS_FAILURE;
    VNCmdControl control{};
    control.pProgramName = (argc > 0 && argv != nullptr) ? argv[0] : nullptr;

    s32 scriptAt = -1;
    for (s32 i = 1; argc >= 3 && i <= argc - 2; ++i) {
        if (strcasecmp(argv[i], "-script") == 0) {
            scriptAt = i;
            break;
        }
    }
    if (scriptAt < 0) {
        const s32 status = ModuleRunCmdLine(&control, argc, argv);
        VNCmdModuleDetach();
        return status;
    }
    // Opened once, without waiting (a FIFO or a device never blocks here),
    // and read whole through that descriptor: only a regular file of at
    // most 1 MiB is a script. What stopped the run is said: no line ran.
    std::string script;
    std::string reason;
    {
        const vncmdfile::UserFile file = vncmdfile::Open(argv[scriptAt + 1], vncmdfile::Use::Read);
        if (!file.Opened()) reason = file.Reason();
        else if (VNCmdScriptRead(file.Fd(), script) != SM_STATUS_SUCCESS)
            reason = "not readable as a script of at most 1 MiB";
    }
    if (!reason.empty()) {
        const std::string line = std::string("Error! script ") + argv[scriptAt + 1] + ": " + reason + "\n";
        VNCmdWriteStream(stderr, line.data(), line.size());
        VNCmdModuleDetach();
        return VNCMD_STATUS_FAILURE;
    }
    s32 maxErrors = 0;
    if (scriptAt + 3 < argc && strcasecmp(argv[scriptAt + 2], "-maxerrors") == 0)
        maxErrors = DecimalOrZero(argv[scriptAt + 3]);
    const s32 status = VNCmdScriptFile(&control, script, maxErrors);
    VNCmdModuleDetach();
    return status;
}

int VNCmdExitStatus(s32 status) {
    const int low = static_cast<int>(static_cast<u32>(status) & 0xFFu);
    // A run whose output could not be written all is no success.
    if (status == 0 && VNCmdIsOutputLost()) return 1;
    return (status != 0 && low == 0) ? 1 : low;
}
