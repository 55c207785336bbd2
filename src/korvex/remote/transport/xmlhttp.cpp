/*
 * Runs a login session over HTTPS: it sends small XML documents to fixed /cgi-bin/ addresses and
 * picks tags out of the replies by plain text search. xmlHttpInit and xmlHttpConnect come first;
 * xmlHttpLogin stores the session ID in the context, and commands, uploads and logout send it as a
 * cookie. Each request goes through xmlHttpSendMessage, which handles headers, redirects and reply
 * sizes and notes in the context why an exchange failed. A failed read, write or HTTP status
 * closes the connection but keeps host, port and session ID, so that xmlHttpLogout can reconnect
 * and end the session.
 */
#include "xmlhttp.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "oslib.h"
#include "output.h"
#include "strlib.h"
#include "tracelog.h"
#include "tryalloc.h"

// PollLoginState waits through this pointer, so the pause can be replaced without touching the
// polling.
uint32_t (*xmlHttpPollSleep)(uint32_t milliseconds) = OSSleep;

namespace {

// 0 makes SSLSocketConnect verify the peer's certificate; any other value turns that off for
// connections made afterwards.
uint16_t g_certMode = 0;
// Set to -1 by SSLSocketVerifyCallback when a certificate is rejected.
int16_t g_certError = 0;

// Marks a login reply that is a refresh page rather than a LOGIN document; the search is
// case-sensitive.
constexpr const char* kRefreshMarker = "META HTTP-EQUIV=\"refresh\"";

// A null text contains nothing; part must not be null.
bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

// Strict hexadecimal reading of a reply value ("0x140004" or "140004").
bool ParseHex(const char* text, uint32_t* value)
{
    // "0x140004" loses its prefix and gives 1310724. A bare "0x" leaves nothing and is refused,
    // while "0000" keeps one digit and reads as 0.
    std::string_view t(text);
    if (t.starts_with("0x") || t.starts_with("0X")) t.remove_prefix(2);
    // Leading zeros do not count against the eight digits of a 32-bit value.
    while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
    // The digits are checked before strtoul, which by itself would accept blanks, a sign or
    // trailing text. Eight digits at most always fit 32 bits. On failure *value is not written.
    if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return false;
    *value = static_cast<uint32_t>(std::strtoul(std::string(t).c_str(), nullptr, 16));
    return true;
}

// Strict decimal reading of a header value: blanks, then 1 to 9 digits.
bool ParseDecimal(std::string_view t, uint32_t* value)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // Nine digits reach at most 999999999, so the value cannot overflow 32 bits. On failure *value
    // is not written.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string_view::npos) return false;
    *value = static_cast<uint32_t>(std::strtoul(std::string(t).c_str(), nullptr, 10));
    return true;
}

// A reply tag's hexadecimal value; false when the tag is missing or not a number.
bool TagValue(const char* reply, const char* tag, uint32_t* value, char* text = nullptr, uint32_t textSize = 0)
{
    // A value of more than 63 characters does not fit and is treated like a missing tag.
    char buf[64];
    std::string start = std::string("<") + tag + ">";
    std::string end = std::string("</") + tag + ">";
    if (xmlHttpExtractXmlData(reply, buf, sizeof buf, start.c_str(), end.c_str()) != 0) return false;
    // The text is copied before it is parsed, so a caller can compare the exact spelling of a code
    // as well as its number.
    if (text && !StrCopyBounded(text, textSize, buf)) return false;
    return ParseHex(buf, value);
}

// Rebuilds the head line by line for the trace, which is why the level is tested first: without
// debug tracing the work is skipped.
void TraceHead(const char* head)
{
    if (!(TraceLogGetLevel() & TRACE_LEVEL_DEBUG)) return;
    // The session cookie of a login reply is never traced.
    std::string shown;
    for (std::string_view rest(head); !rest.empty();) {
        size_t e = rest.find("\r\n");
        std::string_view line = rest.substr(0, e == std::string_view::npos ? rest.size() : e + 2);
        rest.remove_prefix(line.size());
        // Header names are case-insensitive, so the comparison is too. The line is a view into a
        // NUL-terminated head, which stops the comparison at the end of the text.
        if (strncasecmp(line.data(), "Set-Cookie:", 11) == 0) shown += "Set-Cookie: ***\r\n";
        else shown += line;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: reply head:\n%s", TRACE_FILE, __LINE__, shown.c_str());
}

void TraceRequest(const char* headers)
{
    if (!(TraceLogGetLevel() & TRACE_LEVEL_DEBUG)) return;
    std::string shown;
    for (std::string_view rest(headers); !rest.empty();) {
        size_t e = rest.find("\r\n");
        std::string_view line = rest.substr(0, e == std::string_view::npos ? rest.size() : e + 2);
        rest.remove_prefix(line.size());
        // The cookie line carries the session ID. An exact match is enough because
        // xmlHttpSendMessage writes that line itself.
        if (!line.starts_with("Cookie:")) shown += line;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: request:\n%s", TRACE_FILE, __LINE__, shown.c_str());
}

// Host and port of an https URL's authority ("host:port", "[v6]:port", "host").
bool SplitAuthority(std::string_view auth, std::string* host, uint32_t* port)
{
    *port = 443;
    std::string_view portText;
    // A bracketed IPv6 address contains colons, so the port is looked for only after the ']':
    // "[fe80::1]:8443" gives host fe80::1 and port 8443. Anything but a ':' there is refused.
    if (auth.starts_with("[")) {
        size_t close = auth.find(']');
        if (close == std::string_view::npos) return false;
        *host = std::string(auth.substr(1, close - 1));
        auth.remove_prefix(close + 1);
        if (!auth.empty()) {
            if (auth.front() != ':') return false;
            portText = auth.substr(1);
        }
    } else {
        // Without brackets the first ':' ends the host. With no ':' the substr runs to the end and
        // the port stays 443.
        size_t colon = auth.find(':');
        *host = std::string(auth.substr(0, colon));
        if (colon != std::string_view::npos) portText = auth.substr(colon + 1);
    }
    // An empty port text, as in "host:", also keeps 443; a given port must lie between 1 and
    // 65535.
    if (!portText.empty() && (!ParseDecimal(portText, port) || *port == 0 || *port > 65535)) return false;
    return !host->empty();
}

bool SameEndpoint(const XMLHTTP_CONTEXT* ctx, const std::string& host, uint32_t port)
{
    // A comparison of text, without regard to case as for DNS names. Nothing is resolved, so a
    // name and its own address count as different hosts.
    return strcasecmp(host.c_str(), ctx->host) == 0 && port == ctx->port;
}

// Reconnects to the context's own host and port.
int Reconnect(XMLHTTP_CONTEXT* ctx, uint16_t timeoutMs)
{
    // A copy is passed because xmlHttpConnect writes its host argument into ctx->host, and the two
    // must not be the same memory.
    char host[sizeof ctx->host];
    StrCopyBounded(host, ctx->host);
    // Closes first, so a failed reconnect leaves the context without a connection. Host, port and
    // session ID survive the disconnect.
    xmlHttpDisconnect(ctx);
    return xmlHttpConnect(ctx, host, ctx->port, timeoutMs);
}

// HTTP 302: only to the same host and port (or a path of this server).
int FollowRedirect(XMLHTTP_CONTEXT* ctx, const char* head)
{
    const char* loc = std::strstr(head, "Location: ");
    if (!loc) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: redirect without a target\n", TRACE_FILE, __LINE__);
        return XMLHTTP_INVALID_ARGS;
    }
    std::string_view target(loc + 10);
    // Without a line end, find gives npos and the whole rest is kept.
    target = target.substr(0, target.find("\r\n"));
    if (target.starts_with("https://")) {
        std::string_view auth = target.substr(8);
        auth = auth.substr(0, auth.find('/'));
        std::string host;
        uint32_t port = 0;
        if (!SplitAuthority(auth, &host, &port) || !SameEndpoint(ctx, host, port)) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: redirect to another host or port refused\n",
                            TRACE_FILE, __LINE__);
            return XMLHTTP_INVALID_ARGS;
        }
    } else if (!target.starts_with("/")) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: redirect target refused\n", TRACE_FILE, __LINE__);
        return XMLHTTP_INVALID_ARGS;
    }
    // Both accepted forms lead back to the context's own host and port; the target is checked but
    // never decides where the connection goes.
    if (Reconnect(ctx, XMLHTTP_CONNECT_TIMEOUT_MS) != 0) return XMLHTTP_NO_CONNECTION;
    return XMLHTTP_OK;
}

