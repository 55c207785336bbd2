// The older generations' file store in the simulated Kiv (area `legacy`):
// the named files that the XML pages' file packets, the FTP service and the
// service pipe's block transfer write and read ("sslcert", "sslcsr", the
// firmware image, ...).
//
//   file.<hex of the name>      the file's bytes
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivmodel.hpp"

namespace kivsim::kiv {

// The most one stored file holds; a longer write is refused.
constexpr size_t kLegacyFileMax = 64u * 1024u * 1024u;

// False when the data is longer than kLegacyFileMax or the name is empty.
bool LegacyStoreFile(Txn& txn, std::string_view name, const Bytes& data);
std::optional<Bytes> LegacyReadFile(Txn& txn, std::string_view name);
bool LegacyDeleteFile(Txn& txn, std::string_view name);
// The names of the stored files, in key order.
std::vector<std::string> LegacyListFiles(Txn& txn);

}  // namespace kivsim::kiv
