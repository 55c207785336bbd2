// The XML transport's file packets come from the controller: the packet
// reader takes any bytes, and the fetch and send loops, answered by any
// sequence of packets, end within their bounds and either complete or leave
// the earlier local file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xmlfile.h"
#include "xmltcp.h"

namespace {

std::vector<std::string> g_answers;
size_t g_next = 0;
size_t g_posts = 0;

int Answer(int, const char*, const char*, const char*, const void*, int, void* reply, int* replySize)
{
    ++g_posts;
    if (g_next >= g_answers.size()) return libkiv::XMLTCP_READ_FAILED;
    const std::string& a = g_answers[g_next++];
    if (static_cast<int>(a.size()) > *replySize) return libkiv::XMLTCP_HTTP_FRAMING;
    std::memcpy(reply, a.data(), a.size());
    *replySize = static_cast<int>(a.size());
    return 0;
}

std::string g_dir;

void RemoveDir()
{
    for (const char* f : {"/x", "/up"}) unlink((g_dir + f).c_str());
    rmdir(g_dir.c_str());
}

// A directory of this run's own, removed at exit. The transfers sync what
// they write, so the directory is on a memory file system where there is
// one: on a disk every input would wait for the device.
const std::string& Dir()
{
    if (g_dir.empty()) {
        struct stat shm {};
        const bool memory = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
        std::string name = memory ? "/dev/shm/fuzz_xmlfile.XXXXXX" : "/tmp/fuzz_xmlfile.XXXXXX";
        if (!mkdtemp(name.data())) std::abort();
        g_dir = name;
        std::atexit(RemoveDir);
    }
    return g_dir;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace libkiv;
    XmlFilePacket p;
    if (XmlFileParsePacket(data, size, &p)) Require(p.data == data + 4 && p.dataLength == size - 5);

    // Answers: each a length byte (times 9, so that full blocks occur) and
    // that many bytes, the rest repeating.
    g_answers.clear();
    for (size_t i = 0; i < size;) {
        size_t n = std::min<size_t>(data[i] * 9u, size - i - 1);
        g_answers.emplace_back(reinterpret_cast<const char*>(data + i + 1), n);
        i += 1 + n;
    }
    XmlTcpHooks hooks;
    hooks.send = Answer;
    xmlTcpSetHooks(&hooks);

    std::string target = Dir() + "/x";
    { std::ofstream(target, std::ios::binary) << "earlier"; }
    g_next = g_posts = 0;
    int rc = xmlTcpGetFile(3, target.c_str(), "sslcert");
    Require(g_posts <= g_answers.size() + 1);
    if (rc != 0) Require(Read(target) == "earlier");

    std::string source = Dir() + "/up";
    { std::ofstream(source, std::ios::binary) << std::string(size * 7, 's'); }
    g_next = g_posts = 0;
    xmlTcpPutFile(3, source.c_str(), "sslcert");
    Require(g_posts <= g_answers.size() + 1);
    xmlTcpSetHooks(nullptr);
    return 0;
}
