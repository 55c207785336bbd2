// The Kiv firmware's command processor: one command line of the firmware's
// own command set in ("korvex getconfig -g cfgLanNetworking -o
// cfgNicIpAddress"), its text answer and return code out. Every face that
// hands command lines to the firmware calls it: the middleware pass-through
// of the host library stand-in, the HTTPS face's "/cgi-bin/exec".
//
// getconfig and config read and write the model (the LAN parameters, the
// extended-configuration groups, and a store of further objects seeded with
// kivctl); other lines get the replies scripted with `kivctl mw script`,
// else "ERROR: Invalid subcommand specified.". Lines of the answer end in
// CR LF.
#pragma once

#include <string>
#include <string_view>

#include "kivmodel.hpp"

namespace kivsim::kiv {

struct FwReply {
    std::string text;
    int rc = 0;
};

FwReply RunFirmwareCommand(Txn& t, std::string_view line);
FwReply RunFirmwareCommand(std::string_view line);

// The line as the request log shows it: values of password objects and the
// argument of -p masked.
std::string MaskCommandLine(std::string_view line);

// Scripted replies: lines matching `match` exactly (or, when it ends in
// '*', beginning with what precedes it) answer `reply` with `rc`.
void AddScriptedReply(Txn& t, std::string_view match, std::string_view reply, int rc);
void ClearScriptedReplies(Txn& t);

// The further objects store (groups the model does not otherwise hold).
void SetStoredObject(Txn& t, std::string_view group, unsigned index, std::string_view object,
                     std::string_view value);

}  // namespace kivsim::kiv
