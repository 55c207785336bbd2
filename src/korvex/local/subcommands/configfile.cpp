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
#include <vector>

#include "config.h"
#include "configflags.h"
#include "configtables.h"
#include "inifile.h"
#include "oslib.h"
#include "output.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

constexpr const char* kWriteOnlyValue = "******** (Write-Only)";
constexpr uint32_t kKeySleepMs = 50;
constexpr size_t kMaxConfigPath = 1024;
// A line holds a name and a value of at most 255 characters each, with
// the blanks, tabs and comment marks around them.
constexpr size_t kMaxConfigLine = 4096;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The saved file: created (or truncated) mode 0600, never through a
// symlink.
File CreateSettingsFile(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    if (fchmod(fd, 0600) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
    }
    return File(stream);
}

// The slot's lines as the group display writes them, collected in memory.
struct SlotText {
    char* data = nullptr;
    size_t size = 0;
    ~SlotText() { std::free(data); }
};

bool GroupIs(const char* group, const char* name)
{
    return StrEqual(group, name) != 0;
}

}  // namespace

void KorvexConfigClearLine()
{
    KorvexPrintNoNewline("\r%77s\r", "");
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

    File out = CreateSettingsFile(path);
    if (out == nullptr) {
        KorvexError("Unable to open file %s for writing", path);
        file_flag_getconfig = 0;
        return KORVEX_FAILURE;
    }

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
        // The slots the group display takes (the Part's walk to the table's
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
                KorvexConfigClearLine();
                KorvexPrintNoNewline("[%s]", group);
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
            }
            if (!GroupIs(group, "cfgNorbalSD") && !GroupIs(group, "cfgUserAdmin") &&
                KorvexGetConfigIsEmptyGroup(context, group, slot) == 1) {
                continue;
            }
            // The display writes to memory first: a slot that shows no line
            // (its objects are not available here) gets no section, which
            // could not be loaded back.
            SlotText text;
            std::FILE* slotStream = open_memstream(&text.data, &text.size);
            if (slotStream == nullptr) {
                status = KORVEX_NO_MEMORY;
                break;
            }
            context->scratchStream = slotStream;
            int slotStatus = KorvexGetConfigDisplayGroup(context, group, slot, false);
            context->scratchStream = nullptr;
            // A slot none of whose objects this Kiv offers is left out.
            status = slotStatus == KORVEX_NOT_SUPPORTED ? KORVEX_SUCCESS : slotStatus;
            std::fclose(slotStream);
            if (text.size > 0) {
                written = std::fprintf(out.get(), "[%s]\n", group) > 0 &&
                          std::fwrite(text.data, 1, text.size, out.get()) == text.size &&
                          std::fputs("\n", out.get()) >= 0;
            }
            if (!written || status != KORVEX_SUCCESS) {
                break;   // the file keeps what was written before
            }
        }
    }
    written = std::fflush(out.get()) == 0 && written;
    written = std::fclose(out.release()) == 0 && written;
    file_flag_getconfig = 0;
    if (!written) {
        KorvexConfigClearLine();
        KorvexError("Unable to write the KIV configuration to file %s", path);
        return status != KORVEX_SUCCESS ? status : KORVEX_FAILURE;
    }
    if (status == KORVEX_SUCCESS) {
        KorvexConfigClearLine();
        KorvexPrint("KIV configuration saved to file successfully");
    }
    return status;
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

// Appends a key to the section. The tree's records are the INI layer's
// own kind of allocation, so that inifileClose releases them.
bool AppendKey(IniSection* section, const char* name, const char* value, uint32_t lineNumber)
{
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
    IniKey** link = &section->firstKey;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = key;
    ++section->keyCount;
    return true;
}

// One line of the file with its line end; false at the end of the file.
bool ReadLine(std::FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::getc(in)) != EOF) {
        // Past the longest line there is no need to keep more of it.
        if (line.size() <= kMaxConfigLine) {
            line.push_back(static_cast<char>(c));
        }
        if (c == '\n') {
            break;
        }
    }
    return !line.empty();
}

}  // namespace

