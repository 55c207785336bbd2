// XML over HTTPS (transport 2 of the access library): one TLS connection from
// libkivInit to libkivUninit, a login under "/cgi/" with a sid cookie, each
// command line as an XML request to "/cgi/bin", each object read or write as
// a getoid / setoid command line. The file packets over "/cgi/tftp_process"
// are in xmlfile.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tambinfo.h"

namespace libkiv {

// Status codes of this transport (the access library's).
enum XmlTcpStatus : int {
    XMLTCP_OK = 0,
    XMLTCP_UNKNOWN = 512,
    XMLTCP_INVALID_PARAMETER = 514,
    XMLTCP_NO_MEMORY = 519,
    XMLTCP_CONNECT_FAILED = 520,
    XMLTCP_READ_FAILED = 521,
    XMLTCP_WRITE_FAILED = 522,
    XMLTCP_INVALID_RESPONSE = 525,
    XMLTCP_BUFFER_TOO_SMALL = 526,
    XMLTCP_AUTH_FAILED = 527,
    XMLTCP_NO_PRIVILEGE = 531,
    XMLTCP_TFTP_WRITE_ERROR = 532,
    XMLTCP_TFTP_READ_ERROR = 533,
    XMLTCP_TFTP_LOCAL_WRITE_ERROR = 534,
    XMLTCP_TFTP_LOCAL_READ_ERROR = 535,
    XMLTCP_OPEN_FAILED = 538,
    XMLTCP_CERT_NOT_VERIFIED = 542,
    XMLTCP_LOGIN_FAILED = 549,
    XMLTCP_LOGOUT_FAILED = 551,
    XMLTCP_GET_BUFFERS = 553,
    XMLTCP_PUT_BUFFERS = 554,
    XMLTCP_SSL_LOAD_FAILED = 556,
    XMLTCP_BAD_SESSION = 557,
    XMLTCP_INVALID_SID = 558,
    XMLTCP_HTTP_FRAMING = 562,
    XMLTCP_PROXY_REFUSED = 564,
};

// Firmware answer codes of <RC> and <STATE>.
constexpr unsigned XMLTCP_RC_BAD_PASSWORD = 0x140004;
constexpr unsigned XMLTCP_RC_BAD_USER = 0x140005;
constexpr unsigned XMLTCP_RC_SESSION_PENDING = 0x140008;
constexpr unsigned XMLTCP_RC_NO_PRIVILEGE = 0x14000c;
constexpr unsigned XMLTCP_RC_NO_PRIVILEGE_OLD = 99;

constexpr size_t XMLTCP_ANSWER_SIZE = 8192;      // the most one answer body holds
constexpr size_t XMLTCP_HEADER_SIZE = 1024;
constexpr size_t XMLTCP_LOGIN_BODY_SIZE = 1024;
constexpr size_t XMLTCP_SID_SIZE = 64;
constexpr size_t XMLTCP_MAX_COMMAND = 511;       // characters of one command line
constexpr int XMLTCP_TRIES = 3;
constexpr int XMLTCP_CONNECT_WAIT_MS = 3000;
constexpr int XMLTCP_HEADER_READ_MS = 5000;     // the whole header block of an answer
constexpr int XMLTCP_BODY_READ_MS = 30000;      // the whole body of an answer
constexpr int XMLTCP_MAX_LOGIN_POLLS = 59;       // 15 s, then 10 s apart: ten minutes
constexpr unsigned XMLTCP_DEFAULT_PORT = 443;

// One HTTP exchange on the transport's connection. replySize holds the
// reply buffer's size on entry and the body length received on return.
// Repeated up to 3 times in all, a POST other than the login only while
// nothing of it went out.
int xmlTcpSendMessage(int kind, const char* method, const char* uri, const char* sid, const void* body,
                      int bodyLength, void* reply, int* replySize);
int xmlTcpLogin(int kind, const char* user, const char* password, char* sidOut, int sidOutSize);
int xmlTcpLogout(int kind, const char* sid);
int xmlTcpInit();
int xmlTcpUninit();
int xmlTcpObjectName(int kind, const char* command, char* out, int outSize, int* status);
int xmlTcpObjectIdGet(int kind, int group, int object, int index, char* out, int outSize, int* status);
int xmlTcpObjectIdSet(int kind, int group, int object, int index, const char* value, int* status);
int xmlTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* session);
// Wipes the password of the session copy.
void xmlTcpForgetSession();
// Whether any exchange since the last mark (the start of a command, object
// request or file transfer) may have put a byte of its request on the wire.
bool xmlTcpFrameSent();
void xmlTcpMarkRequest();
// The session id kept for the requests ("" when none).
const char* xmlTcpSessionId();

// The text between the first openTag and the first closeTag after it,
// NUL-terminated: 0, or 512 when an argument is missing, a tag is absent or
// the text does not fit with its NUL.
int xmlTcpExtractXmlData(const char* text, char* out, int outSize, const char* openTag, const char* closeTag);
// The command with < > & " ' as entities; never cut (the worst case is six
// characters for one).
std::string xmlTcpEscape(const char* command);
// The five entities back to their characters, into out (at most outSize - 1
// characters and a NUL); an '&' that starts none of them stays.
void xmlTcpUnescape(const char* text, char* out, size_t outSize);
// The hexadecimal number of an <RC> or <STATE> text: the whole text (with
// an optional 0x, blanks and line ends around it), at most eight digits
// after leading zeros; false when it is not such a number.
bool xmlTcpParseCode(const char* text, unsigned* value);
// The value of a getoid answer line: the text after its seventh blank up to
// the first CR LF. 0; 525 with fewer than seven blanks; 526 when longer than
// outSize - 1 (out then untouched).
int xmlTcpGetoidValue(const char* answer, char* out, size_t outSize);

// What the transport's requests go through: the real exchange, or a test's.
struct XmlTcpHooks {
    int (*send)(int kind, const char* method, const char* uri, const char* sid, const void* body, int bodyLength,
                void* reply, int* replySize) = nullptr;
    int (*sleep)(int milliseconds) = nullptr;
    // The waits of the real exchange for an answer's header block and its
    // body, each in all (0: XMLTCP_HEADER_READ_MS, XMLTCP_BODY_READ_MS).
    int headerWaitMs = 0;
    int bodyWaitMs = 0;
};
// NULL restores the real exchange and sleep.
void xmlTcpSetHooks(const XmlTcpHooks* hooks);
// The exchange as the transport's requests make it (through the hooks).
int xmlTcpExchange(int kind, const char* method, const char* uri, const char* sid, const void* body, int bodyLength,
                   void* reply, int* replySize);

}  // namespace libkiv
