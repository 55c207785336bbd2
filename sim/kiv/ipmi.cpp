/*
 * Answers the management requests of a simulated controller from a key/value store reached through
 * a transaction. A request typically checks its channel, user or address first, then builds a text
 * key, reads or writes raw bytes under it, and returns an Answer holding a completion code or
 * data. State persists between calls through those keys, so a value written by a setter is what
 * the matching getter later returns. Much of what a caller can reach depends on what was stored
 * beforehand: channels, PEF parameters and sensors without a stored value are refused rather than
 * created. Event log and sensor repository records live in areas of their own under numbered keys.
 */
#include "ipmi.hpp"

#include <openssl/evp.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "defaults.hpp"

namespace kivsim::kiv {

namespace {

// Medium types as they appear in the low seven bits of the second channel info byte; ChannelMedium
// extracts them for comparison.
constexpr unsigned kMediumLan = 4;
constexpr unsigned kMediumSerial = 5;

// User numbers start at 1, so 0 is refused along with anything above kUserSlots.
bool ValidUser(unsigned u) { return u >= 1 && u <= kUserSlots; }

std::string ChanKey(unsigned ch) { return Key("chan", ch); }
std::string UserKey(unsigned u) { return Key("user", u); }

// The reply of a parameter read: revision, then the data, exactly the length
// asked for. A caller asking for less gets the leading bytes; one asking for
// more than the parameter holds is refused.
Answer ParamReply(const Bytes& data, unsigned replyLength) {
    // The revision byte counts towards the length, so zero can't even hold that. For a 4-byte
    // address, a length of 5 returns it whole, 3 returns the revision and the first two bytes, and
    // 6 is refused.
    if (replyLength == 0) return Cc(cc::kRequestLength);
    size_t want = replyLength - 1;
    if (want > data.size()) return Cc(cc::kCannotReturn);
    Bytes reply{kParamRevision};
    reply.insert(reply.end(), data.begin(), data.begin() + static_cast<long>(want));
    return Ok(reply);
}

// Parameters addressed by a set selector (the first data byte of a write).
bool HasSetSelector(std::string_view family, unsigned param) {
    // For these parameters the selector is part of the storage key, so each set is a separate
    // value; other parameters live under set 0.
    if (family == "lan") return param == 18 || param == 19;
    if (family == "serial") return param >= 10 && param <= 19;
    return false;
}

// Data lengths of the parameters the Kiv knows; 0 = not known here.
unsigned ParamLength(std::string_view family, unsigned param) {
    struct Row { const char* family; unsigned param; unsigned length; };
    // The lengths include the set selector where there is one, because they are compared with the
    // whole data of a write.
    static const Row rows[] = {
        {"lan", 3, 4},  {"lan", 4, 1},  {"lan", 5, 6},  {"lan", 6, 4},   {"lan", 12, 4},
        {"lan", 13, 6}, {"lan", 14, 4}, {"lan", 15, 6}, {"lan", 16, 18}, {"lan", 18, 4},
        {"lan", 19, 13}, {"lan", 20, 2}, {"lan", 21, 1},
        {"serial", 3, 1}, {"serial", 7, 2}, {"serial", 29, 2},
        {"sol", 1, 1}, {"sol", 2, 1}, {"sol", 3, 2}, {"sol", 5, 1}, {"sol", 6, 1},
    };
    for (const Row& r : rows)
        if (family == r.family && param == r.param) return r.length;
    return 0;
}

// Any family other than "serial" counts as LAN, which is how "sol" parameters come to be addressed
// on a LAN channel.
unsigned MediumOf(std::string_view family) { return family == "serial" ? kMediumSerial : kMediumLan; }

// Brings the bytes to exactly len: short input gets trailing zeros, and longer input is cut.
// Replies of fixed size rely on both.
Bytes Pad(Bytes b, size_t len) {
    b.resize(len, 0);
    return b;
}

// Lowest byte first; missing bytes count as zero and bytes past the fourth are ignored. {0x2C,
// 0x01} gives 0x012C, which is 300.
uint32_t Le32(const Bytes& b) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < b.size(); ++i) v |= static_cast<uint32_t>(b[i]) << (8 * i);
    return v;
}

