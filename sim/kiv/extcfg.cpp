/*
 * Reads and writes the token/index records of the extended configuration as framed bytes, driven
 * by field tables. ExtCfgRead lets the controller and certificate hooks act first, takes a derived
 * or stored record, prefixes a 5-byte header and returns the requested slice. ExtCfgWrite checks
 * the header, offers the payload to the special handlers, and otherwise merges the masked fields
 * into the stored record. SplitFields is the shared parser: its pieces keep their length prefixes,
 * so joining them gives back a valid record.
 */
#include "extcfg.hpp"

#include <openssl/evp.h>

#include "certs.hpp"
#include "extcfg_tables.hpp"
#include "kivfw.hpp"

namespace kivsim::kiv {

namespace {

std::string GroupKey(unsigned token, unsigned index) { return Key("group", token, index); }

size_t FieldWireSize(const ExtField& f, size_t textLen) {
    switch (f.kind) {
        case ExtField::U8: return 1;
        case ExtField::U16: return 2;
        case ExtField::U32: return 4;
        case ExtField::Raw: return f.size;
        case ExtField::Text8: return 1 + textLen;
        case ExtField::Text16: return 2 + textLen;
    }
    return 0;
}

constexpr unsigned kSessionListToken = 0x17;
constexpr unsigned kSessionCloseToken = 0x2E;

// One entry of the session list: type, time, IPv4, flags, name, address, id.
struct SessionEntry {
    size_t at, size;
    std::string name;
    unsigned id;
};

// The entries of a stored list up to the first that does not fit it.
std::vector<SessionEntry> SessionEntries(const Bytes& list) {
    std::vector<SessionEntry> out;
    size_t pos = 0;
    // The smallest entry, with empty name and address, is 14 bytes: 10 fixed, two length bytes and
    // a 2-byte id. A 4-byte name and no address give 18, with the id at 16 and 17.
    while (pos + 14 <= list.size()) {
        size_t nameLen = list[pos + 10];
        if (pos + 12 + nameLen > list.size()) break;
        size_t addrLen = list[pos + 11 + nameLen];
        size_t size = 14 + nameLen + addrLen;
        if (pos + size > list.size()) break;
        std::string name(list.begin() + static_cast<long>(pos + 11), list.begin() + static_cast<long>(pos + 11 + nameLen));
        unsigned id = list[pos + size - 2] | (list[pos + size - 1] << 8);
        out.push_back({pos, size, name, id});
        pos += size;
    }
    return out;
}

// A close request (u16 id, u8 name length, name; field mask 1): the
// entries of that id, of that user, or all of them (id 0xFFFF) leave the
// list. What cannot be parsed is refused.
Answer SessionClose(Txn& t, unsigned mask, const Bytes& payload) {
    if (!(mask & 1) || payload.size() < 3 || payload.size() != 3u + payload[2]) return Cc(cc::kInvalidField);
    const unsigned id = payload[0] | (payload[1] << 8);
    const std::string name(payload.begin() + 3, payload.end());
    Bytes list = ExtCfgRecord(t, kSessionListToken, 0).value_or(Bytes{});
    Bytes kept;
    for (const SessionEntry& e : SessionEntries(list)) {
        // A name, when given, decides and the id is ignored; the id counts only when the name is
        // empty. 0xFFFF overrides both.
        bool close = id == 0xFFFF || (!name.empty() ? e.name == name : e.id == id);
        if (!close) kept.insert(kept.end(), list.begin() + static_cast<long>(e.at), list.begin() + static_cast<long>(e.at + e.size));
    }
    SetExtCfgRecord(t, kSessionListToken, 0, kept);
    return Ok();
}

}  // namespace

// A password field (u8 length, text) as the Kiv keeps it: the text's
// SHA-256 digest in hex, or empty when none was given.
Bytes SecretDigestField(const Bytes& field) {
    if (field.size() <= 1) return Bytes{0};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(field.data() + 1, field.size() - 1, md, &n, EVP_sha256(), nullptr);
    const std::string text = "sha256:" + Hex(md, n);
    // The result has its own length byte and is split again on later writes, so the table's
    // capacity for such a field must hold the whole digest text.
    Bytes out{static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Splits a payload into its fields (each field's wire bytes); nullopt when
// the payload does not follow the table or a text exceeds its capacity.
std::optional<std::vector<Bytes>> SplitFields(const ExtGroup& g, const Bytes& payload) {
    std::vector<Bytes> out;
    size_t pos = 0;
    for (const ExtField& f : g.fields) {
        size_t textLen = 0;
        if (f.kind == ExtField::Text8) {
            if (pos + 1 > payload.size()) return std::nullopt;
            textLen = payload[pos];
        } else if (f.kind == ExtField::Text16) {
            if (pos + 2 > payload.size()) return std::nullopt;
            textLen = payload[pos] | (payload[pos + 1] << 8);
        }
        if ((f.kind == ExtField::Text8 || f.kind == ExtField::Text16) && textLen > f.size)
            return std::nullopt;
        size_t n = FieldWireSize(f, textLen);
        if (pos + n > payload.size()) return std::nullopt;
        out.emplace_back(payload.begin() + static_cast<long>(pos),
                         payload.begin() + static_cast<long>(pos + n));
        pos += n;
    }
    // Leftover bytes are refused too. A table of U8 and Text8 splits 01 02 61 62 into 01 and 02 61
    // 62; one more byte would fail here.
    if (pos != payload.size()) return std::nullopt;
    return out;
}

// A text shrinks to its zero length prefix, so U8, U32, Text8 and Text16 give 1 + 4 + 1 + 2 = 8
// zero bytes, which SplitFields accepts.
Bytes EmptyRecord(const ExtGroup& g) {
    Bytes out;
    for (const ExtField& f : g.fields) out.resize(out.size() + FieldWireSize(f, 0), 0);
    return out;
}

// An index in range with nothing stored reads as the empty record, which is not saved; nullopt
// means an unknown token or an index outside the group.
std::optional<Bytes> ExtCfgRecord(Txn& t, unsigned token, unsigned index) {
    if (auto stored = t.area(AreaId::ExtCfg).Get(GroupKey(token, index))) return stored;
    const ExtGroup* g = FindGroup(token);
    if (g && index >= g->minIndex && index <= g->maxIndex) return EmptyRecord(*g);
    return std::nullopt;
}

void SetExtCfgRecord(Txn& t, unsigned token, unsigned index, const Bytes& record) {
    t.area(AreaId::ExtCfg).Set(GroupKey(token, index), record);
}

Answer ExtCfgRead(Txn& t, unsigned token, unsigned index, unsigned offset, unsigned count) {
    const ExtGroup* g = FindGroup(token);
    if (g && (index < g->minIndex || index > g->maxIndex)) return Cc(cc::kInvalidField);
    if (auto refused = ControllerBeforeRead(t, token, index, offset)) return *refused;
    // Must run before the record is fetched: it may finish a pending CSR, and this read then
    // answers the new status.
    CertBeforeRead(t, token, index, offset);
    std::optional<Bytes> record;
    if (!CertRecordForRead(t, token, index, record)) record = ExtCfgRecord(t, token, index);
    if (!record) return Cc(cc::kNotPresent);
    Bytes frame;
    // The length includes the 5-byte header: a 300-byte record gives 305, sent as 31 01. It must
    // fit 16 bits, so 65530 bytes is the largest record.
    size_t total = record->size() + 5;
    if (total > 0xFFFF) return Cc(cc::kCannotReturn);
    frame = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), 0, 0, 0};
    frame.insert(frame.end(), record->begin(), record->end());
    if (offset > frame.size()) return Cc(cc::kOutOfRange);
    // An offset exactly at the end yields zero bytes, and a count past the end is cut: offset 16
    // and count 10 on a 17-byte frame return 1.
    size_t n = std::min<size_t>(count, frame.size() - offset);
    Bytes reply{static_cast<uint8_t>(n)};
    reply.insert(reply.end(), frame.begin() + offset, frame.begin() + static_cast<long>(offset + n));
    return Ok(reply);
}

Answer ExtCfgWrite(Txn& t, unsigned token, unsigned index, unsigned offset, const Bytes& frame) {
    if (offset != 0) return Cc(cc::kInvalidField);
    if (frame.size() < 5) return Cc(cc::kRequestLength);
    size_t total = frame[0] | (frame[1] << 8);
    if (total != frame.size()) return Cc(cc::kRequestLength);
    unsigned mask = frame[3] | (frame[4] << 8);
    Bytes payload(frame.begin() + 5, frame.end());
    if (token == kSessionCloseToken) return SessionClose(t, mask, payload);
    if (auto answer = ControllerWrite(t, token, index, payload)) return *answer;
    if (auto answer = CertWrite(t, token, index, mask, payload)) return *answer;
    const ExtGroup* g = FindGroup(token);
    if (!g) {
        SetExtCfgRecord(t, token, index, payload);
        return Ok();
    }
    if (index < g->minIndex || index > g->maxIndex || g->readOnly) return Cc(cc::kInvalidField);
    const ExtGroup* layout = FindWriteLayout(token);
    auto incoming = SplitFields(*layout, payload);
    if (!incoming) return Cc(cc::kInvalidField);
    auto stored = SplitFields(*g, *ExtCfgRecord(t, token, index));
    // A stored record that does not fit the table cannot be merged field by field, so the merge
    // starts from the empty one.
    if (!stored) stored = SplitFields(*g, EmptyRecord(*g));
    Bytes merged;
    for (size_t i = 0; i < g->fields.size(); ++i) {
        const int bit = FieldMaskBit(*g, i);
        // A field not taken keeps its stored bytes and the write still succeeds. Incoming and
        // stored fields pair up by position, so the write layout must keep the order of the
        // group's table.
        bool take = bit >= 0 && i < incoming->size() && (mask & (1u << bit)) && !g->fields[i].readOnly;
        const Bytes& src = take ? (*incoming)[i] : (*stored)[i];
        // Only a newly taken field is hashed; a kept one is copied as stored, so a digest is not
        // hashed again.
        if (take && g->fields[i].digest) {
            const Bytes kept = SecretDigestField(src);
            merged.insert(merged.end(), kept.begin(), kept.end());
            continue;
        }
        merged.insert(merged.end(), src.begin(), src.end());
    }
    SetExtCfgRecord(t, token, index, merged);
    return Ok();
}

std::string ExtCfgFrameForLog(unsigned token, const Bytes& frame) {
    if (token == kSessionCloseToken) return Hex(frame);  // an id or a user name, no secret
    const ExtGroup* g = FindWriteLayout(token);
    if (!g || frame.size() < 5) return "len:" + std::to_string(frame.size());
    auto fields = SplitFields(*g, Bytes(frame.begin() + 5, frame.end()));
    // A frame that cannot be split gives only its length, as there is no telling which bytes are
    // secret.
    if (!fields) return "len:" + std::to_string(frame.size());
    std::string out = Hex(frame.data(), 5);
    for (size_t i = 0; i < fields->size(); ++i) {
        const Bytes& f = (*fields)[i];
        // Two stars per wire byte, length prefix included: an 8-character Text8 becomes 18 stars.
        if (g->fields[i].secret) out += std::string(f.size() * 2, '*');
        else out += Hex(f);
    }
    return out;
}

}  // namespace kivsim::kiv