// Records why an exchange failed (for the caller's message).
void NoteFailure(XMLHTTP_CONTEXT* ctx, XmlHttpFailure failure, uint32_t detail = 0)
{
    // The meaning of detail depends on the failure: seconds for a time-out, the HTTP status for a
    // refused status, the reply's code for a refused command, otherwise 0.
    ctx->failure = failure;
    ctx->failureDetail = detail;
}

// The failure of a read or write, from how the socket's last call ended.
void NoteSocketFailure(XMLHTTP_CONTEXT* ctx, XmlHttpFailure otherwise)
{
    // No socket at all is treated like a closed one.
    switch (ctx->ssl ? ctx->ssl->lastError : SSL_SOCKET_CLOSED) {
        case SSL_SOCKET_TIMED_OUT: NoteFailure(ctx, XMLHTTP_FAIL_TIMED_OUT, SSL_SOCKET_IO_TIMEOUT_MS / 1000); break;
        case SSL_SOCKET_CLOSED:
        case SSL_SOCKET_FAILED: NoteFailure(ctx, XMLHTTP_FAIL_CLOSED); break;
        // The socket itself worked, so the caller's own reason applies, such as a 200 reply
        // without a usable Content-Length.
        case SSL_SOCKET_OK: NoteFailure(ctx, otherwise); break;
    }
}

// Closes the connection because unread bytes of a broken reply would otherwise be taken for the
// start of the next one. The session ID is kept for a later logout.
int Fail(XMLHTTP_CONTEXT* ctx, int status)
{
    xmlHttpDisconnect(ctx);
    return status;
}

// POST of the login document, following refresh pages to the same host.
int PostLogin(XMLHTTP_CONTEXT* ctx, const char* doc, char* reply)
{
    uint32_t docLen = static_cast<uint32_t>(std::strlen(doc)) + 1;   // sent with its NUL
    uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
    int rc = xmlHttpSendMessage(ctx, "POST", "/cgi-bin/login", nullptr, doc, docLen, reply, &len);
    // hop counts the refresh pages already followed; a reply without the marker ends the loop and
    // is the actual answer to the login.
    for (int hop = 0; rc == XMLHTTP_OK && Contains(reply, kRefreshMarker); ++hop) {
        const char* url = std::strstr(reply, "URL=https://");
        std::string host;
        bool valid = false;
        if (url) {
            // The host runs up to the ':' before the port, which must be
            // there; the login goes on on the context's own port.
            std::string_view rest(url + 12);
            // For "[fe80::1]:443" the search finds "]:" at 8, and the 7 characters from position 1
            // are the host. For a plain name the first ':' is the end.
            size_t end = rest.starts_with("[") ? rest.find("]:") : rest.find(':');
            valid = end != std::string_view::npos;
            if (valid) host = std::string(rest.starts_with("[") ? rest.substr(1, end - 1) : rest.substr(0, end));
        }
        // Only the host already connected is accepted, because the next POST sends the user name
        // and password again.
        if (!valid || host.size() > 255 || strcasecmp(host.c_str(), ctx->host) != 0 || hop >= XMLHTTP_MAX_REDIRECTS) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: invalid login redirection not followed\n", TRACE_FILE,
                            __LINE__);
            // rc is still XMLHTTP_OK and reply still holds the refresh page, so xmlHttpLogin goes
            // on to look for its RC tag in that page.
            break;
        }
        if (Reconnect(ctx, XMLHTTP_REFRESH_CONNECT_TIMEOUT_MS) != 0) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: login redirection connect failed\n", TRACE_FILE,
                            __LINE__);
            break;
        }
        // Set again for each exchange: xmlHttpSendMessage takes the buffer size from len and
        // leaves the body length in it.
        len = XMLHTTP_RESPONSE_BUFFER_SIZE;
        rc = xmlHttpSendMessage(ctx, "POST", "/cgi-bin/login", nullptr, doc, docLen, reply, &len);
    }
    return rc;
}

