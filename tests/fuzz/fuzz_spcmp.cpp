// SPCMP answers and CHAP packets come from the controller: the answer check
// and the challenge reader take any bytes, never read or hand out bytes
// beyond what was received, and a frame built from any payload checks out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "oscommon.h"
#include "spcmp.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace libkiv;
    if (size < 3) return 0;
    uint8_t type = data[0] & 0x0F, id = data[1];
    size_t replyMax = data[2];
    const uint8_t* body = data + 3;
    size_t n = size - 3;

    // The answer to a request of `type` and `id`, in a buffer of its own size.
    std::vector<uint8_t> answer(body, body + n);
    const uint8_t* out = nullptr;
    size_t count = 0;
    int status = -1;
    int rc = SpcmpCheckAnswer(answer.data(), answer.size(), type, id, replyMax, &out, &count, &status);
    if (rc == LIBKIV_OK) {
        Require(count <= replyMax && answer.size() >= SPCMP_ANSWER_OVERHEAD + 1);
        Require(out == answer.data() + SPCMP_ANSWER_DATA_OFFSET && count == answer.size() - SPCMP_ANSWER_OVERHEAD);
        Require(status == answer[4] && answer[3] == id);
    } else {
        Require(rc == LIBKIV_INVALID_MESSAGE_ID || rc == LIBKIV_INVALID_MESSAGE_TYPE ||
                rc == LIBKIV_INVALID_RESPONSE || rc == LIBKIV_BUFFER_TOO_SMALL);
    }

    // The challenge: header first, then the whole packet.
    unsigned length = 0;
    rc = SpcmpChapCheckHeader(body, n < 4 ? n : 4, &length);
    SpcmpChapChallenge chap;
    int prc = SpcmpChapParseChallenge(body, n, &chap);
    if (prc == LIBKIV_OK) {
        Require(rc == LIBKIV_OK && n >= length && length <= SPCMP_CHAP_BUFFER_SIZE + 4);
        Require(chap.valueSize <= SPCMP_CHAP_MAX_VALUE && 5u + chap.valueSize <= length);
        Require(std::memcmp(chap.value, body + 5, chap.valueSize) == 0 && chap.identifier == body[1]);
        uint8_t digest[16];
        Require(SpcmpChapResponseValue(chap.identifier, "secret", chap.value, chap.valueSize, digest));
    }

    // A frame of any payload sums to 0 and carries its own length.
    std::vector<uint8_t> frame;
    if (n >= 1 && SpcmpBuildFrame(type, id, body, n, frame)) {
        Require(frame.size() == n + SPCMP_FRAME_OVERHEAD);
        unsigned sum = 0;
        for (uint8_t b : frame) sum += b;
        Require((sum & 0xFF) == 0 && (frame[1] | (frame[2] << 8)) == frame.size() && frame[3] == id);
    }

    // The pipe's setoid text: escaped so that no bare quote ends the field.
    std::vector<char> text(body, body + n);
    text.push_back('\0');
    std::vector<char> escaped;
    if (SpcmpEscapeValue(text.data(), escaped)) {
        for (size_t i = 0; i < escaped.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(escaped[i]);
            Require((c >= 0x20 || c == '\t') && c != 0x7F);
            if (escaped[i] == '\\') {
                Require(i + 1 < escaped.size());
                ++i;
            } else {
                Require(escaped[i] != '"' && escaped[i] != '\'');
            }
        }
    }
    return 0;
}
