// bench_decoder [RECORDS]: decodes RECORDS (default 100000) SEL records
// against a repository of 400 SDRs and prints the rate. The repository is
// walked once for the whole run; the walk count is printed to show it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cslf.h"
#include "sdr_fixture.h"

using namespace selfixture;

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    if (records <= 0) {
        std::fprintf(stderr, "usage: bench_decoder [RECORDS]\n");
        return 2;
    }

    // Four owners of 100 sensors each, names and types in turn, and a FRU
    // locator for every tenth entity.
    Repository repo;
    const uint8_t types[] = {0x01, 0x02, 0x04, 0x07, 0x08, 0x0C, 0x0D, 0x13, 0x25, 0x29};
    const char* names[] = {"Inlet Temp", "PS1 Voltage", "FAN 1 RPM", "CPU Machine Chk", "PS1 Status",
                           "ECC Corr Err", "Drive", "PCIE Fatal Err", "Riser Presence", "CMOS Battery"};
    for (int owner = 0; owner < 4; ++owner) {
        for (int n = 0; n < 100; ++n) {
            Sensor s{.owner = static_cast<uint8_t>(0x20 + 2 * owner), .number = static_cast<uint8_t>(n),
                     .entityId = static_cast<uint8_t>(n % 0x43), .entityInstance = 1,
                     .sensorType = types[n % 10], .eventType = static_cast<uint8_t>(n % 10 < 3 ? 0x01 : 0x6F),
                     .id = names[n % 10], .readableMask = 0x3F};
            repo.Add(n % 7 == 0 ? Compact(s) : Full(s));
            if (owner == 0 && n % 10 == 0) repo.Add(FruLocator(static_cast<uint8_t>(n % 0x43), 1, "Mezz Card"));
        }
    }

    // A mix of events, most of them naming a sensor of the repository.
    std::vector<Bytes> sel;
    for (int i = 0; i < 1000; ++i) {
        const int n = (i * 37) % 100;
        Event e{.time = 0x4BED2C1Du + static_cast<uint32_t>(i), .generator = static_cast<uint8_t>(0x20 + 2 * (i % 5)),
                .sensorType = types[n % 10], .sensorNumber = static_cast<uint8_t>(n),
                .dirType = static_cast<uint8_t>((n % 10 < 3 ? 0x01 : 0x6F) | (i % 3 == 0 ? 0x80 : 0)),
                .ed1 = static_cast<uint8_t>(0xA0 | (i % 10)), .ed2 = static_cast<uint8_t>(i), .ed3 = static_cast<uint8_t>(i * 7)};
        if (i % 50 == 0) e.recordType = 0xE1;
        sel.push_back(Sel(e));
    }

    const CSLFCallbacks cb{Repository::First, Repository::Next, nullptr};
    CSLFAttach(&cb);
    char time[64];
    char message[256];
    uint16_t timeSize = sizeof time;
    uint16_t messageSize = sizeof message;
    uint8_t severity = 0;
    long failures = 0;
    size_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < records; ++i) {
        const Bytes& r = sel[static_cast<size_t>(i) % sel.size()];
        if (CSLFSELEntryToStr(r.data(), nullptr, time, &timeSize, message, &messageSize, &severity, &repo) != 0) {
            ++failures;
        }
        checksum += static_cast<unsigned char>(message[0]) + severity;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CSLFDetach();
    std::printf("decoded %ld records in %.3f s: %.0f records/s (%zu SDR walks, %ld failures, checksum %zu)\n",
                records, seconds, seconds > 0 ? records / seconds : 0.0, repo.walks(), failures, checksum);
    return failures == 0 ? 0 : 1;
}
