// config through the middleware: one object as a command line, or a whole
// configuration file section by section (verified first, then set).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "argtable_scope.h"
#include "config.h"
#include "configtables.h"
#include "inifile.h"
#include "kcspt.h"
#include "oslib.h"
#include "output.h"
#include "strlib.h"
#include "tracelog.h"

using namespace kcspt;

namespace {

// The section text of KcsPtConfigSection: about one section of a file.
constexpr size_t kSectionSize = 4100;
// The longest configuration file the reader takes.
constexpr size_t kMaxFile = 4u << 20;
constexpr const char* kWriteOnlyValue = "******** (Write-Only)";

struct TreeCloser {
    void operator()(IniFile* file) const { inifileClose(file); }
};
using Tree = std::unique_ptr<IniFile, TreeCloser>;

bool Control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The lines of a commented key that are read all the same.
bool KeptComment(const char* line)
{
    return strstr(line, "Index") != nullptr || strstr(line, "cfgUserAdminPassword") != nullptr ||
           strstr(line, "cfgLdapBindPassword") != nullptr;
}

enum class Kind { kSkip, kSection, kKey };

// One line without its line end (at most INI_MAX_TEXT characters): a
// "[name]" section or a "name=value" key, both trimmed; a ';' starts a
// comment, TABs go, a '#' line only counts when it names an index or one
// of the two passwords.
Kind ParseLine(std::string_view raw, char (&name)[INI_TEXT_SIZE], char (&value)[INI_TEXT_SIZE])
{
    char line[INI_TEXT_SIZE];
    if (!StrCopyBounded(line, raw)) return Kind::kSkip;
    KcsPtinifileTrimLeft(line);
    if (line[0] == '#') {
        if (!KeptComment(line)) return Kind::kSkip;
        const size_t skip = strspn(line, " #");
        memmove(line, line + skip, strlen(line + skip) + 1);
    }
    if (line[0] == ';') return Kind::kSkip;
    if (char* at = strchr(line, ';'); at != nullptr) *at = '\0';
    inifileStripChar(line, '\t');
    if (line[0] == '[') {
        char* close = strchr(line, ']');
        if (close == nullptr) return Kind::kSkip;
        *close = '\0';
        char* text = line + 1;
        KcsPtinifileTrimLeft(text);
        inifileTrimRight(text);
        StrCopyBounded(name, text);
        return Kind::kSection;
    }
    char* equals = strchr(line, '=');
    if (equals == nullptr) return Kind::kSkip;
    *equals = '\0';
    char* text = equals + 1;
    KcsPtinifileTrimLeft(line);
    inifileTrimRight(line);
    KcsPtinifileTrimLeft(text);
    inifileTrimRight(text);
    StrCopyBounded(name, line);
    StrCopyBounded(value, text);
    return Kind::kKey;
}

// The file's whole content, refused when it is not a regular file or too
// big to be a configuration file.
bool ReadWhole(const char* path, std::string& content)
{
    int fd = OSOpenUserFile(path);
    if (fd < 0) return false;
    bool ok = true;
    while (ok) {
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        content.append(buffer, static_cast<size_t>(n));
        ok = content.size() <= kMaxFile;
    }
    close(fd);
    return ok;
}

// The object's own check, as config -o runs it locally: a value it
// refuses is never sent to be stored. Objects this side does not know are
// the firmware's to judge.
bool LocallyRefused(KorvexExecutionContext* context, const char* group, const char* object, const char* value)
{
    const KorvexConfigMappingEntry* row =
        group != nullptr && object != nullptr ? KorvexConfigFindMapping(group, object) : nullptr;
    return row != nullptr && context != nullptr && context->clientInterface != nullptr &&
           context->clientInterface->validateProperty != nullptr &&
           context->clientInterface->validateProperty(row->className, row->property, value) == CIM_INVALID_PARAMETER;
}

// Ends the progress line of a section.
void ClearProgress() { KorvexClearProgressLine(); }

// The line the reader refused last, for its message.
uint32_t g_refusedLine = 0;

}  // namespace

void KcsPtinifileTrimLeft(char* text)
{
    if (text == nullptr) return;
    const size_t skip = strspn(text, " ");
    if (skip > 0) memmove(text, text + skip, strlen(text + skip) + 1);
}

