// Pass-through to the Kiv's firmware middleware (OEM network function 0x30,
// command 0xD2): a command line goes in, its text answer comes back, and
// files travel in small chunks. The command text, the reply text and file
// bytes carry passwords and keys: nothing of them is traced.
#include <algorithm>
#include <cstring>

#include "kivext.h"
#include "tracelog.h"

namespace {

constexpr uint8_t kCommand = 0xD2;
enum Operation : uint8_t { kOpText = 0, kOpReply = 1, kOpFile = 2, kOpQuery = 3 };
enum Phase : uint8_t {
    kUploadStart = 0,
    kDownloadStart = 1,
    kUploadChunk = 4,
    kDownloadChunk = 5,
    kUploadEnd = 6,
    kDownloadEnd = 7,
};

constexpr uint8_t kStatusAccepted = 0x00;
constexpr uint8_t kStatusInProgress = 0x7E;
constexpr uint8_t kStatusBusy = 0xC0;
constexpr uint8_t kStatusBusy2 = 0xFF;

constexpr uint32_t kMaxLength = 0xFFFF;
constexpr uint8_t kTextChunk = 32, kReplyChunk = 30, kUploadChunkMax = 31, kDownloadChunkMax = 29;
constexpr int kOpenTries = 3;
constexpr int kPolls = 1200;
constexpr uint8_t kTextHeader = 6, kFileHeader = 7;
constexpr uint8_t kTextResponse = 9, kFetchResponse = 39, kFileResponse = 10;

uint8_t debug_flag = 0;

// Hex dump of a message's header (never its text or file bytes).
void KivPrintDebugInfo(const uint8_t* block, size_t length, int kind) {
    if (!debug_flag) return;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "%s", kind == 1 ? "Request data = " : "Response data = ");
    for (size_t i = 0; i < length; ++i) TraceLogMessage(TRACE_LEVEL_DEBUG, " %02x\n", block[i]);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "\n");
}

size_t HeaderBytes(uint8_t op) { return op == kOpFile ? kFileHeader : op == kOpQuery ? 2 : kTextHeader; }

// One message: the header data bytes and, after them, text or file bytes.
KivRawResult Send(KivIpmiPrivateData* priv, const uint8_t* header, size_t headerLength, const uint8_t* payload,
                  size_t payloadLength, uint8_t responseLength) {
    uint8_t data[kKivRequestDataMax] = {};
    std::memcpy(data, header, headerLength);
    if (payloadLength) std::memcpy(data + headerLength, payload, payloadLength);
    const uint8_t dataLength = static_cast<uint8_t>(headerLength + payloadLength);
    uint8_t dump[2 + kFileHeader] = {KIV_NETFN_OEM, kCommand};
    std::memcpy(dump + 2, header, headerLength);
    KivPrintDebugInfo(dump, 2 + headerLength, 1);
    KivRawResult r = KivExtRawRequest(priv, KIV_NETFN_OEM, kCommand, data, dataLength, responseLength);
    if (r.answered()) {
        size_t shown = kKivReplyData + HeaderBytes(header[0]);
        KivPrintDebugInfo(r.response.data, std::min<size_t>(shown, r.response.responseLength), 2);
    }
    return r;
}

// An answered message whose response holds reply data bytes 0 to n - 1. A
// non-zero completion code is a refusal: the bytes after it mean nothing.
bool Answered(const KivRawResult& r, unsigned n) { return r.answered() && r.completion() == 0 && r.has(n); }

// A chunk, start or end of a file transfer that the Kiv took: answered, with
// a status it gives to an accepted message (a chunk also 0x7E, "no more").
bool Taken(const char* name, const KivRawResult& r, unsigned n, bool more) {
    if (!Answered(r, n)) return false;
    const uint8_t status = r.reply()[0];
    if (status == kStatusAccepted || (more && status == kStatusInProgress)) return true;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: transfer refused, status 0x%02X\n", TRACE_FILE,
                    __LINE__, name, status);
    return false;
}

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t Fail(const char* name, uint32_t rc) { return KivIpmiTraceFailure(TULO_SITE, name, rc); }

// The open of a command or the start of a transfer, tried three times within
// the operation's deadline. The id is in reply data byte `idByte`; the last
// reply is kept for the caller. Returns 0 with the id, or the failure status.
uint32_t Open(KivIpmiPrivateData* priv, const char* name, const uint8_t* header, size_t headerLength,
              const uint8_t* payload, size_t payloadLength, uint8_t responseLength, unsigned idByte,
              uint8_t& id, KivRawResult& last, KivExtDeadline& deadline) {
    uint8_t status = kStatusAccepted;
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        last = Send(priv, header, headerLength, payload, payloadLength, responseLength);
        if (!Answered(last, idByte + 1)) return Fail(name, KIVIPMI_COMMAND_FAILED);
        status = last.reply()[0];
        id = last.reply()[idByte];
        if (status == kStatusAccepted && id != 0) return KIVIPMI_SUCCESS;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: open refused, status 0x%02X, id %u\n", TRACE_FILE,
                        __LINE__, name, status, id);
        if ((status == kStatusBusy || status == kStatusBusy2) && !deadline.Pause(1000))
            return Fail(name, KIVIPMI_COMMAND_FAILED);
    }
    // Three tries without an id: the Kiv's last status; an accepted open that
    // never gave an id ran nothing and is a failure too.
    return Fail(name, status != kStatusAccepted ? uint32_t{status} : uint32_t{KIVIPMI_COMMAND_FAILED});
}

}  // namespace