// Polls the login validation until it completes, fails or runs out of polls.
int PollLoginState(XMLHTTP_CONTEXT* ctx, char* reply)
{
    for (uint32_t poll = 0; poll < XMLHTTP_MAX_LOGIN_POLLS; ++poll) {
        KorvexPrintProgress(".");
        // The sleep comes before the request, so even the first poll gives the other side time;
        // the first delay has its own constant.
        xmlHttpPollSleep(poll == 0 ? XMLHTTP_FIRST_POLL_DELAY_MS : XMLHTTP_NEXT_POLL_DELAY_MS);
        uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
        uint32_t state = 0;
        // A failed exchange ends the polling at once and is not retried. It is reported as a
        // failed validation, while context->failure keeps the cause.
        if (xmlHttpSendMessage(ctx, "GET", "/cgi-bin/ssn_stat", ctx->sid, nullptr, 0, reply, &len) != 0 ||
            !TagValue(reply, "STATE", &state)) {
            return XMLHTTP_LOGIN_VALIDATION_FAILED;
        }
        if (state == KIV_STATE_VALIDATING) continue;
        // States 0 and 1 mean the login is complete; all others except KIV_STATE_VALIDATING end it
        // as failed.
        return state < 2 ? XMLHTTP_OK : XMLHTTP_LOGIN_VALIDATION_FAILED;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: login validation did not complete\n", TRACE_FILE, __LINE__);
    return XMLHTTP_LOGIN_VALIDATION_FAILED;
}

// The EXEC document of a command, 0 when it fits.
int BuildExecDocument(const char* command, char* doc, uint32_t docSize)
{
    // A null command gets length 0 and is refused together with an empty one.
    size_t n = command ? std::strlen(command) : 0;
    if (n < 1 || n > XMLHTTP_MAX_COMMAND_LENGTH) return 1;
    char escaped[XMLHTTP_EXEC_DOC_SIZE];
    // The limit above counts the raw command, but escaping makes it longer (a double quote grows
    // from 1 to 6 characters), so a command within the limit can still fail here or in the
    // formatting.
    if (xmlHttpConvertSpecialCharacters(command, escaped, sizeof escaped) != 0) return 1;
    return StrFormatBounded(doc, docSize,
                            "<?xml version='1.0'?><EXEC><REQ><CMDINPUT>%s</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN>"
                            "</REQ></EXEC>",
                            escaped)
               ? 0
               : 1;
}

}  // namespace

// ---- context and connection -------------------------------------------------

XMLHTTP_CONTEXT* xmlHttpInit()
{
    // Binds the process-wide library before anything is allocated, so a context exists only once
    // connections are possible. Pair each success with xmlHttpUninit.
    if (!LoadSSLLibrary()) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: cannot bind the SSL library\n", TRACE_FILE, __LINE__);
        return nullptr;
    }
    auto ctx = TryMakeUnique<XMLHTTP_CONTEXT>();
    if (!ctx) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: no memory for the context\n", TRACE_FILE, __LINE__);
        // Takes back the load above, so that a failed init leaves no library open.
        UnloadSSLLibrary();
        return nullptr;
    }
    return ctx.release();
}

void xmlHttpUninit(XMLHTTP_CONTEXT* context)
{
    if (!context) TRACE_ASSERT_FAILED();
    std::unique_ptr<XMLHTTP_CONTEXT> owned(context);
    // Has to come before the unload, since SSLSocketClose returns without closing anything once
    // pSsl is null.
    xmlHttpDisconnect(context);
    // The binding is not counted per context: other contexts should be disconnected by now, and
    // none can connect until the library is loaded again.
    UnloadSSLLibrary();
}

int xmlHttpConnect(XMLHTTP_CONTEXT* context, const char* host, uint16_t port, uint16_t timeoutMs)
{
    if (!context || !host || std::strlen(host) >= sizeof context->host) return XMLHTTP_INVALID_ARGS;
    // The new connection is made before the old one is dropped, so a failed attempt leaves the
    // context's connection, host and port as they were.
    SSL_SOCKET_CONTEXT* ssl = SSLSocketConnect(host, port, timeoutMs);
    if (!ssl) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: connection to %s port %u failed\n", TRACE_FILE, __LINE__,
                        host, static_cast<unsigned>(port));
        return XMLHTTP_NO_CONNECTION;
    }
    xmlHttpDisconnect(context);
    context->ssl = ssl;
    StrCopyBounded(context->host, host);
    context->port = port;
    return XMLHTTP_OK;
}

int xmlHttpDisconnect(XMLHTTP_CONTEXT* context)
{
    if (!context) return XMLHTTP_INVALID_ARGS;
    // May be repeated, since a null socket is ignored. Host, port and session ID stay for
    // Reconnect and xmlHttpLogout.
    SSLSocketFree(context->ssl);
    context->ssl = nullptr;
    return XMLHTTP_OK;
}

// ---- one exchange -----------------------------------------------------------

uint32_t xmlReadHttpHeaders(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t size, uint32_t* contentLength,
                            uint32_t /*timeoutMs*/, uint32_t* httpStatus)
{
    *httpStatus = 0;
    *contentLength = 0;
    if (!SSLSocketReadHttpHeaders(socket, buffer, size)) return 0;
    // Counts the NUL after the head. The caller places the body behind it, so the head remains a
    // string of its own.
    uint32_t length = static_cast<uint32_t>(std::strlen(buffer)) + 1;
    std::string_view head(buffer);
    // The status lies between the first two blanks: in "HTTP/1.1 200 OK" they are at 8 and 12,
    // which gives the 3 characters from position 9.
    size_t sp1 = head.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : head.find(' ', sp1 + 1);
    uint32_t status = 0;
    if (sp2 != std::string_view::npos && ParseDecimal(head.substr(sp1 + 1, sp2 - sp1 - 1), &status)) *httpStatus = status;
    // Other statuses need no Content-Length: the non-zero result lets the caller act on
    // *httpStatus, with *contentLength still 0.
    if (*httpStatus != 200) return length;
    size_t field = head.find("Content-Length:");
    size_t end = field == std::string_view::npos ? field : head.find("\r\n", field);
    // A 200 reply must state its length, as the body is read by count and by nothing else. The
    // name takes 15 characters, so "Content-Length: 42" leaves " 42", and ParseDecimal drops the
    // blank.
    if (end == std::string_view::npos || !ParseDecimal(head.substr(field + 15, end - field - 15), contentLength)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: reply without a valid Content-Length\n", TRACE_FILE,
                        __LINE__);
        *contentLength = 0;
        return 0;
    }
    return length;
}

