// Remote mode of korvex: options, connection with certificate checking,
// discovery, login, the client-side handler chain, the forwarded command and
// the logout that ends every connected run.
#pragma once

#include <cstdint>

#include "transport/xmlhttp.h"

// A handler's answer when the command is not its own.
constexpr int REMOTE_KORVEX_NOT_MINE = 19;

constexpr uint32_t REMOTE_COMMAND_BUFFER_SIZE = 32768;
constexpr uint32_t REMOTE_OUTPUT_BUFFER_SIZE = 65536;
constexpr uint32_t REMOTE_PROMPT_BUFFER_SIZE = 255;

// Client-side handler: (reference to the context pointer, word count, words
// starting at the subcommand name).
using RemoteKorvexHandler = int (*)(XMLHTTP_CONTEXT** context, int argc, char** argv);
extern RemoteKorvexHandler remoteKorvexCommandTable[];

// Endpoint type of the discovery of the current run.
extern const char* remoteEndpoint;

// The status of a remote (or legacy) run. *runLocal is set when the command
// line names no -r: only then must the caller run the local path, whatever
// the status says (a Kiv's return code may be any value).
int RemoteKorvexMain(int argc, char** argv, bool* runLocal);
bool RemoteKorvexLegacyKIV(int argc, char** argv);
int RemoteKorvexUsage();

// Results of RemoteKorvexJoinWords.
enum RemoteJoinResult : int {
    REMOTE_JOIN_OK = 0,
    REMOTE_JOIN_TOO_LONG = 1,   // nothing is cut: the command must not be sent
    REMOTE_JOIN_REFUSED = 2,    // a word the Kiv's parser cannot take as one word
};

// True when a word cannot reach the Kiv as one word: the firmware's parser
// has no escape for '"', and control characters other than the tab are not
// text.
bool RemoteKorvexWordsRefused(int argc, char* const* argv);

// Joins words with single blanks so that the Kiv's parser sees each as one
// word: a word holding a blank or a tab is put in double quotes, an empty
// word is written as "".
RemoteJoinResult RemoteKorvexJoinWords(int argc, char* const* argv, char* out, uint32_t size);
