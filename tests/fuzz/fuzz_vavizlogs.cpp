// The legacy log readers' answers come from the controller: the trace log
// slice cutter, the Kiv log trailer, the SEL record count and the core dump
// marker take any text, stay within it and only ever shorten it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vaviz.h"
#include "vavizlogs.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > VAVIZ_ANSWER_SIZE) return 0;
    // The first byte picks the page size and the current offset.
    int pageLines = data[0] % 3 == 0 ? 0 : data[0] % 30;
    unsigned long current = data[0] * 97ul;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();
    const size_t length = text.size();

    std::string t = text;
    VavizTraceSlice s = vavizTraceSlice(t.data(), current, pageLines);
    Require(std::strlen(t.c_str()) <= length);
    if (s.marker) {
        Require(s.kept == std::strlen(t.c_str()));
        Require(pageLines == 0 || s.lines <= pageLines);
        Require(s.kept == 0 || t[s.kept - 1] == '\n');
    }

    t = text;
    unsigned long next = 0;
    long records = -1;
    bool trailer = vavizKivlogTrailer(t.data(), &next, &records);
    Require(trailer == (length >= VAVIZ_KIVLOG_TRAILER));
    if (trailer) Require(std::strlen(t.c_str()) == length - VAVIZ_KIVLOG_TRAILER && records >= 0);

    t = text;
    long number = -1;
    if (vaviz_util_find_num(t.data(), &number) == 0) Require(number >= 0 && std::strlen(t.c_str()) < length);
    else Require(t == text);

    t = text;
    if (vavizNextRecord(t.data(), &next)) Require(std::strlen(t.c_str()) < length);
    return 0;
}
