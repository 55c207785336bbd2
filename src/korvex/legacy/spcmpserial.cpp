// SPCMP over the local controller service (transport 0): each exchange
// connects, writes one frame, reads one answer and closes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kivclient.h"
#include "oscommon.h"
#include "spcmp.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "Unknown";
constexpr int kConnectWaitMs = 1000;
constexpr int kSetAnswerSize = 1024;

// Wraps from 255 to 0, and is matched against the id in the answer.
uint8_t g_messageId = 0;
bool g_frameSent = false;
int g_timeout = SPCMP_ANSWER_TIMEOUT_MS;

// One exchange; *received is the count of data bytes copied into reply.
int Exchange(uint8_t type, const void* request, int length, void* reply, int replyMax, int* status,
             size_t* received)
{
    // Cleared before any check, so an exchange that fails early does not report the previous one's
    // result.
    g_frameSent = false;
    if (!request || length < 1 || !status || replyMax < 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    if (static_cast<size_t>(length) > SPCMP_MAX_PAYLOAD) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Message too long for a frame [%d]", length);
        return LIBKIV_INVALID_PARAMETER;
    }
    // Without a reply buffer only the status is wanted: any answer a frame
    // length can describe is taken.
    size_t answerSize = reply ? static_cast<size_t>(replyMax) + SPCMP_ANSWER_OVERHEAD : 0xFFFF;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> answer;
    // The id is used up even when the exchange fails later, so a retry goes out under a new one.
    uint8_t id = g_messageId++;
    try {
        answer.assign(answerSize, 0);
    } catch (...) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to allocate memory");
        return LIBKIV_NO_MEMORY;
    }
    // Pointer and length have been checked above, so the one cause left for a failure is the
    // allocation.
    if (!SpcmpBuildFrame(type, id, static_cast<const uint8_t*>(request), static_cast<size_t>(length), frame)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to allocate memory");
        return LIBKIV_NO_MEMORY;
    }
    // The length test keeps the comparison inside the request. Only the first nine bytes count, so
    // arguments may follow the word.
    if (type == SPCMP_TYPE_COMMAND && length >= 9 && std::memcmp(request, "getevents", 9) == 0) {
        frame[0] |= SPCMP_GETEVENTS_FLAG;
        // The flag changes the first byte, for example 0x50 to 0x58, so the checksum must be
        // computed again, leaving out its own byte.
        frame.back() = OSCommonGetChecksum(frame.data(), static_cast<int>(frame.size() - 1));
        // Set before the connect and never put back: later exchanges of other commands wait this
        // long too.
        g_timeout = SPCMP_GETEVENTS_TIMEOUT_MS;
    }

    KivClientConnection conn;
    if (conn.Connect(kConnectWaitMs) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to connect to TAMB");
        return LIBKIV_CONNECT_FAILED;
    }
    // Set before the write, because a write that fails may already have delivered part of the
    // frame. A caller can then tell that the request may have reached the other side, while a
    // failed connect leaves the flag false.
    g_frameSent = true;
    int n = conn.Write(reinterpret_cast<const char*>(frame.data()), static_cast<unsigned>(frame.size()));
    if (n != static_cast<int>(frame.size())) {
        // A resetting controller has its own status, so that callers can tell it from a broken
        // connection.
        if (n == KIVACCESS_STATUS_RESETTING) return LIBKIV_CONTROLLER_RESETTING;
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to write to TAMB");
        return LIBKIV_WRITE_FAILED;
    }
    int r = conn.Read(reinterpret_cast<char*>(answer.data()), static_cast<unsigned>(answer.size()), g_timeout);
    // The specific causes are tested first; what remains is reported as a plain read failure.
    if (r < 1) {
        if (r == -2) return LIBKIV_TIMEOUT;
        if (r == KIVACCESS_STATUS_RESETTING) return LIBKIV_CONTROLLER_RESETTING;
        if (conn.LastMessageTooLarge()) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "User buffer too small [%d]", replyMax);
            return LIBKIV_BUFFER_TOO_SMALL;
        }
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to read from TAMB");
        return LIBKIV_READ_FAILED;
    }
    const uint8_t* data = nullptr;
    size_t count = 0;
    int firmware = 0;
    // Without a reply buffer only the status is wanted, whatever the data's size.
    size_t limit = reply ? static_cast<size_t>(replyMax) : static_cast<size_t>(r);
    // The check gets the count really read, not the buffer size, since the data length is derived
    // from it.
    int rc = SpcmpCheckAnswer(answer.data(), static_cast<size_t>(r), type, id, limit, &data, &count, &firmware);
    switch (rc) {
        case LIBKIV_OK: break;
        case LIBKIV_INVALID_MESSAGE_ID:
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid message ID, got %d, expected %d", answer[3], id);
            return rc;
        case LIBKIV_INVALID_MESSAGE_TYPE:
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid message type");
            return rc;
        case LIBKIV_INVALID_RESPONSE:
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid response message received from TAMB");
            return rc;
        // The size check is the one failure left here.
        default:
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "User buffer too small [%d]", replyMax);
            return rc;
    }
    // The data pointer leads into the local answer buffer, so the bytes must be copied out before
    // returning.
    if (reply && count) std::memcpy(reply, data, count);
    // The outputs are written only after all checks have passed; on an error the caller's status
    // keeps its old value.
    if (received) *received = reply ? count : 0;
    *status = firmware;
    return LIBKIV_OK;
}

