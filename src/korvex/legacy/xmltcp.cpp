// XML over HTTPS (transport 2): the exchange, login with its progress polls,
// logout, command lines and object reads and writes. Neither the login body
// nor the session id ever goes to the trace.
#include "xmltcp.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libkiv.h"
#include "lsocket.h"
#include "oscommon.h"
#include "spcmp.h"
#include "stdwrite.h"
#include "strlib.h"
#include "xmlfile.h"

namespace libkiv {

namespace {

// Carries command lines, object reads and writes and file packets to the Kiv as HTTP requests over
// one TLS connection that is kept open between them. xmlTcpInit connects and logs in with the data
// given to xmlTcpSetSessionInfo, and the session id it obtains goes as a cookie with the later
// requests until xmlTcpUninit logs out. A request passes from Exchange through xmlTcpExchange,
// where a hook may take it over, to xmlTcpSendMessage, which decides on retries, and SendOnce,
// which makes one attempt. The connection, session and flags are shared by all calls, so exchanges
// must not overlap.
constexpr const char* kTag = "LibkivXmlTcpXport";
// The command must pass through xmlTcpEscape before it takes the place of %s, or a '<' or '&' in
// it would break the XML around it.
constexpr const char* kRequestText =
    "<?xml version='1.0'?><?RMCXML version='1.0'?><RMCSEQ><REQ CMD=\"xml2cli2\"><CMDINPUT>%s</CMDINPUT>"
    "<MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN><PREPEND_RC>N</PREPEND_RC></REQ></RMCSEQ>";
constexpr int kFirstPollWaitMs = 10000, kPollWaitMs = 5000;
constexpr int kEraseWidth = 73;
constexpr size_t kSetoidAnswer = 256;
// Stands in *status until a return code has been parsed, so that a missing code is not mistaken
// for 0, success.
constexpr int kNoStatus = -1;

// Also read after the login: SendOnce takes the address and port from here when it has to connect
// again.
_TAMB_TRANSPORT_INFO g_session{};
CSSLSocket sslSocket;
char szLocalSid[XMLTCP_SID_SIZE] = {};
// True while szLocalSid holds a usable id; xmlTcpInit then skips the login.
bool bSidValid = false;
// Set once xmlTcpInit has succeeded; it tells xmlTcpUninit that there is a session to log out of.
bool bLoggedOn = false;
// Cleared at the start of each attempt, so xmlTcpSendMessage can tell whether the failed attempt
// may have reached the peer.
bool g_requestSent = false;     // by the exchange under way
// Survives the single attempts and exchanges: a file transfer of many posts counts as one request
// here.
bool g_sentSinceMark = false;   // by any exchange since xmlTcpMarkRequest
XmlTcpHooks g_hooks;

int Sleep(int ms) { return g_hooks.sleep ? g_hooks.sleep(ms) : OSCommonSleep(ms); }

// A port of -1 in the session data selects the default port.
unsigned SessionPort() { return g_session.port == -1 ? XMLTCP_DEFAULT_PORT : static_cast<unsigned>(g_session.port); }

void EraseProgressLine()
{
    if (!libkivOutputEnable) return;
    // Overwrites the line with 73 blanks and returns to its start, so the next output begins on an
    // empty line.
    OSStdWriteProgress("\r" + std::string(kEraseWidth, ' ') + "\r");
}

// The number after the first "Content-Length:" of a header block; false
// when absent or not a number.
bool ContentLength(const char* head, unsigned long* length)
{
    const char* at = std::strstr(head, "Content-Length:");
    if (!at) return false;
    at += std::strlen("Content-Length:");
    while (*at == ' ' || *at == '\t') ++at;
    // strtoul would accept a sign and turn "-1" into a huge length, so the first character must be
    // a digit.
    if (*at < '0' || *at > '9') return false;
    // strtoul sets errno on overflow but does not clear it on success; an old ERANGE would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(at, &end, 10);
    // The number must be followed by a line end or blank: "12abc" is refused rather than read as
    // 12.
    if (errno == ERANGE || (*end != '\r' && *end != ' ' && *end != '\t')) return false;
    *length = v;
    return true;
}

// The status code: the number between the first two blanks of the status line.
int StatusCode(const char* head)
{
    const char* sp = std::strchr(head, ' ');
    // A line that cannot be read gives 0, which SendOnce treats like any other status that is not
    // 200.
    if (!sp) return 0;
    const char* eol = std::strstr(head, "\r\n");
    const char* sp2 = std::strchr(sp + 1, ' ');
    // A blank beyond the line end belongs to a header and does not delimit the code. "HTTP/1.1 200
    // OK" has both blanks on the line and gives 200.
    if (!sp2 || (eol && sp2 > eol)) return 0;
    return std::atoi(sp + 1);
}

// A hook's wait counts only when positive, so a hook set for other purposes can leave the waits at
// 0 and keep the defaults.
int HeaderWaitMs() { return g_hooks.headerWaitMs > 0 ? g_hooks.headerWaitMs : XMLTCP_HEADER_READ_MS; }
int BodyWaitMs() { return g_hooks.bodyWaitMs > 0 ? g_hooks.bodyWaitMs : XMLTCP_BODY_READ_MS; }

// Reads exactly length bytes of a body, all of them within the body's wait
// (however the peer spreads them); false when they did not all come.
bool ReadBody(char* out, unsigned long length)
{
    const uint32_t start = OSCommonGetTickCount();
    const uint32_t waitMs = static_cast<uint32_t>(BodyWaitMs());
    unsigned long got = 0;
    while (got < length) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x100 it gives 512 ms.
        const uint32_t spent = OSCommonGetTickCount() - start;
        if (spent >= waitMs) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Body not received within %u ms", waitMs);
            break;
        }
        // A read gets just what is left of the wait: with 1000 ms allowed and 400 spent, it may
        // take 600. A full wait for each read would let a slow peer stretch the total without
        // bound.
        int n = sslSocket.Read(out + got, static_cast<unsigned>(length - got), static_cast<int>(waitMs - spent));
        if (n <= 0) break;
        got += static_cast<unsigned long>(n);
    }
    return got == length;
}

