// The in-process object manager: the registry of classes and providers, the
// client function table the front end calls, the provider function table
// the class definitions and providers call, and the records and codes they
// share. All values cross it as text.
#pragma once

#include <cstdint>

#include "list.h"
#include "mempool.h"
#include "syscore.h"

// Result of every operation of the object layer and of every provider.
using CIM_STATUS = uint32_t;

enum CimStatusCode : CIM_STATUS {
    CIM_OK = 0,
    CIM_FAILED = 1,              // no provider table, a getter or setter failed, ...
    CIM_ACCESS_DENIED = 2,       // the caller's authority lacks the right
    CIM_VALUE_TOO_BIG = 3,       // a value does not fit the caller's buffer (lists)
    CIM_INVALID_PARAMETER = 4,   // missing or refused argument or value
    CIM_INVALID_CLASS = 5,       // no such class, or no provider for it
    CIM_NO_SUCH_PROPERTY = 6,    // also: no managed-system row for a class name
    CIM_NOT_SUPPORTED = 7,       // the provider lacks the operation
    CIM_ALREADY_EXISTS = 11,     // the class exists already
    CIM_MEDIUM_ABSENT = 26,      // "KeyEnabled": the medium is absent
    CIM_OBJMGR_DAMAGED = 502,    // wrong magic of the manager record at tear-down
    CIM_OUT_OF_MEMORY = 503,     // a pool or the string block is exhausted
    CIM_BUFFER_TOO_SMALL = 504,  // object path or instance buffer too small
    CIM_PROVIDER_EXISTS = 505,
    CIM_NO_PROVIDER = 506,
    CIM_PROVIDER_BUSY = 507,
    CIM_MEMMGR_FAILED = 12300,   // the memory manager could not be created
};

// Type codes of properties and qualifiers.
enum CimType : uint32_t {
    CIM_TYPE_STRING = 0,
    CIM_TYPE_UINT8 = 2,
    CIM_TYPE_SINT8 = 3,
    CIM_TYPE_UINT16 = 4,
    CIM_TYPE_SINT16 = 5,
    CIM_TYPE_UINT32 = 6,
    CIM_TYPE_SINT32 = 7,
    CIM_TYPE_UINT64 = 8,         // never valid
    CIM_TYPE_SINT64 = 9,         // never valid
    CIM_TYPE_BOOLEAN = 10,       // "1" or "0"
    CIM_TYPE_IPV4 = 14,          // dotted decimal
};

// ---------------------------------------------------------------------------
// Authority of a caller, owned by the caller. The object layer and the base
// provider read only the rights bits.
struct AuthContext {
    uint32_t rights;
    uint32_t sessionId;          // 0 on the local command line
    uint32_t word2;
};

enum AuthRight : uint32_t {
    AUTH_READ = 0x001,           // read properties and instances; read-only methods
    AUTH_WRITE = 0x002,          // write properties; modify, create, delete instances
    AUTH_USERS = 0x004,
    AUTH_CLEAR_LOGS = 0x008,     // logs and the crash screen
    AUTH_POWER = 0x010,
    AUTH_VIRTUAL_MEDIA = 0x040,
    AUTH_TEST_ALERTS = 0x080,
    AUTH_DIAGNOSTICS = 0x100,
    AUTH_ADMINISTRATOR = 0x1FF,  // all of the above: administrator-only operations
};

// The authority a new handle carries until its owner binds one: no rights.
extern const AuthContext kivNoAuthContext;

constexpr uint32_t OBJMGR_MAGIC = 0x67826438u;
constexpr uint32_t OBJMGR_MAX_NAME = 64;              // names are shorter
constexpr uint32_t OBJMGR_MAX_VALUE = 1024;           // longest SetProperty value
constexpr uint32_t OBJMGR_MAX_CLASS_QUALIFIER_VALUE = 1024;
constexpr uint32_t OBJMGR_MAX_PROPERTY_QUALIFIER_VALUE = 511;
constexpr uint32_t OBJMGR_MAX_STRING_LENGTH = 1025;   // string property without MaxLen
constexpr uint32_t OBJMGR_STRING_BLOCK_SIZE = 32768;

// ---------------------------------------------------------------------------
// Registry records. Names and values live in the manager's string block.
struct QualifierObject {
    const char* name;
    uint32_t type;               // CimType
    const char* value;
    uint32_t flag1;              // stored, never interpreted
    uint32_t flag2;
};

struct PropertyObject {
    const char* name;
    uint32_t reserved;           // always 0
    uint32_t type;               // CimType
    ListObject* qualifiers;      // QualifierObject
};

