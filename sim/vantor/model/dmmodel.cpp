/*
 * Keeps a tree of objects and a list of events as text lines in one state file. Load parses the
 * file into a Model, lookups and edits work on that copy in memory, and an edit lasts only if the
 * caller then passes the Model to Save, which writes the whole file anew. Objects are linked
 * solely by the parent OIDs they hold, so children are found by scanning the object list. The
 * Format and Parse functions must agree on word order, because the first words of a line are read
 * by position. Image and the u32 accessors count offsets from the start of the header, while body
 * holds just the bytes after it.
 */
#include "dmmodel.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "simstate.hpp"

namespace vantorsim::dm {

namespace {

constexpr char kFile[] = "vantor_dm.state";

// A carriage return is dropped at the end only, which lets files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Cuts the word off the front of s, so repeated calls walk the line and an empty result means that
// nothing is left.
std::optional<std::string_view> NextWord(std::string_view& s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    const size_t sp = s.find_first_of(" \t");
    const std::string_view w = s.substr(0, sp);
    s.remove_prefix(sp == std::string_view::npos ? s.size() : sp);
    return w;
}

// The whole word must be a number that fits T: "12a" fails on the leftover letter, and 70000 fails
// for uint16_t. A bare "0x" is too short for the prefix test and fails as decimal.
template <typename T>
std::optional<T> Number(std::string_view w) {
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    T v{};
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v, base);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return std::nullopt;
    return v;
}

std::optional<Bytes> Hex(std::string_view w) {
    if (w == "-") return Bytes{};
    // Two digits make one byte, so the limit is checked on half the length, before any memory is
    // used.
    if (w.size() % 2 != 0 || w.size() / 2 > kMaxBodySize) return std::nullopt;
    Bytes b;
    for (size_t i = 0; i < w.size(); i += 2) {
        uint8_t v = 0;
        const auto r = std::from_chars(w.data() + i, w.data() + i + 2, v, 16);
        // A pair such as "1g" converts without an error but stops after one digit; the pointer
        // check catches it.
        if (r.ec != std::errc() || r.ptr != w.data() + i + 2) return std::nullopt;
        b.push_back(v);
    }
    return b;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 32 becomes 20 00 00 00. The
    // caller must make sure that four bytes exist at this place.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Object Make(uint32_t oid, uint16_t type, std::vector<uint32_t> parents, Bytes body) {
    Object o;
    o.oid = oid;
    o.type = type;
    o.parents = std::move(parents);
    o.body = std::move(body);
    return o;
}

}  // namespace

Model Fresh() {
    Model m;
    m.objects.push_back(Make(kRootOID, kTypeRoot, {}, {}));
    m.objects.push_back(Make(kMainChassisOID, kTypeMainChassis, {kRootOID}, {}));
    return m;
}

bool AskReady(Model& m) {
    // Stops at the maximum, since wrapping to 0 would turn a ready model unready again. With
    // readyAfter 2, asks 1 and 2 answer false and ask 3 answers true. The count lasts only if the
    // caller saves the model.
    if (m.asks < UINT32_MAX) ++m.asks;
    return m.ready && m.asks > m.readyAfter;
}

std::string FormatObject(const Object& o) {
    // The longest head, "4294967295 0xFFFF " with its terminator, takes 19 bytes.
    char head[32];
    std::snprintf(head, sizeof head, "%u 0x%02X ", o.oid, o.type);
    std::string line = head;
    // The placeholder keeps the body in fourth place, where ParseObject looks for it.
    if (o.parents.empty()) line += '-';
    for (size_t i = 0; i < o.parents.size(); ++i) {
        if (i) line += ',';
        line += std::to_string(o.parents[i]);
    }
    line += ' ';
    line += o.body.empty() ? "-" : kivsim::HexBytes(o.body.data(), o.body.size());
    if (o.status != kStatusOK) line += " status=" + std::to_string(o.status);
    if (o.flags != 0) line += " flags=" + std::to_string(o.flags);
    if (o.refresh != 0) line += " refresh=" + std::to_string(o.refresh);
    // Written without quoting, so a blank in the alias would split it into two words when the line
    // is read back.
    if (!o.alias.empty()) line += " alias=" + o.alias;
    return line;
}

std::string FormatEvent(const Event& e) {
    std::string line = std::to_string(e.type) + " " + std::to_string(e.flags) + " " + std::to_string(e.time) + " ";
    line += e.body.empty() ? "-" : kivsim::HexBytes(e.body.data(), e.body.size());
    return line + " " + std::to_string(e.delay);
}

