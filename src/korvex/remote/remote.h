// Remote mode of korvex: options, connection with certificate checking,
// discovery, login, the client-side handler chain, the forwarded command and
// the logout that ends every connected run.
#pragma once

#include <cstdint>

#include "transport/xmlhttp.h"

// RemoteKorvexMain's answer when the command line names no -r.
constexpr int REMOTE_KORVEX_NOT_REMOTE = 20;
// A handler's answer when the command is not its own.
constexpr int REMOTE_KORVEX_NOT_MINE = 19;

constexpr uint32_t REMOTE_COMMAND_BUFFER_SIZE = 32768;
constexpr uint32_t REMOTE_OUTPUT_BUFFER_SIZE = 65536;
constexpr uint32_t REMOTE_PROMPT_BUFFER_SIZE = 255;

// Client-side handler: (reference to the context pointer, word count, words
// starting at the subcommand name).
using RemoteKorvexHandler = int (*)(XMLHTTP_CONTEXT** context, int argc, char** argv);
extern RemoteKorvexHandler remoteKorvexCommandTable[];

// Set once a -r option was found (by the legacy hand-off or the remote
// options): the local path then never runs, whatever the result.
extern bool remoteKorvexOptionFound;

// Endpoint type of the discovery of the current run.
extern const char* remoteEndpoint;

int RemoteKorvexMain(int argc, char** argv);
bool RemoteKorvexLegacyKIV(int argc, char** argv);
int RemoteKorvexUsage();

// Joins words with single blanks; a word holding a blank is put in double
// quotes, an empty word is written as "". False when the result would not
// fit in size bytes (nothing is then cut: the command must not be sent).
bool RemoteKorvexJoinWords(int argc, char* const* argv, char* out, uint32_t size);
