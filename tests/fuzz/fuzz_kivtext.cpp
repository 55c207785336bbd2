// The Kiv-text filter on any bytes a Kiv, the middleware or a peer sends (the
// input is that text as it stands). Oracles: what the filter shows holds no
// control byte but LF, tab and a CR just before LF; it is at most four times
// as long; without a backslash in the input, undoing the "\xNN" forms gives
// the input back; the printers' formatter shows a "%s" argument exactly so.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strlib.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

std::string Undo(const std::string& shown)
{
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size()) {
            out += static_cast<char>(std::strtoul(shown.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

std::string Formatted(bool endsLine, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string Formatted(bool endsLine, const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    Require(StrVFormatShown(out, 1u << 20, endsLine, format, args));
    va_end(args);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string shown = StrShowControls(text);
    Require(shown.size() <= 4 * text.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if (c == '\r') Require(i + 1 < shown.size() && shown[i + 1] == '\n');
        else Require(c >= 0x20 ? c != 0x7F : (c == '\n' || c == '\t'));
    }
    if (text.find('\\') == std::string::npos) Require(Undo(shown) == text);

    const std::string upToNul = text.substr(0, text.find('\0'));
    Require(Formatted(false, "[%s]", upToNul.c_str()) == "[" + StrShowControls(upToNul) + "]");
    const std::string line = Formatted(true, "%s", upToNul.c_str());
    if (!upToNul.empty() && upToNul.back() == '\r')
        Require(line == StrShowControls(upToNul.substr(0, upToNul.size() - 1)) + "\r");
    else
        Require(line == StrShowControls(upToNul));
    if (size > 0) Require(Formatted(false, "%c", text[0]) == StrShowControls(text.substr(0, 1)));
    return 0;
}
