/*
 * Answers the firmware's getconfig and config command lines. RunFirmwareCommand looks for a
 * scripted reply first; otherwise it splits the line into words, parses the options, runs the
 * subcommand and logs the line with its secrets masked. Objects come from two sources: kObjects
 * maps names to LAN parameters or to fields of extended-configuration records, and further objects
 * are text under "cfg." keys in the middleware area. SetStoredObject creates those texts, while
 * config can just change ones that exist. Reads and writes share the caller's transaction.
 */
#include "fwcmd.hpp"

#include <openssl/evp.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "extcfg.hpp"
#include "extcfg_tables.hpp"
#include "ipmi.hpp"
#include "simstate.hpp"

namespace kivsim::kiv {

namespace {

constexpr const char* kEol = "\r\n";

// ---- The configuration objects the firmware answers from the model ----------------

enum class Kind { Ipv4, Mac, DhcpFlag, VlanEnable, VlanId, LanByte, Ext };

// The kind decides which members count: param for the LAN kinds, token and field for Ext. The
// field must be spelled exactly as in the group's field table, because GroupOf compares the names
// literally.
struct CfgObject {
    const char* group;
    const char* object;
    Kind kind;
    unsigned param = 0;          // LAN parameter
    unsigned token = 0;          // extended-configuration group
    const char* field = nullptr; // field of that group
    bool flag = false;           // 0 or 1 only
    bool readOnly = false;
};

// Entries of one group must stay next to each other, because the group list in GetConfig compares
// each entry just with the last group it noted. The order here is also the order of a listing. The
// VLAN switch and the VLAN number share parameter 20 and each change their own bits of it.
const CfgObject kObjects[] = {
    {"cfgLanNetworking", "cfgNicIpAddress", Kind::Ipv4, 3},
    {"cfgLanNetworking", "cfgNicNetmask", Kind::Ipv4, 6},
    {"cfgLanNetworking", "cfgNicGateway", Kind::Ipv4, 12},
    {"cfgLanNetworking", "cfgNicUseDhcp", Kind::DhcpFlag, 4},
    {"cfgLanNetworking", "cfgNicMacAddress", Kind::Mac, 5, 0, nullptr, false, true},
    {"cfgLanNetworking", "cfgNicVLanEnable", Kind::VlanEnable, 20},
    {"cfgLanNetworking", "cfgNicVLanID", Kind::VlanId, 20},
    {"cfgLanNetworking", "cfgNicVLanPriority", Kind::LanByte, 21},
    {"cfgKivTuning", "cfgKivTuneWebserverEnable", Kind::Ext, 0, 0x0C, "enabled", true},
    {"cfgKivTuning", "cfgKivTuneHttpPort", Kind::Ext, 0, 0x0C, "httpPort"},
    {"cfgKivTuning", "cfgKivTuneHttpsPort", Kind::Ext, 0, 0x0C, "httpsPort"},
    {"cfgKivTuning", "cfgKivTuneTelnetPort", Kind::Ext, 0, 0x0B, "port"},
    {"cfgKivTuning", "cfgKivTuneSshPort", Kind::Ext, 0, 0x0A, "port"},
    {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", Kind::Ext, 0, 0x0C, "idleTimeout"},
    {"cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", Kind::Ext, 0, 0x0B, "idleTimeout"},
    {"cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", Kind::Ext, 0, 0x0A, "idleTimeout"},
    {"cfgSerial", "cfgSerialBaudRate", Kind::Ext, 0, 0x11, "baudRate"},
    {"cfgSerial", "cfgSerialConsoleEnable", Kind::Ext, 0, 0x11, "enabled", true},
    {"cfgSerial", "cfgSerialConsoleQuitKey", Kind::Ext, 0, 0x11, "escapeKey"},
    {"cfgSerial", "cfgSerialConsoleIdleTimeout", Kind::Ext, 0, 0x11, "idleTimeout"},
    {"cfgSerial", "cfgSerialConsoleNoAuth", Kind::Ext, 0, 0x11, "authDisabled", true},
    {"cfgSerial", "cfgSerialConsoleCommand", Kind::Ext, 0, 0x11, "loginCommand"},
    {"cfgSerial", "cfgSerialHistorySize", Kind::Ext, 0, 0x11, "historySize"},
    {"cfgSerial", "cfgSerialCom2RedirEnable", Kind::Ext, 0, 0x11, "redirectionEnabled", true},
    {"cfgSerial", "cfgSerialTelnetEnable", Kind::Ext, 0, 0x0B, "enabled", true},
    {"cfgSerial", "cfgSerialSshEnable", Kind::Ext, 0, 0x0A, "enabled", true},
    {"cfgRemoteHosts", "cfgRhostsSmtpServerIpAddr", Kind::Ext, 0, 0x12, "smtpServer"},
    {"cfgRemoteHosts", "cfgRhostsSyslogEnable", Kind::Ext, 0, 0x28, "enabled", true},
    {"cfgRemoteHosts", "cfgRhostsSyslogPort", Kind::Ext, 0, 0x28, "port"},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", Kind::Ext, 0, 0x28, "server1"},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer2", Kind::Ext, 0, 0x28, "server2"},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer3", Kind::Ext, 0, 0x28, "server3"},
    {"cfgEmailAlert", "cfgEmailAlertEnable", Kind::Ext, 0, 0x08, "enabled", true},
    {"cfgEmailAlert", "cfgEmailAlertAddress", Kind::Ext, 0, 0x08, "address"},
    {"cfgEmailAlert", "cfgEmailAlertCustomMsg", Kind::Ext, 0, 0x08, "message"},
};

// The sizes are compared first because string views need not end in a null byte; strncasecmp then
// stays within both.
bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    // The sum on the left avoids the subtraction text.size() - part.size(), which would wrap round
    // for a part longer than the text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (Same(text.substr(i, part.size()), part)) return true;
    return false;
}

bool IsIndexedGroup(std::string_view group) { return Same(group, "cfgEmailAlert"); }

// Takes the lowest channel from 1 to 15 whose medium is 4, and falls back to channel 1 when none
// has it, so callers get a usable number in either case.
unsigned LanChannel(Area& a) {
    for (unsigned ch = 1; ch <= 15; ++ch)
        if (ChannelMedium(a, ch) == 4) return ch;
    return 1;
}

// Ten characters are enough for the largest 32-bit number, 4294967295. Empty text is refused here,
// before ParseNumber sees it.
std::optional<uint32_t> ParseUint(std::string_view v, uint32_t max) {
    if (v.empty() || v.size() > 10) return std::nullopt;
    return ParseNumber(v, max);
}

std::optional<Bytes> ParseIpv4(std::string_view v) {
    Bytes out;
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t dot = v.find('.', pos);
        std::string_view part = v.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        if (part.empty() || part.size() > 3) return std::nullopt;
        // Checking the digits first keeps out forms such as "0x1" that ParseNumber could accept.
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        auto n = ParseNumber(part, 255);
        if (!n) return std::nullopt;
        out.push_back(static_cast<uint8_t>(*n));
        if (i < 3 && dot == std::string_view::npos) return std::nullopt;
        pos = dot + 1;
        // A dot after the fourth part means more text follows, as in "1.2.3.4.5".
        if (i == 3 && dot != std::string_view::npos) return std::nullopt;
    }
    return out;
}