struct ClassObject {
    const char* name;
    ClassObject* superclass;     // or null
    ListObject* properties;      // PropertyObject
    ListObject* qualifiers;      // class qualifiers, QualifierObject
};

// The one manager record of the process. The limits are counts of entries:
// each sizes the pool of its kind of record.
struct ObjMgr {
    uint32_t magic;              // OBJMGR_MAGIC once start-up succeeded
    uint16_t maxClasses;
    uint16_t maxProperties;
    uint16_t maxQualifiers;
    uint16_t maxProviders;
    uint16_t maxHandles;
    uint8_t maxNameLength;
    MemBlock* strings;
    ListObject* classes;         // ClassObject
    ListObject* providers;       // ProviderRecord
};

extern ObjMgr* pObjMgr;

// Rows of the static class tables, each table ended by a row with a null name.
struct QualifierEntry {
    const char* name;
    uint32_t type;
    const char* value;
    uint32_t flag1;
    uint32_t flag2;
};

struct ClassPropertyEntry {
    const char* name;
    const char* defaultValue;    // never read
    uint32_t type;
    const QualifierEntry* qualifiers;  // or null
};

// ---------------------------------------------------------------------------
// Instance buffers, lists of instances and name lists live in caller memory
// with a fixed byte layout (instance.h).
struct ObjMgrInstance;
struct ObjMgrInstanceList;
struct ObjMgrNameList;

// Memory a method works on for its caller (an output area, an array of
// records). It travels beside the method's name/value input, which carries
// only values (a length, a count), never an address.
struct ObjMgrMethodMemory {
    void* data;
    uint32_t size;               // bytes at data
};

// One row of a provider property table: the property's accessors. A plain
// class fills getter and setter; keyed classes the indexed forms; the SD-card
// classes the forms with the trailing status word. A missing function is null.
struct ProviderPropertyEntry {
    const char* name;
    SyscoreGetter getter = nullptr;
    SyscoreSetter setter = nullptr;
    SyscoreIndexedGetter indexedGetter = nullptr;
    SyscoreIndexedSetter indexedSetter = nullptr;
    SyscoreCardGetter cardGetter = nullptr;
    SyscoreCardSetter cardSetter = nullptr;
    SyscorePartitionGetter partitionGetter = nullptr;
    SyscorePartitionSetter partitionSetter = nullptr;
};

// True when the row holds a setter of any form.
bool ProviderPropertyHasSetter(const ProviderPropertyEntry& row);

struct ProviderRecord;

// The ten provider operations; each takes the manager's copy of the record.
using ProviderPropertyValidateFn = CIM_STATUS (*)(ProviderRecord* record, const char* className,
                                                  const char* propertyName, const char* value,
                                                  const ProviderPropertyEntry* table);
using ProviderGetInstanceFn = CIM_STATUS (*)(ProviderRecord* record, const char* path,
                                             const char* filter, ObjMgrInstance* instance);
using ProviderCreateInstanceFn = CIM_STATUS (*)(ProviderRecord* record, const char* path);
using ProviderDeleteInstanceFn = CIM_STATUS (*)(ProviderRecord* record, const char* path);
using ProviderModifyInstanceFn = CIM_STATUS (*)(ProviderRecord* record, const char* path,
                                                const char* list);
using ProviderEnumerateInstancesFn = CIM_STATUS (*)(ProviderRecord* record, const char* className,
                                                    uint32_t flags, ObjMgrInstanceList* list);
using ProviderEnumerateInstanceNamesFn = CIM_STATUS (*)(ProviderRecord* record,
                                                        const char* className,
                                                        ObjMgrNameList* list);
using ProviderGetPropertyFn = CIM_STATUS (*)(ProviderRecord* record, const char* path,
                                             const char* propertyName, uint16_t size, char* out);
using ProviderSetPropertyFn = CIM_STATUS (*)(ProviderRecord* record, const char* path,
                                             const char* propertyName, const char* value);
using ProviderInvokeMethodFn = CIM_STATUS (*)(ProviderRecord* record, const char* path,
                                              const char* methodName, const char* input,
                                              uint32_t outSize, char* out, uint32_t* methodStatus,
                                              const ObjMgrMethodMemory* memory);

// Selected by the client operations (mask 2); every registration uses 14.
constexpr uint8_t PROVIDER_FLAGS = 14;
constexpr uint8_t PROVIDER_CLIENT_MASK = 2;

