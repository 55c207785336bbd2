// The reader of `config -f` takes any bytes. Odd first byte: the input is
// the file as it stands; a file that is read is a tree whose counts match
// its lists, and a refused one gives a status and no tree. Even first byte:
// the input is turned into a file of the shape `getconfig -f` writes (a
// "[group]" line, "object=value" and "# object=value" lines, a blank line
// after each section) with the values the writer can hold, and the reader
// must give back the same sections with the same keys, the write-only
// placeholder left out.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "inifile.h"
#include "korvexxt.h"
#include "fuzz_support.h"

// The remote path in the library asks for the legacy path, which this
// program does not reach.
const korvexxtInterface* korvexxtGetInterface(int) { return nullptr; }

namespace {

constexpr const char* kWriteOnly = "******** (Write-Only)";

struct Key {
    std::string name;
    std::string value;
};
struct Section {
    std::string name;
    std::vector<Key> keys;
};

// Reads the text through a file descriptor path, as the command opens it.
uint32_t Read(const std::string& text, IniFile** tree)
{
    *tree = nullptr;
    const int fd = memfd_create("cfg", MFD_CLOEXEC);
    if (fd < 0) {
        return INI_ERR_OPEN;
    }
    if (!text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return INI_ERR_OPEN;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const uint32_t status = KorvexIniFileOpen(path.c_str(), tree);
    close(fd);
    return status;
}

std::vector<Section> Walk(IniFile* tree)
{
    std::vector<Section> sections;
    uint32_t count = 0;
    for (uint32_t i = 0; IniSection* s = inifileGetSection(tree, i); ++i) {
        ++count;
        Section section{inifileGetSectionName(s), {}};
        uint32_t keys = 0;
        for (uint32_t k = 0; IniKey* key = inifileGetKey(s, k); ++k) {
            ++keys;
            Require(inifileGetKeyName(key) != nullptr && inifileGetKeyValue(key) != nullptr);
            Require(std::strlen(inifileGetKeyValue(key)) <= INI_MAX_TEXT);
            section.keys.push_back({inifileGetKeyName(key), inifileGetKeyValue(key)});
        }
        Require(keys == inifileGetNumKeys(s));
        sections.push_back(std::move(section));
    }
    Require(count == tree->sectionCount);
    return sections;
}

// Takes bytes from the input as a little cursor.
struct Bytes {
    const uint8_t* at;
    const uint8_t* end;
    uint8_t Next() { return at < end ? *at++ : 0; }
    bool Done() const { return at >= end; }
};

// A name of the tables' kind: letters and digits.
std::string Name(Bytes& in)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "cfg";
    for (size_t n = in.Next() % 24; n > 0 && !in.Done(); --n) {
        name += kChars[in.Next() % (sizeof kChars - 1)];
    }
    return name;
}

// A value as the group display shows it: printable, no blank or '#' at its
// ends (the reader trims those), no ';' (the reader's comment), at most the
// 255 characters of the display's value buffer.
std::string Value(Bytes& in)
{
    std::string value;
    const size_t length = in.Next() | (in.Next() & 1) << 8;
    for (size_t n = length; n > 0 && !in.Done() && value.size() < 255; --n) {
        char c = static_cast<char>(0x20 + in.Next() % 0x5F);
        if (c == ';') {
            c = ':';
        }
        value += c;
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '#')) {
        value.erase(0, 1);
    }
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    return value;
}

void WriterShape(Bytes in)
{
    std::vector<Section> written;
    std::string file;
    while (!in.Done() && written.size() < 32) {
        Section section{Name(in), {}};
        file += "[" + section.name + "]\n";
        for (size_t n = in.Next() % 8; n > 0 && !in.Done(); --n) {
            const uint8_t kind = in.Next();
            Key key{Name(in), (kind & 0x0F) == 0 ? kWriteOnly : Value(in)};
            const std::string prefix = (kind & 0x10) ? "# " : "";
            // The writer never writes a line longer than the reader takes:
            // such an object is named and left out of the file.
            const size_t room = 255 - prefix.size() - key.name.size() - 1;
            if (key.value.size() > room) {
                key.value.resize(room);
                while (!key.value.empty() && key.value.back() == ' ') {
                    key.value.pop_back();
                }
            }
            file += prefix + key.name + "=" + key.value + "\n";
            if (key.value != kWriteOnly) {
                section.keys.push_back(key);
            }
        }
        file += "\n";
        written.push_back(std::move(section));
    }
    IniFile* tree = nullptr;
    const uint32_t status = Read(file, &tree);
    // Every name and value the writer writes fits the reader.
    Require(status == INI_OK && tree != nullptr);
    const std::vector<Section> read = Walk(tree);
    inifileClose(tree);
    Require(read.size() == written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        Require(read[i].name == written[i].name);
        Require(read[i].keys.size() == written[i].keys.size());
        for (size_t k = 0; k < read[i].keys.size(); ++k) {
            Require(read[i].keys[k].name == written[i].keys[k].name);
            Require(read[i].keys[k].value == written[i].keys[k].value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] & 1) {
        IniFile* tree = nullptr;
        const uint32_t status = Read(std::string(reinterpret_cast<const char*>(data + 1), size - 1), &tree);
        if (status != INI_OK) {
            Require(tree == nullptr);
            return 0;
        }
        Require(tree != nullptr);
        Walk(tree);
        inifileClose(tree);
        return 0;
    }
    WriterShape(Bytes{data + 1, data + size});
    return 0;
}
