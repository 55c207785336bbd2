/*
 * Builds and reads property instances, and lists of them, inside memory the caller supplies,
 * without allocating any. An instance is initialised, may be given a class name, and then takes
 * properties. A list lends out its free space, the instance is built there, and adding it to the
 * list inserts a slot and fixes its size. Both kinds of insertion can shift bytes already written,
 * so pointers taken earlier from the same buffer go stale. Reading an instance checks the magic
 * and the offsets against the buffer's end first, and yields null, false, zero or an empty text
 * when they don't fit.
 */
#include "instance.h"

#include <cstring>

#include "strlib.h"
#include "tracelog.h"

namespace {

constexpr uint32_t kInstanceHeader = sizeof(ObjMgrInstance);
constexpr uint32_t kListHeader = sizeof(ObjMgrInstanceList);
constexpr uint32_t kSlot = 4;   // one offset in an offset array

uint8_t* Bytes(void* p)
{
    return static_cast<uint8_t*>(p);
}

const uint8_t* Bytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

// Texts of any length precede these numbers, so they can start at any byte: with an empty class
// name the offset array begins at 29. memcpy copes with that where a cast pointer could fault.
// Nothing is checked here; the caller must know that four bytes fit.
uint32_t LoadU32(const void* base, uint32_t at)
{
    uint32_t value;
    memcpy(&value, Bytes(base) + at, sizeof value);
    return value;
}

void StoreU32(void* base, uint32_t at, uint32_t value)
{
    memcpy(Bytes(base) + at, &value, sizeof value);
}

void AddToU32(void* base, uint32_t at, uint32_t delta)
{
    StoreU32(base, at, LoadU32(base, at) + delta);
}

// Compares the magic only. The offsets may still be damaged, which is why the readers test each
// one before following it.
bool InstanceValid(const ObjMgrInstance* instance)
{
    return instance != nullptr && instance->magic == OBJMGR_INSTANCE_MAGIC;
}

bool ListValid(const ObjMgrInstanceList* list)
{
    return list != nullptr && list->magic == OBJMGR_INSTANCE_LIST_MAGIC;
}

// A text at an offset of the instance, provided it ends inside the buffer.
const char* InstanceText(const ObjMgrInstance* instance, uint32_t offset)
{
    if (offset < kInstanceHeader || offset >= instance->end) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(instance) + offset;
    // The search is limited to the bytes before the end, so a text that has lost its NUL is
    // refused and not read beyond the buffer.
    if (memchr(text, '\0', instance->end - offset) == nullptr) {
        return nullptr;
    }
    return text;
}

// Slots of an offset array at `array` that lie inside a buffer ending at
// `end`: a count beyond them (a damaged buffer) names nothing more.
uint32_t SlotsInside(uint32_t array, uint32_t end)
{
    // From 29 to 54 there are 25 bytes, hence 6 whole slots. An array at or past the end gives 0,
    // where the subtraction would wrap.
    return array < end ? (end - array) / kSlot : 0;
}

// An upper bound only: the records occupy the same space as the counted slots, so RecordAt still
// has to check each one.
uint32_t PropertyCount(const ObjMgrInstance* instance)
{
    uint32_t slots = SlotsInside(instance->properties, instance->end);
    return instance->count < slots ? instance->count : slots;
}

// Offset of property record number `position`, when it lies inside the buffer.
bool RecordAt(const ObjMgrInstance* instance, uint32_t position, InstanceProperty* record)
{
    if (position >= instance->count) {
        return false;
    }
    // Offsets of a damaged buffer must not wrap past its end.
    uint64_t slot = static_cast<uint64_t>(instance->properties) + static_cast<uint64_t>(position) * kSlot;
    if (slot < kInstanceHeader || slot + kSlot > instance->end) {
        return false;
    }
    uint32_t at = LoadU32(instance, static_cast<uint32_t>(slot));
    if (at < kInstanceHeader || static_cast<uint64_t>(at) + sizeof(InstanceProperty) > instance->end) {
        return false;
    }
    // Copied out because the record may be unaligned. Its name and value offsets are still
    // unchecked; InstanceText does that.
    memcpy(record, Bytes(instance) + at, sizeof *record);
    return true;
}

}  // namespace

