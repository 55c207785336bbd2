// Fixture records for the decoder tests: SDR records built field by field
// (each in its own 64-byte allocation, so that a read past the record trips
// the address sanitizer), SEL records, and a repository that hands them out
// through the decoder's walk callbacks.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "css.h"

namespace selfixture {

using Bytes = std::vector<uint8_t>;

inline Bytes Blank(uint8_t type) {
    Bytes r(kSdrRecordSize, 0);
    r[2] = 0x51;
    r[3] = type;
    r[4] = static_cast<uint8_t>(kSdrRecordSize - 5);
    return r;
}

inline void PutId(Bytes& r, size_t lengthAt, std::string_view id) {
    const size_t start = lengthAt + 1;
    r[lengthAt] = static_cast<uint8_t>(0xC0 | (id.size() & 0x1F));
    for (size_t i = 0; i < id.size() && start + i < r.size(); ++i) r[start + i] = static_cast<uint8_t>(id[i]);
}

struct Sensor {
    uint8_t owner = 0x20;
    uint8_t number = 0;
    uint8_t entityId = 0;
    uint8_t entityInstance = 1;
    uint8_t sensorType = 0;
    uint8_t eventType = 0x6F;
    std::string_view id = {};
    uint8_t readableMask = 0;  // byte 18
    uint8_t shareCount = 1;    // compact records only
};

inline void PutSensor(Bytes& r, const Sensor& s) {
    r[5] = s.owner;
    r[7] = s.number;
    r[8] = s.entityId;
    r[9] = s.entityInstance;
    r[12] = s.sensorType;
    r[13] = s.eventType;
    r[18] = s.readableMask;
}

inline Bytes Full(const Sensor& s) {
    Bytes r = Blank(kSdrTypeFullSensor);
    PutSensor(r, s);
    PutId(r, 47, s.id);
    return r;
}

inline Bytes Compact(const Sensor& s) {
    Bytes r = Blank(kSdrTypeCompactSensor);
    PutSensor(r, s);
    r[23] = s.shareCount & 0x0F;
    PutId(r, 31, s.id);
    return r;
}

inline Bytes FruLocator(uint8_t entityId, uint8_t entityInstance, std::string_view id) {
    Bytes r = Blank(kSdrTypeFruLocator);
    r[12] = entityId;
    r[13] = entityInstance;
    PutId(r, 15, id);
    return r;
}

// A 16-byte SEL system event record.
struct Event {
    uint8_t recordType = 0x02;
    uint32_t time = 0x4BED2C1D;
    uint8_t generator = 0x20;
    uint8_t sensorType = 0;
    uint8_t sensorNumber = 0;
    uint8_t dirType = 0x6F;  // bit 7 set for a deassertion
    uint8_t ed1 = 0;
    uint8_t ed2 = 0xFF;
    uint8_t ed3 = 0xFF;
};

inline Bytes Sel(const Event& e) {
    Bytes r(kSelRecordSize, 0);
    r[0] = 0x01;
    r[2] = e.recordType;
    for (int i = 0; i < 4; ++i) r[3 + i] = static_cast<uint8_t>(e.time >> (8 * i));
    r[7] = e.generator;
    r[9] = 0x04;
    r[10] = e.sensorType;
    r[11] = e.sensorNumber;
    r[12] = e.dirType;
    r[13] = e.ed1;
    r[14] = e.ed2;
    r[15] = e.ed3;
    return r;
}

// Lower-case hex text of bytes, as kivctl takes records.
inline std::string HexText(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}
inline std::string HexText(const Bytes& b) { return HexText(b.data(), b.size()); }

// Hands its records out through the walk callbacks; counts the walks.
class Repository {
public:
    Repository() = default;
    explicit Repository(std::initializer_list<Bytes> records) : records_(records) {}
    void Add(Bytes r) { records_.push_back(std::move(r)); }
    size_t walks() const { return walks_; }
    size_t fetches() const { return fetches_; }

    static const uint8_t* First(void* context) {
        auto* self = static_cast<Repository*>(context);
        ++self->walks_;
        self->pos_ = 0;
        return self->At();
    }
    static const uint8_t* Next(const uint8_t* /*previous*/, void* context) {
        auto* self = static_cast<Repository*>(context);
        ++self->pos_;
        return self->At();
    }

private:
    const uint8_t* At() {
        if (pos_ >= records_.size()) return nullptr;
        ++fetches_;
        return records_[pos_].data();
    }
    std::vector<Bytes> records_;
    size_t pos_ = 0;
    size_t walks_ = 0;
    size_t fetches_ = 0;
};

}  // namespace selfixture