extern "C" {

uint32_t KcsPtSetDebug(void) {
    debug_flag = 1;
    return KIVIPMI_SUCCESS;
}

uint32_t KcsPtKivCheckMw(KivIpmi* t, uint32_t* absent) {
    const char* name = "KcsPtKivCheckMw";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !absent || !KivIpmiPriv(t)) return Fail(name, KIVIPMI_INVALID_PARAMETER);
    *absent = 1;
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return Fail(name, rc);
    const uint8_t query[] = {kOpQuery, 2};
    KivRawResult r = Send(KivIpmiPriv(t), query, sizeof query, nullptr, 0, 5);
    // The completion code is not judged: a refusal without data is an
    // answered query whose middleware is absent.
    if (!r.answered()) return Fail(name, KIVIPMI_COMMAND_FAILED);
    if (r.has(2) && r.reply()[1] == 1) *absent = 0;
    return KIVIPMI_SUCCESS;
}

uint32_t KcsPtKivProcessCmd(KivIpmi* t, const char* command, char* reply, uint32_t replySize) {
    const char* name = "KcsPtKivProcessCmd";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !command || !reply || replySize < 2) return Fail(name, KIVIPMI_INVALID_PARAMETER);
    const size_t total = strnlen(command, kMaxLength + 1);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: command length: %zu\n", TRACE_FILE, __LINE__, total);
    if (total > kMaxLength) return Fail(name, KIVIPMI_INVALID_LENGTH);

    uint8_t header[kTextHeader] = {kOpText};
    PutLe16(header + 1, static_cast<uint32_t>(total));
    KivExtDeadline deadline;
    uint8_t id = 0;
    KivRawResult r;
    uint32_t rc = Open(priv, name, header, sizeof header, nullptr, 0, kTextResponse, 5, id, r, deadline);
    if (rc != KIVIPMI_SUCCESS) return rc;

    const uint8_t* text = reinterpret_cast<const uint8_t*>(command);
    for (size_t offset = 0; offset < total;) {
        const size_t n = std::min<size_t>(kTextChunk, total - offset);
        uint8_t chunk[kTextHeader] = {kOpText};
        PutLe16(chunk + 1, static_cast<uint32_t>(n));
        PutLe16(chunk + 3, static_cast<uint32_t>(offset));
        chunk[5] = id;
        r = Send(priv, chunk, sizeof chunk, text + offset, n, kTextResponse);
        if (!Taken(name, r, 1, true)) return Fail(name, KIVIPMI_COMMAND_FAILED);
        offset += n;
        if (r.reply()[0] == kStatusInProgress) break;  // the Kiv wants no more
    }

    const uint8_t poll[kTextHeader] = {kOpReply, 0, 0, 0, 0, id};
    int left = kPolls;
    bool done = false;
    while (left > 0) {
        --left;
        r = Send(priv, poll, sizeof poll, nullptr, 0, kTextResponse);
        if (Answered(r, 3) && r.reply()[0] != kStatusInProgress) {
            done = true;
            break;
        }
        if (!deadline.Pause(Answered(r, 3) ? 100 : 1000)) return Fail(name, KIVIPMI_COMMAND_FAILED);
    }
    if (!done || left == 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: command still running after %d polls\n", TRACE_FILE,
                        __LINE__, kPolls);
        return Fail(name, KIVIPMI_COMMAND_FAILED);
    }

    const uint32_t length = r.reply()[1] | (r.reply()[2] << 8);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: reply length: %u\n", TRACE_FILE, __LINE__, length);
    if (length == 0) {
        reply[0] = ' ';
        reply[1] = '\0';
        return KIVIPMI_SUCCESS;
    }
    if (length >= replySize) return Fail(name, KIVIPMI_BUFFER_TOO_SMALL);  // the NUL must fit too
    for (uint32_t received = 0; received < length;) {
        const uint8_t ask = static_cast<uint8_t>(std::min<uint32_t>(kReplyChunk, length - received));
        uint8_t fetch[kTextHeader] = {kOpReply};
        PutLe16(fetch + 1, ask);
        PutLe16(fetch + 3, received);  // the next chunk starts where the last one ended
        fetch[5] = id;
        r = Send(priv, fetch, sizeof fetch, nullptr, 0, kFetchResponse);
        if (!Answered(r, kTextHeader + ask)) return Fail(name, KIVIPMI_COMMAND_FAILED);
        std::memcpy(reply + received, r.reply() + kTextHeader, ask);
        received += ask;
    }
    reply[length] = '\0';
    return KIVIPMI_SUCCESS;
}

