// The remote path's reply readers, fed as the Kiv's HTTPS pages would send
// them. The TLS library is bound to a stand-in table here: the connection
// is a real loopback TCP connection to a listener of this process, and
// every SSL_read serves the next bytes of the input (the replies of a whole
// exchange, redirects and validation polls included), then reports the
// peer's close. Byte 0 picks the request (discovery, login, a command,
// logout) and how many bytes one SSL_read serves at most. Every reply ends
// in a status; what a request copies out ends within its buffer, and a
// command's output is never longer than the reply that carried it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "opensslconst.h"
#include "linux/sslsocket.h"
#include "strlib.h"
#include "xmlhttp.h"
#include "fuzz_support.h"

namespace {

struct Peer {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    size_t piece = 1;
    int lastRead = 0;
    int listener = -1;
    uint16_t port = 0;
    int connects = 0;
};
Peer g_peer;

// Any non-null pointer stands for the library's objects.
char g_object;
template <typename T>
T* Object()
{
    return reinterpret_cast<T*>(&g_object);
}

int One() { return 1; }
void Nothing() {}
ssl_ctx_st* CtxNew(const ssl_method_st*) { return Object<ssl_ctx_st>(); }
void CtxFree(ssl_ctx_st*) {}
int UseFile(ssl_ctx_st*, const char*) { return 1; }
void SetPasswd(ssl_ctx_st*, SslPasswordCallback) {}
int UseKey(ssl_ctx_st*, const char*, int) { return 1; }
int Verify(ssl_ctx_st*, const char*, const char*) { return 1; }
ssl_st* New(ssl_ctx_st*) { return Object<ssl_st>(); }
void Free(ssl_st*) {}
void SetBio(ssl_st*, bio_st*, bio_st*) {}
// The handshake: the listener's side of the connection is taken and closed
// at once, so that a poll on ours never waits.
int Connect(ssl_st*)
{
    ++g_peer.connects;
    const int fd = accept4(g_peer.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        close(fd);
    }
    return 1;
}
int Read(ssl_st*, void* buffer, int num)
{
    const size_t left = g_peer.size - g_peer.at;
    const size_t n = std::min({left, g_peer.piece, static_cast<size_t>(num)});
    std::memcpy(buffer, g_peer.data + g_peer.at, n);
    g_peer.at += n;
    g_peer.lastRead = static_cast<int>(n);
    return static_cast<int>(n);
}
int Write(ssl_st*, const void*, int num) { return (g_peer.lastRead = num); }
int Shutdown(ssl_st*) { return 1; }
int GetError(const ssl_st*, int ret) { return ret > 0 ? OSSL_SSL_ERROR_NONE : OSSL_SSL_ERROR_ZERO_RETURN; }
unsigned long ErrGet() { return 0; }
const ssl_method_st* Method() { return Object<ssl_method_st>(); }
bio_st* BioNew(int, int) { return Object<bio_st>(); }
void SetVerify(ssl_ctx_st*, int, SslVerifyCallback) {}
void SetDepth(ssl_ctx_st*, int) {}
int StoreError(x509_store_ctx_st*) { return 0; }
const char* ErrorString(long) { return "error"; }
const char* CertFile() { return "/dev/null"; }
const char* CertFileEnv() { return nullptr; }
long CtxCtrl(ssl_ctx_st*, int, long, void*) { return 1; }
long Ctrl(ssl_st*, int, long, void*) { return 1; }
X509_VERIFY_PARAM_st* Param(ssl_st*) { return Object<X509_VERIFY_PARAM_st>(); }
int SetHost(X509_VERIFY_PARAM_st*, const char*, size_t) { return 1; }
int SetIp(X509_VERIFY_PARAM_st*, const char*) { return 1; }
void SetFlags(X509_VERIFY_PARAM_st*, unsigned int) {}
int InitSsl(uint64_t, const void*) { return 1; }
uint32_t NoSleep(uint32_t) { return 0; }

void Bind()
{
    openSslInterface = OpenSslInterface{One, CtxNew, CtxFree, UseFile, SetPasswd, UseKey, Verify, New, Free,
                                        SetBio, Connect, Read, Write, Shutdown, GetError, ErrGet, Method, Method,
                                        BioNew, Nothing, SetVerify, SetDepth, StoreError, ErrorString, CertFile};
    openSslExtInterface = OpenSslExtInterface{CtxCtrl, Ctrl, Param, SetHost, SetIp, SetFlags, CertFileEnv, InitSsl};
    pSsl = &openSslInterface;
    sslCertificateConfig(0, 1);
    xmlHttpPollSleep = NoSleep;

    g_peer.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (g_peer.listener < 0 || bind(g_peer.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(g_peer.listener, 64) != 0 ||
        getsockname(g_peer.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
    }
    g_peer.port = ntohs(address.sin_port);
    // The progress dots of the login validation.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bound = (Bind(), true);
    (void)bound;
    if (size < 1) {
        return 0;
    }
    g_peer.data = data + 1;
    g_peer.size = size - 1;
    g_peer.at = 0;
    g_peer.piece = (data[0] & 0x08) ? 1 + (data[0] >> 4) * 97 : SIZE_MAX;
    g_peer.connects = 0;

    // The context as xmlHttpInit makes it, without binding the real library.
    XMLHTTP_CONTEXT connection;
    XMLHTTP_CONTEXT* context = &connection;
    Require(xmlHttpConnect(context, "127.0.0.1", g_peer.port, 1000) == XMLHTTP_OK);
    switch (data[0] & 0x07) {
    case 0: {
        XMLHTTP_DISCOVERY record;
        if (xmlHttpDiscover(context, &record) == XMLHTTP_OK) {
            Require(Terminated(record.endpointType, 64) && Terminated(record.endpointVersion, 64) &&
                    Terminated(record.protocolType, 64) && Terminated(record.protocolVersion, 64));
        }
        break;
    }
    case 1:
    case 2:
        xmlHttpLogin(context, "root", "secret");
        Require(Terminated(context->sid, sizeof context->sid));
        break;
    case 3:
    case 4:
    case 5: {
        char out[4096];
        uint32_t code = 0;
        const uint32_t outSize = (data[0] & 0x07) == 5 ? 16 : sizeof out;
        std::memset(out, 'x', sizeof out);
        StrCopyBounded(context->sid, "0123456789abcdef");
        xmlHttpSendCommand(context, "getsysinfo", out, outSize, &code);
        Require(Terminated(out, outSize));
        Require(std::strlen(out) <= g_peer.size);
        break;
    }
    default:
        StrCopyBounded(context->sid, "0123456789abcdef");
        xmlHttpLogout(context);
        break;
    }
    // Redirects and refresh pages reconnect, a bounded number of times.
    Require(g_peer.connects <= 2 * (XMLHTTP_MAX_REDIRECTS + 1) + 1);
    xmlHttpDisconnect(context);
    return 0;
}
