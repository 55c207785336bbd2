// OEM_QARN_ServerInfo: the server's next boot device. "Values" without a
// "ValueMap" does not restrict the text; the setter judges it.
#include "norbalsd.h"
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kBootDevice[] = {
    OEM_VALUES("No-Override,PXE,HDD,CD-DVD,BIOS,VFDD,VCD-DVD,ISCSI,NORBAL,FDD,SD"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemServerInfoClassProperties[] = {
    OEM_PROPERTY("ServerBootDevice", CIM_TYPE_STRING, kBootDevice),
    OEM_PROPERTY("ServerBootOnce", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemServerInfoPropertyTable[] = {
    {"ServerBootDevice", ServerInfoGetBootDevice, ServerInfoSetBootDevice},
    {"ServerBootOnce", ServerInfoGetBootOnce, ServerInfoSetBootOnce},
    {nullptr},
};
