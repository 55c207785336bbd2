// Configuration files: getconfig -f saves one INI section per group slot
// with the group display's lines; config -f validates every object of a
// file, then sets them section by section; -p removes the password lines
// afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "configflags.h"
#include "configtables.h"
#include "inifile.h"
#include "oslib.h"
#include "output.h"
#include "power.h"
#include "setcheck.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

constexpr const char* kWriteOnlyValue = "******** (Write-Only)";
constexpr uint32_t kKeySleepMs = 50;
constexpr size_t kMaxConfigPath = 1024;
// The longest line the reader takes, its line end not counted.
constexpr size_t kMaxLine = INI_MAX_TEXT;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file created beside another by mkstemp (mode 0600, never through a
// link); removed again unless it was renamed into place.
struct TempFile {
    std::string path;
    int fd = -1;
    bool keep = false;
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (fd >= 0) {
            close(fd);
        }
        if (!keep && !path.empty()) {
            unlink(path.c_str());
        }
    }

    bool Create(const char* beside)
    {
        std::string pattern = std::string(beside) + "_korvexXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = mkstemp(name.data());
        if (fd < 0) {
            return false;
        }
        path = name.data();
        return fchmod(fd, 0600) == 0;
    }

    // Syncs and closes the file, then puts it in the place of target.
    bool Replace(const char* target)
    {
        bool done = fsync(fd) == 0;
        done = close(fd) == 0 && done;
        fd = -1;
        if (!done || rename(path.c_str(), target) != 0) {
            return false;
        }
        keep = true;
        SyncDirectoryOf(target);
        return true;
    }

    static void SyncDirectoryOf(const char* target)
    {
        std::string dir(target);
        size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
        int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
    }
};

