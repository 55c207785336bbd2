#include "sslsocket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "certcheck.hpp"
#include "cmdline.hpp"

CSslSocket::CSslSocket() {
    // OpenSSL 3 loads its error strings and algorithms by itself; this keeps
    // the initialisation on the thread that builds the object.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

CSslSocket::~CSslSocket() {
    Release();
    for (int& fd : wake_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void CSslSocket::Release() {
    if (bio_) BIO_free_all(bio_);
    if (ctx_) SSL_CTX_free(ctx_);
    bio_ = nullptr;
    ssl_ = nullptr;
    ctx_ = nullptr;
    fd_ = -1;
}

int CSslSocket::Accept(CSslSocket&, char*, int*) { return 1; }

void CSslSocket::Close() {
    if (!ssl_ || shut_) return;
    shut_ = true;
    int fd = fd_.load();
    // close_notify only when it can leave: a Kiv that reads nothing must not
    // hold the stop (bounded wait).
    if (fd < 0) return;
    pollfd p{fd, POLLOUT, 0};
    int n;
    do { n = poll(&p, 1, 1000); } while (n < 0 && errno == EINTR);
    if (n > 0 && (p.revents & POLLOUT)) SSL_shutdown(ssl_);
    shutdown(fd, SHUT_RDWR);
}

void CSslSocket::Interrupt() {
    // Paired with the checks in Send and Receive: either the session thread
    // sees the flag before it blocks, or this sees it busy and shuts down.
    interrupted_ = true;
    char b = 1;
    if (wake_[1] >= 0) {
        ssize_t w = write(wake_[1], &b, 1);
        (void)w;
    }
    int fd = fd_.load();
    if (busy_ && fd >= 0) shutdown(fd, SHUT_RDWR);
}

int CSslSocket::Create() {
    Release();
    shut_ = false;
    interrupted_ = false;
    if (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ && certcheck::ConfigureContext(ctx_)) bio_ = BIO_new_ssl_connect(ctx_);
    // Replies leave at once (no waiting for the acknowledgement of the
    // previous segment), and records are read whole, not header then body.
    if (bio_) BIO_set_conn_mode(bio_, BIO_SOCK_NODELAY);
    if (bio_) BIO_get_ssl(bio_, &ssl_);
    if (ssl_) {
        SSL_set_mode(ssl_, SSL_MODE_AUTO_RETRY);
        SSL_set_read_ahead(ssl_, 1);
    }
    state_ = 1;
    return 1;
}

int CSslSocket::Connect(const char* host, int port) {
    char peer[80];
    bool v6 = IsValidIPv6(host);
    int n = std::snprintf(peer, sizeof peer, v6 ? "[%s]:%d" : "%s:%d", host, port);
    bool ok = ssl_ && n > 0 && size_t(n) < sizeof peer && certcheck::ExpectPeer(ssl_, host) &&
              BIO_set_conn_hostname(bio_, peer) == 1;
    if (ok && v6) BIO_set_conn_ip_family(bio_, BIO_FAMILY_IPV6);
    ok = ok && BIO_do_connect(bio_) > 0 && certcheck::Judge(ssl_) != certcheck::Verdict::Failed;
    if (!ok) {
        std::printf("Error Connecting to the ssl socket \n");
        std::fflush(stdout);
        Release();
        return 0;
    }
    int fd = -1;
    BIO_get_fd(bio_, &fd);
    // Room for a whole reply (256 KiB of data and its records), as on the
    // plain channel.
    int room = 1 << 20;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    fd_ = fd;
    return 1;
}

int CSslSocket::Send(const void* data, int length, int) {
    if (!bio_ || length < 0) return -1;
    busy_ = true;
    int done = 0;
    while (done < length && !interrupted_) {
        int n = BIO_write(bio_, static_cast<const char*>(data) + done, length - done);
        if (n <= 0) break;
        done += n;
    }
    busy_ = false;
    return done == length ? length : -1;
}

int CSslSocket::Receive(void* buffer, int length, int) {
    if (!bio_) return -1;
    // Read ahead, whole records may wait in the SSL object's buffer even
    // when none of them is decrypted yet: only then is the socket polled.
    while (ssl_ && !SSL_has_pending(ssl_)) {
        pollfd fds[2] = {{fd_.load(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int n = poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && (fds[1].revents & POLLIN)) return 0;   // stopped: taken as closed
        break;
    }
    busy_ = true;
    if (interrupted_) {
        busy_ = false;
        return 0;
    }
    int n = BIO_read(bio_, buffer, length);
    busy_ = false;
    if (n > 0) return n;
    return (ssl_ && SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN) ? 0 : -1;
}

int SSL_InitializeClient(CSslSocket* sock, const char* host, int port) {
    sock->Create();
    if (sock->Connect(host, port) == 1) return 1;
    std::printf("Unable to create SSL socket for media redirection\n ");
    std::fflush(stdout);
    return -1;
}

void SSL_ShutDownClient(CSslSocket* sock, int) { sock->Close(); }

int ConnectTcp(const char* host, int port, int timeoutSeconds, bool quiet) {
    char service[16];
    std::snprintf(service, sizeof service, "%u", unsigned(port) & 0xFFFF);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host, service, &hints, &list);
    if (rc != 0) {
        if (!quiet) std::printf("Couldn't resolve server name %s: %s\n", host, gai_strerror(rc));
        return -1;
    }
    if (!list) {
        if (!quiet) std::printf("No addresses to bind to.\n");
        return -1;
    }
    int fd = -1, err = 0;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            err = errno;
            if (!quiet) std::printf("Server socket failure %d\n", err);
            continue;
        }
        if (timeoutSeconds > 0) {
            timeval tv{timeoutSeconds, 0};
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
        int c;
        do { c = connect(s, a->ai_addr, a->ai_addrlen); } while (c != 0 && errno == EINTR);
        if (c == 0) {
            // One request at a time, answered at once: no waiting for more data to send.
            int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Room for a whole reply (256 KiB of data), so that it leaves in one go.
            int room = 1 << 20;
            setsockopt(s, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
            fd = s;
            break;
        }
        err = errno;
        if (!quiet) std::printf("Client connect failure %d\n", err);
        close(s);
    }
    freeaddrinfo(list);
    if (!quiet) std::fflush(stdout);
    if (fd < 0) errno = err;
    return fd;
}

int InitializeClient(const char* host, int port, int) { return ConnectTcp(host, port, 0, false); }

void ShutDownClient(int sock) {
    if (sock > 0) close(sock);
}
