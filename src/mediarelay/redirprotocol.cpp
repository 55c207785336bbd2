/*
 * Holds one medium's session over its channel, on the thread its redirection object starts.
 * RunSession sends the token, checks the answer, opens the medium and hands over to
 * ProcessRequests, which receives one packet at a time, lets the reader execute its SCSI command
 * and sends the reply. CD and floppy share this code through templates and a Medium table of
 * flags, buffers and texts. The stop flag, set by the menu, an eject or a failure, ends the loop,
 * and the phase tells the main thread how far the session has come.
 */
#include "redirprotocol.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbgout.hpp"
#include "scsireply.hpp"

std::atomic<int> cdromkiller{0}, floppykiller{0};
std::atomic<int> cdromimage{0}, floppyimage{0};
std::atomic<int> m_HandleEjectCmd{0};
std::atomic<int> cdSessionPhase{kPhaseIdle}, fdSessionPhase{kPhaseIdle};
std::atomic<int> cdSessionFailed{0}, fdSessionFailed{0};
std::unique_ptr<CCDROMReader> gCDROMReader;
std::unique_ptr<CFloppyReader> gFloppyReader;

// Each medium has its own request and reply buffer, as both sessions can run at the same time;
// within a session one thread uses them, so no lock is needed.
alignas(8) uint8_t CDReqBuffer[iusb::kBufferSize], CDResBuffer[iusb::kBufferSize];
alignas(8) uint8_t FDReqBuffer[iusb::kBufferSize], FDResBuffer[iusb::kBufferSize];

