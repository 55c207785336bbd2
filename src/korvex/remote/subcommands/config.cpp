// getconfig -f FILE saves the Kiv's whole configuration, group by group as
// the firmware formats it for files; config -f FILE [-c] [-p] has the
// firmware verify every section of a file, then applies them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    KorvexPrintNoNewline(apply ? "Configuring: [%s]" : "Verifying: [%s]", name);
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

void TrimBlanks(char* text)
{
    inifileTrimLeft(text);
    inifileTrimRight(text);
}

// A '#' line the variant reader brings back.
bool RevivedComment(const char* line)
{
    return Contains(line, "Index") || Contains(line, "cfgUserAdminPassword") || Contains(line, "cfgLdapBindPassword");
}

}  // namespace

uint32_t RemoteKorvexIniFileOpen(const char* path, IniFile** out)
{
    if (!out) return INI_ERR_OPEN;
    *out = nullptr;
    if (!path || strnlen(path, kMaxIniPath + 1) > kMaxIniPath) return INI_ERR_OPEN;
    // Only a regular file is read (a FIFO or device is refused at once).
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(OSOpenUserFileStream(path));
    if (!file) return INI_ERR_OPEN;
    Tree tree(inifileCreate());
    if (!tree) return INI_ERR_MEMORY;
    StrCopyBounded(tree->path, path);
    IniSection* current = nullptr;
    uint32_t lineNumber = 0;
    for (;;) {
        // A line of up to 255 characters and its line end.
        char line[INI_MAX_TEXT + 3] = {};
        if (!std::fgets(line, sizeof line, file.get())) {
            if (std::ferror(file.get())) return INI_ERR_OPEN;
            break;
        }
        ++lineNumber;
        size_t n = strnlen(line, sizeof line);
        bool ended = n > 0 && line[n - 1] == '\n';
        size_t textLength = n - (ended ? 1 : 0) - (n >= 2 && ended && line[n - 2] == '\r' ? 1 : 0);
        if (textLength > INI_MAX_TEXT || (!ended && n == sizeof line - 1 && !std::feof(file.get()))) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: line %u is too long\n", TRACE_FILE, __LINE__,
                            lineNumber);
            return INI_ERR_LINE_TOO_LONG;
        }
        inifileTrimLeft(line);
        if (line[0] == '#') {
            if (!RevivedComment(line)) continue;
            KivIniFileTrimLeft(line);
        }
        if (line[0] == ';') continue;
        if (char* crlf = std::strstr(line, "\r\n")) *crlf = '\0';
        if (char* lf = std::strchr(line, '\n')) *lf = '\0';
        if (char* semi = std::strchr(line, ';')) *semi = '\0';
        inifileStripChar(line, '\t');
        char* close = line[0] == '[' ? std::strchr(line, ']') : nullptr;
        if (close) {
            *close = '\0';
            char* name = line + 1;
            TrimBlanks(name);
            current = inifileAddNewSection(tree.get(), name);
            if (!current) return INI_ERR_MEMORY;
            current->lineNumber = lineNumber;
            continue;
        }
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        char* name = line;
        char* value = eq + 1;
        TrimBlanks(name);
        TrimBlanks(value);
        if (std::strcmp(value, kWriteOnly) == 0 || !current) continue;
        if (!inifileAppendKey(current, name, value, lineNumber)) return INI_ERR_MEMORY;
    }
    *out = tree.release();
    return INI_OK;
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
    for (const std::string& group : RemoteKorvexGroupNames(list.get())) {
        KorvexPrintNoNewline("[%s]", group.c_str());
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
        if (!save.Write(out.get(), std::strlen(out.get())) || !save.Write("\r\n", 2)) {
            KorvexError("Unable to write the KIV configuration to file %s", path);
            return 1;
        }
    }
    if (!save.Commit()) {
        KorvexError("Unable to write the KIV configuration to file %s", path);
        return 1;
    }
    if (status == 0) KorvexPrint("KIV configuration saved to file successfully");
    return status;
}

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
    // The password lines go on every way out once the file was named.
    struct RemovePasswords {
        const char* path;
        ~RemovePasswords()
        {
            if (path) KorvexConfigRemovePasswordsFromFile(path);
        }
    } removal{removePasswords->count > 0 ? path : nullptr};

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
    uint32_t read = UsesVariantReader(remoteEndpoint, version) ? RemoteKorvexIniFileOpen(in.Name(), &opened)
                                                               : inifileOpen(in.Name(), &opened);
    Tree tree(opened);
    if (read != INI_OK || !tree) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open specified file: %s\n", TRACE_FILE, __LINE__,
                        path);
        KorvexError("Unable to open file.");
        return 17;
    }
    if (!inifileGetSection(tree.get(), 0)) {
        KorvexError("The specified configuration file does not seem to contain valid data");
        return 17;
    }
    for (int apply = 0; apply <= 1; ++apply) {
        for (uint32_t i = 0; IniSection* section = inifileGetSection(tree.get(), i); ++i) {
            if (ConfigSection(*context, section, apply != 0) != 0) return 1;
        }
        if (!apply && check->count > 0) {
            KorvexPrint("KIV configuration file is valid");
            return 0;
        }
    }
    KorvexPrint("KIV configuration from file completed successfully");
    return 0;
}
