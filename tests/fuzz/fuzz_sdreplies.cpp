// The SD card family's reply decoders take any bytes: a reply shorter than
// the bytes a decoder reads is refused and leaves the output as it was;
// an accepted one yields fields within their bit widths.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kivext_sd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An allocation of exactly the input, so that a read past it trips the sanitizer.
    std::vector<uint8_t> wire(data, data + size);
    const uint8_t* p = wire.data();
    NorbalCardInfo card;
    std::memset(&card, 0x5A, sizeof card);
    if (NorbalDecodeCardInfo(p, size, &card) != (size >= 10)) std::abort();
    NorbalPartitionInfo part;
    std::memset(&part, 0x5A, sizeof part);
    if (NorbalDecodePartitionInfo(p, size, &part)) {
        if (size < 13 || part.emulation > 7 || part.access > 3 || part.attach > 3 || part.format > 7) std::abort();
    } else if (part.emulation != 0x5A) {
        std::abort();
    }
    uint16_t mask = 0xA5A5;
    if (!NorbalDecodePartitionList(p, size, &mask) && mask != 0xA5A5) std::abort();
    uint8_t flag = 0x5A, label[6] = {};
    if (!NorbalDecodeBootPartition(p, size, &flag, label) && flag != 0x5A) std::abort();
    uint8_t record[8];
    std::memset(record, 0x5A, sizeof record);
    if (NorbalDecodeProgress(p, size, 7, record)) {
        if (record[3] != 7) std::abort();
    } else if (record[0] != 0x5A) {
        std::abort();
    }
    return 0;
}
