// OEM_QARN_MessageLog: a named log of the controller and its record count;
// its own provider serves it, without a property table.
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kName[] = {OEM_KEY, OEM_READ, OEM_MAXLEN("64"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemMessageLogClassProperties[] = {
    OEM_PROPERTY("Name", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("NumRecords", CIM_TYPE_UINT32, kRead),
    OEM_END_PROPERTIES,
};
