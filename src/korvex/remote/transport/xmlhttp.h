// HTTPS client of the remote path (one request and its reply per call, over
// the TLS socket), the XML tag and entity helpers, the process-wide
// certificate mode and error, and the session requests of the remote
// protocol: discovery, login with its refresh page and validation polling,
// command execution, logout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linux/sslsocket.h"

// What the last exchange failed on. The statuses do not tell a lost
// connection from a refused reply; the front end's messages need it.
enum XmlHttpFailure : int {
    XMLHTTP_FAIL_NONE = 0,
    XMLHTTP_FAIL_NOT_SENT,       // no connection, or the request could not be written
    XMLHTTP_FAIL_CLOSED,         // the peer closed the connection or TLS failed
    XMLHTTP_FAIL_TIMED_OUT,      // no complete reply in time
    XMLHTTP_FAIL_HTTP_STATUS,    // detail: the HTTP status
    XMLHTTP_FAIL_SHORT_REPLY,    // fewer body bytes than announced
    XMLHTTP_FAIL_NO_LENGTH,      // a head without a valid Content-Length
    XMLHTTP_FAIL_TOO_LARGE,      // a reply that does not fit the buffers
    XMLHTTP_FAIL_REDIRECT,       // a redirect refused, or too many of them
    XMLHTTP_FAIL_UNREADABLE,     // the reply document lacks a value it must hold
    XMLHTTP_FAIL_REFUSED,        // detail: the firmware's code of a refused request
};

struct XMLHTTP_CONTEXT {
    char host[256] = {};             // host of the open connection
    uint16_t port = 0;
    SSL_SOCKET_CONTEXT* ssl = nullptr;   // NULL when not connected
    char sid[64] = {};               // session id, empty when not logged in
    // Reset by every exchange: why it failed, and whether any byte of the
    // request had gone out (the peer may then have acted on it).
    XmlHttpFailure failure = XMLHTTP_FAIL_NONE;
    uint32_t failureDetail = 0;
    bool requestSent = false;
};

// Results of the transport calls.
enum XmlHttpStatus : int {
    XMLHTTP_OK = 0,
    XMLHTTP_FAILURE = 1,
    XMLHTTP_INVALID_ARGS = 2,
    XMLHTTP_NO_CONNECTION = 3,
    XMLHTTP_LOGIN_NOT_CONNECTED = 5,
    XMLHTTP_NO_MEMORY = 6,
    XMLHTTP_MISSING_TAG = 7,
    XMLHTTP_LOGIN_REFUSED = 8,
    XMLHTTP_UPLOAD_NO_PRIVILEGE = 9,
    XMLHTTP_LOGIN_VALIDATION_FAILED = 10,
    XMLHTTP_NO_SESSION = 11,
    XMLHTTP_FORBIDDEN = 13,
    XMLHTTP_UPLOAD_REFUSED = 14,
    XMLHTTP_LOGIN_BAD_CREDENTIALS = 15,
    XMLHTTP_LOGIN_BAD_PASSWORD = 16,
};

constexpr uint32_t XMLHTTP_HEADER_BUFFER_SIZE = 4096;
constexpr uint32_t XMLHTTP_RESPONSE_BUFFER_SIZE = 65536;
constexpr uint32_t XMLHTTP_BODY_READ_TIMEOUT_MS = 5000;
constexpr uint16_t XMLHTTP_CONNECT_TIMEOUT_MS = 1000;
constexpr uint16_t XMLHTTP_REFRESH_CONNECT_TIMEOUT_MS = 3000;
// Redirects (HTTP 302) and login refresh pages followed within one request.
constexpr int XMLHTTP_MAX_REDIRECTS = 5;

XMLHTTP_CONTEXT* xmlHttpInit();
void xmlHttpUninit(XMLHTTP_CONTEXT* context);
int xmlHttpConnect(XMLHTTP_CONTEXT* context, const char* host, uint16_t port, uint16_t timeoutMs);
int xmlHttpDisconnect(XMLHTTP_CONTEXT* context);

// One exchange. On success reply holds the body (zero-filled behind it) and
// *replyLength the reply's Content-Length. A failure after the request went
// out leaves the stream out of step, so the connection is then closed.
int xmlHttpSendMessage(XMLHTTP_CONTEXT* context, const char* method, const char* uri, const char* sid,
                       const char* body, uint32_t bodyLength, char* reply, uint32_t* replyLength);
uint32_t xmlReadHttpHeaders(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t size, uint32_t* contentLength,
                            uint32_t timeoutMs, uint32_t* httpStatus);