bool WriteAll(int fd, std::string_view text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A save may replace only a regular file, never a link, a directory or a
// device; a path that does not exist yet is created.
bool SaveTargetUsable(const char* path)
{
    struct stat info {};
    if (lstat(path, &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

bool GroupIs(const char* group, const char* name)
{
    return StrEqual(group, name) != 0;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

void ShowProgress(const char* format, const char* group, const char* name)
{
    if (!KorvexProgressShown()) {
        return;
    }
    char text[2 * INI_TEXT_SIZE + 32];
    if (StrFormatBounded(text, sizeof text, format, group, name)) {
        KorvexClearProgressLine();
        KorvexPrintProgress("%s", text);
    }
}

// One line of a configuration file as the reader sees it.
enum class LineKind { Skip, Section, Key };
struct ConfigLine {
    LineKind kind = LineKind::Skip;
    char name[INI_TEXT_SIZE] = {};
    char value[INI_TEXT_SIZE] = {};
};

// Parses one line (no line end, at most kMaxLine characters): leading
// blanks and '#' go, a ';' starts a comment, TABs are removed, then a
// "[name]" is a section and a "name=value" a key, both trimmed.
ConfigLine ParseConfigLine(std::string_view raw)
{
    ConfigLine parsed;
    char line[INI_TEXT_SIZE];
    if (raw.size() > kMaxLine || !StrCopyBounded(line, raw)) {
        return parsed;
    }
    KivIniFileTrimLeft(line);
    if (line[0] == ';') {
        return parsed;
    }
    if (char* at = strchr(line, ';'); at != nullptr) {
        *at = '\0';
    }
    inifileStripChar(line, '\t');
    char* close = line[0] == '[' ? strchr(line, ']') : nullptr;
    if (close != nullptr) {
        *close = '\0';
        char* name = line + 1;
        KivIniFileTrimLeft(name);
        inifileTrimRight(name);
        StrCopyBounded(parsed.name, name);
        parsed.kind = LineKind::Section;
        return parsed;
    }
    char* equals = strchr(line, '=');
    if (equals == nullptr) {
        return parsed;
    }
    *equals = '\0';
    char* name = line;
    char* value = equals + 1;
    KivIniFileTrimLeft(name);
    inifileTrimRight(name);
    KivIniFileTrimLeft(value);
    inifileTrimRight(value);
    StrCopyBounded(parsed.name, name);
    StrCopyBounded(parsed.value, value);
    parsed.kind = LineKind::Key;
    return parsed;
}

// Objects of the save in progress whose values the file cannot carry.
uint32_t g_unsaveable = 0;

// The line loads back as the object with exactly the value shown. Lines of
// read-only objects and write-only placeholders ("# ...") are never set
// from a file; they only have to stay one line the reader takes.
bool LineLoadsBack(std::string_view line, const char* object)
{
    if (line.size() > kMaxLine) {
        return false;
    }
    for (unsigned char c : line) {
        if (IsControl(c)) {
            return false;
        }
    }
    if (line.substr(0, 2) == "# ") {
        return true;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    std::string_view value = line.substr(equals + 1);
    ConfigLine parsed = ParseConfigLine(line);
    return parsed.kind == LineKind::Key && strcmp(parsed.name, object) == 0 && value == parsed.value &&
           value != kWriteOnlyValue;
}

// The slot the save in progress displays.
uint16_t g_savingSlot = 0;

// A value line the object's own check takes, as the load would run it (at
// the slot, a file being loaded), this side's part of it: a value the Kiv
// holds but its object refuses could not be loaded back.
bool ValueLoadsBack(KorvexExecutionContext* context, const char* group, const char* object, std::string_view line)
{
    if (line.substr(0, 2) == "# ") {
        return true;   // never set from a file
    }
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    size_t equals = line.find('=');
    if (row == nullptr || entry == nullptr || equals == std::string_view::npos || context->clientInterface == nullptr ||
        context->clientInterface->validateProperty == nullptr) {
        return true;
    }
    const bool indexed = KorvexConfigGroupIndexed(*entry) && g_savingSlot != 0;
    char path[KORVEX_CFG_PATH_SIZE];
    if (!KorvexConfigObjectPath(path, sizeof path, row->className, indexed ? entry->indexProperty : nullptr,
                                indexed ? g_savingSlot : 0)) {
        return true;
    }
    std::string value(line.substr(equals + 1));
    const uint8_t loading = file_flag;
    file_flag = 1;
    CIM_STATUS status = CIM_OK;
    {
        // The firmware is not asked about every value it holds.
        SyscoreCheckLocalOnly localOnly;
        status = context->clientInterface->validateProperty(path, row->property, value.c_str());
    }
    file_flag = loading;
    return status != CIM_INVALID_PARAMETER;
}

// The slot's lines as the group display writes them, collected in memory.
struct SlotText {
    char* data = nullptr;
    size_t size = 0;
    ~SlotText() { std::free(data); }
};

}  // namespace

void KorvexConfigClearLine()
{
    KorvexClearProgressLine();
}

void KorvexConfigSaveLine(KorvexExecutionContext* context, const char* group, const char* object,
                          const std::string& line)
{
    if (context == nullptr || context->scratchStream == nullptr) {
        return;
    }
    if (!LineLoadsBack(line, object) || !ValueLoadsBack(context, group, object, line)) {
        // Written as it stands, the value would come back altered or add
        // lines of its own: it stays out of the file and the save fails.
        ++g_unsaveable;
        KorvexConfigClearLine();
        KorvexError("The value of object %s in group %s cannot be saved unchanged; it is left out of the file.",
                    object, group);
        return;
    }
    std::fprintf(context->scratchStream, "%s\n", line.c_str());
}

int KorvexGetconfigToFile(KorvexExecutionContext* context, const char* path, const char* groupFilter)
{
    if (context == nullptr || path == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // The Kiv's name and firmware version decide a few groups; a failed
    // read leaves them empty.
    char kivName[255];
    char firmware[255];
    KorvexConfigReadProperty(context, "OEM_QARN_KIV", "OEM_QARN_KIV", "Name", sizeof kivName, kivName);
    KorvexConfigReadProperty(context, "OEM_QARN_KIV", "OEM_QARN_KIV", "FirmwareVersion", sizeof firmware, firmware);
    bool pelta = strcmp(kivName, "Pelta") == 0;
    bool pelta0210 = pelta && strcmp(firmware, "02.10") == 0;

    // The configuration goes to a file beside the target, which replaces
    // the target only once the whole walk has succeeded: a failed save
    // leaves the earlier file as it was.
    // A FIFO or device is written where it is, only while a reader holds it.
    KorvexFileSave save;
    if (!save.Open(path)) {
        KorvexError("Unable to open file %s for writing", path);
        file_flag_getconfig = 0;
        return KORVEX_FAILURE;
    }

    g_unsaveable = 0;
    int status = KORVEX_SUCCESS;
    bool written = true;
    const char* last = nullptr;
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable;
         row->group != nullptr && status == KORVEX_SUCCESS && written; ++row) {
        const char* group = row->group;
        if (last != nullptr && strcmp(group, last) == 0) {
            continue;
        }
        const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
        if (entry == nullptr || KorvexConfigGroupHidden(entry->supportMask)) {
            continue;
        }
        if (pelta0210 && (GroupIs(group, "cfgLDAP") || GroupIs(group, "cfgLdapRoleGroup") ||
                          GroupIs(group, "cfgSensorRedundancy"))) {
            continue;
        }
        if (strlen(group) >= 64) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Buffer too small\n", TRACE_FILE, __LINE__);
            status = KORVEX_FAILURE;
            break;
        }
        bool indexed = KorvexConfigGroupIndexed(*entry) && entry->maxIndex != 0;
        // The slots the group display takes (the walk to the table's
        // maximum would stop at the display's refusal of the slots above).
        uint16_t maxIndex = KorvexConfigIndexLimit(*entry);
        if (GroupIs(group, "cfgIpmiPef") && pelta) {
            maxIndex = 9;
            indexed = true;
        }
        last = group;
        for (uint32_t i = indexed ? 1 : 0; i <= maxIndex; ++i) {
            uint16_t slot = static_cast<uint16_t>(i);
            if (groupFilter != nullptr && StrEqualNoCase(groupFilter, group) == 0) {
                continue;
            }
            if (context->interfaceId == KORVEX_INTERFACE_LOCAL) {
                if (!KorvexConfigGroupSupported(context, entry->supportMask)) {
                    continue;
                }
                ShowProgress("[%s]%s", group, "");
            }
            file_flag_getconfig = 1;
            char value[256];
            char slotPath[KORVEX_CFG_PATH_SIZE];
            if (GroupIs(group, "cfgNorbalPartition")) {
                KorvexConfigObjectPath(slotPath, sizeof slotPath, "OEM_QARN_NorbalPartition", "NorbalPartitionIndex",
                                       slot);
                if (KorvexConfigReadProperty(context, slotPath, "OEM_QARN_NorbalPartition", "NorbalPartitionSize",
                                             sizeof value, value) == KORVEX_ALREADY_REPORTED) {
                    continue;
                }
            } else if (GroupIs(group, "cfgNorbalSD")) {
                if (KorvexConfigReadProperty(context, "OEM_QARN_NorbalSD", "OEM_QARN_NorbalSD", "NorbalSDSize",
                                             sizeof value, value) == KORVEX_ALREADY_REPORTED) {
                    continue;
                }
            } else if (GroupIs(group, "cfgUserAdmin")) {
                // An unused slot (empty name) and a slot whose read failed
                // stay out of the file.
                KorvexConfigObjectPath(slotPath, sizeof slotPath, "OEM_QARN_User", "UserID", slot);
                if (KorvexConfigReadProperty(context, slotPath, "OEM_QARN_User", "UserName", sizeof value, value) !=
                        CIM_OK ||
                    value[0] == '\0') {
                    continue;
                }
            } else if (GroupIs(group, "cfgServerPowerSupply")) {
                // A supply the Kiv does not report (its record cannot be
                // read) stays out of the file; its slot holds only readings.
                KorvexConfigObjectPath(slotPath, sizeof slotPath, "OEM_QARN_PowerSupply", "PowerSupplyIndex", slot);
                if (KorvexConfigReadProperty(context, slotPath, "OEM_QARN_PowerSupply", "PowerSupplyStatus",
                                             sizeof value, value) != CIM_OK) {
                    continue;
                }
            }
            if (!GroupIs(group, "cfgNorbalSD") && !GroupIs(group, "cfgUserAdmin") &&
                KorvexGetConfigIsEmptyGroup(context, group, slot) == 1) {
                continue;
            }
            // The display writes to memory first: a slot that shows no line
            // (its objects are not available here) gets no section, which
            // could not be loaded back, and a slot whose display failed is
            // never written.
            SlotText text;
            std::FILE* slotStream = open_memstream(&text.data, &text.size);
            if (slotStream == nullptr) {
                status = KORVEX_NO_MEMORY;
                break;
            }
            context->scratchStream = slotStream;
            g_savingSlot = slot;
            int slotStatus = KorvexGetConfigDisplayGroup(context, group, slot, false);
            g_savingSlot = 0;
            context->scratchStream = nullptr;
            bool collected = std::fclose(slotStream) == 0;
            // A slot none of whose objects this Kiv offers is left out.
            status = slotStatus == KORVEX_NOT_SUPPORTED ? KORVEX_SUCCESS : slotStatus;
            if (status != KORVEX_SUCCESS) {
                break;
            }
            if (!collected) {
                status = KORVEX_NO_MEMORY;
                break;
            }
            if (text.size > 0) {
                std::string section(1, '[');
                section.append(group).append("]\n");
                section.append(text.data, text.size);
                section += "\n";
                written = save.Write(section.data(), section.size());
            }
            if (!written) {
                break;
            }
        }
    }
    file_flag_getconfig = 0;
    if (status != KORVEX_SUCCESS) {
        KorvexConfigClearLine();
        return status;   // the display said why; the earlier file stays
    }
    if (!written || !save.Commit()) {
        KorvexConfigClearLine();
        KorvexError("Unable to write the KIV configuration to file %s", path);
        return KORVEX_FAILURE;
    }
    KorvexConfigClearLine();
    if (g_unsaveable != 0) {
        KorvexError("The KIV configuration was saved to file %s without the objects named above.", path);
        return KORVEX_FAILURE;
    }
    KorvexPrint("KIV configuration saved to file successfully");
    return KORVEX_SUCCESS;
}

void KivIniFileTrimLeft(char* text)
{
    if (text == nullptr) {
        return;
    }
    size_t skip = strspn(text, " #");
    if (skip > 0) {
        memmove(text, text + skip, strlen(text + skip) + 1);
    }
}

namespace {

struct TreeCloser {
    void operator()(IniFile* file) const { inifileClose(file); }
};
using Tree = std::unique_ptr<IniFile, TreeCloser>;

// ReadWholeLine's answer at the end of the file.
constexpr uint32_t kEndOfFile = 0xFFFFFFFFu;

// Reads one whole line without its line end (LF, or CR LF) into line.
// INI_OK with a line, kEndOfFile, else the refusal: INI_ERR_LINE_TOO_LONG
// for a line over kMaxLine characters or one holding a control character
// (a NUL, a lone CR ...), INI_ERR_READ.
uint32_t ReadWholeLine(std::FILE* in, std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        int c = std::getc(in);
        if (c == EOF) {
            if (std::ferror(in)) {
                return INI_ERR_READ;
            }
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() > kMaxLine) {
            return INI_ERR_LINE_TOO_LONG;   // refused before it grows further
        }
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        return kEndOfFile;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > kMaxLine) {
        return INI_ERR_LINE_TOO_LONG;
    }
    for (unsigned char c : line) {
        if (IsControl(c) && c != '\t') {
            return INI_ERR_LINE_TOO_LONG;
        }
    }
    return INI_OK;
}

// What the reader refused, for its message.
struct ReadFailure {
    uint32_t lineNumber = 0;
    bool controlCharacter = false;
};



// The configuration file reader: the whole tree, or nothing. A path that is
// not a regular file, a read error, a line the reader cannot take whole and
// an exhausted memory each refuse the file.
uint32_t ReadConfigFile(const char* path, IniFile** out, ReadFailure* failure)
{
    *out = nullptr;
    if (path == nullptr || strnlen(path, INI_TEXT_SIZE) >= INI_TEXT_SIZE) {
        return INI_ERR_OPEN;
    }
    // Only a regular file is read (a FIFO or device is refused at once).
    File in(OSOpenUserFileStream(path));
    if (in == nullptr) {
        return INI_ERR_OPEN;
    }
    Tree tree(inifileCreate());
    if (tree == nullptr) {
        return INI_ERR_MEMORY;
    }
    StrCopyBounded(tree->path, path);

    KorvexIniTreeBuilder builder(tree.get());
    std::string raw;
    uint32_t lineNumber = 0;
    for (;;) {
        uint32_t read = ReadWholeLine(in.get(), raw);
        if (read == kEndOfFile) {
            break;
        }
        ++lineNumber;
        if (lineNumber == 1 && read == INI_OK) {
            KorvexIniSkipByteOrderMark(raw);
        }
        if (read != INI_OK) {
            if (failure != nullptr) {
                failure->lineNumber = lineNumber;
                failure->controlCharacter = read == INI_ERR_LINE_TOO_LONG && raw.size() <= kMaxLine;
            }
            return read;
        }
        ConfigLine line = ParseConfigLine(raw);
        if (line.kind == LineKind::Section) {
            if (!builder.AddSection(line.name, lineNumber)) {
                return INI_ERR_MEMORY;
            }
            continue;
        }
        if (line.kind == LineKind::Skip && KorvexIniStrayLine(raw)) {
            if (failure != nullptr) {
                failure->lineNumber = lineNumber;
            }
            return KORVEX_INI_ERR_STRAY_LINE;
        }
        if (line.kind != LineKind::Key) {
            continue;
        }
        if (builder.current == nullptr) {
            if (!KorvexIniPlainKeyLine(raw)) {
                continue;   // a note ahead of the first section
            }
            if (failure != nullptr) {
                failure->lineNumber = lineNumber;
            }
            return KORVEX_INI_ERR_OUTSIDE_SECTION;
        }
        if (strcmp(line.value, kWriteOnlyValue) == 0) {
            continue;
        }
        if (!builder.AddKey(line.name, line.value, lineNumber)) {
            return INI_ERR_MEMORY;
        }
    }
    if (tree->sectionCount == 0) {
        return KORVEX_INI_ERR_NO_SECTION;
    }
    *out = tree.release();
    return INI_OK;
}

}  // namespace

KorvexIniTreeBuilder::KorvexIniTreeBuilder(IniFile* file) : tree(file), nextSection(&file->firstSection)
{
    while (*nextSection != nullptr) {
        nextSection = &(*nextSection)->next;
    }
}

// The records are the INI layer's own kind of allocation, so that
// inifileClose releases them.
bool KorvexIniTreeBuilder::AddSection(const char* name, uint32_t lineNumber)
{
    IniSection* section = nullptr;
    try {
        section = std::make_unique<IniSection>().release();
    } catch (const std::bad_alloc&) {
        return false;
    }
    section->magic = INISECTION_MAGIC;
    StrCopyBounded(section->name, name);
    section->lineNumber = lineNumber;
    *nextSection = section;
    nextSection = &section->next;
    ++tree->sectionCount;
    current = section;
    nextKey = &section->firstKey;
    return true;
}

bool KorvexIniTreeBuilder::AddKey(const char* name, const char* value, uint32_t lineNumber)
{
    if (current == nullptr) {
        return false;
    }
    IniKey* key = nullptr;
    try {
        key = std::make_unique<IniKey>().release();
    } catch (const std::bad_alloc&) {
        return false;
    }
    key->magic = INIKEY_MAGIC;
    StrCopyBounded(key->name, name);
    StrCopyBounded(key->value, value);
    key->lineNumber = lineNumber;
    *nextKey = key;
    nextKey = &key->next;
    ++current->keyCount;
    return true;
}

bool KorvexIniStrayLine(std::string_view raw)
{
    size_t first = raw.find_first_not_of(" \t");
    return first != std::string_view::npos && raw[first] != '#' && raw[first] != ';';
}

bool KorvexIniPlainKeyLine(std::string_view raw)
{
    size_t first = raw.find_first_not_of(" \t");
    return first != std::string_view::npos && raw[first] != '#';
}

void KorvexIniSkipByteOrderMark(std::string& firstLine)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(firstLine).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        firstLine.erase(0, kByteOrderMark.size());
    }
}

uint32_t KorvexIniFileOpen(const char* path, IniFile** out)
{
    if (out == nullptr) {
        return INI_ERR_OPEN;
    }
    return ReadConfigFile(path, out, nullptr);
}

namespace {

// The section's keys in the order they are applied: a guarding switch the
// section turns off comes before the objects it guards, one it turns on
// after them; the rest keep their order.
std::vector<IniKey*> SectionOrder(const char* group, IniSection* section)
{
    std::vector<IniKey*> first, middle, last;
    for (IniKey* key = section->firstKey; key != nullptr; key = key->next) {
        int where = KorvexConfigSwitchOrder(group, inifileGetKeyName(key), inifileGetKeyValue(key));
        (where < 0 ? first : where > 0 ? last : middle).push_back(key);
    }
    first.insert(first.end(), middle.begin(), middle.end());
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// The leading number of a reading such as "500 AC W | 1708 Btu/hr".
bool ReadWatts(KorvexExecutionContext* context, const char* object, uint16_t* watts)
{
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping("cfgServerPower", object);
    char text[256];
    if (row == nullptr ||
        KorvexConfigReadProperty(context, row->className, row->className, row->property, sizeof text, text) != CIM_OK) {
        return false;
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || value > 65535) {
        return false;
    }
    *watts = static_cast<uint16_t>(value);
    return true;
}

// The cap's three forms in a section: only the forms that differ from the
// present cap are applied, and the first of them alone when they name one
// cap; forms that name different caps refuse the section.
int JudgeCapForms(KorvexExecutionContext* context, const char* group, uint16_t index, const std::vector<IniKey*>& keys,
                  std::vector<bool>& skip)
{
    if (StrEqualNoCase(group, "cfgServerPower") == 0) {
        return KORVEX_SUCCESS;
    }
    std::vector<bool> unchanged(keys.size(), false);
    for (size_t k = 0; k < keys.size(); ++k) {
        unchanged[k] = KorvexConfigValueUnchanged(context, group, inifileGetKeyName(keys[k]), index,
                                                  inifileGetKeyValue(keys[k]));
    }
    static const char* const kForms[] = {"cfgServerPowerCapWatts", "cfgServerPowerCapBtuhr",
                                         "cfgServerPowerCapPercent"};
    const char* given[3] = {};
    std::vector<size_t> changed;
    for (size_t k = 0; k < keys.size(); ++k) {
        for (size_t f = 0; f < 3; ++f) {
            if (StrEqualNoCase(inifileGetKeyName(keys[k]), kForms[f]) == 0) {
                continue;
            }
            if (unchanged[k]) {
                skip[k] = true;   // this form shows the present cap
            } else {
                given[f] = inifileGetKeyValue(keys[k]);
                changed.push_back(k);
            }
        }
    }
    if (changed.size() < 2) {
        return KORVEX_SUCCESS;
    }
    uint16_t max = 0, min = 0;
    bool range = ReadWatts(context, "cfgServerMaxPowerCapacity", &max) &&
                 ReadWatts(context, "cfgServerMinPowerCapacity", &min);
    if (!range || !PowerCapFormsAgree(given[0], given[1], given[2], max, min)) {
        std::string names;
        for (size_t f = 0; f < 3; ++f) {
            if (given[f] != nullptr) {
                names += (names.empty() ? "" : ", ") + std::string(kForms[f]);
            }
        }
        KorvexConfigClearLine();
        KorvexError("The objects %s of group %s give different power caps; the file was not loaded.",
                    names.c_str(), group);
        return KORVEX_INVALID_OBJECT;
    }
    for (size_t i = 1; i < changed.size(); ++i) {
        skip[changed[i]] = true;   // the same cap: sent once
    }
    return KORVEX_SUCCESS;
}

}  // namespace

int KorvexConfigSection(KorvexExecutionContext* context, IniSection* section, uint32_t validate)
{
    struct ClearFlag {
        ~ClearFlag() { file_flag = 0; }
    } clearFlag;
    if (context == nullptr || section == nullptr) {
        return KORVEX_SYNTAX_ERROR;
    }
    const char* group = inifileGetSectionName(section);
    if (group == nullptr || group[0] == '\0') {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    uint16_t index = 0;
    if (const char* keyProperty = KorvexGetConfigGetKeyName(group); keyProperty != nullptr) {
        const char* indexObject = KorvexObjTableGetObjectNameFromPropertyName(group, keyProperty);
        if (indexObject == nullptr) {
            TRACE_ASSERT_FAILED();
        }
        const char* key = nullptr;
        if (indexObject != nullptr) {
            IniKey* indexKey = inifileGetKeyByName(section, indexObject);
            key = indexKey != nullptr ? inifileGetKeyValue(indexKey) : nullptr;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Object = %s\n", TRACE_FILE, __LINE__, indexObject);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value = %s\n", TRACE_FILE, __LINE__,
                            key != nullptr ? key : "");
        }
        if (key != nullptr && StrEqualNoCase(group, "cfgUserAdmin") != 0 && strcmp(key, "1") == 0) {
            return KORVEX_SUCCESS;   // the Kiv's own user is never loaded
        }
        if (key == nullptr) {
            KorvexConfigClearLine();
            KorvexPrint("Object %s in %s group must be specified. Line: [%d]", keyProperty, group,
                        inifileGetSectionLineNumber(section));
            return KORVEX_FAILURE;
        }
        index = KorvexConfigGetIndex(context, group, indexObject, key);
        if (index == KORVEX_CFG_NO_FREE_INDEX) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: No indexes available for new entry\n", TRACE_FILE,
                            __LINE__);
            return KORVEX_NO_FREE_INDEX;
        }
        if (index == 0) {
            TRACE_ASSERT_FAILED();
            return KORVEX_SUCCESS;
        }
    }
    bool local = context->interfaceId == KORVEX_INTERFACE_LOCAL;
    std::vector<IniKey*> keys = SectionOrder(group, section);
    // The cap's forms are judged together against the cap before the
    // section: sent once, or not at all.
    std::vector<bool> skip(keys.size(), false);
    if (int status = JudgeCapForms(context, group, index, keys, skip); status != KORVEX_SUCCESS) {
        return status;
    }
    struct SectionScope {
        explicit SectionScope(IniSection* s) { KorvexConfigSetFileSection(s); }
        ~SectionScope() { KorvexConfigSetFileSection(nullptr); }
    } scope(section);
    for (size_t k = 0; k < keys.size(); ++k) {
        IniKey* key = keys[k];
        const char* name = inifileGetKeyName(key);
        const char* value = inifileGetKeyValue(key);
        if (local && !(validate == 1 && index != 0 && StrEqual(name, "cfgUserDomainIndex") != 0)) {
            ShowProgress(validate == 1 ? "Validating: [%s] %s" : "Configuring: [%s] %s", group, name);
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Group %s, index %u, object %s\n", TRACE_FILE, __LINE__,
                        group, index, name);
        if (skip[k] || StrEqualNoCase(name, "cfgSSADRoleGroupIndex") != 0) {
            continue;
        }
        // A line that holds what the Kiv holds now sends nothing and cannot
        // fail the load (its value may be one the object no longer takes).
        // Nor is it checked: the object's check may read the Kiv (a user's
        // password test, the other services' ports) for a value it holds.
        if (KorvexConfigValueUnchanged(context, group, name, index, value)) {
            continue;
        }
        int status = KorvexConfigSetObjectValue(context, group, name, index, value, validate);
        switch (status) {
        case KORVEX_SUCCESS:
            break;
        case KORVEX_INSUFFICIENT_PRIVILEGES:
        case KORVEX_REFUSED_BY_SETTINGS:
        case KORVEX_DUPLICATE_VALUE:
            // The load goes on; its end reports the refusal.
            KorvexConfigNoteRefusal(status);
            break;
        case KORVEX_INVALID_OBJECT: {
            KorvexConfigClearLine();
            const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, name);
            bool secret = KorvexConfigNameIsSecret(name) || (row != nullptr && KorvexConfigIsSecret(context, *row));
            KorvexError("Invalid value in config file. \nGroup: %s, Object: %s, Value: \"%s\", Line [%d]", group,
                        name, secret ? "********" : value, inifileGetKeyLineNumber(key));
            if (validate == 1) {
                return KORVEX_INVALID_OBJECT;
            }
            KorvexConfigNoteRefusal(status);
            break;
        }
        case KORVEX_FAILURE:
            KorvexConfigClearLine();
            KorvexError("Failed to set the object value. \nPossible reason may be that Local Configuration "
                        "using KORVEX is disabled.");
            if (validate == 1) {
                return KORVEX_FAILURE;
            }
            KorvexConfigNoteRefusal(status);
            break;
        default:
            KorvexConfigClearLine();
            KorvexError("Failed to configure object. Group: %s, Object = %s", group, name);
            if (validate == 1) {
                return KORVEX_FAILURE;
            }
            // A refused setter does not stop the load: the rest of the file
            // is applied and its end reports the refusal.
            KorvexConfigNoteRefusal(status == KORVEX_ALREADY_REPORTED ? KORVEX_FAILURE : status);
            break;
        }
        OSSleep(kKeySleepMs);
    }
    return KORVEX_SUCCESS;
}

