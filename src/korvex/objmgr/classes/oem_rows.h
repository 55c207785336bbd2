// Shorthand for the rows of the class and provider property tables.
#pragma once

#include "oem_catalogue.h"

// Property qualifiers with their usual type codes; every flag is 0.
#define OEM_READ {"Read", CIM_TYPE_BOOLEAN, "1", 0, 0}
#define OEM_WRITE {"Write", CIM_TYPE_BOOLEAN, "1", 0, 0}
#define OEM_KEY {"Key", CIM_TYPE_BOOLEAN, "1", 0, 0}
#define OEM_MAXLEN(value) {"MaxLen", CIM_TYPE_UINT32, value, 0, 0}
#define OEM_MIN(value) {"Min", CIM_TYPE_UINT32, value, 0, 0}
#define OEM_MAX(value) {"Max", CIM_TYPE_UINT32, value, 0, 0}
#define OEM_VALUEMAP(value) {"ValueMap", CIM_TYPE_STRING, value, 0, 0}
#define OEM_VALUES(value) {"Values", CIM_TYPE_STRING, value, 0, 0}
// The same names with a type code other than the usual one.
#define OEM_QUALIFIER(name, type, value) {name, type, value, 0, 0}
#define OEM_END_QUALIFIERS {nullptr, 0, nullptr, 0, 0}

// A class property row: no default value.
#define OEM_PROPERTY(name, type, qualifiers) {name, nullptr, type, qualifiers}
#define OEM_END_PROPERTIES {nullptr, nullptr, 0, nullptr}

