// OEM_QARN_PEF: the platform event filters, keyed by FilterIndex. The
// class's own provider answers for the key and EnableAlerts, which have no
// row here; FilterKeyValue and Displayable have rows the class does not
// declare.
#include "oem_rows.h"
#include "pef.h"

namespace {

constexpr QualifierEntry kIndex[] = {OEM_KEY, OEM_MIN("1"), OEM_MAX("33"), OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kAction[] = {OEM_VALUEMAP("0,1,2,3"), OEM_VALUES("None,Powerdown,Reset,Powercycle"),
                                      OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemPefClassProperties[] = {
    OEM_PROPERTY("FilterIndex", CIM_TYPE_UINT32, kIndex),
    OEM_PROPERTY("FilterAction", CIM_TYPE_STRING, kAction),
    OEM_PROPERTY("FilterName", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("EnableAlerts", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("FilterEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry mePefPropertyTable[] = {
    {"FilterAction", nullptr, nullptr, PefGetEventFilterAction, PefSetEventFilterAction},
    {"FilterName", nullptr, nullptr, PefGetFilterName, nullptr},
    {"FilterEnabled", nullptr, nullptr, PefGetFilterEnabled, PefSetFilterEnable},
    {"FilterKeyValue", nullptr, nullptr, PefGetFilterKeyValue, nullptr},
    {"Displayable", nullptr, nullptr, PefGetFilterDisplayable, nullptr},
    {nullptr},
};