Bytes FromLe32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

bool IsStringSysInfo(unsigned param) {
    return param == 1 || param == 2 || param == 3 || param == 4 || param == 0xD1;
}

std::string RecordKey(unsigned seq) {
    char buf[32];
    // The zero padding makes text order equal numeric order: rec.00000009 sorts before
    // rec.00000010. AddRecord depends on this to find the highest number from the last key.
    std::snprintf(buf, sizeof buf, "rec.%08u", seq);
    return buf;
}

// The next record number: one past the last "rec." key, found by one
// lookup (seeding thousands of records one after another stays linear).
void AddRecord(Area& a, const Bytes& rec) {
    const auto& all = a.All();
    auto last = all.lower_bound(std::string_view("rec/"));   // '/' follows '.'
    unsigned next = 1;
    // Stepping back from the bound gives the greatest key below "rec/". The prefix test covers an
    // area that holds other keys but no records, where numbering starts at 1. Keys that sort
    // later, such as the log's "time", are never looked at.
    if (last != all.begin() && (--last)->first.rfind("rec.", 0) == 0) {
        next = ParseNumber(std::string_view(last->first).substr(4)).value_or(0) + 1;
    }
    a.Set(RecordKey(next), rec);
}

std::vector<Bytes> Records(Area& a) {
    std::vector<Bytes> out;
    // The dereference relies on the key having just been listed in the same area, with nothing
    // erased in between.
    for (const auto& k : a.Keys("rec.")) out.push_back(*a.Get(k));
    return out;
}

}  // namespace

// ---- Channels ----------------------------------------------------------------

bool ChannelExists(Area& a, unsigned ch) { return ch <= 15 && a.Has(ChanKey(ch) + ".info"); }

// Bit 7 of the second info byte is dropped. A channel with no info, or with info shorter than two
// bytes, gives 0, which matches neither medium constant and so fails the callers' medium checks.
unsigned ChannelMedium(Area& a, unsigned ch) {
    auto info = a.Get(ChanKey(ch) + ".info");
    return (info && info->size() >= 2) ? ((*info)[1] & 0x7F) : 0;
}

Answer GetChannelInfo(Txn& t, unsigned ch) {
    auto info = t.ipmi().Get(ChanKey(ch) + ".info");
    if (ch > 15 || !info) return Cc(cc::kInvalidField);
    return Ok(Pad(*info, 9));
}

Answer GetChannelAccess(Txn& t, unsigned ch, unsigned which) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch)) return Cc(cc::kInvalidField);
    // The selector sits in the top two bits here, unshifted: 0x40 reads the non-volatile settings
    // and 0x80 the volatile ones. Anything else is refused.
    const char* set = which == 0x40 ? ".access.nv" : which == 0x80 ? ".access.v" : nullptr;
    if (!set) return Cc(cc::kInvalidField);
    return Ok(Pad(a.GetOr(ChanKey(ch) + set, {0x00, 0x00}), 2));
}

Answer SetChannelAccess(Txn& t, unsigned ch, uint8_t access, uint8_t privilege) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch)) return Cc(cc::kInvalidField);
    // Bits 7:6 of each byte say what to do with it: 0 leaves it alone, 1 and 2 choose the settings
    // to write, 3 is refused. An access byte of 0x85 therefore stores 0x05 in the volatile
    // settings. Both bytes are checked before either is written, so a refused request changes
    // nothing.
    unsigned accessCmd = access >> 6, privCmd = privilege >> 6;
    if (accessCmd == 3 || privCmd == 3) return Cc(cc::kInvalidField);
    // A privilege limit of 0 is refused when it would be stored, but accepted when the command
    // bits ask for no change.
    if (privCmd != 0 && (privilege & 0x0F) == 0) return Cc(cc::kInvalidField);
    // Rewrites one byte of the two-byte setting and keeps the other. The two bytes may go to
    // different settings in one request, so each call reads the current value afresh; the mask
    // keeps the command bits out of the store.
    auto apply = [&](unsigned cmd, const char* set, size_t byte, uint8_t value, uint8_t mask) {
        if (cmd == 0) return;
        std::string key = ChanKey(ch) + set;
        Bytes cur = Pad(a.GetOr(key, {0x00, 0x00}), 2);
        cur[byte] = static_cast<uint8_t>(value & mask);
        a.Set(key, cur);
    };
    // Command field 01 writes the non-volatile, 10 the volatile settings.
    apply(accessCmd, accessCmd == 1 ? ".access.nv" : ".access.v", 0, access, 0x3F);
    apply(privCmd, privCmd == 1 ? ".access.nv" : ".access.v", 1, privilege, 0x0F);
    return Ok();
}

