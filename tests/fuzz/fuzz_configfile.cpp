// The reader of `config -f` takes any bytes. First byte 1 modulo 4: the
// input is the file as it stands; a file that is read is a tree whose counts
// match its lists, and a refused one gives a status and no tree. First byte
// 3 modulo 4: the rest, a pattern of lines, is repeated into a file of
// about 4 KiB, read the same way; one such input in 1024 (chosen by a hash
// of the input, so that a finding replays) makes it about 1 MiB, where a
// reader's cost per line shows (a read of 1 MiB costs as much as a thousand
// small inputs in the instrumented build), while most inputs stay small and
// explore the reader. Every read ends within a time in proportion to the file (a
// reader that walks its lists for each line does not). Even first byte:
// the input is turned into a file of the shape `getconfig -f` writes (a
// "[group]" line, "object=value" and "# object=value" lines, a blank line
// after each section) with the values the writer can hold, and the reader
// must give back the same sections with the same keys, the write-only
// placeholder left out.
#include <sys/mman.h>
#include <unistd.h>

#include <ctime>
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

// Walks the lists themselves: a lookup by position would cost as much as
// the quadratic reader this target is to catch.
std::vector<Section> Walk(IniFile* tree)
{
    std::vector<Section> sections;
    uint32_t count = 0;
    for (IniSection* s = tree->firstSection; s != nullptr; s = s->next) {
        ++count;
        Section section{inifileGetSectionName(s), {}};
        uint32_t keys = 0;
        for (IniKey* key = s->firstKey; key != nullptr; key = key->next) {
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

// The thread's own processor time: the bound below holds however many other
// runs share the machine (./test runs every target at once).
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A read as the command makes it, within a bound of processor time in
// proportion to the size: 100 ms, and 6 s a MiB more (generous for an
// instrumented build, far below what a walk of the lists per line takes on
// a file of 1 MiB).
void ReadWithinTime(const std::string& text)
{
    const double start = CpuMs();
    IniFile* tree = nullptr;
    const uint32_t status = Read(text, &tree);
    if (status != INI_OK) {
        Require(tree == nullptr);
    } else {
        Require(tree != nullptr);
        Walk(tree);
        inifileClose(tree);
    }
    Require(CpuMs() - start < 100.0 + 6000.0 * static_cast<double>(text.size()) / (1024.0 * 1024.0));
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
    // A file without a section is no configuration the writer writes; the
    // reader refuses it.
    if (written.empty()) {
        Require(status == KORVEX_INI_ERR_NO_SECTION && tree == nullptr);
        return;
    }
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

// One input in 1024 by its FNV-1a hash: a mutation changes the hash, so the
// share stays the same however the corpus grows.
bool LargeOne(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash % 1024 == 0;
}

}  // namespace

// 10 seconds an input unless the command line asks otherwise: a reader far
// slower than the bound above is stopped as a time-out rather than waited
// for. The inputs themselves keep libFuzzer's default size; the large
// files are made from them (above).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char timeout[] = "-timeout=10";
    args.assign(*argv, *argv + *argc);
    bool given = false;
    for (int i = 1; i < *argc; ++i) {
        given = given || std::strncmp((*argv)[i], "-timeout=", 9) == 0;
    }
    if (!given) {
        args.insert(args.begin() + 1, timeout);
    }
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 3) == 1) {
        ReadWithinTime(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    if ((data[0] & 3) == 3) {
        // The pattern's first line once (a section header, say), the rest
        // over and over.
        const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
        const size_t cut = input.find('\n');
        const std::string head = cut == std::string::npos ? "" : input.substr(0, cut + 1);
        const std::string pattern = cut == std::string::npos ? input : input.substr(cut + 1);
        const size_t target = LargeOne(data, size) ? (1u << 20) : (4u << 10);
        std::string text = head;
        if (!pattern.empty()) {
            text.reserve(target + pattern.size());
            while (text.size() < target) {
                text += pattern;
            }
        }
        ReadWithinTime(text);
        return 0;
    }
    WriterShape(Bytes{data + 1, data + size});
    return 0;
}
