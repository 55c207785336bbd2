// The firmware's help listings come from the controller: the public-command
// test, the line splitter of "t3debug gethelp -v" and the usage finder of
// "-v -y" take any text and stay within their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vaviz.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void Discard(const char* text) { Require(text != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte gives the length of the name asked for.
    size_t nameLength = data[0] % 32;
    if (nameLength + 1 > size) return 0;
    std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    std::string listing(reinterpret_cast<const char*>(data + 1 + nameLength), size - 1 - nameLength);
    name = name.c_str();
    listing = listing.c_str();

    bool listed = vavizListsCommand(listing.c_str(), name.c_str());
    Require(!listed || !name.empty());

    char command[64], description[128];
    size_t lines = 0;
    for (const char* p = listing.c_str(); p && *p; ++lines) {
        std::memset(command, 'x', sizeof command);
        std::memset(description, 'x', sizeof description);
        const char* next = cmdtableParseCommandAndDesc(p, command, description);
        Require(next > p && next <= listing.c_str() + listing.size());
        Require(std::memchr(command, 0, sizeof command) && std::memchr(description, 0, sizeof description));
        p = next;
    }
    Require(lines <= listing.size());
    cmdtableFirmwareUsageText(listing.c_str(), name.c_str(), Discard);
    uint32_t mask = 9;
    if (check_msg_level(name.c_str(), &mask) == 0) Require(mask <= 7);
    return 0;
}