uint32_t KcsPtIniReadText(std::string_view content, IniFile** out)
{
    *out = nullptr;
    Tree tree(inifileCreate());
    if (tree == nullptr) return INI_ERR_MEMORY;
    KorvexIniTreeBuilder builder(tree.get());
    uint32_t lineNumber = 0;
    std::string first;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        std::string_view line = content.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? content.size() : end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            first.assign(line);
            KorvexIniSkipByteOrderMark(first);
            line = first;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line the reader cannot take whole refuses the file.
        if (line.size() > INI_MAX_TEXT) return INI_ERR_LINE_TOO_LONG;
        for (unsigned char c : line) {
            if (Control(c) && c != '\t') return INI_ERR_LINE_TOO_LONG;
        }
        char name[INI_TEXT_SIZE] = {}, value[INI_TEXT_SIZE] = {};
        switch (ParseLine(line, name, value)) {
        case Kind::kSection:
            if (!builder.AddSection(name, lineNumber)) return INI_ERR_MEMORY;
            break;
        case Kind::kKey:
            // Nothing of an object line ahead of the first section could be
            // applied: the file is refused.
            if (builder.current == nullptr) {
                if (!KorvexIniPlainKeyLine(line)) break;
                g_refusedLine = lineNumber;
                return KORVEX_INI_ERR_OUTSIDE_SECTION;
            }
            if (strcmp(value, kWriteOnlyValue) == 0) break;
            if (!builder.AddKey(name, value, lineNumber)) return INI_ERR_MEMORY;
            break;
        case Kind::kSkip:
            if (KorvexIniStrayLine(line)) {
                g_refusedLine = lineNumber;
                return KORVEX_INI_ERR_STRAY_LINE;
            }
            break;
        }
    }
    *out = tree.release();
    return INI_OK;
}

uint32_t KcsPtIniFileOpen(const char* path, IniFile** out)
{
    if (out == nullptr) return INI_ERR_OPEN;
    *out = nullptr;
    std::string content;
    try {
        if (path == nullptr || !ReadWhole(path, content)) return INI_ERR_OPEN;
    } catch (const std::bad_alloc&) {
        return INI_ERR_MEMORY;
    }
    uint32_t status = KcsPtIniReadText(content, out);
    // A file the reader cannot take whole is one it cannot open; a line it
    // cannot apply is named.
    return status == INI_ERR_LINE_TOO_LONG ? INI_ERR_OPEN : status;
}

