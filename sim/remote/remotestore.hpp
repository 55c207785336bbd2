// State of the simulated Kiv's HTTPS pages, kept in the simulation's state
// directory so that kivctl (which seeds it) and kivsimd (which serves it)
// see the same thing:
//
//   remote_users    one user per line: name, salt, PBKDF2-SHA256 hash, flags
//   remote_exec     scripted firmware replies: command line -> code, output
//   remote_faults   fault rules: page, remaining count, kind, argument
//   remote_config   page settings (discovery texts, login states)
//
// Every field is stored hex-encoded, so texts may hold blanks and line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivsim::remote {

// Users. Passwords are never stored, only a salted hash.
bool AddUser(std::string_view name, std::string_view password, bool readOnly);
bool DeleteUser(std::string_view name);
std::vector<std::string> ListUsers();
enum class AuthResult { Ok, UnknownUser, BadPassword };
AuthResult CheckUser(std::string_view name, std::string_view password, bool* readOnly);

// Scripted replies of the firmware command processor.
bool SetExecReply(std::string_view cmdline, uint32_t code, std::string_view output);
bool ClearExecReplies();

struct ExecResult {
    uint32_t code = 0;
    std::string output;
};
// The scripted reply of one text command line, if there is one; the face
// hands every other line to the simulated Kiv's firmware command processor.
// With the echo setting (exec-echo on) a line without a scripted reply is
// answered code 0 with "words N" and each word the firmware's parser found
// as "[word]" on a line of its own.
std::optional<ExecResult> ScriptedExec(std::string_view cmdline);
// The firmware's word split: blanks and tabs separate words outside double
// quotes; a double quote starts or ends quoting and is not part of the word
// (so "" is an empty word). There is no escape character.
std::vector<std::string> FirmwareSplitWords(std::string_view cmdline);

// Fault rules: the next COUNT requests of PAGE ("discover", "login",
// "ssn_stat", "exec", "putfile", "logout", "handshake" or "any") are
// answered by KIND with ARG instead of normally.
struct Fault {
    std::string page;
    long count = 0;
    std::string kind;
    std::string arg;
};
bool AddFault(const Fault& fault);
bool ClearFaults();
// Takes one use of the first rule matching the page, if any.
std::optional<Fault> TakeFault(std::string_view page);

// Page settings: endpoint-type, endpoint-ver, protocol-type, protocol-ver,
// login-state (the STATE of a login reply, empty for none), poll-states
// (comma-separated STATE values answered by successive ssn_stat polls; the
// last one repeats).
bool SetConfig(std::string_view key, std::string_view value);
std::string GetConfig(std::string_view key, std::string_view fallback);
// Next value of a comma-separated list setting; consumes it unless it is the last.
std::string TakeListConfig(std::string_view key, std::string_view fallback);

// Files uploaded through "/cgi-bin/putfile", by tag (state file
// remote_upload_TAG).
std::optional<std::string> GetUpload(std::string_view tag);
std::vector<std::string> ListUploads();

// Hex codec of the state files.
std::string HexEncode(std::string_view text);
std::optional<std::string> HexDecode(std::string_view hex);

}  // namespace kivsim::remote
