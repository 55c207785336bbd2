// The generic group operations of the extended configuration: every read
// and write slot of a group follows them, described by the group's field
// table and its cache in the private data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivext.h"

struct KivExtFieldDef {
    enum Kind : uint8_t { U8, U16, U32, TEXT8, TEXT16 };
    Kind kind;
    uint16_t capacity;   // texts only
};

struct KivExtGroupDef {
    uint8_t token;
    uint8_t minIndex, maxIndex;
    uint16_t recordSize;
    // Null for a fixed record, which travels byte for byte as in memory.
    const KivExtFieldDef* fields;
    size_t fieldCount;
    // The cache of an index: its valid word and its record.
    uint32_t* (*valid)(KivExtPrivateData& ext, uint8_t index);
    uint8_t* (*record)(KivExtPrivateData& ext, uint8_t index);
};

uint32_t KivExtGroupRead(KivIpmi* t, const char* name, const KivExtGroupDef& group, uint8_t index, void* out);
uint32_t KivExtGroupWrite(KivIpmi* t, const char* name, const KivExtGroupDef& group, uint8_t index,
                          uint16_t mask, const void* record);
