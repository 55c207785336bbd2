// Instance buffers, lists of instances and name lists: caller memory with a
// fixed byte layout into which providers write the properties of instances.
// Every reference kept inside a buffer is a 32-bit offset from the start of
// that buffer (an instance inside a list: from the start of the instance),
// so the layout is the same on every build and moves with its bytes.
//
// ObjMgrInstance (28-byte header, then packed without alignment):
//   the class name text, the property offset array (4 bytes a property),
//   the property records; each record is {u32 name, u32 value, u32 0, u32 0}
//   followed by the name and the value text with their NULs, so a property
//   needs the length of its name and value plus 22 bytes.
#pragma once

#include <cstdint>

#include "omapi.h"

constexpr uint32_t OBJMGR_INSTANCE_MAGIC = 0x5321A978u;
constexpr uint32_t OBJMGR_INSTANCE_LIST_MAGIC = 0x2E216758u;
constexpr uint32_t OBJMGR_NAME_LIST_MAGIC = 0x2E216758u;

struct __attribute__((packed)) ObjMgrInstance {
    uint32_t provider;           // registry number of the provider that filled it, 0 none
    uint32_t className;          // offset of the class name text
    uint32_t count;              // properties
    uint32_t properties;         // offset of the property offset array
    uint32_t magic;              // OBJMGR_INSTANCE_MAGIC
    uint32_t end;                // offset one past the buffer (its size)
    uint32_t nextFree;           // offset of the next free byte
};

struct __attribute__((packed)) InstanceProperty {
    uint32_t name;               // offsets from the instance's start
    uint32_t value;
    uint32_t reserved1;
    uint32_t reserved2;
};

struct __attribute__((packed)) ObjMgrInstanceList {
    uint32_t count;
    uint32_t free;               // offset where the next instance is built
    uint32_t bytesFree;
    uint32_t instances;          // offset of the instance offset array
    uint32_t magic;              // OBJMGR_INSTANCE_LIST_MAGIC
    uint32_t end;
    uint32_t nextFree;
};

struct __attribute__((packed)) ObjMgrNameList {
    uint32_t count;
    uint32_t first;
    uint32_t magic;              // OBJMGR_NAME_LIST_MAGIC
    uint32_t end;
    uint32_t nextFree;
};

static_assert(sizeof(ObjMgrInstance) == 28);
static_assert(sizeof(InstanceProperty) == 16);
static_assert(sizeof(ObjMgrInstanceList) == 28);
static_assert(sizeof(ObjMgrNameList) == 20);

// Room one property takes besides its two texts: offset slot, record, two NULs.
constexpr uint32_t OBJMGR_INSTANCE_PROPERTY_OVERHEAD = 22;

ObjMgrInstance* ObjMgrInitInstance(void* buffer, uint32_t size);
CIM_STATUS ObjMgrInstanceSetClassName(ObjMgrInstance* instance, const char* className);
CIM_STATUS ObjMgrInstanceAddProperty(ObjMgrInstance* instance, const char* name,
                                     const char* value);
const char* ObjMgrInstanceGetPropertyValue(const ObjMgrInstance* instance, const char* name);

// Reading an instance: its class name ("" when none), its properties by
// position (false for a position beyond them or a damaged buffer).
const char* ObjMgrInstanceGetClassName(const ObjMgrInstance* instance);
uint32_t ObjMgrInstanceGetPropertyCount(const ObjMgrInstance* instance);
bool ObjMgrInstanceGetPropertyAt(const ObjMgrInstance* instance, uint32_t position,
                                 const char** name, const char** value);

// A list is filled by building an instance over its free space (free offset,
// bytesFree) and then adding it.
ObjMgrInstanceList* ObjMgrInitInstanceList(void* buffer, uint32_t size);
CIM_STATUS ObjMgrInstanceListAdd(ObjMgrInstanceList* list, ObjMgrInstance* instance);
// The free space of a list, where the next instance is to be built.
void* ObjMgrInstanceListFreeSpace(ObjMgrInstanceList* list, uint32_t* size);
uint32_t ObjMgrInstanceListGetCount(const ObjMgrInstanceList* list);
const ObjMgrInstance* ObjMgrInstanceListGetAt(const ObjMgrInstanceList* list, uint32_t position);

ObjMgrNameList* ObjMgrInitNameList(void* buffer, uint32_t size);