// Describes the provider of one class. A null operation is not supported.
struct ProviderRecord {
    char name[OBJMGR_MAX_NAME];  // the class name, written on registration
    const ProviderPropertyEntry* propertyTable;
    const AuthContext* authContext;  // the calling handle's, set by every client call
    uint8_t flags;
    ProviderPropertyValidateFn propertyValidate;
    ProviderGetInstanceFn getInstance;
    ProviderCreateInstanceFn createInstance;
    ProviderDeleteInstanceFn deleteInstance;
    ProviderModifyInstanceFn modifyInstance;
    ProviderEnumerateInstancesFn enumerateInstances;
    ProviderEnumerateInstanceNamesFn enumerateInstanceNames;
    ProviderGetPropertyFn getProperty;
    ProviderSetPropertyFn setProperty;
    ProviderInvokeMethodFn invokeMethod;
};

// ---------------------------------------------------------------------------
// Client handle: from ObjMgrConnect to ObjMgrDisconnect.
struct ObjMgrHandle {
    uint32_t magic;              // OBJMGR_MAGIC
    const AuthContext* authContext;
};

// The 20 operations of the front end, in slot order.
struct ClientInterfaceTable {
    CIM_STATUS (*connect)(ObjMgrHandle** out);
    CIM_STATUS (*disconnect)(ObjMgrHandle* handle);
    CIM_STATUS (*getInstance)(ObjMgrHandle* handle, const char* path, const char* filter,
                              ObjMgrInstance* instance);
    CIM_STATUS (*createInstance)(ObjMgrHandle* handle, const char* path);
    CIM_STATUS (*deleteInstance)(ObjMgrHandle* handle, const char* path);
    CIM_STATUS (*modifyInstance)(ObjMgrHandle* handle, const char* path, const char* list);
    CIM_STATUS (*enumerateInstances)(ObjMgrHandle* handle, const char* className, uint32_t flags,
                                     ObjMgrInstanceList* list);
    CIM_STATUS (*enumerateInstanceNames)(ObjMgrHandle* handle, const char* className,
                                         ObjMgrNameList* list);
    CIM_STATUS (*getProperty)(ObjMgrHandle* handle, const char* path, const char* propertyName,
                              uint16_t size, char* out);
    CIM_STATUS (*setProperty)(ObjMgrHandle* handle, const char* path, const char* propertyName,
                              const char* value);
    CIM_STATUS (*invokeMethod)(ObjMgrHandle* handle, const char* path, const char* methodName,
                               const char* input, uint32_t outSize, char* out,
                               uint32_t* methodStatus, const ObjMgrMethodMemory* memory);
    CIM_STATUS (*clientStub)();
    const QualifierObject* (*getPropertyQualifier)(const char* className, const char* propertyName,
                                                   const char* qualifierName);
    const PropertyObject* (*getPropertyObject)(const char* className, const char* propertyName);
    ObjMgrInstance* (*initInstance)(void* buffer, uint32_t size);
    ObjMgrInstanceList* (*initInstanceList)(void* buffer, uint32_t size);
    ObjMgrNameList* (*initNameList)(void* buffer, uint32_t size);
    CIM_STATUS (*validateProperty)(const char* className, const char* propertyName,
                                   const char* value);
    const char* (*instanceGetPropertyValue)(const ObjMgrInstance* instance, const char* name);
    CIM_STATUS (*setAuthContext)(ObjMgrHandle* handle, const AuthContext* authority);
};

// The object manager's services for class definitions and providers.
struct ProviderInterfaceTable {
    CIM_STATUS (*registerProvider)(const char* className, const ProviderRecord* record);
    CIM_STATUS (*unregisterProvider)(const char* className);
    CIM_STATUS (*createClass)(const char* className, const char* superclassName);
    CIM_STATUS (*deleteClass)(const char* className);
    CIM_STATUS (*addProperty)(const char* className, const char* propertyName, uint32_t type);
    CIM_STATUS (*addClassQualifier)(const char* className, const char* name, uint32_t type,
                                    const char* value, uint32_t flag1, uint32_t flag2);
    CIM_STATUS (*addPropertyQualifier)(const char* className, const char* propertyName,
                                       const char* name, uint32_t type, const char* value,
                                       uint32_t flag1, uint32_t flag2);
    CIM_STATUS (*defineClass)(const char* className, const QualifierEntry* qualifiers,
                              const ClassPropertyEntry* properties);
    CIM_STATUS (*validateClassName)(const char* className, const char* name);
    ObjMgrInstance* (*initInstance)(void* buffer, uint32_t size);
    CIM_STATUS (*instanceSetClassName)(ObjMgrInstance* instance, const char* className);
    CIM_STATUS (*instanceAddProperty)(ObjMgrInstance* instance, const char* name,
                                      const char* value);
    ObjMgrInstanceList* (*initInstanceList)(void* buffer, uint32_t size);
    CIM_STATUS (*instanceListAdd)(ObjMgrInstanceList* list, ObjMgrInstance* instance);
    ObjMgrNameList* (*initNameList)(void* buffer, uint32_t size);
    CIM_STATUS (*providerStub)();
};