namespace {

// One pass over the sections: 0, or the status that ended it.
int RunPass(KorvexExecutionContext* context, IniFile* tree, uint32_t validate)
{
    for (IniSection* section = tree->firstSection; section != nullptr; section = section->next) {
        file_flag = 1;
        int status = KorvexConfigSection(context, section, validate);
        if (status == KORVEX_NO_FREE_INDEX) {
            KorvexConfigClearLine();
            KorvexError("No indexes are available to configure additional groups.");
            KorvexConfigClearLine();
            return status;
        }
        if (status != KORVEX_SUCCESS) {
            KorvexConfigClearLine();
            return status;
        }
    }
    return KORVEX_SUCCESS;
}

// The end of a pass in which objects were refused.
int ReportRefusal(int refusal)
{
    KorvexConfigClearLine();
    KorvexError("One or more objects in the configuration file could not be configured.");
    return refusal;
}

}  // namespace

int KorvexConfigFromFile(KorvexExecutionContext* context, const char* path, uint32_t flags)
{
    if (context == nullptr || path == nullptr) {
        return KORVEX_SYNTAX_ERROR;
    }
    int status;
    {
        IniFile* opened = nullptr;
        ReadFailure failure;
        uint32_t read = ReadConfigFile(path, &opened, &failure);
        if (read == INI_ERR_LINE_TOO_LONG) {
            // Nothing of the file is applied.
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Refused line %u of file: %s\n", TRACE_FILE,
                            __LINE__, failure.lineNumber, path);
            if (failure.controlCharacter) {
                KorvexError("Line %u of file %s holds a control character; the file was not loaded.",
                            failure.lineNumber, path);
            } else {
                KorvexError("Line %u of file %s is longer than %u characters; the file was not loaded.",
                            failure.lineNumber, path, static_cast<unsigned>(kMaxLine));
            }
            status = KORVEX_BAD_CONFIG_FILE;
        } else if (read == KORVEX_INI_ERR_STRAY_LINE || read == KORVEX_INI_ERR_OUTSIDE_SECTION) {
            KorvexError(read == KORVEX_INI_ERR_STRAY_LINE
                            ? "Line %u of file %s is not a section, an object or a comment; the file was not loaded."
                            : "Line %u of file %s sets an object outside any section; the file was not loaded.",
                        failure.lineNumber, path);
            status = KORVEX_BAD_CONFIG_FILE;
        } else if (read == KORVEX_INI_ERR_NO_SECTION) {
            KorvexError("File %s holds no section; the file was not loaded.", path);
            status = KORVEX_BAD_CONFIG_FILE;
        } else if (read != INI_OK || opened == nullptr) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open specified file: %s\n", TRACE_FILE,
                            __LINE__, path);
            KorvexError("Unable to open file.");
            status = KORVEX_BAD_CONFIG_FILE;
        } else {
            Tree tree(opened);
            context->scratchFileMode = 1;
            KorvexConfigTakeRefusal();
            status = RunPass(context, tree.get(), 1);
            int refusal = KorvexConfigTakeRefusal();
            if (status == KORVEX_SUCCESS && (flags & KORVEX_CONFIG_FLAG_C)) {
                if (refusal != 0) {
                    status = ReportRefusal(refusal);
                } else {
                    KorvexConfigClearLine();
                    KorvexPrint("KIV configuration file is valid");
                }
            } else if (status == KORVEX_SUCCESS) {
                status = RunPass(context, tree.get(), 0);
                refusal = refusal != 0 ? refusal : KorvexConfigTakeRefusal();
                KorvexConfigTakeRefusal();
                if (status == KORVEX_SUCCESS && refusal != 0) {
                    status = ReportRefusal(refusal);
                } else if (status == KORVEX_SUCCESS) {
                    KorvexConfigClearLine();
                    KorvexPrint("KIV configuration from file completed successfully");
                }
            }
        }
    }
    if (flags & KORVEX_CONFIG_FLAG_P) {
        // Password lines left in a file the user asked to clean are a failure.
        uint32_t removed = KorvexConfigRemovePasswordsFromFile(path);
        if (status == KORVEX_SUCCESS) {
            status = static_cast<int>(removed);
        }
    }
    return status;
}

