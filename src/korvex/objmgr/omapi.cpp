// Object manager registry, client operations and the two function tables.
#include "omapi.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "instance.h"
#include "managedsystem.h"
#include "map.h"
#include "objpath.h"
#include "oem_classes.h"
#include "norbalsd.h"
#include "oslib.h"
#include "power.h"
#include "remotesyslog.h"
#include "setcheck.h"
#include "strlib.h"
#include "tracelog.h"

// Root of the registry. ObjMgrInit allocates it from its own pool and ObjMgrUninit clears it.
// Registry code reaches it through Manager(), which also checks the magic.
ObjMgr* pObjMgr = nullptr;

// ObjMgrConnect binds this to each new handle, so a handle has a non-null authority before
// ObjMgrSetAuthContext is called.
const AuthContext kivNoAuthContext = {0, 0, 0};

namespace {

// ---------------------------------------------------------------------------
// Pools. Requests are served by exact element size, so every kind of record
// gets an element size of its own: each pool then serves one kind, and its
// count is that kind's limit, whatever the records measure on this build.

enum PoolKind : uint32_t {
    // Must stay first: ObjMgrInit creates this pool on its own and then loops from POOL_NODE
    // upwards. The enumerators also index kPoolPlan and kElementSize, so the rows of kPoolPlan
    // must keep this order.
    POOL_MANAGER,
    POOL_NODE,
    POOL_CLASS,
    POOL_PROPERTY,
    POOL_PROVIDER,
    POOL_HANDLE,
    POOL_QUALIFIER,
    POOL_KINDS,
};

// These limits become the element counts of the pools. Classes, properties, qualifiers and
// providers each also use a list node, which gives 64 + 600 + 600 + 64 = 1328 nodes; handles are
// not kept in a list. Raising a limit here raises the node count with it.
constexpr uint16_t kMaxClasses = 64;
constexpr uint16_t kMaxProperties = 600;
constexpr uint16_t kMaxQualifiers = 600;
constexpr uint16_t kMaxProviders = 64;
constexpr uint16_t kMaxHandles = 8;
// One list node per class, property, qualifier and provider record.
constexpr uint32_t kMaxNodes = kMaxClasses + kMaxProperties + kMaxQualifiers + kMaxProviders;

struct PoolPlan {
    uint32_t recordSize;
    uint32_t count;
};

// In creation order.
constexpr std::array<PoolPlan, POOL_KINDS> kPoolPlan = {{
    {sizeof(ObjMgr), 1},
    {LIST_NODE_SIZE, kMaxNodes},
    {sizeof(ClassObject), kMaxClasses},
    {sizeof(PropertyObject), kMaxProperties},
    {sizeof(ProviderRecord), kMaxProviders},
    {sizeof(ObjMgrHandle), kMaxHandles},
    {sizeof(QualifierObject), kMaxQualifiers},
}};

// List nodes keep the size the list module asks for; every other kind is
// rounded up to a multiple of 8 and moved on until no other kind has it.
consteval std::array<uint32_t, POOL_KINDS> DistinctElementSizes()
{
    // Kinds not yet placed hold 0, which no rounded size equals, so they do not count as taken.
    std::array<uint32_t, POOL_KINDS> sizes{};
    sizes[POOL_NODE] = LIST_NODE_SIZE;
    for (uint32_t kind = 0; kind < POOL_KINDS; ++kind) {
        if (kind == POOL_NODE) {
            continue;
        }
        // Rounds up to the next multiple of 8: a record of 20 bytes gets 24, and one of 24 keeps
        // 24.
        uint32_t size = (kPoolPlan[kind].recordSize + 7) / 8 * 8;
        // A bump by 8 can land on the size of a kind already passed in the inner loop, so the scan
        // repeats until a full round finds no clash.
        for (bool taken = true; taken;) {
            taken = false;
            for (uint32_t other = 0; other < POOL_KINDS; ++other) {
                if (other != kind && sizes[other] == size) {
                    taken = true;
                    size += 8;
                }
            }
        }
        sizes[kind] = size;
    }
    return sizes;
}

constexpr std::array<uint32_t, POOL_KINDS> kElementSize = DistinctElementSizes();

// Checks the finished table at compile time: no two kinds share a size, and no element is smaller
// than its record. A clash would let two kinds draw on one pool and break their separate limits.
consteval bool ElementSizesDistinct()
{
    for (uint32_t a = 0; a < POOL_KINDS; ++a) {
        for (uint32_t b = a + 1; b < POOL_KINDS; ++b) {
            if (kElementSize[a] == kElementSize[b]) {
                return false;
            }
        }
        if (kElementSize[a] < kPoolPlan[a].recordSize) {
            return false;
        }
    }
    return true;
}
static_assert(ElementSizesDistinct());

// Brackets a walk or change of the registry's lists.
class RegistryLock {
public:
    // ObjMgrFindClass takes this lock itself, so the functions here call it before they create
    // their own RegistryLock. Keep that order, or the lock would be taken twice by one caller.
    RegistryLock() { ListLock(); }
    ~RegistryLock() { ListUnlock(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

// Null before ObjMgrInit has finished and after ObjMgrUninit, so registry functions can be called
// at those times and fail with a status or null.
ObjMgr* Manager()
{
    return pObjMgr != nullptr && pObjMgr->magic == OBJMGR_MAGIC ? pObjMgr : nullptr;
}

bool Empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// The limit counts the NUL: a limit of 5 accepts up to four characters. At most limit bytes are
// read, so an unterminated text is not followed past that point.
bool ShorterThan(const char* text, uint32_t limit)
{
    return strnlen(text, limit) < limit;
}

// CR, LF, tab, the other bytes below 0x20 and DEL.
bool HasControlCharacter(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
        // otherwise be negative and count as control characters.
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

// Copies a text with its NUL into the string block; null when it is full.
const char* StoreText(ObjMgr* manager, const char* text)
{
    // Texts are not freed one by one. A copy whose record is dropped afterwards keeps its room in
    // the block until ObjMgrUninit releases the whole block.
    uint32_t length = StrLength(text);
    auto* copy = static_cast<char*>(MemBlockGet(manager->strings, length + 1));
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

// Takes back the record just appended (its text did not fit).
void DropLast(ListObject** list)
{
    // Correct only while the caller still holds the lock under which it appended, since otherwise
    // the last record might be another one.
    if (ListFreeObject(list, ListGetLast(*list)) != 0) {
        TRACE_ASSERT_FAILED();
    }
}

// Appends a zeroed record of the kind to a list with its name copied into
// the string block; null, with nothing appended, when either is exhausted.
template <typename Record>
Record* AppendNamed(ObjMgr* manager, ListObject** list, PoolKind kind, const char* name)
{
    // The element size selects the pool, so kind must belong to Record. The record is on the list
    // before its name is set; the caller's lock keeps other walkers from meeting it in that state.
    auto* record = static_cast<Record*>(ListAllocateObject(list, kElementSize[kind]));
    if (record == nullptr) {
        return nullptr;
    }
    record->name = StoreText(manager, name);
    if (record->name == nullptr) {
        DropLast(list);
        return nullptr;
    }
    return record;
}

// The first node of a list whose record has exactly that name.
template <typename Record>
ListObject* FindNamed(ListObject* head, const char* name)
{
    for (ListObject* node = ListGetFirst(head); node != nullptr; node = ListGetNext(node)) {
        // SameName accepts null, so a record without a name is passed over.
        if (SameName(static_cast<Record*>(node->data)->name, name)) {
            return node;
        }
    }
    return nullptr;
}

template <typename Record>
Record* FindNamedRecord(ListObject* head, const char* name)
{
    ListObject* node = FindNamed<Record>(head, name);
    return node != nullptr ? static_cast<Record*>(node->data) : nullptr;
}

// The class of a registered name, created from the managed-system table on
// first use.
ClassObject* FindOrCreateClass(const char* className)
{
    // Call this without the registry lock, since ObjMgrFindClass takes it. After a successful
    // creation the lookup runs again, because the creating call returns only a status.
    ClassObject* cls = ObjMgrFindClass(className);
    if (cls == nullptr && ManagedSystemInitClassAndProvider(className) == CIM_OK) {
        cls = ObjMgrFindClass(className);
    }
    return cls;
}

// A lookup that can change the registry: asking for a property of a class not yet registered may
// create that class and its provider. Null covers a missing argument, manager, class or property
// alike.
PropertyObject* FindPropertyObject(const char* className, const char* propertyName)
{
    if (className == nullptr || propertyName == nullptr || Manager() == nullptr) {
        return nullptr;
    }
    ClassObject* cls = FindOrCreateClass(className);
    return cls != nullptr ? FindNamedRecord<PropertyObject>(cls->properties, propertyName)
                          : nullptr;
}

QualifierObject* AppendQualifier(ObjMgr* manager, ListObject** list, const char* name,
                                 uint32_t type, const char* value, uint32_t flag1, uint32_t flag2)
{
    auto* qualifier = AppendNamed<QualifierObject>(manager, list, POOL_QUALIFIER, name);
    if (qualifier == nullptr) {
        return nullptr;
    }
    // The record is already on the list with its name here, so a value that does not fit must take
    // the record off again.
    qualifier->value = StoreText(manager, value);
    if (qualifier->value == nullptr) {
        DropLast(list);
        return nullptr;
    }
    qualifier->type = type;
    qualifier->flag1 = flag1;
    qualifier->flag2 = flag2;
    return qualifier;
}

}  // namespace

// A row can be written if any one of the four setter forms is present.
bool ProviderPropertyHasSetter(const ProviderPropertyEntry& row)
{
    return row.setter != nullptr || row.indexedSetter != nullptr || row.cardSetter != nullptr ||
           row.partitionSetter != nullptr;
}

// ---------------------------------------------------------------------------
// Manager start and stop

CIM_STATUS ObjMgrInit()
{
    uint32_t start = OSGetTickCount();
    // The manager record itself lives in a pool, so that pool has to exist before the allocation
    // below. The other pools follow once the record is filled in.
    if (MemMgrAddPool(kElementSize[POOL_MANAGER], kPoolPlan[POOL_MANAGER].count) != 0) {
        TRACE_ASSERT_FAILED();
    }
    pObjMgr = static_cast<ObjMgr*>(MemMgrAlloc(kElementSize[POOL_MANAGER]));
    if (pObjMgr == nullptr) {
        TRACE_ASSERT_FAILED();
        ObjMgrUninit();
        return CIM_OUT_OF_MEMORY;
    }
    *pObjMgr = ObjMgr{};
    pObjMgr->maxClasses = kMaxClasses;
    pObjMgr->maxProperties = kMaxProperties;
    pObjMgr->maxQualifiers = kMaxQualifiers;
    pObjMgr->maxProviders = kMaxProviders;
    pObjMgr->maxHandles = kMaxHandles;
    pObjMgr->maxNameLength = OBJMGR_MAX_NAME;

    // A pool that cannot be had leaves its records to fail later with 503.
    for (uint32_t kind = POOL_NODE; kind < POOL_KINDS; ++kind) {
        if (MemMgrAddPool(kElementSize[kind], kPoolPlan[kind].count) != 0) {
            TRACE_ASSERT_FAILED();
        }
    }
    pObjMgr->strings = MemBlockInit(OBJMGR_STRING_BLOCK_SIZE);
    if (pObjMgr->strings == nullptr) {
        ObjMgrUninit();
        return CIM_OUT_OF_MEMORY;
    }
    // Written last: until now Manager() answers null, so nothing can register into a manager
    // without its string block.
    pObjMgr->magic = OBJMGR_MAGIC;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Objmgr Init time: %u msec\n", TRACE_FILE,
                    __LINE__, OSGetTimeDiff(start));
    return CIM_OK;
}

CIM_STATUS ObjMgrUninit()
{
    if (pObjMgr == nullptr) {
        return CIM_OK;
    }
    if (pObjMgr->magic != OBJMGR_MAGIC) {
        return CIM_OBJMGR_DAMAGED;
    }
    // Both run while the magic and the string block are still in place, so registry calls made
    // from them still find a valid manager. The block goes next, and the manager record last.
    CimClassesUninit();
    OemClassesUninit();
    MemBlockUninit(pObjMgr->strings);
    pObjMgr->strings = nullptr;
    // Cleared before the memory goes back, so a stale pointer to the record no longer passes the
    // magic check on its own account.
    pObjMgr->magic = 0;
    MemMgrFree(pObjMgr);
    pObjMgr = nullptr;
    return CIM_OK;
}

CIM_STATUS CimClassesInit()
{
    return CIM_OK;
}

CIM_STATUS CimClassesUninit()
{
    return CIM_OK;
}

// ---------------------------------------------------------------------------
// Registry

ClassObject* ObjMgrFindClass(const char* className)
{
    ObjMgr* manager = Manager();
    if (manager == nullptr || Empty(className)) {
        return nullptr;
    }
    // The lock covers the search only. The returned pointer is into the registry and is valid
    // until the class is deleted or the manager stops.
    RegistryLock lock;
    auto* cls = FindNamedRecord<ClassObject>(manager->classes, className);
    if (cls != nullptr) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: MATCH FOUND: %s\n", TRACE_FILE,
                        __LINE__, className);
    }
    return cls;
}

// Finds the provider of a class, creating both from the managed-system table on first use. A
// record counts when it shares at least one bit with mask, so a mask of 0 matches nothing. Null
// means an unknown class or no provider with such a flag.
ProviderRecord* ObjMgrGetProviderObject(const char* className, uint8_t mask)
{
    ObjMgr* manager = Manager();
    if (manager == nullptr || className == nullptr) {
        return nullptr;
    }
    ClassObject* cls = ObjMgrFindClass(className);
    if (cls == nullptr) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IN CLASSNAME: %s\n", TRACE_FILE,
                        __LINE__, className);
        if (ManagedSystemInitClassAndProvider(className) != CIM_OK) {
            return nullptr;
        }
        // Success of the creating call is not enough: the class must now also be found under this
        // very name.
        cls = ObjMgrFindClass(className);
        if (cls == nullptr) {
            return nullptr;
        }
    } else {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: OUT CLASSNAME: %s\n", TRACE_FILE,
                        __LINE__, className);
    }
    // Taken only now, after the class lookup and creation above, which use the lock themselves.
    RegistryLock lock;
    for (ListObject* node = ListGetFirst(manager->providers); node != nullptr;
         node = ListGetNext(node)) {
        auto* record = static_cast<ProviderRecord*>(node->data);
        if ((record->flags & mask) != 0 && SameName(record->name, cls->name)) {
            return record;
        }
    }
    return nullptr;
}