// Finds the group and the position of the object's field together. The position is meaningful just
// when the result is not null; ReadObject and WriteObject use it for both the field table and the
// split record, which run in parallel.
const ExtGroup* GroupOf(const CfgObject& o, size_t& field) {
    const ExtGroup* g = FindGroup(o.token);
    if (!g) return nullptr;
    for (field = 0; field < g->fields.size(); ++field)
        if (std::string_view(g->fields[field].name) == o.field) return g;
    return nullptr;
}

// Reads up to n bytes, least significant first: 34 12 gives 0x1234. Bytes past the end count as
// zero, so a short or empty value is read without an error.
uint32_t Le(const Bytes& b, size_t from, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && from + i < b.size(); ++i) v |= static_cast<uint32_t>(b[from + i]) << (8 * i);
    return v;
}

// Gives the object's value as command text, or nullopt when nothing is stored or the stored bytes
// do not fit. The index matters for the Ext kinds; LAN parameters are looked up by channel alone.
std::optional<std::string> ReadObject(Txn& t, const CfgObject& o, unsigned index) {
    Area& a = t.ipmi();
    char buf[64];
    if (o.kind != Kind::Ext) {
        auto v = a.Get(Key("lan", LanChannel(a), o.param, 0));
        if (!v) return std::nullopt;
        const Bytes& b = *v;
        switch (o.kind) {
            case Kind::Ipv4:
                if (b.size() < 4) return std::nullopt;
                std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                return buf;
            case Kind::Mac:
                if (b.size() < 6) return std::nullopt;
                std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
                return buf;
            // The low four bits hold the address source, and the value 2 is reported as DHCP in
            // use. WriteObject stores 2 or 1 to match.
            case Kind::DhcpFlag: return std::string((Le(b, 0, 1) & 0x0F) == 2 ? "1" : "0");
            // Bit 15 of the little-endian word is the VLAN switch and the low twelve bits are the
            // number. The bytes 64 80 form 0x8064: switched on, VLAN 100.
            case Kind::VlanEnable: return std::string((Le(b, 0, 2) & 0x8000) ? "1" : "0");
            case Kind::VlanId: return std::to_string(Le(b, 0, 2) & 0x0FFF);
            case Kind::LanByte: return std::to_string(Le(b, 0, 1));
            case Kind::Ext: break;
        }
        return std::nullopt;
    }
    size_t f = 0;
    const ExtGroup* g = GroupOf(o, f);
    if (!g) return std::nullopt;
    auto record = ExtCfgRecord(t, o.token, index);
    if (!record) return std::nullopt;
    auto fields = SplitFields(*g, *record);
    if (!fields) return std::nullopt;
    const Bytes& fb = (*fields)[f];
    switch (g->fields[f].kind) {
        case ExtField::U8: return std::to_string(Le(fb, 0, 1));
        case ExtField::U16: return std::to_string(Le(fb, 0, 2));
        case ExtField::U32: return std::to_string(Le(fb, 0, 4));
        // A split text field still has its length prefix, one byte for Text8 and two for Text16,
        // which is skipped here.
        case ExtField::Text8: return std::string(fb.begin() + 1, fb.end());
        case ExtField::Text16: return std::string(fb.begin() + 2, fb.end());
        case ExtField::Raw: return Hex(fb);
    }
    return std::nullopt;
}

