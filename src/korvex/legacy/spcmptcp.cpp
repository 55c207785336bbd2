// SPCMP over TCP (transport 1): every exchange connects, logs in with CHAP
// (MD5, RFC 1994), exchanges one frame and closes. The probe tells an XML
// controller from an SPCMP one by its answer to the CHAP option.
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "lsocket.h"
#include "oscommon.h"
#include "spcmp.h"
#include "strlib.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "Unknown";
// This bounds only the connect. The logins and reads that follow have time limits of their own.
constexpr int kConnectWaitMs = 1000;
constexpr int kProbeReadMs = 5000;
// Packet codes as RFC 1994 numbers them. Any code but 3 in the reply to our response counts as a
// refusal.
constexpr uint8_t kChapChallenge = 1, kChapResponse = 2, kChapSuccess = 3;
constexpr size_t kChapResponseHead = 21;   // code, id, length, value size, 16-byte value
// Both the size of the local challenge buffer in spcmpTcpAuthenticate and the largest length
// SpcmpChapCheckHeader accepts. The two must stay equal, because the second read there trusts the
// accepted length.
constexpr size_t kMaxChallengeLength = SPCMP_CHAP_BUFFER_SIZE + 4;

// One session for the whole module: Exchange takes address, port, user and password from here, so
// spcmpTcpSetSessionInfo has to run before the first exchange.
_TAMB_TRANSPORT_INFO g_session{};
// Wraps from 255 to 0. The answer to a frame is checked against the value the frame was built
// with.
uint8_t g_messageId = 0;
// Describes the latest exchange only. It turns true just before the frame is written, so true
// means "may have arrived", while false means the controller was never given the request.
bool g_frameSent = false;
uint8_t chapBuffer[SPCMP_CHAP_BUFFER_SIZE];

