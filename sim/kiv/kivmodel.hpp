// The simulated Kiv's state: a few areas of named byte values, each kept in
// one file of the state directory ("kiv_<area>.state") and in memory within
// a process. A Txn holds the state lock, reloads an area only when its file
// changed since this process last saw it, and writes back the areas it
// changed when it ends.
//
// File format, one value per line: `KEY = VALUE`, VALUE either hex digits or
// a double-quoted text (used when every byte is printable). Lines starting
// with '#' are comments. Key names are listed in README.md of this folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivsim::kiv {

using Bytes = std::vector<uint8_t>;

enum class AreaId { Ipmi, Sel, Sdr, ExtCfg, Middleware, Faults, Legacy, Sd, Count };

const char* AreaName(AreaId id);
std::optional<AreaId> AreaByName(std::string_view name);

class Area {
public:
    std::optional<Bytes> Get(std::string_view key) const;
    // The value, or `fallback` when the key is absent.
    Bytes GetOr(std::string_view key, const Bytes& fallback) const;
    bool Has(std::string_view key) const { return values_.count(std::string(key)) != 0; }
    void Set(std::string_view key, Bytes value);
    void SetText(std::string_view key, std::string_view text);
    std::string GetText(std::string_view key) const;
    bool Erase(std::string_view key);
    void Clear();
    // Keys beginning with `prefix`, in key order.
    std::vector<std::string> Keys(std::string_view prefix = {}) const;
    const std::map<std::string, Bytes, std::less<>>& All() const { return values_; }
    bool dirty() const { return dirty_; }

private:
    friend class Txn;
    std::map<std::string, Bytes, std::less<>> values_;
    bool dirty_ = false;
};

// One access to the model, under the state lock.
class Txn {
public:
    Txn();
    ~Txn();
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    Area& area(AreaId id);
    Area& ipmi() { return area(AreaId::Ipmi); }
    // Writes back changed areas now (the destructor does the same).
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Value codec of the state files and of kivctl.
std::string EncodeValue(const Bytes& value);
std::optional<Bytes> DecodeValue(std::string_view text);
std::string Hex(const uint8_t* data, size_t len);
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }
std::optional<Bytes> ParseHex(std::string_view text);   // blanks and ':' between bytes allowed
Bytes TextBytes(std::string_view text);
// Number in decimal or 0x-hex; nullopt when malformed or above `max`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max = 0xFFFFFFFFu);

// Key helpers: "lan.1.3.0" and so on.
std::string Key(std::string_view a, unsigned b);
std::string Key(std::string_view a, unsigned b, unsigned c);
std::string Key(std::string_view a, unsigned b, unsigned c, unsigned d);

}  // namespace kivsim::kiv
