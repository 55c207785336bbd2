// The configuration file reader of config -f takes any bytes: it hands out
// a whole tree or refuses the file with nothing handed out, and every key
// it keeps is one line of text a save could write again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config.h"
#include "inifile.h"
#include "korvexxt.h"

// The reader needs no legacy path.
const korvexxtInterface* korvexxtGetInterface(int /*signature*/) { return nullptr; }

namespace {

bool PlainText(const char* text)
{
    size_t n = strnlen(text, INI_TEXT_SIZE);
    if (n > INI_MAX_TEXT) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == ';') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("cfg", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    IniFile* tree = nullptr;
    const uint32_t status = KorvexIniFileOpen(path.c_str(), &tree);
    close(fd);
    if (status != INI_OK) {
        if (tree != nullptr) {
            std::abort();
        }
        return 0;
    }
    if (tree == nullptr) {
        std::abort();
    }
    uint32_t sections = 0;
    for (IniSection* s = tree->firstSection; s != nullptr; s = s->next) {
        ++sections;
        uint32_t keys = 0;
        if (!PlainText(s->name)) {
            std::abort();
        }
        for (IniKey* k = s->firstKey; k != nullptr; k = k->next) {
            ++keys;
            if (!PlainText(k->name) || !PlainText(k->value) || k->lineNumber < s->lineNumber ||
                strcmp(k->value, "******** (Write-Only)") == 0) {
                std::abort();
            }
        }
        if (keys != s->keyCount) {
            std::abort();
        }
    }
    if (sections != tree->sectionCount) {
        std::abort();
    }
    inifileClose(tree);
    return 0;
}