// ---- Configuration parameters ------------------------------------------------

Answer GetConfigParam(Txn& t, std::string_view family, unsigned ch, unsigned param, unsigned set,
                      unsigned replyLength) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != MediumOf(family)) return Cc(cc::kInvalidField);
    // A set given for a parameter without a selector is ignored, not refused.
    unsigned keySet = HasSetSelector(family, param) ? set : 0;
    auto data = a.Get(Key(family, ch, param, keySet));
    if (!data) return Cc(cc::kParamNotSupported);
    return ParamReply(*data, replyLength);
}

Answer SetConfigParam(Txn& t, std::string_view family, unsigned ch, unsigned param,
                      const Bytes& data) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != MediumOf(family)) return Cc(cc::kInvalidField);
    if (family == "lan" && param == 5) return Cc(cc::kReadOnly);
    if (data.empty()) return Cc(cc::kRequestLength);
    unsigned set = HasSetSelector(family, param) ? data[0] : 0;
    std::string key = Key(family, ch, param, set);
    unsigned len = ParamLength(family, param);
    auto cur = a.Get(key);
    // A parameter missing from the length table can be written only if a value is already stored,
    // and that value fixes the length. A listed parameter without a selector may be created by its
    // first write.
    if (len == 0) {
        if (!cur) return Cc(cc::kParamNotSupported);
        len = static_cast<unsigned>(cur->size());
    }
    if (data.size() != len) return Cc(cc::kRequestLength);
    // The stored sets define which selectors exist; a write can't add one. The length was checked
    // first, so a wrong size is reported even for an unknown set.
    if (HasSetSelector(family, param) && !cur) return Cc(cc::kOutOfRange);
    // The low four bits of the address source may be 0 to 4: 0x14 passes this check, 0x05 does
    // not.
    if (family == "lan" && param == 4 && (data[0] & 0x0F) > 4) return Cc(cc::kInvalidField);
    a.Set(key, data);
    return Ok();
}

Answer GetPefParam(Txn& t, unsigned param, unsigned set, unsigned replyLength) {
    auto data = t.ipmi().Get(Key("pef", param, set));
    // Set 1 serves as the probe for whether the parameter exists at all. If it does, the fault
    // lies with the requested set; if not, the parameter itself is unsupported. SetPefParam makes
    // the same distinction.
    if (!data) return Cc(t.ipmi().Has(Key("pef", param, 1)) ? cc::kInvalidField : cc::kParamNotSupported);
    return ParamReply(*data, replyLength);
}

Answer SetPefParam(Txn& t, unsigned param, const Bytes& data) {
    if (data.empty()) return Cc(cc::kRequestLength);
    std::string key = Key("pef", param, data[0]);
    auto cur = t.ipmi().Get(key);
    // Writes replace existing values only, and the next check holds them to the stored size, so
    // the shape of the seeded table stays as it was.
    if (!cur) return Cc(t.ipmi().Has(Key("pef", param, 1)) ? cc::kInvalidField : cc::kParamNotSupported);
    if (cur->size() != data.size()) return Cc(cc::kRequestLength);
    t.ipmi().Set(key, data);
    return Ok();
}

