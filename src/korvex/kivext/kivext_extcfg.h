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
    uint16_t mask = 0;   // the write's mask bit of the field; 0: bit k for field k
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
    // A reply that ends where a field begins is whole, the fields after it
    // zero and empty (the directory groups); else it is refused.
    bool shortAtFieldEnd = false;
};

// The length of a text read from the Kiv: up to its first NUL, or
// kKivExtTextMalformed when a control character (0x01 to 0x1F, 0x7F) stands
// before its end. Bytes 0x80 and above are the text's own.
inline constexpr size_t kKivExtTextMalformed = static_cast<size_t>(-1);
size_t KivExtTextLength(const uint8_t* text, size_t n);

// A group's reply payload (n bytes) into its record: false when it does not
// follow the field table. An empty payload leaves the record as it is.
bool KivExtGroupDecode(const KivExtGroupDef& group, const uint8_t* wire, size_t n, uint8_t* record);

uint32_t KivExtGroupRead(KivIpmi* t, const char* name, const KivExtGroupDef& group, uint8_t index, void* out);
uint32_t KivExtGroupWrite(KivIpmi* t, const char* name, const KivExtGroupDef& group, uint8_t index,
                          uint16_t mask, const void* record);
