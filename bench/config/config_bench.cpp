// korvex getconfig -f against the host library stand-in: how many
// host-library calls each extended-configuration group costs in one save
// (a group is read once per process, however many of its objects the file
// holds), and the wall time of a full save. Counts come from the stand-in's
// request log. Local korvex needs the superuser and runs in a mount
// namespace of its own. Run from the build tree: build/bench/config_bench [RUNS]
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
#include <map>
#include <string>
#include <vector>

#include "simulated_kiv.hpp"

namespace {

namespace fs = std::filesystem;


std::string Field(const std::string& line, const std::string& name)
{
    std::string key = "\"" + name + "\":\"";
    size_t at = line.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return line.substr(at, line.find('"', at) - at);
}

struct GroupCost {
    unsigned frames = 0;    // header reads: one per group read that reached the Kiv
    unsigned requests = 0;  // header and chunk requests
};

}  // namespace

int main(int argc, char** argv)
{
    if (geteuid() != 0) {
        std::fprintf(stderr, "config_bench: local korvex needs the superuser\n");
        return 1;
    }
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char base[] = "/tmp/korvex-config-bench-XXXXXX";
    if (mkdtemp(base) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path dir(base);
    for (const char* sub : {"state", "run", "vartmp"}) fs::create_directory(dir / sub);
    const std::string state = (dir / "state").string();
    const std::string file = (dir / "kiv.cfg").string();
    const std::vector<std::string> save{KORVEX_BUILD_DIR "/tests/front_nsrun", (dir / "run").string(),
                                        (dir / "vartmp").string(), KORVEX_BUILD_DIR "/bin/korvex",
                                        "getconfig", "-f", file};

    std::vector<double> times;
    std::map<std::string, GroupCost> groups;
    std::map<std::string, unsigned> entries;
    for (int i = 0; i < runs; ++i) {
        fs::remove(fs::path(state) / "requests.log");
        auto start = std::chrono::steady_clock::now();
        int status = RunWithKivState(save, state);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (status != 0) {
            std::fprintf(stderr, "config_bench: getconfig -f answered %d\n", status);
            fs::remove_all(dir);
            return 1;
        }
        if (i == 0) {
            std::ifstream log(fs::path(state) / "requests.log");
            for (std::string line; std::getline(log, line);) {
                if (Field(line, "face") != "hostbridge") continue;
                std::string op = Field(line, "op");
                ++entries[op];
                if (op == "HBRIDGEGetKIVExtendedConfigParameter") {
                    GroupCost& g = groups[Field(line, "token")];
                    ++g.requests;
                    g.frames += Field(line, "offset") == "0000";
                }
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("korvex getconfig -f against the stand-in, %d runs\n\n", runs);
    std::printf("extended-configuration group reads of one save:\n  token  group reads  requests\n");
    for (const auto& [token, g] : groups) std::printf("  0x%s   %11u  %8u\n", token.c_str(), g.frames, g.requests);
    std::printf("\nhost-library calls of one save, by entry point:\n");
    unsigned total = 0;
    for (const auto& [op, n] : entries) {
        std::printf("  %-40s %6u\n", op.c_str(), n);
        total += n;
    }
    std::printf("  %-40s %6u\n\n", "all", total);
    std::printf("wall time of a save: min %.1f ms, median %.1f ms, max %.1f ms\n", times.front(),
                times[times.size() / 2], times.back());
    fs::remove_all(dir);
    return 0;
}