Answer GetSysInfoParam(Txn& t, bool revisionOnly, unsigned param, unsigned set, unsigned block,
                       unsigned replyLength) {
    // Decided before the parameter is looked at, so even an unsupported number gets the revision.
    if (revisionOnly) return Ok(Bytes{kParamRevision});
    Area& a = t.ipmi();
    if (param == 0xF0) {
        // One text per destination (the block selector), in blocks of 16.
        if (replyLength == 0 || replyLength > 19) return Cc(cc::kCannotReturn);
        Bytes data = a.GetOr(Key("sysinfo", param, set, block),
                             Bytes{static_cast<uint8_t>(set), static_cast<uint8_t>(block)});
        Bytes reply{kParamRevision};
        reply.insert(reply.end(), data.begin(), data.end());
        return Ok(Pad(reply, replyLength));
    }
    if (IsStringSysInfo(param)) {
        // Set 0 decides whether the text is supported at all. Once it exists, a missing set up to
        // 15 reads as its selector followed by 16 zero bytes, so a reader can walk the sets
        // without an error.
        if (!a.Has(Key("sysinfo", param, 0, 0))) return Cc(cc::kParamNotSupported);
        if (set > 15) return Cc(cc::kOutOfRange);
        Bytes data = a.GetOr(Key("sysinfo", param, set, 0), Bytes{static_cast<uint8_t>(set)});
        return ParamReply(Pad(data, 17), replyLength);
    }
    // The remaining parameters hold a single value, so set and block play no part.
    auto data = a.Get(Key("sysinfo", param, 0, 0));
    if (!data) return Cc(cc::kParamNotSupported);
    return ParamReply(*data, replyLength);
}

Answer SetSysInfoParam(Txn& t, unsigned param, const Bytes& data) {
    Area& a = t.ipmi();
    if (data.empty()) return Cc(cc::kRequestLength);
    if (param == 0xF0) {
        // The two selectors are required and are stored with the text, because the read returns
        // the stored bytes as they are. Two bytes alone store an empty block.
        if (data.size() < 2 || data.size() > 18) return Cc(cc::kRequestLength);
        a.Set(Key("sysinfo", param, data[0], data[1]), data);
        return Ok();
    }
    if (IsStringSysInfo(param)) {
        if (data[0] > 15) return Cc(cc::kOutOfRange);
        if (data.size() > 17) return Cc(cc::kRequestLength);
        // Stored at the full 17 bytes, so a shorter text leaves nothing of the earlier one behind.
        a.Set(Key("sysinfo", param, data[0], 0), Pad(data, 17));
        return Ok();
    }
    // No length or existence check applies here: any non-empty value is stored and creates the
    // parameter if needed.
    a.Set(Key("sysinfo", param, 0, 0), data);
    return Ok();
}

// ---- Keys --------------------------------------------------------------------

Answer ChannelKeys(Txn& t, unsigned ch, unsigned operation, unsigned keyId, const Bytes& key,
                   unsigned length) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != kMediumLan) return Cc(cc::kInvalidField);
    if (keyId > 1) return Cc(cc::kInvalidField);
    uint8_t lock = a.GetOr(Key("key", ch) + ".lock", {0x00})[0];
    std::string k = Key("key", ch, keyId);
    // Operation 1 sets the key and operation 0 reads it. The lock stops a set but not a read, and
    // both put the lock byte first in the reply.
    if (operation == 1) {
        if (length != 20 || key.size() != 20) return Cc(cc::kRequestLength);
        if (lock == 0x01) return Cc(0x80);  // key is locked
        a.Set(k, key);
        return Ok(Bytes{lock});
    }
    if (operation == 0) {
        // 21 is the lock byte plus the 20 key bytes; a key never set reads as zeros.
        if (length != 21) return Cc(cc::kRequestLength);
        Bytes reply{lock};
        Bytes stored = Pad(a.GetOr(k, Bytes(20, 0)), 20);
        reply.insert(reply.end(), stored.begin(), stored.end());
        return Ok(reply);
    }
    return Cc(cc::kInvalidField);
}

// ---- Users -------------------------------------------------------------------

Bytes PasswordDigest(bool form20, const Bytes& password20) {
    // The form byte, then the password buffer of 20 bytes.
    Bytes input(21, 0);
    input[0] = static_cast<uint8_t>(form20 ? 20 : 16);
    for (size_t i = 0; i < 20 && i < password20.size(); ++i) input[i + 1] = password20[i];
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    EVP_Digest(input.data(), input.size(), md, &mdlen, EVP_sha256(), nullptr);
    Bytes out(1 + mdlen, input[0]);
    for (unsigned i = 0; i < mdlen; ++i) out[i + 1] = md[i];
    return out;
}