uint32_t KorvexIniFileOpen(const char* path, IniFile** out)
{
    if (out != nullptr) {
        *out = nullptr;
    }
    if (path == nullptr || out == nullptr || strnlen(path, INI_TEXT_SIZE) >= INI_TEXT_SIZE) {
        return INI_ERR_OPEN;
    }
    File in(std::fopen(path, "r"));
    if (in == nullptr) {
        return INI_ERR_OPEN;
    }
    IniFile* file = inifileCreate();
    if (file == nullptr) {
        return INI_ERR_MEMORY;
    }
    StrCopyBounded(file->path, path);

    // A file is read whole or refused: a line, name or value the tree cannot
    // hold gives a status and no tree, never a part of the file.
    auto refuse = [&](uint32_t status) {
        inifileClose(file);
        return status;
    };
    IniSection* current = nullptr;
    std::string text;
    uint32_t lineNumber = 0;
    while (ReadLine(in.get(), text)) {
        ++lineNumber;
        if (text.size() > kMaxConfigLine) {
            TRACE_ASSERT_FAILED();
            return refuse(INI_ERR_LINE_TOO_LONG);
        }
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        char* line = buffer.data();
        KivIniFileTrimLeft(line);
        if (line[0] == ';') {
            continue;
        }
        for (const char* cut : {"\r\n", "\n", ";"}) {
            if (char* at = strstr(line, cut); at != nullptr) {
                *at = '\0';
            }
        }
        inifileStripChar(line, '\t');

        char* close = line[0] == '[' ? strchr(line, ']') : nullptr;
        if (close != nullptr) {
            *close = '\0';
            char* name = line + 1;
            KivIniFileTrimLeft(name);
            inifileTrimRight(name);
            if (strlen(name) > INI_MAX_TEXT) {
                TRACE_ASSERT_FAILED();
                return refuse(INI_ERR_SECTION_NAME);
            }
            IniSection* section = inifileAddNewSection(file, name);
            if (section == nullptr) {
                return refuse(INI_ERR_MEMORY);
            }
            section->lineNumber = lineNumber;
            current = section;
            continue;
        }
        char* equals = strchr(line, '=');
        if (equals == nullptr) {
            continue;
        }
        *equals = '\0';
        char* name = line;
        char* value = equals + 1;
        KivIniFileTrimLeft(name);
        inifileTrimRight(name);
        KivIniFileTrimLeft(value);
        inifileTrimRight(value);
        if (strlen(name) > INI_MAX_TEXT) {
            TRACE_ASSERT_FAILED();
            return refuse(INI_ERR_KEY_NAME);
        }
        if (strlen(value) > INI_MAX_TEXT) {
            TRACE_ASSERT_FAILED();
            return refuse(INI_ERR_VALUE);
        }
        if (current == nullptr || strcmp(value, kWriteOnlyValue) == 0) {
            continue;
        }
        if (!AppendKey(current, name, value, lineNumber)) {
            return refuse(INI_ERR_MEMORY);
        }
    }
    if (std::ferror(in.get())) {
        return refuse(INI_ERR_READ);
    }
    *out = file;
    return INI_OK;
}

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
    for (IniKey* key = section->firstKey; key != nullptr; key = key->next) {
        const char* name = inifileGetKeyName(key);
        const char* value = inifileGetKeyValue(key);
        if (local && !(validate == 1 && index != 0 && StrEqual(name, "cfgUserDomainIndex") != 0)) {
            KorvexConfigClearLine();
            KorvexPrintNoNewline(validate == 1 ? "Validating: [%s] %s" : "Configuring: [%s] %s", group, name);
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Group %s, index %u, object %s\n", TRACE_FILE, __LINE__,
                        group, index, name);
        if (StrEqualNoCase(name, "cfgSSADRoleGroupIndex") == 0) {
            int status = KorvexConfigSetObjectValue(context, group, name, index, value, validate);
            switch (status) {
            case KORVEX_SUCCESS:
                break;
            case KORVEX_INSUFFICIENT_PRIVILEGES:
            case KORVEX_REFUSED_BY_SETTINGS:
            case KORVEX_DUPLICATE_VALUE:
                // The load goes on; an object that would have changed is a
                // refusal its end reports.
                if (status == KORVEX_INSUFFICIENT_PRIVILEGES || !KorvexConfigValueUnchanged(context, group, name,
                                                                                            index, value)) {
                    KorvexConfigNoteRefusal(status);
                }
                break;
            case KORVEX_INVALID_OBJECT: {
                KorvexConfigClearLine();
                const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, name);
                bool secret = KorvexConfigNameIsSecret(name) || (row != nullptr && KorvexConfigIsSecret(context, *row));
                KorvexError("Invalid value in config file. \nGroup: %s, Object: %s, Value: \"%s\", Line [%d]", group,
                            name, secret ? "********" : value, inifileGetKeyLineNumber(key));
                return KORVEX_INVALID_OBJECT;
            }
            case KORVEX_FAILURE:
                KorvexError("Failed to set the object value. \nPossible reason may be that Local Configuration "
                            "using KORVEX is disabled.");
                return KORVEX_FAILURE;
            default:
                KorvexConfigClearLine();
                KorvexError("Failed to configure object. Group: %s, Object = %s", group, name);
                return KORVEX_FAILURE;
            }
        }
        OSSleep(kKeySleepMs);
    }
    return KORVEX_SUCCESS;
}

