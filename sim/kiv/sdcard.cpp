/*
 * Answers the SD card request by reading and changing small byte records in the transaction's Sd
 * area. The first request byte picks the case in HandleSd, which first loads the card state that
 * the cases share. Creating a partition writes the 14-byte record that the listing, changing and
 * boot cases read back. Card clearing, creation, deletion and attach changes also leave a progress
 * record for sub-command 0x25. Completion codes report only short or unknown requests; card errors
 * travel as a status in data byte 0.
 */
#include "sdcard.hpp"

#include <cstdio>

namespace kivsim::kiv {

namespace {

constexpr unsigned kParts = 16;
enum : uint8_t {
    ST_OK = 0, ST_ABSENT = 1, ST_NOT_ENABLED = 4, ST_NOT_INIT = 7, ST_NO_PART = 8, ST_NO_SPACE = 9,
    ST_IN_USE = 17, ST_DUP_LABEL = 14, ST_PENDING = 26,
};

Area& Sd(Txn& t) { return t.area(AreaId::Sd); }

// Only the first byte counts, so a stored value must hold at least one.
uint8_t Byte(Area& a, const std::string& key, uint8_t fallback) { return a.GetOr(key, {fallback})[0]; }

uint32_t U32(Area& a, const std::string& key, uint32_t fallback) {
    Bytes v = a.GetOr(key, {});
    // A missing key yields an empty value, so it takes the fallback just as a value of the wrong
    // length does.
    if (v.size() != 4) return fallback;
    // The top byte is widened before its shift, since as a plain int it could reach the sign bit.
    // Bytes 00 1E 00 00 give 7680.
    return v[0] | v[1] << 8 | v[2] << 16 | uint32_t{v[3]} << 24;
}

Bytes Le(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

std::string SubKey(uint8_t sub) {
    char k[16];
    std::snprintf(k, sizeof k, "status.%02x", sub);
    return k;
}

// There is one record per index, so a later operation on the same partition replaces the earlier
// one.
void Record(Area& a, unsigned index, uint8_t state, uint8_t percent, uint8_t op) {
    a.Set(Key("progress", index), {state, percent, op});
}

// Partition n sits in bit n-1: partitions 1 and 3 give 0x0005.
uint16_t Mask(Area& a) {
    uint16_t m = 0;
    for (unsigned n = 1; n <= kParts; ++n)
        if (a.Has(Key("part", n))) m |= static_cast<uint16_t>(1u << (n - 1));
    return m;
}

RawAnswer Good(Bytes d) { return {0, std::move(d)}; }

// The zero padding keeps an error reply as long as the full reply of the same sub-command.
RawAnswer Status(uint8_t st, size_t pad) {
    Bytes d(pad + 1, 0);
    d[0] = st;
    return Good(d);
}

}  // namespace

RawAnswer HandleSd(Txn& t, const Bytes& req) {
    if (req.empty()) return {cc::kRequestLength, {}};
    Area& a = Sd(t);
    const uint8_t sub = req[0];
    // A non-zero override stops the changing cases before they write. The reading cases still send
    // their data and only carry it in byte 0.
    const uint8_t forced = Byte(a, SubKey(sub), 0);
    const bool present = Byte(a, "card.present", 1) != 0;
    const uint32_t size = U32(a, "card.size", 7680);
    // An untouched area therefore describes a present, enabled, initialised card of 7680 MB, all
    // of it free.
    const uint32_t freeMB = U32(a, "card.free", size);
    switch (sub) {
        case 0x00: {
            // Health is cut to two bits so that it cannot spill into the flags above it. With the
            // defaults the result is 0x04 + 0x10 + 0x80 = 0x94.
            uint8_t flags = Byte(a, "card.health", 0) & 3;
            if (present) flags |= 0x04;
            if (Byte(a, "card.wp", 0)) flags |= 0x08;
            if (Byte(a, "card.enabled", 1)) flags |= 0x10;
            if (Byte(a, "card.init", 1)) flags |= 0x80;
            Bytes d{forced, flags};
            Bytes s = Le(present ? size : 0), f = Le(present ? freeMB : 0);
            d.insert(d.end(), s.begin(), s.end());
            d.insert(d.end(), f.begin(), f.end());
            d.insert(d.end(), {0, 0});
            return Good(d);
        }
        case 0x01: {
            if (req.size() < 2) return {cc::kRequestLength, {}};
            if (forced) return Status(forced, 0);
            if (!present) return Status(ST_ABSENT, 0);
            if (req[1] == 0 || req[1] == 1) {
                a.Set("card.enabled", {req[1]});
            } else if (req[1] == 2) {
                // Value 2 empties the card: partitions and boot choice go, and the free space
                // returns to the full size. The enabled flag keeps its value.
                for (unsigned n = 1; n <= kParts; ++n) a.Erase(Key("part", n));
                a.Erase("boot");
                a.Set("card.init", {1});
                a.Set("card.free", Le(size));
                Record(a, 0, ST_PENDING, 0, 0x01);
            }
            return Status(ST_OK, 0);
        }
        case 0x10: {
            const uint16_t m = Mask(a);
            // The mask goes out high byte first, unlike the little-endian sizes.
            return Good({forced, static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m), 0, 0});
        }
        case 0x11: {
            if (req.size() < 2) return {cc::kRequestLength, {}};
            auto p = a.Get(Key("part", req[1]));
            // A record of the wrong length counts as no partition. Padding 13 makes the reply 14
            // bytes, the length of the full one below.
            if (!p || p->size() != 14) return Status(forced ? forced : uint8_t{ST_NO_PART}, 13);
            const Bytes& v = *p;
            Bytes d{forced};
            d.insert(d.end(), v.begin(), v.begin() + 6);
            // Emulation takes bits 0-2, access bits 3-4 and attach bits 6-7: 2, 1 and 1 pack to
            // 0x02 + 0x08 + 0x40 = 0x4A. The format follows after the size, in the top three bits
            // of its own byte.
            d.push_back(static_cast<uint8_t>((v[6] & 7) | (v[8] & 3) << 3 | (v[9] & 3) << 6));
            d.insert(d.end(), v.begin() + 10, v.begin() + 14);
            d.push_back(static_cast<uint8_t>((v[7] & 7) << 5));
            d.push_back(0);
            return Good(d);
        }
        case 0x12:
        case 0x13:
        case 0x22:
        case 0x23: {
            // All four sub-commands need the fourth byte, though only 0x22 reads it.
            if (req.size() < 4) return {cc::kRequestLength, {}};
            if (forced) return Status(forced, 0);
            const uint16_t m = static_cast<uint16_t>(req[1] << 8 | req[2]);
            for (unsigned n = 1; n <= kParts; ++n) {
                if (!(m & (1u << (n - 1)))) continue;
                auto p = a.Get(Key("part", n));
                if (!p || p->size() != 14) return Status(ST_NO_PART, 0);
                Bytes v = *p;
                if (sub == 0x23) {
                    a.Erase(Key("part", n));
                    // Free space is read again for each partition, because one mask can delete
                    // several. With 1000 MB free, deleting 200 and 300 must give 1500; the value
                    // loaded at the top would lose the first.
                    a.Set("card.free", Le(U32(a, "card.free", size) + (v[10] | v[11] << 8 | v[12] << 16 | uint32_t{v[13]} << 24)));
                    Record(a, n, ST_PENDING, 0, 0x23);
                    continue;
                }
                if (sub == 0x22) v[8] = req[3] & 1;
                else v[9] = sub == 0x12 ? 1 : 0;
                a.Set(Key("part", n), v);
                if (sub != 0x22) Record(a, n, ST_OK, 100, sub);
            }
            return Status(ST_OK, 0);
        }
        case 0x14: {
            // The label bytes are required even when the partition is chosen by number.
            if (req.size() < 9) return {cc::kRequestLength, {}};
            if (forced) return Status(forced, 0);
            Bytes label(req.begin() + 3, req.begin() + 9);
            if (req[1] == 0 && req[2] == 0) {
                a.Erase("boot");
                return Status(ST_OK, 0);
            }
            for (unsigned n = 1; n <= kParts; ++n) {
                auto p = a.Get(Key("part", n));
                if (!p || p->size() != 14) continue;
                Bytes own(p->begin(), p->begin() + 6);
                // Byte 1 selects the lookup: 1 compares labels, 0 takes the number in byte 2.
                // Either way the label is what gets stored, followed by a flag of 1.
                if ((req[1] == 1 && own == label) || (req[1] == 0 && req[2] == n)) {
                    own.push_back(1);
                    a.Set("boot", own);
                    return Status(ST_OK, 0);
                }
            }
            return Status(ST_NO_PART, 0);
        }
        case 0x15: {
            auto b = a.Get("boot");
            // Padding 11 gives 12 bytes, matching the full reply.
            if (!b || b->size() != 7) return Status(forced ? forced : uint8_t{ST_NO_PART}, 11);
            Bytes d{forced, (*b)[6]};
            d.insert(d.end(), b->begin(), b->begin() + 6);
            d.insert(d.end(), {0, 0, 0, 0});
            return Good(d);
        }
        case 0x20: {
            if (req.size() < 13) return {cc::kRequestLength, {}};
            if (forced) return Status(forced, 0);
            // The first failing check decides the status, and nothing is written until all have
            // passed.
            if (!present) return Status(ST_ABSENT, 0);
            if (!Byte(a, "card.enabled", 1)) return Status(ST_NOT_ENABLED, 0);
            if (!Byte(a, "card.init", 1)) return Status(ST_NOT_INIT, 0);
            const uint8_t n = req[1];
            if (n < 1 || n > kParts) return Status(ST_NO_PART, 0);
            if (a.Has(Key("part", n))) return Status(ST_IN_USE, 0);
            Bytes label(req.begin() + 2, req.begin() + 8);
            for (unsigned k = 1; k <= kParts; ++k) {
                auto p = a.Get(Key("part", k));
                if (p && p->size() == 14 && Bytes(p->begin(), p->begin() + 6) == label) return Status(ST_DUP_LABEL, 0);
            }
            const uint32_t mb = req[9] | req[10] << 8 | req[11] << 16 | uint32_t{req[12]} << 24;
            if (mb > freeMB) return Status(ST_NO_SPACE, 0);
            Bytes v = label;
            // Byte 8 unpacks to emulation, format and access: 0x8A gives 2, 1 and 1. A new
            // partition starts detached.
            v.insert(v.end(), {static_cast<uint8_t>(req[8] & 7), static_cast<uint8_t>((req[8] >> 3) & 7),
                               static_cast<uint8_t>(req[8] >> 7), 0});
            Bytes s = Le(mb);
            v.insert(v.end(), s.begin(), s.end());
            a.Set(Key("part", n), v);
            // The space check above keeps this subtraction from wrapping: 7680 - 1024 leaves 6656.
            a.Set("card.free", Le(freeMB - mb));
            Record(a, n, ST_PENDING, 0, 0x20);
            return Status(ST_OK, 0);
        }
        case 0x25: {
            if (req.size() < 2) return {cc::kRequestLength, {}};
            auto r = a.Get(Key("progress", req[1]));
            Bytes d(14, 0);
            if (r && r->size() == 3) {
                d[0] = (*r)[0];
                d[1] = (*r)[1];
                d[6] = (*r)[2];
                d[7] = req[1];
            } else if (req[1] == 0) {
                d[1] = 100;  // a fresh card: nothing pending
            } else {
                d[0] = ST_NO_PART;
            }
            // An override replaces the status alone; percent and operation stay as recorded.
            if (forced) d[0] = forced;
            return Good(d);
        }
        default: return {cc::kInvalidCommand, {}};
    }
}

}  // namespace kivsim::kiv
