// The older generations' configuration groups in the simulated Kiv (area
// `legacy`): the firmware's own table of 18 groups and their columns, the
// values by group, object and instance (stored in obj.G.O.I beside the
// other SPCMP objects, a factory value otherwise), the object-0 read of a
// whole instance and the text commands of a TAMB 4 ("getoid -t",
// "getoid -g G [-i N]", "setoid [-c] -g G [-i N] -o O VALUE").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivmodel.hpp"
#include "legacy.hpp"

namespace kivsim::kiv {

struct LegacyCfgColumn {
    unsigned id = 0;
    unsigned kind = 0;      // 1 object, 2 action, 3 capability, 4 index
    bool writable = false;
    uint8_t type = 0;       // bit 0 configuration, bits 1-3 secret, bits 4-7 value type
    std::string name;       // empty for unnamed columns and actions
};

struct LegacyCfgGroup {
    unsigned id = 0;
    unsigned maxIndex = 0;  // 0: no instances
    unsigned keyObject = 0;
    std::string name;
    std::vector<LegacyCfgColumn> columns;
};

const std::vector<LegacyCfgGroup>& LegacyCfgGroups();
const LegacyCfgGroup* LegacyCfgGroupById(unsigned id);
const LegacyCfgGroup* LegacyCfgGroupByName(std::string_view name);
const LegacyCfgColumn* LegacyCfgColumnById(const LegacyCfgGroup& g, unsigned id);
const LegacyCfgColumn* LegacyCfgColumnByName(const LegacyCfgGroup& g, std::string_view name);
// Secret: type bits 1-3, and the two password columns the table leaves unflagged.
bool LegacyCfgSecret(const LegacyCfgColumn& c);

// The value of one column (stored, else the factory value); nullopt when the
// group or column is not in the table or the instance does not exist.
std::optional<std::string> LegacyCfgValue(Txn& txn, unsigned group, unsigned object, unsigned index);
// An object read of the SPCMP store: object 0 of a table group is the whole
// instance (every column's value in column order, each ended by CR); nullopt
// when neither the store nor the table has it. status 12 for a bad instance.
std::optional<LegacyReply> LegacyCfgRead(Txn& txn, unsigned group, unsigned object, unsigned index);
// An object write to a table column: 0, 49 (read only) or 12 (bad instance,
// no such column); nullopt when the group is not in the table, or for an
// instance other than 0 of a group without instances (a plain store object).
std::optional<uint8_t> LegacyCfgWrite(Txn& txn, unsigned group, unsigned object, unsigned index,
                                      std::string_view value);
// getoid and the -g form of setoid; nullopt for other commands.
std::optional<LegacyReply> LegacyCfgCommand(Txn& txn, const std::vector<std::string>& words);

// For the request log: where a frame's secret value starts, if it has one.
bool LegacyCfgSecretRead(unsigned group, unsigned object);      // an answer carrying a secret
bool LegacyCfgSecretWrite(unsigned group, unsigned object);
std::optional<size_t> LegacyCfgSecretCommandValue(std::string_view command);   // offset of the value
bool LegacyCfgSecretCommandAnswer(std::string_view command);

}  // namespace kivsim::kiv