const PropertyObject* ObjMgrGetPropertyObject(const char* className, const char* propertyName)
{
    return FindPropertyObject(className, propertyName);
}

const QualifierObject* ObjMgrGetPropertyQualifier(const char* className, const char* propertyName,
                                                  const char* qualifierName)
{
    if (qualifierName == nullptr) {
        return nullptr;
    }
    // This may create the class, so it runs before the lock is taken.
    const PropertyObject* property = FindPropertyObject(className, propertyName);
    if (property == nullptr) {
        return nullptr;
    }
    RegistryLock lock;
    return FindNamedRecord<QualifierObject>(property->qualifiers, qualifierName);
}

CIM_STATUS ObjMgrCreateClass(const char* className, const char* superclassName)
{
    ObjMgr* manager = Manager();
    if (manager == nullptr) {
        return CIM_FAILED;
    }
    // The name with its NUL must fit OBJMGR_MAX_NAME, the size of the fixed class name buffers
    // used by the client calls.
    if (Empty(className) || !ShorterThan(className, OBJMGR_MAX_NAME)) {
        return CIM_INVALID_PARAMETER;
    }
    if (ObjMgrFindClass(className) != nullptr) {
        return CIM_ALREADY_EXISTS;
    }
    ClassObject* superclass = nullptr;
    // Null and "" both mean no superclass. Otherwise the superclass must already be registered, so
    // base classes have to be created before those derived from them.
    if (!Empty(superclassName)) {
        if (!ShorterThan(superclassName, manager->maxNameLength)) {
            return CIM_INVALID_PARAMETER;
        }
        superclass = ObjMgrFindClass(superclassName);
        if (superclass == nullptr) {
            return CIM_FAILED;
        }
    }
    RegistryLock lock;
    auto* cls = AppendNamed<ClassObject>(manager, &manager->classes, POOL_CLASS, className);
    if (cls == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_OUT_OF_MEMORY;
    }
    cls->superclass = superclass;
    return CIM_OK;
}

