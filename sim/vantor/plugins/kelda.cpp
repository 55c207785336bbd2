// The data accessor "kelda" (stand-in): answers every request with its own
// words, one <nvp> element each, so that a test sees what was sent. Two
// words steer it: keldafailcall=N makes the N-th call of the process answer
// none, keldasleepms=N delays each answer (10 s at most).
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vanda.h"

namespace {

std::atomic<unsigned long> gCalls{0};

bool ValueOf(std::string_view word, std::string_view name, unsigned long* pValue) {
    if (word.size() <= name.size() + 1 || word.compare(0, name.size(), name) != 0 || word[name.size()] != '=')
        return false;
    const std::string v(word.substr(name.size() + 1));
    char* end = nullptr;
    const unsigned long n = std::strtoul(v.c_str(), &end, 10);
    if (end == v.c_str() || *end != '\0') return false;
    *pValue = n;
    return true;
}

void Escape(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
}

}  // namespace

#define KELDA_EXPORT extern "C" __attribute__((visibility("default")))

KELDA_EXPORT astring* kelda_sendCmd(s32 numNVPair, astring** ppNVPair) {
    const unsigned long call = ++gCalls;
    if (numNVPair < 0 || (numNVPair > 0 && ppNVPair == nullptr)) return nullptr;
    std::string xml;
    unsigned long failCall = 0, sleepMs = 0;
    for (s32 i = 0; i < numNVPair; ++i) {
        const std::string_view w = ppNVPair[i] != nullptr ? ppNVPair[i] : "";
        ValueOf(w, "keldafailcall", &failCall);
        ValueOf(w, "keldasleepms", &sleepMs);
        xml += "<nvp>";
        Escape(xml, w);
        xml += "</nvp>";
    }
    if (sleepMs > 0) {
        if (sleepMs > 10000) sleepMs = 10000;
        const timespec ts{static_cast<time_t>(sleepMs / 1000), static_cast<long>(sleepMs % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
    if (failCall != 0 && call == failCall) return nullptr;
    auto* text = static_cast<astring*>(std::malloc(xml.size() + 1));
    if (text != nullptr) std::memcpy(text, xml.c_str(), xml.size() + 1);
    return text;
}

#ifndef KELDA_NO_FREEDATA
KELDA_EXPORT void kelda_freeData(astring* pData) { std::free(pData); }
#endif

KELDA_EXPORT void kelda_destroy(void) {}
