// OEM_QARN_ServerInfo: the server's next boot device. "Values" without a
// "ValueMap" does not restrict the text; the setter judges it. Its accessors
// come with their own feature; until then every row answers "not supported".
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
    {"ServerBootDevice", ACCESSOR_NOT_BUILT(ServerInfoGetBootDevice), ACCESSOR_NOT_BUILT(ServerInfoSetBootDevice)},
    {"ServerBootOnce", ACCESSOR_NOT_BUILT(ServerInfoGetBootOnce), ACCESSOR_NOT_BUILT(ServerInfoSetBootOnce)},
    {nullptr},
};
