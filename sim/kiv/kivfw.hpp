// The Kiv's actions (token 0x14) and its firmware update's progress and
// rollback (token 0xF1), beside the stored groups: an action is counted
// and takes its effect; a progress read answers the next step of a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ipmi.hpp"

namespace kivsim::kiv {

// Log texts of token 0x15 (controller log 1, core dump 2, trace log 3).
constexpr unsigned kLogToken = 0x15;
constexpr unsigned kKivlogIndex = 1;
constexpr unsigned kCoredumpIndex = 2;
constexpr unsigned kTracelogIndex = 3;

// Answers a write of tokens 0x14 and 0xF1 (nullopt: the group's own write).
std::optional<Answer> ControllerWrite(Txn& t, unsigned token, unsigned index, const Bytes& payload);
// Before a read of token 0xF1 at offset 0: the next step of the script
// becomes the record, or a `fail` step answers the read's completion code.
std::optional<Answer> ControllerBeforeRead(Txn& t, unsigned token, unsigned index, unsigned offset);

struct FwStep {
    uint32_t state, done, total;
};
// The state word of a `fail` step: that read answers 0xC1.
constexpr uint32_t kFwFailStep = 0xFFFFFFFF;
// The script of the update (default: no update, 0x40060009).
std::vector<FwStep> FwScript(Txn& t);
void SetFwScript(Txn& t, const std::vector<FwStep>& steps);
std::string FwShow(Txn& t);

}  // namespace kivsim::kiv
