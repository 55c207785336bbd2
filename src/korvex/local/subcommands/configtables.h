// The configuration model of local korvex: the groups and objects the user
// names, mapped onto classes and properties of the object manager, with the
// lookups over the two tables, the support tests that hide groups and
// objects from a Kiv type that lacks them, and the slot operations of the
// indexed groups.
#pragma once

#include <cstdint>
#include <string_view>

#include "korvex.h"

struct KorvexConfigGroupEntry {
    const char* group;
    const char* indexProperty;   // null: not indexed
    const char* keyProperty;     // identifies a slot's content; the index property
    const char* emptyValue;      // key value of a free slot
    uint16_t maxIndex;           // indexes run from 1; 0 when not indexed
    uint16_t supportMask;
};

struct KorvexConfigMappingEntry {
    const char* group;
    const char* object;
    const char* className;
    const char* property;
    uint16_t supportMask;
};

// Support mask bits of both tables.
constexpr uint16_t KORVEX_CFG_MONOLITHIC = 0x1;
constexpr uint16_t KORVEX_CFG_MODULAR = 0x2;
constexpr uint16_t KORVEX_CFG_EVERYWHERE = 0xFFF;
constexpr uint16_t KORVEX_CFG_HIDDEN = 0x1000;       // mapping rows: left out of displays and files
constexpr uint16_t KORVEX_CFG_MIDDLEWARE = 0x8000;   // group rows: only with the firmware middleware
constexpr uint16_t KORVEX_CFG_UNKNOWN = 0xFFFF;

// Both end with a row whose group is null.
extern const KorvexConfigGroupEntry korvexConfigGroupTable[];
extern const KorvexConfigMappingEntry korvexConfigMappingTable[];

// Lookups (first match wins). Exact: the first two; the rest ignore case.
const char* KorvexObjTableGetClassNameFromGroupName(const char* group);
const char* KorvexObjTableGetObjectNameFromPropertyName(const char* group, const char* property);
uint16_t KorvexObjTableGetMaxGroupIndex(const char* group);
const char* KorvexGetConfigGetIndexName(const char* group);
const char* KorvexGetConfigGetKeyName(const char* group);
const char* KorvexGetConfigGetEmptyValue(const char* group);
uint16_t KorvexGetGroupSupportMask(const char* group);
const char* KorvexGetConfigGetClassName(const char* group, const char* object);
const char* KorvexGetConfigGetPropertyName(const char* group, const char* object);
uint16_t KorvexGetConfigGetSupportMask(const char* group, const char* object);

// Row lookups behind them (case-insensitive), null when absent.
const KorvexConfigGroupEntry* KorvexConfigFindGroup(const char* group);
const KorvexConfigMappingEntry* KorvexConfigFindMapping(const char* group, const char* object);
// Index of the group's first mapping row, or -1.
int KorvexConfigFirstMappingRow(const char* group);

// The highest index the displays and config take: the group's maximum, or
// 15 for cfgIpmiPef on a Kiv whose specific type is 1.
uint16_t KorvexConfigIndexLimit(const KorvexConfigGroupEntry& row);

// The group has a key property (and so slots).
bool KorvexConfigGroupIndexed(const KorvexConfigGroupEntry& row);

// The group test of the local interface: on a modular Kiv the mask needs
// bit 0x2, on a monolithic one it must not be exactly 0x2. Any other
// interface passes.
bool KorvexConfigGroupSupported(const KorvexExecutionContext* context, uint16_t mask);
// A middleware-only group while the middleware does not answer: unknown.
bool KorvexConfigGroupHidden(uint16_t mask);

// The object path of a slot: "%s.%s=%d", or the class alone for index 0.
bool KorvexConfigObjectPath(char* out, size_t size, const char* className,
                            const char* indexProperty, uint32_t index);
constexpr size_t KORVEX_CFG_PATH_SIZE = 256;

// The slot a file section of an indexed group goes to: 1 to max, 65535 when
// none matches and none is free, 0 on an error of arguments or tables.
uint16_t KorvexConfigGetIndex(KorvexExecutionContext* context, const char* group, const char* object,
                              const char* key);
constexpr uint16_t KORVEX_CFG_NO_FREE_INDEX = 65535;
// 1 when that slot is empty and the group's empty slots stay out of files.
uint32_t KorvexGetConfigIsEmptyGroup(KorvexExecutionContext* context, const char* group, uint16_t index);

// Secrets: a property that carries "Write", or an object that holds a
// password. They are never read for a display or a file. The IPMI channel
// key is not one of them: getconfig shows it and saves it.
bool KorvexConfigIsSecret(const KorvexExecutionContext* context, const KorvexConfigMappingEntry& row);
// A name that speaks of a secret: a password (any letter case) or the IPMI
// channel key. Such values are never printed, and -p removes their lines.
bool KorvexConfigNameIsSecret(std::string_view name);
// The property carries the named qualifier.
bool KorvexConfigHasQualifier(const KorvexExecutionContext* context, const char* className,
                              const char* property, const char* qualifier);
// Reads a property; one the class does not define answers 7 (not supported).
CIM_STATUS KorvexConfigReadProperty(KorvexExecutionContext* context, const char* path,
                                    const char* className, const char* property, uint16_t size,
                                    char* out);
