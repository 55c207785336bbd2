// getconfig -f FILE saves the Kiv's whole configuration, group by group as
// the firmware formats it for files; config -f FILE [-c] [-p] has the
// firmware verify every section of a file, then applies them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "argtable_scope.h"
#include "config.h"
#include "inifile.h"
#include "oslib.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {

// The group list is an exec output, which never exceeds 4,096 bytes.
constexpr uint32_t kGroupListSize = 4096;
constexpr const char* kWriteOnly = "******** (Write-Only)";
constexpr size_t kMaxIniPath = 256;

struct TreeCloser {
    void operator()(IniFile* f) const { inifileClose(f); }
};
using Tree = std::unique_ptr<IniFile, TreeCloser>;

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// One section as a multi-line command: verified (apply false) or applied.
int ConfigSection(XMLHTTP_CONTEXT* context, IniSection* section, bool apply)
{
    const char* name = inifileGetSectionName(section);
    std::string command = apply ? "korvex config -f -g " : "korvex config -f -c -g ";
    command += name;
    command += '\n';
    std::string keys;
    for (uint32_t i = 0; IniKey* key = inifileGetKey(section, i); ++i) {
        command += inifileGetKeyName(key);
        command += '=';
        command += inifileGetKeyValue(key);
        command += '\n';
        keys += keys.empty() ? "" : " ";
        keys += inifileGetKeyName(key);
    }
    // The values may hold passwords: only the names are traced.
    TraceLogMessage(TRACE_LEVEL_INFO, "INFO: %s [%d]: group %s, keys %s\n", TRACE_FILE, __LINE__, name, keys.c_str());
    KorvexPrintProgress(apply ? "Configuring: [%s]" : "Verifying: [%s]", name);
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    uint32_t code = 1;
    bool sent = out && RemoteKorvexSend(context, command.c_str(), out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code);
    explicit_bzero(command.data(), command.size());
    if (!sent) return 1;
    RemoteKorvexClearLine();
    if (code != 0) {
        RemoteKorvexReportCode(out.get(), code);
        return 1;
    }
    return 0;
}

// Which reader a Kiv's files take: the shared one or the variant.
bool UsesVariantReader(const char* endpoint, double version)
{
    const char* type = endpoint ? endpoint : "";
    if (StrEqual(type, "TAMB3") || StrEqual(type, "TAMB4") || StrEqual(type, "TAMB5")) return false;
    if (StrEqual(type, "Pelta")) return version >= 1.5;
    if (StrEqual(type, "Wuk") || StrEqual(type, "Pelta6M")) return version >= 3.0;
    return true;
}

// A '#' line the variant reader brings back.
bool RevivedComment(const char* line)
{
    return Contains(line, "Index") || Contains(line, "cfgUserAdminPassword") || Contains(line, "cfgLdapBindPassword");
}

// Group and object names travel as words of the firmware's command line:
// only letters, digits and '_' are sure to arrive as they stand.
bool PlainName(std::string_view name)
{
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

bool HasControl(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A key line loads back as the object with exactly the value shown: a
// plain name right before the '=', and a value that the reader neither
// cuts (';'), trims (blanks at either end, a leading '#') nor drops (the
// write-only placeholder).
bool KeyLoadsBack(std::string_view line)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view value = line.substr(equals + 1);
    return PlainName(line.substr(0, equals)) && value.find(';') == std::string_view::npos &&
           (value.empty() || (value.front() != ' ' && value.front() != '#' && value.back() != ' ')) &&
           value != kWriteOnly;
}

}  // namespace

