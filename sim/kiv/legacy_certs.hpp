// The older generations' certificate commands in the simulated Kiv (area
// `legacy`), over the file store of legacy_files.hpp:
//
//   sslcertdownload [-t T]   install the uploaded file "sslcert" as the
//                            certificate of type T (1 server, the default;
//                            2 directory-service CA): file "cert.T"
//   sslcertget [-t T]        put certificate T into file "sslcert" for fetching
//   sslcsrgen -g             generate a CSR into file "sslcsr"
//   sslcsrgen -s             the generation's status, "0\r\n" when done
//
// Reply sequences, taken in turn, answer any text command (these, and
// "d_fwupdate -s" of the firmware update) ahead of the scripted replies and
// the model:
//   seq.N.match|status|reply|used     (kivctl legacy seq MATCH STATUS [REPLY])
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy.hpp"

namespace kivsim::kiv {

void LegacyAddSequence(Txn& txn, std::string_view match, uint8_t status, std::string_view reply);
void LegacyClearSequences(Txn& txn);
// The next unused reply of the sequence for exactly this command.
std::optional<LegacyReply> LegacyTakeSequence(Txn& txn, std::string_view command);

// The answer to a certificate command; nullopt for any other command.
std::optional<LegacyReply> LegacyCertCommand(Txn& txn, std::string_view command);

}  // namespace kivsim::kiv
