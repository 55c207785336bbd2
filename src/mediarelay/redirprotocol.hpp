// The redirection protocol: authentication on the channel, receiving packets,
// the request loops and the session threads of both media.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "cdrom/cdromreader.hpp"
#include "floppy/floppyreader.hpp"
#include "iusb.hpp"
#include "sslsocket.hpp"

// Shared between the session threads, the main thread and the eject watcher.
extern std::atomic<int> cdromkiller, floppykiller;   // the medium's redirection has ended or is to end
extern std::atomic<int> cdromimage, floppyimage;     // the medium is an image file
extern std::atomic<int> m_HandleEjectCmd;            // an eject waits for the watcher

// Tells the eject watcher that m_HandleEjectCmd was set.
void NotifyEjectWatcher();
// Tells the stop menu that a session ended by itself (its stop flag is set).
void NotifyMenu();

// Where a medium's session stands, for the start-up wait and the end status.
enum SessionPhase { kPhaseIdle = 0, kPhaseAuthenticating, kPhaseServing, kPhaseEnded };
extern std::atomic<int> cdSessionPhase, fdSessionPhase;
extern std::atomic<int> cdSessionFailed, fdSessionFailed;

// The current reader of each medium: made by StartRedirection, released by
// the session thread.
extern std::unique_ptr<CCDROMReader> gCDROMReader;
extern std::unique_ptr<CFloppyReader> gFloppyReader;

// Each channel's own request and reply buffers.
extern uint8_t CDReqBuffer[iusb::kBufferSize], CDResBuffer[iusb::kBufferSize];
extern uint8_t FDReqBuffer[iusb::kBufferSize], FDResBuffer[iusb::kBufferSize];

struct REDIRECT_PARAMS {
    int* socket = nullptr;             // the redirection object's socket value
    char path[1024] = {};
    CSslSocket* sslSocket = nullptr;
    int sslFlag = 0;
    char token[17] = {};
};

// 0, or -1 when the token does not fit or the send failed.
int SendAuthenticationPacket(int sock, const char* token, int sslFlag, CSslSocket* ssl, uint8_t* buffer);
// 0 with one packet in the buffer, 1 on any failure.
int RecviUsbPacket(int sock, int sslFlag, uint8_t* buffer, CSslSocket* ssl);
void CDProcessiUsbRequests(int sock, int sslFlag, CSslSocket* ssl);
void FloppyProcessiUsbRequests(int sock, int sslFlag, CSslSocket* ssl);
// The session threads.
void CDRedir(REDIRECT_PARAMS* params);
void FloppyRedir(REDIRECT_PARAMS* params);
