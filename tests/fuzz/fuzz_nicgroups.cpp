// The reply decoder of the IPv6 address group (token 0x20) takes any bytes:
// a record it accepts holds no length past its field and zero in its
// reserved bytes, a record it refuses is all zero, and whatever it accepts
// encodes again as a masked write of bounded length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kivext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An allocation of exactly the input, so that a read past it trips the sanitizer.
    std::vector<uint8_t> wire(data, data + size);
    KivIPv6ExtGroup record;
    std::memset(&record, 0x5A, sizeof record);
    uint32_t rc = KivExtDecodeIPv6Ext(wire.data(), wire.size(), &record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    if (rc != KIVIPMI_SUCCESS) {
        if (rc != KIVIPMI_INVALID_DATA_FORMAT) std::abort();
        for (size_t i = 0; i < sizeof record; ++i)
            if (bytes[i] != 0) std::abort();
        return 0;
    }
    const uint8_t lengths[] = {record.addressLen, record.gatewayLen, record.linkLocalLen,
                               record.ext2Len,    record.dns1Len,    record.dns2Len};
    for (uint8_t n : lengths)
        if (n > 40) std::abort();
    for (const KivIPv6ExtAddress& a : record.ext)
        if (a.addressLen > 40) std::abort();
    if (bytes[250] != 0) std::abort();
    for (size_t i = 253; i <= 264; ++i)
        if (bytes[i] != 0) std::abort();
    uint8_t out[kKivIPv6ExtWriteMax];
    size_t length = 0;
    if (KivExtEncodeIPv6Ext(&record, 0xFFFF, out, &length) != KIVIPMI_SUCCESS || length > sizeof out) std::abort();
    return 0;
}
