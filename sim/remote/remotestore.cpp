/*
 * Keeps users, scripted command replies, fault rules and page settings as small tables in state
 * files, and lists and reads uploaded files. Each table is read whole into rows by ReadRows,
 * changed in memory and written back whole by WriteRows, with HexEncode and HexDecode keeping the
 * separators out of the fields. A change holds one StateLock from the read to the write, so that
 * two processes don't overwrite each other's changes. Slow work such as password hashing is done
 * outside the lock.
 */
#include "remotestore.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "simstate.hpp"

namespace kivsim::remote {

namespace {

constexpr const char* kUsersFile = "remote_users";
constexpr const char* kExecFile = "remote_exec";
constexpr const char* kFaultsFile = "remote_faults";
constexpr const char* kConfigFile = "remote_config";
// The iteration count is not stored with a user, so changing it makes the existing passwords fail
// to match. The same goes for kHashLen.
constexpr int kHashIterations = 20000;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;

using Row = std::vector<std::string>;

// A state file is a list of rows of blank-separated hex fields.
std::vector<Row> ReadRows(const char* file) {
    // A missing file counts as an empty table.
    std::vector<Row> rows;
    auto text = ReadStateFile(file);
    if (!text) return rows;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Row row;
        std::string f;
        while (fields >> f) {
            auto d = HexDecode(f);
            // One unreadable field drops its whole row, since the meaning of a field rests on its
            // position.
            if (!d) { row.clear(); break; }
            row.push_back(*d);
        }
        // Blank lines and dropped rows are left out, so a returned row has at least one field; the
        // r[0] tests in the callers rely on this. The next write of the table also removes the
        // dropped rows from the file.
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

bool WriteRows(const char* file, const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) text += ' ';
            // An empty field is stored as "-" so that it keeps its place.
            text += row[i].empty() ? "-" : HexEncode(row[i]);
        }
        text += '\n';
    }
    return WriteStateFile(file, text);
}

// Returns the raw 32 hash bytes, or an empty string when the derivation fails, which AddUser takes
// as a reason to store nothing.
std::string PasswordHash(std::string_view password, std::string_view salt) {
    std::array<unsigned char, kHashLen> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kHashIterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

}  // namespace

std::string HexEncode(std::string_view text) { return HexBytes(text.data(), text.size()); }

