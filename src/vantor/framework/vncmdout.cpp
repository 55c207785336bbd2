// Printers of the framework: output and error streams, redirection to the
// files of -outc/-outa/-errc/-erra, and time stamps.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vncmdfile.h"
#include "vncmdint.hpp"

namespace vncmd {

// Formats text and carries it to a stream, with one route for all printers: they reach
// VNCmdOutErrf, which formats and calls WriteText; that picks the stream, adds a stamp and makes a
// single call to VNCmdWriteStream. A failed write there sets process-wide flags, asks the module
// to exit and later makes VNCmdExitStatus turn a zero status into 1. Formatting happens under the
// export context saved at attach, which is put back afterwards.
std::string FormatV(const char* pFormat, va_list args) {
    va_list again;
    // The first pass uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, pFormat, args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    // n is the full length without the NUL, even when the text was cut: 511 characters fit the
    // small buffer, 512 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), pFormat, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string Format(const char* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    std::string out = FormatV(pFormat, args);
    va_end(args);
    return out;
}

bool CopyText(std::span<char> dst, std::string_view src) {
    if (dst.empty()) return false;
    // The NUL needs a byte too: 8 characters do not fit in 8 bytes, 7 do.
    if (src.size() >= dst.size()) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst.data(), src.data(), src.size());
    dst[src.size()] = '\0';
    return true;
}

namespace {

// Makes the context saved at module attach current while it lives.
class SavedContextScope {
public:
    SavedContextScope() : previous_(SMGetExportContext()) { SMSetExportContext(VNCmdModGetOrigECI()); }
    ~SavedContextScope() { SMSetExportContext(previous_); }
    SavedContextScope(const SavedContextScope&) = delete;
    SavedContextScope& operator=(const SavedContextScope&) = delete;

private:
    void* previous_;
};

}  // namespace

s32 WriteText(VNCmdControl* pCtl, bool toError, u32 mask, std::string_view text) {
    if (pCtl == nullptr) return -2;
    FILE* stream = toError ? pCtl->pErrStream : pCtl->pOutStream;
    FILE* once = nullptr;
    if (stream == nullptr) {
        const char* path = toError ? pCtl->errPath : pCtl->outPath;
        // Without an open stream, a configured path is opened for this one print, appending so
        // that earlier prints stay, and closed below. If it cannot be opened, the text goes to the
        // standard stream.
        if (path[0] != '\0') once = vncmdfile::OpenStream(path, vncmdfile::Use::Append);
        stream = once != nullptr ? once : (toError ? stderr : stdout);
    }
    std::string line;
    line.reserve(text.size() + 32);
    // Bits 4 to 7 of the flags and the mask are compared, and one shared bit is enough: flags 0x20
    // with mask 0x60 gives a stamp, with mask 0x10 none.
    if (((pCtl->flags >> 4) & (mask >> 4) & 0xF) != 0) {
        const time_t now = time(nullptr);
        char stamp[32] = {};
        if (ctime_r(&now, stamp) == nullptr) stamp[0] = '\0';
        line.push_back('[');
        // ctime_r ends its 24 characters with a newline, which would break the line after the
        // stamp.
        line.append(stamp, strnlen(stamp, 24));
        line.append("] ", 2);
    }
    line.append(text.data(), text.size());
    // One write per print, so that threads sharing the stream do not mix
    // their lines.
    const s32 written = VNCmdWriteStream(stream, line.data(), line.size());
    if (once != nullptr) std::fclose(once);
    return written;
}

}  // namespace vncmd

namespace {
std::atomic<bool> gOutputLost{false};
std::atomic<bool> gStdLost[2] = {false, false};   // standard output, standard error

// Goes by descriptor, so other streams, such as redirection files, give null and no loss is
// remembered for them.
std::atomic<bool>* StdLost(FILE* stream) {
    const int fd = fileno(stream);
    return fd == STDOUT_FILENO ? &gStdLost[0] : fd == STDERR_FILENO ? &gStdLost[1] : nullptr;
}
}  // namespace

