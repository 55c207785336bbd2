// The older generations' logs in the simulated Kiv (area `legacy`): the
// trace log, the Kiv's own log, the system event log and the core dump,
// each seeded as text, and the firmware text commands that read them in
// slices.
//
//   log.trace | log.kiv | log.sel | log.core      the seeded text (kiv, sel:
//                                                 one record a line)
//   log.NAME.slice                                the most one answer holds
//                                                 (characters for trace and
//                                                 core, records for kiv and sel)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "legacy.hpp"

namespace kivsim::kiv {

// The log names above.
bool LegacyLogName(std::string_view name);
void LegacySetLog(Txn& txn, std::string_view name, std::string_view text);
void LegacySetLogSlice(Txn& txn, std::string_view name, unsigned slice);

// readsyslog, gettamblog, cleartamblog, getsel and coredump as the firmware
// answers them; nullopt for any other command.
std::optional<LegacyReply> LegacyLogCommand(Txn& txn, std::string_view command);

}  // namespace kivsim::kiv
