/*
 * Answers the five log commands from text held in the legacy area, without keeping a read position
 * between calls: the caller sends the offset or record number to go on from. LegacyLogCommand
 * splits the line and hands the words to one handler, which has Options sort them and answers
 * status 12 if they do not suit it. The reading handlers cut what LegacySetLog stored by the count
 * asked for, if any, by the limit from LegacySetLogSlice and by the room in an answer.
 */
#include "legacylogs.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kivsim::kiv {

namespace {

constexpr uint8_t kInvalidArgument = 12;
constexpr size_t kAnswerRoom = 4000;   // of the 4096-byte answer, with room for the trailer
constexpr unsigned kCoreSlice = 1000;

std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Each record keeps its line feed, so joined records give the stored text back unchanged. A last
// line without one still counts: "a\nb" gives "a\n" and "b".
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        if (nl == std::string::npos) nl = text.size() - 1;
        lines.push_back(text.substr(i, nl - i + 1));
        i = nl + 1;
    }
    return lines;
}

// A stored slice of 0 counts as unset and gives the fallback, as does text that is no number.
unsigned Slice(Area& a, std::string_view name, unsigned fallback) {
    auto v = a.Get("log." + std::string(name) + ".slice");
    if (!v) return fallback;
    auto n = ParseNumber(std::string(v->begin(), v->end()));
    return n && *n ? *n : fallback;
}

// The TAMB generations take " -R" on their log commands, the ZOV family
// (type 4) does not know it.
bool TypeFits(Txn& txn, bool hasR) {
    // The object's text is read as hex. Without the object the type is not 4, so -R is then
    // required.
    auto type = LegacyGetObject(txn, 1, 2, 0);
    bool zov = type && ParseNumber("0x" + *type) == 4u;
    return zov != hasR;
}

struct Parsed {
    bool r = false, info = false, ok = true;
    std::vector<std::string> plain;            // words that are not options
    // Left unset when the option is absent, which GetSel tells apart from 0.
    std::optional<uint32_t> s, c;
};

// Starts after the command word. A bad option only clears ok, so a handler has to test that before
// it uses the rest.
Parsed Options(const std::vector<std::string>& w) {
    Parsed p;
    for (size_t i = 1; i < w.size(); ++i) {
        const std::string& x = w[i];
        if (x == "-R") p.r = true;
        else if (x == "-i") p.info = true;
        else if (x == "-A" || x == "-E" || x == "-v") continue;
        else if ((x == "-s" || x == "-c" || x == "-Z") && i + 1 < w.size()) {
            // The value of -Z is skipped unread, which keeps it out of the plain words. An option
            // that ends the line without its value does not get here and is refused by the dash
            // test below.
            if (x != "-Z") {
                auto n = ParseNumber(w[i + 1]);
                if (!n) p.ok = false;
                (x == "-s" ? p.s : p.c) = n;
            }
            ++i;
        } else if (x.starts_with("-")) p.ok = false;
        else p.plain.push_back(x);
    }
    return p;
}

std::string Format(const char* format, unsigned long a, unsigned long b = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

LegacyReply ReadSyslog(Txn& txn, const std::vector<std::string>& w) {
    Parsed p = Options(w);
    if (!p.ok || p.plain.size() != 2 || !TypeFits(txn, p.r)) return {kInvalidArgument, ""};
    auto offset = ParseNumber(p.plain[0]), count = ParseNumber(p.plain[1]);
    if (!offset || !count) return {kInvalidArgument, ""};
    Area& a = txn.area(AreaId::Legacy);
    std::string log = a.GetText("log.trace");
    size_t at = std::min<size_t>(*offset, log.size());
    // With a log of 10000 characters and a count of 5000, offset 0 gives 4000 characters and
    // NEXTRECORD=0xfa0, offset 4000 gives 4000 and 0x1f40, and offset 8000 gives the last 2000 and
    // 0x0, which marks the end.
    size_t n = std::min<size_t>({*count, kAnswerRoom, Slice(a, "trace", kAnswerRoom), log.size() - at});
    size_t next = at + n < log.size() ? at + n : 0;
    return {0, log.substr(at, n) + Format("NEXTRECORD=0x%lx\n", next)};
}

LegacyReply GetTamblog(Txn& txn, const std::vector<std::string>& w) {
    Parsed p = Options(w);
    if (!p.ok || !p.plain.empty() || !TypeFits(txn, p.r)) return {kInvalidArgument, ""};
    Area& a = txn.area(AreaId::Legacy);
    auto records = Records(a.GetText("log.kiv"));
    if (p.info) return {0, Format("Total Records: %lu\r\n", records.size())};
    size_t start = std::min<size_t>(p.s.value_or(0), records.size());
    // A -c of 0 asks for the whole log, just as leaving it out does.
    size_t want = p.c.value_or(0) ? *p.c : records.size();
    // One more than the record count is a fallback that never limits the loop.
    size_t limit = Slice(a, "kiv", static_cast<unsigned>(records.size() + 1));
    std::string text;
    size_t n = 0;
    // Only whole records go in; the loop stops before the one that would take the text past
    // kAnswerRoom.
    while (start + n < records.size() && n < want && n < limit &&
           text.size() + records[start + n].size() <= kAnswerRoom)
        text += records[start + n++];
    size_t next = start + n < records.size() ? start + n : 0;
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "NEXTRECORD=0x%08zx, n=%28zu\r\n", next, n);
    return {0, text + trailer};
}

