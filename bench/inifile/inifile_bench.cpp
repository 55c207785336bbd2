// inifileOpen on generated files of 10,000 to 200,000 keys: all keys in one
// section, or one key per section (the two lists the reader appends to), and
// the same files with a bad last line, which the reader must refuse after
// reading everything before it. Each file is also walked by index, as the
// configuration loaders walk it. Shown: milliseconds to read, to walk, and
// the heap bytes the tree holds per key and per byte of the file (both stay
// flat as the files grow when appending and walking take constant time).
//   build/bench/inifile_bench
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inifile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::string MakeFile(unsigned keys, bool sectionEach, bool badLast)
{
    std::string text;
    text.reserve(static_cast<size_t>(keys) * 32);
    if (!sectionEach) text += "[cfgBench]\n";
    for (unsigned i = 0; i < keys; ++i) {
        if (sectionEach) text += "[cfgBench" + std::to_string(i % 97) + "]\n";
        text += "cfgBenchObject" + std::to_string(i) + "=" + std::to_string(i * 7u) + "\n";
    }
    if (badLast) text += "a line without an equals sign\n";
    return text;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main()
{
    char path[] = "/tmp/inifile_bench.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    close(fd);
    std::printf("%-9s %-8s %-7s %10s %10s %10s %10s %12s\n", "keys", "layout", "file", "bytes", "read ms", "walk ms",
                "heap/key", "heap/byte");
    for (unsigned keys : {10000u, 50000u, 100000u, 200000u}) {
        for (bool sectionEach : {false, true}) {
            for (bool badLast : {false, true}) {
                const std::string text = MakeFile(keys, sectionEach, badLast);
                std::FILE* out = std::fopen(path, "w");
                if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
                    return 1;
                const size_t before = HeapInUse();
                IniFile* tree = nullptr;
                uint32_t line = 0;
                const auto start = Clock::now();
                const uint32_t status = inifileOpen(path, &tree, &line);
                const double readMs = Ms(start);
                const size_t held = HeapInUse() - before;
                double walkMs = 0;
                unsigned walked = 0;
                if (status == INI_OK) {
                    const auto walk = Clock::now();
                    for (uint32_t s = 0; IniSection* section = inifileGetSection(tree, s); ++s)
                        for (uint32_t k = 0; inifileGetKey(section, k) != nullptr; ++k) ++walked;
                    walkMs = Ms(walk);
                }
                const bool expected = badLast ? status == INI_ERR_SYNTAX && line > keys : status == INI_OK && walked == keys;
                std::printf("%-9u %-8s %-7s %10zu %10.1f %10.1f %10.0f %12.1f%s\n", keys,
                            sectionEach ? "sections" : "one", badLast ? "refused" : "read", text.size(), readMs,
                            walkMs, status == INI_OK ? static_cast<double>(held) / keys : 0.0,
                            status == INI_OK ? static_cast<double>(held) / static_cast<double>(text.size()) : 0.0,
                            expected ? "" : "  UNEXPECTED");
                inifileClose(tree);
                if (!expected) {
                    unlink(path);
                    return 1;
                }
            }
        }
    }
    unlink(path);
    return 0;
}
