// The virtual-media and share reply decoders (tokens 0x0E and 0x27) take
// any bytes: the first input byte picks the record, the rest is the payload
// the Kiv sends. A payload they accept gives texts within their fields and
// free of control characters; one they refuse leaves an all-zero record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kivext.h"

namespace {

template <class R>
void Zeroed(const R& r) {
    static const R zero{};
    if (std::memcmp(&r, &zero, sizeof r) != 0) std::abort();
}

void Text(const char* text, size_t length, size_t capacity) {
    if (length > capacity) std::abort();
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* wire = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        KivVMediaSharingGroup r;
        std::memset(&r, 0xA5, sizeof r);
        uint32_t rc = KivExtDecodeVMediaSharing(wire, n, &r);
        if (rc != KIVIPMI_SUCCESS) {
            if (rc != KIVIPMI_INVALID_DATA_FORMAT) std::abort();
            Zeroed(r);
            return 0;
        }
        Text(r.userName, r.userNameLen, sizeof r.userName);
        Text(r.password, r.passwordLen, sizeof r.password);
        Text(r.shareName, r.shareNameLen, sizeof r.shareName);
    } else {
        KivVmCfg r;
        std::memset(&r, 0xA5, sizeof r);
        uint32_t rc = KivExtDecodeVmCfg(wire, n, &r);
        if (rc != KIVIPMI_SUCCESS) {
            if (rc != KIVIPMI_INVALID_DATA_FORMAT) std::abort();
            Zeroed(r);
            return 0;
        }
        Text(r.imagePath, r.imagePathLen, sizeof r.imagePath);
        Text(r.imageFileName, r.imageFileNameLen, sizeof r.imageFileName);
    }
    return 0;
}
