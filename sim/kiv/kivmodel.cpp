/*
 * Keeps the simulated state as maps from key to bytes, one text file per area, shared between
 * processes. A Txn holds the state lock for its lifetime; the first use of an area in it compares
 * the file with what this process last saw and reloads the cached map only on a difference.
 * Changes mark the area dirty, and Commit, which the destructor also calls, writes dirty areas
 * back with one "key = value" line per entry. EncodeValue and DecodeValue define the form of the
 * values on those lines.
 */
#include "kivmodel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <cstring>

#include "defaults.hpp"
#include "simstate.hpp"

namespace kivsim::kiv {

namespace {

// Indexed by AreaId, so the order must follow the enum. The names also form the file names: sel
// lives in kiv_sel.state.
constexpr std::array<const char*, static_cast<size_t>(AreaId::Count)> kAreaNames = {
    "ipmi", "sel", "sdr", "extcfg", "mw", "faults", "legacy", "sd"};

std::string AreaFile(AreaId id) { return std::string("kiv_") + AreaName(id) + ".state"; }

// What this process last saw of an area's file.
struct FileSeen {
    bool exists = false;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    // One difference is enough to force a reload. The nanoseconds matter, as two writes within a
    // second can leave inode and size the same.
    bool operator==(const FileSeen& o) const {
        return exists == o.exists && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// A failed stat counts as an absent file. Two such looks compare equal, so the defaults are not
// filled in again for each transaction.
FileSeen Look(AreaId id) {
    FileSeen s;
    struct stat st {};
    if (stat(StatePath(AreaFile(id)).c_str(), &st) == 0) {
        s.exists = true;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
}

struct Cached {
    Area area;
    FileSeen seen;
    // False before the first load and after a failed write; area() then reloads whatever seen
    // says.
    bool loaded = false;
};

// The cache outlives each Txn, so a file that has not changed is not parsed again.
std::array<Cached, static_cast<size_t>(AreaId::Count)>& Cache() {
    static std::array<Cached, static_cast<size_t>(AreaId::Count)> cache;
    return cache;
}

void ParseFile(std::string_view text, std::map<std::string, Bytes, std::less<>>& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // The first separator splits the line, so a value may itself contain " = ". A key given
        // twice keeps its last valid value.
        size_t eq = line.find(" = ");
        if (eq == std::string_view::npos) continue;
        auto value = DecodeValue(line.substr(eq + 3));
        if (!value) continue;  // a malformed line is skipped, not fatal
        out[std::string(line.substr(0, eq))] = std::move(*value);
    }
}

std::string Serialise(AreaId id, const Area& area) {
    std::string out = std::string("# simulated Kiv, area ") + AreaName(id) + "\n";
    for (const auto& [k, v] : area.All()) out += k + " = " + EncodeValue(v) + "\n";
    return out;
}

}  // namespace

const char* AreaName(AreaId id) { return kAreaNames[static_cast<size_t>(id)]; }

std::optional<AreaId> AreaByName(std::string_view name) {
    for (size_t i = 0; i < kAreaNames.size(); ++i)
        if (name == kAreaNames[i]) return static_cast<AreaId>(i);
    return std::nullopt;
}

// ---- Area ------------------------------------------------------------------------

std::optional<Bytes> Area::Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

Bytes Area::GetOr(std::string_view key, const Bytes& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Area::Set(std::string_view key, Bytes value) {
    auto it = values_.find(key);
    // An equal value leaves the area clean, so setting what is already there costs no file write.
    if (it != values_.end() && it->second == value) return;
    values_[std::string(key)] = std::move(value);
    dirty_ = true;
}

void Area::SetText(std::string_view key, std::string_view text) { Set(key, TextBytes(text)); }

std::string Area::GetText(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    return std::string(it->second.begin(), it->second.end());
}

bool Area::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    dirty_ = true;
    return true;
}

void Area::Clear() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

// The map is sorted, so keys with the prefix lie together from lower_bound on and the first other
// key ends the walk. An empty prefix gives every key. The names are copies, so a caller may erase
// entries while going through them.
std::vector<std::string> Area::Keys(std::string_view prefix) const {
    std::vector<std::string> keys;
    for (auto it = values_.lower_bound(prefix); it != values_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        keys.push_back(it->first);
    }
    return keys;
}

// ---- Txn -------------------------------------------------------------------------

struct Txn::Impl {
    // Held until impl_ is destroyed, which comes after the destructor's body and so after its
    // Commit.
    StateLock lock;
    std::array<bool, static_cast<size_t>(AreaId::Count)> checked{};
};

Txn::Txn() : impl_(std::make_unique<Impl>()) {}

Txn::~Txn() { Commit(); }

Area& Txn::area(AreaId id) {
    auto idx = static_cast<size_t>(id);
    Cached& c = Cache()[idx];
    if (!impl_->checked[idx]) {
        // One look per transaction is enough, since the lock keeps other processes from changing
        // the file meanwhile.
        impl_->checked[idx] = true;
        FileSeen now = Look(id);
        if (!c.loaded || !(now == c.seen)) {
            c.area.values_.clear();
            c.area.dirty_ = false;
            // An existing file is the whole content. Defaults are not mixed in, so a key that was
            // erased stays erased after a reload.
            if (now.exists) {
                auto text = ReadStateFile(AreaFile(id));
                if (text) ParseFile(*text, c.area.values_);
            } else {
                FillDefaults(id, c.area);
                // Defaults do not count as a change, so merely reading an area does not create its
                // file.
                c.area.dirty_ = false;
            }
            c.seen = now;
            c.loaded = true;
        }
    }
    return c.area;
}

namespace {

// Rewrites an area's file in place. Every access to the model holds the state
// lock, so no reader sees a half-written file, and rewriting in place spares
// the rename that an atomic replacement costs on each change. A fine-grained
// time stamp tells the other processes that the file changed even when two
// writes fall into one clock tick.
bool WriteArea(AreaId id, const std::string& content, FileSeen& seen) {
    // No O_TRUNC: the file system would flush a file truncated to nothing and
    // rewritten; the tail is cut afterwards instead.
    int fd = open(StatePath(AreaFile(id)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t off = 0;
    bool ok = true;
    while (off < content.size()) {
        ssize_t n = pwrite(fd, content.data() + off, content.size() - off, static_cast<off_t>(off));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as a failure, otherwise the loop might never end.
        if (n <= 0) {
            ok = false;
            break;
        }
        off += static_cast<size_t>(n);
    }
    // Needed when the content shrinks: 150 bytes written over 200 would leave 50 old ones for
    // ParseFile to read.
    if (ok && ftruncate(fd, static_cast<off_t>(content.size())) != 0) ok = false;
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[1] = times[0];
    // Comes before fstat so that seen holds the final time stamp; otherwise this process would
    // take its own write for a foreign one and reload.
    futimens(fd, times);
    struct stat st {};
    if (ok && fstat(fd, &st) == 0) {
        seen.exists = true;
        seen.ino = st.st_ino;
        seen.size = st.st_size;
        seen.mtime = st.st_mtim;
    } else {
        ok = false;
    }
    close(fd);
    return ok;
}

}  // namespace

void Txn::Commit() {
    for (size_t i = 0; i < Cache().size(); ++i) {
        Cached& c = Cache()[i];
        if (!impl_->checked[i] || !c.area.dirty_) continue;
        auto id = static_cast<AreaId>(i);
        if (!WriteArea(id, Serialise(id, c.area), c.seen)) c.loaded = false;  // reload rather than trust memory
        // Cleared after a failed write too: the change is not tried again, and the next
        // transaction that uses the area starts from the file.
        c.area.dirty_ = false;
    }
}

// ---- Codec -----------------------------------------------------------------------

std::string Hex(const uint8_t* data, size_t len) { return HexBytes(data, len); }

// Takes digits of either case in pairs, with or without separators: "0a:1B" and "0a1B" both give
// 0A 1B, while "a b" fails. Empty text gives empty bytes, not a failure.
std::optional<Bytes> ParseHex(std::string_view text) {
    Bytes out;
    int nibble = -1;
    for (char ch : text) {
        if (ch == ' ' || ch == ':' || ch == '\t') {
            if (nibble >= 0) return std::nullopt;  // half a byte before a separator
            continue;
        }
        int v;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        else return std::nullopt;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    if (nibble >= 0) return std::nullopt;
    return out;
}

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string EncodeValue(const Bytes& value) {
    // A quote, a backslash or a byte outside 0x20 to 0x7e forces the hex form, so quoted text
    // needs no escapes and a line feed in a value cannot split its line. An empty value stays
    // printable and becomes two quotes.
    bool printable = true;
    for (uint8_t b : value)
        if (b < 0x20 || b > 0x7e || b == '"' || b == '\\') printable = false;
    if (printable) {
        std::string quoted(1, '"');
        quoted.append(value.begin(), value.end());
        quoted += '"';
        return quoted;
    }
    return Hex(value);
}

std::optional<Bytes> DecodeValue(std::string_view text) {
    if (!text.empty() && text.front() == '"') {
        // The size check refuses a lone quote, which would otherwise pass as both the opening and
        // the closing one.
        if (text.size() < 2 || text.back() != '"') return std::nullopt;
        return TextBytes(text.substr(1, text.size() - 2));
    }
    return ParseHex(text);
}

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max) {
    if (text.empty()) return std::nullopt;
    unsigned base = 10;
    // A bare "0x" is too short for the prefix and fails below at the x. A leading zero alone does
    // not change the base: "010" is 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t v = 0;
    for (char ch : text) {
        unsigned d;
        if (ch >= '0' && ch <= '9') d = static_cast<unsigned>(ch - '0');
        else if (base == 16 && ch >= 'a' && ch <= 'f') d = static_cast<unsigned>(ch - 'a' + 10);
        else if (base == 16 && ch >= 'A' && ch <= 'F') d = static_cast<unsigned>(ch - 'A' + 10);
        else return std::nullopt;
        v = v * base + d;
        // Checked after each digit: "300" with max 255 goes 3, 30, 300 and fails. As v is at most
        // max before each step, the 64-bit product cannot overflow.
        if (v > max) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// Joins the parts with dots in decimal: "action.count" and 14 give "action.count.14". The longer
// forms build on this one.
std::string Key(std::string_view a, unsigned b) { return std::string(a) + "." + std::to_string(b); }
std::string Key(std::string_view a, unsigned b, unsigned c) { return Key(a, b) + "." + std::to_string(c); }
std::string Key(std::string_view a, unsigned b, unsigned c, unsigned d) {
    return Key(a, b, c) + "." + std::to_string(d);
}

}  // namespace kivsim::kiv