LegacyReply ClearTamblog(Txn& txn, const std::vector<std::string>& w) {
    Parsed p = Options(w);
    if (!p.ok || !p.plain.empty() || !TypeFits(txn, p.r)) return {kInvalidArgument, ""};
    // The slice has a key of its own and outlasts the clearing.
    txn.area(AreaId::Legacy).Erase("log.kiv");
    return {0, "KIV log cleared.\r\n"};
}

LegacyReply GetSel(Txn& txn, const std::vector<std::string>& w) {
    Parsed p = Options(w);
    if (!p.ok || !p.plain.empty()) return {kInvalidArgument, ""};
    Area& a = txn.area(AreaId::Legacy);
    auto records = Records(a.GetText("log.sel"));
    if (p.info) return {0, Format("Total SEL Records: %lu\r\n", records.size())};
    // Only the -i form may leave -c out. Here a -c of 0 gives no records, unlike in GetTamblog.
    if (!p.c) return {kInvalidArgument, ""};
    size_t start = std::min<size_t>(p.s.value_or(0), records.size());
    size_t limit = Slice(a, "sel", static_cast<unsigned>(records.size() + 1));
    std::string text;
    size_t n = 0;
    while (start + n < records.size() && n < *p.c && n < limit &&
           text.size() + records[start + n].size() <= kAnswerRoom)
        text += records[start + n++];
    // The answer ends with the number of records sent, not with a next position; adding it to -s
    // gives the next start.
    return {0, text + Format(" %lu", n)};
}

LegacyReply Coredump(Txn& txn, const std::vector<std::string>& w) {
    Parsed p = Options(w);
    if (!p.ok || p.plain.size() > 1) return {kInvalidArgument, ""};
    auto offset = p.plain.empty() ? std::optional<uint32_t>(0) : ParseNumber(p.plain[0]);
    if (!offset) return {kInvalidArgument, ""};
    Area& a = txn.area(AreaId::Legacy);
    // A core seeded as empty text still counts as present and gets a NEXTRECORD line.
    if (!a.Has("log.core")) return {0, "No coredump available.\r\n"};
    std::string core = a.GetText("log.core");
    size_t at = std::min<size_t>(*offset, core.size());
    // With the default slice a core of 2500 characters comes as 1000, 1000 and 500, with
    // NEXTRECORD 0x3e8, 0x7d0 and 0x0.
    size_t n = std::min<size_t>({Slice(a, "core", kCoreSlice), kAnswerRoom, core.size() - at});
    size_t next = at + n < core.size() ? at + n : 0;
    return {0, core.substr(at, n) + Format("NEXTRECORD=0x%lx\n", next)};
}

}  // namespace

bool LegacyLogName(std::string_view name) {
    return name == "trace" || name == "kiv" || name == "sel" || name == "core";
}

void LegacySetLog(Txn& txn, std::string_view name, std::string_view text) {
    txn.area(AreaId::Legacy).SetText("log." + std::string(name), text);
}

void LegacySetLogSlice(Txn& txn, std::string_view name, unsigned slice) {
    txn.area(AreaId::Legacy).SetText("log." + std::string(name) + ".slice", std::to_string(slice));
}

// An unknown or empty command gives nullopt, while a known one with bad options gives a reply with
// status 12.
std::optional<LegacyReply> LegacyLogCommand(Txn& txn, std::string_view command) {
    auto w = Split(command);
    if (w.empty()) return std::nullopt;
    if (w[0] == "readsyslog") return ReadSyslog(txn, w);
    if (w[0] == "gettamblog") return GetTamblog(txn, w);
    if (w[0] == "cleartamblog") return ClearTamblog(txn, w);
    if (w[0] == "getsel") return GetSel(txn, w);
    if (w[0] == "coredump") return Coredump(txn, w);
    return std::nullopt;
}

}  // namespace kivsim::kiv
