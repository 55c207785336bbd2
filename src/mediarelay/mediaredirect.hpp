// The redirection objects of both media, the start-up after the web session
// and the stop menu.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "cmdline.hpp"
#include "redirprotocol.hpp"
#include "sslsocket.hpp"

struct MediumSpec;

class MediaRedirect {
public:
    MediaRedirect(int sslFlag, const char* mediaPath, const char* address, const char* token, int port, int imageFlag);
    MediaRedirect(const MediaRedirect&) = delete;
    MediaRedirect& operator=(const MediaRedirect&) = delete;
    virtual int StartRedirection() = 0;
    virtual int StopRedirection() = 0;

protected:
    // Joins the session thread, then closes the channel.
    ~MediaRedirect();
    // Connects the channel; false when it cannot be opened.
    bool ConnectChannel();
    // Ends the channel's blocking receive; the session thread does the rest.
    void WakeChannel();
    bool StartThread(void (*body)(REDIRECT_PARAMS*));
    // The shared steps of StartRedirection and StopRedirection.
    int Start(const MediumSpec& m, void (*body)(REDIRECT_PARAMS*), void (*releaseReader)());
    int Stop(const MediumSpec& m);

    const char* m_mediaPath;
    int m_sslFlag;
    int m_socket = 0;
    const char* m_address;
    int m_port;
    CSslSocket m_sslSocket;
    const char* m_token;
    int m_imageFlag;
    REDIRECT_PARAMS m_params;
    std::thread m_thread;
};

class FDRedirect final : public MediaRedirect {
public:
    using MediaRedirect::MediaRedirect;
    int StartRedirection() override;
    int StopRedirection() override;
};

class CDRedirect final : public MediaRedirect {
public:
    using MediaRedirect::MediaRedirect;
    int StartRedirection() override;
    int StopRedirection() override;
};

extern std::unique_ptr<CDRedirect> pCdRedir;
extern std::unique_ptr<FDRedirect> pFdRedir;
extern std::atomic<int> m_stopcd, m_stopfd;

// The eject watcher: stops an image medium the server ejected; ends the
// program (status 1) when that was the last medium.
void HandleEjectCommand();

// Creates and starts the sessions, runs the stop menu until no medium is
// left, joins every thread; the program's exit status.
int RunRedirections(const RelaySettings& s);
