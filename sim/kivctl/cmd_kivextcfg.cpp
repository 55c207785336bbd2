// kivctl extcfg TOKEN INDEX [FIELD=VALUE...] | --raw HEX: read or seed one
// extended-configuration group, field by field by the simulation's own field
// table (numbers decimal, texts as they are), or its whole payload in hex.
#include <cstdio>
#include <string>
#include <vector>

#include "extcfg.hpp"
#include "extcfg_tables.hpp"
#include "kivctl.hpp"

using namespace kivsim::kiv;

namespace {

// Bytes past the end count as zero, so a short field is read without overrunning. Bytes 2C 01 give
// 300.
uint32_t Le(const Bytes& b, size_t from, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && from + i < b.size(); ++i) v |= static_cast<uint32_t>(b[from + i]) << (8 * i);
    return v;
}

// Fields and table entries are matched by position, so both must be in the same order.
void Print(const ExtGroup& g, const std::vector<Bytes>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const ExtField& f = g.fields[i];
        const Bytes& b = fields[i];
        std::string v;
        switch (f.kind) {
            case ExtField::U8: v = std::to_string(Le(b, 0, 1)); break;
            case ExtField::U16: v = std::to_string(Le(b, 0, 2)); break;
            case ExtField::U32: v = std::to_string(Le(b, 0, 4)); break;
            // Texts carry their length in front, one byte here and two for Text16, which is
            // skipped for display.
            case ExtField::Text8: v.assign(b.begin() + 1, b.end()); break;
            case ExtField::Text16: v.assign(b.begin() + 2, b.end()); break;
            case ExtField::Raw: v = Hex(b); break;
        }
        std::printf("%s=%s\n", f.name, f.secret ? "***" : v.c_str());
    }
}

// Each refusal comes before the first write to b, so a false return leaves the field as it was.
bool SetField(const ExtField& f, Bytes& b, const std::string& value) {
    if (f.kind == ExtField::Text8 || f.kind == ExtField::Text16) {
        if (value.size() > f.size) return false;
        b.clear();
        // The length prefix is rebuilt with the text, low byte first: "admin" in a Text8 field
        // becomes 05 and five characters.
        b.push_back(static_cast<uint8_t>(value.size()));
        if (f.kind == ExtField::Text16) b.push_back(static_cast<uint8_t>(value.size() >> 8));
        b.insert(b.end(), value.begin(), value.end());
        if (f.digest) b = SecretDigestField(b);  // a password is kept as the Kiv keeps it
        return true;
    }
    if (f.kind == ExtField::Raw) {
        auto h = ParseHex(value);
        // A raw field has no length prefix, so its size must match the table exactly or the fields
        // after it would shift.
        if (!h || h->size() != f.size) return false;
        b = *h;
        return true;
    }
    size_t w = f.kind == ExtField::U8 ? 1 : f.kind == ExtField::U16 ? 2 : 4;
    // The four-byte limit is written out because shifting a 32-bit value by 32 is undefined. One
    // byte allows up to 255, two up to 65535.
    auto n = ParseNumber(value, w == 4 ? 0xFFFFFFFFu : (1u << (8 * w)) - 1);
    if (!n) return false;
    for (size_t i = 0; i < w; ++i) b[i] = static_cast<uint8_t>(*n >> (8 * i));
    return true;
}

int ExtCfgCmd(const std::vector<std::string>& args) {
    auto token = args.size() >= 2 ? ParseNumber(args[0], 255) : std::nullopt;
    auto index = args.size() >= 2 ? ParseNumber(args[1], 255) : std::nullopt;
    if (!token || !index) {
        std::fprintf(stderr, "usage: kivctl extcfg TOKEN INDEX [FIELD=VALUE...] | --raw HEX\n");
        return 2;
    }
    Txn t;
    // Raw hex is stored before any lookup, so it also works for a group with no field table or no
    // record yet.
    if (args.size() == 4 && args[2] == "--raw") {
        auto raw = ParseHex(args[3]);
        if (!raw) return 2;
        SetExtCfgRecord(t, *token, *index, *raw);
        return 0;
    }
    const ExtGroup* g = FindGroup(*token);
    auto record = ExtCfgRecord(t, *token, *index);
    if (!record) {
        std::fprintf(stderr, "kivctl: no group 0x%02X index %u\n", *token, *index);
        return 1;
    }
    // Without a field table the record can only be shown as hex, and field settings are refused.
    if (!g) {
        if (args.size() > 2) return 2;
        std::printf("%s\n", Hex(*record).c_str());
        return 0;
    }
    auto fields = SplitFields(*g, *record);
    if (!fields) {
        std::fprintf(stderr, "kivctl: the stored record does not follow the field table\n");
        return 1;
    }
    if (args.size() == 2) {
        Print(*g, *fields);
        return 0;
    }
    // Settings change only the split copy. A bad one returns before the store below, so the
    // earlier ones are dropped with it.
    for (size_t i = 2; i < args.size(); ++i) {
        size_t eq = args[i].find('=');
        bool done = false;
        // An argument without '=' never enters this loop and is reported as bad. The split is at
        // the first '=', so a value may contain more of them.
        for (size_t k = 0; eq != std::string::npos && k < g->fields.size(); ++k) {
            if (args[i].compare(0, eq, g->fields[k].name) != 0 || std::string(g->fields[k].name).size() != eq) continue;
            done = SetField(g->fields[k], (*fields)[k], args[i].substr(eq + 1));
        }
        if (!done) {
            std::fprintf(stderr, "kivctl: bad field setting '%s'\n", args[i].c_str());
            return 2;
        }
    }
    // The fields are joined again in table order, with their length prefixes, to form the whole
    // payload.
    Bytes out;
    for (const Bytes& b : *fields) out.insert(out.end(), b.begin(), b.end());
    SetExtCfgRecord(t, *token, *index, out);
    return 0;
}

const KivctlCommand kExtCfg{"extcfg", "extcfg TOKEN INDEX [FIELD=VALUE...] | --raw HEX   an extended-configuration group",
                            ExtCfgCmd};
// This must stay below kExtCfg: statics in one source file are initialised in order, and the
// registrar is handed its address.
KivctlRegistrar reg(&kExtCfg);

}  // namespace
