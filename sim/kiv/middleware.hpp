// The firmware middleware on its OEM request (network function 0x30,
// command 0xD2): command ids and transfer ids, command lines run by the
// firmware command processor, and a file store for uploads and downloads
// (area mw, key file.TYPE). Whether it answers at all is a switch of the
// model (area mw, key answers; kivctl mw on|off).
#pragma once

#include "raw.hpp"

namespace kivsim::kiv {

RawAnswer HandleMiddleware(Txn& t, const Bytes& request);

// Log view of a middleware request: the header in hex, text and file bytes
// masked; and whether its reply may be logged (not when it carries text or
// file bytes).
Args MiddlewareLogArgs(const Bytes& request);
bool MiddlewareReplyLoggable(const Bytes& request);

}  // namespace kivsim::kiv
