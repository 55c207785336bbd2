// The FTP client of the TCP transport. The data connection is active: the
// client listens on the control connection's own local address, announces
// it with PORT and takes the one connection that comes from the server it
// is logged in to. Every wait has a bound; the password never reaches a
// trace.
#include "ftpclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "localfile.h"
#include "libkiv.h"
#include "oscommon.h"
#include "oslib.h"
#include "spcmptftp.h"
#include "strlib.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "LibkivFtp";
constexpr int kLingerSeconds = 60;

// The format must be a string literal, since it is joined to "%s: " at compile time. __VA_OPT__
// drops the comma when a call has no further arguments.
#define FTP_TRACE(step, format, ...) LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "%s: " format, step __VA_OPT__(, ) __VA_ARGS__)

// The end of the wait for the reply being read.
uint32_t g_replyStart = 0;
// True only while sockGetReply runs. ReadLine then counts from g_replyStart; called through
// sockReadln alone, it starts a deadline of its own.
bool g_replyTimed = false;

// Unsigned subtraction keeps the elapsed time right when the tick counter wraps: a start of
// 0xFFFFFFF0 and a current count of 0x10 give 32. With a limit of 60000 and 59000 spent, 1000 is
// left; a spent limit gives 0, never a negative number, which poll would take as an endless wait.
int Remaining(uint32_t start, int limitMs)
{
    uint32_t spent = OSCommonGetTickCount() - start;
    return spent >= static_cast<uint32_t>(limitMs) ? 0 : limitMs - static_cast<int>(spent);
}

