/*
 * Answers text commands and keeps users, objects and scripted replies in the Legacy area of the
 * caller's Txn. LegacyRunCommand offers each command to the one-shot sequences, then the scripted
 * replies, then the log and certificate commands, all on the raw text. Only then is the line split
 * into words for the configuration commands and the numeric setoid. The first handler that answers
 * ends the search, so scripts can override built-in behaviour.
 */
#include "legacy.hpp"
#include "legacylogs.hpp"

#include "legacy_cfg.hpp"
#include "legacy_certs.hpp"

#include <openssl/evp.h>

#include <vector>

namespace kivsim::kiv {

namespace {

constexpr uint8_t kUnknownCommand = 1;
constexpr uint8_t kInvalidArgument = 12;

// Hex keeps blanks, '=' and dots in a name out of the key: "ab" is stored under "user.6162".
std::string UserKey(std::string_view name) {
    return "user." + Hex(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

std::string ObjKey(unsigned g, unsigned o, unsigned i) { return Key("obj", g, o, i); }

// Words of a command line: blanks separate, "..." quotes with backslash
// escapes inside. nullopt for an unterminated quote.
std::optional<std::vector<std::string>> Words(std::string_view line) {
    // Quotes open only at the start of a word, and "" gives an empty word, so an empty value can
    // be passed.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash that ends the line has nothing to escape; it is kept, and the quote
                // then counts as unterminated.
                if (c == '\\' && i < line.size()) { w.push_back(line[i++]); continue; }
                if (c == '"') { closed = true; break; }
                w.push_back(c);
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < line.size() && line[i] != ' ') w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

LegacyReply SetOid(Txn& txn, const std::vector<std::string>& w) {
    std::optional<uint32_t> g, o, idx = 0;
    std::optional<std::string> value;
    for (size_t i = 1; i < w.size(); ++i) {
        if ((w[i] == "-G" || w[i] == "-O" || w[i] == "-i") && i + 1 < w.size()) {
            auto n = ParseNumber(w[i + 1], 255);
            if (!n) return {kInvalidArgument, ""};
            (w[i] == "-G" ? g : w[i] == "-O" ? o : idx) = n;
            ++i;
        } else if (!value) {
            value = w[i];
        } else {
            return {kInvalidArgument, ""};
        }
    }
    if (!g || !o || !value) return {kInvalidArgument, ""};
    LegacySetObject(txn, *g, *o, *idx, *value);
    return {0, ""};
}

}  // namespace

Md5Digest LegacyMd5(const uint8_t* data, size_t length) {
    Md5Digest d{};
    unsigned int n = 0;
    EVP_Digest(data, length, d.data(), &n, EVP_md5(), nullptr);
    return d;
}

void LegacyAddUser(Txn& txn, std::string_view name, std::string_view password) {
    Md5Digest d = LegacyMd5(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    txn.area(AreaId::Legacy).Set(UserKey(name), Bytes(d.begin(), d.end()));
}

bool LegacyDeleteUser(Txn& txn, std::string_view name) { return txn.area(AreaId::Legacy).Erase(UserKey(name)); }

std::optional<Md5Digest> LegacyUserDigest(Txn& txn, std::string_view name) {
    auto v = txn.area(AreaId::Legacy).Get(UserKey(name));
    // The copy below fills exactly 16 bytes, so a value of another length counts as no user.
    if (!v || v->size() != 16) return std::nullopt;
    Md5Digest d;
    std::copy(v->begin(), v->end(), d.begin());
    return d;
}

void LegacySetObject(Txn& txn, unsigned group, unsigned object, unsigned index, std::string_view value) {
    txn.area(AreaId::Legacy).Set(ObjKey(group, object, index), TextBytes(value));
}

std::optional<std::string> LegacyGetObject(Txn& txn, unsigned group, unsigned object, unsigned index) {
    auto v = txn.area(AreaId::Legacy).Get(ObjKey(group, object, index));
    // Absence differs from an empty text: LegacyCfgValue falls back to the factory value only on
    // nullopt.
    if (!v) return std::nullopt;
    return std::string(v->begin(), v->end());
}

void LegacyAddCommand(Txn& txn, std::string_view match, std::string_view reply, uint8_t status) {
    Area& a = txn.area(AreaId::Legacy);
    // Takes the first free number. The numbers must run without gaps, since LegacyRunCommand stops
    // at the first one missing.
    unsigned n = 0;
    while (a.Has(Key("cmd", n) + ".match")) ++n;
    a.SetText(Key("cmd", n) + ".match", match);
    a.SetText(Key("cmd", n) + ".reply", reply);
    a.Set(Key("cmd", n) + ".status", {status});
}

void LegacyClearCommands(Txn& txn) {
    Area& a = txn.area(AreaId::Legacy);
    for (const auto& k : a.Keys("cmd.")) a.Erase(k);
}

LegacyReply LegacyRunCommand(Txn& txn, std::string_view command) {
    Area& a = txn.area(AreaId::Legacy);
    if (auto r = LegacyTakeSequence(txn, command)) return *r;
    for (unsigned n = 0; a.Has(Key("cmd", n) + ".match"); ++n) {
        std::string match = a.GetText(Key("cmd", n) + ".match");
        // "getoid*" compares six characters, and a lone "*" matches everything. The lowest number
        // wins, so a specific match belongs before a broader one.
        bool hit = !match.empty() && match.back() == '*'
                       ? command.substr(0, match.size() - 1) == std::string_view(match).substr(0, match.size() - 1)
                       : command == match;
        if (hit) return {a.GetOr(Key("cmd", n) + ".status", {0})[0], a.GetText(Key("cmd", n) + ".reply")};
    }
    if (auto logs = LegacyLogCommand(txn, command)) return *logs;
    if (auto certs = LegacyCertCommand(txn, command)) return *certs;
    auto words = Words(command);
    if (!words) return {kInvalidArgument, ""};
    if (auto cfg = LegacyCfgCommand(txn, *words)) return *cfg;
    // Reached when LegacyCfgCommand declined the line because it has neither -g nor -c.
    if (!words->empty() && (*words)[0] == "setoid") return SetOid(txn, *words);
    return {kUnknownCommand, ""};
}

}  // namespace kivsim::kiv
