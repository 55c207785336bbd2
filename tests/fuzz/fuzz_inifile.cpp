// The INI reader takes any bytes: a file is parsed whole or refused, the
// counts match the lists, and a saved tree reads back with the same sections.
// Files of up to 1 MiB are tried (-max_len, set here unless given), and the
// reading and walking of one must take time in proportion to its size: a
// reader that appends or walks by index from the head fails the bound, and
// the first input also runs generated files of keys, up to 1 MiB, through it.
// One shape cannot round-trip: a line that began with a TAB before its '['
// is read as a key (TABs go after the section test), and its saved form
// "[...]...=..." reads back as a section; such trees are saved but not
// compared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "inifile.h"

namespace {

// A private directory for the saved copy, removed at exit.
char g_dir[] = "/tmp/fuzz_inifile.XXXXXX";
char g_saved[sizeof g_dir + 16];

const char* SavedPath()
{
    static const bool ready = [] {
        if (mkdtemp(g_dir) == nullptr ||
            snprintf(g_saved, sizeof g_saved, "%s/saved.ini", g_dir) >= static_cast<int>(sizeof g_saved)) {
            std::abort();
        }
        std::atexit([] {
            unlink(g_saved);
            rmdir(g_dir);
        });
        return true;
    }();
    (void)ready;
    return g_saved;
}

bool g_keyLooksLikeSection = false;

uint32_t NamedSections(IniFile* file)
{
    uint32_t named = 0;
    uint32_t count = 0;
    for (uint32_t i = 0; IniSection* s = inifileGetSection(file, i); ++i) {
        ++count;
        uint32_t keys = 0;
        for (uint32_t k = 0; IniKey* key = inifileGetKey(s, k); ++k) {
            ++keys;
            if (inifileGetKeyName(key) == nullptr || inifileGetKeyValue(key) == nullptr ||
                inifileGetKeyLineNumber(key) < 1) {
                std::abort();
            }
            if (inifileGetKeyName(key)[0] == '[') {
                g_keyLooksLikeSection = true;
            }
        }
        if (keys != inifileGetNumKeys(s) || inifileGetSectionLineNumber(s) < 1) {
            std::abort();
        }
        if (inifileGetSectionName(s)[0] != '\0') {
            ++named;
        }
    }
    if (count != file->sectionCount) {
        std::abort();
    }
    return named;
}

constexpr size_t kMiB = 1024 * 1024;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A linear reader stays far below this on the instrumented build (about a
// second for a MiB of short keys); a quadratic one passes it by minutes.
double AllowedSeconds(size_t size) { return 0.5 + 6.0 * static_cast<double>(size) / kMiB; }

// Reads the bytes as a file; INI_OK with *file set, or the refusal.
uint32_t ReadBytes(const uint8_t* data, size_t size, IniFile** file)
{
    *file = nullptr;
    const int fd = memfd_create("ini", MFD_CLOEXEC);
    if (fd < 0) {
        return INI_ERR_OPEN;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return INI_ERR_OPEN;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const uint32_t status = inifileOpen(path.c_str(), file);
    close(fd);
    return status;
}

void CheckTime(double start, size_t size)
{
    const double spent = CpuSeconds() - start;
    if (spent > AllowedSeconds(size)) {
        std::fprintf(stderr, "fuzz_inifile: %zu bytes took %.2f s to read and walk (bound %.2f s)\n", size, spent,
                     AllowedSeconds(size));
        std::abort();
    }
}

// One section of keys, in files doubling up to a MiB: the shape that makes a
// head-walking list slow, caught at the first size it passes the bound.
void LargeFilesOnce()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    std::string text = "[s]\n";
    unsigned key = 0;
    for (size_t size = 32 * 1024; size <= kMiB; size *= 2) {
        while (text.size() < size - 16) {
            text += "k" + std::to_string(key++) + "=\n";
        }
        const double start = CpuSeconds();
        IniFile* file = nullptr;
        if (ReadBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &file) != INI_OK) {
            std::abort();
        }
        NamedSections(file);
        CheckTime(start, text.size());
        inifileClose(file);
    }
}

}  // namespace

// Long inputs, and a hard bound on any one of them, unless the command line
// sets its own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char maxLen[] = "-max_len=1048576";
    static char timeout[] = "-timeout=60";
    args.assign(*argv, *argv + *argc);
    bool haveMaxLen = false;
    bool haveTimeout = false;
    for (int i = 1; i < *argc; ++i) {
        haveMaxLen = haveMaxLen || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
        haveTimeout = haveTimeout || std::strncmp((*argv)[i], "-timeout=", 9) == 0;
    }
    if (!haveTimeout) {
        args.insert(args.begin() + 1, timeout);
    }
    if (!haveMaxLen) {
        args.insert(args.begin() + 1, maxLen);
    }
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LargeFilesOnce();
    const double start = CpuSeconds();
    IniFile* file = nullptr;
    const uint32_t status = ReadBytes(data, size, &file);
    if (status != INI_OK) {
        if (file != nullptr) {
            std::abort();
        }
        CheckTime(start, size);
        return 0;
    }
    g_keyLooksLikeSection = false;
    const uint32_t named = NamedSections(file);
    CheckTime(start, size);
    const char* saved = SavedPath();
    if (inifileSave(file, saved) != INI_OK) {
        std::abort();
    }
    IniFile* again = nullptr;
    const uint32_t reread = inifileOpen(saved, &again);
    if (named == 0) {
        // Sections without names are not saved: nothing is left to load.
        if (reread != INI_ERR_NO_SECTION || again != nullptr) {
            std::abort();
        }
        inifileClose(file);
        return 0;
    }
    if (reread != INI_OK) {
        std::abort();
    }
    const bool comparable = !g_keyLooksLikeSection;
    if (comparable && (NamedSections(again) != named || again->sectionCount != named)) {
        std::abort();
    }
    inifileClose(again);
    inifileClose(file);
    return 0;
}