// false: the value is not valid for the object.
bool WriteObject(Txn& t, const CfgObject& o, unsigned index, std::string_view value, bool apply) {
    // The value is checked in full before anything is stored, and with apply false nothing is
    // stored at all. That lets "config -c" give the same verdict as a real write.
    if (o.flag && value != "0" && value != "1") return false;
    Area& a = t.ipmi();
    if (o.kind != Kind::Ext) {
        std::string key = Key("lan", LanChannel(a), o.param, 0);
        Bytes cur = a.GetOr(key, {});
        Bytes next;
        switch (o.kind) {
            case Kind::Ipv4: {
                auto ip = ParseIpv4(value);
                if (!ip) return false;
                next = *ip;
                break;
            }
            case Kind::DhcpFlag:
                if (value != "0" && value != "1") return false;
                next = {static_cast<uint8_t>(value == "1" ? 2 : 1)};
                break;
            case Kind::VlanEnable:
            case Kind::VlanId: {
                // The switch and the number each change part of a shared word, so there must be an
                // existing two-byte value to keep the other part from.
                if (cur.size() != 2) return false;
                uint32_t v16 = Le(cur, 0, 2);
                if (o.kind == Kind::VlanEnable) {
                    if (value != "0" && value != "1") return false;
                    v16 = value == "1" ? (v16 | 0x8000) : (v16 & ~0x8000u);
                } else {
                    auto id = ParseUint(value, 4094);
                    // 0 (no VLAN) is never set, but a saved file may carry it back unchanged.
                    if (!id || (*id == 0 && (v16 & 0x0FFF) != 0)) return false;
                    // The top four bits are kept, so changing the number leaves the switch as it
                    // was: 0x8064 with the new number 5 becomes 0x8005.
                    v16 = (v16 & 0xF000) | *id;
                }
                next = {static_cast<uint8_t>(v16), static_cast<uint8_t>(v16 >> 8)};
                break;
            }
            case Kind::LanByte: {
                auto v = ParseUint(value, 7);
                if (!v) return false;
                next = {static_cast<uint8_t>(*v)};
                break;
            }
            // The MAC address ends up here: it has no write form, in addition to being marked
            // read-only in the table.
            default: return false;
        }
        if (apply) a.Set(key, next);
        return true;
    }
    size_t f = 0;
    const ExtGroup* g = GroupOf(o, f);
    if (!g) return false;
    // The whole record is split, one field is replaced and the parts are joined again, so the
    // neighbouring fields keep their bytes.
    auto fields = SplitFields(*g, *ExtCfgRecord(t, o.token, index));
    if (!fields) return false;
    Bytes& fb = (*fields)[f];
    const ExtField& def = g->fields[f];
    // Limits the value to the field's width and writes it in place, least significant byte first:
    // port 443 becomes BB 01. The field must already hold width bytes, which the split of a stored
    // record provides.
    auto putInt = [&](size_t width) {
        uint32_t max = width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0xFFFFFFFF;
        auto v = ParseUint(value, max);
        if (!v) return false;
        for (size_t i = 0; i < width; ++i) fb[i] = static_cast<uint8_t>(*v >> (8 * i));
        return true;
    };
    bool ok = false;
    switch (def.kind) {
        case ExtField::U8: ok = putInt(1); break;
        case ExtField::U16: ok = putInt(2); break;
        case ExtField::U32: ok = putInt(4); break;
        case ExtField::Text8:
        case ExtField::Text16: {
            // The capacity counts the text without its length prefix.
            if (value.size() > def.size) return false;
            fb.clear();
            fb.push_back(static_cast<uint8_t>(value.size()));
            // The second length byte holds the high part: 300 characters in a Text16 field give
            // the prefix 2C 01.
            if (def.kind == ExtField::Text16) fb.push_back(static_cast<uint8_t>(value.size() >> 8));
            fb.insert(fb.end(), value.begin(), value.end());
            ok = true;
            break;
        }
        case ExtField::Raw: return false;
    }
    if (!ok) return false;
    // The parts are joined in field order, which is the wire order, so a changed text length
    // simply moves the fields behind it.
    if (apply) {
        Bytes record;
        for (const Bytes& b : *fields) record.insert(record.end(), b.begin(), b.end());
        SetExtCfgRecord(t, o.token, index, record);
    }
    return true;
}

