// OEM_QARN_Sensor: one sensor per instance, keyed by Index; its own
// provider serves it, without a property table.
#include "oem_rows.h"

namespace {

// Declares what a sensor instance shows and binds no accessors, so a property added to the table
// also needs an answer from the class's provider. Status and Type are numbers with a text property
// for each, while the reading and the four thresholds are strings.
constexpr QualifierEntry kKey[] = {OEM_KEY, OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};
// The lists pair by position: 0 means Threshold and 1 means Discrete.
constexpr QualifierEntry kFormat[] = {OEM_READ, OEM_VALUEMAP("0,1"), OEM_VALUES("Threshold, Discrete"),
                                      OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSensorClassProperties[] = {
    OEM_PROPERTY("Index", CIM_TYPE_UINT32, kKey),
    OEM_PROPERTY("Name", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("Status", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("Type", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("Format", CIM_TYPE_UINT8, kFormat),
    OEM_PROPERTY("StatusText", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("TypeText", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("Reading", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("WarningThresholdMin", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("WarningThresholdMax", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("FailThresholdMin", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("FailThresholdMax", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("State", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("StateValue", CIM_TYPE_UINT32, nullptr),
    OEM_END_PROPERTIES,
};
