// INI file tree: a file record holding its sections, each holding its keys,
// all in file order with their source line numbers. Duplicate section names
// are normal (indexed groups repeat their section) and are never merged.
#pragma once

#include <cstdint>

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
};

struct IniFile {
    uint32_t magic;               // INIFILE_MAGIC
    char path[INI_TEXT_SIZE];     // empty for a created tree
    uint32_t sectionCount;
    IniSection* firstSection;
};

// Reading and writing. inifileOpen sets *out to the tree on 0 and to null on
// every error; a file is either read whole or refused.
uint32_t inifileOpen(const char* path, IniFile** out);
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