// Reads exactly `want` bytes unless the time or the connection runs out;
// the count read, or a negative result of the first read.
int ReadFull(CSocket& s, uint8_t* buffer, size_t want, int timeoutMs)
{
    uint32_t start = OSCommonGetTickCount();
    size_t got = 0;
    while (got < want) {
        // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
        // a present count of 0x10 give 32 ms. The limit covers all the reads together, not each
        // one.
        uint32_t spent = OSCommonGetTickCount() - start;
        if (spent >= static_cast<uint32_t>(timeoutMs)) break;
        int n = s.Read(buffer + got, static_cast<unsigned>(want - got), timeoutMs - static_cast<int>(spent));
        if (n <= 0) {
            // Once some bytes are in, an error or a close is reported as a short count, so callers
            // must compare the result with what they asked for.
            if (got == 0) return n;
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<int>(got);
}

// The result has to be tested: EVP_Digest fails where the OpenSSL configuration in use offers no
// MD5.
bool Md5(const void* data, size_t length, uint8_t out[16])
{
    unsigned int n = 0;
    return EVP_Digest(data, length, out, &n, EVP_md5(), nullptr) == 1 && n == 16;
}

unsigned SessionPort() { return (g_session.mode == 3 || g_session.mode == 4) ? SPCMP_TCP_PORT : SPCMP_TCP_PORT_OTHER; }

// The answer to one frame: read until the frame's own length has arrived
// (bounded by the answer buffer) or the wait is over.
int ReadAnswer(CSocket& s, std::vector<uint8_t>& answer, size_t* received, bool* oversize)
{
    uint32_t start = OSCommonGetTickCount();
    size_t got = 0;
    // The full buffer size doubles as the mark for "length not known yet"; it is replaced once the
    // first three bytes are in.
    size_t want = answer.size();
    *oversize = false;
    while (got < want) {
        uint32_t spent = OSCommonGetTickCount() - start;
        if (spent >= static_cast<uint32_t>(SPCMP_ANSWER_TIMEOUT_MS)) break;
        int n = s.Read(answer.data() + got, static_cast<unsigned>(want - got),
                       SPCMP_ANSWER_TIMEOUT_MS - static_cast<int>(spent));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got >= 3 && want == answer.size()) {
            // The length is little-endian and counts the whole frame. Bytes 0x2C 0x01 announce
            // 300: with 10 bytes already in, the loop asks for 290 more, and with a 64-byte buffer
            // it stops as oversize.
            size_t announced = answer[1] | (static_cast<size_t>(answer[2]) << 8);
            if (announced > answer.size()) {
                *oversize = true;
                break;
            }
            if (announced >= got) want = announced;
            else want = got;   // a length below what came: take what came
        }
    }
    *received = got;
    // Only a wholly empty answer fails here. A partial one is passed on, and Exchange compares it
    // with the announced length.
    return got == 0 ? LIBKIV_READ_FAILED : LIBKIV_OK;
}

// Runs one request from parameter check to decoded answer. The reply, the received count and the
// status are written only on success, so on any error the caller's variables keep their old
// contents.
int Exchange(uint8_t type, const void* request, int length, void* reply, int replyMax, int* status,
             size_t* received)
{
    // Cleared before the parameter checks, so that even a refused call does not show the state of
    // the exchange before it.
    g_frameSent = false;
    if (!request || length < 1 || !status || replyMax < 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    if (static_cast<size_t>(length) > SPCMP_MAX_PAYLOAD) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Message too long for a frame [%d]", length);
        return LIBKIV_INVALID_PARAMETER;
    }
    std::vector<uint8_t> frame, answer;
    // Taken once and used for both the frame and the check of its answer. Calls refused above
    // return before the guard below exists and leave the counter alone.
    uint8_t id = g_messageId;
    // The counter moves on after every exchange, whatever its outcome.
    struct Advance {
        ~Advance() { ++g_messageId; }
    } advance;
    try {
        // Without a reply buffer only the status is wanted: any answer a
        // frame length can describe is taken.
        answer.assign(reply ? static_cast<size_t>(replyMax) + SPCMP_ANSWER_OVERHEAD : 0xFFFF, 0);
    } catch (...) {
        return LIBKIV_NO_MEMORY;
    }
    if (!SpcmpBuildFrame(type, id, static_cast<const uint8_t*>(request), static_cast<size_t>(length), frame))
        return LIBKIV_NO_MEMORY;

    CSocket s;
    if (s.Connect(g_session.addr, SessionPort(), kConnectWaitMs) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to connect to TAMB");
        return LIBKIV_CONNECT_FAILED;
    }
    // Whatever went wrong during the login, a timeout or a malformed challenge included, reaches
    // the caller as LIBKIV_AUTH_FAILED.
    if (spcmpTcpAuthenticate(&s, g_session.user, g_session.password) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "User authentication failed");
        return LIBKIV_AUTH_FAILED;
    }
    // Set before the write because a write that fails halfway may still have delivered bytes.
    g_frameSent = true;
    if (s.Write(frame.data(), static_cast<unsigned>(frame.size())) != static_cast<int>(frame.size()))
        return LIBKIV_WRITE_FAILED;
    size_t r = 0;
    bool oversize = false;
    if (ReadAnswer(s, answer, &r, &oversize) != LIBKIV_OK) return LIBKIV_READ_FAILED;
    const uint8_t* data = nullptr;
    size_t count = 0;
    int firmware = 0;
    size_t limit = reply ? static_cast<size_t>(replyMax) : answer.size();
    // On success data points into the local answer buffer, so the bytes must be copied out before
    // this function returns.
    int rc = SpcmpCheckAnswer(answer.data(), r, type, id, limit, &data, &count, &firmware);
    // An error found by SpcmpCheckAnswer takes precedence; the size complaint is raised only for
    // an answer that is otherwise acceptable.
    if (rc == LIBKIV_OK && oversize) rc = reply ? LIBKIV_BUFFER_TOO_SMALL : LIBKIV_OK;
    if (rc == LIBKIV_OK && !oversize) {
        // If 300 bytes were announced and 120 came, the answer is refused here even though its
        // head passed the check.
        size_t announced = answer[1] | (static_cast<size_t>(answer[2]) << 8);
        if (r < announced) rc = LIBKIV_INVALID_RESPONSE;   // the connection ended inside the frame
    }
    if (rc != LIBKIV_OK) return rc;
    if (reply && count) std::memcpy(reply, data, count);
    if (received) *received = reply ? count : 0;
    *status = firmware;
    return LIBKIV_OK;
}