Answer GetUserName(Txn& t, unsigned user) {
    if (!ValidUser(user)) return Cc(cc::kInvalidField);
    return Ok(Pad(t.ipmi().GetOr(UserKey(user) + ".name", Bytes(16, 0)), 16));
}

Answer SetUserName(Txn& t, unsigned user, const Bytes& name16) {
    if (!ValidUser(user) || user == 1) return Cc(cc::kInvalidField);  // user 1 keeps its null name
    if (name16.size() != 16) return Cc(cc::kRequestLength);
    t.ipmi().Set(UserKey(user) + ".name", name16);
    return Ok();
}

Answer SetUserPassword(Txn& t, uint8_t userIdByte, unsigned operation, const Bytes& password) {
    // Bits 5:0 carry the user and bit 7 the password form: 0x83 is user 3 with 20 bytes, 0x03 the
    // same user with 16.
    unsigned user = userIdByte & 0x3F;
    bool form20 = (userIdByte & 0x80) != 0;
    if (!ValidUser(user)) return Cc(cc::kInvalidField);
    Area& a = t.ipmi();
    switch (operation) {
        case 0: a.Set(UserKey(user) + ".enabled", {0x00}); return Ok();
        case 1: a.Set(UserKey(user) + ".enabled", {0x01}); return Ok();
        case 2:
        // Operation 2 stores the password and 3 tests it. Both need exactly the length of the
        // chosen form, while enabling and disabling ignore the password bytes.
        case 3: {
            if (password.size() != (form20 ? 20u : 16u)) return Cc(cc::kRequestLength);
            Bytes digest = PasswordDigest(form20, password);
            if (operation == 2) {
                a.Set(UserKey(user) + ".pw", digest);
                return Ok();
            }
            auto stored = a.Get(UserKey(user) + ".pw");
            if (!stored || stored->empty()) {
                // A slot never given a password holds the null one.
                bool null = std::all_of(password.begin(), password.end(), [](uint8_t b) { return b == 0; });
                return null ? Ok() : Cc(cc::kPasswordMismatch);
            }
            // The form is compared before the digest, so testing with the other form reports a
            // size error even when the text is right.
            if ((*stored)[0] != digest[0]) return Cc(cc::kPasswordSize);
            return *stored == digest ? Ok() : Cc(cc::kPasswordMismatch);
        }
        default: return Cc(cc::kInvalidField);
    }
}

Answer GetUserAccess(Txn& t, unsigned ch, unsigned user) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || !ValidUser(user)) return Cc(cc::kInvalidField);
    unsigned enabledCount = 0;
    for (unsigned u = 1; u <= kUserSlots; ++u)
        if (a.GetOr(UserKey(u) + ".enabled", {0x00})[0] == 1) ++enabledCount;
    auto en = a.Get(UserKey(user) + ".enabled");
    // Tells a slot whose state was never set (0x00) from one enabled (0x40) or disabled (0x80).
    // The state shares its byte with the number of enabled users: an enabled user among three
    // gives 0x43.
    uint8_t status = !en ? 0x00 : ((*en)[0] == 1 ? 0x40 : 0x80);
    // Without stored access the privilege is 0x0F, no access, with the flag bits clear.
    uint8_t access = a.GetOr(UserKey(user) + ".access." + std::to_string(ch), {0x0F})[0];
    return Ok(Bytes{static_cast<uint8_t>(kUserSlots), static_cast<uint8_t>(status | enabledCount),
                    0x01, access});
}

