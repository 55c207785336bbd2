// The readers of config -f on generated files of 10,000 to 100,000 keys,
// all in one section and one section per key: wall time of a read and the
// memory the tree holds (its records), against the file's size. A reader
// that appends in constant time reads ten times the keys in about ten
// times the time. Run from the build tree: build/bench/configreader_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "config.h"
#include "inifile.h"
#include "kcspt.h"
#include "korvexxt.h"

// The remote path in the library asks for the legacy path, which this
// program does not reach.
const korvexxtInterface* korvexxtGetInterface(int) { return nullptr; }

namespace {

std::string File(size_t keys, bool sectionPerKey)
{
    std::string text = sectionPerKey ? "" : "[cfgUserDomain]\n";
    for (size_t i = 0; i < keys; ++i) {
        if (sectionPerKey) text += "[cfgUserDomain]\n";
        text += "cfgUserDomainName=domain" + std::to_string(i) + ".example.test\n";
    }
    return text;
}

}  // namespace

int main()
{
    char path[] = "/tmp/korvex-configreader-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(fd);
    std::printf("%-10s %-9s %8s %10s %10s %10s %10s\n", "reader", "layout", "keys", "file KiB", "ms", "us/key",
                "tree KiB");
    int status = 0;
    for (bool perKey : {false, true}) {
        for (size_t keys : {10000u, 50000u, 100000u}) {
            const std::string text = File(keys, perKey);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            for (const char* reader : {"local", "passthru"}) {
                const auto start = std::chrono::steady_clock::now();
                IniFile* tree = nullptr;
                uint32_t rc = reader[0] == 'l' ? KorvexIniFileOpen(path, &tree) : KcsPtIniReadText(text, &tree);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                if (rc != INI_OK || tree == nullptr) {
                    std::printf("%s: the file was refused (%u)\n", reader, rc);
                    status = 1;
                    continue;
                }
                size_t held = sizeof(IniFile);
                for (IniSection* s = tree->firstSection; s != nullptr; s = s->next) {
                    held += sizeof(IniSection) + s->keyCount * sizeof(IniKey);
                }
                inifileClose(tree);
                std::printf("%-10s %-9s %8zu %10zu %10.1f %10.3f %10zu\n", reader, perKey ? "sections" : "one", keys,
                            text.size() / 1024, ms, ms * 1000.0 / static_cast<double>(keys), held / 1024);
            }
        }
    }
    unlink(path);
    return status;
}
