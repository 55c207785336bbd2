// The INI reader takes any bytes: a file is parsed whole or refused, the
// counts match the lists, and a saved tree reads back with the same sections.
// One shape cannot round-trip: a line that began with a TAB before its '['
// is read as a key (TABs go after the section test), and its saved form
// "[...]...=..." reads back as a section; such trees are saved but not
// compared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("ini", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    IniFile* file = nullptr;
    const uint32_t status = inifileOpen(path.c_str(), &file);
    close(fd);
    if (status != INI_OK) {
        if (file != nullptr) {
            std::abort();
        }
        return 0;
    }
    g_keyLooksLikeSection = false;
    const uint32_t named = NamedSections(file);
    const char* saved = SavedPath();
    if (inifileSave(file, saved) != INI_OK) {
        std::abort();
    }
    IniFile* again = nullptr;
    if (inifileOpen(saved, &again) != INI_OK) {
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
