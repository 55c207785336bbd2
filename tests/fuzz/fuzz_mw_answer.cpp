// The firmware middleware's answers as the pass-through layer collects them
// and the getters and setters copy them. Every raw request of the host
// library is answered from the input: a control byte (bit 0 set: the
// request fails; else the response holds `control >> 2` bytes from the
// network function on, cut to what was asked for), then those bytes. Once
// the input is spent every request gets a zero answer, which ends each
// exchange. The reply a command collects ends within its buffer; the getter
// hands back that reply without its line end, and never an "ERROR: " answer
// as a value. Waits of the layer do not sleep here (fuzz_kiv.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "syscore.h"
#include "fuzz_kiv.h"
#include "fuzz_support.h"

namespace {

struct Feed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    size_t calls = 0;
};
Feed g_feed;

uint16_t Command(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response)
{
    ++g_feed.calls;
    std::memset(response, 0, sizeof *response);
    if (g_feed.at >= g_feed.size) {
        response->responseLength = request->responseLength;
        response->data[0] = request->data[0];
        response->data[1] = request->data[1];
        return 1;
    }
    const uint8_t control = g_feed.data[g_feed.at++];
    if (control & 1) {
        response->driverStatus = control & 2;
        return (control & 2) ? 1 : 0;
    }
    size_t n = std::min<size_t>(control >> 2, g_feed.size - g_feed.at);
    // A response longer than asked for is served too: the layer must refuse it.
    response->responseLength = static_cast<uint32_t>(n);
    n = std::min<size_t>(n, sizeof response->data);
    std::memcpy(response->data, g_feed.data + g_feed.at, n);
    g_feed.at += n;
    return 1;
}

void Free(void*) {}

void Serve(const uint8_t* data, size_t size)
{
    g_feed = Feed{data, size, 0, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    TuloTable tulo{};
    tulo.HBRIDGECommand = Command;
    fuzzkiv::Ready(tulo);
    tulo.HBRIDGEIFreeGeneric = Free;
    KivIpmiPrivateData priv{};
    priv.pTulo = &tulo;
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_pPrivateData].data = &priv;
    table.slot[KIVIPMI_SLOT_KcsPtKivProcessCmd].op = reinterpret_cast<KivIpmiSlotFn>(KcsPtKivProcessCmd);
    table.slot[KIVIPMI_SLOT_KcsPtKivCheckMw].op = reinterpret_cast<KivIpmiSlotFn>(KcsPtKivCheckMw);
    g_pKivIpmi = &table;

    const uint8_t control = data[0];
    const uint8_t* feed = data + 1;
    const size_t fed = size - 1;

    // The reply as the pass-through layer collects it.
    const uint32_t replySize = (control & 1) ? 2u + (control >> 1) : SYSCORE_MW_BUFFER_SIZE;
    std::vector<char> reply(replySize, 'x');
    Serve(feed, fed);
    const uint32_t rc = KivMwProcessCmd("getconfig -g cfgSerial -o cfgSerialSshEnable", reply.data(), replySize);
    Require(std::memchr(reply.data(), '\0', replySize) != nullptr);
    // Every request is answered, so the exchange ends once the input is spent.
    Require(g_feed.calls <= fed + 1300);
    if (rc == KIVIPMI_SUCCESS) {
        Require(std::strlen(reply.data()) <= std::max<size_t>(fed, 1));
    }

    // The getter over the same answers.
    std::string collected;
    if (replySize == SYSCORE_MW_BUFFER_SIZE && rc == KIVIPMI_SUCCESS) {
        collected = reply.data();
    }
    const uint16_t outSize = (control & 2) ? static_cast<uint16_t>(1 + (control >> 2)) : 256;
    std::vector<char> out(outSize, 'x');
    Serve(feed, fed);
    if (SyscoreMwGetValue("getconfig -g cfgSerial -o cfgSerialSshEnable", out.data(), outSize) == SYSCORE_OK) {
        Require(std::memchr(out.data(), '\0', outSize) != nullptr);
        const std::string value = out.data();
        Require(value.find("ERROR: ") == std::string::npos);
        if (replySize == SYSCORE_MW_BUFFER_SIZE && rc == KIVIPMI_SUCCESS) {
            const std::string expected = collected.size() < 2 ? "" : collected.substr(0, collected.size() - 2);
            Require(value == expected.c_str());
        }
    }
    Serve(feed, fed);
    const SyscoreStatus set = SyscoreMwSetValue("config -g cfgSerial -o cfgSerialSshEnable", "1", false);
    if (set == SYSCORE_OK && replySize == SYSCORE_MW_BUFFER_SIZE && rc == KIVIPMI_SUCCESS) {
        Require(collected.find("ERROR: ") == std::string::npos);
    }

    // A file download: its chunks land within the buffer.
    const uint32_t fileSize = (control & 4) ? 1u + (control >> 3) : 4096;
    std::vector<uint8_t> file(fileSize + 1, 0xEE);
    Serve(feed, fed);
    KcsPtKivReceiveFile(&table, file.data(), KCSPT_FILE_CSR, fileSize);
    Require(file[fileSize] == 0xEE);
    Serve(feed, fed);
    uint32_t absent = 0;
    KcsPtKivCheckMw(&table, &absent);
    KivMwCheckAvail();
    g_pKivIpmi = nullptr;
    return 0;
}
