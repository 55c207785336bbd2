// fwupdate's status polling on any answers: each input gives the firmware
// status byte and text of the polls in turn (NUL between them). Both roads
// run through a fake access library table with the pause faked; every run
// ends within the poll budget with a defined result.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vaviz.h"
#include "vavizfwupd.h"

namespace {

std::vector<std::string> g_answers;
size_t g_next = 0;
int g_polls = 0;

int FakeObjectName(int, const char* command, char* out, int outSize, int* status)
{
    *status = 0;
    out[0] = '\0';
    if (std::strcmp(command, "d_fwupdate -s") != 0) return 0;
    ++g_polls;
    if (g_answers.empty()) return 521;
    const std::string& a = g_answers[std::min(g_next++, g_answers.size() - 1)];
    // The first byte is the status (0x80 and above: a transport failure).
    uint8_t s = a.empty() ? 0 : static_cast<uint8_t>(a[0]);
    if (s >= 0x80 && s < 0xF0) return 530;
    *status = s >= 0xF0 ? (s == 0xFF ? -1 : s) : s % 4;
    std::snprintf(out, static_cast<size_t>(outSize), "%s", a.size() > 1 ? a.c_str() + 1 : "");
    return 0;
}

int FakeErrorMessage(int code, char* out, unsigned size)
{
    std::snprintf(out, size, "error %d", code);
    return 0;
}

void NoPause(int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    g_answers.clear();
    std::string all(reinterpret_cast<const char*>(data), size);
    for (size_t from = 0;;) {
        size_t nul = all.find('\0', from);
        g_answers.push_back(all.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
        if (nul == std::string::npos) break;
        from = nul + 1;
    }
    unsigned long state = 0;
    for (const auto& a : g_answers) vavizFwupdParseState(a.c_str(), &state);

    static libkivInterface table{};
    table.spcmpObjectName = FakeObjectName;
    table.tambGetErrorMessage = FakeErrorMessage;
    pLibkiv = &table;
    g_verbo = 0;
    g_log = 0;
    vavizFwupdSetPause(NoPause);
    std::snprintf(g_hdr, sizeof g_hdr, "korvex fwupdate:");
    const char* const roads[][3] = {{"fwupdate", "-u", nullptr}, {"fwupdate", "-g", "-u"}, {"fwupdate", "-g", nullptr}};
    for (const auto& road : roads) {
        for (bool remote : {false, true}) {
            g_bRemote = remote;
            g_next = 0;
            g_polls = 0;
            std::vector<std::string> words;
            for (const char* w : road)
                if (w) words.push_back(w);
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            vaviz_cmd_fwupdate(static_cast<int>(argv.size()), argv.data());
            Require(g_polls <= VAVIZ_FWUPD_POLLS);
        }
    }
    pLibkiv = nullptr;
    return 0;
}
