// SPCMP, the framed request/answer protocol of older Kiv generations, and
// its two transports: the local service pipe and TCP with a CHAP-MD5 login
// (with the transport probe). Status codes are the access library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tambinfo.h"

namespace libkiv {

// Status codes of the access library used by the transports.
enum LibkivStatus : int {
    LIBKIV_OK = 0,
    LIBKIV_INVALID_PARAMETER = 514,
    LIBKIV_NO_MEMORY = 519,
    LIBKIV_CONNECT_FAILED = 520,
    LIBKIV_READ_FAILED = 521,
    LIBKIV_WRITE_FAILED = 522,
    LIBKIV_INVALID_MESSAGE_ID = 523,
    LIBKIV_INVALID_MESSAGE_TYPE = 524,
    LIBKIV_INVALID_RESPONSE = 525,
    LIBKIV_BUFFER_TOO_SMALL = 526,
    LIBKIV_AUTH_FAILED = 527,
    LIBKIV_INVALID_CHAP = 528,
    LIBKIV_CHAP_BUFFER_TOO_SMALL = 529,
    LIBKIV_TIMEOUT = 530,
    LIBKIV_SOCKET_FAILED = 542,
    LIBKIV_SOCKET_INIT_FAILED = 548,
    LIBKIV_CONTROLLER_RESETTING = 569,
};

constexpr uint8_t SPCMP_TYPE_OBJECT = 3;
constexpr uint8_t SPCMP_TYPE_COMMAND = 5;
constexpr uint8_t SPCMP_TYPE_FILE = 7;
constexpr size_t SPCMP_FRAME_OVERHEAD = 5;        // type, length, id, checksum
constexpr size_t SPCMP_ANSWER_OVERHEAD = 9;       // type, length, id, status, 3 bytes, checksum
constexpr size_t SPCMP_ANSWER_DATA_OFFSET = 8;
// The 16-bit frame length bounds the payload.
constexpr size_t SPCMP_MAX_PAYLOAD = 0xFFFF - SPCMP_FRAME_OVERHEAD;
constexpr uint8_t SPCMP_GETEVENTS_FLAG = 0x08;
constexpr int SPCMP_ANSWER_TIMEOUT_MS = 5000;
constexpr int SPCMP_GETEVENTS_TIMEOUT_MS = 60000;

// Builds a request frame; false when the payload does not fit the length.
bool SpcmpBuildFrame(uint8_t type, uint8_t id, const uint8_t* payload, size_t length, std::vector<uint8_t>& frame);

// Checks an answer of `received` bytes to a request of `type` and `id`, in
// the order id (523), type (524), length (525), data size (526, over
// replyMax). Bytes beyond `received` count as 0. On 0, `data`/`dataLength`
// describe the data and `status` holds the firmware status byte.
int SpcmpCheckAnswer(const uint8_t* answer, size_t received, uint8_t type, uint8_t id, size_t replyMax,
                     const uint8_t** data, size_t* dataLength, int* status);

// The value text of a pipe setoid command, with '\', '"' and ''' escaped by
// a backslash; false for a control character other than the tab (a CR or
// LF would end the firmware's line there, the others garble the value).
bool SpcmpEscapeValue(const char* value, std::vector<char>& out);

// The access library's OS layer: a SIGPIPE handler, so that a connection
// closed by the peer shows up as a failed write.
int libkivOsInit();
int libkivOsUninit();

// ---- the service pipe (transport 0) ------------------------------------
int spcmpSerialInit();
int spcmpSerialUninit();
int spcmpSerialSendMessage(int kind, uint8_t type, const void* request, int length, void* reply, int replyMax,
                           int* status);
int spcmpSerialObjectName(int kind, const char* command, char* out, int outSize, int* status);
int spcmpSerialObjectIdGet(int kind, int group, int object, int index, char* out, int outSize, int* status);
int spcmpSerialObjectIdSet(int kind, int group, int object, int index, const char* value, int* status);
// The answer wait of the pipe (5000 ms; 60000 once a "getevents" was sent)
// and the id the next frame takes.
int spcmpSerialAnswerTimeout();
uint8_t spcmpSerialNextMessageId();
// Whether the last exchange wrote (or tried to write) any byte of its frame.
bool spcmpSerialFrameSent();

// ---- SPCMP over TCP (transport 1) ----------------------------------------
class CSocket;

constexpr unsigned SPCMP_TCP_PORT = 5869;          // session mode 3 or 4, and the probe
constexpr unsigned SPCMP_TCP_PORT_OTHER = 5860;
constexpr size_t SPCMP_CHAP_BUFFER_SIZE = 1024;
constexpr size_t SPCMP_CHAP_MAX_VALUE = 63;
constexpr int SPCMP_CHAP_READ_TIMEOUT_MS = 10000;
constexpr const char* SPCMP_XML_BANNER_END = "TAMB4_01";
// The option the client opens with: Authentication-Protocol, CHAP, MD5.
constexpr uint8_t SPCMP_CHAP_OPTION[5] = {0x03, 0x05, 0xC2, 0x23, 0x05};

int spcmpTcpInit();
int spcmpTcpUninit();
int spcmpTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* info);
int spcmpTcpSendMessage(int kind, uint8_t type, const void* request, int length, void* reply, int replyMax,
                        int* status);
int spcmpTcpAuthenticate(CSocket* socket, const char* user, const char* password);
int spcmpTcpObjectName(int kind, const char* command, char* out, int outSize, int* status);
int spcmpTcpObjectIdGet(int kind, int group, int object, int index, char* out, int outSize, int* status);
int spcmpTcpObjectIdSet(int kind, int group, int object, int index, const char* value, int* status);
// The probe: type 4 for a controller that speaks XML over HTTPS, 3 for SPCMP.
int spcmpTcpGetSupportedTransport(const char* address, unsigned* type);
uint8_t spcmpTcpNextMessageId();
// Whether the last exchange wrote (or tried to write) any byte of its frame:
// false when it failed at the connect or the login.
bool spcmpTcpFrameSent();
// Wipes the password of the session copy.
void spcmpTcpForgetSession();

// A CHAP challenge: the first 4 bytes give code and length; the whole packet
// then gives identifier and value. Codes: 0, 528 (malformed), 529 (too long).
struct SpcmpChapChallenge {
    uint8_t identifier = 0;
    uint8_t valueSize = 0;
    uint8_t value[SPCMP_CHAP_MAX_VALUE] = {};
};
int SpcmpChapCheckHeader(const uint8_t* header, size_t received, unsigned* length);
int SpcmpChapParseChallenge(const uint8_t* packet, size_t received, SpcmpChapChallenge* out);
// The response value: MD5(identifier, MD5(password), challenge value).
bool SpcmpChapResponseValue(uint8_t identifier, const char* password, const uint8_t* value, size_t valueSize,
                            uint8_t out[16]);

}  // namespace libkiv