// Expects a non-null buffer of at least one byte, which both callers check. The status is already
// set when the text turns out not to fit.
int TextExchange(uint8_t type, const void* request, int length, char* out, int outSize, int* status)
{
    size_t n = 0;
    int rc = Exchange(type, request, length, out, outSize, status, &n);
    if (rc != LIBKIV_OK) return rc;
    // With an outSize of 8, a 5-byte text gets its terminator at out[5]. An answer that fills all
    // 8 bytes is accepted only if its last byte is already zero.
    if (n < static_cast<size_t>(outSize)) out[n] = '\0';
    else if (out[outSize - 1] != '\0') return LIBKIV_BUFFER_TOO_SMALL;
    return LIBKIV_OK;
}

}  // namespace

int SpcmpChapCheckHeader(const uint8_t* header, size_t received, unsigned* length)
{
    if (!header || received != 4) return LIBKIV_READ_FAILED;
    // CHAP lengths are big-endian, unlike the length in an SPCMP frame: 0x00 0x15 is 21. The four
    // header bytes are included.
    unsigned len = (static_cast<unsigned>(header[2]) << 8) | header[3];
    // A length of 4 or less leaves no room for the value size byte, and would make the "len - 4"
    // in spcmpTcpAuthenticate zero or wrap.
    if (header[0] != kChapChallenge || len <= 4) return LIBKIV_INVALID_CHAP;
    if (len > kMaxChallengeLength) return LIBKIV_CHAP_BUFFER_TOO_SMALL;
    if (length) *length = len;
    return LIBKIV_OK;
}

int SpcmpChapParseChallenge(const uint8_t* packet, size_t received, SpcmpChapChallenge* out)
{
    unsigned len = 0;
    if (!packet || received < 5 || !out) return LIBKIV_INVALID_CHAP;
    int rc = SpcmpChapCheckHeader(packet, 4, &len);
    if (rc != LIBKIV_OK) return rc;
    // More bytes than the announced length are tolerated, fewer are not. This is what catches a
    // challenge cut short by a timeout.
    if (received < len) return LIBKIV_INVALID_CHAP;
    // A 16-byte value needs a length of at least 5 + 16 = 21; with 20 the packet is refused.
    // Whatever follows the value is ignored.
    size_t valueSize = packet[4];
    // The value must lie within the bytes received.
    if (valueSize > SPCMP_CHAP_MAX_VALUE || 5 + valueSize > len) return LIBKIV_INVALID_CHAP;
    out->identifier = packet[1];
    out->valueSize = static_cast<uint8_t>(valueSize);
    std::memcpy(out->value, packet + 5, valueSize);
    return LIBKIV_OK;
}

// The digest covers the identifier, the MD5 of the password and the challenge value, in that
// order. Plain RFC 1994 hashes the password itself at that place, so a standard CHAP routine gives
// a different result.
bool SpcmpChapResponseValue(uint8_t identifier, const char* password, const uint8_t* value, size_t valueSize,
                            uint8_t out[16])
{
    if (!password || (!value && valueSize) || valueSize > SPCMP_CHAP_MAX_VALUE) return false;
    // Layout: identifier at 0, password digest at 1 to 16, value from 17. A 16-byte value makes 33
    // bytes to hash.
    uint8_t input[1 + 16 + SPCMP_CHAP_MAX_VALUE];
    input[0] = identifier;
    bool ok = Md5(password, std::strlen(password), input + 1);
    if (ok && valueSize) std::memcpy(input + 17, value, valueSize);
    ok = ok && Md5(input, 17 + valueSize, out);
    // The password digest is all one needs to answer a challenge, so it is wiped on success and
    // failure alike. A plain memset before the return could be optimised away.
    OPENSSL_cleanse(input, sizeof input);
    return ok;
}

int spcmpTcpInit() { return libkivOsInit(); }
int spcmpTcpUninit() { return 0; }
uint8_t spcmpTcpNextMessageId() { return g_messageId; }
bool spcmpTcpFrameSent() { return g_frameSent; }
// Address, user and mode stay in place. The session has to be set again before the next login that
// needs the password.
void spcmpTcpForgetSession() { OPENSSL_cleanse(g_session.password, sizeof g_session.password); }

int spcmpTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* info)
{
    if (!info) return LIBKIV_INVALID_PARAMETER;
    // The terminators go into this copy, not into the caller's structure. A text that fills its
    // whole field loses its last character.
    g_session = *info;
    // The texts are used as texts: keep them terminated.
    g_session.addr[sizeof g_session.addr - 1] = '\0';
    g_session.user[sizeof g_session.user - 1] = '\0';
    g_session.password[sizeof g_session.password - 1] = '\0';
    return LIBKIV_OK;
}

int spcmpTcpAuthenticate(CSocket* socket, const char* user, const char* password)
{
    if (!socket || !user || !password) return LIBKIV_INVALID_PARAMETER;
    if (socket->Write(SPCMP_CHAP_OPTION, sizeof SPCMP_CHAP_OPTION) != static_cast<int>(sizeof SPCMP_CHAP_OPTION))
        return LIBKIV_WRITE_FAILED;
    std::memset(chapBuffer, 0, sizeof chapBuffer);
    uint8_t challenge[kMaxChallengeLength];
    // Reading the header alone first gives the exact length, so no byte beyond the challenge is
    // taken from the stream.
    if (ReadFull(*socket, challenge, 4, SPCMP_CHAP_READ_TIMEOUT_MS) != 4) return LIBKIV_READ_FAILED;
    unsigned len = 0;
    int rc = SpcmpChapCheckHeader(challenge, 4, &len);
    if (rc != LIBKIV_OK) return rc;
    // The header check guarantees 5 <= len <= sizeof challenge. For a length of 21 this reads 17
    // bytes; a shorter count is refused by SpcmpChapParseChallenge.
    int rest = ReadFull(*socket, challenge + 4, len - 4, SPCMP_CHAP_READ_TIMEOUT_MS);
    if (rest < 1) return LIBKIV_READ_FAILED;
    SpcmpChapChallenge chap;
    rc = SpcmpChapParseChallenge(challenge, 4 + static_cast<size_t>(rest), &chap);
    if (rc != LIBKIV_OK) return rc;

    size_t userLen = std::strlen(user);
    if (kChapResponseHead + userLen > SPCMP_CHAP_BUFFER_SIZE) return LIBKIV_CHAP_BUFFER_TOO_SMALL;
    // User "admin" gives 21 + 5 = 26, sent as 0x00 0x1A. The name goes out without a terminator,
    // since the length marks its end.
    size_t total = kChapResponseHead + userLen;
    chapBuffer[0] = kChapResponse;
    chapBuffer[1] = chap.identifier;
    chapBuffer[2] = static_cast<uint8_t>(total >> 8);
    chapBuffer[3] = static_cast<uint8_t>(total & 0xFF);
    chapBuffer[4] = 16;
    if (!SpcmpChapResponseValue(chap.identifier, password, chap.value, chap.valueSize, chapBuffer + 5))
        return LIBKIV_AUTH_FAILED;
    std::memcpy(chapBuffer + kChapResponseHead, user, userLen);
    int n = socket->Write(chapBuffer, static_cast<unsigned>(total));
    // Wiped before the count is looked at, so a failed write leaves no response behind either.
    OPENSSL_cleanse(chapBuffer, sizeof chapBuffer);
    if (n != static_cast<int>(total)) return LIBKIV_WRITE_FAILED;

    uint8_t result[4];
    if (ReadFull(*socket, result, 4, SPCMP_CHAP_READ_TIMEOUT_MS) != 4) return LIBKIV_READ_FAILED;
    // Tested before the identifier, so a refused login is reported as such whatever identifier it
    // carries.
    if (result[0] != kChapSuccess) return LIBKIV_AUTH_FAILED;
    if (result[1] != chap.identifier) return LIBKIV_INVALID_CHAP;
    return LIBKIV_OK;
}

int spcmpTcpSendMessage(int /*kind*/, uint8_t type, const void* request, int length, void* reply, int replyMax,
                        int* status)
{
    return Exchange(type, request, length, reply, replyMax, status, nullptr);
}