// ---- Further objects kept as text ---------------------------------------------------

std::string StoreKey(std::string_view group, unsigned index, std::string_view object) {
    // Gives keys such as "cfg.GROUP.0.OBJECT". The readers below split at the first two dots after
    // "cfg.", so a group name must not contain a dot, while an object name may.
    return "cfg." + std::string(group) + "." + std::to_string(index) + "." + std::string(object);
}

// Objects of the further store in one group: (object name, value).
std::vector<std::pair<std::string, std::string>> StoredObjects(Txn& t, std::string_view group, unsigned index) {
    std::vector<std::pair<std::string, std::string>> out;
    Area& a = t.area(AreaId::Middleware);
    for (const auto& k : a.Keys("cfg.")) {
        // Position 4 is just behind "cfg."; g and i are the dots before and after the index. Keys
        // lacking either dot are skipped.
        size_t g = k.find('.', 4), i = k.find('.', g + 1);
        if (g == std::string::npos || i == std::string::npos) continue;
        if (!Same(std::string_view(k).substr(4, g - 4), group)) continue;
        // The index is compared as text, which works because StoreKey writes it with to_string,
        // without leading zeros.
        if (k.substr(g + 1, i - g - 1) != std::to_string(index)) continue;
        out.emplace_back(k.substr(i + 1), a.GetText(k));
    }
    return out;
}

std::vector<std::string> StoredGroups(Txn& t) {
    std::vector<std::string> out;
    for (const auto& k : t.area(AreaId::Middleware).Keys("cfg.")) {
        std::string g = k.substr(4, k.find('.', 4) - 4);
        // Just neighbouring repeats are dropped, so this counts on the keys of one group being
        // listed together. Spellings that differ in case remain separate here; GetConfig merges
        // them when it lists the groups.
        if (out.empty() || out.back() != g) out.push_back(g);
    }
    return out;
}

// A group is known if the object table names it or if at least one object is stored under it, so
// storing the first object of a new group is enough to make it valid.
bool KnownGroup(Txn& t, std::string_view group) {
    for (const CfgObject& o : kObjects)
        if (Same(o.group, group)) return true;
    for (const auto& g : StoredGroups(t))
        if (Same(g, group)) return true;
    return false;
}

