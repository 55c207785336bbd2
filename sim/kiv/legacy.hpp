// The older generations' side of the simulated Kiv (area `legacy`): the
// users of the TCP message service, kept as MD5 digests of their passwords
// (the CHAP secret), the objects read and written by SPCMP frames, and the
// scripted replies of its text commands.
//
//   user.<hex of the name>      MD5 of the password (16 bytes)
//   obj.G.O.I                   value text of group G, object O, index I
//   cmd.N.match|reply|status    scripted replies; a MATCH ending in '*' matches
//                               every command beginning with what precedes it
//   seq.N...                    reply sequences (legacy_certs.hpp)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kivmodel.hpp"

namespace kivsim::kiv {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest LegacyMd5(const uint8_t* data, size_t length);
void LegacyAddUser(Txn& txn, std::string_view name, std::string_view password);
bool LegacyDeleteUser(Txn& txn, std::string_view name);
std::optional<Md5Digest> LegacyUserDigest(Txn& txn, std::string_view name);

void LegacySetObject(Txn& txn, unsigned group, unsigned object, unsigned index, std::string_view value);
std::optional<std::string> LegacyGetObject(Txn& txn, unsigned group, unsigned object, unsigned index);

void LegacyAddCommand(Txn& txn, std::string_view match, std::string_view reply, uint8_t status);
void LegacyClearCommands(Txn& txn);


struct LegacyReply {
    uint8_t status = 0;
    std::string text;
};
// One text command as the firmware's command processor answers it: setoid
// writes the store, scripted replies answer the rest, anything else is an
// unknown command (status 1).
LegacyReply LegacyRunCommand(Txn& txn, std::string_view command);

}  // namespace kivsim::kiv
