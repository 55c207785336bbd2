// OEM_QARN_LogRecord: one record of a named log, keyed by RecordNum and
// LogName; its own provider serves it, without a property table.
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kKey[] = {OEM_KEY, OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kLogName[] = {OEM_KEY, OEM_READ, OEM_MAXLEN("64"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kSeverity[] = {OEM_READ, OEM_VALUEMAP("0,1,2,3"), OEM_VALUES("Unknown,Error,Warning,Info"),
                                        OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemLogRecordClassProperties[] = {
    OEM_PROPERTY("RecordNum", CIM_TYPE_UINT32, kKey),
    OEM_PROPERTY("LogName", CIM_TYPE_STRING, kLogName),
    OEM_PROPERTY("Timestamp", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("Description", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("Severity", CIM_TYPE_UINT8, kSeverity),
    OEM_PROPERTY("Source", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("LogData", CIM_TYPE_STRING, nullptr),
    OEM_END_PROPERTIES,
};