const ClientInterfaceTable* ObjMgrGetInterface();
const ProviderInterfaceTable* ObjMgrGetProviderInterface();

// ---------------------------------------------------------------------------
// Manager start and stop.
CIM_STATUS ObjMgrInit();
CIM_STATUS ObjMgrUninit();
CIM_STATUS CimClassesInit();
CIM_STATUS CimClassesUninit();

// Registry.
ClassObject* ObjMgrFindClass(const char* className);
ProviderRecord* ObjMgrGetProviderObject(const char* className, uint8_t mask);
const PropertyObject* ObjMgrGetPropertyObject(const char* className, const char* propertyName);
const QualifierObject* ObjMgrGetPropertyQualifier(const char* className, const char* propertyName,
                                                  const char* qualifierName);
CIM_STATUS ObjMgrCreateClass(const char* className, const char* superclassName);
CIM_STATUS ObjMgrDeleteClass(const char* className);
CIM_STATUS ObjMgrAddProperty(const char* className, const char* propertyName, uint32_t type);
CIM_STATUS ObjMgrAddClassQualifier(const char* className, const char* name, uint32_t type,
                                   const char* value, uint32_t flag1, uint32_t flag2);
CIM_STATUS ObjMgrAddPropertyQualifier(const char* className, const char* propertyName,
                                      const char* name, uint32_t type, const char* value,
                                      uint32_t flag1, uint32_t flag2);
CIM_STATUS ObjMgrDefineClass(const char* className, const QualifierEntry* qualifiers,
                             const ClassPropertyEntry* properties);
CIM_STATUS ObjMgrValidateClassName(const char* className, const char* name);
CIM_STATUS ObjMgrRegisterProvider(const char* className, const ProviderRecord* record);
CIM_STATUS ObjMgrUnregisterProvider(const char* className);
// 1-based position of a registered record in the provider list, 0 for none.
uint32_t ObjMgrGetProviderNumber(const ProviderRecord* record);

// Client operations (slots of ClientInterfaceTable).
CIM_STATUS ObjMgrConnect(ObjMgrHandle** out);
CIM_STATUS ObjMgrDisconnect(ObjMgrHandle* handle);
CIM_STATUS ObjMgrGetInstance(ObjMgrHandle* handle, const char* path, const char* filter,
                             ObjMgrInstance* instance);
CIM_STATUS ObjMgrCreateInstance(ObjMgrHandle* handle, const char* path);
CIM_STATUS ObjMgrDeleteInstance(ObjMgrHandle* handle, const char* path);
CIM_STATUS ObjMgrModifyInstance(ObjMgrHandle* handle, const char* path, const char* list);
CIM_STATUS ObjMgrEnumerateInstances(ObjMgrHandle* handle, const char* className, uint32_t flags,
                                    ObjMgrInstanceList* list);
CIM_STATUS ObjMgrEnumerateInstanceNames(ObjMgrHandle* handle, const char* className,
                                        ObjMgrNameList* list);
CIM_STATUS ObjMgrGetProperty(ObjMgrHandle* handle, const char* path, const char* propertyName,
                             uint16_t size, char* out);
CIM_STATUS ObjMgrSetProperty(ObjMgrHandle* handle, const char* path, const char* propertyName,
                             const char* value);
CIM_STATUS ObjMgrInvokeMethod(ObjMgrHandle* handle, const char* path, const char* methodName,
                              const char* input, uint32_t outSize, char* out,
                              uint32_t* methodStatus, const ObjMgrMethodMemory* memory);
CIM_STATUS ObjMgrClientStub();
CIM_STATUS ObjMgrValidateProperty(const char* className, const char* propertyName,
                                  const char* value);
// A null authority is refused: a handle always carries an explicit one.
CIM_STATUS ObjMgrSetAuthContext(ObjMgrHandle* handle, const AuthContext* authority);
CIM_STATUS ObjMgrProviderStub();