int xmlHttpSendMessage(XMLHTTP_CONTEXT* context, const char* method, const char* uri, const char* sid,
                       const char* body, uint32_t bodyLength, char* reply, uint32_t* replyLength)
{
    if (!context || !reply || !replyLength || !method || !uri || *replyLength == 0 || (bodyLength && !body)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid parameters\n", TRACE_FILE, __LINE__);
        return XMLHTTP_INVALID_ARGS;
    }
    // *replyLength is the size of the caller's buffer on entry and the body length after success,
    // so the size is saved here.
    const uint32_t replySize = *replyLength;
    // The reason that stands if the function returns before anything was sent; later steps
    // overwrite it.
    NoteFailure(context, XMLHTTP_FAIL_NOT_SENT);
    context->requestSent = false;
    // These addresses carry raw file data, which gets its own content type and only a short trace
    // of its first bytes.
    const bool fileTransfer = Contains(uri, "tftp") || Contains(uri, "putfile") || Contains(uri, "getfile");
    // Normally one pass; only a followed 302 goes round again.
    for (int hop = 0;; ++hop) {
        // Allocated anew in each pass and zero-filled, so header lines appended for the request
        // before a redirect are not sent twice.
        auto extra = TryMakeBuffer(XMLHTTP_HEADER_BUFFER_SIZE);
        auto resp = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
        if (!extra || !resp) return XMLHTTP_NO_MEMORY;
        if (!context->ssl || !SSLSocketSetRequestInfo(context->ssl, method, uri, "HTTP/1.1")) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: cannot start the request\n", TRACE_FILE, __LINE__);
            return XMLHTTP_FAILURE;
        }
        char line[160];
        bool ok = true;
        // Requests without a session, such as discover and login, pass null and send no cookie.
        if (sid && *sid) {
            ok = StrFormatBounded(line, sizeof line, "Cookie: sid=%s; path=%s\r\n", sid, "/cgi-bin/") &&
                 StrAppendBounded(extra.get(), XMLHTTP_HEADER_BUFFER_SIZE, line);
        }
        if (ok && bodyLength) {
            ok = StrFormatBounded(line, sizeof line, "Content-Length: %u\r\n", bodyLength) &&
                 StrAppendBounded(extra.get(), XMLHTTP_HEADER_BUFFER_SIZE, line);
        }
        if (ok && fileTransfer)
            ok = StrAppendBounded(extra.get(), XMLHTTP_HEADER_BUFFER_SIZE, "Content-Type: application/octet-stream\r\n");
        if (ok) {
            // Logout is the last request of a session, so it asks the peer to close; the others
            // keep the connection for the next request.
            ok = StrAppendBounded(extra.get(), XMLHTTP_HEADER_BUFFER_SIZE,
                                  Contains(uri, "logout") ? "Connection: close\r\n" : "Connection: Keep-Alive\r\n");
        }
        // The request line, User-Agent, Host and these lines share the 509 characters of the
        // socket's header block; going over it fails before anything is sent.
        if (!ok || !SSLSocketAddRequestHeaders(context->ssl, extra.get())) return XMLHTTP_FAILURE;
        TraceRequest(context->ssl->headers);
        if (fileTransfer && bodyLength >= 4) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: body starts %02X %02X %02X %02X\n", TRACE_FILE,
                            __LINE__, static_cast<unsigned char>(body[0]), static_cast<unsigned char>(body[1]),
                            static_cast<unsigned char>(body[2]), static_cast<unsigned char>(body[3]));
        }
        // From here on the peer may have the request (a failed write may
        // still have sent part of it).
        context->requestSent = true;
        if (SSLSocketWrite(context->ssl, body, bodyLength) != bodyLength) {
            NoteSocketFailure(context, XMLHTTP_FAIL_CLOSED);
            return Fail(context, XMLHTTP_FAILURE);
        }

        uint32_t contentLength = 0, status = 0;
        uint32_t headLength = xmlReadHttpHeaders(context->ssl, resp.get(), XMLHTTP_RESPONSE_BUFFER_SIZE,
                                                 &contentLength, SSL_SOCKET_HEAD_READ_TIMEOUT_MS, &status);
        // Tested before the head length so that a refusal keeps its own status and return code.
        if (status == 403 || status == 407) {
            NoteFailure(context, XMLHTTP_FAIL_HTTP_STATUS, status);
            return Fail(context, XMLHTTP_FORBIDDEN);
        }
        // 0 has two causes, told apart by the socket's lastError: the head could not be read, or
        // it arrived complete but a 200 had no valid length, which becomes XMLHTTP_FAIL_NO_LENGTH.
        if (headLength == 0) {
            NoteSocketFailure(context, XMLHTTP_FAIL_NO_LENGTH);
            return Fail(context, XMLHTTP_FAILURE);
        }
        TraceHead(resp.get());
        if (status == 302) {
            if (hop >= XMLHTTP_MAX_REDIRECTS) {
                TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: too many redirects\n", TRACE_FILE, __LINE__);
                NoteFailure(context, XMLHTTP_FAIL_REDIRECT);
                return Fail(context, XMLHTTP_FAILURE);
            }
            int rc = FollowRedirect(context, resp.get());
            if (rc != XMLHTTP_OK) {
                // A failed reconnect is noted as a closed connection, a refused target as a
                // redirect failure.
                NoteFailure(context, rc == XMLHTTP_NO_CONNECTION ? XMLHTTP_FAIL_CLOSED : XMLHTTP_FAIL_REDIRECT);
                return Fail(context, rc);
            }
            // Repeats the same method, uri and body on the new connection; the redirect's path is
            // not taken over.
            continue;
        }
        if (status != 200) {
            if (status == 500) TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Internal Server Error occurred\n", TRACE_FILE, __LINE__);
            else if (status == 404) TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: File Not Found\n", TRACE_FILE, __LINE__);
            else TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: HTTP status %u\n", TRACE_FILE, __LINE__, status);
            NoteFailure(context, XMLHTTP_FAIL_HTTP_STATUS, status);
            return Fail(context, XMLHTTP_FAILURE);
        }
        // The body is read into the same buffer, behind the head and its NUL, so both must fit
        // before a byte of it is read.
        if (static_cast<uint64_t>(headLength) + contentLength > XMLHTTP_RESPONSE_BUFFER_SIZE) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: reply too large\n", TRACE_FILE, __LINE__);
            NoteFailure(context, XMLHTTP_FAIL_TOO_LARGE);
            return Fail(context, XMLHTTP_FAILURE);
        }
        // The zero fill supplies the NUL that lets callers search the body as text.
        std::memset(reply, 0, replySize);
        if (contentLength > 0) {
            char* bodyAt = resp.get() + headLength;
            uint32_t got = SSLSocketRead(context->ssl, bodyAt, contentLength, XMLHTTP_BODY_READ_TIMEOUT_MS);
            if (got != contentLength) {
                TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: reply body short: %u of %u bytes\n", TRACE_FILE,
                                __LINE__, got, contentLength);
                NoteSocketFailure(context, XMLHTTP_FAIL_SHORT_REPLY);
                // A peer that closes or fails in mid-body is reported as a short reply, since the
                // head had already arrived; a time-out keeps its own reason.
                if (context->failure == XMLHTTP_FAIL_CLOSED) NoteFailure(context, XMLHTTP_FAIL_SHORT_REPLY);
                return Fail(context, XMLHTTP_FAILURE);
            }
            // Counts the head too, although only the body is copied: a head of 200 and a body of
            // 100 need a buffer of 300. As headLength is at least 1, a zero byte always follows
            // the copied body.
            if (headLength + got > replySize) {
                TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: reply does not fit the caller's buffer\n",
                                TRACE_FILE, __LINE__);
                NoteFailure(context, XMLHTTP_FAIL_TOO_LARGE);
                return Fail(context, XMLHTTP_FAILURE);
            }
            std::memcpy(reply, bodyAt, got);
            // Login replies carry the session ID, so their bodies stay out of the trace.
            if (Contains(resp.get(), "Content-Type: text") && !Contains(uri, "login") && !Contains(uri, "logout")) {
                // The body may end at the very end of the buffer, without a NUL.
                TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: reply body:\n%.*s\n", TRACE_FILE, __LINE__,
                                static_cast<int>(got), bodyAt);
            }
        }
        *replyLength = contentLength;
        NoteFailure(context, XMLHTTP_FAIL_NONE);
        return XMLHTTP_OK;
    }
}