CIM_STATUS ObjMgrDeleteClass(const char* className)
{
    ObjMgr* manager = Manager();
    if (Empty(className)) {
        return CIM_INVALID_CLASS;
    }
    if (manager == nullptr) {
        return CIM_FAILED;
    }
    RegistryLock lock;
    ListObject* node = FindNamed<ClassObject>(manager->classes, className);
    if (node == nullptr) {
        return CIM_FAILED;
    }
    // Its properties, qualifiers and texts go with the pools and the block.
    return ListFreeObject(&manager->classes, node) == 0 ? CIM_OK : CIM_FAILED;
}

// Appends a property to a class that must already exist; unlike the lookups, this does not create
// one. A repeated name is not refused, and later lookups find the first of that name.
CIM_STATUS ObjMgrAddProperty(const char* className, const char* propertyName, uint32_t type)
{
    if (className == nullptr || propertyName == nullptr ||
        !ShorterThan(propertyName, OBJMGR_MAX_NAME)) {
        return CIM_INVALID_PARAMETER;
    }
    ObjMgr* manager = Manager();
    ClassObject* cls = ObjMgrFindClass(className);
    if (manager == nullptr || cls == nullptr) {
        return CIM_INVALID_CLASS;
    }
    RegistryLock lock;
    auto* property =
        AppendNamed<PropertyObject>(manager, &cls->properties, POOL_PROPERTY, propertyName);
    if (property == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_OUT_OF_MEMORY;
    }
    property->reserved = 0;
    property->type = type;
    return CIM_OK;
}

// Both length checks count differently: the name must be shorter than its limit, while the value
// may be exactly OBJMGR_MAX_CLASS_QUALIFIER_VALUE characters long, hence the + 1.
CIM_STATUS ObjMgrAddClassQualifier(const char* className, const char* name, uint32_t type,
                                   const char* value, uint32_t flag1, uint32_t flag2)
{
    if (className == nullptr || name == nullptr || value == nullptr ||
        !ShorterThan(name, OBJMGR_MAX_NAME) ||
        !ShorterThan(value, OBJMGR_MAX_CLASS_QUALIFIER_VALUE + 1)) {
        return CIM_INVALID_PARAMETER;
    }
    ObjMgr* manager = Manager();
    ClassObject* cls = ObjMgrFindClass(className);
    if (manager == nullptr || cls == nullptr) {
        return CIM_INVALID_CLASS;
    }
    RegistryLock lock;
    if (AppendQualifier(manager, &cls->qualifiers, name, type, value, flag1, flag2) == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_OUT_OF_MEMORY;
    }
    return CIM_OK;
}

