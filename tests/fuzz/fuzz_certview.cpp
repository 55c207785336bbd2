// The certificate view the Kiv answers becomes a listing that never runs
// past its output, and a key text parameter is found whole or not at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cert_methods.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: the output's size (and headers on or off); the rest the text.
    const uint32_t outSize = 1 + (data[0] >> 1) * 8;
    const bool headers = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<char> out(outSize + 16, '\x5A');
    out[0] = '\0';
    const bool fits = MeCertListing(text.c_str(), headers, out.data(), outSize);
    if (std::memchr(out.data(), '\0', outSize) == nullptr) std::abort();
    for (size_t i = outSize; i < out.size(); ++i)
        if (out[i] != '\x5A') std::abort();
    if (!fits && out[0] != '\0') std::abort();

    std::vector<char> value(64, '\x5A');
    const uint32_t rc = MePkSshNvPairListGetLongValue(text.c_str(), "KeyText", 64, value.data());
    if (std::memchr(value.data(), '\0', value.size()) == nullptr) std::abort();
    if (rc == 0) {
        // The long value runs to the end of the list (the name may stand
        // earlier too, inside another pair).
        const std::string found(value.data());
        const std::string list(text.c_str());
        if (!list.ends_with(std::string("KeyText=").append(found))) std::abort();
    }
    return 0;
}