std::optional<Event> ParseEvent(std::string_view line) {
    Event e;
    // Declarators in one declaration are evaluated from left to right, so the words are taken in
    // the order of the names.
    const auto type = NextWord(line), flags = NextWord(line), time = NextWord(line), body = NextWord(line),
               delay = NextWord(line);
    // The last call runs once all five words are there, and refuses a line with a sixth.
    if (!type || !flags || !time || !body || !delay || NextWord(line)) return std::nullopt;
    const auto t = Number<uint16_t>(*type);
    const auto f = Number<uint8_t>(*flags);
    const auto tm = Number<uint64_t>(*time);
    const auto d = Number<uint32_t>(*delay);
    const auto b = Hex(*body);
    if (!t || !f || !tm || !d || !b) return std::nullopt;
    e.type = *t;
    e.flags = *f;
    e.time = *tm;
    e.delay = *d;
    e.body = *b;
    return e;
}

// Stricter than Load: one bad line or repeated OID rejects the whole text. Parents are not looked
// up, so a line may name a parent that comes later or not at all.
std::optional<std::vector<Object>> ParseTree(std::string_view content, size_t* pBadLine) {
    std::vector<Object> objects;
    size_t pos = 0, number = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) nl = content.size();
        const std::string_view line = Trim(content.substr(pos, nl - pos));
        pos = nl + 1;
        // Counts skipped lines too, so the number reported matches the line in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        auto o = ParseObject(line);
        bool twice = false;
        for (const Object& other : objects) twice = twice || (o && other.oid == o->oid);
        if (!o || twice) {
            if (pBadLine != nullptr) *pBadLine = number;
            return std::nullopt;
        }
        objects.push_back(std::move(*o));
    }
    return objects;
}

std::vector<uint32_t> Parents(const Model& m, uint32_t oid) {
    const Object* o = Find(m, oid);
    return o != nullptr ? o->parents : std::vector<uint32_t>{};
}

std::vector<uint32_t> AllChildren(const Model& m, uint32_t oid) {
    std::vector<uint32_t> out;
    for (const Object& o : m.objects)
        if (std::find(o.parents.begin(), o.parents.end(), oid) != o.parents.end()) out.push_back(o.oid);
    return out;
}

namespace {

// Breadth first along parents or children, each OID once.
std::vector<uint32_t> Walk(const Model& m, uint32_t oid, uint16_t type, bool up) {
    std::vector<uint32_t> out, queue{oid};
    // The start is marked as seen, so a cycle leading back to it does not list it as its own
    // relative.
    std::set<uint32_t> seen{oid};
    // Goes by index because the queue grows inside the loop, which can invalidate iterators.
    for (size_t i = 0; i < queue.size(); ++i) {
        for (uint32_t next : up ? Parents(m, queue[i]) : AllChildren(m, queue[i])) {
            if (!seen.insert(next).second) continue;
            // Queued before the type is checked, so the walk passes through objects of other
            // types: from a memory device it reaches the array by way of the connector.
            queue.push_back(next);
            const Object* o = Find(m, next);
            if (o != nullptr && o->type == type) out.push_back(next);
        }
    }
    return out;
}

}  // namespace

std::vector<uint32_t> Ancestors(const Model& m, uint32_t oid, uint16_t type) { return Walk(m, oid, type, true); }
std::vector<uint32_t> Descendants(const Model& m, uint32_t oid, uint16_t type) { return Walk(m, oid, type, false); }

