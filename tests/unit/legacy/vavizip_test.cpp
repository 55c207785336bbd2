// The older Kivs' check of an IP address value: four decimal parts of at
// most 255, leading zeros being the part's own.
#include <gtest/gtest.h>

#include "vavizcfg.h"

namespace {

TEST(LegacyIpValue, PartsAreReadByTheirValue)
{
    const char* const accepted[] = {"0001.2.3.4", "010.0.0.1", "000.000.000.000", "00000255.1.1.1", "1.2.3.0255"};
    const char* const refused[] = {"0256.1.1.1", "1.2.3.00000256", "1.2.3.99999999999999999999", "1.2.3.+4",
                                   "1.2.3. 4", "1..2.3"};
    char message[256];
    for (const char* value : accepted) {
        EXPECT_EQ(verifyDataSize(0x11, value, message, sizeof message), 0) << value;
    }
    for (const char* value : refused) {
        EXPECT_EQ(verifyDataSize(0x11, value, message, sizeof message), 1) << value;
        EXPECT_STREQ(message, "invalid IP field, expecting dotted decimal format range of 0-255\n") << value;
    }
}

}  // namespace
