// The SSH public-key record of token 0x2B takes any reply: an accepted
// record holds no key longer than its slot and encodes back to the bytes it
// came from (up to any tail after the fourth key); a refused one is all zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kivext_certs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> wire(data, data + size);
    KivPKSSH record;
    std::memset(&record, 0x5A, sizeof record);
    const uint32_t rc = KivExtDecodePKSSH(wire.data(), wire.size(), &record);
    if (rc != KIVIPMI_SUCCESS) {
        if (rc != KIVIPMI_INVALID_DATA_FORMAT) std::abort();
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        for (size_t i = 0; i < sizeof record; ++i)
            if (bytes[i] != 0) std::abort();
        return 0;
    }
    for (const KivPKSSHKey& k : record.key)
        if (k.length > kKivPKSSHKeyMax) std::abort();
    std::vector<uint8_t> again(sizeof(KivPKSSH));
    size_t length = 0;
    if (KivExtEncodePKSSH(&record, 0x1F, again.data(), &length) != KIVIPMI_SUCCESS) std::abort();
    if (length > wire.size() || std::memcmp(again.data(), wire.data(), length) != 0) std::abort();
    return 0;
}
