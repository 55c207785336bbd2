#include "mediaredirect.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "console.hpp"

std::unique_ptr<CDRedirect> pCdRedir;
std::unique_ptr<FDRedirect> pFdRedir;
std::atomic<int> m_stopcd{0}, m_stopfd{0};

namespace {

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

bool CopyText(char* to, size_t size, const char* from) {
    size_t n = from ? std::strlen(from) : 0;
    if (n >= size) return false;
    std::memcpy(to, from, n);
    to[n] = '\0';
    return true;
}

}  // namespace

MediaRedirect::MediaRedirect(int sslFlag, const char* mediaPath, const char* address, const char* token, int port,
                             int imageFlag)
    : m_mediaPath(mediaPath), m_sslFlag(sslFlag), m_address(address), m_port(port), m_token(token),
      m_imageFlag(imageFlag) {}

MediaRedirect::~MediaRedirect() {
    WakeChannel();
    if (m_thread.joinable()) m_thread.join();
    if (m_sslFlag) SSL_ShutDownClient(&m_sslSocket, m_socket);
    else if (m_socket > 0) ShutDownClient(m_socket);
    m_socket = 0;
}

bool MediaRedirect::ConnectChannel() {
    if (m_sslFlag) {
        m_socket = SSL_InitializeClient(&m_sslSocket, m_address, m_port) == 1 ? 1 : 0;
    } else {
        int fd = InitializeClient(m_address, m_port, 0);
        m_socket = fd < 0 ? 0 : fd;
    }
    return m_socket > 0;
}

void MediaRedirect::WakeChannel() {
    if (m_socket <= 0) return;
    if (m_sslFlag) m_sslSocket.Interrupt();
    else shutdown(m_socket, SHUT_RDWR);
}

bool MediaRedirect::StartThread(void (*body)(REDIRECT_PARAMS*)) {
    m_params.socket = &m_socket;
    m_params.sslSocket = &m_sslSocket;
    m_params.sslFlag = m_sslFlag;
    if (!CopyText(m_params.path, sizeof m_params.path, m_mediaPath) ||
        !CopyText(m_params.token, sizeof m_params.token, m_token)) {
        Say("Error creating thread");
        return false;
    }
    try {
        m_thread = std::thread(body, &m_params);
    } catch (const std::system_error&) {
        Say("Error creating thread");
        return false;
    }
    return true;
}

int FDRedirect::StartRedirection() {
    floppyimage = 0;
    if (gFloppyReader) { gFloppyReader->CloseDevice(); gFloppyReader.reset(); }
    if (m_imageFlag) {
        std::printf("Redirecting Image... %s \n", m_mediaPath);
        gFloppyReader = NewFloppyImgFileReader();
        floppyimage = 1;
    } else {
        std::printf("Redirecting Floppy/USB drive.. %s \n", m_mediaPath);
        gFloppyReader = NewLinuxFloppyReader();
    }
    std::fflush(stdout);
    if (!ConnectChannel()) {
        floppykiller = 1;
        fdSessionFailed = 1;
        Say("Floppy Redirection:Unable to connect to Floppy Server");
        gFloppyReader.reset();
        return 1;
    }
    fdSessionPhase = kPhaseAuthenticating;
    if (!StartThread(FloppyRedir)) fdSessionPhase = kPhaseEnded;
    return 0;
}

int FDRedirect::StopRedirection() {
    Say("Stop Floppy/USB Redirection received ");
    floppykiller = 1;
    floppyimage = 0;
    WakeChannel();
    return 0;
}

int CDRedirect::StartRedirection() {
    cdromimage = 0;
    if (gCDROMReader) { gCDROMReader->CloseDevice(); gCDROMReader.reset(); }
    if (m_imageFlag) {
        std::printf("Redirecting Image... %s \n", m_mediaPath);
        gCDROMReader = NewCDROMImgFileReader();
        cdromimage = 1;
    } else {
        std::printf("Redirecting CD/DVD Drive.. %s \n", m_mediaPath);
        gCDROMReader = NewLinuxMediaReader();
    }
    std::fflush(stdout);
    if (!ConnectChannel()) {
        cdromkiller = 1;
        cdSessionFailed = 1;
        Say("CDROM Redirection:Unable to connect to CDROM Server");
        gCDROMReader.reset();
        return 1;
    }
    cdSessionPhase = kPhaseAuthenticating;
    if (!StartThread(CDRedir)) cdSessionPhase = kPhaseEnded;
    return 0;
}

int CDRedirect::StopRedirection() {
    Say("Stop CD/DVD Redirection received... ");
    cdromkiller = 1;
    cdromimage = 0;
    WakeChannel();
    return 0;
}

namespace {

// Waits up to 3 seconds for the sessions to authenticate and report.
void WaitForSessions() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        if (cdSessionPhase != kPhaseAuthenticating && fdSessionPhase != kPhaseAuthenticating) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PrintStopMenu(const char* floppyEntry) {
    std::printf("\nEnter the Media to be stopped from redirecting... \n");
    if (floppykiller) std::printf("Floppy/USB is not redirected at this time ..\n");
    if (cdromkiller) std::printf("CD/DVD is not redirected at this time ..\n");
    int next = 1;
    if (!floppykiller) {
        m_stopfd = 1;
        std::printf(floppyEntry, 1);
        next = 2;
    }
    if (!cdromkiller) {
        m_stopcd = next;
        std::printf("%d.Cdrom/DVD  \n", next);
    }
    std::fflush(stdout);
}

void StopAll() {
    if (pFdRedir && !floppykiller) pFdRedir->StopRedirection();
    if (pCdRedir && !cdromkiller) pCdRedir->StopRedirection();
}

}  // namespace

int RunRedirections(const RelaySettings& s) {
    bool requested = s.m_redirectCd || s.m_redirectFloppy;
    if (s.m_redirectCd) {
        pCdRedir = std::make_unique<CDRedirect>(s.sslFlag, s.CdImgIso.c_str(), s.m_ipaddr.c_str(),
                                                s.m_session_token.c_str(), s.m_CDPortNum, s.IsCDImg);
        pCdRedir->StartRedirection();
    } else {
        cdromkiller = 1;
    }
    if (s.m_redirectFloppy) {
        pFdRedir = std::make_unique<FDRedirect>(s.sslFlag, s.FdImgIso.c_str(), s.m_ipaddr.c_str(),
                                                s.m_session_token.c_str(), s.m_FDPortNum, s.IsFloppyImg);
        pFdRedir->StartRedirection();
    } else {
        floppykiller = 1;
    }
    if (requested) WaitForSessions();

    int status = 0;
    for (;;) {
        if (floppykiller && cdromkiller) {
            Say("No media is redirected...Quiting... ");
            break;
        }
        m_HandleEjectCmd = 0;
        m_stopcd = 0;
        m_stopfd = 0;
        PrintStopMenu("%d.Floppy/USB  \n");
        int choice = get_choice();
        if (choice == kChoiceEof) {
            std::printf("\nEnd of input. Exiting.\n");
            StopAll();
            status = 1;
            break;
        }
        if (choice == m_stopfd && !floppykiller) pFdRedir->StopRedirection();
        else if (choice == m_stopcd && !cdromkiller) pCdRedir->StopRedirection();
        else Say("Invalid choice");
    }
    pFdRedir.reset();
    pCdRedir.reset();
    if (!requested || cdSessionFailed || fdSessionFailed) status = 1;
    std::fflush(stdout);
    return status;
}
