/*
 * Keeps named files as byte values in the legacy area, with the name written in hex inside the key
 * so that a name may hold any bytes, and turns the keys back into names for the listing.
 */
#include "legacy_files.hpp"

namespace kivsim::kiv {

namespace {

constexpr std::string_view kPrefix = "file.";

std::string FileKey(std::string_view name) {
    return std::string(kPrefix) + Hex(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

}  // namespace

bool LegacyStoreFile(Txn& txn, std::string_view name, const Bytes& data) {
    if (name.empty() || data.size() > kLegacyFileMax) return false;
    txn.area(AreaId::Legacy).Set(FileKey(name), data);
    return true;
}

std::optional<Bytes> LegacyReadFile(Txn& txn, std::string_view name) {
    if (name.empty()) return std::nullopt;
    return txn.area(AreaId::Legacy).Get(FileKey(name));
}

bool LegacyDeleteFile(Txn& txn, std::string_view name) {
    return !name.empty() && txn.area(AreaId::Legacy).Erase(FileKey(name));
}

std::vector<std::string> LegacyListFiles(Txn& txn) {
    std::vector<std::string> names;
    for (const auto& key : txn.area(AreaId::Legacy).Keys(kPrefix)) {
        auto raw = ParseHex(std::string_view(key).substr(kPrefix.size()));
        // A key whose tail is empty or not hex is passed over, since LegacyStoreFile makes no such
        // key.
        if (raw && !raw->empty()) names.emplace_back(raw->begin(), raw->end());
    }
    return names;
}

}  // namespace kivsim::kiv