// The connection is closed when the answer stream can no longer be read in
// step (a body of unknown or unchecked length); the next request connects again.
void Drop() { sslSocket.Close(); }

// Makes one attempt: connect if needed, set the headers, write, read the answer's headers, then
// its body. A result of 0 means an HTTP answer came, not that it was a 200: for other statuses
// *replySize is 0 and the reply is zeroed.
int SendOnce(const char* method, const char* uri, const char* sid, const void* body, int bodyLength, void* reply,
             int* replySize)
{
    // Cleared ahead of the checks, so a failure before the write counts as nothing sent and may be
    // tried again.
    g_requestSent = false;
    if (!reply || !replySize || *replySize < 1 || !method || !uri || bodyLength < 0 || (bodyLength && !body)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid parameters");
        return XMLTCP_INVALID_PARAMETER;
    }
    std::unique_ptr<char[]> head(new (std::nothrow) char[XMLTCP_HEADER_SIZE]);
    // Holds the header block first and is then reused for the body, so status and length must be
    // taken out before ReadBody runs.
    std::unique_ptr<char[]> answer(new (std::nothrow) char[XMLTCP_ANSWER_SIZE + 1]);
    if (!head || !answer) return XMLTCP_NO_MEMORY;
    if (!sslSocket.IsConnected() &&
        sslSocket.Connect(g_session.addr, SessionPort(), XMLTCP_CONNECT_WAIT_MS) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to connect to TAMB using SSL socket [%s:%u]",
                           g_session.addr, SessionPort());
        return XMLTCP_CONNECT_FAILED;
    }
    if (!sslSocket.SetRequestInfo(method, uri, "HTTP/1.1")) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to set HTTP Request Info");
        return XMLTCP_HTTP_FRAMING;
    }
    bool ok = true;
    // The login passes no session id and so sends no cookie.
    if (sid && *sid) {
        ok = StrFormatBounded(head.get(), XMLTCP_HEADER_SIZE, "Cookie: sid=%s; path=/cgi/\r\n", sid) &&
             sslSocket.AddRequestHeaders(head.get());
    }
    if (ok && bodyLength > 0)
        ok = StrFormatBounded(head.get(), XMLTCP_HEADER_SIZE, "Content-Length: %d\r\n", bodyLength) &&
             sslSocket.AddRequestHeaders(head.get());
    // The URI decides this: file packets are binary and go to a path containing "tftp".
    if (ok && std::strstr(uri, "tftp")) ok = sslSocket.AddRequestHeaders("Content-Type: application/octet-stream\r\n");
    if (ok)
        ok = sslSocket.AddRequestHeaders(std::strstr(uri, "logout") ? "Connection: close\r\n"
                                                                    : "Connection: Keep-Alive\r\n");
    // The buffer may still hold the cookie with the session id, so it is wiped whether or not the
    // headers were accepted.
    explicit_bzero(head.get(), XMLTCP_HEADER_SIZE);
    if (!ok) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to set HTTP Request Info");
        return XMLTCP_HTTP_FRAMING;
    }
    // Set before the write because a write that fails may still have sent part of the request.
    g_requestSent = g_sentSinceMark = true;
    if (sslSocket.Write(body, static_cast<unsigned>(bodyLength)) != bodyLength) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to write to TAMB");
        return XMLTCP_WRITE_FAILED;
    }
    if (!sslSocket.ReadHttpHeaders(answer.get(), XMLTCP_ANSWER_SIZE, HeaderWaitMs())) {
        Drop();
        return XMLTCP_HTTP_FRAMING;
    }
    int status = StatusCode(answer.get());
    unsigned long length = 0;
    bool haveLength = ContentLength(answer.get(), &length);
    // Returned before the reply is touched, and the body is not read, so the connection has to go.
    if (status == 403 || status == 407) {
        Drop();
        return XMLTCP_PROXY_REFUSED;
    }
    // Saved because *replySize becomes the output length from here on and is 0 on every path that
    // delivers no body.
    const int capacity = *replySize;
    std::memset(reply, 0, static_cast<size_t>(capacity));
    *replySize = 0;
    if (status != 200) {
        // Only a 200 answer delivers a body. Another one's is read and
        // dropped within a checked length, so that the next answer starts in
        // step; of an unknown or unchecked length, the connection is closed.
        if (!haveLength || length > XMLTCP_ANSWER_SIZE || (length && !ReadBody(answer.get(), length))) Drop();
        return 0;
    }
    // Without a length the end of the body is unknown and later answers could not be found in the
    // stream. The caller gets success with an empty reply.
    if (!haveLength) {
        Drop();
        return 0;
    }
    if (length > XMLTCP_ANSWER_SIZE) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag,
                           "Buffer not big enough for content body, content-length = %lu, respbuffer = %zu", length,
                           XMLTCP_ANSWER_SIZE);
        Drop();
        return XMLTCP_HTTP_FRAMING;
    }
    if (length == 0) return 0;
    // The body is read into the local buffer and not straight into the reply. One too long for the
    // caller is thus still taken off the stream whole, and the connection stays usable.
    if (!ReadBody(answer.get(), length)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to read from TAMB, rc = %d", 0);
        Drop();
        return XMLTCP_READ_FAILED;
    }
    if (length > static_cast<unsigned long>(capacity)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Output buffer too small!!");
        return XMLTCP_HTTP_FRAMING;
    }
    std::memcpy(reply, answer.get(), length);
    *replySize = static_cast<int>(length);
    return 0;
}

