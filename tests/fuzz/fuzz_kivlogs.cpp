// The Kiv's log texts take any bytes: the split into line records stays
// within the cache (at most 2730 records of at most 255 characters, each
// terminated), and every record parses into terminated fields of their size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kivext.h"
#include "logs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kKivLogTextMax) return 0;
    // An allocation of exactly the input, so that a read past it trips the sanitizer.
    std::vector<uint8_t> text(data, data + size);
    static auto cache = std::make_unique<KivLogCache>();
    uint32_t left = 0;
    KivExtSplitLog(text.data(), text.size(), cache.get(), &left);
    if (cache->count > kKivLogRecords) std::abort();
    for (uint16_t i = 0; i < cache->count; ++i) {
        const char* line = reinterpret_cast<const char*>(cache->records[i]);
        if (strnlen(line, kKivLogRecordSize) > kKivLogLineMax) std::abort();
        for (uint8_t type : {SYSCORE_LOG_TRACELOG, SYSCORE_LOG_KIVLOG}) {
            SyscoreLogRecord record;
            std::memset(&record, 0, sizeof record);
            LogParseLine(type, line, &record);
            if (strnlen(record.timestamp, sizeof record.timestamp) == sizeof record.timestamp ||
                strnlen(record.source, sizeof record.source) == sizeof record.source ||
                strnlen(record.description, sizeof record.description) == sizeof record.description ||
                std::strcmp(record.severity, "255") != 0)
                std::abort();
        }
    }
    return 0;
}