s32 VNCmdWriteStream(FILE* stream, const char* pData, size_t length) {
    if (stream == nullptr || (pData == nullptr && length != 0)) return -1;
    std::atomic<bool>* lost = StdLost(stream);
    // After one failure a standard stream is not tried again.
    if (lost != nullptr && lost->load()) return -1;
    const size_t written = std::fwrite(pData, 1, length, stream);
    // The flush brings out a full disk or closed pipe now, while it can still be reported; fwrite
    // alone may only have filled the buffer.
    if (std::fflush(stream) == 0 && written == length) return static_cast<s32>(written);
    if (lost != nullptr) lost->store(true);
    gOutputLost.store(true);
    // What was not written stays out: a retry would only fail again.
    std::clearerr(stream);
    // Lets a running command or script stop at its next VNCmdIsModuleExiting check instead of
    // working on without output.
    VNCmdModRequestExit();
    return -1;
}

booln VNCmdIsOutputLost(void) { return gOutputLost.load() ? TRUE : FALSE; }

s32 VNCmdOutErrf(VNCmdControl* pCtl, booln toError, u32 level, u32 mask, const astring* pFormat,
                 va_list args) {
    (void)level;
    vncmd::SavedContextScope scope;
    if (pCtl == nullptr || pFormat == nullptr) return -2;
    // Only a toError of exactly 1 selects the error stream.
    return vncmd::WriteText(pCtl, toError == 1, mask, vncmd::FormatV(pFormat, args));
}

s32 VNCmdOutf(VNCmdControl* pCtl, const astring* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    const s32 n = VNCmdOutErrf(pCtl, 0, VNCMD_OUT_LEVEL_ALWAYS, VNCMD_OUT_LEVEL_ALWAYS, pFormat, args);
    va_end(args);
    return n;
}

s32 VNCmdErrf(VNCmdControl* pCtl, const astring* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    const s32 n = VNCmdOutErrf(pCtl, 1, VNCMD_OUT_LEVEL_ALWAYS, VNCMD_OUT_LEVEL_ALWAYS, pFormat, args);
    va_end(args);
    return n;
}

s32 VNCmdOutfv(VNCmdControl* pCtl, u32 level, u32 mask, const astring* pFormat, ...) {
    const u32 wanted = level & 0xF00;
    // Every level bit within 0xF00 must also be in the mask: level 0x300 with mask 0x100 prints
    // nothing and returns -2, while a level without such bits passes.
    if ((wanted & mask) != wanted) return -2;
    va_list args;
    va_start(args, pFormat);
    const s32 n = VNCmdOutErrf(pCtl, 0, level, mask, pFormat, args);
    va_end(args);
    return n;
}

s32 VNCmdOutNVLinef(VNCmdControl* pCtl, const astring* pLabel, u32 width, const astring* pFormat, ...) {
    if (pCtl == nullptr || pLabel == nullptr || pFormat == nullptr) return -2;
    constexpr size_t kMaxLabel = 62, kMaxWidth = 63;
    std::string line(pLabel, strnlen(pLabel, kMaxLabel));
    const size_t w = width < kMaxWidth ? width : kMaxWidth;
    // Pads but never cuts to the width: "Name" with width 10 gets 6 blanks, and a longer label
    // runs straight into the value.
    if (line.size() < w) line.append(w - line.size(), ' ');
    va_list args;
    va_start(args, pFormat);
    line += vncmd::FormatV(pFormat, args);
    va_end(args);
    // Passed as an argument, since a '%' in the label or value must not be read as a format.
    return VNCmdOutf(pCtl, "%s", line.c_str());
}

s32 VNCmdDumpBufOutf(VNCmdControl* pCtl, const void* pData, u32 length) {
    if (pCtl == nullptr || pData == nullptr) return SM_STATUS_BAD_PARAMETER;
    u32 size = 0;
    s32 st = SMXLTTypeValueToUTF8(pData, length, nullptr, &size, SM_VT_BINARY_HEXDUMP);
    // The call without a buffer only asks for the size, so an overrun is the expected answer and
    // plain success counts as a failure.
    if (st != SM_STATUS_DATA_OVERRUN) return st == SM_STATUS_SUCCESS ? SM_STATUS_GENERIC_FAILURE : st;
    std::vector<char> text(size ? size : 1);
    st = SMXLTTypeValueToUTF8(pData, length, text.data(), &size, SM_VT_BINARY_HEXDUMP);
    if (st != SM_STATUS_SUCCESS) return st;
    // Keeps %s inside the buffer whatever the conversion left in the last byte.
    text.back() = '\0';
    VNCmdOutf(pCtl, "%s", text.data());
    return SM_STATUS_SUCCESS;
}