Answer SetUserAccess(Txn& t, uint8_t requestByte1, unsigned user, uint8_t limits) {
    Area& a = t.ipmi();
    unsigned ch = requestByte1 & 0x0F;
    if (!ChannelExists(a, ch) || !ValidUser(user)) return Cc(cc::kInvalidField);
    unsigned priv = limits & 0x0F;
    // Privilege levels 0 to 5 and 0x0F are accepted; 6 to 14 are refused.
    if (priv > 5 && priv != 0x0F) return Cc(cc::kInvalidField);
    std::string key = UserKey(user) + ".access." + std::to_string(ch);
    uint8_t cur = a.GetOr(key, {0x0F})[0];
    // Bit 7 of the request says whether bits 6:4 are to change. With 0x34 stored and a limit of 2,
    // request byte 0x01 keeps the flags and stores 0x32, while 0x91 replaces them and stores 0x12.
    // The privilege is replaced either way.
    uint8_t bits = (requestByte1 & 0x80) ? (requestByte1 & 0x70) : (cur & 0x70);
    a.Set(key, {static_cast<uint8_t>(bits | priv)});
    return Ok();
}

Answer GetUserPayload(Txn& t, unsigned ch, unsigned user) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != kMediumLan || !ValidUser(user))
        return Cc(cc::kInvalidField);
    return Ok(Pad(a.GetOr(UserKey(user) + ".payload." + std::to_string(ch), Bytes(4, 0)), 4));
}

Answer SetUserPayload(Txn& t, unsigned ch, uint8_t opUser, const Bytes& enables) {
    Area& a = t.ipmi();
    // The top two bits choose the operation: 0x02 enables payloads for user 2, 0x42 disables them.
    unsigned user = opUser & 0x3F, op = opUser >> 6;
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != kMediumLan || !ValidUser(user) || op > 1)
        return Cc(cc::kInvalidField);
    if (enables.size() != 4) return Cc(cc::kRequestLength);
    std::string key = UserKey(user) + ".payload." + std::to_string(ch);
    Bytes cur = Pad(a.GetOr(key, Bytes(4, 0)), 4);
    // The given bits are added to or taken from the stored mask, and bits not named stay as they
    // were. Disabling 0x01 in a stored 0x03 leaves 0x02.
    for (size_t i = 0; i < 4; ++i)
        cur[i] = op == 0 ? (cur[i] | enables[i]) : (cur[i] & static_cast<uint8_t>(~enables[i]));
    a.Set(key, cur);
    return Ok();
}

Answer GetSessionInfo(Txn& t, unsigned index, unsigned replyLength) {
    if (index != 0) return Cc(cc::kInvalidField);
    Area& a = t.ipmi();
    // The counts as seeded: their bits 7:6 are reserved, and a Kiv may set
    // them, so the callers must mask them off.
    Bytes reply{0x00, a.GetOr("session.max", {4})[0], a.GetOr("session.active", {0})[0]};
    // Between one and three bytes may be asked for; a shorter request gets the leading ones.
    if (replyLength == 0 || replyLength > reply.size()) return Cc(cc::kCannotReturn);
    reply.resize(replyLength);
    return Ok(reply);
}

// ---- Device, chassis, sensors, FRU, alerts -------------------------------------

unsigned SlaveAddress(Txn& t) { return t.ipmi().GetOr("bmc.slave", {0x20})[0]; }

Answer GetDeviceId(Txn& t, unsigned slave, unsigned channel) {
    if (slave != SlaveAddress(t) || channel != 0) return {3, std::nullopt};  // nobody answers
    return GetFixed(t, "bmc.deviceid", 15);
}

// Reads a value whose size is fixed by the caller. A missing key answers as an unknown command,
// and a stored value of any other size is refused rather than padded or cut.
Answer GetFixed(Txn& t, std::string_view key, size_t length) {
    auto v = t.ipmi().Get(key);
    if (!v) return Cc(cc::kInvalidCommand);
    if (v->size() != length) return Cc(cc::kCannotReturn);
    return Ok(*v);
}

Answer ChassisControl(Txn& t, unsigned control) {
    if (control > 5) return Cc(cc::kInvalidField);
    Area& a = t.ipmi();
    Bytes st = Pad(a.GetOr("chassis.status", Bytes(4, 0)), 4);
    // Bit 0 of the first status byte follows the request: 0 and 5 clear it, 1 and 2 set it, 3 and
    // 4 leave it alone. The last control is recorded in every accepted case.
    if (control == 0 || control == 5) st[0] &= static_cast<uint8_t>(~0x01);
    if (control == 1 || control == 2) st[0] |= 0x01;
    a.Set("chassis.status", st);
    a.Set("chassis.control", {static_cast<uint8_t>(control)});
    return Ok();
}

