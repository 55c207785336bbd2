// The XML transport's answers come from the controller: the field reader,
// the code parser, the un-escaping, the getoid value, and the login and
// command readers behind the exchange take any bytes and never write past
// the caller's buffers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xmltcp.h"

namespace {

std::string g_answer;

int Answer(int, const char*, const char*, const char*, const void*, int, void* reply, int* replySize)
{
    if (static_cast<int>(g_answer.size()) > *replySize) return libkiv::XMLTCP_HTTP_FRAMING;
    std::memcpy(reply, g_answer.data(), g_answer.size());
    *replySize = static_cast<int>(g_answer.size());
    return 0;
}

int NoSleep(int) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace libkiv;
    // The login's progress dots are not the fuzzer's output.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size < 1) return 0;
    size_t room = 1 + data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Each reader within a buffer of `room` bytes with a guard behind it.
    std::vector<char> out(room + 1, '\x5a');
    for (const char* tags : {"<RC>\0</RC>", "<SID>\0</SID>", "<STATE>\0</STATE>", "<CMDOUTPUT>\0</CMDOUTPUT>"}) {
        const char* close = tags + std::strlen(tags) + 1;
        if (xmlTcpExtractXmlData(text.c_str(), out.data(), static_cast<int>(room), tags, close) == 0)
            Require(std::strlen(out.data()) < room);
        Require(out[room] == '\x5a');
    }
    unsigned code = 0;
    xmlTcpParseCode(text.c_str(), &code);
    xmlTcpUnescape(text.c_str(), out.data(), room);
    Require(std::strlen(out.data()) < room && out[room] == '\x5a');
    std::memset(out.data(), 'u', room);
    int rc = xmlTcpGetoidValue(text.c_str(), out.data(), room);
    Require(rc == 0 || rc == XMLTCP_INVALID_RESPONSE || rc == XMLTCP_BUFFER_TOO_SMALL);
    if (rc == 0) Require(std::strlen(out.data()) < room);
    else Require(out[0] == 'u');
    Require(out[room] == '\x5a');
    Require(xmlTcpEscape(text.c_str()).size() <= 6 * std::strlen(text.c_str()));

    // The same bytes as every answer of a login and of a command.
    g_answer = text;
    XmlTcpHooks hooks;
    hooks.send = Answer;
    hooks.sleep = NoSleep;
    xmlTcpSetHooks(&hooks);
    char sid[64];
    xmlTcpLogin(3, "root", "pw", sid, sizeof sid);
    int status = 0;
    xmlTcpObjectName(3, "getniccfg ", out.data(), static_cast<int>(room), &status);
    Require(out[room] == '\x5a');
    xmlTcpObjectIdGet(3, 1, 2, 0, out.data(), static_cast<int>(room), &status);
    Require(out[room] == '\x5a');
    xmlTcpSetHooks(nullptr);
    return 0;
}
