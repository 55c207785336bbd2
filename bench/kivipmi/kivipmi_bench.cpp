// Requests per second through the controller interface table against the
// host library stand-in. Run it from the build tree; it sets up its own
// simulation state and library path:
//   build/bench/kivipmi_bench [SECONDS_PER_CASE]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "kivipmi.h"
#include "simulated_kiv.hpp"

namespace {

// Calls the request in batches of 50, so that reading the clock weighs little on the rate. The
// deadline is checked only between batches, so a case runs somewhat past its time. A nonzero
// answer marks the printed line but still counts as a request.
double Run(const char* name, double seconds, const std::function<uint32_t()>& request) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    unsigned long n = 0, failed = 0;
    while (Clock::now() < end) {
        for (int i = 0; i < 50; ++i, ++n) failed += request() != 0;
    }
    // The rate uses the time really taken, not the time asked for, because the last batch
    // overruns.
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    double rate = n / took;
    std::printf("%-28s %9.0f requests/s  %7.1f us/request%s\n", name, rate, 1e6 / rate,
                failed ? "  (some failed!)" : "");
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    RunAgainstSimulatedKiv(argv);
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    KivIpmi table;
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    if (KivIpmiInit(&table, block) != 0) {
        std::fprintf(stderr, "kivipmi_bench: the table did not start\n");
        return 1;
    }
    uint8_t ip[4] = {10, 0, 1, 5};
    // Shared by both read cases; its contents are never looked at, only the status of each call.
    uint8_t out[20];
    uint16_t vlan = 0;
    std::printf("controller interface table against the host library stand-in\n");
    Run("getNicIpAddr (1 read)", seconds, [&] { return KIVIPMI_OP(&table, getNicIpAddr)(&table, out); });
    Run("setNicIpAddr (1 write)", seconds, [&] { return KIVIPMI_OP(&table, setNicIpAddr)(&table, ip); });
    Run("setNicVlanID (read+write)", seconds, [&] {
        // Each request writes a different number from the one before, starting at 1; the mask
        // keeps it to 12 bits, so 4095 is followed by 0.
        vlan = static_cast<uint16_t>((vlan + 1) & 0x0FFF);
        return KIVIPMI_OP(&table, setNicVlanID)(&table, vlan);
    });
    Run("getChanSecurityKey", seconds, [&] { return KIVIPMI_OP(&table, getChanSecurityKey)(&table, 1, out); });
    KivIpmiUninit(&table);
    RemoveSimulatedKivState();
    return 0;
}
