// INI file tree: a file record holding its sections, each holding its keys,
// all in file order with their source line numbers. Duplicate section names
// are normal (indexed groups repeat their section) and are never merged.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t INIFILE_MAGIC = 0x6378;
constexpr uint32_t INISECTION_MAGIC = 0x6532;
constexpr uint32_t INIKEY_MAGIC = 0x1235;
constexpr uint32_t INI_TEXT_SIZE = 256;       // names, values and the path, NUL included
constexpr uint32_t INI_MAX_TEXT = 255;        // longest name, value or line

// Results of the tree operations.
enum IniStatus : uint32_t {
    INI_OK = 0,
    INI_ERR_OPEN = 1,             // null argument, over-long path, file not readable
    INI_ERR_NULL = 2,             // null record, name or value
    INI_ERR_MEMORY = 3,           // memory exhausted (nothing is returned)
    INI_ERR_MAGIC = 4,            // record of the wrong kind
    INI_ERR_SECTION_NAME = 8,     // section name over 255 characters
    INI_ERR_KEY_NAME = 9,         // key name over 255 characters
    INI_ERR_VALUE = 10,           // value over 255 characters
    INI_ERR_WRITE = 11,           // file cannot be written
    INI_ERR_LINE_TOO_LONG = 12,   // a line over 255 characters, or a NUL byte in it
    INI_ERR_READ = 13,            // the file could not be read whole
    INI_ERR_NO_SECTION = 14,      // a key line before the first section, or no section at all
    INI_ERR_SYNTAX = 15,          // a line that is neither a section, a key, a comment nor blank
};

struct IniKey {
    uint32_t magic;               // INIKEY_MAGIC
    char name[INI_TEXT_SIZE];
    char value[INI_TEXT_SIZE];
    uint32_t lineNumber;          // 1-based; 0 when added in memory
    IniKey* next;
};

struct IniSection {
    uint32_t magic;               // INISECTION_MAGIC
    char name[INI_TEXT_SIZE];
    uint32_t keyCount;
    IniKey* firstKey;
    uint32_t lineNumber;          // 1-based; 0 when added in memory
    IniSection* next;
    // Kept by the tree operations so that appending and walking by index
    // take constant time; a list linked by hand is still found whole.
    IniKey* lastKey;
    IniKey* cursorKey;
    uint32_t cursorIndex;
};

struct IniFile {
    uint32_t magic;               // INIFILE_MAGIC
    char path[INI_TEXT_SIZE];     // empty for a created tree
    uint32_t sectionCount;
    IniSection* firstSection;
    IniSection* lastSection;      // as in IniSection
    IniSection* cursorSection;
    uint32_t cursorIndex;
};

// Reading and writing. inifileOpen sets *out to the tree on 0 and to null on
// every error; a file is either read whole or refused. A leading UTF-8
// byte-order mark is skipped. With failedLine, a refused file names its
// line there (0 when no single line is at fault).
uint32_t inifileOpen(const char* path, IniFile** out);
uint32_t inifileOpen(const char* path, IniFile** out, uint32_t* failedLine);

// What a reader variant does differently from inifileOpen's.
struct IniReadRules {
    // A '#' line this accepts is read as an ordinary line once its leading
    // run of '#' and blanks is removed; every other '#' line is a comment.
    bool (*revive)(const char* line);
    // A key whose value is exactly this text is dropped (null: none is).
    const char* dropValue;
};
// Parses an open file into *out (path recorded, not opened); as inifileOpen.
uint32_t inifileRead(std::FILE* in, const char* path, const IniReadRules* rules, IniFile** out,
                     uint32_t* failedLine);
// Why a file was refused (INI_ERR_LINE_TOO_LONG, INI_ERR_NO_SECTION,
// INI_ERR_SYNTAX), to follow "Line N of file F"; null for other statuses.
const char* inifileRefusalText(uint32_t status);
IniFile* inifileCreate();
uint32_t inifileSave(IniFile* file, const char* path);   // created or truncated, mode 0600
uint32_t inifileClose(IniFile* file);

// Lookups: null for a bad record or a missing entry, -1 for line numbers.
IniSection* inifileGetSection(IniFile* file, uint32_t index);
IniSection* inifileGetSectionByName(IniFile* file, const char* name);
const char* inifileGetSectionName(const IniSection* section);
int32_t inifileGetSectionLineNumber(const IniSection* section);
uint32_t inifileGetNumKeys(const IniSection* section);    // 0 for a bad record
IniKey* inifileGetKey(IniSection* section, uint32_t index);
IniKey* inifileGetKeyByName(IniSection* section, const char* name);
const char* inifileGetKeyName(const IniKey* key);
const char* inifileGetKeyValue(const IniKey* key);
int32_t inifileGetKeyLineNumber(const IniKey* key);
const char* inifileGetKeyValueByName(IniFile* file, const char* sectionName, const char* keyName);

// Building.
IniSection* inifileAddNewSection(IniFile* file, const char* name);
uint32_t inifileSetKeyValueByHandle(IniSection* section, const char* name, const char* value);
uint32_t inifileSetKeyValueByName(IniFile* file, const char* sectionName, const char* keyName,
                                  const char* value);
uint32_t inifileRemoveKey(IniSection* section, IniKey* key);
// Appends a key at the end of the section, also when one of that name is
// there already (a file's repeated lines stay apart); null for a bad record
// or text, or when memory runs out.
IniKey* inifileAppendKey(IniSection* section, const char* name, const char* value, uint32_t lineNumber);

// Text helpers, in place on NUL-terminated text (blank means the space only).
void inifileStripChar(char* text, char character);
void inifileTrimLeft(char* text);
void inifileTrimRight(char* text);
