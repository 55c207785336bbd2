/*
 * Keeps fault rules as lines of text in the faults area and uses them up as calls arrive.
 * AddFaultRule stores each rule under a rising sequence key; TakeFault walks the keys, takes the
 * first rule that fits the call, lowers its count and returns the parsed fault. ParseFaultKind
 * tries the parsers of the specialised families before its own general kinds. Because a lowered
 * count is written back through Encode, Encode and Decode have to remain exact inverses.
 */
#include "faults.hpp"

#include <cstdio>

namespace kivsim::kiv {

namespace {

// Normal form of a logged hex value for comparison: lower case, without 0x
// and leading zeros.
std::string Norm(std::string_view v) {
    // "0x00CC" loses its prefix, then its zeros, and ends as "cc". The size checks leave a bare
    // "0x" alone and keep one digit of an all-zero value, so "0x0000" becomes "0" and not an empty
    // string.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.remove_prefix(2);
    while (v.size() > 1 && v[0] == '0') v.remove_prefix(1);
    std::string out(v);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Stored form: op, kind, count, then k=v pairs, separated by blanks.
std::string Encode(const FaultRule& r) {
    // An op legacy.tcp with kind short=5 and count 2 is stored as "legacy.tcp short=5 2". No part
    // may contain a blank, because Decode splits at each one.
    std::string s = r.op + " " + r.kind + " " + std::to_string(r.count);
    for (const auto& [k, v] : r.match) s += " " + k + "=" + v;
    return s;
}

// Reads back what Encode wrote. Fewer than three parts, a count that is no number or a match part
// without "=" gives nullopt, which TakeFault treats as a rule to remove.
std::optional<FaultRule> Decode(const std::string& s) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t tab = s.find(' ', pos);
        parts.push_back(s.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    FaultRule r;
    r.op = parts[0];
    r.kind = parts[1];
    auto count = ParseNumber(parts[2]);
    if (!count) return std::nullopt;
    r.count = *count;
    for (size_t i = 3; i < parts.size(); ++i) {
        // The first "=" separates name and value, so a value may itself contain further ones.
        size_t eq = parts[i].find('=');
        if (eq == std::string::npos) return std::nullopt;
        r.match.emplace_back(parts[i].substr(0, eq), parts[i].substr(eq + 1));
    }
    return r;
}

// Each pair of the rule must be met by some argument of the same name; a rule without pairs fits
// every call of its op. Names are compared exactly but values in normal form, so 0x0A in a rule
// meets a logged "a".
bool Matches(const FaultRule& r, std::string_view op, const Args& args) {
    if (r.op != "*" && r.op != op) return false;
    for (const auto& [k, v] : r.match) {
        bool found = false;
        for (const auto& [ak, av] : args)
            if (ak == k && Norm(av) == Norm(v)) found = true;
        if (!found) return false;
    }
    return true;
}

// The padding to eight digits makes text order agree with numeric order, which the oldest-first
// search and the numbering in AddFaultRule depend on.
std::string RuleKey(unsigned seq) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "rule.%08u", seq);
    return buf;
}

// Kinds of the older generations' message services (face legacy).
std::optional<Fault> ParseLegacyFaultKind(std::string_view text) {
    Fault f;
    size_t eq = text.find('=');
    f.kind = std::string(text.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : text.substr(eq + 1);
    bool plain = f.kind == "drop" || f.kind == "silent" || f.kind == "split" || f.kind == "staleid" ||
                 f.kind == "wrongtype" || f.kind == "chapid";
    if (plain) return eq == std::string_view::npos ? std::optional<Fault>(f) : std::nullopt;
    // A bare "short" is refused here but still accepted later as a plain kind by ParseFaultKind,
    // so "short" and "short=5" are both valid.
    if (eq == std::string_view::npos) return std::nullopt;
    if (f.kind == "short" || f.kind == "chapcode") {
        auto n = ParseNumber(value, f.kind == "chapcode" ? 255 : 65535);
        if (!n || value.starts_with("0x")) return std::nullopt;
        f.value = *n;
        return f;
    }
    if (f.kind == "pipestatus") {
        // The value is written without a prefix; adding 0x has ParseNumber read it as hexadecimal,
        // so FFFFFFF6 fills the 32-bit word.
        auto n = ParseNumber("0x" + std::string(value));
        if (!n) return std::nullopt;
        f.value = *n;
        return f;
    }
    if (f.kind == "challenge") {
        auto bytes = ParseHex(value);
        if (!bytes || bytes->empty()) return std::nullopt;
        f.bytes = *bytes;
        return f;
    }
    return std::nullopt;
}

// Kinds of the older generations' file transfers (ops legacy.ftp, legacy.tftp).
std::optional<Fault> ParseLegacyFileFaultKind(std::string_view text) {
    Fault f;
    if (text == "thirdparty" || text == "repeat") {
        f.kind = std::string(text);
        return f;
    }
    if (text.starts_with("ack=")) {
        auto n = ParseNumber(text.substr(4), 65535);
        if (!n || text.substr(4).starts_with("0x")) return std::nullopt;
        f.kind = "ack";
        f.value = *n;
        return f;
    }
    return std::nullopt;
}

// Kinds of the XML generation's pages (op legacy.xml): http=N, nolength=N,
// trickle=MS (decimal), rc=HEX, state=HEX, errpkt=HEX, badsum.
std::optional<Fault> ParseXmlFaultKind(std::string_view text) {
    Fault f;
    size_t eq = text.find('=');
    f.kind = std::string(text.substr(0, eq));
    if (f.kind == "badsum") return eq == std::string_view::npos ? std::optional<Fault>(f) : std::nullopt;
    if (eq == std::string_view::npos) return std::nullopt;
    std::string value(text.substr(eq + 1));
    std::optional<uint32_t> n;
    // Each kind has its own limit: 999 for an HTTP status, 60000 for a delay, 16 bits for errpkt
    // and the full 32 bits for rc and state. The decimal kinds refuse a 0x prefix so that a value
    // cannot be read in the wrong base.
    if (f.kind == "http" || f.kind == "nolength") n = value.starts_with("0x") ? std::nullopt : ParseNumber(value, 999);
    else if (f.kind == "trickle") n = value.starts_with("0x") ? std::nullopt : ParseNumber(value, 60000);
    else if (f.kind == "rc" || f.kind == "state" || f.kind == "errpkt") n = ParseNumber("0x" + value, f.kind == "errpkt" ? 0xFFFF : 0xFFFFFFFFu);
    else return std::nullopt;
    if (!n) return std::nullopt;
    f.value = *n;
    return f;
}

}  // namespace

// The order matters where a kind exists in two families. A nullopt from one parser just passes the
// text on, so a malformed specialised kind is finally refused at the end of this function.
std::optional<Fault> ParseFaultKind(std::string_view text) {
    if (auto legacy = ParseLegacyFaultKind(text)) return legacy;
    if (auto files = ParseLegacyFileFaultKind(text)) return files;
    if (auto xml = ParseXmlFaultKind(text)) return xml;
    Fault f;
    size_t eq = text.find('=');
    f.kind = std::string(text.substr(0, eq));
    bool needsValue = f.kind == "status" || f.kind == "cc" || f.kind == "drvstatus" ||
                      f.kind == "rspstatus";
    bool plain = f.kind == "timeout" || f.kind == "noreply" || f.kind == "short" ||
                 f.kind == "long" || f.kind == "zerohead";
    if (f.kind == "reply" && eq != std::string_view::npos) {
        auto bytes = ParseHex(text.substr(eq + 1));
        if (!bytes) return std::nullopt;
        f.bytes = *bytes;
        return f;
    }
    if (needsValue) {
        if (eq == std::string_view::npos) return std::nullopt;
        std::string v = "0x" + std::string(text.substr(eq + 1));
        auto n = ParseNumber(v);
        if (!n) return std::nullopt;
        f.value = *n;
        // A completion code is a single byte, so cc=1CC is refused although it is a valid number.
        if (f.kind == "cc" && f.value > 0xFF) return std::nullopt;
        return f;
    }
    if (plain && eq == std::string_view::npos) return f;
    return std::nullopt;
}

void AddFaultRule(Txn& txn, const FaultRule& rule) {
    Area& a = txn.area(AreaId::Faults);
    auto keys = a.Keys("rule.");
    unsigned next = 1;
    // Numbering continues from the last key: after "rule.00000007" comes 8. With no rules left it
    // starts again at 1.
    if (!keys.empty()) next = ParseNumber(keys.back().substr(5)).value_or(0) + 1;
    a.SetText(RuleKey(next), Encode(rule));
}

std::vector<FaultRule> FaultRules(Txn& txn) {
    std::vector<FaultRule> rules;
    Area& a = txn.area(AreaId::Faults);
    for (const auto& k : a.Keys("rule."))
        if (auto r = Decode(a.GetText(k))) rules.push_back(*r);
    return rules;
}

void ClearFaultRules(Txn& txn) { txn.area(AreaId::Faults).Clear(); }

std::optional<Fault> TakeFault(Txn& txn, std::string_view op, const Args& args) {
    Area& a = txn.area(AreaId::Faults);
    if (a.All().empty()) return std::nullopt;
    for (const auto& k : a.Keys("rule.")) {
        auto r = Decode(a.GetText(k));
        // Entries that cannot be decoded or have no count left are cleared away while searching.
        if (!r || r->count == 0) {
            a.Erase(k);
            continue;
        }
        if (!Matches(*r, op, args)) continue;
        auto fault = ParseFaultKind(r->kind);
        // The count is spent before it is known whether the kind parsed. A matching rule with an
        // unknown kind therefore also runs out, while the search goes on to the next rule.
        if (--r->count == 0) a.Erase(k);
        else a.SetText(k, Encode(*r));
        if (fault) return fault;
    }
    return std::nullopt;
}

}  // namespace kivsim::kiv