bool RemoteKorvexSaveableLines(const std::string& group, std::string_view answer, std::string* kept,
                               uint32_t* leftOut)
{
    kept->clear();
    bool inSection = false;
    for (size_t pos = 0; pos < answer.size();) {
        size_t lf = answer.find('\n', pos);
        size_t end = lf == std::string_view::npos ? answer.size() : lf + 1;
        // The line as the Kiv ended it (CR LF, LF or nothing at the end).
        std::string_view whole = answer.substr(pos, end - pos);
        pos = end;
        std::string_view line = whole;
        if (line.ends_with("\r\n")) line.remove_suffix(2);
        else if (line.ends_with('\n')) line.remove_suffix(1);
        if (line.empty()) {
            if (inSection) kept->append(whole);
            continue;
        }
        if (line.front() == '[') {
            // Only the group's own sections (one per index of an indexed
            // group); anything else would load into another group.
            if (line.size() != group.size() + 2 || line.back() != ']' ||
                !SameName(line.substr(1, group.size()), group)) {
                kept->clear();
                return false;
            }
            inSection = true;
        } else if (!inSection) {
            kept->clear();
            return false;
        }
        // A '#' line the variant reader revives is a key line to it (a
        // password placeholder it drops); other comments are never read.
        std::string_view key = line;
        bool revived = line.front() == '#' && RevivedComment(std::string(line).c_str());
        if (revived) key = line.substr(std::min(line.size(), line.find_first_not_of("# ")));
        bool comment = !revived && (line.front() == '#' || line.front() == '[');
        std::string_view name = comment ? std::string_view() : key.substr(0, key.find('='));
        bool placeholder = revived && PlainName(name) && key.substr(name.size()) == std::string("=") + kWriteOnly;
        if (line.size() > INI_MAX_TEXT || HasControl(line) || (!comment && !placeholder && !KeyLoadsBack(key))) {
            ++*leftOut;
            RemoteKorvexClearLine();
            if (PlainName(name))
                KorvexError("The value of object %.*s in group %s cannot be saved unchanged; it is left out of the file.",
                            static_cast<int>(name.size()), name.data(), group.c_str());
            else
                KorvexError("A line of group %s cannot be saved unchanged; it is left out of the file.", group.c_str());
            continue;
        }
        kept->append(whole);
    }
    return true;
}

uint32_t RemoteKorvexIniFileOpen(const char* path, IniFile** out, uint32_t* failedLine)
{
    if (failedLine) *failedLine = 0;
    if (!out) return INI_ERR_OPEN;
    *out = nullptr;
    if (!path || strnlen(path, kMaxIniPath + 1) > kMaxIniPath) return INI_ERR_OPEN;
    // Only a regular file is read (a FIFO or device is refused at once).
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(OSOpenUserFileStream(path));
    if (!file) return INI_ERR_OPEN;
    static const IniReadRules kVariant{RevivedComment, kWriteOnly};
    return inifileRead(file.get(), path, &kVariant, out, failedLine);
}

int RemoteKorvexGetconfig(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (argc < 1 || !argv) return 2;
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, end);
    if (!StrEqual(argv[0], "getconfig") || !table.Built() || table.Parse(argc, argv) != 0 || file->count == 0)
        return REMOTE_KORVEX_NOT_MINE;
    if (!context) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    const char* path = file->sval[0];
    KorvexFileSave save;
    if (!save.Open(path)) {
        KorvexError("Unable to open file %s for writing", path);
        return 1;
    }
    auto list = TryMakeBuffer(kGroupListSize);
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!list || !out) {
        KorvexError("Failed to allocate memory");
        return 1;
    }
    uint32_t code = 1;
    if (!RemoteKorvexSend(*context, "korvex getconfig -h", list.get(), kGroupListSize, &code)) return 1;
    if (code != 0) {
        RemoteKorvexReportCode(list.get(), code);
        return 1;
    }
    int status = 0;
    uint32_t leftOut = 0;
    std::string kept;
    for (const std::string& group : RemoteKorvexGroupNames(list.get())) {
        if (!PlainName(group)) {
            // Not a name the command line or the file could carry.
            KorvexError("A group name of the KIV cannot be saved unchanged; it is left out of the file.");
            status = 1;
            continue;
        }
        KorvexPrintProgress("[%s]", group.c_str());
        std::string command = "korvex getconfig -f config -g " + group;
        code = 1;
        if (!RemoteKorvexSend(*context, command.c_str(), out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code)) {
            RemoteKorvexClearLine();
            return 1;
        }
        RemoteKorvexClearLine();
        if (code != 0) {
            RemoteKorvexReportCode(out.get(), code);
            return 1;
        }
        if (Contains(out.get(), "ERROR:")) {
            // A group this Kiv does not offer stays out without a word;
            // any other refusal is named, and the save then fails.
            if (!Contains(out.get(), "not supported")) {
                KorvexError("The configuration of group %s could not be read; it is left out of the file.",
                            group.c_str());
                status = 1;
            }
            continue;
        }
        if (!RemoteKorvexSaveableLines(group, out.get(), &kept, &leftOut)) {
            KorvexError("The configuration of group %s holds lines outside its own sections; it is left out of the "
                        "file.",
                        group.c_str());
            status = 1;
            continue;
        }
        if (!save.Write(kept.data(), kept.size()) || !save.Write("\r\n", 2)) {
            KorvexError("Unable to write the KIV configuration to file %s", path);
            return 1;
        }
    }
    if (leftOut > 0) status = 1;
    if (!save.Commit()) {
        KorvexError("Unable to write the KIV configuration to file %s", path);
        return 1;
    }
    if (status == 0) KorvexPrint("KIV configuration saved to file successfully");
    return status;
}

