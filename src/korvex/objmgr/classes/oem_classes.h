// Class definitions: each class of the managed-system table is defined on
// first use from its catalogue row (class qualifiers and property table) and
// deleted by name when the object manager stops.
#pragma once

#include <cstdint>

#include "omapi.h"

constexpr const char* OEM_CLASS_VERSION = "1.0.00000";

// How a class with two definitions picks one when it is defined.
enum OemVariantTest : uint32_t {
    OEM_VARIANT_NONE,
    OEM_VARIANT_KIV_TYPE,     // getKivType: 0 monolithic, 1 modular system
    OEM_VARIANT_MIDDLEWARE,   // KivMwCheckAvail: 0 when the firmware middleware answers
};

struct OemClassDefinition {
    const char* className;
    const char* module;                 // named in the assert line
    const char* descriptionQualifier;   // null: neither qualifiers nor properties
    const char* description;
    OemVariantTest variant;
    const ClassPropertyEntry* properties;       // in force when the test answers 0
    const ClassPropertyEntry* otherProperties;  // for any other answer
};

// The catalogue in managed-system order.
extern const OemClassDefinition oemClassCatalogue[];

// The property table a class is defined with, chosen now.
const ClassPropertyEntry* OemChooseProperties(const OemClassDefinition& definition);

// Defines or deletes the class of a catalogue row.
CIM_STATUS OemClassDefine(uint32_t row);
CIM_STATUS OemClassDelete(uint32_t row);

// Every class at once (no caller reaches it) and the deletion of every class
// at the object manager's stop; both answer 0.
CIM_STATUS OemClassesInit();
CIM_STATUS OemClassesUninit();