int KcsPtConfigSection(KorvexExecutionContext* context, IniSection* section, int pass)
{
    if (section == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    const char* group = inifileGetSectionName(section);
    if (group == nullptr || !PlainName(group)) {
        KorvexError("Invalid group name specified in the configuration file: [%s]", group != nullptr ? group : "");
        return KORVEX_SYNTAX_ERROR;
    }
    Command command;
    if (pass == 0) {
        command.Word("config -f -c -g");
    } else {
        command.Word("config -f -g");
    }
    command.Name(group);
    for (IniKey* key = section->firstKey; key != nullptr; key = key->next) {
        const char* name = inifileGetKeyName(key);
        const char* value = inifileGetKeyValue(key);
        if (name == nullptr || value == nullptr || command.Entry(name, value).Refused()) {
            KorvexError("The value of object %s in group [%s] cannot be sent to the KIV.", name != nullptr ? name : "",
                        group);
            return KORVEX_SYNTAX_ERROR;
        }
        if (LocallyRefused(context, group, name, value)) {
            KorvexError("Invalid value in config file. \nGroup: %s, Object: %s, Value: \"%s\", Line [%d]", group, name,
                        KorvexConfigNameIsSecret(name) ? "********" : value, inifileGetKeyLineNumber(key));
            return KORVEX_INVALID_OBJECT;
        }
    }
    command.LineEnd();
    if (command.text().size() >= kSectionSize) {
        return TooLong();
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    KorvexPrintProgress(pass == 0 ? "Verifying: [%s]" : "Configuring: [%s]", group);
    const uint32_t status = Send(command, reply);
    ClearProgress();
    if (status != 0) {
        return ReportStatus(status);
    }
    if (reply.HasError()) {
        // The firmware refused objects of the section.
        KorvexPrint("%s", reply.text());
        return KORVEX_FAILURE;
    }
    return KORVEX_SUCCESS;
}

namespace {

// Every section through one pass; the first failure is the pass's result.
// Both passes look at every section: a section the firmware refuses does
// not keep the rest of the file from being set.
int RunPass(KorvexExecutionContext* context, IniFile* tree, int pass)
{
    int result = KORVEX_SUCCESS;
    for (IniSection* section = tree->firstSection; section != nullptr; section = section->next) {
        int status = KcsPtConfigSection(context, section, pass);
        if (status != KORVEX_SUCCESS && result == KORVEX_SUCCESS) result = status;
    }
    return result;
}

int FromFile(KorvexExecutionContext* context, const char* path, bool checkOnly)
{
    IniFile* opened = nullptr;
    const uint32_t read = KcsPtIniFileOpen(path, &opened);
    if (read == KORVEX_INI_ERR_STRAY_LINE || read == KORVEX_INI_ERR_OUTSIDE_SECTION) {
        KorvexError(read == KORVEX_INI_ERR_STRAY_LINE
                        ? "Line %u of file %s is not a section, an object or a comment; the file was not loaded."
                        : "Line %u of file %s sets an object outside any section; the file was not loaded.",
                    g_refusedLine, path);
        return KORVEX_BAD_CONFIG_FILE;
    }
    if (read != INI_OK || opened == nullptr) {
        KorvexError("Unable to open file %s \n", path);
        return KORVEX_FAILURE;
    }
    Tree tree(opened);
    if (tree->firstSection == nullptr) {
        KorvexError("The specified configuration file does not seem to contain valid data");
        return KORVEX_FAILURE;
    }
    if (int status = RunPass(context, tree.get(), 0); status != KORVEX_SUCCESS) {
        KorvexError("Error parsing the KIV configuration file");
        return status;
    }
    if (checkOnly) {
        KorvexPrint("KIV configuration file is valid");
        return KORVEX_SUCCESS;
    }
    int status = RunPass(context, tree.get(), 1);
    if (status == KORVEX_SUCCESS) {
        KorvexPrint("KIV configuration from file completed successfully");
    } else {
        KorvexError("One or more objects in the configuration file could not be configured.");
    }
    return status;
}

}  // namespace

int KcsPtConfig(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* file = arg_str0("f", nullptr, "<file>", nullptr);
    arg_lit* removePasswords = arg_lit0("p", nullptr, nullptr);
    arg_lit* check = arg_lit0("c", nullptr, nullptr);
    arg_str* group = arg_str0("g", nullptr, "<group>", nullptr);
    arg_str* object = arg_str0("o", nullptr, "<object>", nullptr);
    arg_str* index = arg_str0("i", nullptr, "<index>", nullptr);
    arg_str* value = arg_str0(nullptr, nullptr, "value", nullptr);
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, removePasswords, check, group, object, index, value, end);
    if (argv == nullptr || argc < 1) {
        TRACE_ASSERT_FAILED();
        return Refuse(kSyntax);
    }
    if (!table.Built()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    const bool negative = KorvexConfigTakeNegativeSign(argc, argv);
    if (table.Parse(argc, argv) != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Parsing Error\n", TRACE_FILE, __LINE__);
        return Refuse(kSyntax);
    }

    if (file->count > 0) {
        int status = FromFile(context, file->sval[0], check->count > 0);
        if (removePasswords->count > 0) {
            // Password lines left in the file fail the command.
            uint32_t removed = KorvexConfigRemovePasswordsFromFile(file->sval[0]);
            if (status == KORVEX_SUCCESS) {
                status = static_cast<int>(removed);
            }
        }
        return status;
    }

    std::string text = value->count > 0 ? value->sval[0] : "";
    if (negative && value->count > 0 && text.compare(0, 1, "-") != 0) {
        if (text.size() > 254) {
            return Refuse(kSyntax);
        }
        text = "-" + text;
    }
    Command command;
    command.Word("config");
    // A check only verifies: the firmware must be told so.
    if (check->count > 0) command.Word("-c");
    for (const auto& [option, given] : {std::pair{Fixed("-g"), group}, std::pair{Fixed("-i"), index},
                                        std::pair{Fixed("-o"), object}}) {
        if (given->count == 0) continue;
        if (command.Word(option).Name(given->sval[0]).Refused()) return Refuse(kSyntax);
    }
    if (value->count > 0) {
        if (!PlainWord(text)) return Refuse(kSyntax);
        if (group->count > 0 && object->count > 0 && LocallyRefused(context, group->sval[0], object->sval[0], text.c_str())) {
            KorvexError("The specified object value is not valid.");
            return check->count > 0 ? KORVEX_INVALID_OBJECT : KORVEX_SYNTAX_ERROR;
        }
        command.Value(text);
    }
    if (!command.Fits()) {
        return TooLong();
    }
    Reply reply;
    if (!reply.Allocate()) {
        return Refuse(kNoMemory, KORVEX_FAILURE);
    }
    if (uint32_t status = Send(command, reply); status != 0) {
        return ReportStatus(status);
    }
    KorvexPrint("%s", reply.text());
    return reply.HasError() ? KORVEX_FAILURE : KORVEX_SUCCESS;
}