// An answer body as text (NUL-terminated within its buffer of size + 1).
struct Answer {
    // Allocated without exceptions, so a caller must test ok() before handing the buffer to
    // Exchange.
    std::unique_ptr<char[]> text;
    // The capacity before an exchange and the body's length after it; it must be set back before
    // the same Answer is used again.
    int size = 0;
    explicit Answer(size_t capacity) : text(new (std::nothrow) char[capacity + 1]), size(static_cast<int>(capacity))
    {
    }
    bool ok() const { return text != nullptr; }
    // The constructor's extra byte leaves room for the NUL even when the body fills the whole
    // capacity.
    void Terminate() { text[size >= 0 ? size : 0] = '\0'; }
};

int Exchange(int kind, const char* method, const char* uri, const char* sid, const void* body, int bodyLength,
             Answer& a)
{
    int rc = xmlTcpExchange(kind, method, uri, sid, body, bodyLength, a.text.get(), &a.size);
    // The callers search the body with strstr, which needs the NUL. After a failure the text is
    // not terminated and must not be read.
    if (rc == 0) a.Terminate();
    return rc;
}

// False when a tag is missing, when the field has more than 63 characters or when it is no
// hexadecimal number; a caller that must tell these cases apart extracts and parses in two steps.
bool ExtractCode(const char* text, const char* open, const char* close, unsigned* value)
{
    char field[64];
    return xmlTcpExtractXmlData(text, field, sizeof field, open, close) == 0 && xmlTcpParseCode(field, value);
}

}  // namespace