uint32_t KcsPtKivTransferFile(KivIpmi* t, const uint8_t* data, uint8_t fileType, uint32_t length) {
    const char* name = "KcsPtKivTransferFile";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || (!data && length)) return Fail(name, KIVIPMI_INVALID_PARAMETER);
    if (length > kMaxLength) return Fail(name, KIVIPMI_INVALID_LENGTH);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: file type %u, length %u\n", TRACE_FILE, __LINE__, fileType,
                    length);
    const uint8_t type = static_cast<uint8_t>(fileType << 3);

    uint32_t chunk = std::min<uint32_t>(length, kUploadChunkMax);
    uint8_t start[kFileHeader] = {kOpFile, 0, static_cast<uint8_t>(type | kUploadStart)};
    PutLe16(start + 3, chunk);
    KivExtDeadline deadline;
    uint8_t id = 0;
    KivRawResult r;
    uint32_t rc = Open(priv, name, start, sizeof start, data, chunk, kFileResponse, 1, id, r, deadline);
    if (rc != KIVIPMI_SUCCESS) return rc;

    uint32_t offset = chunk;
    do {
        chunk = std::min<uint32_t>(kUploadChunkMax, length - offset);
        uint8_t msg[kFileHeader] = {kOpFile, id, static_cast<uint8_t>(type | kUploadChunk)};
        PutLe16(msg + 3, chunk);
        PutLe16(msg + 5, offset);
        r = Send(priv, msg, sizeof msg, data + offset, chunk, kFileResponse);
        if (!Taken(name, r, 1, true)) return Fail(name, KIVIPMI_COMMAND_FAILED);
        offset += chunk;
    } while (offset < length && r.reply()[0] != kStatusInProgress);

    uint8_t end[kFileHeader] = {kOpFile, id, static_cast<uint8_t>(type | kUploadEnd)};
    PutLe16(end + 3, chunk);
    PutLe16(end + 5, offset);
    r = Send(priv, end, sizeof end, nullptr, 0, kFileResponse);
    // Only an accepted end stores the file: anything else leaves the Kiv's
    // earlier one.
    if (!Taken(name, r, 1, false)) return Fail(name, KIVIPMI_COMMAND_FAILED);
    return KIVIPMI_SUCCESS;
}

uint32_t KcsPtKivReceiveFile(KivIpmi* t, uint8_t* buffer, uint8_t fileType, uint32_t bufferSize) {
    const char* name = "KcsPtKivReceiveFile";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !buffer || bufferSize == 0) return Fail(name, KIVIPMI_INVALID_PARAMETER);
    const uint8_t type = static_cast<uint8_t>(fileType << 3);
    uint8_t start[kFileHeader] = {kOpFile, 0, static_cast<uint8_t>(type | kDownloadStart)};
    KivExtDeadline deadline;
    uint8_t id = 0;
    KivRawResult r;
    uint32_t rc = Open(priv, name, start, sizeof start, nullptr, 0, kFileResponse, 1, id, r, deadline);
    if (rc != KIVIPMI_SUCCESS) return rc;
    if (!r.has(5)) return Fail(name, KIVIPMI_COMMAND_FAILED);
    const uint32_t length = r.reply()[3] | (r.reply()[4] << 8);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: file type %u, length %u\n", TRACE_FILE, __LINE__, fileType,
                    length);
    if (length >= bufferSize) return Fail(name, KIVIPMI_BUFFER_TOO_SMALL);  // the NUL must fit too

    uint32_t received = 0, ask = 0, offset = 0;
    do {
        ask = std::min<uint32_t>(kDownloadChunkMax, length - received);
        offset = received;  // the next chunk starts where the last one ended
        uint8_t msg[kFileHeader] = {kOpFile, id, static_cast<uint8_t>(type | kDownloadChunk)};
        PutLe16(msg + 3, ask);
        PutLe16(msg + 5, offset);
        r = Send(priv, msg, sizeof msg, nullptr, 0, kFetchResponse);
        if (!Taken(name, r, kFileHeader + ask, false)) return Fail(name, KIVIPMI_COMMAND_FAILED);
        std::memcpy(buffer + received, r.reply() + kFileHeader, ask);
        received += ask;
    } while (received < length);
    buffer[length] = 0;

    uint8_t end[kFileHeader] = {kOpFile, id, static_cast<uint8_t>(type | kDownloadEnd)};
    PutLe16(end + 3, ask);
    PutLe16(end + 5, offset);
    r = Send(priv, end, sizeof end, nullptr, 0, kFileResponse);
    if (!Taken(name, r, 1, false)) return Fail(name, KIVIPMI_COMMAND_FAILED);
    return KIVIPMI_SUCCESS;
}

}  // extern "C"
