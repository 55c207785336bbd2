// The simulation's own description of the Kiv's extended-configuration
// groups: the fields of each record in wire order. A masked write changes
// the fields whose bit (field k = bit k unless the field names its own) is
// set.
#pragma once

#include <optional>
#include <vector>

#include "kivmodel.hpp"

namespace kivsim::kiv {

struct ExtField {
    enum Kind { U8, U16, U32, Raw, Text8, Text16 };
    const char* name;
    Kind kind;
    unsigned size = 0;      // Raw: bytes; Text: capacity
    bool secret = false;    // masked in the request log
    bool readOnly = false;  // the Kiv keeps its own value on a write
    int maskBit = kFieldIndex;  // the write's mask bit of the field
    bool digest = false;    // a password kept as its digest, never as written
    static constexpr int kFieldIndex = -1;  // bit k for field k
    static constexpr int kNoMask = -2;      // no bit selects it
};

struct ExtGroup {
    unsigned token;
    const char* name;
    unsigned minIndex, maxIndex;
    std::vector<ExtField> fields;
    bool readOnly = false;
};

const ExtGroup* FindGroup(unsigned token);
// The layout of a write's payload: the group's own, except where the Kiv
// takes a request of another shape (token 0x20).
const ExtGroup* FindWriteLayout(unsigned token);
const std::vector<ExtGroup>& Groups();

// Field helpers shared with the firmware command processor and kivctl.
std::optional<std::vector<Bytes>> SplitFields(const ExtGroup& g, const Bytes& payload);
Bytes EmptyRecord(const ExtGroup& g);
// The mask bit that selects field k of g, or -1 when none does.
int FieldMaskBit(const ExtGroup& g, size_t k);

}  // namespace kivsim::kiv