Answer GetSensorReading(Txn& t, unsigned slave, unsigned sensor) {
    // A wrong address gives an answer without data, as in GetDeviceId; a missing sensor gives a
    // completion code instead.
    if (slave != SlaveAddress(t)) return {3, std::nullopt};
    auto v = t.ipmi().Get(Key("sensor", sensor));
    if (!v) return Cc(cc::kNotPresent);
    return Ok(Pad(*v, 4));
}

Answer ReadFru(Txn& t, unsigned slave, unsigned device, unsigned area) {
    if (slave != SlaveAddress(t)) return {3, std::nullopt};
    if (area != 4) return Cc(cc::kInvalidField);
    auto v = t.ipmi().Get(Key("fru", device) + ".product");
    if (!v) return Cc(cc::kNotPresent);
    // The area is as long as its length byte says.
    size_t len = v->size() >= 2 ? size_t{(*v)[1]} * 8 : 0;
    if (len < 8) return Cc(cc::kNotPresent);
    return Ok(Pad(*v, len));
}

Answer AlertImmediate(Txn& t, unsigned ch, unsigned destination, unsigned string) {
    Area& a = t.ipmi();
    if (!ChannelExists(a, ch) || ChannelMedium(a, ch) != kMediumLan) return Cc(cc::kInvalidField);
    // The low four bits choose the destination, which must have an address entry (LAN parameter
    // 19) on this channel.
    if (!a.Has(Key("lan", ch, 19, destination & 0x0F))) return Cc(cc::kInvalidField);
    // The alert is only recorded here: the last destination and string, and a running count that
    // wraps at 32 bits.
    a.Set("alert.last", {static_cast<uint8_t>(destination), static_cast<uint8_t>(string)});
    uint32_t count = Le32(a.GetOr("alert.count", Bytes(4, 0))) + 1;
    a.Set("alert.count", FromLe32(count));
    return Ok();
}

// ---- SEL and SDR ---------------------------------------------------------------

std::vector<Bytes> SelRecords(Txn& t) { return Records(t.area(AreaId::Sel)); }
void AddSelRecord(Txn& t, const Bytes& record16) { AddRecord(t.area(AreaId::Sel), record16); }

void ClearSel(Txn& t) {
    Area& a = t.area(AreaId::Sel);
    // Erases the records alone, so a stored log time survives. With no record keys left, AddRecord
    // starts again at 1.
    for (const auto& k : a.Keys("rec.")) a.Erase(k);
}

uint32_t SelTime(Txn& t) {
    // Without a stored four-byte time the host clock answers. A time stored by SetSelTime is
    // returned as it was set and does not advance.
    auto v = t.area(AreaId::Sel).Get("time");
    if (v && v->size() == 4) return Le32(*v);
    return static_cast<uint32_t>(::time(nullptr));
}

void SetSelTime(Txn& t, uint32_t seconds) { t.area(AreaId::Sel).Set("time", FromLe32(seconds)); }

std::vector<Bytes> SdrRecords(Txn& t) { return Records(t.area(AreaId::Sdr)); }
void AddSdrRecord(Txn& t, const Bytes& record64) { AddRecord(t.area(AreaId::Sdr), record64); }
// Empties the whole area, unlike ClearSel, which spares keys that aren't records.
void ClearSdr(Txn& t) { t.area(AreaId::Sdr).Clear(); }

// The type is the third byte of the sensor.112 value, and 0 when nothing is stored.
uint8_t ControllerType(Txn& t) {
    Bytes v = Pad(t.ipmi().GetOr("sensor.112", Bytes(4, 0)), 4);
    return v[2];
}

void SetControllerType(Txn& t, uint8_t type) {
    // Changes the type byte and keeps the other three; if nothing is stored yet, the defaults here
    // supply them.
    Bytes v = Pad(t.ipmi().GetOr("sensor.112", {0x00, 0xC0, 0x00, 0x00}), 4);
    v[2] = type;
    t.ipmi().Set("sensor.112", v);
}

}  // namespace kivsim::kiv
