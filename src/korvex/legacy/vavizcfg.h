// The legacy configuration groups: the static group and column table of the
// older controllers, the group list and object reads of both kinds of
// controller, and the getconfig and config subcommands built on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t SPCMP_KIND_OBJECT = 1, SPCMP_KIND_ACTION = 2, SPCMP_KIND_CAPABILITY = 3, SPCMP_KIND_INDEX = 4;

// The type byte of a column or object.
constexpr uint8_t SPCMP_TYPE_CONFIG = 0x01;    // shown by getconfig, settable by config
constexpr uint8_t SPCMP_TYPE_SECRET = 0x0E;    // any of these: never shown
constexpr uint8_t SPCMP_TYPE_PASSWORD = 0x04;  // sent as MD5 hex
constexpr uint8_t SPCMP_ACCESS_WRITE = 0x01;

struct SPCMP_COLUMN_ENTRY {
    uint8_t id;          // 1, 2, ... in table order; 0 ends a table
    uint8_t kind;        // SPCMP_KIND_*
    uint8_t access;      // 3 read-write, 2 read-only
    uint8_t type;
    const char* name;    // empty for unnamed columns and actions
    const char* fwKey;   // the firmware's own key text (unused here)
};

struct SPCMP_GROUP_ENTRY {
    uint8_t id;          // 0 ends the static table
    uint8_t maxIndex;    // 0 without instances
    const char* name;
    const SPCMP_COLUMN_ENTRY* columns;   // static table only
    uint32_t keyObject;  // the object naming an instance (3 in indexed groups)
};

constexpr size_t SPCMP_GROUP_NAME_SIZE = 128;
constexpr size_t SPCMP_OBJECT_NAME_SIZE = 256;
constexpr size_t SPCMP_OBJECT_VALUE_SIZE = 512;
constexpr int SPCMP_LIST_CAPACITY = 64;

struct SPCMP_OBJECT_ENTRY {
    uint8_t id;
    uint8_t kind;
    uint8_t access;
    uint8_t type;
    char name[SPCMP_OBJECT_NAME_SIZE];
    char value[SPCMP_OBJECT_VALUE_SIZE];
};

// A group list: the static table's rows, or rows read from the controller
// whose names the list owns.
struct SpcmpGroupList {
    std::vector<SPCMP_GROUP_ENTRY> rows;
    std::vector<std::string> names;   // reserved up front: rows point into it
};

using SpcmpObjectList = std::vector<SPCMP_OBJECT_ENTRY>;

extern const SPCMP_GROUP_ENTRY groupTbl[];
extern char g_cfgMsg[2048];       // the helpers' error text for the handler to print
extern bool g_cfgWritingIni;      // getconfig -f: object read failures are not printed

// A newer controller (TAMB 4 or the XML transport) describes its own groups.
bool vavizCfgNewer();
// The secret test: type bits 1 to 3, and the two password objects the
// table leaves unflagged.
bool vavizCfgSecret(uint8_t type, const char* name);
// An -i argument: a decimal 1 to 16, nothing else.
bool vavizCfgParseIndex(const char* text, int* out);
void vavizCfgClearLine();
void vavizCfgMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

int spcmpGetGroupIdByName(const char* name, uint8_t* id, const SPCMP_COLUMN_ENTRY** columns);
int spcmpGetColumnIdByName(const SPCMP_COLUMN_ENTRY* columns, const char* name, uint8_t* id);
int spcmpGetGroupByOID(uint8_t id, uint8_t* max, const SPCMP_COLUMN_ENTRY** columns);
int getGroupIndexMax(uint8_t* max, uint8_t id);

int getconfigGetGroupList(SpcmpGroupList* list, int* count);
int getconfigGetGroupIndexMax(const char* name, int* max);
int getconfigGetGroupObjects(const char* name, int index, SpcmpObjectList* list, int capacity, int* count);
int getconfigDisplayGroupList();
int getconfigDisplayGroup(const char* name, int index);
int getconfigGenerateIniFile(const char* path);

// Parsers of controller answers (also run by the fuzz target). Each takes
// at most `size` bytes of text; the list gets at most `capacity` rows.
int getconfigParseGroupList(const char* answer, size_t size, SpcmpGroupList* list, int capacity);
int getconfigParseObjects(const char* answer, size_t size, SpcmpObjectList* list, int capacity);
int getconfigPairColumns(const char* answer, size_t size, const SPCMP_COLUMN_ENTRY* columns,
                         SpcmpObjectList* list, int capacity);

// config.
struct IniSection;
// The instance a file section sets: 0 for a group without instances, -1
// when none can take it; *isNew is 1 for an unused instance.
// -1 also when an instance could not be read (*readFailed, when given, says
// which: set for a failed read, clear for every instance in use).
int configGetIndexValue(IniSection* section, int* isNew, bool* readFailed = nullptr);
int configIniFile(const char* path);
int configVerifyConfigFile(const char* path);
int configVerifyObject(const char* group, const char* object, const char* value, SPCMP_OBJECT_ENTRY* record);
int verifyDataSize(uint8_t typeCode, const char* value, char* message, size_t messageSize);
// The value check of one object, the same for config -g -o, -c and the
// validation pass of -f: verifyDataSize, except that an empty address of a
// trap or demand-dial entry (object 3 of groups 9 and 10) clears it.
int configCheckValue(const SPCMP_GROUP_ENTRY& group, const SPCMP_OBJECT_ENTRY& object, const char* value,
                     char* message, size_t messageSize);
int configSetObjectValue(const char* group, const char* object, int index, const char* value);
int configRemovePasswordsFromFile(const char* path, const std::vector<int>& lines);
int md5_encrypt(const char* text, uint8_t digest[16]);
void bin2hex(const uint8_t* bytes, size_t count, char* out);
// The setoid form of a value: '\', '"' and ''' get a backslash; false (the
// value cannot be sent) when it holds a control character other than the
// tab (configValueHasControl).
bool configEscapeValue(const char* value, std::string* out);
// A value that no older Kiv is sent: a control character other than the tab
// would end or garble its line, its object reads and a saved file.
bool configValueHasControl(const char* value);