// A null pointer removes all hooks at once.
void xmlTcpSetHooks(const XmlTcpHooks* hooks) { g_hooks = hooks ? *hooks : XmlTcpHooks{}; }

int xmlTcpExchange(int kind, const char* method, const char* uri, const char* sid, const void* body, int bodyLength,
                   void* reply, int* replySize)
{
    // The hook replaces the whole exchange, so neither the retries nor the socket code below run.
    if (g_hooks.send) return g_hooks.send(kind, method, uri, sid, body, bodyLength, reply, replySize);
    return xmlTcpSendMessage(kind, method, uri, sid, body, bodyLength, reply, replySize);
}

int xmlTcpSendMessage(int, const char* method, const char* uri, const char* sid, const void* body, int bodyLength,
                      void* reply, int* replySize)
{
    // A POST acts (a command line, a file block), except the login: once any
    // byte of it may have gone out, its failure is reported, not repeated.
    bool acts = method && uri && std::strcmp(method, "POST") == 0 && !std::strstr(uri, "login");
    // Kept because an attempt may overwrite *replySize with 0; without the reset, the next one
    // would see a buffer without room.
    int size = replySize ? *replySize : 0;
    int rc = 0;
    for (int i = 0; i < XMLTCP_TRIES; ++i) {
        if (replySize) *replySize = size;
        rc = SendOnce(method, uri, sid, body, bodyLength, reply, replySize);
        // A command whose connection failed is tried again, since nothing had gone out. One that
        // failed after the write began is not, as the Kiv may already have carried it out. GET
        // requests and the login are repeated in both cases.
        if (rc == 0 || rc == XMLTCP_INVALID_PARAMETER || (acts && g_requestSent)) break;
    }
    return rc;
}

bool xmlTcpFrameSent() { return g_sentSinceMark; }

// Called first in xmlTcpObjectName, xmlTcpGetFile and xmlTcpPutFile, so that xmlTcpFrameSent
// answers for the latest of them.
void xmlTcpMarkRequest() { g_sentSinceMark = false; }

// Points at the live buffer, not a copy: a later login or xmlTcpUninit changes what the pointer
// shows.
const char* xmlTcpSessionId() { return szLocalSid; }

// Takes the text between the first opening tag and the first closing tag after it: "<RC>0x0</RC>"
// gives "0x0". The tags are matched as plain strings, so an opening tag with attributes is not
// found.
int xmlTcpExtractXmlData(const char* text, char* out, int outSize, const char* openTag, const char* closeTag)
{
    if (!text || !out || outSize <= 0 || !openTag || !closeTag) return XMLTCP_UNKNOWN;
    const char* start = std::strstr(text, openTag);
    if (!start) return XMLTCP_UNKNOWN;
    start += std::strlen(openTag);
    const char* end = std::strstr(start, closeTag);
    if (!end) return XMLTCP_UNKNOWN;
    size_t n = static_cast<size_t>(end - start);
    // The 1 is for the NUL. A value that does not fit is refused, not cut, since a shortened code
    // or session id would look like a valid one.
    if (n + 1 > static_cast<size_t>(outSize)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "buffer for XML data is too small!");
        return XMLTCP_UNKNOWN;
    }
    std::memcpy(out, start, n);
    out[n] = '\0';
    return 0;
}

// Escapes one character at a time, so text that is already escaped is escaped again: "&lt;"
// becomes "&amp;lt;" and arrives as it was typed.
std::string xmlTcpEscape(const char* command)
{
    std::string out;
    if (!command) return out;
    for (const char* p = command; *p; ++p) {
        switch (*p) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += *p;
        }
    }
    return out;
}

void xmlTcpUnescape(const char* text, char* out, size_t outSize)
{
    if (!out || outSize == 0) return;
    static const struct {
        const char* entity;
        char ch;
    } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    size_t n = 0;
    // Stops one byte short of outSize to keep room for the NUL; longer text is cut without notice
    // to the caller.
    for (const char* p = text ? text : ""; *p && n + 1 < outSize;) {
        bool done = false;
        if (*p == '&') {
            for (const auto& e : kEntities) {
                size_t len = std::strlen(e.entity);
                if (std::strncmp(p, e.entity, len) == 0) {
                    out[n++] = e.ch;
                    p += len;
                    done = true;
                    break;
                }
            }
        }
        // An '&' that begins none of the five entities is copied as it stands. Replaced text is
        // not looked at again, so "&amp;lt;" gives "&lt;" and not '<'.
        if (!done) out[n++] = *p++;
    }
    out[n] = '\0';
}