ObjMgrInstance* ObjMgrInitInstance(void* buffer, uint32_t size)
{
    if (buffer == nullptr || size < kInstanceHeader) {
        return nullptr;
    }
    // The zeros also supply the NUL of the empty class name and provider number 0.
    memset(buffer, 0, size);
    auto* instance = static_cast<ObjMgrInstance*>(buffer);
    // The class name is the empty text behind the header; the offset array
    // and the next free byte follow its NUL.
    instance->className = kInstanceHeader;
    instance->properties = kInstanceHeader + 1;
    instance->nextFree = kInstanceHeader + 1;
    instance->count = 0;
    instance->end = size;
    instance->magic = OBJMGR_INSTANCE_MAGIC;
    return instance;
}

// Only valid before the first property, and may be repeated until then. A three-letter name puts
// the offset array at 28 + 3 + 1 = 32.
CIM_STATUS ObjMgrInstanceSetClassName(ObjMgrInstance* instance, const char* className)
{
    if (!InstanceValid(instance) || className == nullptr || *className == '\0') {
        return CIM_INVALID_PARAMETER;
    }
    // The name moves the offset array: with properties in place it would
    // overwrite them.
    if (instance->count > 0) {
        return CIM_INVALID_PARAMETER;
    }
    uint32_t length = StrLength(className);
    if (static_cast<uint64_t>(kInstanceHeader) + length + 1 > instance->end) {
        return CIM_BUFFER_TOO_SMALL;
    }
    memcpy(Bytes(instance) + kInstanceHeader, className, length + 1);
    instance->className = kInstanceHeader;
    instance->properties = kInstanceHeader + length + 1;
    instance->nextFree = instance->properties;
    return CIM_OK;
}