namespace {

// The load of the file named `path`: its exit code.
int ConfigFromFile(XMLHTTP_CONTEXT** context, const char* path, bool checkOnly)
{
    // Opened once, before anything is sent: a FIFO or device is refused here,
    // and the reader reads this open file through its descriptor's name.
    OSUserFile in(path);
    if (!in.Opened()) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open specified file: %s\n", TRACE_FILE, __LINE__,
                        path);
        KorvexError("Unable to open file.");
        return 17;
    }
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!out) {
        KorvexError("Failed to allocate memory");
        return 1;
    }
    uint32_t code = 1;
    if (!RemoteKorvexSend(*context, "korvex getconfig -g peltainfo", out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code))
        return 1;
    if (code != 0) {
        RemoteKorvexReportCode(out.get(), code);
        return 1;
    }
    const double version = RemoteKorvexParseVersion(out.get());
    IniFile* opened = nullptr;
    uint32_t failedLine = 0;
    uint32_t read = UsesVariantReader(remoteEndpoint, version)
                        ? RemoteKorvexIniFileOpen(in.Name(), &opened, &failedLine)
                        : inifileOpen(in.Name(), &opened, &failedLine);
    Tree tree(opened);
    if (read != INI_OK || !tree) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open specified file: %s\n", TRACE_FILE, __LINE__,
                        path);
        if (const char* why = inifileRefusalText(read); why && failedLine > 0)
            KorvexError("Line %u of file %s %s; the file was not loaded.", failedLine, path, why);
        else if (read == INI_ERR_NO_SECTION)
            KorvexError("The specified configuration file does not seem to contain valid data");
        else
            KorvexError("Unable to open file.");
        return 17;
    }
    // Every name reaches the Kiv as one word of its command line, or the
    // file is refused before anything of it is sent.
    for (uint32_t i = 0; IniSection* section = inifileGetSection(tree.get(), i); ++i) {
        if (!PlainName(inifileGetSectionName(section))) {
            KorvexError("Line %d of file %s does not name a valid group; the file was not loaded.",
                        inifileGetSectionLineNumber(section), path);
            return 17;
        }
        for (uint32_t k = 0; IniKey* key = inifileGetKey(section, k); ++k) {
            if (!PlainName(inifileGetKeyName(key))) {
                KorvexError("Line %d of file %s does not name a valid object; the file was not loaded.",
                            inifileGetKeyLineNumber(key), path);
                return 17;
            }
        }
    }
    for (int apply = 0; apply <= 1; ++apply) {
        for (uint32_t i = 0; IniSection* section = inifileGetSection(tree.get(), i); ++i) {
            if (ConfigSection(*context, section, apply != 0) != 0) return 1;
        }
        if (!apply && checkOnly) {
            KorvexPrint("KIV configuration file is valid");
            return 0;
        }
    }
    KorvexPrint("KIV configuration from file completed successfully");
    return 0;
}

}  // namespace

int RemoteKorvexConfig(XMLHTTP_CONTEXT** context, int argc, char** argv)
{
    if (argc < 1 || !argv) return 2;
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_lit* removePasswords = arg_lit0("p", nullptr, nullptr);
    arg_lit* check = arg_lit0("c", nullptr, nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, removePasswords, check, end);
    if (!StrEqual(argv[0], "config") || !table.Built() || table.Parse(argc, argv) != 0 || file->count == 0)
        return REMOTE_KORVEX_NOT_MINE;
    if (!context) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    const char* path = file->sval[0];
    int status = ConfigFromFile(context, path, check->count > 0);
    // The password lines go on every way out once the file was named; lines
    // left in the file fail the command.
    if (removePasswords->count > 0) {
        uint32_t removed = KorvexConfigRemovePasswordsFromFile(path);
        if (status == 0) status = static_cast<int>(removed);
    }
    return status;
}
