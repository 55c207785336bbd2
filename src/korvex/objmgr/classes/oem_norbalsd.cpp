// OEM_QARN_NorbalSD: the SD card of the flash media. The enable switch is a
// string, so its Min and Max are not applied (the class's validator allows
// 0 or 1).
#include "norbalsd.h"
#include "oem_rows.h"

namespace {

// Declares the card's five properties and binds each by name to card-level accessors. Four have a
// getter alone; NorbalSDEnable also has a setter and carries no Read qualifier. The local macros
// give some qualifiers type codes other than those of the shared shorthand.
#define OEM_SD_MAXLEN OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "32")
#define OEM_SD_READ OEM_QUALIFIER("Read", CIM_TYPE_STRING, "32")
#define OEM_SD_VALUES(v) OEM_QUALIFIER("Values", CIM_TYPE_BOOLEAN, v)
constexpr QualifierEntry kSize[] = {OEM_READ, OEM_SD_MAXLEN, OEM_END_QUALIFIERS};
// Map and values pair by position: 0 is Green, 1 and 2 are both Yellow, 3 is Red. Yellow therefore
// does not lead back to a single number, and an entry inserted in one list shifts the pairs unless
// the other list gets one too.
constexpr QualifierEntry kHealth[] = {OEM_SD_READ, OEM_VALUEMAP("0,1,2,3"), OEM_SD_VALUES("Green,Yellow,Yellow,Red"),
                                      OEM_END_QUALIFIERS};
constexpr QualifierEntry kLatch[] = {OEM_SD_READ, OEM_VALUEMAP("0,1"), OEM_SD_VALUES("Off,On"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kEnable[] = {OEM_MAXLEN("32"), OEM_MIN("0"), OEM_MAX("1"), OEM_END_QUALIFIERS};
#undef OEM_SD_MAXLEN
#undef OEM_SD_READ
#undef OEM_SD_VALUES

}  // namespace

const ClassPropertyEntry oemNorbalSDClassProperties[] = {
    OEM_PROPERTY("NorbalSDSize", CIM_TYPE_STRING, kSize),
    OEM_PROPERTY("NorbalSDAvailableSize", CIM_TYPE_STRING, kSize),
    OEM_PROPERTY("NorbalSDHealth", CIM_TYPE_STRING, kHealth),
    OEM_PROPERTY("NorbalSDWriteLatch", CIM_TYPE_STRING, kLatch),
    OEM_PROPERTY("NorbalSDEnable", CIM_TYPE_STRING, kEnable),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemNorbalSDPropertyTable[] = {
    {.name = "NorbalSDSize", .cardGetter = NorbalSDSize},
    {.name = "NorbalSDAvailableSize", .cardGetter = NorbalSDGetAvailableSize},
    {.name = "NorbalSDHealth", .cardGetter = NorbalSDGetHealth},
    {.name = "NorbalSDWriteLatch", .cardGetter = NorbalSDGetWriteProtect},
    {.name = "NorbalSDEnable",
     .cardGetter = NorbalSDEnabled,
     .cardSetter = NorbalSDEnable},
    {nullptr},
};