// Waits for `events` on fd; false when the time ran out or poll failed.
bool WaitFor(int fd, short events, uint32_t start, int limitMs)
{
    for (;;) {
        int left = Remaining(start, limitMs);
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, left);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

// One deadline covers the whole buffer, however many partial sends it takes. MSG_DONTWAIT makes
// send return when the socket buffer is full, so the waiting happens in WaitFor, where it is
// bounded. MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error instead of a
// SIGPIPE that could end the process.
bool SendAll(int fd, const char* data, size_t length)
{
    uint32_t start = OSCommonGetTickCount();
    while (length) {
        if (!WaitFor(fd, POLLOUT, start, FTP_REPLY_TIMEOUT_MS)) return false;
        ssize_t n = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// "VERB arg\r\n"; a CR or LF in the argument would start another command.
bool SendCommand(int fd, const char* verb, const char* arg)
{
    if (arg && std::strpbrk(arg, "\r\n")) {
        errno = EINVAL;
        return false;
    }
    std::string line = std::string(verb) + (arg ? std::string(" ") + arg : std::string()) + "\r\n";
    bool ok = SendAll(fd, line.data(), line.size());
    // For PASS this string holds the password, so it is wiped before its memory is released.
    // explicit_bzero is used because a plain memset just before destruction may be optimised away.
    explicit_bzero(line.data(), line.size());
    return ok;
}

// Takes the descriptor by reference and leaves it at -1, so closing the same field again does
// nothing and cannot hit a number that has since been reused. For sockets only, because of the
// shutdown.
void Close(int& fd)
{
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
    fd = -1;
}

// Failure has two channels, the returned code and *status, and callers must check both. Without an
// interface it returns before touching out or *status. The last byte is forced to zero, so a value
// that fills the buffer is still a terminated string; size must be at least 1.
int ObjectGet(int kind, int object, char* out, int size, int* status)
{
    libkivInterface* lib = libkivGetInterface(LIBKIV_SIGNATURE);
    if (!lib) return LIBKIV_NOT_INITIALIZED;
    std::memset(out, 0, static_cast<size_t>(size));
    int rc = lib->spcmpObjectIdGet(kind, 16, object, 0, out, size, status);
    out[size - 1] = '\0';
    return rc;
}

// The data connection: the first connection from the control connection's
// peer within the wait; connections from anywhere else are closed.
int AcceptFromServer(FTP_CONTEXT* c, const char* step)
{
    sockaddr_in server{};
    socklen_t sl = sizeof server;
    if (getpeername(c->control, reinterpret_cast<sockaddr*>(&server), &sl) != 0) return -1;
    // Taken once, outside the loop, so that refused connections do not extend the wait.
    uint32_t start = OSCommonGetTickCount();
    for (;;) {
        if (!WaitFor(c->listener, POLLIN, start, FTP_ACCEPT_TIMEOUT_MS)) {
            FTP_TRACE(step, "no data connection, errno=%d", errno);
            return -1;
        }
        sockaddr_in peer{};
        socklen_t pl = sizeof peer;
        int fd = accept4(c->listener, reinterpret_cast<sockaddr*>(&peer), &pl, SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED means that a waiting connection went away before it was accepted; the
            // listener itself is still good, so the wait goes on.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
            FTP_TRACE(step, "accept() error, errno=%d", errno);
            return -1;
        }
        // Only the address has to match; the peer's port is not checked. The descriptor passes to
        // the caller, who must close it.
        if (peer.sin_family == AF_INET && peer.sin_addr.s_addr == server.sin_addr.s_addr) return fd;
        char from[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, from, sizeof from);
        FTP_TRACE(step, "data connection from %s refused", from);
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

// Reads one line with the reply's deadline.
int ReadLine(int fd, char* buffer, size_t size, const char* step)
{
    if (!buffer || size == 0) return 0;
    uint32_t start = g_replyTimed ? g_replyStart : OSCommonGetTickCount();
    size_t n = 0;
    bool overflow = false;
    for (;;) {
        if (!WaitFor(fd, POLLIN, start, FTP_REPLY_TIMEOUT_MS)) break;
        char ch = 0;
        // Reading a single byte at a time keeps anything after the newline in the socket. No
        // buffer survives between calls, so bytes read beyond this line would be lost to the next
        // one.
        ssize_t r = recv(fd, &ch, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (ch == '\n') {
            buffer[n] = '\0';
            if (overflow) {
                FTP_TRACE(step, "buffer overflow");
                return 0;
            }
            return 1;
        }
        // One byte stays reserved for the terminator: a size of 4 keeps three characters. A longer
        // line is still read up to its newline, so that the next call starts at a line boundary,
        // but it is answered with 0.
        if (n + 1 < size) buffer[n++] = ch;
        else overflow = true;   // the rest of the line is received and dropped
    }
    buffer[n] = '\0';
    return 0;
}

bool StartsWithNumber(const char* line, int* code)
{
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) return false;
    long v = 0;
    // The bound on v stops the loop before the number can overflow: "1234567" ends as 123456,
    // which matches no expected code.
    for (const char* p = line; std::isdigit(static_cast<unsigned char>(*p)) && v < 100000; ++p) v = v * 10 + (*p - '0');
    *code = static_cast<int>(v);
    return true;
}

// Returns 0 on a match and 1 otherwise, so nonzero means failure, unlike the bool helpers above.
int Expect(int fd, int want, const char* step)
{
    int got = sockGetReply(fd, nullptr, 0);
    if (got != want) {
        FTP_TRACE(step, "error -- expected %d, got %d", want, got);
        return 1;
    }
    return 0;
}

}  // namespace

int sockReadln(int socket, char* buffer, size_t size) { return ReadLine(socket, buffer, size, "sockReadln"); }

int sockGetReply(int socket, char* text, size_t size)
{
    // A caller that passes a text buffer together with size 0 must therefore provide
    // FTP_REPLY_SIZE bytes.
    if (size == 0) size = FTP_REPLY_SIZE;
    std::string line(FTP_REPLY_SIZE, '\0');
    // One deadline for the whole reply, however many lines it has.
    g_replyStart = OSCommonGetTickCount();
    g_replyTimed = true;
    // Clears the flag on each way out of the function, so that a later sockReadln does not inherit
    // an old deadline.
    struct Untimed {
        ~Untimed() { g_replyTimed = false; }
    } untimed;
    auto give = [&](int code) {
        if (text) StrCopyBounded(text, size, line.c_str());
        return code;
    };
    for (;;) {
        if (!ReadLine(socket, line.data(), line.size(), "sockReadln")) {
            // A line cut off by a timeout or a closed connection is not handed out; the caller
            // gets an empty text with the 421.
            line[0] = '\0';
            return give(421);
        }
        int code = 0;
        if (!StartsWithNumber(line.c_str(), &code)) return give(500);
        if (std::strlen(line.c_str()) >= 4 && line[3] == '-') {
            char end[8];
            // The last line of a multi-line reply repeats the code followed by a space. After
            // "220-Welcome" the text looked for is "220 ", so "220-more" and free text are skipped
            // and "220 Ready" ends the reply. The code returned is the one parsed from the first
            // line.
            StrFormatBounded(end, sizeof end, "%.3s ", line.c_str());
            for (;;) {
                if (!ReadLine(socket, line.data(), line.size(), "sockReadln")) {
                    line[0] = '\0';
                    return give(421);
                }
                if (std::strncmp(line.c_str(), end, 4) == 0) break;
            }
        }
        // A line whose number is 0 is passed over, and the next one is read under the same
        // deadline.
        if (code != 0) return give(code);
    }
}

int ftpServerFromBase(char* address, size_t size)
{
    if (!address) return -1;
    char* dot = std::strrchr(address, '.');
    if (!dot) return 1;
    const char* digits = dot + 1;
    size_t n = std::strlen(digits);
    // At most three digits are accepted, which also keeps atoi well within range.
    if (n == 0 || n > 3 || std::strspn(digits, "0123456789") != n) return -1;
    int last = std::atoi(digits);
    // The upper bound of 253 makes 254 the highest result, so next needs no more than three digits
    // and a terminator.
    if (last < 1 || last > 253) return -1;
    char next[4];
    StrFormatBounded(next, sizeof next, "%d", last + 1);
    // The new number can be longer than the old one, as when 99 becomes 100. With 12 characters
    // before it, 100 needs 12 + 3 + 1 = 16 bytes and just fits serverAddress.
    if (static_cast<size_t>(digits - address) + std::strlen(next) + 1 > size) return -1;
    StrCopyBounded(dot + 1, size - static_cast<size_t>(digits - address), next);
    return 0;
}

int ftpPrep(int kind, const char* localPath, FTP_CONTEXT* c)
{
    constexpr const char* step = "ftpPrep";
    // Only the low byte of kind is compared, while the full value goes on to ObjectGet.
    if ((kind & 0xFF) != 3) {
        FTP_TRACE(step, "VRLtype=%d is not supported", kind);
        return -1;
    }
    std::memset(c, 0, sizeof *c);
    // Zero is a valid descriptor, so the memset alone would make ftpCleanup close descriptor 0
    // after an early failure. The old values are overwritten without being closed: the context
    // must not own open descriptors when it comes in here.
    c->localFile = c->control = c->listener = c->data = -1;
    if (localPath) {
        // Only a regular file is sent (a FIFO or device is refused at once).
        c->localFile = OSOpenUserFile(localPath);
        if (c->localFile < 0) {
            FTP_TRACE(step, "bad input file");
            return -1;
        }
    }
    int status = 0;
    int rc = ObjectGet(kind, 6, c->user, sizeof c->user, &status);
    if (rc != 0 || status != 0) {
        FTP_TRACE(step, "get FTP userID failed, rc=%d", rc ? rc : status);
        return rc ? rc : status;
    }
    // Object 7 is read only to see that the request succeeds; its value is overwritten by object
    // 8, which goes into the same buffer.
    rc = ObjectGet(kind, 7, c->password, sizeof c->password, &status);
    if (rc != 0 || status != 0) {
        FTP_TRACE(step, "get FTP password type failed, rc=%d", rc ? rc : status);
        return rc ? rc : status;
    }
    rc = ObjectGet(kind, 8, c->password, sizeof c->password, &status);
    if (rc != 0 || status != 0) {
        FTP_TRACE(step, "get FTP password failed, rc=%d", rc ? rc : status);
        return rc ? rc : status;
    }
    rc = ObjectGet(kind, 2, c->serverAddress, sizeof c->serverAddress, &status);
    if (rc != 0 || status != 0) {
        FTP_TRACE(step, "no configured IP address");
        return rc ? rc : status;
    }
    // The account's texts go on command lines of their own.
    if (std::strpbrk(c->user, "\r\n") || std::strpbrk(c->password, "\r\n")) {
        FTP_TRACE(step, "bad FTP account settings");
        return -1;
    }
    switch (ftpServerFromBase(c->serverAddress, sizeof c->serverAddress)) {
        case 0: return 0;
        // An address without a dot passes unchanged here, but inet_pton in ftpLogin refuses it,
        // since it takes only the dotted-decimal form.
        case 1: FTP_TRACE(step, "no configured IP address"); return 0;
        default: FTP_TRACE(step, "bad configured IP address (%s)", c->serverAddress); return -1;
    }
}

// Needs a context filled by ftpPrep. Failures come back as an errno value, 1 or -1, so callers
// should test only for nonzero. The control socket stays in the context on failure, for ftpCleanup
// to close.
int ftpLogin(FTP_CONTEXT* c)
{
    constexpr const char* step = "ftpLogin";
    c->control = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c->control < 0) return errno;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(FTP_PORT);
    if (inet_pton(AF_INET, c->serverAddress, &server.sin_addr) != 1) return 1;
    int flags = fcntl(c->control, F_GETFL);
    // A blocking connect could wait far longer than FTP_CONNECT_TIMEOUT_MS. In non-blocking mode
    // it returns with EINPROGRESS and WaitFor bounds the wait; the original flags are put back
    // afterwards.
    if (flags < 0 || fcntl(c->control, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
    if (connect(c->control, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        if (errno != EINPROGRESS) return -1;
        if (!WaitFor(c->control, POLLOUT, OSCommonGetTickCount(), FTP_CONNECT_TIMEOUT_MS)) return -1;
        // Writability only tells that the attempt has ended; SO_ERROR tells whether it succeeded.
        int pending = 0;
        socklen_t pl = sizeof pending;
        if (getsockopt(c->control, SOL_SOCKET, SO_ERROR, &pending, &pl) != 0 || pending != 0) return -1;
    }
    if (fcntl(c->control, F_SETFL, flags) != 0) return -1;
    if (Expect(c->control, 220, step) != 0) return 1;
    if (!SendCommand(c->control, "USER", c->user)) {
        FTP_TRACE(step, "send(USER) failed");
        return 1;
    }
    if (Expect(c->control, 331, step) != 0) return 1;
    if (!SendCommand(c->control, "PASS", c->password)) {
        FTP_TRACE(step, "send(PASS) failed");
        return 1;
    }
    return Expect(c->control, 230, step) != 0 ? 1 : 0;
}

// Returns the listening socket, not the data connection itself, and the caller owns it. It needs a
// logged-in control connection and must run before STOR or RETR, because the server connects to
// the port announced here.
int ftpOpenDataConn(FTP_CONTEXT* c)
{
    constexpr const char* step = "ftpOpenDataConn";
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FTP_TRACE(step, "socket() returned %d, errno=%d", fd, errno);
        return -1;
    }
    auto fail = [&fd] {
        Close(fd);
        return -1;
    };
    // Listening on the control connection's own address only.
    sockaddr_in local{};
    socklen_t ll = sizeof local;
    if (getsockname(c->control, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || local.sin_family != AF_INET) {
        FTP_TRACE(step, "getsockname() error, errno=%d", errno);
        return fail();
    }
    // Port 0 lets the system choose a free port at bind; the second getsockname below reads which
    // one it was.
    local.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        FTP_TRACE(step, "bind() error, errno=%d", errno);
        return fail();
    }
    if (listen(fd, 1) != 0) {
        FTP_TRACE(step, "listen() error, errno=%d", errno);
        return fail();
    }
    ll = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) {
        FTP_TRACE(step, "getsockname() error, errno=%d", errno);
        return fail();
    }
    // s_addr is in network byte order, so its bytes in memory are already the four address parts
    // in the order PORT wants.
    const auto* a = reinterpret_cast<const uint8_t*>(&local.sin_addr.s_addr);
    unsigned port = ntohs(local.sin_port);
    char arg[32];
    // The port travels as high and low byte: 50000 becomes 195,80, as 195 * 256 + 80 = 50000. The
    // longest argument has 23 characters, which leaves room in arg.
    StrFormatBounded(arg, sizeof arg, "%u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], port >> 8, port & 0xFF);
    if (!SendCommand(c->control, "PORT", arg)) {
        FTP_TRACE(step, "send() returned errno = %d", errno);
        return fail();
    }
    int reply = sockGetReply(c->control, nullptr, 0);
    if (reply < 200 || reply > 299) {
        FTP_TRACE(step, "sockGetReply() returned value = %d", reply);
        return fail();
    }
    return fd;
}

int ftpLogoff(FTP_CONTEXT* c)
{
    constexpr const char* step = "ftpLogoff";
    if (!SendCommand(c->control, "QUIT", nullptr)) {
        FTP_TRACE(step, "send() error");
        return 1;
    }
    return Expect(c->control, 221, step);
}

void ftpCleanup(FTP_CONTEXT* c)
{
    // The closes below may change errno, so the value that led here is saved for the trace.
    int saved = errno;
    Close(c->control);
    Close(c->listener);
    Close(c->data);
    if (c->localFile >= 0) close(c->localFile);
    c->localFile = -1;
    explicit_bzero(c->password, sizeof c->password);
    if (saved) FTP_TRACE("ftpCleanup", "errno=%d", saved);
}

namespace {

struct Context {
    FTP_CONTEXT c{};
    // Sets the descriptors to -1 before ftpPrep runs, since ftpPrep can return on an unsupported
    // kind before it sets them, and the destructor cleans up in that case too.
    Context() { c.localFile = c.control = c.listener = c.data = -1; }
    ~Context() { ftpCleanup(&c); }
};

// Prepares, logs in and opens the listener; false on any failure.
bool Open(Context& ctx, int kind, const char* localPath)
{
    // Nothing is closed here on failure; what was opened stays in ctx until its destructor runs.
    if (ftpPrep(kind, localPath, &ctx.c) != 0) return false;
    if (ftpLogin(&ctx.c) != 0) return false;
    ctx.c.listener = ftpOpenDataConn(&ctx.c);
    return ctx.c.listener >= 0;
}

// Accepts the data connection and shuts the listener down.
bool Accept(Context& ctx, const char* step)
{
    ctx.c.data = AcceptFromServer(&ctx.c, step);
    // One transfer uses one data connection, so the listener goes whether or not the accept
    // succeeded. Close sets the field to -1, and the later cleanup skips it.
    Close(ctx.c.listener);
    return ctx.c.data >= 0;
}

}  // namespace

int tambOsTcpPutFile(int kind, const char*, const char*, const char*, const char* localPath, const char* remoteName)
{
    constexpr const char* step = "tambOsTcpPutFile";
    if (!localPath || !remoteName) return LIBKIV_FTP_PUT_FAILED;
    // Cleared so that ftpCleanup does not trace an error left over from before this call.
    errno = 0;
    Context ctx;
    if (!Open(ctx, kind, localPath)) return LIBKIV_FTP_PUT_FAILED;
    if (!SendCommand(ctx.c.control, "STOR", remoteName)) return LIBKIV_FTP_PUT_FAILED;
    if (int reply = sockGetReply(ctx.c.control, nullptr, 0); reply != 150) {
        FTP_TRACE(step, "sockGetReply() error=%d", reply);
        return LIBKIV_FTP_PUT_FAILED;
    }
    if (!Accept(ctx, step)) return LIBKIV_FTP_PUT_FAILED;
    // Makes closing the data socket wait up to kLingerSeconds for unsent data. It has to be set
    // before the Close after the loop.
    linger l{1, kLingerSeconds};
    setsockopt(ctx.c.data, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    bool copied = true;
    char piece[FTP_PIECE];
    for (;;) {
        ssize_t n = read(ctx.c.localFile, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0) {
            FTP_TRACE(step, "read() error, errno=%d", errno);
            copied = false;
            break;
        }
        if (!SendAll(ctx.c.data, piece, static_cast<size_t>(n))) {
            FTP_TRACE(step, "send() error, errno=%d", errno);
            copied = false;
            break;
        }
    }
    // The end of the data connection is what marks the end of the file for the server. It must
    // come before the wait for 226, or both sides would wait for each other.
    Close(ctx.c.data);
    close(ctx.c.localFile);
    ctx.c.localFile = -1;
    int reply = sockGetReply(ctx.c.control, nullptr, 0);
    // A copy that ended early is a failure whatever the server says.
    if (reply != 226 || !copied) {
        FTP_TRACE(step, "sockGetReply() error=%d", reply);
        return LIBKIV_FTP_PUT_FAILED;
    }
    // The result is ignored: the server has already confirmed the transfer with 226, and a failed
    // QUIT does not undo it.
    ftpLogoff(&ctx.c);
    return 0;
}

int tambOsTcpGetFile(int kind, const char*, const char*, const char*, const char* localPath, const char* remoteName)
{
    constexpr const char* step = "tambOsTcpGetFile";
    if (!localPath || !remoteName) return LIBKIV_FTP_GET_FAILED;
    errno = 0;
    Context ctx;
    // The steps of Open are spelled out here so that the local file can be opened between ftpPrep
    // and ftpLogin: a local path that cannot be written fails before any connection is made.
    if (ftpPrep(kind, nullptr, &ctx.c) != 0) return LIBKIV_FTP_GET_FAILED;
    LegacyLocalFile file;
    if (!file.Open(localPath)) {
        FTP_TRACE(step, "open() error, errno=%d", errno);
        return LIBKIV_FTP_GET_FAILED;
    }
    if (ftpLogin(&ctx.c) != 0) return LIBKIV_FTP_GET_FAILED;
    ctx.c.listener = ftpOpenDataConn(&ctx.c);
    if (ctx.c.listener < 0) return LIBKIV_FTP_GET_FAILED;
    if (!SendCommand(ctx.c.control, "RETR", remoteName)) return LIBKIV_FTP_GET_FAILED;
    if (int reply = sockGetReply(ctx.c.control, nullptr, 0); reply != 150) {
        FTP_TRACE(step, "sockGetReply() error=%d", reply);
        return LIBKIV_FTP_GET_FAILED;
    }
    if (!Accept(ctx, step)) return LIBKIV_FTP_GET_FAILED;
    bool copied = true;
    char piece[FTP_PIECE];
    for (uint32_t start = OSCommonGetTickCount();; start = OSCommonGetTickCount()) {
        if (!WaitFor(ctx.c.data, POLLIN, start, FTP_REPLY_TIMEOUT_MS)) {
            FTP_TRACE(step, "recv() error, errno=%d", errno);
            copied = false;
            break;
        }
        ssize_t n = recv(ctx.c.data, piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR) continue;
        // A closed data connection ends the file, but it looks the same when the server broke off
        // early; the 226 checked below tells the two apart.
        if (n == 0) break;
        if (n < 0) {
            FTP_TRACE(step, "recv() error, errno=%d", errno);
            copied = false;
            break;
        }
        if (!file.Write(piece, static_cast<size_t>(n))) {
            FTP_TRACE(step, "write() error, errno=%d", errno);
            copied = false;
            break;
        }
    }
    Close(ctx.c.data);
    int reply = sockGetReply(ctx.c.control, nullptr, 0);
    if (reply != 226 || !copied) {
        FTP_TRACE(step, "sockGetReply() error=%d", reply);
        return LIBKIV_FTP_GET_FAILED;
    }
    // Reached only when the data was read to its end, each write succeeded and the server answered
    // 226.
    if (!file.Commit()) {
        FTP_TRACE(step, "write() error, errno=%d", errno);
        return LIBKIV_FTP_GET_FAILED;
    }
    ftpLogoff(&ctx.c);
    return 0;
}

// SPCMP over TCP hands its file transfers to FTP.
int spcmpTcpGetFile(int kind, const char* localPath, const char* remoteName)
{
    // The null arguments fall on parameters that tambOsTcpGetFile leaves unnamed and so cannot
    // read.
    return tambOsTcpGetFile(kind, nullptr, nullptr, nullptr, localPath, remoteName);
}

int spcmpTcpPutFile(int kind, const char* localPath, const char* remoteName)
{
    return tambOsTcpPutFile(kind, nullptr, nullptr, nullptr, localPath, remoteName);
}

}  // namespace libkiv