// ---- XML helpers ------------------------------------------------------------

int xmlHttpExtractXmlData(const char* text, char* out, uint32_t outSize, const char* startTag, const char* endTag)
{
    // Finds the first startTag and the first endTag behind it: "<RC>0x0</RC>" gives "0x0". Nesting
    // and attributes are not understood. 0 means found; out is written only then and keeps its old
    // content on failure.
    if (!text || !out || outSize == 0 || !startTag || !endTag) return 1;
    const char* start = std::strstr(text, startTag);
    if (!start) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: tag %s not found\n", TRACE_FILE, __LINE__, startTag);
        return 1;
    }
    start += std::strlen(startTag);
    const char* end = std::strstr(start, endTag);
    if (!end) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: tag %s not found\n", TRACE_FILE, __LINE__, endTag);
        return 1;
    }
    size_t n = static_cast<size_t>(end - start);
    // One more byte than the value is needed for the NUL; a value that is too long is refused, not
    // cut.
    if (n + 1 > outSize) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: value of %s does not fit\n", TRACE_FILE, __LINE__,
                        startTag);
        return 1;
    }
    std::memset(out, 0, outSize);
    std::memcpy(out, start, n);
    return 0;
}

namespace {
// One escaped character and its XML form, used for both directions so that they stay in step.
struct Entity {
    char ch;
    const char* text;
};
constexpr Entity kEntities[] = {{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"}};
}  // namespace

int xmlHttpConvertSpecialCharacters(const char* text, char* out, uint32_t outSize)
{
    if (!text || !out || outSize == 0) return 1;
    std::memset(out, 0, outSize);
    // A quick refusal of text that could not fit even without escaping; the loop checks the exact
    // room.
    if (std::strlen(text) > outSize) return 1;
    size_t used = 0;
    for (const char* p = text; *p; ++p) {
        // Seven bytes are the longest entity (6) and the NUL, and they are required whatever the
        // character is. With outSize 10, four plain characters pass and a fifth is refused, as 10
        // - 4 = 6. Failure clears out, so no half-escaped text is left.
        if (outSize - used < 7) {
            std::memset(out, 0, outSize);
            return 1;
        }
        const char* rep = nullptr;
        for (const Entity& e : kEntities) {
            if (e.ch == *p) rep = e.text;
        }
        if (rep) {
            size_t n = std::strlen(rep);
            std::memcpy(out + used, rep, n);
            used += n;
        } else {
            out[used++] = *p;
        }
    }
    return 0;
}

void xmlHttpCleanupSpecialCharacters(const char* text, char* out, uint32_t outSize)
{
    if (!out || outSize == 0) return;
    size_t used = 0;
    // Stops while one byte is left for the NUL, so longer text is cut without an error. A null
    // text gives an empty string.
    for (const char* p = text ? text : ""; *p && used + 1 < outSize;) {
        char ch = *p;
        size_t skip = 1;
        if (*p == '&') {
            // An unknown entity is copied as it stands, starting with its '&'.
            for (const Entity& e : kEntities) {
                size_t n = std::strlen(e.text);
                if (std::strncmp(p, e.text, n) == 0) {
                    ch = e.ch;
                    skip = n;
                    break;
                }
            }
        }
        out[used++] = ch;
        // Skips the whole entity, so its result is not decoded again: "&amp;lt;" becomes "&lt;"
        // and not "<".
        p += skip;
    }
    out[used] = '\0';
}

uint16_t sslCertificateConfig(uint16_t get, uint16_t value)
{
    // 0 stores the value, anything else only reads it; both return the current setting.
    // SSLSocketConnect reads it per connection, so existing connections are not affected.
    if (get == 0) g_certMode = value;
    return g_certMode;
}

int16_t sslCertificateError(uint16_t get, int16_t value)
{
    // Same convention: 0 stores, anything else reads and ignores value.
    if (get == 0) {
        g_certError = value;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: certificate error set to %d\n", TRACE_FILE, __LINE__, value);
    }
    return g_certError;
}

const char* xmlSslCertErrStr() { return SSLCertErrorStr(); }

// ---- session requests -------------------------------------------------------

int xmlHttpDiscover(XMLHTTP_CONTEXT* context, XMLHTTP_DISCOVERY* record)
{
    if (!context || !record) return XMLHTTP_FAILURE;
    auto reply = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
    if (!reply) return XMLHTTP_NO_MEMORY;
    // Cleared before the exchange, so after any failure below the record holds no old data.
    std::memset(record, 0, sizeof *record);
    uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
    int rc = xmlHttpSendMessage(context, "GET", "/cgi-bin/discover", nullptr, nullptr, 0, reply.get(), &len);
    if (rc != XMLHTTP_OK) return rc;
    uint32_t value = 0;
    if (!TagValue(reply.get(), "RC", &value)) return XMLHTTP_MISSING_TAG;
    if (value != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: discovery refused, RC 0x%x\n", TRACE_FILE, __LINE__, value);
        // The exchange itself worked, so the result is OK; the empty record is what shows the
        // refusal.
        return XMLHTTP_OK;
    }
    struct Field {
        const char* start;
        const char* end;
        char* out;
    };
    const Field fields[] = {
        {"<ENDPOINTTYPE>", "</ENDPOINTTYPE>", record->endpointType},
        {"<ENDPOINTVER>", "</ENDPOINTVER>", record->endpointVersion},
        {"<PROTOCOLTYPE>", "</PROTOCOLTYPE>", record->protocolType},
        {"<PROTOCOLVER>", "</PROTOCOLVER>", record->protocolVersion},
    };
    for (const Field& f : fields) {
        // Each target array must hold the 64 bytes given here, since the extraction clears that
        // many.
        if (xmlHttpExtractXmlData(reply.get(), f.out, 64, f.start, f.end) != 0) {
            // All four fields or none: one missing tag empties those already filled.
            std::memset(record, 0, sizeof *record);
            return XMLHTTP_MISSING_TAG;
        }
    }
    return XMLHTTP_OK;
}

int xmlHttpLogin(XMLHTTP_CONTEXT* context, const char* user, const char* password)
{
    if (!context || !user || !password) return XMLHTTP_INVALID_ARGS;
    if (!context->ssl) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: login without a connection\n", TRACE_FILE, __LINE__);
        return XMLHTTP_LOGIN_NOT_CONNECTED;
    }
    auto reply = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
    auto doc = TryMakeBuffer(XMLHTTP_LOGIN_DOC_SIZE);
    auto name = TryMakeBuffer(XMLHTTP_LOGIN_DOC_SIZE);
    auto secret = TryMakeBuffer(XMLHTTP_LOGIN_DOC_SIZE);
    if (!reply || !doc || !name || !secret) return XMLHTTP_NO_MEMORY;
    // The document holds the password: it is wiped before the buffers go.
    struct Wipe {
        // Declared after the buffers, so its destructor runs before they are freed, on every
        // return below. explicit_bzero is used because a plain memset just before a free may be
        // optimised away.
        char* a;
        char* b;
        ~Wipe()
        {
            explicit_bzero(a, XMLHTTP_LOGIN_DOC_SIZE);
            explicit_bzero(b, XMLHTTP_LOGIN_DOC_SIZE);
        }
    } wipe{doc.get(), secret.get()};
    // User name and password are escaped, so a '<' or '&' in them cannot break the document. Any
    // part that does not fit ends the login before something is sent.
    if (xmlHttpConvertSpecialCharacters(user, name.get(), XMLHTTP_LOGIN_DOC_SIZE) != 0 ||
        xmlHttpConvertSpecialCharacters(password, secret.get(), XMLHTTP_LOGIN_DOC_SIZE) != 0 ||
        !StrFormatBounded(doc.get(), XMLHTTP_LOGIN_DOC_SIZE,
                          "<?xml version='1.0'?><LOGIN><REQ><USERNAME>%s</USERNAME><PASSWORD>%s</PASSWORD></REQ>"
                          "</LOGIN>",
                          name.get(), secret.get())) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: login document too long\n", TRACE_FILE, __LINE__);
        return XMLHTTP_INVALID_ARGS;
    }
    int rc = PostLogin(context, doc.get(), reply.get());
    if (rc != XMLHTTP_OK) return rc;

