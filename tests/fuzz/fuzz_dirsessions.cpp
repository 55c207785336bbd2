// The reply decoders of the directory service (token 0x07), the server
// lookup (0x2D) and the session list (0x17) take any bytes: a record they
// accept holds no length past its field, a refused one is all zero, and the
// session list never yields more entries than asked or an unterminated text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kivext.h"

namespace {

template <class R>
void CheckRefused(uint32_t rc, const R& record) {
    if (rc == KIVIPMI_SUCCESS) return;
    if (rc != KIVIPMI_INVALID_DATA_FORMAT) std::abort();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An allocation of exactly the input, so that a read past it trips the sanitizer.
    std::vector<uint8_t> wire(data, data + size);

    KivAdCfg ad;
    std::memset(&ad, 0x5A, sizeof ad);
    uint32_t rc = KivExtDecodeAdCfg(wire.data(), wire.size(), &ad);
    CheckRefused(rc, ad);
    if (rc == KIVIPMI_SUCCESS) {
        for (char c : ad.reserved)
            if (c != 0) std::abort();
        if (ad.reserved778[0] || ad.reserved778[1] || ad.reserved778[2]) std::abort();
    }

    KivAdSrvLookUp lookUp;
    std::memset(&lookUp, 0x5A, sizeof lookUp);
    CheckRefused(KivExtDecodeAdSrvLookUp(wire.data(), wire.size(), &lookUp), lookUp);

    KivSessionRecord records[kKivSessionsMax + 1];
    std::memset(records, 0x5A, sizeof records);
    KivSessionListEnd end = KIV_SESSION_LIST_WHOLE;
    const uint16_t count = KivExtDecodeSessions(wire.data(), wire.size(), records, kKivSessionsMax, &end);
    if (count > kKivSessionsMax) std::abort();
    // "More" only for a full list, and a list of no bytes is whole.
    if (end == KIV_SESSION_LIST_MORE && count != kKivSessionsMax) std::abort();
    if (wire.empty() && end != KIV_SESSION_LIST_WHOLE) std::abort();
    for (uint16_t i = 0; i < count; ++i) {
        const KivSessionRecord& r = records[i];
        if (r.addressLen > 39 || r.address[r.addressLen] != 0 || r.userName[r.userNameLen] != 0) std::abort();
    }
    // The record after the last one decoded is untouched.
    const auto* tail = reinterpret_cast<const uint8_t*>(&records[count]);
    for (size_t i = 0; i < sizeof records[0]; ++i)
        if (tail[i] != 0x5A) std::abort();
    return 0;
}