CIM_STATUS ObjMgrAddPropertyQualifier(const char* className, const char* propertyName,
                                      const char* name, uint32_t type, const char* value,
                                      uint32_t flag1, uint32_t flag2)
{
    if (className == nullptr || propertyName == nullptr || name == nullptr || value == nullptr ||
        !ShorterThan(name, OBJMGR_MAX_NAME) ||
        !ShorterThan(value, OBJMGR_MAX_PROPERTY_QUALIFIER_VALUE + 1)) {
        return CIM_INVALID_PARAMETER;
    }
    ObjMgr* manager = Manager();
    // The property must have been added first. A missing one gives CIM_INVALID_PARAMETER here,
    // whereas a missing class in ObjMgrAddClassQualifier gives CIM_INVALID_CLASS.
    PropertyObject* property = FindPropertyObject(className, propertyName);
    if (manager == nullptr || property == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    RegistryLock lock;
    if (AppendQualifier(manager, &property->qualifiers, name, type, value, flag1, flag2) ==
        nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_OUT_OF_MEMORY;
    }
    return CIM_OK;
}

// Fills a class already made with ObjMgrCreateClass from two arrays that each end at a null name.
// At least one class qualifier is required, while the property array may be empty and a property
// may have no qualifiers. The first failure ends the work, and what was added before it stays.
CIM_STATUS ObjMgrDefineClass(const char* className, const QualifierEntry* qualifiers,
                             const ClassPropertyEntry* properties)
{
    if (qualifiers == nullptr || properties == nullptr || qualifiers[0].name == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    for (const QualifierEntry* q = qualifiers; q->name != nullptr; ++q) {
        CIM_STATUS status =
            ObjMgrAddClassQualifier(className, q->name, q->type, q->value, q->flag1, q->flag2);
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            return status;
        }
    }
    for (const ClassPropertyEntry* p = properties; p->name != nullptr; ++p) {
        // The property goes in before its qualifiers, because ObjMgrAddPropertyQualifier looks it
        // up by name.
        CIM_STATUS status = ObjMgrAddProperty(className, p->name, p->type);
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            return status;
        }
        for (const QualifierEntry* q = p->qualifiers; q != nullptr && q->name != nullptr; ++q) {
            status = ObjMgrAddPropertyQualifier(className, p->name, q->name, q->type, q->value,
                                                q->flag1, q->flag2);
            if (status != CIM_OK) {
                TRACE_ASSERT_FAILED();
                return status;
            }
        }
    }
    return CIM_OK;
}

CIM_STATUS ObjMgrValidateClassName(const char* className, const char* name)
{
    // Only className is looked up; name is merely checked for being present and short enough.
    if (ObjMgrFindClass(className) != nullptr && name != nullptr &&
        ShorterThan(name, OBJMGR_MAX_NAME)) {
        return CIM_OK;
    }
    return CIM_INVALID_CLASS;
}

// Stores a copy of the caller's record under the class name, so the caller's own record is not
// referenced afterwards. The class has to exist first, and each class takes one provider: a second
// registration gives CIM_PROVIDER_EXISTS.
CIM_STATUS ObjMgrRegisterProvider(const char* className, const ProviderRecord* record)
{
    if (Empty(className)) {
        return CIM_INVALID_CLASS;
    }
    if (record == nullptr) {
        return CIM_FAILED;
    }
    ObjMgr* manager = Manager();
    if (manager == nullptr || ObjMgrFindClass(className) == nullptr) {
        return CIM_INVALID_CLASS;
    }
    RegistryLock lock;
    if (FindNamed<ProviderRecord>(manager->providers, className) != nullptr) {
        return CIM_PROVIDER_EXISTS;
    }
    auto* copy = static_cast<ProviderRecord*>(
        ListAllocateObject(&manager->providers, kElementSize[POOL_PROVIDER]));
    if (copy == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_OUT_OF_MEMORY;
    }
    *copy = *record;
    StrCopyBounded(copy->name, className);   // registered names are shorter than 64
    return CIM_OK;
}

CIM_STATUS ObjMgrUnregisterProvider(const char* className)
{
    if (Empty(className)) {
        return CIM_INVALID_CLASS;
    }
    ObjMgr* manager = Manager();
    if (manager == nullptr) {
        return CIM_NO_PROVIDER;
    }
    RegistryLock lock;
    ListObject* node = FindNamed<ProviderRecord>(manager->providers, className);
    if (node == nullptr) {
        return CIM_NO_PROVIDER;
    }
    if (ListFreeObject(&manager->providers, node) != 0) {
        TRACE_ASSERT_FAILED();
    }
    return CIM_OK;
}

