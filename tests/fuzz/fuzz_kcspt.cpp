// What the pass-through handlers read from the firmware and from an
// administrator's file: the configuration file of config -f (the
// pass-through reader), the record count of a log's "-i" answer and the
// group list of "getconfig -h". The first byte chooses the reader.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "inifile.h"
#include "kcspt.h"

namespace {

bool Clean(const char* text)
{
    size_t n = strnlen(text, INI_TEXT_SIZE);
    if (n == INI_TEXT_SIZE) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

void Tree(std::string_view text)
{
    IniFile* tree = nullptr;
    const uint32_t status = KcsPtIniReadText(text, &tree);
    Require((status == INI_OK) == (tree != nullptr));
    if (tree == nullptr) return;
    for (IniSection* s = tree->firstSection; s != nullptr; s = s->next) {
        Require(Clean(s->name));
        for (IniKey* k = s->firstKey; k != nullptr; k = k->next) {
            Require(Clean(k->name) && Clean(k->value) && strchr(k->name, '=') == nullptr);
            Require(strcmp(k->value, "******** (Write-Only)") != 0);
        }
    }
    inifileClose(tree);
}

void Count(std::string_view text)
{
    uint32_t count = 0xFFFFFFFFu;
    if (KcsPtLogCount(text, &count)) {
        Require(count <= 0x7FFFFFFFu);
        Require(text.find(std::to_string(count)) != std::string_view::npos);
    }
}

void Groups(std::string_view text)
{
    struct Seen {
        size_t total = 0;
    } seen;
    const bool ok = KcsPtGroupList(
        text,
        [](std::string_view name, void* data) {
            Require(!name.empty() && name.back() != ':' && name.find('\n') == std::string_view::npos);
            Require(name.front() != ' ' && name.back() != ' ' && name.back() != '\r');
            static_cast<Seen*>(data)->total += name.size();
        },
        &seen);
    Require(ok == (text.size() < 4096));
    Require(seen.total <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        Tree(text);
        break;
    case 1:
        Count(text);
        break;
    default:
        Groups(text);
        break;
    }
    return 0;
}
