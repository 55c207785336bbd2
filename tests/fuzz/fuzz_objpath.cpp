// Object paths, name/value lists and the instance and list buffers take any
// bytes. The first byte picks buffer sizes; the rest is split at '\n' into a
// path text, a list text and a name. A path that parses reads back within
// its buffer and formats back to the same class and key; a list that
// parses is rebuilt with NvPairListAppend and reads back the same. The
// instance and list readers are handed the input as a damaged buffer (its
// `end` clamped to the real size, as the caller that owns it knows it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instance.h"
#include "objpath.h"
#include "fuzz_support.h"

namespace {

// A text returned by a reader must end inside [base, base + size).
void InBuffer(const void* base, size_t size, const char* text)
{
    if (text == nullptr) {
        return;
    }
    const char* b = static_cast<const char*>(base);
    Require(text >= b && text < b + size);
    Require(std::memchr(text, '\0', static_cast<size_t>(b + size - text)) != nullptr);
}

void Path(const std::string& text, uint16_t size)
{
    std::vector<uint8_t> buffer(size);
    if (ObjectPathInit(buffer.data(), size, text.c_str()) != CIM_OK) {
        return;
    }
    const auto* path = reinterpret_cast<const ObjectPath*>(buffer.data());
    InBuffer(path, size, ObjectPathGetHost(path));
    InBuffer(path, size, ObjectPathGetNamespace(path));
    const char* className = ObjectPathGetClassName(path);
    Require(className != nullptr);
    InBuffer(path, size, className);
    const uint32_t keys = ObjectPathGetKeyCount(path);
    for (uint32_t i = 0; i < keys; ++i) {
        const char* name = ObjectPathGetKeyName(path, i);
        const char* value = ObjectPathGetKeyValue(path, i);
        Require(name != nullptr && value != nullptr);
        InBuffer(path, size, name);
        InBuffer(path, size, value);
        Require(ObjectPathGetPropertyValue(path, name) != nullptr);
    }
    Require(ObjectPathGetKeyName(path, keys) == nullptr);
    // One key formats back to a path of the same class and key.
    if (keys == 1 && className[0] != '\0' && std::strchr(className, ':') == nullptr) {
        const std::string name = ObjectPathGetKeyName(path, 0);
        const std::string value = ObjectPathGetKeyValue(path, 0);
        char formatted[1024];
        if (ObjectPathFormat(formatted, sizeof formatted, className, name.c_str(), value.c_str()) == CIM_OK) {
            std::vector<uint8_t> again(2048);
            Require(ObjectPathInit(again.data(), 2048, formatted) == CIM_OK);
            const auto* back = reinterpret_cast<const ObjectPath*>(again.data());
            Require(std::strcmp(ObjectPathGetClassName(back), className) == 0);
            Require(ObjectPathGetKeyCount(back) == 1);
            Require(name == ObjectPathGetKeyName(back, 0) && value == ObjectPathGetKeyValue(back, 0));
        }
    }
}

// The name readers take their buffer size in one byte.
constexpr uint8_t kNameSize = 255;

void List(const std::string& list, const std::string& wanted, uint8_t small)
{
    char out[256];
    // What a small buffer gets ends within it.
    NvPairListGetName(list.c_str(), small, small, out);
    Require(small == 0 || std::memchr(out, '\0', small) != nullptr);
    NvPairListGetValue(list.c_str(), wanted.c_str(), small, out);
    Require(small == 0 || std::memchr(out, '\0', small) != nullptr);

    // Every entry as the readers see it; a list without a malformed entry
    // rebuilds to one that reads back the same.
    std::vector<std::pair<std::string, std::string>> entries;
    for (uint16_t i = 0; i < 512; ++i) {
        const uint32_t status = NvPairListGetName(list.c_str(), i, kNameSize, out);
        if (status != NVPAIR_OK) {
            break;
        }
        std::string name = out;
        if (NvPairListGetValue(list.c_str(), name.c_str(), sizeof out, out) != NVPAIR_OK) {
            return;
        }
        entries.emplace_back(name, out);
    }
    std::string rebuilt(list.size() + 2, '\0');
    for (const auto& [name, value] : entries) {
        if (NvPairListAppend(rebuilt.data(), static_cast<uint32_t>(rebuilt.size()), name.c_str(), value.c_str()) !=
            CIM_OK) {
            return;   // an empty name: readable, not writable
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        Require(NvPairListGetName(rebuilt.c_str(), static_cast<uint16_t>(i), kNameSize, out) == NVPAIR_OK);
        Require(entries[i].first == out);
        char value[256];
        Require(NvPairListGetValue(rebuilt.c_str(), out, sizeof value, value) == NVPAIR_OK);
        std::string first;
        for (const auto& e : entries) {
            if (e.first == entries[i].first) {
                first = e.second;
                break;
            }
        }
        Require(first == value);
    }
}

// The input's bytes as a damaged instance and as a damaged list.
void Buffers(const uint8_t* data, size_t size)
{
    if (size < sizeof(ObjMgrInstanceList)) {
        return;
    }
    std::vector<uint8_t> copy(data, data + size);
    const uint32_t real = static_cast<uint32_t>(size);
    auto* instance = reinterpret_cast<ObjMgrInstance*>(copy.data());
    instance->magic = OBJMGR_INSTANCE_MAGIC;
    if (instance->end > real) {
        instance->end = real;
    }
    // A class name that does not lie in the buffer reads as the empty text.
    const char* className = ObjMgrInstanceGetClassName(instance);
    Require(className != nullptr);
    if (className[0] != '\0') {
        InBuffer(copy.data(), size, className);
    }
    const uint32_t count = ObjMgrInstanceGetPropertyCount(instance);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        if (ObjMgrInstanceGetPropertyAt(instance, i, &name, &value)) {
            InBuffer(copy.data(), size, name);
            InBuffer(copy.data(), size, value);
        }
    }
    InBuffer(copy.data(), size, ObjMgrInstanceGetPropertyValue(instance, "Name"));

    std::vector<uint8_t> again(data, data + size);
    auto* list = reinterpret_cast<ObjMgrInstanceList*>(again.data());
    list->magic = OBJMGR_INSTANCE_LIST_MAGIC;
    if (list->end > real) {
        list->end = real;
    }
    const uint32_t listed = ObjMgrInstanceListGetCount(list);
    for (uint32_t i = 0; i < listed && i < 64; ++i) {
        const ObjMgrInstance* at = ObjMgrInstanceListGetAt(list, i);
        if (at == nullptr) {
            continue;
        }
        const auto* begin = reinterpret_cast<const uint8_t*>(at);
        Require(begin >= again.data() && begin + sizeof(ObjMgrInstance) <= again.data() + size);
        Require(begin + at->end <= again.data() + size);
        const char* name = nullptr;
        const char* value = nullptr;
        if (ObjMgrInstanceGetPropertyAt(at, 0, &name, &value)) {
            InBuffer(begin, at->end, name);
            InBuffer(begin, at->end, value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint8_t sizes = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t first = rest.find('\n');
    const std::string pathText = rest.substr(0, first).c_str();
    const std::string tail = first == std::string::npos ? "" : rest.substr(first + 1);
    const size_t second = tail.find('\n');
    const std::string listText = tail.substr(0, second).c_str();
    const std::string name = second == std::string::npos ? "Name" : tail.substr(second + 1).c_str();

    // Small buffers now and then, to reach the refusals.
    const uint16_t pathSize = (sizes & 0x01) ? static_cast<uint16_t>(sizes) : 1024;
    Path(pathText, pathSize);
    List(listText, name, static_cast<uint8_t>(sizes >> 1));
    Buffers(data, size);
    return 0;
}