// Appends a property without looking for an existing one of the same name. On failure the instance
// is unchanged.
CIM_STATUS ObjMgrInstanceAddProperty(ObjMgrInstance* instance, const char* name,
                                     const char* value)
{
    if (!InstanceValid(instance) || name == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    uint32_t nameLength = StrLength(name);
    uint32_t valueLength = StrLength(value);
    // Summed in 64 bits so that long texts can't wrap round and pass the size test.
    uint64_t needed = static_cast<uint64_t>(instance->nextFree) + nameLength + valueLength +
                      OBJMGR_INSTANCE_PROPERTY_OVERHEAD;
    // An exact fit is refused too. Adding "A" = "1" to a fresh instance needs 29 + 1 + 1 + 22 =
    // 53, so the buffer must have at least 54 bytes.
    if (needed >= instance->end) {
        return CIM_BUFFER_TOO_SMALL;
    }

    // Open a slot at the end of the offset array: the records move up by one
    // slot, and every offset that points into them with them.
    uint32_t firstRecord = instance->properties + instance->count * kSlot;
    if (instance->count > 0) {
        // Source and target overlap, being only four bytes apart, so this must be a move that
        // allows overlap.
        MoveMemory(Bytes(instance) + firstRecord + kSlot, Bytes(instance) + firstRecord,
                   instance->nextFree - firstRecord);
        for (uint32_t i = 0; i < instance->count; ++i) {
            uint32_t slot = instance->properties + i * kSlot;
            // The slot is corrected first because the record already lies at its new place; the
            // old offset would change the wrong bytes. For a second property, a record at 33 is
            // now at 37, and its name offset goes from 49 to 53.
            AddToU32(instance, slot, kSlot);
            uint32_t record = LoadU32(instance, slot);
            AddToU32(instance, record + offsetof(InstanceProperty, name), kSlot);
            AddToU32(instance, record + offsetof(InstanceProperty, value), kSlot);
        }
    }

    // The new record starts one slot beyond the old free byte, for the same reason. In the fresh
    // instance above it is at 33, its name at 49, its value at 51, and the next free byte is 53.
    uint32_t recordAt = instance->nextFree + kSlot;
    InstanceProperty record{};
    record.name = recordAt + sizeof(InstanceProperty);
    record.value = record.name + nameLength + 1;
    memcpy(Bytes(instance) + recordAt, &record, sizeof record);
    memcpy(Bytes(instance) + record.name, name, nameLength + 1);
    memcpy(Bytes(instance) + record.value, value, valueLength + 1);
    // The position of the first record before the move is now the vacant last slot.
    StoreU32(instance, firstRecord, recordAt);
    instance->count += 1;
    instance->nextFree = record.value + valueLength + 1;
    return CIM_OK;
}

// A null argument is traced as a failed assertion, while a wrong magic just gives null. Unreadable
// properties are skipped, and the first match wins when a name occurs twice. The result points
// into the instance.
const char* ObjMgrInstanceGetPropertyValue(const ObjMgrInstance* instance, const char* name)
{
    if (instance == nullptr || name == nullptr) {
        TRACE_ASSERT_FAILED();
        return nullptr;
    }
    if (!InstanceValid(instance)) {
        return nullptr;
    }
    for (uint32_t i = 0, count = PropertyCount(instance); i < count; ++i) {
        const char* propertyName = nullptr;
        const char* propertyValue = nullptr;
        if (ObjMgrInstanceGetPropertyAt(instance, i, &propertyName, &propertyValue) &&
            StrEqual(propertyName, name)) {
            return propertyValue;
        }
    }
    return nullptr;
}

// Null means that this is no instance; an instance whose name can't be read gives the empty text.
const char* ObjMgrInstanceGetClassName(const ObjMgrInstance* instance)
{
    if (!InstanceValid(instance)) {
        return nullptr;
    }
    const char* name = InstanceText(instance, instance->className);
    return name != nullptr ? name : "";
}

uint32_t ObjMgrInstanceGetPropertyCount(const ObjMgrInstance* instance)
{
    return InstanceValid(instance) ? PropertyCount(instance) : 0;
}

// Use the outputs only when the result is true: a bad text can leave one of them null, and an
// earlier failure leaves both untouched.
bool ObjMgrInstanceGetPropertyAt(const ObjMgrInstance* instance, uint32_t position,
                                 const char** name, const char** value)
{
    InstanceProperty record{};
    if (!InstanceValid(instance) || name == nullptr || value == nullptr ||
        !RecordAt(instance, position, &record)) {
        return false;
    }
    *name = InstanceText(instance, record.name);
    *value = InstanceText(instance, record.value);
    return *name != nullptr && *value != nullptr;
}

// ---------------------------------------------------------------------------
// Lists of instances

ObjMgrInstanceList* ObjMgrInitInstanceList(void* buffer, uint32_t size)
{
    if (buffer == nullptr || size < kListHeader) {
        return nullptr;
    }
    memset(buffer, 0, size);
    auto* list = static_cast<ObjMgrInstanceList*>(buffer);
    list->count = 0;
    list->free = kListHeader;
    list->instances = kListHeader;
    list->nextFree = kListHeader;
    list->bytesFree = size - kListHeader;
    list->end = size;
    list->magic = OBJMGR_INSTANCE_LIST_MAGIC;
    return list;
}

// Reserves nothing: until an instance is added, repeated calls return the same place. The size can
// be 0.
void* ObjMgrInstanceListFreeSpace(ObjMgrInstanceList* list, uint32_t* size)
{
    if (!ListValid(list) || size == nullptr) {
        return nullptr;
    }
    *size = list->bytesFree;
    return Bytes(list) + list->free;
}

// Takes in the instance built in the free space and moves it up by one slot. The caller's pointer
// to it is stale afterwards, as are those from ObjMgrInstanceListGetAt.
CIM_STATUS ObjMgrInstanceListAdd(ObjMgrInstanceList* list, ObjMgrInstance* instance)
{
    if (!ListValid(list) || !InstanceValid(instance)) {
        return CIM_INVALID_PARAMETER;
    }
    // The instance must be the one built over the list's free space.
    if (Bytes(instance) != Bytes(list) + list->free) {
        return CIM_INVALID_PARAMETER;
    }
    uint32_t arrayEnd = list->instances + list->count * kSlot;
    // Only the used part of the instance is kept, not all the space it was given. With nextFree 53
    // in an empty list, bytes 28 to 80 move up by 4.
    uint64_t moveEnd = static_cast<uint64_t>(list->free) + instance->nextFree;
    if (moveEnd + kSlot > list->end) {
        return CIM_BUFFER_TOO_SMALL;
    }

    // One more slot in the offset array: everything behind it moves up. The
    // offsets inside each instance are its own and move with it.
    MoveMemory(Bytes(list) + arrayEnd + kSlot, Bytes(list) + arrayEnd,
               static_cast<uint32_t>(moveEnd) - arrayEnd);
    for (uint32_t i = 0; i < list->count; ++i) {
        AddToU32(list, list->instances + i * kSlot, kSlot);
    }
    uint32_t movedAt = list->free + kSlot;
    auto* moved = reinterpret_cast<ObjMgrInstance*>(Bytes(list) + movedAt);
    // Final once listed: nothing more may be added to it.
    moved->end = moved->nextFree;
    // In that example slot 28 receives 32, and the next instance is built at 32 + 53 = 85.
    StoreU32(list, arrayEnd, movedAt);
    list->count += 1;
    list->free = movedAt + moved->nextFree;
    list->nextFree = list->free;
    list->bytesFree = list->end - list->free;
    return CIM_OK;
}

// Capped like the property count, so a damaged count can't send a loop over positions far past the
// buffer.
uint32_t ObjMgrInstanceListGetCount(const ObjMgrInstanceList* list)
{
    if (!ListValid(list)) {
        return 0;
    }
    uint32_t slots = SlotsInside(list->instances, list->end);
    return list->count < slots ? list->count : slots;
}

// Null covers a position beyond the count as well as a damaged entry, so a loop must test every
// result.
const ObjMgrInstance* ObjMgrInstanceListGetAt(const ObjMgrInstanceList* list, uint32_t position)
{
    if (!ListValid(list) || position >= list->count) {
        return nullptr;
    }
    uint64_t slot = static_cast<uint64_t>(list->instances) + static_cast<uint64_t>(position) * kSlot;
    if (slot < kListHeader || slot + kSlot > list->end) {
        return nullptr;
    }
    uint32_t at = LoadU32(list, static_cast<uint32_t>(slot));
    // A whole header must fit before the magic and the end of the instance may be read; only then
    // can its full extent be compared with the list.
    if (at < kListHeader || static_cast<uint64_t>(at) + kInstanceHeader > list->end) {
        return nullptr;
    }
    const auto* instance = reinterpret_cast<const ObjMgrInstance*>(Bytes(list) + at);
    if (!InstanceValid(instance) || static_cast<uint64_t>(at) + instance->end > list->end) {
        return nullptr;
    }
    return instance;
}

// ---------------------------------------------------------------------------
// Name lists (no provider of this program fills one)

ObjMgrNameList* ObjMgrInitNameList(void* buffer, uint32_t size)
{
    // A buffer of just the 20-byte header is accepted and has no room for names.
    if (buffer == nullptr || size < sizeof(ObjMgrNameList)) {
        return nullptr;
    }
    memset(buffer, 0, size);
    auto* list = static_cast<ObjMgrNameList*>(buffer);
    list->count = 0;
    list->first = sizeof(ObjMgrNameList);
    list->nextFree = sizeof(ObjMgrNameList);
    list->end = size;
    list->magic = OBJMGR_NAME_LIST_MAGIC;
    return list;
}