namespace {

// What differs between the two media: flags, buffers and texts.
struct Medium {
    std::atomic<int>& killer;
    std::atomic<int>& image;
    std::atomic<int>& phase;
    std::atomic<int>& failed;
    uint8_t* req;
    uint8_t* res;
    const char* authSendFail;
    const char* authSendFail2;
    const char* redirError;
    const char* openFail;
    const char* inUse;
    const char* authFailed3;
    const char* eject;
    const char* sendError;
    const char* sendError2;
    const char* lost;
    const char* tooLarge;
};

const Medium kCd{cdromkiller, cdromimage, cdSessionPhase, cdSessionFailed, CDReqBuffer, CDResBuffer,
    "Error while sending Authentication packet to the card. Aborting CDROM redirection", "",
    "CDROM Redirection Error", "Unable to open CDROM device",
    "CDROM Redirection is already in use. If the client that is doing CDROM redirection has lost connectivity to the card, it may take upto 3 minutes for the card to discard the old connection and accept a new connection.CDROM redirection is on from client with IP  :  ",
    "CDROM Redirection", "CD Eject command issued. Closing the CDROM Image Redirection ",
    "CDROM Redirecton", "Error sending data", "CD/DVD redirection ended: connection to the KIV lost",
    "Image file too large: an ISO image must be smaller than 8 TiB"};

const Medium kFd{floppykiller, floppyimage, fdSessionPhase, fdSessionFailed, FDReqBuffer, FDResBuffer,
    "Error while sending Authentication packet to the card. Aborting USB Key redirection", "FDROM Redirection Error",
    "Floppy Redirection Error", "Unable to open Floppy device",
    "Floppy Redirection is already in use. If the client that is doing Floppy redirection has lost connectivity to the card, it may take upto 3 minutes for the card to discard the old connection and accept a new connection.Floppy redirection is on from client with IP  :  ",
    "USB Key/Floppy Redirection", "Floppy Eject command issued. Closing the Floppy Image Redirection ",
    "Floppy Redirecton", " Error in sending data", "Floppy/USB redirection ended: connection to the KIV lost",
    "Image file too large: a floppy/USB image must be smaller than 2 TiB"};

void Say(const char* a, const char* b) {
    std::printf("%s %s \n", a, b);
    std::fflush(stdout);
}

// Sends all of it; false when the channel failed.
bool SendAll(int sock, int sslFlag, CSslSocket* ssl, const uint8_t* data, size_t len) {
    // TLS sending is one call, and anything short of the full length counts as failure; the loop
    // below is for the plain socket, which may take the data in parts.
    if (sslFlag) return ssl->Send(data, int(len), 0) == int(len);
    size_t done = 0;
    while (done < len) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE.
        ssize_t n = send(sock, data + done, len - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A stream can deliver a packet in pieces, say 20 and then 12 bytes of a header, so this reads on
// until len is reached. A close by the peer in between is a failure.
bool RecvExact(int sock, int sslFlag, CSslSocket* ssl, uint8_t* into, size_t len) {
    size_t done = 0;
    while (done < len) {
        long n;
        if (sslFlag) {
            n = ssl->Receive(into + done, int(len - done), 0);
        } else {
            n = recv(sock, into + done, len - done, 0);
            if (n < 0 && errno == EINTR) continue;
        }
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// SCSI START STOP UNIT (0x1B) with byte 4 equal to 2, which is eject without start; a load, with 3
// there, does not match. Byte 1, which holds the immediate bit, is not tested.
bool IsEject(const uint8_t* cdb) {
    return cdb[0] == 0x1B && cdb[2] == 0 && cdb[3] == 0 && cdb[4] == 2 && cdb[5] == 0;
}

// Why the request loop ended: a stop (menu or eject watcher), an eject the
// server sent, or the channel (closed by the Kiv, a failed read or send, a
// bad packet).
enum class LoopEnd { Stopped, Ejected, ChannelLost };

// Serves requests strictly one after the other until a LoopEnd reason arises. Opening and closing
// the reader, and reporting a lost channel, are left to the caller.
template <class Reader>
LoopEnd ProcessRequests(const Medium& m, Reader& reader, int sock, int sslFlag, CSslSocket* ssl) {
    auto* request = reinterpret_cast<IUSB_SCSI_PACKET*>(m.req);
    auto* reply = reinterpret_cast<IUSB_SCSI_PACKET*>(m.res);
    for (;;) {
        // Nothing of the previous request may pass for this one: not its
        // signature, and not its command when this packet is shorter.
        std::memset(m.req, ' ', 8);
        std::memset(m.req + iusb::kHeaderSize, 0, sizeof(IUSB_SCSI_PACKET) - iusb::kHeaderSize);
        // A stop wakes the receive by shutting the channel down, so the failure alone does not
        // tell a stop from a loss; the stop flag does.
        if (RecviUsbPacket(sock, sslFlag, m.req, ssl) != 0) return m.killer ? LoopEnd::Stopped : LoopEnd::ChannelLost;
        if (m.killer) return LoopEnd::Stopped;
        unsigned long dataLength = 0;
        reader.ExecuteSCSICmd(request, reply, &dataLength);
        // The largest reply is 61 + 262,144 = 262,205 bytes and fits the buffer of 262,206. A
        // greater length would make the send read past the buffer, so the request is answered with
        // an error and no data instead.
        if (dataLength > iusb::kMaxData) {
            dataLength = 0;
            scsireply::SetSense(reply, 1, 4, 0x44, 0);
            scsireply::SetDataLength(reply, 0);
        }
        // Counts for an image only. With a drive the reader still gets the command, and the loop
        // simply goes on.
        bool ejected = IsEject(request->CommandPkt.Cdb) && m.image;
        if (ejected) {
            std::printf("%s\n", m.eject);
            std::fflush(stdout);
        }
        iusb::BuildReplyHeader(request->Header, reply->Header, uint32_t(dataLength));
        bool sent = SendAll(sock, sslFlag, ssl, m.res, dataLength + iusb::kPacketHead);
        // Tested before the result of the send: the eject is carried out even when its reply could
        // not be delivered.
        if (ejected) {
            // Answered first: the watcher's stop closes the channel. The eject
            // is marked before the stop flag, so that whoever sees the medium
            // stopped also sees that the watcher has it to handle.
            m_HandleEjectCmd = 1;
            m.killer = 1;
            NotifyEjectWatcher();
            return LoopEnd::Ejected;
        }
        if (!sent) {
            if (m.killer) return LoopEnd::Stopped;
            Say(m.sendError, m.sendError2);
            return LoopEnd::ChannelLost;
        }
    }
}

// The text a peer sent, fit for the terminal.
std::string PeerText(const uint8_t* from, const uint8_t* end) {
    std::string out;
    // Stops at the first zero byte or at the end of the packet. Control bytes such as 0x1B become
    // '?', so the peer cannot send escape sequences to the terminal.
    for (const uint8_t* p = from; p < end && *p; ++p) out.push_back((*p >= 0x20 && *p < 0x7F) ? char(*p) : '?');
    return out;
}

// Runs a session from authentication to release. Each way out of the switch goes through the
// common end below, which frees the reader, ends the channel and sets the last phase.
template <class Reader>
void RunSession(const Medium& m, REDIRECT_PARAMS* p, std::unique_ptr<Reader>& reader, bool floppy) {
    int sock = *p->socket;
    m.phase = kPhaseAuthenticating;
    // A session that ends by itself (refused, unreadable medium, lost
    // channel) is dropped from the menu, which is told so; a stop from the
    // menu or the eject watcher has already set the stop flag.
    auto fail = [&] {
        // The exchange sets the stop flag and tells in one step whether someone else had set it
        // before, so the menu is woken only for an end it does not know of yet.
        bool stopped = m.killer.exchange(1) != 0;
        m.image = 0;
        m.failed = 1;
        if (!stopped) NotifyMenu();
    };
    // The answer is received into the same buffer. An answer too short to reach byte 41 leaves the
    // 0xF2 of the sent packet there, which is not the 0xF1 expected, so it is refused.
    if (SendAuthenticationPacket(sock, p->token, p->sslFlag, p->sslSocket, m.req) != 0) {
        Say(m.authSendFail, m.authSendFail2);
        fail();
    } else if (RecviUsbPacket(sock, p->sslFlag, m.req, p->sslSocket) != 0 || m.req[41] != iusb::kOpAuthAnswer) {
        Say(m.redirError, "Error receiving ACK Packet");
        fail();
    } else {
        // RecviUsbPacket has already limited the length, so end lies within the buffer. It may lie
        // before byte 63, in which case PeerText returns an empty text.
        uint32_t body = iusb::BodyLength(*reinterpret_cast<IUSB_HEADER*>(m.req));
        const uint8_t* end = m.req + iusb::kHeaderSize + body;
        switch (m.req[iusb::kAuthResultOffset]) {
            case 1: {
                if (floppy && p->path[0] == '\0') break;
                // The medium is opened only after the server has accepted the token. A missing
                // reader gets -5, which leads to the general message about opening the device.
                int rc = reader ? reader->OpenDevice(p->path, 0) : -5;
                if (rc != 0) {
                    Say(m.redirError, rc == -10 ? "Image file path too long" : rc == kImageTooLarge ? m.tooLarge : m.openFail);
                    fail();
                    break;
                }
                // This also ends the main thread's wait in WaitForSessions, so the menu can
                // appear.
                m.phase = kPhaseServing;
                LoopEnd end = ProcessRequests(m, *reader, sock, p->sslFlag, p->sslSocket);
                reader->CloseDevice();
                // Only a loss is a failure. After a stop or an eject the stop flag is already set,
                // and the failure flag is left alone.
                if (end == LoopEnd::ChannelLost && !m.killer) {
                    std::printf("%s\n", m.lost);
                    std::fflush(stdout);
                    fail();
                }
                break;
            }
            case 2: {
                std::string text = std::string(m.inUse) + " " + PeerText(m.req + 63, end);
                Say(text.c_str(), "");
                fail();
                break;
            }
            case 3: Say("Authentication failed.", m.authFailed3); fail(); break;
            case 4: Say("Virtual Media is already in use .", "Authentication failed"); fail(); break;
            case 6: Say(" Authentication failed", "Authentication failed"); fail(); break;
            // Any other result code ends the session without a message of its own, but still marks
            // it as failed.
            default: fail(); break;
        }
    }
    // Released here, on the session's own thread, whichever way the session ended.
    reader.reset();
    // The session is over: let the Kiv see it (TLS close_notify, then the
    // connection); the descriptor itself is closed with the redirection object.
    if (p->sslFlag) p->sslSocket->Close();
    else if (sock > 0) shutdown(sock, SHUT_RDWR);
    m.phase = kPhaseEnded;
}

}  // namespace

// The buffer must hold kBufferSize bytes, as that size is assumed here. Returns 0 when all 161
// bytes were sent, and -1 when the token is too long or the send fails.
int SendAuthenticationPacket(int sock, const char* token, int sslFlag, CSslSocket* ssl, uint8_t* buffer) {
    if (!iusb::BuildAuthPacket(token, buffer, iusb::kBufferSize)) return -1;
    return SendAll(sock, sslFlag, ssl, buffer, iusb::kAuthPacketSize) ? 0 : -1;
}

// Returns 0 for a whole packet and 1 for any failure. The header comes first because only it tells
// how many bytes follow.
int RecviUsbPacket(int sock, int sslFlag, uint8_t* buffer, CSslSocket* ssl) {
    if (!RecvExact(sock, sslFlag, ssl, buffer, iusb::kHeaderSize)) return 1;
    if (std::memcmp(buffer, iusb::kSignature, 8) != 0) {
        Say("Wrong Signature received", "");
        return 1;
    }
    uint32_t len = iusb::BodyLength(*reinterpret_cast<IUSB_HEADER*>(buffer));
    // A packet may be a header alone. The bytes after it then stay as the caller left them, which
    // is why ProcessRequests clears the command area beforehand.
    if (len == 0) return 0;
    // Checked before the body is read: 32 + 262,174 bytes fill the buffer exactly.
    if (len > iusb::kMaxBody) return 1;
    return RecvExact(sock, sslFlag, ssl, buffer + iusb::kHeaderSize, len) ? 0 : 1;
}

// Runs the request loop alone, so the channel must already be authenticated and the reader open.
// Without a reader it returns at once, and the reason for the end is dropped.
void CDProcessiUsbRequests(int sock, int sslFlag, CSslSocket* ssl) {
    if (gCDROMReader) (void)ProcessRequests(kCd, *gCDROMReader, sock, sslFlag, ssl);
}

void FloppyProcessiUsbRequests(int sock, int sslFlag, CSslSocket* ssl) {
    if (gFloppyReader) (void)ProcessRequests(kFd, *gFloppyReader, sock, sslFlag, ssl);
}

// The thread bodies that StartRedirection passes on. The parameters belong to the redirection
// object, whose destructor joins the thread, so they stay valid for the whole session.
void CDRedir(REDIRECT_PARAMS* params) { RunSession(kCd, params, gCDROMReader, false); }
void FloppyRedir(REDIRECT_PARAMS* params) { RunSession(kFd, params, gFloppyReader, true); }
