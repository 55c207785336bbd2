// The configuration answers come from the controller: the group list of
// "getoid -t", the object lines of "getoid -g" and the CR-ended values of an
// object-0 read take any text, stay within their buffers and hand out only
// NUL-terminated names and values of the sizes the records hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vavizcfg.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void CheckObjects(const SpcmpObjectList& list, int capacity)
{
    Require(static_cast<int>(list.size()) <= capacity);
    for (const SPCMP_OBJECT_ENTRY& o : list) {
        Require(std::memchr(o.name, '\0', sizeof o.name) != nullptr);
        Require(std::memchr(o.value, '\0', sizeof o.value) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte picks the capacity and the static group to pair with.
    int capacity = 1 + data[0] % 64;
    const SPCMP_GROUP_ENTRY& group = groupTbl[data[0] % 18];
    // The answer as the shim hands it over: at most 4095 bytes, NUL-ended.
    std::string answer(reinterpret_cast<const char*>(data + 1), std::min<size_t>(size - 1, 4095));

    SpcmpGroupList groups;
    Require(getconfigParseGroupList(answer.c_str(), answer.size() + 1, &groups, capacity) == 0);
    Require(static_cast<int>(groups.rows.size()) <= capacity);
    for (const SPCMP_GROUP_ENTRY& g : groups.rows) Require(g.name && std::strlen(g.name) < SPCMP_GROUP_NAME_SIZE);

    SpcmpObjectList objects;
    int rc = getconfigParseObjects(answer.c_str(), answer.size() + 1, &objects, capacity);
    Require(rc == 0 || rc == 37);
    CheckObjects(objects, capacity);

    rc = getconfigPairColumns(answer.c_str(), answer.size() + 1, group.columns, &objects, capacity);
    Require(rc == 0 || rc == 37);
    CheckObjects(objects, capacity);
    return 0;
}
