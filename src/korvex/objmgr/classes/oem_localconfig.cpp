// OEM_QARN_LocalConfig: the two locks on configuration from the managed
// server. Its accessors come with their own feature; until then every row
// answers "not supported".
#include "oem_rows.h"

const ClassPropertyEntry oemLocalConfigClassProperties[] = {
    OEM_PROPERTY("bbb_conf_Disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("local_cfg_disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemLocalConfigPropertyTable[] = {
    {"bbb_conf_Disable", ACCESSOR_NOT_BUILT(BbbCfgDisabled), ACCESSOR_NOT_BUILT(BbbCfgDisable)},
    {"local_cfg_disable", ACCESSOR_NOT_BUILT(LocalCfgDisabled), ACCESSOR_NOT_BUILT(LocalCfgDisable)},
    {nullptr},
};