// Reads the text as hexadecimal with or without the prefix, so "10" is 16. The output is left
// alone on failure.
bool xmlTcpParseCode(const char* text, unsigned* value)
{
    if (!text || !value) return false;
    // The whole text is the number (blanks and line ends around it aside):
    // "0xZZZ" or "1 2" is no code, never the 0 or 1 in front.
    std::string_view t(text);
    const char* blanks = " \t\r\n";
    size_t first = t.find_first_not_of(blanks);
    if (first == std::string_view::npos) return false;
    t = t.substr(first, t.find_last_not_of(blanks) - first + 1);
    if (t.starts_with("0x") || t.starts_with("0X")) t.remove_prefix(2);
    while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
    // Eight digits are the most that fit 32 bits. The leading zeros are gone by now, so
    // "0x000000001F" passes as "1F"; a bare "0x" is empty here and fails.
    if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return false;
    *value = static_cast<unsigned>(std::strtoul(std::string(t).c_str(), nullptr, 16));
    return true;
}

// The value is what follows the seventh blank on the line: "a b c d e f g 42" gives "42". Two
// blanks in a row count as two.
int xmlTcpGetoidValue(const char* answer, char* out, size_t outSize)
{
    if (!answer || !out || outSize == 0) return XMLTCP_INVALID_PARAMETER;
    const char* p = answer;
    for (int blanks = 0; blanks < 7; ++blanks) {
        p = std::strchr(p, ' ');
        if (!p) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unexpected field format from firmware getoid response");
            return XMLTCP_INVALID_RESPONSE;
        }
        ++p;
    }
    // The value runs to the line end, or to the end of the text if there is none, and may contain
    // blanks itself.
    const char* end = std::strstr(p, "\r\n");
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Refused rather than cut, so the caller cannot take part of a value for the whole.
    if (n + 1 > outSize) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "User buffer too small!!");
        return XMLTCP_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, p, n);
    out[n] = '\0';
    return 0;
}

int xmlTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* session)
{
    if (!session) return XMLTCP_INVALID_PARAMETER;
    explicit_bzero(g_session.password, sizeof g_session.password);
    std::memcpy(&g_session, session, sizeof g_session);
    return 0;
}

// Only the password goes. Address and port stay, because SendOnce may have to connect again during
// the session.
void xmlTcpForgetSession() { explicit_bzero(g_session.password, sizeof g_session.password); }