// 0 with the text between the first start tag and the end tag after it.
int xmlHttpExtractXmlData(const char* text, char* out, uint32_t outSize, const char* startTag, const char* endTag);
// The five XML special characters to entities; 0 on success, 1 when it does
// not fit (the caller then sends nothing).
int xmlHttpConvertSpecialCharacters(const char* text, char* out, uint32_t outSize);
// The entities back to characters, at most outSize - 1 characters.
void xmlHttpCleanupSpecialCharacters(const char* text, char* out, uint32_t outSize);

// Certificate mode (0 verify, 1 ignore) and certificate error (-1 once a
// verification failed). With get 0 the value is stored; the stored one is returned.
uint16_t sslCertificateConfig(uint16_t get, uint16_t value);
int16_t sslCertificateError(uint16_t get, int16_t value);
const char* xmlSslCertErrStr();

// ---- session requests ---------------------------------------------------

struct XMLHTTP_DISCOVERY {
    char endpointType[64];
    char endpointVersion[64];
    char protocolType[64];
    char protocolVersion[64];
};
static_assert(sizeof(XMLHTTP_DISCOVERY) == 256);

constexpr uint32_t XMLHTTP_LOGIN_DOC_SIZE = 1024;      // at most 1,023 characters
constexpr uint32_t XMLHTTP_EXEC_DOC_SIZE = 2048;       // at most 2,047 characters
constexpr uint32_t XMLHTTP_MAX_COMMAND_LENGTH = 2047;
constexpr uint32_t XMLHTTP_MAX_LOGIN_POLLS = 60;
constexpr uint32_t XMLHTTP_FIRST_POLL_DELAY_MS = 15000;
constexpr uint32_t XMLHTTP_NEXT_POLL_DELAY_MS = 10000;

// Firmware codes with a meaning here.
constexpr uint32_t KIV_RC_LOGIN_REFUSED = 0x14000c;   // also: exec without output
constexpr uint32_t KIV_STATE_VALIDATING = 0x140008;

int xmlHttpDiscover(XMLHTTP_CONTEXT* context, XMLHTTP_DISCOVERY* record);
int xmlHttpLogin(XMLHTTP_CONTEXT* context, const char* user, const char* password);
int xmlHttpLogout(XMLHTTP_CONTEXT* context);
// A reply without a readable "<RC>" or "<CMDRC>" gives 7 (the context's
// failure says so); a reply that carries the firmware's refusal gives that
// code, with the failure XMLHTTP_FAIL_REFUSED and the code as its detail.
int xmlHttpSendCommand(XMLHTTP_CONTEXT* context, const char* command, char* out, uint32_t outSize, uint32_t* code);
// 1 when the command text fits the EXEC document (1 to 2,047 characters,
// escaped within its limits), else 0.
int xmlHttpCommandFits(const char* command);

// The wait between login validation polls; tests replace it.
extern uint32_t (*xmlHttpPollSleep)(uint32_t milliseconds);

// ---- file upload in pieces -----------------------------------------------

// The request body of one piece of "/cgi-bin/putfile" (integers little-endian).
#pragma pack(push, 1)
struct PUTFILE_CHUNK_HEADER {
    char tag[32];          // upload tag, NUL-padded
    uint8_t length[4];     // u32: data bytes that follow
    uint8_t sequence;      // PUTFILE_SEQ_*
    uint8_t zero[3];
};
#pragma pack(pop)
static_assert(sizeof(PUTFILE_CHUNK_HEADER) == 40);
static_assert(offsetof(PUTFILE_CHUNK_HEADER, length) == 32);
static_assert(offsetof(PUTFILE_CHUNK_HEADER, sequence) == 36);

constexpr uint8_t PUTFILE_SEQ_ONLY = 0;
constexpr uint8_t PUTFILE_SEQ_FIRST = 1;
constexpr uint8_t PUTFILE_SEQ_MIDDLE = 2;
constexpr uint8_t PUTFILE_SEQ_LAST = 3;
constexpr uint32_t PUTFILE_PIECE_SIZE = 49152;
constexpr uint32_t PUTFILE_REPLY_SIZE = 1024;

// Copies an open file, from the descriptor's offset to its end, to the Kiv
// under the tag, piece by piece, within the logged-in session (the
// descriptor stays the caller's): 0 when every piece was accepted; 1 for a
// null argument, no memory, a file that cannot be read or an empty file; 11
// without a session (nothing read or sent); the exchange's status when a
// POST failed; 9 when the Kiv refused a piece for lack of privilege, 14
// for any other refusal.
int xmlHttpPutFile(XMLHTTP_CONTEXT* context, int fd, const char* tag);
// The Kiv's answer to one piece: its first four bytes, a u32 status. 0
// accepted, 9 refused for lack of privilege, 14 any other refusal (also a
// reply too short to hold the status word).
int xmlHttpPutFileReplyStatus(const char* reply, uint32_t length);
