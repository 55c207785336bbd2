// The SPCMP frame, its checksum and the answer checks both transports share.
#include <cstring>
#include <new>

#include "oscommon.h"
#include "spcmp.h"

namespace libkiv {

bool SpcmpBuildFrame(uint8_t type, uint8_t id, const uint8_t* payload, size_t length, std::vector<uint8_t>& frame)
{
    if (!payload || length < 1 || length > SPCMP_MAX_PAYLOAD) return false;
    size_t total = length + SPCMP_FRAME_OVERHEAD;
    try {
        frame.assign(total, 0);
    } catch (...) {
        return false;
    }
    // The type sits in the high four bits, so type 5 gives 0x50 and the low bits stay free for
    // flags.
    frame[0] = static_cast<uint8_t>((type & 0x0F) << 4);
    // The length counts the whole frame, low byte first: 300 is 0x012C and goes out as 2C 01.
    frame[1] = static_cast<uint8_t>(total & 0xFF);
    frame[2] = static_cast<uint8_t>(total >> 8);
    frame[3] = id;
    std::memcpy(frame.data() + 4, payload, length);
    // This comes last because the sum covers every byte before it.
    frame[total - 1] = OSCommonGetChecksum(frame.data(), static_cast<int>(total - 1));
    return true;
}

int SpcmpCheckAnswer(const uint8_t* answer, size_t received, uint8_t type, uint8_t id, size_t replyMax,
                     const uint8_t** data, size_t* dataLength, int* status)
{
    auto at = [&](size_t i) -> uint8_t { return answer && i < received ? answer[i] : 0; };
    if (at(3) != id) return LIBKIV_INVALID_MESSAGE_ID;
    // An answer carries the request's type plus one: 5 is answered by 6.
    if ((at(0) >> 4) != ((type + 1) & 0x0F)) return LIBKIV_INVALID_MESSAGE_TYPE;
    // At least one data byte is required. Past this point the direct reads of answer are within
    // the received bytes.
    if (received < SPCMP_ANSWER_OVERHEAD + 1) return LIBKIV_INVALID_RESPONSE;
    size_t n = received - SPCMP_ANSWER_OVERHEAD;
    if (n > replyMax) return LIBKIV_BUFFER_TOO_SMALL;
    // The pointer leads into the caller's answer buffer, so it is valid only as long as that
    // buffer.
    if (data) *data = answer + SPCMP_ANSWER_DATA_OFFSET;
    if (dataLength) *dataLength = n;
    if (status) *status = answer[4];
    return LIBKIV_OK;
}

bool SpcmpEscapeValue(const char* value, std::vector<char>& out)
{
    out.clear();
    for (const char* p = value; *p; ++p) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
        // signed.
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
        if (*p == '\\' || *p == '"' || *p == '\'') out.push_back('\\');
        out.push_back(*p);
    }
    return true;
}

}  // namespace libkiv
