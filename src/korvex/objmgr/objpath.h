// Object paths and name/value lists.
//
// An object path is an optional host and '/', an optional namespace starting
// with "root" and ':', the class name, and optionally '.' and key entries
// name=value separated by ','. A name/value list is entries name=value
// separated by ','; neither names nor values hold ',' or '='.
#pragma once

#include <cstdint>

#include "omapi.h"

constexpr uint32_t OBJECT_PATH_MAGIC = 0xA2175D71u;
constexpr const char* OBJECT_PATH_DEFAULT_NAMESPACE = "root/cimv2";

// The parsed path in a caller buffer: this 24-byte header, then the host,
// namespace and class texts, the key array ({u32 name, u32 value} a key) and
// the key names and values. References are offsets from the buffer's start.
struct __attribute__((packed)) ObjectPath {
    uint32_t magic;              // OBJECT_PATH_MAGIC, written last
    uint32_t host;
    uint32_t nameSpace;
    uint32_t className;
    uint16_t keyCount;
    uint16_t reserved;
    uint32_t keys;
};
static_assert(sizeof(ObjectPath) == 24);

// 0; 4 for a null argument, a size of 0, a class part without '.', a key name
// with a blank or a key entry with more than one '='; 504 when the size is 24
// or less or the parsed path does not fit.
CIM_STATUS ObjectPathInit(void* buffer, uint16_t size, const char* text);
// Value of the first key of that name, or null.
const char* ObjectPathGetPropertyValue(const ObjectPath* path, const char* keyName);
// The parsed texts; null for a null path or a wrong magic.
const char* ObjectPathGetHost(const ObjectPath* path);
const char* ObjectPathGetNamespace(const ObjectPath* path);
const char* ObjectPathGetClassName(const ObjectPath* path);
uint32_t ObjectPathGetKeyCount(const ObjectPath* path);
const char* ObjectPathGetKeyName(const ObjectPath* path, uint32_t position);
const char* ObjectPathGetKeyValue(const ObjectPath* path, uint32_t position);

// Writes "class.key=value" into out[size]: 0; 4 for a null or empty part or a
// key or value holding ',' or '=' (it would add keys); 3 when it does not fit.
CIM_STATUS ObjectPathFormat(char* out, uint32_t size, const char* className, const char* key,
                            const char* value);

// Results of the list readers.
enum NvPairStatus : uint32_t {
    NVPAIR_OK = 0,
    NVPAIR_MALFORMED = 1,        // GetName: null list
    NVPAIR_NO_ENTRY = 2,         // GetName: fewer entries than index + 1
    NVPAIR_TOO_LONG = 3,
    NVPAIR_NOT_FOUND = 4,        // GetValue: empty list or no such name
    NVPAIR_END = 0x0FFFFFFF,     // GetName: empty entry at the end of the text
};

// Name of the entry at a 0-based index into out[size].
uint32_t NvPairListGetName(const char* list, uint16_t index, uint8_t size, char* out);
// Value of the first entry of exactly that name into out[size]; 1 when the
// list is malformed before or inside that entry.
uint32_t NvPairListGetValue(const char* list, const char* name, uint16_t size, char* out);
uint32_t NvPairListGetLongValue(const char* list, const char* name, uint32_t size, char* out);

// Appends "name=value" (after a ',' unless the list is empty) to the text in
// list[size]: 0; 4 for a null or empty name, a null value, or a name or value
// holding ',' or '='; 3 when it does not fit (the list is then unchanged).
CIM_STATUS NvPairListAppend(char* list, uint32_t size, const char* name, const char* value);