// The indexes a further group's objects are stored under, in order; a group
// stored under an index above 0 is an indexed group.
std::vector<unsigned> StoredIndexes(Txn& t, std::string_view group) {
    std::vector<unsigned> out;
    for (const auto& k : t.area(AreaId::Middleware).Keys("cfg.")) {
        size_t g = k.find('.', 4), i = k.find('.', g + 1);
        if (g == std::string::npos || i == std::string::npos) continue;
        if (!Same(std::string_view(k).substr(4, g - 4), group)) continue;
        auto n = ParseNumber(std::string_view(k).substr(g + 1, i - g - 1));
        // Index 0 marks a group without indexes and is left out. An empty result therefore means
        // that the group is not indexed, which IndexedGroup relies on.
        if (!n || *n == 0) continue;
        if (std::find(out.begin(), out.end(), *n) == out.end()) out.push_back(*n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool IndexedGroup(Txn& t, std::string_view group) {
    return IsIndexedGroup(group) || !StoredIndexes(t, group).empty();
}

// The indexes of an indexed group a save answers.
std::vector<unsigned> GroupIndexes(Txn& t, std::string_view group) {
    // These are the four indexes of the email alert group in the extended-configuration table;
    // they are listed whether or not a record was ever written.
    if (IsIndexedGroup(group)) return {1, 2, 3, 4};
    return StoredIndexes(t, group);
}

// Groups the Kiv reports and never takes back: shown read-only, also in a
// saved file, and refused by a load.
bool ReadOnlyGroup(std::string_view group) { return Same(group, "peltaInfo"); }

// A password object's value never leaves the Kiv, and it keeps only a digest.
bool IsSecretObject(std::string_view object) { return ContainsNoCase(object, "password"); }

// A password is replaced by "sha256:" and 64 hex digits before it is stored, and other values pass
// unchanged. The name alone decides, so an object whose name contains "password" in any case is
// treated this way. A stored password can be compared but not shown again.
std::string StoredForm(std::string_view object, std::string_view value) {
    if (!IsSecretObject(object)) return std::string(value);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(value.data(), value.size(), md, &n, EVP_sha256(), nullptr);
    return "sha256:" + Hex(md, n);
}

// ---- Command lines -------------------------------------------------------------------

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string w;
        // Quotes have a meaning at the start of a word, where they can hold blanks or make an
        // empty word; elsewhere they are ordinary characters. A missing closing quote takes the
        // rest of the line, and text directly behind a closing quote starts a new word.
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) end = line.size();
            w = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

// The result of parsing the words after the subcommand. bad covers a missing option value and an
// unusable index, and the subcommands check it before anything else; values holds the words that
// belong to no option.
struct Options {
    std::string group, object, file;
    std::optional<unsigned> index;
    bool help = false, check = false, fileGiven = false;
    std::vector<std::string> values;
    bool bad = false;
};

Options ParseOptions(const std::vector<std::string>& w, size_t from) {
    Options o;
    for (size_t i = from; i < w.size(); ++i) {
        const std::string& a = w[i];
        // Takes the following word as the option's value. It advances the loop's own i, so that
        // word is not parsed again as an option or a value.
        auto next = [&](std::string& dst) {
            if (i + 1 >= w.size()) o.bad = true;
            else dst = w[++i];
        };
        if (a == "-g") next(o.group);
        else if (a == "-o") next(o.object);
        else if (a == "-f") {
            o.fileGiven = true;
            // The file name is optional: a following word that starts with "-" is taken as the
            // next option. In "-f -g GROUP" the name stays empty and fileGiven alone tells that a
            // file form was asked for.
            if (i + 1 < w.size() && w[i + 1][0] != '-') o.file = w[++i];
        } else if (a == "-i") {
            std::string v;
            next(v);
            // With no word after -i the text is empty, which ParseUint refuses too, so both
            // mistakes end in bad. Valid indexes run from 0 to 255.
            auto n = ParseUint(v, 255);
            if (!n) o.bad = true;
            o.index = n;
        } else if (a == "-h") o.help = true;
        else if (a == "-c") o.check = true;
        else o.values.push_back(a);
    }
    return o;
}

FwReply Error(const char* text, int rc) { return {std::string("ERROR: ") + text + kEol, rc}; }

// Indexed groups of the model default to index 1; a further group is
// indexed when its objects were stored with an index, and defaults to the
// first of them.
unsigned IndexFor(Txn& t, std::string_view group, const Options& o) {
    // An index given with -i wins in both cases and is not checked here. A further group with
    // nothing stored above index 0 gets 0, the index its plain objects are stored under.
    if (IsIndexedGroup(group)) return o.index.value_or(1);
    std::vector<unsigned> stored = StoredIndexes(t, group);
    return o.index.value_or(stored.empty() ? 0 : stored.front());
}

constexpr const char* kWriteOnly = "******** (Write-Only)";

// For a configuration file (forFile), read-only objects are written as
// comments and passwords as the write-only placeholder, so that the file
// loads back as it was saved.
std::string GroupListing(Txn& t, std::string_view group, unsigned index, bool forFile = false) {
    // Lists the model's objects first and the stored ones after them, one "name=value" per line.
    std::string out;
    const std::string ro = forFile && ReadOnlyGroup(group) ? "# " : "";
    for (const CfgObject& obj : kObjects) {
        if (!Same(obj.group, group)) continue;
        auto v = ReadObject(t, obj, index);
        // An object that cannot be read still gets its line, with an empty value, so one missing
        // parameter does not spoil the listing.
        out += std::string(forFile && obj.readOnly ? "# " : ro) + obj.object + "=" + v.value_or("") + kEol;
    }
    for (const auto& [name, value] : StoredObjects(t, group, index)) {
        if (!IsSecretObject(name)) out += ro + name + "=" + value + kEol;
        else if (forFile) out += "# " + name + "=" + kWriteOnly + kEol;
        else out += name + "=******" + kEol;
    }
    return out;
}

// One section of a saved file; an indexed group's names its index in the
// commented line that the load reads back.
std::string FileSection(Txn& t, std::string_view group, unsigned index, bool indexed) {
    // The index line of a section, such as "# cfgEmailAlertIndex=2", is found again by Config
    // because the name contains "Index"; the leading "# " does not hinder that search.
    std::string out = "[";
    out.append(group).append("]").append(kEol);
    if (indexed) out.append("# ").append(group).append("Index=").append(std::to_string(index)).append(kEol);
    return out.append(GroupListing(t, group, index, true));
}

// Serves four requests in turn: the list of groups, a whole group, a group in the form of a file,
// and a single object. The checks of syntax, group and index come first, each with its own return
// code.
FwReply GetConfig(Txn& t, const Options& o) {
    if (o.bad) return Error("The syntax of the command specified is not correct.", 2);
    if (o.help && o.group.empty()) {
        std::string out;
        std::vector<std::string> seen;
        for (const CfgObject& obj : kObjects)
            if (seen.empty() || seen.back() != obj.group) seen.push_back(obj.group);
        for (const auto& g : StoredGroups(t)) {
            bool dup = false;
            // Groups of the table are already in the list, and a further group may be stored under
            // the same name in another case, so each is compared with everything noted so far.
            for (const auto& s : seen) dup = dup || Same(s, g);
            if (!dup) seen.push_back(g);
        }
        out = std::string("Available Configuration Groups:") + kEol;
        for (const auto& g : seen) out += g + kEol;
        return {out, 0};
    }
    if (o.group.empty()) return Error("The syntax of the command specified is not correct.", 2);
    if (!KnownGroup(t, o.group)) return Error("Invalid group name specified.", 4);
    const unsigned index = IndexFor(t, o.group, o);
    // The range 1 to 4 applies to the email alert group alone. For a further group, an index with
    // nothing stored simply yields no objects.
    if (IsIndexedGroup(o.group) && (index < 1 || index > 4)) return Error("Invalid index specified.", 6);
    if (o.object.empty()) {
        if (!o.fileGiven) return {GroupListing(t, o.group, index), 0};
        // A save without -i holds every index of an indexed group.
        const bool indexed = IndexedGroup(t, o.group);
        // One section is enough when the group has no indexes or when -i picked one of them.
        if (!indexed || o.index) return {FileSection(t, o.group, index, indexed), 0};
        std::string body;
        for (unsigned i : GroupIndexes(t, o.group)) body += FileSection(t, o.group, i, true);
        return {body, 0};
    }
    for (const CfgObject& obj : kObjects) {
        if (!Same(obj.group, o.group) || !Same(obj.object, o.object)) continue;
        auto v = ReadObject(t, obj, index);
        if (!v) return Error("Unable to perform requested operation.", 1);
        return {*v + kEol, 0};
    }
    for (const auto& [name, value] : StoredObjects(t, o.group, index))
        if (Same(name, o.object)) return {(IsSecretObject(name) ? std::string("******") : value) + kEol, 0};
    return Error("Invalid object name specified.", 5);
}

// One object=value of a group; an empty result means done.
std::optional<FwReply> SetOne(Txn& t, std::string_view group, unsigned index, std::string_view object,
                              std::string_view value, bool apply) {
    // The order of the checks decides the answer: a read-only group is refused before its objects
    // are looked at, and the model's objects take precedence over stored ones of the same name.
    // With apply false the checks are the same but nothing is changed.
    if (ReadOnlyGroup(group)) return Error("The specified object is read only.", 5);
    for (const CfgObject& obj : kObjects) {
        if (!Same(obj.group, group) || !Same(obj.object, object)) continue;
        if (obj.readOnly) return Error("The specified object is read only.", 5);
        if (!WriteObject(t, obj, index, value, apply)) return Error("The specified object value is not valid.", 5);
        return std::nullopt;
    }
    Area& a = t.area(AreaId::Middleware);
    for (const auto& [name, v] : StoredObjects(t, group, index)) {
        if (!Same(name, object)) continue;
        // The new value passes through StoredForm, so a password set by command is also reduced to
        // its digest.
        if (apply) a.SetText(StoreKey(group, index, name), StoredForm(name, value));
        return std::nullopt;
    }
    return Error("Invalid object name specified.", 5);
}

FwReply Config(Txn& t, std::string_view line, const Options& o) {
    if (o.bad) return Error("The syntax of the command specified is not correct.", 2);
    if (o.fileGiven) {
        // "config -f [-c] -g GROUP" LF, then one "object=value" per line.
        std::string_view body = line.substr(std::min(line.size(), line.find('\n') + 1));
        // Without a line feed, find returns npos and adding 1 wraps round to 0, so body would be
        // the command line itself. It is emptied here instead, and the load then does nothing.
        if (line.find('\n') == std::string_view::npos) body = {};
        if (!KnownGroup(t, o.group)) return Error("Invalid group name specified.", 4);
        std::string errors;
        int rc = 0;
        // This is the starting index; lines in the body that name an index replace it for the
        // lines after them.
        unsigned index = IndexFor(t, o.group, o);
        const bool indexed = IndexedGroup(t, o.group);
        for (size_t pos = 0; pos < body.size();) {
            size_t end = body.find('\n', pos);
            std::string_view kv = body.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            pos = end == std::string_view::npos ? body.size() : end + 1;
            size_t eq = kv.find('=');
            // Empty lines and lines without "=", such as the "[GROUP]" heading of a section, are
            // passed over.
            if (kv.empty() || eq == std::string_view::npos) continue;
            std::string_view name = kv.substr(0, eq), value = kv.substr(eq + 1);
            // In an indexed group a name containing "Index" selects the record and is not written
            // as an object. A number above the limit, such as 9 for the email alerts, leaves the
            // current index in force.
            if (indexed && ContainsNoCase(name, "Index")) {
                index = ParseUint(value, IsIndexedGroup(o.group) ? 4 : 255).value_or(index);
                continue;
            }
            // A refused line does not stop the load: the other lines still take effect, the error
            // texts are collected and the return code is that of the last refusal. With -c the
            // lines are just checked.
            if (auto err = SetOne(t, o.group, index, name, value, !o.check)) {
                errors += err->text;
                rc = err->rc;
            }
        }
        return {errors, rc};
    }
    // Exactly one value is required, so a text with blanks has to be quoted, and an empty text is
    // given as "".
    if (o.group.empty() || o.object.empty() || o.values.size() != 1)
        return Error("The syntax of the command specified is not correct.", 2);
    if (!KnownGroup(t, o.group)) return Error("Invalid group name specified.", 4);
    const unsigned index = IndexFor(t, o.group, o);
    if (IsIndexedGroup(o.group) && (index < 1 || index > 4)) return Error("Invalid index specified.", 6);
    if (auto err = SetOne(t, o.group, index, o.object, o.values[0], !o.check)) return *err;
    return {std::string(o.check ? "Object value is valid" : "Object value modified successfully") + kEol, 0};
}

std::optional<FwReply> Scripted(Txn& t, std::string_view line) {
    Area& a = t.area(AreaId::Middleware);
    for (const auto& k : a.Keys("script.")) {
        // A script occupies three keys with a common base. Just the ".match" key starts a
        // comparison; ".reply" and ".rc" are fetched through the base after a hit.
        if (k.size() < 6 || k.compare(k.size() - 6, 6, ".match") != 0) continue;
        std::string base = k.substr(0, k.size() - 6);
        std::string match = a.GetText(k);
        // A closing "*" makes the text a prefix: "getconfig*" compares the first 9 characters, and
        // "*" alone fits any line. Otherwise the entire line must be equal, including the lines
        // after the first. The first hit in key order is used.
        bool hit = (!match.empty() && match.back() == '*')
                       ? line.substr(0, match.size() - 1) == std::string_view(match).substr(0, match.size() - 1)
                       : line == match;
        if (!hit) continue;
        Bytes rc = a.GetOr(base + ".rc", {0});
        return FwReply{a.GetText(base + ".reply"), rc.empty() ? 0 : rc[0]};
    }
    return std::nullopt;
}

}  // namespace

// Builds the form of a command that goes into the request log. The first line is taken apart into
// words and put together again, so runs of blanks shrink to one; the lines after it are treated as
// "object=value".
std::string MaskCommandLine(std::string_view line) {
    std::vector<std::string> w = Words(line.substr(0, line.find('\n')));
    bool secretObject = false;
    // The words are searched for a password object beforehand, because the value may stand before
    // the -o that names it.
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == "-o" && i + 1 < w.size() && IsSecretObject(w[i + 1])) secretObject = true;
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        std::string word = w[i];
        bool option = !word.empty() && word[0] == '-';
        // A word behind an option is that option's value and stays readable. The option -c takes
        // no value, so the word behind it may be the secret itself.
        bool afterOption = i > 0 && !w[i - 1].empty() && w[i - 1][0] == '-' && w[i - 1] != "-c";
        // The word after -p is masked whatever the object. For a password object the remaining
        // free words are masked too, except the first two, which may be "korvex" and the
        // subcommand.
        if (i > 0 && w[i - 1] == "-p") word = Masked();
        else if (secretObject && !option && !afterOption && i > 1) word = Masked();
        if (!out.empty()) out += " ";
        // The log shows the words as they were parsed: one that holds a
        // blank or a tab, or is empty, in the quotes that made it one.
        if (word.empty() || word.find_first_of(" \t") != std::string::npos) word = '"' + word + '"';
        out += word;
    }
    // Lines of a configuration section: mask the values of password objects.
    size_t nl = line.find('\n');
    while (nl != std::string_view::npos) {
        size_t end = line.find('\n', nl + 1);
        std::string_view kv = line.substr(nl + 1, end == std::string_view::npos ? std::string_view::npos : end - nl - 1);
        size_t eq = kv.find('=');
        if (!kv.empty()) {
            // A backslash and an "n" stand for the line feed, which keeps the entry on one line of
            // the log.
            out += "\\n";
            out += (eq != std::string_view::npos && IsSecretObject(kv.substr(0, eq)))
                       ? std::string(kv.substr(0, eq)) + "=" + Masked()
                       : std::string(kv);
        }
        nl = end;
    }
    return out;
}

