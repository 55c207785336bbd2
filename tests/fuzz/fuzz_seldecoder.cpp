// The SEL record decoder takes any record against any SDR repository: byte 0
// picks the buffer sizes, the next 16 bytes are the SEL record, and every
// following 64 bytes one SDR (each in an allocation of exactly 64 bytes, so
// that a read past a record trips the sanitizer). The texts it writes end
// within their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cslf.h"

namespace {

struct Repository {
    std::vector<std::vector<uint8_t>> records;
    size_t pos = 0;
};

const uint8_t* First(void* context) {
    auto* repo = static_cast<Repository*>(context);
    repo->pos = 0;
    return repo->records.empty() ? nullptr : repo->records[0].data();
}

const uint8_t* Next(const uint8_t*, void* context) {
    auto* repo = static_cast<Repository*>(context);
    return ++repo->pos < repo->records.size() ? repo->records[repo->pos].data() : nullptr;
}

void CheckTerminated(const std::vector<char>& buffer) {
    if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSelRecordSize + 1) return 0;
    const uint8_t sizes = data[0];
    std::vector<uint8_t> sel(data + 1, data + 1 + kSelRecordSize);
    Repository repo;
    for (size_t at = 1 + kSelRecordSize; at + kSdrRecordSize <= size && repo.records.size() < 64;
         at += kSdrRecordSize) {
        repo.records.emplace_back(data + at, data + at + kSdrRecordSize);
    }
    const CSLFCallbacks cb{First, Next, nullptr};
    CSLFAttach(&cb);

    // Small buffers now and then, to reach the refusals.
    uint16_t timeSize = (sizes & 0x01) ? static_cast<uint16_t>(31 + (sizes >> 4)) : 64;
    uint16_t messageSize = (sizes & 0x02) ? static_cast<uint16_t>(1 + (sizes >> 2)) : 256;
    std::vector<char> time(timeSize, 'x');
    std::vector<char> message(messageSize, 'x');
    uint8_t severity = 0xEE;
    const int rc = CSLFSELEntryToStr(sel.data(), nullptr, time.data(), &timeSize, message.data(), &messageSize,
                                     &severity, &repo);
    if (rc == 0) {
        CheckTerminated(time);
        CheckTerminated(message);
        if (severity > 5) std::abort();
    } else if (rc != 1 && rc != 2) {
        std::abort();
    }
    CSLFDetach();
    return 0;
}