// The body may be left out, but not when options follow: the fourth word is taken as the body, so
// "5 0xC5 2 flags=1" fails in Hex.
std::optional<Object> ParseObject(std::string_view line) {
    Object o;
    const auto oid = NextWord(line);
    const auto type = NextWord(line);
    const auto parents = NextWord(line);
    const auto body = NextWord(line);
    if (!oid || !type || !parents) return std::nullopt;
    const auto oidv = Number<uint32_t>(*oid);
    const auto typev = Number<uint16_t>(*type);
    // OID 0 is refused; AddDimm uses it to mean that there is no array.
    if (!oidv || *oidv == 0 || !typev) return std::nullopt;
    o.oid = *oidv;
    o.type = *typev;
    if (*parents != "-") {
        std::string_view rest = *parents;
        while (true) {
            const size_t comma = rest.find(',');
            // An empty piece, as in "3,,4" or "3,", is no number and fails the line.
            const auto p = Number<uint32_t>(rest.substr(0, comma));
            if (!p) return std::nullopt;
            o.parents.push_back(*p);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    const auto bytes = Hex(body ? *body : "-");
    if (!bytes) return std::nullopt;
    o.body = *bytes;
    while (const auto word = NextWord(line)) {
        const size_t eq = word->find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = word->substr(0, eq), value = word->substr(eq + 1);
        // Handled ahead of the other options because its value is text and would fail the number
        // conversion below.
        if (key == "alias") {
            if (value.size() > 255) return std::nullopt;
            o.alias = std::string(value);
            continue;
        }
        const auto v = Number<uint8_t>(value);
        if (!v) return std::nullopt;
        if (key == "status") o.status = *v;
        else if (key == "flags") o.flags = *v;
        else if (key == "refresh") o.refresh = *v;
        else return std::nullopt;
    }
    return o;
}

// Lenient: a line that does not parse is skipped, an unreadable counter becomes 0, and of two
// objects with one OID the first stays. A missing file gives the fresh model, but an empty one
// gives a ready model without objects.
Model Load() {
    const auto content = kivsim::ReadStateFile(kFile);
    if (!content) return Fresh();
    Model m;
    size_t pos = 0;
    while (pos < content->size()) {
        size_t nl = content->find('\n', pos);
        if (nl == std::string::npos) nl = content->size();
        std::string_view line(content->data() + pos, nl - pos);
        pos = nl + 1;
        // Splits at the first '=' only, so "object = 5 0xC5 3 - flags=1" keeps "flags=1" in its
        // value.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (key == "ready") m.ready = value == "1";
        else if (key == "readyafter") m.readyAfter = Number<uint32_t>(value).value_or(0);
        else if (key == "asks") m.asks = Number<uint32_t>(value).value_or(0);
        else if (key == "event") {
            if (auto e = ParseEvent(value)) m.events.push_back(std::move(*e));
        } else if (key == "object")
            if (auto o = ParseObject(value); o && !Find(m, o->oid)) m.objects.push_back(std::move(*o));
    }
    return m;
}

// Zero counters may be left out because Load starts from 0. Objects are written in list order,
// which keeps the order of Children, and so the array that AddDimm picks, the same after a reload.
bool Save(const Model& m) {
    std::string content = std::string("ready = ") + (m.ready ? "1" : "0") + "\n";
    if (m.readyAfter != 0) content += "readyafter = " + std::to_string(m.readyAfter) + "\n";
    if (m.asks != 0) content += "asks = " + std::to_string(m.asks) + "\n";
    for (const Object& o : m.objects) content += "object = " + FormatObject(o) + "\n";
    for (const Event& e : m.events) content += "event = " + FormatEvent(e) + "\n";
    return kivsim::WriteStateFile(kFile, content);
}

// The pointer leads into m.objects; adding or removing objects can invalidate it.
Object* Find(Model& m, uint32_t oid) {
    for (Object& o : m.objects)
        if (o.oid == oid) return &o;
    return nullptr;
}

// The cast selects the overload above, which changes nothing itself; without it this function
// would call itself.
const Object* Find(const Model& m, uint32_t oid) { return Find(const_cast<Model&>(m), oid); }

std::vector<uint32_t> Children(const Model& m, uint32_t parent, uint16_t type) {
    std::vector<uint32_t> out;
    for (const Object& o : m.objects)
        if (o.type == type && std::find(o.parents.begin(), o.parents.end(), parent) != o.parents.end())
            out.push_back(o.oid);
    return out;
}

// With OIDs 1, 2 and 7 the result is 8; gaps are not filled. Nothing is reserved, so the new
// object must be added before the next call, or the same number comes back.
uint32_t NextOID(const Model& m) {
    uint32_t next = kMainChassisOID + 1;
    for (const Object& o : m.objects)
        if (o.oid >= next && o.oid < UINT32_MAX) next = o.oid + 1;
    return next;
}

// With array 3, connector 4 under it and device 5 under that, deleting 3 removes all three and
// returns 3. An unknown OID returns 0 and changes nothing.
size_t Delete(Model& m, uint32_t oid) {
    std::set<uint32_t> gone;
    if (Find(m, oid) == nullptr) return 0;
    gone.insert(oid);
    // Objects all of whose parents are gone go too, until none is left.
    for (bool more = true; more;) {
        // Another pass follows whenever one removed something, since a child may stand before its
        // parent in the list.
        more = false;
        for (const Object& o : m.objects) {
            // all_of is true for an empty list, so without this test objects that have no parents,
            // such as the root, would go with any deletion.
            if (gone.count(o.oid) || o.parents.empty()) continue;
            if (std::all_of(o.parents.begin(), o.parents.end(), [&](uint32_t p) { return gone.count(p) != 0; })) {
                gone.insert(o.oid);
                more = true;
            }
        }
    }
    std::erase_if(m.objects, [&](const Object& o) { return gone.count(o.oid) != 0; });
    // An object that still has another parent stays and loses just its links to the removed ones.
    for (Object& o : m.objects) std::erase_if(o.parents, [&](uint32_t p) { return gone.count(p) != 0; });
    return gone.size();
}

Bytes Image(const Object& o) {
    // Zero filled, which covers the reserved header bytes 13 to 15. A body of 4 bytes gives a size
    // field of 20.
    Bytes b(kHeaderSize + o.body.size(), 0);
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    Put32(b, 4, o.oid);
    b[8] = static_cast<uint8_t>(o.type);
    b[9] = static_cast<uint8_t>(o.type >> 8);
    b[10] = o.status;
    b[11] = o.flags;
    b[12] = o.refresh;
    std::copy(o.body.begin(), o.body.end(), b.begin() + kHeaderSize);
    return b;
}

bool ReadU32(const Object& o, size_t offset, uint32_t& value) {
    // The first test keeps the subtraction from wrapping. With a 16-byte body offset 28 just fits,
    // as 28 - 16 + 4 is 16, and 29 does not. On false, value is left untouched.
    if (offset < kHeaderSize || offset - kHeaderSize + 4 > o.body.size()) return false;
    const uint8_t* p = o.body.data() + (offset - kHeaderSize);
    value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
            static_cast<uint32_t>(p[3]) << 24;
    return true;
}

bool WriteU32(Object& o, size_t offset, uint32_t value) {
    if (offset < kHeaderSize || offset - kHeaderSize + 4 > o.body.size()) return false;
    Put32(o.body, offset - kHeaderSize, value);
    return true;
}

// Follows the stored offset as SMILDOGetByOffsetUTF8Str does on an image, but in the body alone,
// hence the header size is taken off: 32 means body index 16. The type is not checked, and a name
// without a terminator gives nullopt.
std::optional<std::string> ConnectorName(const Object& o) {
    uint32_t at = 0;
    if (!ReadU32(o, kConnectorNameOffsetAt, at) || at < kHeaderSize) return std::nullopt;
    const size_t start = at - kHeaderSize;
    if (start >= o.body.size()) return std::nullopt;
    const auto end = std::find(o.body.begin() + static_cast<long>(start), o.body.end(), 0);
    if (end == o.body.end()) return std::nullopt;
    return std::string(o.body.begin() + static_cast<long>(start), end);
}

// On a fresh model this adds array 3, connector 4 and device 5. Each is put into the list before
// NextOID is asked again, so the numbers differ. The caller has to save the model.
Dimm AddDimm(Model& m, std::string_view name, uint32_t failMode) {
    const auto arrays = Children(m, kMainChassisOID, kTypeMemArray);
    uint32_t array = arrays.empty() ? 0 : arrays.front();
    if (array == 0) {
        array = NextOID(m);
        m.objects.push_back(Make(array, kTypeMemArray, {kMainChassisOID}, Bytes(16, 0)));
    }
    Dimm d;
    d.connector = NextOID(m);
    Object connector = Make(d.connector, kTypeMemConnector, {array}, Bytes(kConnectorNameOffsetAt + 4 - kHeaderSize, 0));
    // The body so far ends right after this field, at object offset 32, so that is where the name
    // appended next begins.
    WriteU32(connector, kConnectorNameOffsetAt, static_cast<uint32_t>(kConnectorNameOffsetAt + 4));
    connector.body.insert(connector.body.end(), name.begin(), name.end());
    connector.body.push_back(0);
    m.objects.push_back(std::move(connector));
    d.device = NextOID(m);
    // The body is 64 bytes, and the failure mode at object offset 76 fills its last four, 60 to
    // 63.
    Object device = Make(d.device, kTypeMemDevice, {d.connector}, Bytes(kDeviceSize - kHeaderSize, 0));
    WriteU32(device, kDeviceFailModeAt, failMode);
    m.objects.push_back(std::move(device));
    return d;
}

}  // namespace vantorsim::dm