FwReply RunFirmwareCommand(Txn& t, std::string_view line) {
    FwReply reply;
    // Scripts come first, so one can replace the answer of a built-in subcommand or supply one the
    // simulation lacks.
    if (auto s = Scripted(t, line)) {
        reply = *s;
    } else {
        // Just the first line is split into words; Config also receives the complete line, because
        // the section it loads follows the first line feed.
        std::vector<std::string> w = Words(line.substr(0, line.find('\n')));
        // A leading "korvex" is optional and must be in lower case, while the subcommand is
        // accepted in any case. An empty line leaves sub empty and ends in the error for an
        // invalid subcommand.
        size_t first = (!w.empty() && w[0] == "korvex") ? 1 : 0;
        std::string sub = first < w.size() ? w[first] : "";
        if (Same(sub, "getconfig")) reply = GetConfig(t, ParseOptions(w, first + 1));
        else if (Same(sub, "config")) reply = Config(t, line, ParseOptions(w, first + 1));
        else reply = Error("Invalid subcommand specified.", 2);
    }
    // Logging comes last so that the return code is known, and it covers scripted and refused
    // commands as well.
    LogRequest("fwcmd", "command", {{"line", MaskCommandLine(line)}}, reply.rc);
    return reply;
}

// Runs the command in a transaction of its own. A caller that already holds one should pass it to
// the other form, so that the command works on the same state.
FwReply RunFirmwareCommand(std::string_view line) {
    Txn t;
    return RunFirmwareCommand(t, line);
}