int xmlTcpLogin(int kind, const char* user, const char* password, char* sidOut, int sidOutSize)
{
    if (!user || !password || !sidOut || sidOutSize <= 0) return XMLTCP_INVALID_PARAMETER;
    std::unique_ptr<char[]> body(new (std::nothrow) char[XMLTCP_LOGIN_BODY_SIZE]);
    Answer a(XMLTCP_ANSWER_SIZE);
    if (!body || !a.ok()) return XMLTCP_NO_MEMORY;
    int result = 0;
    // Run as a lambda so that each early return still reaches EraseProgressLine below.
    [&] {
        // "user=%s&passwd=%s" with every '%' of the result doubled.
        std::string plain = std::string("user=") + user + "&passwd=" + password;
        size_t n = 0;
        bool fits = true;
        for (char c : plain) {
            // A '%' takes two places: the password "50%" goes out as "50%%". Counting before
            // writing keeps the pair from being split at the buffer's end.
            size_t need = c == '%' ? 2 : 1;
            if (n + need + 1 > XMLTCP_LOGIN_BODY_SIZE) {
                fits = false;
                break;
            }
            body[n++] = c;
            if (c == '%') body[n++] = '%';
        }
        body[n] = '\0';
        // Wiped before the size check, so the copy is cleared on the failing path too.
        explicit_bzero(plain.data(), plain.size());
        if (!fits) {
            result = XMLTCP_LOGIN_FAILED;
            return;
        }
        // The length of n + 1 sends the terminating NUL as part of the body.
        int rc = Exchange(kind, "POST", "/cgi/login_rkorvex", nullptr, body.get(), static_cast<int>(n + 1), a);
        // Done before the result is looked at, so the credentials are cleared after a failed
        // exchange as well.
        explicit_bzero(body.get(), XMLTCP_LOGIN_BODY_SIZE);
        if (rc != 0) {
            result = rc;
            return;
        }
        unsigned code = 0;
        if (!ExtractCode(a.text.get(), "<RC>", "</RC>", &code)) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to extract return code in response!");
            result = XMLTCP_LOGIN_FAILED;
            return;
        }
        // The known refusals become the transport's own codes; any other code is handed to the
        // caller unchanged.
        if (code != 0) {
            if (code == XMLTCP_RC_BAD_PASSWORD || code == XMLTCP_RC_BAD_USER) result = XMLTCP_AUTH_FAILED;
            else if (code == XMLTCP_RC_NO_PRIVILEGE) result = XMLTCP_NO_PRIVILEGE;
            else result = static_cast<int>(code);
            return;
        }
        std::vector<char> sid(static_cast<size_t>(sidOutSize));
        if (xmlTcpExtractXmlData(a.text.get(), sid.data(), sidOutSize, "<SID>", "</SID>") != 0) {
            result = XMLTCP_LOGIN_FAILED;
            return;
        }
        StrCopyBounded(sidOut, static_cast<size_t>(sidOutSize), sid.data());
        if (std::strlen(sid.data()) < 32) {
            // xmlTcpInit passes szLocalSid itself as sidOut; the test avoids copying the buffer
            // onto itself.
            if (sidOut != szLocalSid) StrCopyBounded(szLocalSid, sid.data());
            bSidValid = true;
        }
        explicit_bzero(sid.data(), sid.size());
        unsigned state = 0;
        // With no state, or a state of 0, the session is usable at once and no poll is made.
        if (!ExtractCode(a.text.get(), "<STATE>", "</STATE>", &state) || state == 0) return;
        // The Kiv marks the session valid after a while: poll, bounded.
        for (int poll = 0; poll < XMLTCP_MAX_LOGIN_POLLS; ++poll) {
            OSStdWriteProgress(".");
            // Together with the next line this waits 15 seconds before the first poll and 10
            // before each later one.
            Sleep(poll == 0 ? kFirstPollWaitMs : kPollWaitMs);
            Sleep(kPollWaitMs);
            // The exchange before left the length of its body here; the full capacity has to be
            // offered again.
            a.size = static_cast<int>(XMLTCP_ANSWER_SIZE);
            unsigned next = 0;
            if (Exchange(kind, "GET", "/cgi/postlogin_rr", sidOut, nullptr, 0, a) != 0 ||
                !ExtractCode(a.text.get(), "<STATE>", "</STATE>", &next)) {
                // A poll that fails or brings no state reports the last state known, which is not
                // 0 at this point, so the login cannot pass for a success.
                result = static_cast<int>(state);
                return;
            }
            state = next;
            if (state == 0) return;
            // Only the pending state keeps the loop going; any other value except 0 is final and
            // becomes the result.
            if (state != XMLTCP_RC_SESSION_PENDING) {
                result = static_cast<int>(state);
                return;
            }
        }
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Session not marked valid after %d polls",
                           XMLTCP_MAX_LOGIN_POLLS);
        result = static_cast<int>(XMLTCP_RC_SESSION_PENDING);
    }();
    EraseProgressLine();
    return result;
}

int xmlTcpLogout(int kind, const char* sid)
{
    if (!sid) return XMLTCP_INVALID_PARAMETER;
    if (!*sid) return XMLTCP_LOGOUT_FAILED;
    Answer a(XMLTCP_ANSWER_SIZE);
    if (!a.ok()) return XMLTCP_NO_MEMORY;
    if (int rc = Exchange(kind, "GET", "/cgi/logout_rkorvex", sid, nullptr, 0, a); rc != 0) return rc;
    unsigned code = 0;
    char field[64];
    // An answer without a return code counts as logged out, but the flags stay as they are;
    // xmlTcpUninit clears them itself.
    if (xmlTcpExtractXmlData(a.text.get(), field, sizeof field, "<RC>", "</RC>") != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to extract return code in response!");
        return 0;
    }
    if (!xmlTcpParseCode(field, &code)) return XMLTCP_LOGOUT_FAILED;
    if (code == 0) bSidValid = bLoggedOn = false;
    return static_cast<int>(code);
}