namespace {

// The line names a password or key object before its '=' (commented out
// or not); its value and any note never count.
bool LineSetsSecret(std::string_view line)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    std::string_view name = line.substr(0, equals);
    size_t first = name.find_first_not_of(" \t#;");
    if (first == std::string_view::npos) {
        return false;
    }
    name = name.substr(first);
    name = name.substr(0, name.find_last_not_of(" \t\r") + 1);
    return KorvexConfigNameIsSecret(name);
}

}  // namespace

uint32_t KorvexConfigRemovePasswordsFromFile(const char* path)
{
    if (path == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // Every way the lines stay in the file is said, naming the user's file.
    auto notRemoved = [path](const char* why) {
        KorvexConfigClearLine();
        KorvexError("The password lines of %s were not removed: %s.", path, why);
        return KORVEX_BAD_CONFIG_FILE;
    };
    if (strnlen(path, kMaxConfigPath + 1) > kMaxConfigPath) {
        return notRemoved("the file name is too long");
    }
    struct stat named {};
    if (lstat(path, &named) != 0) {
        if (errno == ENOENT) {
            return KORVEX_BAD_CONFIG_FILE;   // the load has said it could not open the file
        }
        return notRemoved("the file cannot be read");
    }
    if (S_ISLNK(named.st_mode)) {
        // Rewritten files are never written through a link.
        return notRemoved("it is a symbolic link, which is not written through");
    }
    int in = OSOpenUserFile(path, O_NOFOLLOW);
    if (in < 0) {
        return notRemoved("the file cannot be read");
    }
    std::string content;
    bool readOk = true;
    while (readOk) {
        char buffer[4096];
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            readOk = false;
        } else if (n == 0) {
            break;
        } else {
            content.append(buffer, static_cast<size_t>(n));
        }
    }
    close(in);
    if (!readOk) {
        return notRemoved("the file cannot be read");
    }

    // Whole lines, line ends included, so that no part of a long line stays.
    std::string kept;
    bool dropped = false;
    uint32_t lineNumber = 0;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string_view line = std::string_view(content).substr(at, end - at);
        ++lineNumber;
        if (LineSetsSecret(line)) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Line %u marked for removal\n", TRACE_FILE, __LINE__,
                            lineNumber);
            dropped = true;
        } else {
            kept += line;
        }
        at = end;
    }
    if (!dropped) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: No password lines were found that need to be removed\n",
                        TRACE_FILE, __LINE__);
        return KORVEX_SUCCESS;
    }

    // The copy is written beside the file and replaces it only once whole.
    TempFile temp;
    if (!temp.Create(path) || !WriteAll(temp.fd, kept) || !temp.Replace(path)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Rewriting %s failed: %s\n", TRACE_FILE, __LINE__, path,
                        strerror(errno));
        return notRemoved("unable to open config file for writing");
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: All password lines removed successfully\n", TRACE_FILE,
                    __LINE__);
    return KORVEX_SUCCESS;
}

