// The client end of the local controller service's UNIX-domain socket.
#pragma once

#include <cstdint>

namespace libkiv {

constexpr const char* OSCOMMON_PIPE_DIR = "/var/run/kivsvc";

class OSCommonPipe {
public:
    explicit OSCommonPipe(int fd = -1) : fd_(fd) {}
    virtual ~OSCommonPipe();
    OSCommonPipe(const OSCommonPipe&) = delete;
    OSCommonPipe& operator=(const OSCommonPipe&) = delete;

    // Connects to OSCOMMON_PIPE_DIR "/." name: 0, -1 (no socket or no
    // connection), -3 (a name of 64 characters or more).
    virtual int Create(const char* name);
    virtual void Close();
    // length bytes within timeoutMs: length, -2 time-out, -1 error, 0 when the
    // peer closed before any byte, -3 bad arguments or a closed pipe.
    virtual int Read(char* buffer, unsigned length, unsigned timeoutMs);
    // length, -1 when a write fails, -3 bad arguments or a closed pipe.
    virtual int Write(const char* buffer, unsigned length);

    int GetFD() const { return fd_; }
    void SetUserContext(void* context) { userContext_ = context; }
    void* GetUserContext() const { return userContext_; }

private:
    int fd_;
    char name_[64] = {};
    void* userContext_ = nullptr;
};

}  // namespace libkiv