// Needs xmlTcpSetSessionInfo first. It loads the SSL library, connects and logs in, or reuses a
// session id that is still marked valid.
int xmlTcpInit()
{
    if (g_session.transport != 4) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid transport session info!");
        return XMLTCP_BAD_SESSION;
    }
    if (std::strlen(g_session.addr) < 7) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid IP Address");
        return XMLTCP_INVALID_PARAMETER;
    }
    // An id left from a session no longer valid must not go out as a cookie or pass the empty
    // check after the login.
    if (!bSidValid) explicit_bzero(szLocalSid, sizeof szLocalSid);
    if (libkivOutputEnable) {
        OSStdWriteProgress("User authentication in progress. Please wait...");
    }
    // A lambda again, so that the progress line is erased on success and on every failure.
    int result = [&] {
        if (LoadSSLLibrary() != 1) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to load the SSL Library Interface");
            return static_cast<int>(XMLTCP_SSL_LOAD_FAILED);
        }
        // Has to be set before Connect. SendOnce uses the same socket object when it connects
        // again.
        sslSocket.verifyPeer = g_session.verifyPeer;
        if (int rc = sslSocket.Connect(g_session.addr, SessionPort(), XMLTCP_CONNECT_WAIT_MS); rc != 0) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to connect to TAMB using SSL socket [%s:%u]",
                               g_session.addr, SessionPort());
            // A certificate that failed verification (and was not accepted)
            // is told apart, so that the user hears how to accept it.
            const CSSLSocketCertFailure& cert = CSSLSocketLastCertFailure();
            if (rc == CSSL_SOCKET_FAILED && cert.failed && !cert.accepted) return static_cast<int>(XMLTCP_CERT_NOT_VERIFIED);
            return static_cast<int>(XMLTCP_CONNECT_FAILED);
        }
        if (bSidValid) {
            bLoggedOn = true;
            return 0;
        }
        int rc = xmlTcpLogin(g_session.kind, g_session.user, g_session.password, szLocalSid, sizeof szLocalSid);
        if (rc != 0) {
            LIBKIV_TRACE_WARN(TRACE_COMP_XMLSOCKET, kTag, "Login failed!, status = %d", rc);
            sslSocket.Close();
            return rc;
        }
        // The login can succeed with an empty SID element; without an id the later requests could
        // not be tied to the session.
        if (!szLocalSid[0]) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid SID");
            sslSocket.Close();
            return static_cast<int>(XMLTCP_INVALID_SID);
        }
        bLoggedOn = bSidValid = true;
        return 0;
    }();
    EraseProgressLine();
    return result;
}

int xmlTcpUninit()
{
    if (bLoggedOn) {
        // The logout needs both the connection and the id, so they are closed and wiped after it.
        // Its result is ignored, as the local session ends either way.
        xmlTcpLogout(g_session.kind, szLocalSid);
        sslSocket.Close();
        explicit_bzero(szLocalSid, sizeof szLocalSid);
        bLoggedOn = bSidValid = false;
    }
    return UnloadSSLLibrary();
}

// Runs one command line and gives back its output as plain text. The return value speaks for the
// transport and *status for the command, so a caller has to look at both.
int xmlTcpObjectName(int kind, const char* command, char* out, int outSize, int* status)
{
    xmlTcpMarkRequest();
    // Both outputs are reset before the arguments are checked, so a refused call leaves no old
    // status or text behind.
    if (status) *status = kNoStatus;
    if (out && outSize > 0) std::memset(out, 0, static_cast<size_t>(outSize));
    if (!command || !out || outSize <= 0 || !status) return XMLTCP_INVALID_PARAMETER;
    size_t length = std::strlen(command);
    if (length == 0 || length > XMLTCP_MAX_COMMAND) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid command length");
        return XMLTCP_INVALID_PARAMETER;
    }
    std::string escaped = xmlTcpEscape(command);
    // The template's length still includes the two characters of %s, so there is room to spare for
    // the NUL.
    std::vector<char> request(std::strlen(kRequestText) + escaped.size() + 1);
    if (!StrFormatBounded(request.data(), request.size(), kRequestText, escaped.c_str())) return XMLTCP_NO_MEMORY;
    Answer a(XMLTCP_ANSWER_SIZE);
    if (!a.ok()) return XMLTCP_NO_MEMORY;
    int rc = Exchange(kind, "POST", "/cgi/bin", szLocalSid, request.data(),
                      static_cast<int>(std::strlen(request.data()) + 1), a);
    if (rc != 0) return rc;
    unsigned code = 0;
    char field[64];
    // Without a return code the call returns 0 while *status stays -1, which is how the caller
    // notices.
    if (xmlTcpExtractXmlData(a.text.get(), field, sizeof field, "<RC>", "</RC>") != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to extract return code in response!");
        return 0;
    }
    // A code that is there but no number tells nothing of the command's
    // outcome: a failure, never a success.
    if (!xmlTcpParseCode(field, &code)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Return code in response is not a number");
        return XMLTCP_INVALID_RESPONSE;
    }
    *status = static_cast<int>(code);
    // *status is already set, so the caller still sees the exact code behind the privilege error.
    if (code == XMLTCP_RC_NO_PRIVILEGE || code == XMLTCP_RC_NO_PRIVILEGE_OLD) return XMLTCP_NO_PRIVILEGE;
    const char* open = std::strstr(a.text.get(), "<CMDOUTPUT>");
    const char* close = open ? std::strstr(open, "</CMDOUTPUT>") : nullptr;
    // Without output the command's code is the result itself, 0 included; out stays zeroed.
    if (!open || !close) return static_cast<int>(code);
    open += std::strlen("<CMDOUTPUT>");
    if (open == close) return static_cast<int>(code);
    // Copied out so that the text ends at the closing tag; xmlTcpUnescape would otherwise run on
    // into the rest of the XML.
    std::string raw(open, close);
    xmlTcpUnescape(raw.c_str(), out, static_cast<size_t>(outSize));
    // Returns 0 even when the command's code is not 0, because its output is still delivered;
    // *status holds the failure.
    return 0;
}

