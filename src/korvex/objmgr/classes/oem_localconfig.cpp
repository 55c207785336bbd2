// OEM_QARN_LocalConfig: the two locks on configuration from the managed
// server.
#include "oem_rows.h"
#include "consred.h"

const ClassPropertyEntry oemLocalConfigClassProperties[] = {
    OEM_PROPERTY("bbb_conf_Disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("local_cfg_disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemLocalConfigPropertyTable[] = {
    {"bbb_conf_Disable", BbbCfgDisabled, BbbCfgDisable},
    {"local_cfg_disable", LocalCfgDisabled, LocalCfgDisable},
    {nullptr},
};
