#include "extcfg_tables.hpp"

namespace kivsim::kiv {

namespace {

using F = ExtField;

std::vector<ExtGroup> BuildGroups() {
    return {
        {0x0A, "ssh", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"port", F::U16}}},
        {0x0B, "telnet", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"port", F::U16}, {"7fBackspaceEnabled", F::U8}}},
        {0x0C, "webserver", 0, 0,
         {{"enabled", F::U8}, {"maxSessions", F::U8}, {"activeSessions", F::U8, 0, false, true},
          {"idleTimeout", F::U32}, {"httpPort", F::U16}, {"httpsPort", F::U16}}},
        {0x11, "serialshell", 0, 0,
         {{"enabled", F::U8}, {"shellType", F::U8}, {"redirectionEnabled", F::U8},
          {"idleTimeout", F::U32}, {"baudRate", F::U32}, {"authDisabled", F::U8},
          {"escapeKey", F::Text8, 32}, {"historySize", F::U32}, {"loginCommand", F::Text8, 129}}},
        {0x28, "remotesyslog", 0, 0,
         {{"enabled", F::U8}, {"port", F::U16}, {"server1", F::Text16, 512},
          {"server2", F::Text16, 512}, {"server3", F::Text16, 512}}},
        {0x08, "emailalert", 1, 4,
         {{"enabled", F::U8}, {"address", F::Text8, 64}, {"message", F::Text8, 32}}},
        {0x12, "misc", 0, 0,
         {{"cliEnabled", F::U8}, {"setting", F::U32}, {"cliMaxSessions", F::U8},
          {"cliIdleTimeout", F::U32}, {"smtpServer", F::Text8, 256}, {"text2", F::Text8, 256},
          {"LCdriveEnable", F::U8}}},
    };
}

}  // namespace

const std::vector<ExtGroup>& Groups() {
    static const std::vector<ExtGroup> groups = BuildGroups();
    return groups;
}

const ExtGroup* FindGroup(unsigned token) {
    for (const ExtGroup& g : Groups())
        if (g.token == token) return &g;
    return nullptr;
}

}  // namespace kivsim::kiv