// Reverses HexEncode and takes digits of either case: "4a6F" gives 4<<4|10 = 0x4A and 6<<4|15 =
// 0x6F, the text "Jo". An odd length or a character that is no hex digit gives no value, while "-"
// gives an empty text.
std::optional<std::string> HexDecode(std::string_view hex) {
    if (hex == "-") return std::string();
    if (hex.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

// Adding a name that exists replaces its row, so this also changes a password or the read-only
// flag. The salt is new each time, and the hash is made before the lock is taken so that other
// processes aren't held up by it.
bool AddUser(std::string_view name, std::string_view password, bool readOnly) {
    if (name.empty()) return false;
    std::array<unsigned char, kSaltLen> saltBytes{};
    if (RAND_bytes(saltBytes.data(), static_cast<int>(saltBytes.size())) != 1) return false;
    std::string salt(reinterpret_cast<const char*>(saltBytes.data()), saltBytes.size());
    std::string hash = PasswordHash(password, salt);
    if (hash.empty()) return false;
    StateLock lock;
    auto rows = ReadRows(kUsersFile);
    std::erase_if(rows, [&](const Row& r) { return r[0] == name; });
    rows.push_back({std::string(name), salt, hash, readOnly ? "ro" : "rw"});
    return WriteRows(kUsersFile, rows);
}

bool DeleteUser(std::string_view name) {
    StateLock lock;
    auto rows = ReadRows(kUsersFile);
    size_t before = rows.size();
    std::erase_if(rows, [&](const Row& r) { return r[0] == name; });
    // When no row had the name, the result is false and the file is not written.
    return rows.size() != before && WriteRows(kUsersFile, rows);
}

std::vector<std::string> ListUsers() {
    StateLock lock;
    std::vector<std::string> names;
    for (const Row& r : ReadRows(kUsersFile)) names.push_back(r[0] + (r.size() > 3 && r[3] == "ro" ? " (read-only)" : ""));
    return names;
}

// The rows are copied under the lock and the password is hashed after it is released. *readOnly is
// set once the name is found, even if the password is wrong; for an unknown user it is untouched.
AuthResult CheckUser(std::string_view name, std::string_view password, bool* readOnly) {
    std::vector<Row> rows;
    {
        StateLock lock;
        rows = ReadRows(kUsersFile);
    }
    for (const Row& r : rows) {
        if (r.size() < 4 || r[0] != name) continue;
        std::string hash = PasswordHash(password, r[1]);
        // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both sides; its running time does not depend on where they differ.
        bool same = hash.size() == r[2].size() && CRYPTO_memcmp(hash.data(), r[2].data(), hash.size()) == 0;
        if (readOnly) *readOnly = r[3] == "ro";
        return same ? AuthResult::Ok : AuthResult::BadPassword;
    }
    return AuthResult::UnknownUser;
}

bool SetExecReply(std::string_view cmdline, uint32_t code, std::string_view output) {
    StateLock lock;
    auto rows = ReadRows(kExecFile);
    // There is one reply per command line; setting it again replaces the old one.
    std::erase_if(rows, [&](const Row& r) { return r[0] == cmdline; });
    rows.push_back({std::string(cmdline), std::to_string(code), std::string(output)});
    return WriteRows(kExecFile, rows);
}

bool ClearExecReplies() {
    StateLock lock;
    return WriteStateFile(kExecFile, "");
}

// A scripted reply goes before the echo setting. The block ends the lock early because GetConfig
// takes StateLock itself.
std::optional<ExecResult> ScriptedExec(std::string_view cmdline) {
    std::vector<Row> rows;
    {
        StateLock lock;
        rows = ReadRows(kExecFile);
    }
    for (const Row& r : rows) {
        // The command line must match byte for byte, blanks and quotes included.
        if (r.size() == 3 && r[0] == cmdline) return ExecResult{static_cast<uint32_t>(std::stoul(r[1])), r[2]};
    }
    if (GetConfig("exec-echo", "off") == "on") {
        // For the line a "b c" this gives "words 2", then "[a]" and "[b c]" on lines of their own.
        auto words = FirmwareSplitWords(cmdline);
        std::string out = "words " + std::to_string(words.size());
        for (const auto& w : words) out += "\n[" + w + "]";
        return ExecResult{0, out};
    }
    return std::nullopt;
}

std::optional<std::string> GetUpload(std::string_view tag) {
    // The tag becomes part of a file name, so a slash, which would lead into another directory, is
    // refused.
    if (tag.empty() || tag.find('/') != std::string_view::npos) return std::nullopt;
    StateLock lock;
    return ReadStateFile("remote_upload_" + std::string(tag));
}

std::vector<std::string> ListUploads() {
    std::vector<std::string> tags;
    std::error_code ec;
    // With ec a missing directory doesn't throw; the loop has nothing to visit and the list stays
    // empty.
    for (const auto& e : std::filesystem::directory_iterator(StateDir(), ec)) {
        std::string name = e.path().filename().string();
        // 14 is the length of "remote_upload_".
        if (name.starts_with("remote_upload_")) tags.push_back(name.substr(14));
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

// Quotes may open in the middle of a word: a"b c"d "" splits into "ab cd" and an empty word.
// inWord is what tells that empty word from mere blanks, since word is empty in both cases. An
// unclosed quote runs to the end of the line.
std::vector<std::string> FirmwareSplitWords(std::string_view cmdline) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : cmdline) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool AddFault(const Fault& fault) {
    if (fault.page.empty() || fault.kind.empty() || fault.count <= 0) return false;
    StateLock lock;
    auto rows = ReadRows(kFaultsFile);
    // Rules are appended and TakeFault searches from the front, so several rules for one page are
    // used up in the order they were added.
    rows.push_back({fault.page, std::to_string(fault.count), fault.kind, fault.arg});
    return WriteRows(kFaultsFile, rows);
}

bool ClearFaults() {
    StateLock lock;
    return WriteStateFile(kFaultsFile, "");
}

std::optional<Fault> TakeFault(std::string_view page) {
    StateLock lock;
    auto rows = ReadRows(kFaultsFile);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        if (r.size() != 4 || (r[0] != page && r[0] != "any")) continue;
        Fault f{r[0], std::stol(r[1]), r[2], r[3]};
        // The returned count is what is left after this use. A rule with count 2 is stored back
        // with 1 the first time and erased the second time.
        if (--f.count <= 0) rows.erase(rows.begin() + static_cast<long>(i));
        else r[1] = std::to_string(f.count);
        WriteRows(kFaultsFile, rows);
        return f;
    }
    return std::nullopt;
}

bool SetConfig(std::string_view key, std::string_view value) {
    StateLock lock;
    auto rows = ReadRows(kConfigFile);
    std::erase_if(rows, [&](const Row& r) { return r[0] == key; });
    rows.push_back({std::string(key), std::string(value)});
    return WriteRows(kConfigFile, rows);
}

std::string GetConfig(std::string_view key, std::string_view fallback) {
    StateLock lock;
    for (const Row& r : ReadRows(kConfigFile)) {
        // A key set to an empty value gives the empty text; the fallback is for a key that is not
        // set at all.
        if (r[0] == key) return r.size() > 1 ? r[1] : std::string();
    }
    return std::string(fallback);
}

// Taking a value changes the file, so each call moves the list on: "a,b" gives "a" and leaves "b",
// which then has no comma and is returned by every later call until the key is set again.
std::string TakeListConfig(std::string_view key, std::string_view fallback) {
    StateLock lock;
    auto rows = ReadRows(kConfigFile);
    for (Row& r : rows) {
        if (r[0] != key || r.size() < 2) continue;
        auto comma = r[1].find(',');
        if (comma == std::string::npos) return r[1];
        std::string first = r[1].substr(0, comma);
        r[1] = r[1].substr(comma + 1);
        WriteRows(kConfigFile, rows);
        return first;
    }
    return std::string(fallback);
}

}  // namespace kivsim::remote
