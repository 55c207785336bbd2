// The redirection channels: a plain TCP connection, or an SSL connection
// through an OpenSSL connect BIO.
#pragma once

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <atomic>

class CBasicSocket {};

class CSslSocket : public CBasicSocket {
public:
    CSslSocket();
    virtual ~CSslSocket();
    CSslSocket(const CSslSocket&) = delete;
    CSslSocket& operator=(const CSslSocket&) = delete;
    virtual int Accept(CSslSocket& peer, char* address, int* length);
    // Shuts the TLS session down (close_notify) and the connection with it.
    virtual void Close();

    int Create();
    // 1 when connected and the certificate passed, 0 otherwise.
    int Connect(const char* host, int port);
    // The length when all of it was written, -1 on failure.
    int Send(const void* data, int length, int flags);
    // Bytes read, 0 when the peer closed, -1 on an error.
    int Receive(void* buffer, int length, int flags);
    // Wakes a thread blocked in Receive, which then reports the channel
    // closed; safe from another thread. The TLS session stays intact, so
    // that Close can still end it properly, unless the thread is inside a
    // read or write of the connection (a Kiv that stopped reading): then the
    // connection is shut down, so that the stop never hangs.
    void Interrupt();

private:
    void Release();
    int state_ = 0;
    BIO* bio_ = nullptr;
    SSL* ssl_ = nullptr;
    SSL_CTX* ctx_ = nullptr;
    std::atomic<int> fd_{-1};
    int wake_[2] = {-1, -1};
    bool shut_ = false;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> busy_{false};   // a thread is in BIO_read or BIO_write
};

int SSL_InitializeClient(CSslSocket* sock, const char* host, int port);
void SSL_ShutDownClient(CSslSocket* sock, int socketValue);
// A connected TCP socket or -1; prints why on failure.
int InitializeClient(const char* host, int port, int unused);
void ShutDownClient(int sock);

// Connects a TCP socket without printing; sets send and receive time-outs
// when timeoutSeconds > 0. -1 on failure, with errno of the last attempt.
int ConnectTcp(const char* host, int port, int timeoutSeconds, bool quiet);
