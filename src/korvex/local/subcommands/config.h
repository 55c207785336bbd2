// The configuration commands of local korvex: getconfig's displays, config's
// set operation and the configuration files, as the commands and their
// neighbours (getniccfg, setniccfg, the remote path) call them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "korvex.h"

struct IniFile;
struct IniSection;
struct IniKey;

// getconfig (getconfig.cpp).
int KorvexGetConfigDisplayGroupList(KorvexExecutionContext* context);
int KorvexGetConfigDisplayGroup(KorvexExecutionContext* context, const char* group, uint16_t index,
                                bool verbose);
int KorvexGetConfigDisplayObject(KorvexExecutionContext* context, const char* group, const char* object,
                                 uint16_t index, uint16_t labelMode);
uint32_t KorvexGetConfigGetPropertyDescriptor(KorvexExecutionContext* context, const char* className,
                                              const char* property, const char* value, char* out,
                                              uint32_t size);
int KorvexGetConfigDisplayUserInfo(KorvexExecutionContext* context, const char* user, bool verbose);
uint32_t KorvexGetConfigIPAddress(KorvexExecutionContext* context, const char* group, const char* object,
                                  uint16_t index);

// config (config.cpp). Index 65535 means none.
constexpr uint16_t KORVEX_CFG_NO_INDEX = 65535;
int KorvexConfigSetObjectValue(KorvexExecutionContext* context, const char* group, const char* object,
                               uint16_t index, const char* value, uint32_t validate);
// Refusals that a file load lets pass are remembered for its end: the
// first one's status, taken (and cleared) by the loader.
void KorvexConfigNoteRefusal(int status);
int KorvexConfigTakeRefusal();
// The object already holds the value (a secret never compares equal).
bool KorvexConfigValueUnchanged(KorvexExecutionContext* context, const char* group, const char* object,
                                uint16_t index, const char* value);
// While a file section is validated or applied, the cross-object guards
// judge a switch the section turns off as off (it is applied before the
// objects it guards) and a switch a guard needs on as on; null ends it.
void KorvexConfigSetFileSection(IniSection* section);
// Where a section applies an object: -1 a guarding switch the value turns
// off (first), 1 one it turns on (last), 0 in its place.
int KorvexConfigSwitchOrder(const char* group, const char* object, const char* value);

// A negative value would read as an option: the first negative number of
// the words (not the one after -i) loses its '-' for the parser, to be put
// back afterwards. True when one did.
bool KorvexConfigTakeNegativeSign(int argc, char** argv);

// Flag word of config that the file loader reads.
constexpr uint32_t KORVEX_CONFIG_FLAG_P = 16;
constexpr uint32_t KORVEX_CONFIG_FLAG_C = 32;

// Configuration files (configfile.cpp).
int KorvexGetconfigToFile(KorvexExecutionContext* context, const char* path, const char* group);
int KorvexConfigFromFile(KorvexExecutionContext* context, const char* path, uint32_t flags);
int KorvexConfigSection(KorvexExecutionContext* context, IniSection* section, uint32_t validate);
// The configuration file reader's own refusals beside the INI statuses: a
// line that is no section, object or comment; an object line ahead of the
// first section; a file without a section.
constexpr uint32_t KORVEX_INI_ERR_STRAY_LINE = 0x100;
constexpr uint32_t KORVEX_INI_ERR_OUTSIDE_SECTION = 0x101;
constexpr uint32_t KORVEX_INI_ERR_NO_SECTION = 0x102;
uint32_t KorvexIniFileOpen(const char* path, IniFile** out);
// The configuration file readers' tree: sections and keys linked at the
// tail, so that a file of any length is read in one pass.
struct KorvexIniTreeBuilder {
    IniFile* tree;
    IniSection** nextSection;
    IniKey** nextKey = nullptr;
    IniSection* current = nullptr;   // null before the first section
    explicit KorvexIniTreeBuilder(IniFile* file);
    bool AddSection(const char* name, uint32_t lineNumber);
    bool AddKey(const char* name, const char* value, uint32_t lineNumber);   // false: no memory or no section
};
// A line that is neither blank, a comment ('#' or ';' first), a section nor
// an object line: nothing of it could be applied.
bool KorvexIniStrayLine(std::string_view raw);
// An object line written as such, not one behind a '#'.
bool KorvexIniPlainKeyLine(std::string_view raw);
// A UTF-8 byte-order mark is no part of the first line.
void KorvexIniSkipByteOrderMark(std::string& firstLine);
void KivIniFileTrimLeft(char* text);
uint32_t KorvexConfigRemovePasswordsFromFile(const char* path);

// The line that wipes a progress line: CR, 77 blanks, CR. Progress lines
// and this one are written only when standard output is a terminal.
void KorvexConfigClearLine();
// A line of a group display while getconfig -f collects a slot: written
// when the reader would load it back unchanged, else named on standard
// error and left out (the save then fails).
void KorvexConfigSaveLine(KorvexExecutionContext* context, const char* group, const char* object,
                          const std::string& line);

// A file written whole from data of the Kiv: the text goes to a mkstemp
// file beside the target (mode 0600), which is synced and renamed into
// place by Commit; without a Commit the target stays as it was and the
// temporary file goes. A character device or FIFO (/dev/stdout, also
// through its links under /dev and /proc/self/fd) is written in place.
class KorvexFileSave {
public:
    KorvexFileSave();
    ~KorvexFileSave();
    KorvexFileSave(const KorvexFileSave&) = delete;
    KorvexFileSave& operator=(const KorvexFileSave&) = delete;
    // False when the path cannot take the save (a link elsewhere, a
    // directory, no room for the temporary file).
    bool Open(const char* path);
    bool Write(const char* data, size_t size);
    bool Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
