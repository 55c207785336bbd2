// The FTP client of the TCP transport: files travel to and from an older
// Kiv by active-mode FTP (RFC 959), logged in with the generic FTP account
// of the controller's own configuration, on the server one above the
// controller's in-band base address.
#pragma once

#include <cstddef>

namespace libkiv {

struct FTP_CONTEXT {
    char serverAddress[16];
    char user[256];
    char password[256];
    int localFile;
    int control;
    int listener;
    int data;
};

constexpr unsigned FTP_PORT = 21;
constexpr int FTP_CONNECT_TIMEOUT_MS = 10000;
constexpr int FTP_ACCEPT_TIMEOUT_MS = 10000;
constexpr int FTP_REPLY_TIMEOUT_MS = 60000;   // a whole reply, and each piece of data
constexpr size_t FTP_REPLY_SIZE = 4096;
constexpr size_t FTP_PIECE = 4096;
// The largest file a fetch takes: the certificate and CSR files the commands
// of this path fetch are at most 64 KiB. A larger one fails the fetch (the
// earlier local file stays), as does one that does not arrive whole within
// FTP_REPLY_TIMEOUT_MS.
constexpr size_t FTP_MAX_FETCH = 65536;

// Slots 17 and 18 of the access library while SPCMP over TCP is chosen;
// the address, user and password (the session's) are not used.
int tambOsTcpPutFile(int kind, const char* address, const char* user, const char* password, const char* localPath,
                     const char* remoteName);
int tambOsTcpGetFile(int kind, const char* address, const char* user, const char* password, const char* localPath,
                     const char* remoteName);

int ftpPrep(int kind, const char* localPath, FTP_CONTEXT* context);
int ftpLogin(FTP_CONTEXT* context);
int ftpOpenDataConn(FTP_CONTEXT* context);
int ftpLogoff(FTP_CONTEXT* context);
void ftpCleanup(FTP_CONTEXT* context);

// One reply line: 1 a line (its "\n" cut, a "\r" before it kept), 0 none.
int sockReadln(int socket, char* buffer, size_t size);
// The code of one reply (multi-line replies read to their last line); 421
// when the connection ends, 500 for a line without a number. text, when
// given, receives the last line read. size 0 means 4096.
int sockGetReply(int socket, char* text, size_t size);
// The FTP server from the in-band base address: its last number plus one.
// 0 (address changed), 1 (no "." in it: used unchanged), -1 (a last number
// outside 1 to 253, or no room for the new one).
int ftpServerFromBase(char* address, size_t size);

}  // namespace libkiv