int spcmpTcpObjectName(int /*kind*/, const char* command, char* out, int outSize, int* status)
{
    if (!command || !out || outSize <= 0 || !status) return LIBKIV_INVALID_PARAMETER;
    // The terminating zero travels with the command: "ABC" is sent as 4 bytes.
    size_t len = std::strlen(command) + 1;
    if (len > SPCMP_MAX_PAYLOAD) return LIBKIV_INVALID_PARAMETER;
    return TextExchange(SPCMP_TYPE_COMMAND, command, static_cast<int>(len), out, outSize, status);
}

int spcmpTcpObjectIdGet(int /*kind*/, int group, int object, int index, char* out, int outSize, int* status)
{
    if (!out || outSize <= 0 || !status) return LIBKIV_INVALID_PARAMETER;
    // The wire order is group, index, object, not that of the parameters. Bit 7 of the group marks
    // a read: group 5 becomes 0x85.
    const uint8_t payload[4] = {static_cast<uint8_t>((group & 0xFF) | 0x80), static_cast<uint8_t>(index & 0xFF),
                                static_cast<uint8_t>(object & 0xFF), 0};
    return TextExchange(SPCMP_TYPE_OBJECT, payload, sizeof payload, out, outSize, status);
}

int spcmpTcpObjectIdSet(int /*kind*/, int group, int object, int index, const char* value, int* status)
{
    // A group with bit 7 set would travel as a read.
    if (!value || !status || group < 0 || group > 0x7F) return LIBKIV_INVALID_PARAMETER;
    size_t n = std::strlen(value);
    if (n + 5 > SPCMP_MAX_PAYLOAD) return LIBKIV_INVALID_PARAMETER;
    std::vector<uint8_t> payload;
    try {
        // Three head bytes, the value and two zero bytes: "on" makes 3 + 2 + 2 = 7. The zeros come
        // from this fill, as the copy below leaves the last two bytes untouched.
        payload.assign(n + 5, 0);
    } catch (...) {
        return LIBKIV_NO_MEMORY;
    }
    payload[0] = static_cast<uint8_t>(group);   // bit 7 clear: a write
    payload[1] = static_cast<uint8_t>(index & 0xFF);
    payload[2] = static_cast<uint8_t>(object & 0xFF);
    std::memcpy(payload.data() + 3, value, n);
    return Exchange(SPCMP_TYPE_OBJECT, payload.data(), static_cast<int>(payload.size()), nullptr, 0, status, nullptr);
}

int spcmpTcpGetSupportedTransport(const char* address, unsigned* type)
{
    size_t len = address ? std::strlen(address) : 0;
    if (!address || len < 7 || len > 21 || !type) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid Parameters Specified!");
        return LIBKIV_INVALID_PARAMETER;
    }
    char host[22];
    StrCopyBounded(host, address);
    // A port in the address is dropped; the probe uses SPCMP_TCP_PORT. The type is preset to 3
    // below, before connecting, so it means something only when the call returns LIBKIV_OK.
    if (char* colon = std::strchr(host, ':')) *colon = '\0';
    *type = 3;
    CSocket s;
    if (s.Connect(host, SPCMP_TCP_PORT, kConnectWaitMs) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to connect to TAMB [%s]", host);
        return LIBKIV_CONNECT_FAILED;
    }
    std::memset(chapBuffer, 0, sizeof chapBuffer);
    if (s.Write(SPCMP_CHAP_OPTION, sizeof SPCMP_CHAP_OPTION) != static_cast<int>(sizeof SPCMP_CHAP_OPTION))
        return LIBKIV_WRITE_FAILED;
    // A single read: the decision rests on what this one call delivers.
    int n = s.Read(chapBuffer, sizeof chapBuffer, kProbeReadMs);
    if (n <= 4) return LIBKIV_READ_FAILED;
    size_t tail = std::strlen(SPCMP_XML_BANNER_END);
    // The banner end must be the very last bytes received: with 40 bytes read and a 6-byte ending,
    // bytes 34 to 39 are compared. The size test keeps the start inside the buffer.
    if (static_cast<size_t>(n) >= tail && std::memcmp(chapBuffer + n - tail, SPCMP_XML_BANNER_END, tail) == 0)
        *type = 4;
    return LIBKIV_OK;
}

}  // namespace libkiv
