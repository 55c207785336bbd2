// Plumbing shared by every face of the simulated platform.
//
// State lives in one directory (KIVSIM_STATE, default /var/lib/kivsim), one
// file per area of the model, so that a change made by one process is seen by
// the next. Processes serialise on an exclusive lock of the directory's
// "lock" file. Every request a stand-in answers is appended to
// "requests.log" as one JSON line; callers mask secrets before logging.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivsim {

// The state directory, created on first use (mode 0700).
std::string StateDir();
std::string StatePath(std::string_view name);

// Exclusive lock on the state directory for the lifetime of the object.
// Re-entrant within one thread of one process.
class StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

// Whole-file helpers. WriteStateFile replaces the file atomically (temporary
// file in the same directory, then rename), mode 0600.
std::optional<std::string> ReadStateFile(std::string_view name);
bool WriteStateFile(std::string_view name, std::string_view content);

// JSON string escaping for log lines.
std::string JsonEscape(std::string_view text);

// One request-log line: {"face":..., "op":..., "args":{...}, "status":...}.
// Argument values are written as JSON strings; pass already-masked values.
void LogRequest(std::string_view face, std::string_view op,
                const std::vector<std::pair<std::string, std::string>>& args,
                long status);

// Hex text of bytes ("0a1bff"), and the masked form used for secrets.
std::string HexBytes(const void* data, size_t len);
inline std::string Masked() { return "***"; }

}  // namespace kivsim