namespace {

struct TreeCloser {
    void operator()(IniFile* file) const { inifileClose(file); }
};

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
        if (KorvexIniFileOpen(path, &opened) != INI_OK || opened == nullptr) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to open specified file: %s\n", TRACE_FILE,
                            __LINE__, path);
            KorvexError("Unable to open file.");
            status = KORVEX_BAD_CONFIG_FILE;
        } else {
            std::unique_ptr<IniFile, TreeCloser> tree(opened);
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
        KorvexConfigRemovePasswordsFromFile(path);
    }
    return status;
}

namespace {

// Removes a temporary file unless it was handed over.
struct TempFile {
    std::string path;
    int fd = -1;
    bool keep = false;
    ~TempFile()
    {
        if (fd >= 0) {
            close(fd);
        }
        if (!keep && !path.empty()) {
            unlink(path.c_str());
        }
    }
};

bool WriteAll(int fd, const std::string& text)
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

}  // namespace

uint32_t KorvexConfigRemovePasswordsFromFile(const char* path)
{
    if (path == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (strnlen(path, kMaxConfigPath + 1) > kMaxConfigPath) {
        return KORVEX_BAD_CONFIG_FILE;
    }
    int in = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return KORVEX_BAD_CONFIG_FILE;
    }
    struct stat info {};
    std::string content;
    bool readOk = fstat(in, &info) == 0 && S_ISREG(info.st_mode);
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
        return KORVEX_BAD_CONFIG_FILE;
    }

    // Whole lines, line ends included, so that no part of a long line stays.
    std::string kept;
    bool dropped = false;
    uint32_t lineNumber = 0;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(at, end - at);
        ++lineNumber;
        if (KorvexConfigNameIsSecret(line)) {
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
    temp.path = std::string(path) + "_korvexXXXXXX";
    std::vector<char> name(temp.path.begin(), temp.path.end());
    name.push_back('\0');
    temp.fd = mkstemp(name.data());
    if (temp.fd < 0) {
        temp.path.clear();
        KorvexError("Unable to open config file for writing.");
        return KORVEX_BAD_CONFIG_FILE;
    }
    temp.path = name.data();
    bool complete = WriteAll(temp.fd, kept) && fsync(temp.fd) == 0;
    complete = close(temp.fd) == 0 && complete;
    temp.fd = -1;
    if (!complete || rename(temp.path.c_str(), path) != 0) {
        KorvexError("Unable to open config file for writing.");
        return KORVEX_BAD_CONFIG_FILE;
    }
    temp.keep = true;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: All password lines removed successfully\n", TRACE_FILE,
                    __LINE__);
    return KORVEX_SUCCESS;
}