    // The code is kept as text too, because two refusals are recognised by their exact spelling.
    char rcText[64] = {};
    uint32_t value = 0;
    if (!TagValue(reply.get(), "RC", &value, rcText, sizeof rcText)) return XMLHTTP_MISSING_TAG;
    if (value != 0) {
        if (std::strcmp(rcText, "0x140004") == 0) return XMLHTTP_LOGIN_BAD_CREDENTIALS;
        if (std::strcmp(rcText, "0x140005") == 0) return XMLHTTP_LOGIN_BAD_PASSWORD;
        if (value == KIV_RC_LOGIN_REFUSED) return XMLHTTP_LOGIN_REFUSED;
        // Other codes are returned as they came, so a caller may get a value outside the XMLHTTP_
        // constants.
        return static_cast<int>(value);
    }
    if (xmlHttpExtractXmlData(reply.get(), context->sid, sizeof context->sid, "<SID>", "</SID>") != 0 ||
        context->sid[0] == '\0') {
        // An empty first character means "no session" to logout and upload. The extraction leaves
        // sid untouched on failure, so an ID from an earlier login has to be cleared here.
        std::memset(context->sid, 0, sizeof context->sid);
        return XMLHTTP_MISSING_TAG;
    }
    uint32_t state = 0;
    char stateText[64];
    // A reply without STATE needs no validation and completes the login, whereas a STATE that
    // cannot be read fails it.
    if (xmlHttpExtractXmlData(reply.get(), stateText, sizeof stateText, "<STATE>", "</STATE>") != 0) return XMLHTTP_OK;
    if (!ParseHex(stateText, &state)) return XMLHTTP_LOGIN_VALIDATION_FAILED;
    if (state < 2) return XMLHTTP_OK;
    // The session ID is already stored, as the polls send it. It stays when validation fails, so
    // xmlHttpLogout can still end the session.
    return PollLoginState(context, reply.get());
}