// A text answer into out[outSize], NUL-terminated; 526 when it leaves no room.
int TextExchange(uint8_t type, const void* request, int length, char* out, int outSize, int* status)
{
    size_t n = 0;
    int rc = Exchange(type, request, length, out, outSize, status, &n);
    if (rc != LIBKIV_OK) return rc;
    // Exchange accepts at most outSize bytes. With outSize 4, three bytes get a NUL added here;
    // four bytes pass only if the last one is already NUL, so "abcd" gives 526.
    if (n < static_cast<size_t>(outSize)) out[n] = '\0';
    else if (out[outSize - 1] != '\0') return LIBKIV_BUFFER_TOO_SMALL;
    return LIBKIV_OK;
}

}  // namespace

int spcmpSerialInit() { return libkivOsInit(); }
int spcmpSerialUninit() { return libkivOsUninit(); }
bool spcmpSerialFrameSent() { return g_frameSent; }
int spcmpSerialAnswerTimeout() { return g_timeout; }
// The counter already stands one past the id of the last frame.
uint8_t spcmpSerialNextMessageId() { return g_messageId; }

int spcmpSerialSendMessage(int /*kind*/, uint8_t type, const void* request, int length, void* reply, int replyMax,
                           int* status)
{
    // The count of data bytes is not passed on; the caller gets the data and the firmware status.
    return Exchange(type, request, length, reply, replyMax, status, nullptr);
}

int spcmpSerialObjectName(int /*kind*/, const char* command, char* out, int outSize, int* status)
{
    if (!command || !out || outSize <= 0 || !status) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    // The terminating NUL is part of the payload, so "getevents" is sent as 10 bytes.
    size_t len = std::strlen(command) + 1;
    if (len > SPCMP_MAX_PAYLOAD) return LIBKIV_INVALID_PARAMETER;
    return TextExchange(SPCMP_TYPE_COMMAND, command, static_cast<int>(len), out, outSize, status);
}

int spcmpSerialObjectIdGet(int /*kind*/, int group, int object, int index, char* out, int outSize, int* status)
{
    if (!out || outSize <= 0 || !status) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    // The index comes before the object, and the group has its top bit set: group 1, object 3,
    // index 2 gives 81 02 03 00. Each number is cut to its low byte.
    const uint8_t payload[4] = {static_cast<uint8_t>((group & 0xFF) | 0x80), static_cast<uint8_t>(index & 0xFF),
                                static_cast<uint8_t>(object & 0xFF), 0};
    return TextExchange(SPCMP_TYPE_OBJECT, payload, sizeof payload, out, outSize, status);
}

int spcmpSerialObjectIdSet(int /*kind*/, int group, int object, int index, const char* value, int* status)
{
    // Index 0 stands for no index and leaves out the -i option; 16 is the highest accepted.
    if (!value || !status || index < 0 || index > 16) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    std::vector<char> escaped;
    // The value goes between double quotes, and an unescaped quote in it would end the argument
    // early.
    if (!SpcmpEscapeValue(value, escaped)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    std::string command;
    std::vector<char> answer;
    try {
        // Group 1, object 2 and value x give setoid -G 1 -O 2 "x" for index 0, and setoid -G 1 -O
        // 2 -i 3 "x" for index 3.
        command = index == 0 ? "setoid -G " + std::to_string(group) + " -O " + std::to_string(object) + " \""
                             : "setoid -G " + std::to_string(group) + " -O " + std::to_string(object) + " -i " +
                                   std::to_string(index) + " \"";
        // The escaped text has no terminating NUL, so its size is passed along.
        command.append(escaped.data(), escaped.size());
        command += '"';
        answer.assign(kSetAnswerSize, 0);
    } catch (...) {
        return LIBKIV_NO_MEMORY;
    }
    // Measured after escaping, which can double the length of the value; the extra byte is the NUL
    // that is sent too.
    if (command.size() + 1 > SPCMP_MAX_PAYLOAD) return LIBKIV_INVALID_PARAMETER;
    // The answer text is dropped and only the status reaches the caller. An answer with more than
    // 1024 data bytes is still refused, because a buffer is given.
    return Exchange(SPCMP_TYPE_COMMAND, command.c_str(), static_cast<int>(command.size() + 1), answer.data(),
                    kSetAnswerSize, status, nullptr);
}

}  // namespace libkiv
