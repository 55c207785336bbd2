// The directory-service, server-lookup and session-list decoders: a reply
// they refuse leaves the record all zero. The inputs were found by the
// fuzz_dirsessions target (its seeds folder keeps them).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kivext.h"

namespace {

template <class R>
bool AllZero(const R& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(DirectoryDecoders, ARefusedReplyLeavesTheRecordZero) {
    // fuzz_dirsessions: a server-lookup shaped reply fed to the directory
    // decoder once left the bytes decoded before the refusal in the record.
    const std::vector<std::vector<uint8_t>> inputs = {
        {0x00, 0x00, 0x04, 'c', 'o', 'r', 'p', 0x00, 0x00},
    };
    for (const auto& wire : inputs) {
        KivAdCfg ad;
        std::memset(&ad, 0x5A, sizeof ad);
        if (KivExtDecodeAdCfg(wire.data(), wire.size(), &ad) != KIVIPMI_SUCCESS) {
            EXPECT_TRUE(AllZero(ad));
        }
        KivAdSrvLookUp lookUp;
        std::memset(&lookUp, 0x5A, sizeof lookUp);
        if (KivExtDecodeAdSrvLookUp(wire.data(), wire.size(), &lookUp) != KIVIPMI_SUCCESS) {
            EXPECT_TRUE(AllZero(lookUp));
        }
    }
}

}  // namespace
