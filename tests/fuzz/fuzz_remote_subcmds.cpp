// What the client-side subcommands of korvex -r read from the Kiv (record
// counts, pages, group lists, controller type and version, putfile status
// words) and configuration files through the variant reader: any bytes are
// taken without a fault, and every result stays within its bounds. The
// same bytes as one group's "getconfig -f" answer: what the save keeps
// loads back through both readers with every value as the line shows it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "inifile.h"
#include "korvexxt.h"
#include "output.h"
#include "subcommands/remotesub.h"
#include "transport/xmlhttp.h"

// The readers need no legacy path.
const korvexxtInterface* korvexxtGetInterface(int /*signature*/) { return nullptr; }

namespace {

IniFile* ReadAs(const std::string& text, bool variant)
{
    const int fd = memfd_create("saved", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    IniFile* tree = nullptr;
    uint32_t rc = variant ? RemoteKorvexIniFileOpen(path.c_str(), &tree) : inifileOpen(path.c_str(), &tree);
    close(fd);
    if (rc != INI_OK) std::abort();
    return tree;
}

// The kept lines of a save: each key's value is its line's text after '='.
void CheckSaved(const std::string& kept)
{
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < kept.size();) {
        size_t lf = kept.find('\n', pos);
        if (lf == std::string::npos) lf = kept.size();
        std::string line = kept.substr(pos, lf - pos);
        if (lf < kept.size() && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = lf + 1;
    }
    for (bool variant : {false, true}) {
        IniFile* tree = ReadAs(kept, variant);
        for (uint32_t s = 0; IniSection* sec = inifileGetSection(tree, s); ++s) {
            if (strcasecmp(inifileGetSectionName(sec), "cfgA") != 0) std::abort();
            for (uint32_t k = 0; IniKey* key = inifileGetKey(sec, k); ++k) {
                const std::string& line = lines.at(static_cast<size_t>(inifileGetKeyLineNumber(key)) - 1);
                if (line.substr(line.find('=') + 1) != inifileGetKeyValue(key)) std::abort();
            }
        }
        inifileClose(tree);
    }
}

}  // namespace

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

    // The save's messages go to a buffer of their own.
    static char messages[KORVEX_PRINT_BUFFER_SIZE];
    KorvexSetOutputContext(KORVEX_OUTPUT_MODE_CRLF);
    KorvexSetOutputBuffer(messages, sizeof messages);
    std::string kept;
    uint32_t leftOut = 0;
    const bool whole = RemoteKorvexSaveableLines("cfgA", bytes, &kept, &leftOut);
    if ((!whole && !kept.empty()) || kept.size() > bytes.size()) std::abort();
    if (!kept.empty()) CheckSaved(kept + "\r\n");   // as the save ends each group
    return 0;
}
