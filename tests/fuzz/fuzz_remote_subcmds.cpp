// What the client-side subcommands of korvex -r read from the Kiv (record
// counts, pages, group lists, controller type and version, putfile status
// words) and configuration files through the variant reader: any bytes are
// taken without a fault, and every result stays within its bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inifile.h"
#include "korvexxt.h"
#include "subcommands/remotesub.h"
#include "transport/xmlhttp.h"

// The readers need no legacy path.
const korvexxtInterface* korvexxtGetInterface(int /*signature*/) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* text = bytes.c_str();   // as the exec reply arrives: NUL-terminated

    uint32_t count = 0;
    RemoteKorvexParseRecordCount(text, &count);
    size_t total = 0;
    for (std::string_view line : RemoteKorvexPageLines(text)) {
        if (line.find('\n') != std::string_view::npos) std::abort();
        uint32_t w = RemoteKorvexPageLineWeight(line);
        if (w != 1 && w != 2) std::abort();
        total += line.size() + 1;
    }
    if (total > std::strlen(text) + 1) std::abort();
    for (const std::string& g : RemoteKorvexGroupNames(text)) {
        if (g.empty() || g.size() > 254 || g.find('\n') != std::string::npos) std::abort();
    }
    uint32_t type = 0;
    RemoteKorvexParseControllerType(text, &type);
    if (type > 9999) std::abort();
    (void)RemoteKorvexParseVersion(text);
    int status = xmlHttpPutFileReplyStatus(bytes.data(), static_cast<uint32_t>(size));
    if (status != XMLHTTP_OK && status != XMLHTTP_UPLOAD_NO_PRIVILEGE && status != XMLHTTP_UPLOAD_REFUSED) std::abort();

    // The same bytes as a configuration file.
    const int fd = memfd_create("cfg", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    IniFile* tree = reinterpret_cast<IniFile*>(&count);
    uint32_t rc = RemoteKorvexIniFileOpen(path.c_str(), &tree);
    close(fd);
    if ((rc == INI_OK) != (tree != nullptr)) std::abort();
    for (uint32_t s = 0; IniSection* sec = inifileGetSection(tree, s); ++s) {
        if (std::strlen(inifileGetSectionName(sec)) > INI_MAX_TEXT) std::abort();
        for (uint32_t k = 0; IniKey* key = inifileGetKey(sec, k); ++k) {
            const char* v = inifileGetKeyValue(key);
            if (std::strlen(v) > INI_MAX_TEXT || std::strchr(v, '\n') || std::strchr(v, ';') ||
                std::strcmp(v, "******** (Write-Only)") == 0) {
                std::abort();
            }
        }
    }
    inifileClose(tree);
    return 0;
}