int xmlHttpLogout(XMLHTTP_CONTEXT* context)
{
    if (!context) return XMLHTTP_FAILURE;
    if (context->sid[0] == '\0') return XMLHTTP_NO_SESSION;
    // A connection lost on an earlier failure is opened again: the session
    // must not stay open on the Kiv.
    if (!context->ssl && context->host[0] && Reconnect(context, XMLHTTP_CONNECT_TIMEOUT_MS) != 0)
        return XMLHTTP_NO_CONNECTION;
    auto reply = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
    if (!reply) return XMLHTTP_NO_MEMORY;
    uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
    int rc = xmlHttpSendMessage(context, "GET", "/cgi-bin/logout", context->sid, nullptr, 0, reply.get(), &len);
    if (rc != XMLHTTP_OK) return rc;
    uint32_t value = 0;
    if (!TagValue(reply.get(), "RC", &value)) return XMLHTTP_MISSING_TAG;
    // The ID is dropped only when the logout was accepted; after a refusal it stays, so the call
    // can be repeated.
    if (value == 0) std::memset(context->sid, 0, sizeof context->sid);
    else TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: logout refused, RC 0x%x\n", TRACE_FILE, __LINE__, value);
    return XMLHTTP_OK;
}

int xmlHttpCommandFits(const char* command)
{
    char doc[XMLHTTP_EXEC_DOC_SIZE];
    // Builds the very document xmlHttpSendCommand would send and throws it away, so the two cannot
    // disagree about the limit.
    return BuildExecDocument(command, doc, sizeof doc) == 0 ? 1 : 0;
}

int xmlHttpSendCommand(XMLHTTP_CONTEXT* context, const char* command, char* out, uint32_t outSize, uint32_t* code)
{
    // The defaults are set before any check: whatever fails later, the caller finds code 1 and an
    // empty output instead of old values.
    if (code) *code = 1;
    if (out && outSize) std::memset(out, 0, outSize);
    if (!context) return XMLHTTP_FAILURE;
    NoteFailure(context, XMLHTTP_FAIL_NOT_SENT);
    // With the failure note above, this tells the caller that an early return sent nothing; once
    // requestSent is true, a failed command may have run.
    context->requestSent = false;
    if (!command || !out || outSize == 0 || !code) return XMLHTTP_FAILURE;
    char doc[XMLHTTP_EXEC_DOC_SIZE];
    if (BuildExecDocument(command, doc, sizeof doc) != 0) return XMLHTTP_FAILURE;
    auto reply = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
    if (!reply) return XMLHTTP_FAILURE;
    uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
    int rc = xmlHttpSendMessage(context, "POST", "/cgi-bin/exec", context->sid, doc,
                                static_cast<uint32_t>(std::strlen(doc)) + 1, reply.get(), &len);
    if (rc != XMLHTTP_OK) return rc;
    uint32_t value = 0;
    // A reply whose codes cannot be read is a failed exchange, never a
    // result: the command may or may not have run.
    if (!TagValue(reply.get(), "RC", &value)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: exec reply without RC\n", TRACE_FILE, __LINE__);
        NoteFailure(context, XMLHTTP_FAIL_UNREADABLE);
        return XMLHTTP_MISSING_TAG;
    }
    *code = value;
    // The exchange succeeded, so the refusal shows only in *code; callers have to look at it even
    // after XMLHTTP_OK.
    if (value == KIV_RC_LOGIN_REFUSED) return XMLHTTP_OK;
    uint32_t cmdrc = 0;
    char cmdrcText[64];
    // Without a CMDRC the RC itself is the result: 0 comes back as success, any other value as a
    // refusal with that code.
    if (xmlHttpExtractXmlData(reply.get(), cmdrcText, sizeof cmdrcText, "<CMDRC>", "</CMDRC>") != 0) {
        if (value != 0) NoteFailure(context, XMLHTTP_FAIL_REFUSED, value);
        return static_cast<int>(value);
    }
    if (!ParseHex(cmdrcText, &cmdrc)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: exec reply with an unreadable CMDRC\n", TRACE_FILE,
                        __LINE__);
        *code = 1;
        NoteFailure(context, XMLHTTP_FAIL_UNREADABLE);
        return XMLHTTP_MISSING_TAG;
    }
    // The command's own code wins when it is not 0: RC 0 with CMDRC 0x5 gives 5, RC 3 with CMDRC 0
    // stays 3.
    if (cmdrc != 0) *code = cmdrc;
    const char* start = std::strstr(reply.get(), "<CMDOUTPUT>");
    const char* end = start ? std::strstr(start, "</CMDOUTPUT>") : nullptr;
    // Without output the code becomes the return value. With output the function returns
    // XMLHTTP_OK even if *code is not 0, so that the text of a failed command reaches the caller.
    if (!start || !end) {
        if (*code != 0) NoteFailure(context, XMLHTTP_FAIL_REFUSED, *code);
        return static_cast<int>(*code);
    }
    auto text = TryMakeBuffer(XMLHTTP_RESPONSE_BUFFER_SIZE);
    if (!text) return XMLHTTP_FAILURE;
    if (xmlHttpExtractXmlData(reply.get(), text.get(), XMLHTTP_RESPONSE_BUFFER_SIZE, "<CMDOUTPUT>", "</CMDOUTPUT>") ==
        0) {
        // Undoes the XML escaping and cuts the text to outSize - 1 characters.
        xmlHttpCleanupSpecialCharacters(text.get(), out, outSize);
    }
    return XMLHTTP_OK;
}

