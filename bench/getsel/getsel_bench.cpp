// korvex getsel over 1,000 event-log records against the host library
// stand-in: the wall time of a whole listing and the number of SEL cache
// attaches it cost (from the stand-in's request log; one is the target).
// Local korvex needs the superuser and runs in a mount namespace of its own.
// Run from a Release build tree: build/bench/getsel_bench [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulated_kiv.hpp"

namespace {

namespace fs = std::filesystem;

// The seeding loop prints each record number as two bytes, so this has to stay at or below 65535.
constexpr unsigned kRecords = 1000;


// Counts at most one attach per log line, by plain text match on the entry point's name. A log
// that can't be opened gives 0, as the loop then reads no line.
unsigned Attaches(const fs::path& log)
{
    std::ifstream in(log);
    unsigned n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"op\":\"HBRIDGESELCacheAttach\"") != std::string::npos) ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (geteuid() != 0) {
        std::fprintf(stderr, "getsel_bench: local korvex needs the superuser\n");
        return 1;
    }
    // Text that isn't a number becomes 0 and is raised to 1, so the list of times is never empty
    // when its front and back are read.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char base[] = "/tmp/korvex-getsel-bench-XXXXXX";
    if (mkdtemp(base) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(base);
    for (const char* sub : {"state", "run", "vartmp"}) fs::create_directory(dir / sub);
    const std::string state = (dir / "state").string();
    {
        // The inner block closes the stream, which flushes the file before kivctl is told to read
        // it.
        std::ofstream seed(dir / "sel.txt");
        for (unsigned i = 1; i <= kRecords; ++i) {
            char line[40];
            // The record number goes first, low byte first: record 1000 (0x3E8) starts with e803.
            // The other 14 bytes are the same in every record.
            std::snprintf(line, sizeof line, "%02x%02x021d2c4b4b330004013001090000\n", i & 0xFF, i >> 8);
            seed << line;
        }
    }
    if (RunWithKivState({KORVEX_BUILD_DIR "/bin/kivctl", "sel", "add", "--file", (dir / "sel.txt").string()}, state) != 0) {
        std::fprintf(stderr, "getsel_bench: seeding the event log failed\n");
        fs::remove_all(dir);
        return 1;
    }
    const std::vector<std::string> list{KORVEX_BUILD_DIR "/tests/front_nsrun", (dir / "run").string(),
                                        (dir / "vartmp").string(), KORVEX_BUILD_DIR "/bin/korvex", "getsel"};
    std::vector<double> times;
    unsigned attaches = 0;
    for (int i = 0; i < runs; ++i) {
        // Without this the count would add up over the runs and take in whatever the seeding
        // logged.
        fs::remove(dir / "state" / "requests.log");
        const auto start = std::chrono::steady_clock::now();
        const int status = RunWithKivState(list, state);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            std::fprintf(stderr, "getsel_bench: getsel exited %d\n", status);
            fs::remove_all(dir);
            return 1;
        }
        times.push_back(seconds);
        // The log is read after the clock has stopped. Keeping the highest count lets a single run
        // with extra attaches show in the result.
        attaches = std::max(attaches, Attaches(dir / "state" / "requests.log"));
    }
    // The median, best and worst are picked by position, so the order matters. With 5 runs the
    // median is index 2; an even number of runs takes the upper of the two middle times.
    std::sort(times.begin(), times.end());
    std::printf("getsel of %u records: median %.3f s, best %.3f s, worst %.3f s over %d runs (target under 2 s)\n",
                kRecords, times[times.size() / 2], times.front(), times.back(), runs);
    std::printf("SEL cache attaches per listing: %u (target 1)\n", attaches);
    fs::remove_all(dir);
    return 0;
}
