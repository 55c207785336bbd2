// OEM_QARN_NorbalPartition: partitions 1 to 16 of the SD card. Two
// definitions: with the firmware middleware the emulation type is writable
// and limited by its value map; without it, read only.
#include "norbalsd.h"
#include "oem_rows.h"

namespace {

// Describes the partition class twice and binds its property names to one set of partition
// accessors. Both class tables hold the same seven names in the same order and differ only in the
// qualifiers of NorbalEmulationType. A class row and its accessors meet through the name text, so
// a rename has to be made in all three tables.
#define OEM_PART_MAXLEN OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "32")
constexpr QualifierEntry kReadText[] = {OEM_READ, OEM_PART_MAXLEN, OEM_END_QUALIFIERS};
// Eight spellings are listed: both letter cases of each word, and the CD type with and without its
// hyphen. HDD and hdd are there, Hdd is not.
constexpr QualifierEntry kEmulation[] = {OEM_VALUEMAP("floppy,hdd,cd-dvd,Floppy,HDD,CD-DVD,CDDVD,cddvd"),
                                         OEM_END_QUALIFIERS};
constexpr QualifierEntry kEmulationNoMw[] = {OEM_READ, OEM_PART_MAXLEN, OEM_END_QUALIFIERS};
// Neither Read nor ValueMap is here, so the access type and attach state are not marked read only;
// both have setters below.
constexpr QualifierEntry kNoValues[] = {OEM_VALUES(""), OEM_END_QUALIFIERS};
#undef OEM_PART_MAXLEN

}  // namespace

const ClassPropertyEntry oemNorbalPartitionClassProperties[] = {
    OEM_PROPERTY("NorbalPartitionIndex", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionSize", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalEmulationType", CIM_TYPE_STRING, kEmulation),
    OEM_PROPERTY("NorbalPartitionFlashOSVolLabel", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionFormatType", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionAccessType", CIM_TYPE_STRING, kNoValues),
    OEM_PROPERTY("NorbalPartitionAttachState", CIM_TYPE_STRING, kNoValues),
    OEM_END_PROPERTIES,
};

const ClassPropertyEntry oemNorbalPartitionNoMwClassProperties[] = {
    OEM_PROPERTY("NorbalPartitionIndex", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionSize", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalEmulationType", CIM_TYPE_STRING, kEmulationNoMw),
    OEM_PROPERTY("NorbalPartitionFlashOSVolLabel", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionFormatType", CIM_TYPE_STRING, kReadText),
    OEM_PROPERTY("NorbalPartitionAccessType", CIM_TYPE_STRING, kNoValues),
    OEM_PROPERTY("NorbalPartitionAttachState", CIM_TYPE_STRING, kNoValues),
    OEM_END_PROPERTIES,
};

// The emulation setter stays bound here, so it is Read in kEmulationNoMw, not a missing setter,
// that marks the property read only without the middleware. A setter that a row does not name is
// null, as in four of these rows.
const ProviderPropertyEntry oemNorbalPartitionPropTable[] = {
    {.name = "NorbalPartitionIndex", .partitionGetter = NorbalPartitionGetIndex},
    {.name = "NorbalPartitionSize", .partitionGetter = NorbalPartitionGetSize},
    {.name = "NorbalEmulationType",
     .partitionGetter = NorbalPartitionGetEmulationType,
     .partitionSetter = NorbalPartitionSetEmulationType},
    {.name = "NorbalPartitionFlashOSVolLabel", .partitionGetter = NorbalPartitionGetOSVolLabel},
    {.name = "NorbalPartitionFormatType", .partitionGetter = NorbalPartitionGetFormatType},
    {.name = "NorbalPartitionAccessType",
     .partitionGetter = NorbalPartitionGetAccessType,
     .partitionSetter = NorbalPartitionSetAccessType},
    {.name = "NorbalPartitionAttachState",
     .partitionGetter = NorbalPartitionGetAttachState,
     .partitionSetter = NorbalPartitionSetAttachState},
    {nullptr},
};