// ---- file upload in pieces --------------------------------------------------

int xmlHttpPutFileReplyStatus(const char* reply, uint32_t length)
{
    if (!reply || length < 4) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: putfile reply of %u bytes holds no status\n", TRACE_FILE,
                        __LINE__, length);
        return XMLHTTP_UPLOAD_REFUSED;
    }
    // Read as unsigned, since a byte of 0x80 or more in a signed char would spread its sign over
    // the upper bits.
    const auto* b = reinterpret_cast<const unsigned char*>(reply);
    // Lowest byte first, whatever the host's byte order: 01 00 00 00 is 1, 00 01 00 00 is 256.
    uint32_t status = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    if (status == 0) return XMLHTTP_OK;
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: putfile piece refused, status %u\n", TRACE_FILE, __LINE__,
                    status);
    // Only status 1 is reported as a missing privilege; every other non-zero status is a plain
    // refusal.
    return status == 1 ? XMLHTTP_UPLOAD_NO_PRIVILEGE : XMLHTTP_UPLOAD_REFUSED;
}

// Sends the file as a row of POSTs, each a header and up to PUTFILE_PIECE_SIZE bytes, and waits
// for the status of one before sending the next. It needs a session ID and leaves fd open.
int xmlHttpPutFile(XMLHTTP_CONTEXT* context, int fd, const char* tag)
{
    if (!context || fd < 0 || !tag) {
        TRACE_ASSERT_FAILED();
        return XMLHTTP_FAILURE;
    }
    if (context->sid[0] == '\0') {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: upload without a session\n", TRACE_FILE, __LINE__);
        return XMLHTTP_NO_SESSION;
    }
    PUTFILE_CHUNK_HEADER header{};
    // A tag that does not fit fails the upload before the file is touched.
    if (!StrCopyBounded(header.tag, sizeof header.tag, tag)) return XMLHTTP_FAILURE;
    // Header, piece and request head together must stay within SSL_SOCKET_SEND_BUFFER_SIZE, or
    // SSLSocketWrite refuses them.
    auto piece = TryMakeBuffer(sizeof header + PUTFILE_PIECE_SIZE);
    auto reply = TryMakeBuffer(PUTFILE_REPLY_SIZE);
    if (!piece || !reply) return XMLHTTP_FAILURE;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // fclose closes the descriptor it was given, so a duplicate is used and the caller's fd stays
    // open. Both share one file offset: reading starts where fd stands and moves it.
    const int own = dup(fd);
    std::unique_ptr<std::FILE, Closer> file(own >= 0 ? fdopen(own, "rb") : nullptr);
    if (!file) {
        // fdopen takes the descriptor over only on success, so after a failure it must be closed
        // here.
        if (own >= 0) close(own);
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: cannot open the file to upload\n", TRACE_FILE, __LINE__);
        return XMLHTTP_FAILURE;
    }
    char* data = piece.get() + sizeof header;
    // One byte read ahead tells whether a piece ends the file.
    int ahead = std::fgetc(file.get());
    int status = XMLHTTP_FAILURE;   // an empty file sends nothing
    uint64_t total = 0;
    for (bool first = true; ahead != EOF; first = false) {
        std::memset(piece.get(), 0, sizeof header + PUTFILE_PIECE_SIZE);
        data[0] = static_cast<char>(ahead);
        // The byte read ahead is the first of this piece, so at most PUTFILE_PIECE_SIZE - 1 more
        // are read.
        size_t n = 1 + std::fread(data + 1, 1, PUTFILE_PIECE_SIZE - 1, file.get());
        // A short count alone does not tell the end of the file from a read error.
        if (std::ferror(file.get())) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: read error on the file to upload\n", TRACE_FILE,
                            __LINE__);
            return XMLHTTP_FAILURE;
        }
        ahead = std::fgetc(file.get());
        bool last = ahead == EOF;
        // A file that fits one piece is sent as ONLY. One of exactly two full pieces goes as FIRST
        // and LAST, with no empty piece after them, because the byte ahead already shows the end.
        header.sequence = first ? (last ? PUTFILE_SEQ_ONLY : PUTFILE_SEQ_FIRST)
                                : (last ? PUTFILE_SEQ_LAST : PUTFILE_SEQ_MIDDLE);
        const uint32_t len = static_cast<uint32_t>(n);
        // Lowest byte first, to match the status in the reply: a length of 0x1234 is stored as 34
        // 12 00 00.
        for (int i = 0; i < 4; ++i) header.length[i] = static_cast<uint8_t>(len >> (8 * i));
        std::memcpy(piece.get(), &header, sizeof header);
        std::memset(reply.get(), 0, PUTFILE_REPLY_SIZE);
        // Set in each round, since the send replaces it with the length of the reply.
        uint32_t replyLength = PUTFILE_REPLY_SIZE;
        status = xmlHttpSendMessage(context, "POST", "/cgi-bin/putfile", context->sid, piece.get(),
                                    static_cast<uint32_t>(sizeof header) + len, reply.get(), &replyLength);
        // The first failure ends the upload; pieces already accepted are not taken back.
        if (status != XMLHTTP_OK) return status;
        status = xmlHttpPutFileReplyStatus(reply.get(), replyLength);
        if (status != XMLHTTP_OK) return status;
        total += len;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %llu bytes uploaded\n", TRACE_FILE, __LINE__,
                        static_cast<unsigned long long>(total));
    }
    // The status of the last piece, or the initial failure when the file was empty.
    return status;
}