int xmlTcpObjectIdGet(int kind, int group, int object, int index, char* out, int outSize, int* status)
{
    if (!out || !status || outSize <= 0) return XMLTCP_INVALID_PARAMETER;
    // Three 32-bit numbers of 11 characters each make the longest command 48 characters, well
    // within the buffer.
    char command[64];
    // An index of 0 means none, and the -i option is left out.
    if (index == 0) StrFormatBounded(command, sizeof command, "getoid -G%d -O%d", group, object);
    else StrFormatBounded(command, sizeof command, "getoid -G%d -O%d -i%d", group, object, index);
    std::unique_ptr<char[]> answer(new (std::nothrow) char[XMLTCP_ANSWER_SIZE]);
    if (!answer) return XMLTCP_NO_MEMORY;
    int rc = xmlTcpObjectName(kind, command, answer.get(), static_cast<int>(XMLTCP_ANSWER_SIZE), status);
    if (rc != 0) return rc;
    // Also catches the -1 of an answer without a return code, so its text is not parsed as a
    // value.
    if (*status != 0) return *status;
    return xmlTcpGetoidValue(answer.get(), out, static_cast<size_t>(outSize));
}

int xmlTcpObjectIdSet(int kind, int group, int object, int index, const char* value, int* status)
{
    if (!value || !status) return XMLTCP_INVALID_PARAMETER;
    // The value travels quoted inside the command line: its quotes and
    // backslashes are escaped as the firmware's parser reads them, so that
    // it can never end the quote early; a line end is refused.
    std::vector<char> escaped;
    if (!SpcmpEscapeValue(value, escaped)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid parameters");
        return XMLTCP_INVALID_PARAMETER;
    }
    // The %s below needs a terminated string.
    escaped.push_back('\0');
    // The extra 64 bytes hold the rest of the command: at most 51 characters with three
    // full-length numbers and the quotes.
    std::vector<char> command(escaped.size() + 64);
    if (index == 0)
        StrFormatBounded(command.data(), command.size(), "setoid -G%d -O%d \"%s\"", group, object, escaped.data());
    else
        StrFormatBounded(command.data(), command.size(), "setoid -G%d -O%d -i%d \"%s\"", group, object, index,
                         escaped.data());
    char answer[kSetoidAnswer];
    // The length limit on commands applies to the escaped value, so one with many quotes reaches
    // it sooner. The output text is dropped; the outcome is in the result and *status.
    return xmlTcpObjectName(kind, command.data(), answer, sizeof answer, status);
}

// The entries are matched by position, so their order must follow the members of LibkivTransport.
const LibkivTransport xmlTcpTransport{xmlTcpInit,        xmlTcpUninit,  xmlTcpObjectName, xmlTcpObjectIdGet,
                                      xmlTcpObjectIdSet, xmlTcpGetFile, xmlTcpPutFile,    xmlTcpFrameSent};

}  // namespace libkiv