// ---- files written whole from data of the Kiv ----------------------------------

struct KorvexFileSave::Impl {
    TempFile temp;
    std::string target;
    int inPlace = -1;   // descriptor of a device or FIFO written in place
};

KorvexFileSave::KorvexFileSave() : impl_(std::make_unique<Impl>()) {}

KorvexFileSave::~KorvexFileSave()
{
    if (impl_->inPlace >= 0) {
        close(impl_->inPlace);
    }
}

namespace {

// Streams rather than files: written where they are, never replaced.
bool IsStreamNode(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// The standard links to a descriptor of this process.
bool IsDescriptorLink(const char* path)
{
    return strncmp(path, "/dev/", 5) == 0 || strncmp(path, "/proc/self/fd/", 14) == 0;
}

}  // namespace

bool KorvexFileSave::Open(const char* path)
{
    if (path == nullptr || path[0] == '\0' || strnlen(path, kMaxConfigPath + 1) > kMaxConfigPath ||
        impl_->inPlace >= 0 || impl_->temp.fd >= 0) {
        return false;
    }
    struct stat info {};
    if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        struct stat target {};
        bool stream = IsStreamNode(info.st_mode) ||
                      (S_ISLNK(info.st_mode) && IsDescriptorLink(path) && stat(path, &target) == 0 &&
                       IsStreamNode(target.st_mode));
        if (!stream) {
            return false;
        }
        // Written only while a reader holds it: a FIFO without one is refused.
        impl_->inPlace = OSOpenStreamTarget(path, S_ISLNK(info.st_mode) ? 0 : O_NOFOLLOW);
        return impl_->inPlace >= 0;
    }
    if (!SaveTargetUsable(path) || !impl_->temp.Create(path)) {
        return false;
    }
    impl_->target = path;
    return true;
}

bool KorvexFileSave::Write(const char* data, size_t size)
{
    int fd = impl_->inPlace >= 0 ? impl_->inPlace : impl_->temp.fd;
    return fd >= 0 && (size == 0 || (data != nullptr && WriteAll(fd, std::string_view(data, size))));
}

bool KorvexFileSave::Commit()
{
    if (impl_->inPlace >= 0) {
        bool done = close(impl_->inPlace) == 0;
        impl_->inPlace = -1;
        return done;
    }
    return impl_->temp.fd >= 0 && impl_->temp.Replace(impl_->target.c_str());
}