// The number is the 1-based position in the provider list, and 0 means not registered. It is not a
// lasting identity: with three providers, unregistering the first turns number 2 into 1 and 3 into
// 2.
uint32_t ObjMgrGetProviderNumber(const ProviderRecord* record)
{
    ObjMgr* manager = Manager();
    if (manager == nullptr || record == nullptr) {
        return 0;
    }
    RegistryLock lock;
    uint32_t number = 1;
    for (ListObject* node = ListGetFirst(manager->providers); node != nullptr;
         node = ListGetNext(node), ++number) {
        // Compares addresses, so a copy of a record is not recognised.
        if (node->data == record) {
            return number;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Client operations

namespace {

// Handles carry the same magic value as the manager. ObjMgrDisconnect sets it to 0, so a handle
// not yet reused fails here.
bool HandleValid(const ObjMgrHandle* handle)
{
    return handle != nullptr && handle->magic == OBJMGR_MAGIC;
}

// What ClientFindProvider works out for one call. The name is a copy cut from the path; the record
// belongs to the registry and is shared by the calls on that class.
struct ClientCall {
    char className[OBJMGR_MAX_NAME] = {};
    ProviderRecord* record = nullptr;
};

// Class name and provider of a call: the path's text up to its first '.'
// (the enumerations name the class itself), then the provider, created on
// first use. 0, or 5 for an over-long class part or a class without provider.
CIM_STATUS ClientFindProvider(const char* pathOrClass, bool isPath, ClientCall* call)
{
    std::string_view name = pathOrClass != nullptr ? pathOrClass : "";
    // The text before the first '.' is used as it stands. "Cls.A=1" gives "Cls" and a path without
    // '.' is taken whole, but a namespace in front would become part of the name.
    if (isPath) {
        name = name.substr(0, name.find('.'));
    }
    if (!StrCopyBounded(call->className, name)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_CLASS;
    }
    call->record = ObjMgrGetProviderObject(call->className, PROVIDER_CLIENT_MASK);
    return call->record != nullptr ? CIM_OK : CIM_INVALID_CLASS;
}

// The provider sees the caller's authority.
ProviderRecord* BindCaller(ClientCall& call, const ObjMgrHandle* handle)
{
    // The record holds one authority at a time, a pointer that each call overwrites and that stays
    // after the call. This is why it must be bound before the provider or a validation runs.
    call.record->authContext = handle->authContext;
    return call.record;
}

bool InstanceHasMagic(const ObjMgrInstance* instance)
{
    return instance != nullptr && instance->magic == OBJMGR_INSTANCE_MAGIC;
}

// Numbers reach the provider in one form: "%u" or "%d" of their reading.
void NormaliseNumber(uint32_t type, const char* value, char (&out)[OBJMGR_MAX_VALUE + 1])
{
    switch (type) {
    case CIM_TYPE_UINT8:
    case CIM_TYPE_UINT16:
    case CIM_TYPE_UINT32:
        // The text is read and printed again, so different spellings of one number reach the
        // setter as the same text. The check key in SetterOwnCheck relies on this as well.
        StrFormatBounded(out, sizeof out, "%u", StrToUINT32(value));
        break;
    case CIM_TYPE_SINT8:
    case CIM_TYPE_SINT16:
    case CIM_TYPE_SINT32:
        StrFormatBounded(out, sizeof out, "%d", StrToINT32(value));
        break;
    default:
        TraceLogMessage(TRACE_LEVEL_DEBUG,
                        "DEBUG: %s [%d]: Value does not appear to be numeric type\n", TRACE_FILE,
                        __LINE__);
        StrCopyBounded(out, value);
        break;
    }
    if (strcmp(out, value) != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Property value converted %s->%s\n",
                        TRACE_FILE, __LINE__, value, out);
    }
}

bool IsUnsignedType(uint32_t type)
{
    return type == CIM_TYPE_UINT8 || type == CIM_TYPE_UINT16 || type == CIM_TYPE_UINT32;
}

bool IsSignedType(uint32_t type)
{
    return type == CIM_TYPE_SINT8 || type == CIM_TYPE_SINT16 || type == CIM_TYPE_SINT32;
}

// -1 below, 0 equal, 1 above the bound, in the property's number type.
int CompareNumber(uint32_t type, const char* value, const char* bound)
{
    // Unsigned types need a branch of their own: 4000000000 does not fit an int32_t, yet it must
    // rank above a bound of 100. The results come from comparisons, as a subtraction could
    // overflow.
    if (IsUnsignedType(type)) {
        uint32_t v = StrToUINT32(value);
        uint32_t b = StrToUINT32(bound);
        return v < b ? -1 : (v > b ? 1 : 0);
    }
    int32_t v = StrToINT32(value);
    int32_t b = StrToINT32(bound);
    return v < b ? -1 : (v > b ? 1 : 0);
}

void ValidateTrace(int step)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %d...\n", TRACE_FILE, __LINE__, step);
}

bool InValueMap(const char* valueMap, const char* value)
{
    // 255 is the largest size the uint8_t parameter of NvPairListGetName can carry, so entries of
    // up to 254 characters can be compared.
    char entry[255];
    // The counter is wider than the index it feeds; a uint16_t could never exceed UINT16_MAX and
    // the loop would not end by its condition. For the map "0,1,2" the value "2" matches at index
    // 2, while "3" runs into the missing entry at index 3 and is refused.
    for (uint32_t index = 0; index <= UINT16_MAX; ++index) {
        if (NvPairListGetName(valueMap, static_cast<uint16_t>(index), sizeof entry, entry) != 0) {
            return false;
        }
        if (strcmp(entry, value) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The authority last bound to a handle: a validation asked without a
// handle (a value checked before any call on its class) is judged for
// that caller, never for nobody.
const AuthContext* handleLessAuthority = nullptr;

// The instance, property and value of the last setter check that passed:
// config checks a value before it sets it, and the set's own validation
// right after (nothing changed in between) need not run the setter again.
std::string g_passedCheck;

// Called wherever the remembered result could be out of date: after provider operations other than
// a property read, and before a new check runs.
void ForgetPassedCheck()
{
    g_passedCheck.clear();
}

}  // namespace

CIM_STATUS ObjMgrConnect(ObjMgrHandle** out)
{
    if (out == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // The first connection starts the whole object layer; later ones find it started and get 0 at
    // once.
    if (MapInit() != 0) {
        return CIM_FAILED;
    }
    // The pool for handles holds kMaxHandles elements, so at most 8 connections are open together.
    // When none is left, the caller's pointer is not written.
    auto* handle = static_cast<ObjMgrHandle*>(MemMgrAlloc(kElementSize[POOL_HANDLE]));
    if (handle == nullptr) {
        return CIM_OUT_OF_MEMORY;
    }
    handle->magic = OBJMGR_MAGIC;
    handle->authContext = &kivNoAuthContext;
    *out = handle;
    return CIM_OK;
}

CIM_STATUS ObjMgrDisconnect(ObjMgrHandle* handle)
{
    if (!HandleValid(handle)) {
        return CIM_INVALID_PARAMETER;
    }
    // Handle-less validations must not go on using an authority whose connection has ended.
    if (handleLessAuthority == handle->authContext) {
        handleLessAuthority = nullptr;
    }
    handle->magic = 0;
    MemMgrFree(handle);
    return CIM_OK;
}

CIM_STATUS ObjMgrSetAuthContext(ObjMgrHandle* handle, const AuthContext* authority)
{
    if (!HandleValid(handle) || authority == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // The pointer is kept, not a copy, so the context must live as long as the handle uses it.
    handle->authContext = authority;
    // Also remembered for ObjMgrValidateProperty, which takes no handle. With several connections
    // the latest call here decides.
    handleLessAuthority = authority;
    return CIM_OK;
}

CIM_STATUS ObjMgrGetInstance(ObjMgrHandle* handle, const char* path, const char* filter,
                             ObjMgrInstance* instance)
{
    if (!HandleValid(handle) || !InstanceHasMagic(instance)) {
        return CIM_INVALID_PARAMETER;
    }
    // Resets the instance for reuse within its existing end, so results of an earlier call do not
    // mix with the new ones.
    if (ObjMgrInitInstance(instance, instance->end) == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    ClientCall call;
    if (CIM_STATUS status = ClientFindProvider(path, true, &call); status != CIM_OK) {
        return status;
    }
    // This step sits between finding the provider and calling it, and is set even when the
    // provider has no getInstance. The other operations have no such step and go through
    // ClientOperation.
    instance->provider = ObjMgrGetProviderNumber(call.record);
    if (call.record->getInstance == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    return BindCaller(call, handle)->getInstance(call.record, path, filter, instance);
}

namespace {

constexpr auto kNoSteps = [](const ClientCall&) -> CIM_STATUS { return CIM_OK; };

// Steps of every instance, property and method operation: the handle, the
// class and its provider (created on first use), the provider's operation,
// the operation's own checks (`steps`), then the call with the caller's
// authority bound. The first failing step gives the result.
template <typename Slot, typename Steps, typename... Args>
CIM_STATUS ClientOperation(ObjMgrHandle* handle, const char* pathOrClass, bool isPath,
                           Slot ProviderRecord::*slot, Steps steps, Args... args)
{
    if (!HandleValid(handle)) {
        return CIM_INVALID_PARAMETER;
    }
    ClientCall call;
    if (CIM_STATUS status = ClientFindProvider(pathOrClass, isPath, &call); status != CIM_OK) {
        return status;
    }
    // slot is a pointer to a member of ProviderRecord, so one body serves all operations. An empty
    // slot is reported before any of the operation's own steps run.
    if (call.record->*slot == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // Bound before the steps: the validation they run judges this caller's
    // rights, not those of the call before.
    BindCaller(call, handle);
    if (CIM_STATUS status = steps(call); status != CIM_OK) {
        return status;
    }
    CIM_STATUS status = (call.record->*slot)(call.record, args...);
    // Reading a property leaves a passed check standing. Every other operation run through here
    // drops it, whether the provider succeeded or not.
    if constexpr (!std::is_same_v<Slot, ProviderGetPropertyFn>) {
        ForgetPassedCheck();   // the Kiv may have changed
    }
    return status;
}

}  // namespace

CIM_STATUS ObjMgrCreateInstance(ObjMgrHandle* handle, const char* path)
{
    return ClientOperation(handle, path, true, &ProviderRecord::createInstance, kNoSteps, path);
}

CIM_STATUS ObjMgrDeleteInstance(ObjMgrHandle* handle, const char* path)
{
    return ClientOperation(handle, path, true, &ProviderRecord::deleteInstance, kNoSteps, path);
}

CIM_STATUS ObjMgrModifyInstance(ObjMgrHandle* handle, const char* path, const char* list)
{
    // Every entry is validated before the provider writes any of them; an
    // entry that cannot be read makes the whole list invalid.
    auto validateEntries = [list](const ClientCall& call) -> CIM_STATUS {
        for (uint32_t index = 0; index <= UINT16_MAX; ++index) {
            char name[OBJMGR_MAX_NAME];
            uint32_t found =
                NvPairListGetName(list, static_cast<uint16_t>(index), sizeof name, name);
            // These three are the normal ends: past the last entry, an empty entry at the end of
            // the text, or a null list. An empty or null list therefore passes with nothing to
            // validate and goes on to the provider.
            if (found == NVPAIR_NO_ENTRY || found == NVPAIR_END || found == NVPAIR_MALFORMED) {
                break;
            }
            char value[OBJMGR_MAX_VALUE + 1];
            // An entry without '=' still yields a name above, but no value here, so the list is
            // refused. A name or value too long for its buffer ends the same way.
            if (found != NVPAIR_OK || NvPairListGetValue(list, name, sizeof value, value) != 0) {
                return CIM_INVALID_PARAMETER;
            }
            if (CIM_STATUS status = ObjMgrValidateProperty(call.className, name, value);
                status != CIM_OK) {
                return status;
            }
        }
        return CIM_OK;
    };
    return ClientOperation(handle, path, true, &ProviderRecord::modifyInstance, validateEntries,
                           path, list);
}

CIM_STATUS ObjMgrEnumerateInstances(ObjMgrHandle* handle, const char* className, uint32_t flags,
                                    ObjMgrInstanceList* list)
{
    // The list is checked before the handle, class and provider, so it must have been initialised
    // before any result can be put into it.
    if (list == nullptr || list->magic != OBJMGR_INSTANCE_LIST_MAGIC) {
        return CIM_INVALID_PARAMETER;
    }
    // isPath is false: the text is the class name itself and is not cut at a '.'.
    return ClientOperation(handle, className, false, &ProviderRecord::enumerateInstances,
                           kNoSteps, className, flags, list);
}

CIM_STATUS ObjMgrEnumerateInstanceNames(ObjMgrHandle* handle, const char* className,
                                        ObjMgrNameList* list)
{
    if (list == nullptr || list->magic != OBJMGR_NAME_LIST_MAGIC) {
        return CIM_INVALID_PARAMETER;
    }
    return ClientOperation(handle, className, false, &ProviderRecord::enumerateInstanceNames,
                           kNoSteps, className, list);
}

CIM_STATUS ObjMgrGetProperty(ObjMgrHandle* handle, const char* path, const char* propertyName,
                             uint16_t size, char* out)
{
    auto clearOutput = [size, out](const ClientCall&) -> CIM_STATUS {
        if (out == nullptr) {
            return CIM_INVALID_PARAMETER;
        }
        // Runs after the handle, class and slot checks, so a failure in one of those leaves the
        // caller's buffer as it was. From here on a provider that writes nothing leaves an empty
        // text.
        memset(out, 0, size);
        return CIM_OK;
    };
    return ClientOperation(handle, path, true, &ProviderRecord::getProperty, clearOutput, path,
                           propertyName, size, out);
}

CIM_STATUS ObjMgrSetProperty(ObjMgrHandle* handle, const char* path, const char* propertyName,
                             const char* value)
{
    // Lives in this frame because validate fills it before the provider reads it. The provider
    // receives the pointer, which is fixed before the steps run, while the text behind it is not.
    char normalised[OBJMGR_MAX_VALUE + 1] = {};
    auto validate = [propertyName, value, &normalised](const ClientCall& call) -> CIM_STATUS {
        // Leaves room for the NUL in normalised, so the copy made for non-numeric types cannot be
        // cut short.
        if (value == nullptr || !ShorterThan(value, OBJMGR_MAX_VALUE + 1)) {
            return CIM_INVALID_PARAMETER;
        }
        if (CIM_STATUS status = ObjMgrValidateProperty(call.className, propertyName, value);
            status != CIM_OK) {
            return status;
        }
        const PropertyObject* property = ObjMgrGetPropertyObject(call.className, propertyName);
        if (property == nullptr) {
            return CIM_NO_SUCH_PROPERTY;
        }
        // Normalising comes after validation, so the qualifiers judge the caller's own spelling
        // and the setter gets the uniform one.
        NormaliseNumber(property->type, value, normalised);
        return CIM_OK;
    };
    const char* received = normalised;   // filled in by the steps
    return ClientOperation(handle, path, true, &ProviderRecord::setProperty, validate, path,
                           propertyName, received);
}

CIM_STATUS ObjMgrInvokeMethod(ObjMgrHandle* handle, const char* path, const char* methodName,
                              const char* input, uint32_t outSize, char* out,
                              uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    return ClientOperation(handle, path, true, &ProviderRecord::invokeMethod, kNoSteps, path,
                           methodName, input, outSize, out, methodStatus, memory);
}

CIM_STATUS ObjMgrClientStub()
{
    // Fills one slot of clientInterfaceTable and refuses each call; its provider-side counterpart
    // below accepts instead.
    return CIM_INVALID_PARAMETER;
}

CIM_STATUS ObjMgrProviderStub()
{
    return CIM_OK;
}

namespace {

// The checks a setter makes of its text beyond the type and the qualifiers
// (a string-typed number's range, a cap within what the Kiv can send): the
// validation runs the same function, so config -c, the validation pass of
// a file and the set refuse the same values.
struct SetterCheck {
    // Both names are matched exactly, and valid gets the value as the caller wrote it, before any
    // normalising.
    const char* className;
    const char* propertyName;
    bool (*valid)(const char* value);
};

// Needed for properties whose Min and Max would be skipped because their type is not numeric. A
// row whose names match nothing simply has no effect, so a renamed class or property must be
// changed here too.
constexpr SetterCheck kSetterChecks[] = {
    {"OEM_QARN_RemoteSyslog", "Port", RemoteSysLogPortValid},
    {"OEM_QARN_POWER", "CapWatts", PowerCapWattsValid},
    {"OEM_QARN_POWER", "CapBtu", PowerCapBtuValid},
    {"OEM_QARN_POWER", "CapPercent", PowerCapPercentValid},
    {"OEM_QARN_NorbalSD", "NorbalSDEnable", NorbalSDEnableValid},
};

bool SetterCheckPasses(const char* className, const char* propertyName, const char* value)
{
    for (const SetterCheck& check : kSetterChecks) {
        if (strcmp(check.className, className) == 0 && strcmp(check.propertyName, propertyName) == 0) {
            return check.valid(value);
        }
    }
    // Properties without a row have no extra rule here and pass.
    return true;
}

// A provider that printed its refusal itself answers this.
constexpr CIM_STATUS kAlreadyReported = 1000;

// The setter's own check: the provider's SetProperty runs as for a set,
// with every write held back (SyscoreCheckScope), so that what it refuses
// before writing is refused here. A keyed class is checked only at an
// instance (a path with its key); without a controller interface there is
// nothing to run the setter against.
CIM_STATUS SetterOwnCheck(ProviderRecord* record, const char* path, const char* className,
                          const char* propertyName, const PropertyObject* property, const char* value)
{
    // Without a setter there is nothing to ask, and without an authority there is nobody in whose
    // name it could run.
    if (record->setProperty == nullptr || record->authContext == nullptr) {
        return CIM_OK;
    }
    // Only a class name was given, so no instance is known. The check goes on only for a row with
    // a plain or card setter; an indexed or partition setter, an unknown property or a provider
    // without a table is accepted at this point. The table ends at a null name.
    if (strchr(path, '.') == nullptr) {
        const ProviderPropertyEntry* row = record->propertyTable;
        while (row != nullptr && row->name != nullptr && strcmp(row->name, propertyName) != 0) {
            ++row;
        }
        if (row == nullptr || row->name == nullptr || (row->setter == nullptr && row->cardSetter == nullptr)) {
            return CIM_OK;
        }
    }
    char normalised[OBJMGR_MAX_VALUE + 1] = {};
    NormaliseNumber(property->type, value, normalised);
    // Joins everything the verdict depends on here: instance, property and normalised value. A
    // later call counts as the same check only if all three are equal.
    std::string checked = std::string(path) + '\n' + propertyName + '\n' + normalised;
    if (checked == g_passedCheck) {
        // A passed check is good for one reuse. A third validation of the same value runs the
        // setter again.
        ForgetPassedCheck();
        return CIM_OK;
    }
    ForgetPassedCheck();
    // Must live until Outcome has been read: the setter below runs for real, and the scope is what
    // holds its writes back.
    SyscoreCheckScope scope;
    if (!scope.Active()) {
        return CIM_OK;
    }
    CIM_STATUS status = record->setProperty(record, path, propertyName, normalised);
    SyscoreCheckOutcome outcome = scope.Outcome();
    // A setter that got as far as a write has accepted the value, so the status it returns for the
    // held-back write does not count.
    if (outcome.reachedWrite || status == CIM_OK) {
        g_passedCheck = std::move(checked);
        return CIM_OK;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: The setter of %s.%s refused (%u)\n", TRACE_FILE,
                    __LINE__, className, propertyName, status);
    // The listed statuses pass through because they say something more exact than "bad value". Any
    // other becomes CIM_FAILED when a read failed during the check and CIM_INVALID_PARAMETER when
    // none did, so a 503 without a failed read comes back as 4.
    switch (status) {
    case CIM_ACCESS_DENIED:
    case CIM_NOT_SUPPORTED:
    case CIM_ALREADY_EXISTS:
    case CIM_NO_SUCH_PROPERTY:
    case CIM_MEDIUM_ABSENT:
    case CIM_PROVIDER_BUSY:
    case kAlreadyReported:
        return status;
    default:
        // What the check could not read is a failure, never a verdict on
        // the value.
        return outcome.readFailed ? CIM_FAILED : CIM_INVALID_PARAMETER;
    }
}

}  // namespace

// Judges a value from the general to the specific: arguments, lengths, type, the provider's own
// validation, qualifiers, the shared setter checks and last a trial run of the setter. The first
// refusal is the result. The order matters for the trial run, which then sees only values that
// passed all the rest.
CIM_STATUS ObjMgrValidateProperty(const char* classOrPath, const char* propertyName,
                                  const char* value)
{
    if (classOrPath == nullptr || propertyName == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // A path names the instance whose setter judges the value; the class is
    // its text up to the first '.'.
    char className[OBJMGR_MAX_NAME] = {};
    if (!StrCopyBounded(className, std::string_view(classOrPath).substr(0, std::string_view(classOrPath).find('.')))) {
        return CIM_INVALID_CLASS;
    }
    // The set takes at most this many characters, whatever the qualifiers.
    if (!ShorterThan(value, OBJMGR_MAX_VALUE + 1)) {
        return CIM_INVALID_PARAMETER;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: ObjMgrValidateProperty(): %s, %s\n",
                    TRACE_FILE, __LINE__, className, propertyName);
    // The step numbers show in the debug log how far a value got. A log ending at 9 means it was
    // below Min, and one ending at 13 that it was missing from the ValueMap.
    ValidateTrace(1);
    // May create the class on first use, so a value can be validated before any other call on its
    // class.
    const PropertyObject* property = ObjMgrGetPropertyObject(className, propertyName);
    if (property == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    ValidateTrace(2);
    if (StrValidateType(value, property->type) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    // A text holding a line end, a tab or another control byte would not
    // stay one value of a command line or a configuration file.
    if (property->type == CIM_TYPE_STRING && HasControlCharacter(value)) {
        return CIM_INVALID_PARAMETER;
    }
    ValidateTrace(3);
    ProviderRecord* record = ObjMgrGetProviderObject(className, PROVIDER_CLIENT_MASK);
    if (record == nullptr) {
        return CIM_INVALID_CLASS;
    }
    ValidateTrace(4);
    if (record->propertyValidate != nullptr) {
        // An authority left by an earlier call on this class stays; only a record never bound
        // takes the remembered one, which can itself still be null.
        if (record->authContext == nullptr) {
            record->authContext = handleLessAuthority;
        }
        CIM_STATUS status = record->propertyValidate(record, className, propertyName, value,
                                                     record->propertyTable);
        if (status != CIM_OK) {
            return status;
        }
        ValidateTrace(5);
    }

    uint32_t length = StrLength(value);
    // A MaxLen qualifier replaces the default cap instead of adding to it, so it may allow a
    // string longer than OBJMGR_MAX_STRING_LENGTH. It counts for any type, while the default
    // applies to strings only. A length equal to the limit passes in both cases.
    if (const QualifierObject* maxLen =
            ObjMgrGetPropertyQualifier(className, propertyName, "MaxLen")) {
        ValidateTrace(6);
        if (length > StrToUINT32(maxLen->value)) {
            return CIM_INVALID_PARAMETER;
        }
        ValidateTrace(7);
    } else if (property->type == CIM_TYPE_STRING && length > OBJMGR_MAX_STRING_LENGTH) {
        ValidateTrace(8);
        return CIM_INVALID_PARAMETER;
    }

    // Min and Max are compared only for the six integer types. On a string property they are
    // passed over, even if its text is a number.
    bool numeric = IsUnsignedType(property->type) || IsSignedType(property->type);
    if (const QualifierObject* min = ObjMgrGetPropertyQualifier(className, propertyName, "Min")) {
        ValidateTrace(9);
        // Bounds are inclusive: with a Min of 1, the value 1 compares as 0 and passes, while 0
        // compares as -1 and is refused. Max works the same way from above.
        if (numeric && CompareNumber(property->type, value, min->value) < 0) {
            return CIM_INVALID_PARAMETER;
        }
        ValidateTrace(10);
    }
    if (const QualifierObject* max = ObjMgrGetPropertyQualifier(className, propertyName, "Max")) {
        ValidateTrace(11);
        if (numeric && CompareNumber(property->type, value, max->value) > 0) {
            return CIM_INVALID_PARAMETER;
        }
        ValidateTrace(12);
    }
    if (const QualifierObject* valueMap =
            ObjMgrGetPropertyQualifier(className, propertyName, "ValueMap")) {
        ValidateTrace(13);
        // Compares texts, not numbers, and uses the value before normalising, so "01" does not
        // match an entry "1".
        if (!InValueMap(valueMap->value, value)) {
            return CIM_INVALID_PARAMETER;
        }
        ValidateTrace(14);
    }
    if (!SetterCheckPasses(className, propertyName, value)) {
        return CIM_INVALID_PARAMETER;
    }
    // Repeated because the earlier binding is skipped when the provider has no propertyValidate.
    if (record->authContext == nullptr) {
        record->authContext = handleLessAuthority;
    }
    // Gets the full path rather than the cut class name, so that a setter of a keyed class can be
    // tried at the instance named.
    if (CIM_STATUS status = SetterOwnCheck(record, classOrPath, className, propertyName, property, value);
        status != CIM_OK) {
        return status;
    }
    ValidateTrace(15);
    return CIM_OK;
}

// ---------------------------------------------------------------------------
// Function tables

namespace {

// The initialisers are positional and must follow the field order of ClientInterfaceTable. The
// compiler does not notice every swap: ObjMgrCreateInstance and ObjMgrDeleteInstance, for example,
// have the same signature.
const ClientInterfaceTable clientInterfaceTable = {
    ObjMgrConnect,
    ObjMgrDisconnect,
    ObjMgrGetInstance,
    ObjMgrCreateInstance,
    ObjMgrDeleteInstance,
    ObjMgrModifyInstance,
    ObjMgrEnumerateInstances,
    ObjMgrEnumerateInstanceNames,
    ObjMgrGetProperty,
    ObjMgrSetProperty,
    ObjMgrInvokeMethod,
    ObjMgrClientStub,
    ObjMgrGetPropertyQualifier,
    ObjMgrGetPropertyObject,
    ObjMgrInitInstance,
    ObjMgrInitInstanceList,
    ObjMgrInitNameList,
    ObjMgrValidateProperty,
    ObjMgrInstanceGetPropertyValue,
    ObjMgrSetAuthContext,
};

// Positional as well, with the same risk: ObjMgrUnregisterProvider and ObjMgrDeleteClass both take
// a single name and would trade places without an error.
const ProviderInterfaceTable providerInterfaceTable = {
    ObjMgrRegisterProvider,
    ObjMgrUnregisterProvider,
    ObjMgrCreateClass,
    ObjMgrDeleteClass,
    ObjMgrAddProperty,
    ObjMgrAddClassQualifier,
    ObjMgrAddPropertyQualifier,
    ObjMgrDefineClass,
    ObjMgrValidateClassName,
    ObjMgrInitInstance,
    ObjMgrInstanceSetClassName,
    ObjMgrInstanceAddProperty,
    ObjMgrInitInstanceList,
    ObjMgrInstanceListAdd,
    ObjMgrInitNameList,
    ObjMgrProviderStub,
};

}  // namespace

const ClientInterfaceTable* ObjMgrGetInterface()
{
    // The table is constant and static, so the pointer stays valid for the life of the process,
    // needs no release and can be fetched before ObjMgrConnect.
    return &clientInterfaceTable;
}

const ProviderInterfaceTable* ObjMgrGetProviderInterface()
{
    return &providerInterfaceTable;
}