// Stores a reply for lines equal to match, or beginning with it when it ends in "*". The number is
// one above the highest in use, and the padding to six digits keeps text order the same as the
// order of adding, so of two scripts that fit, the earlier answers.
void AddScriptedReply(Txn& t, std::string_view match, std::string_view reply, int rc) {
    Area& a = t.area(AreaId::Middleware);
    unsigned n = 1;
    // Position 7 is just behind "script.", and the number ends at the next dot. The three keys of
    // a script give the same number, which does no harm to the maximum.
    for (const auto& k : a.Keys("script."))
        if (auto v = ParseNumber(k.substr(7, k.find('.', 7) - 7))) n = std::max(n, *v + 1);
    char base[32];
    std::snprintf(base, sizeof base, "script.%06u", n);
    a.SetText(std::string(base) + ".match", match);
    a.SetText(std::string(base) + ".reply", reply);
    // The return code is kept in one byte, so it has to lie between 0 and 255 to come back
    // unchanged.
    a.Set(std::string(base) + ".rc", {static_cast<uint8_t>(rc)});
}

void ClearScriptedReplies(Txn& t) {
    Area& a = t.area(AreaId::Middleware);
    // The keys are erased one by one because the stored "cfg." objects live in the same area and
    // must survive.
    for (const auto& k : a.Keys("script.")) a.Erase(k);
}

// Creates or replaces a stored object without checking the group, the name or the value, unlike
// SetOne. An index above 0 makes the group an indexed one for getconfig and config, and a password
// is stored as its digest.
void SetStoredObject(Txn& t, std::string_view group, unsigned index, std::string_view object,
                     std::string_view value) {
    t.area(AreaId::Middleware).SetText(StoreKey(group, index, object), StoredForm(object, value));
}

}  // namespace kivsim::kiv
