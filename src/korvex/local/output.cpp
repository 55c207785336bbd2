/*
 * Turns printf-style calls into filtered text and sends it either to the standard streams or into
 * a buffer that a host supplies. The line printers share one path: format the whole text, drop it
 * if that failed, then append it to the buffer when one is set or write it to the stream
 * otherwise. Buffer, size and line-end mode are process-wide, so a change affects later calls from
 * every caller. Progress text goes around the buffer, straight to a terminal.
 */
#include "output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

#include "stdwrite.h"
#include "strlib.h"
#include "tracelog.h"

const char* const KORVEX_GENERIC_REFUSAL =
    "Unable to perform requested operation. \nIf the operation attempted was to configure TAMB, possible reason may be "
    "that \nLocal Configuration using KORVEX is disabled.";

namespace {

// Borrowed from the host, which must keep it alive until another buffer or null is set. No length
// is stored: the end of the text is found with strlen, so the content must stay NUL-terminated.
char* g_outputBuffer = nullptr;
uint32_t g_outputSize = 0;
uint32_t g_lineEndMode = KORVEX_OUTPUT_MODE_CRLF;

// Applies to buffered lines only; lines written to a stream end in a plain LF.
const char* LineEnd() { return g_lineEndMode == KORVEX_OUTPUT_MODE_CRLF ? "\r\n" : "\n"; }

// One formatted text of at most KORVEX_PRINT_BUFFER_SIZE - 1 bytes, its
// string and character arguments shown through the Kiv-text filter: they may
// hold what the Kiv, the middleware or a peer sent. Empty when the text would
// not fit (a text is never cut: it is dropped with a trace line instead).
class Formatted {
public:
    Formatted(const char* prefix, bool endsLine, const char* format, va_list args)
    {
        try {
            text_ = prefix;
            // The prefix counts against the limit: "ERROR: " takes 7 bytes, which leaves 65536 - 1
            // - 7 = 65528 for the message.
            ok_ = StrVFormatShown(text_, KORVEX_PRINT_BUFFER_SIZE - 1 - text_.size(), endsLine, format, args);
        } catch (const std::bad_alloc&) {
            ok_ = false;
        }
        if (!ok_) {
            // Clears the prefix and whatever was formatted before the failure, so no partial text
            // remains.
            text_.clear();
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: output text too long, not printed\n", TRACE_FILE,
                            __LINE__);
        }
    }
    bool ok() const { return ok_; }
    std::string_view text() const { return text_; }

private:
    std::string text_;
    bool ok_ = false;
};

// One write per call, unbuffered, so that the two streams interleave in
// call order. Once a stream is lost its text is dropped.
void WriteStream(int fd, std::string_view text, bool newline)
{
    if (!newline) {
        OSStdWrite(fd, text);
        return;
    }
    std::string line;
    try {
        line.reserve(text.size() + 1);
    } catch (const std::bad_alloc&) {
        // Without memory for the joined line, text and newline go out as two writes, the newline
        // only if the text was written.
        if (OSStdWrite(fd, text)) OSStdWrite(fd, "\n");
        return;
    }
    line.append(text).push_back('\n');
    OSStdWrite(fd, line);
}

void NoSpaceTrace()
{
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Not enough space for KORVEX output buffer print\n", TRACE_FILE,
                    __LINE__);
}

// Appends a line to the output buffer when the text, its line end and the
// terminating NUL fit; otherwise drops it whole.
void AppendLine(std::string_view text)
{
    size_t used = std::strlen(g_outputBuffer);
    std::string_view end = LineEnd();
    // With a 16-byte buffer that is empty and CR LF line ends, 13 bytes of text just fit (13 + 2 +
    // 1 = 16) and 14 are dropped.
    if (used + text.size() + end.size() + 1 > g_outputSize) {
        NoSpaceTrace();
        return;
    }
    std::memcpy(g_outputBuffer + used, text.data(), text.size());
    std::memcpy(g_outputBuffer + used + text.size(), end.data(), end.size());
    g_outputBuffer[used + text.size() + end.size()] = '\0';
}

void PrintLine(int stream, const char* prefix, const char* format, va_list args)
{
    Formatted f(prefix, true, format, args);
    if (!f.ok()) return;
    if (g_outputBuffer) AppendLine(f.text());
    else WriteStream(stream, f.text(), true);
}

}  // namespace

// The result is 1 even when the text was dropped, so it says nothing about delivery.
int KorvexPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintLine(STDOUT_FILENO, "", format, args);
    va_end(args);
    return 1;
}

// With a buffer set, the line joins the ordinary output there and the stream distinction is lost.
int KorvexError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintLine(STDERR_FILENO, "ERROR: ", format, args);
    va_end(args);
    return 1;
}

int KorvexPrintNoNewline(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Formatted f("", false, format, args);
    va_end(args);
    if (!f.ok()) return 1;
    if (!g_outputBuffer) {
        WriteStream(STDOUT_FILENO, f.text(), false);
        return 1;
    }
    size_t used = std::strlen(g_outputBuffer);
    if (used + f.text().size() + 1 < g_outputSize) {
        std::memcpy(g_outputBuffer + used, f.text().data(), f.text().size());
        g_outputBuffer[used + f.text().size()] = '\0';
        // In an LF mode this writes out everything collected so far, earlier lines included; in CR
        // LF mode the text just stays in the buffer.
        KorvexFlushOutputBuffer();
    } else {
        NoSpaceTrace();
    }
    return 1;
}

bool KorvexProgressShown() { return isatty(STDOUT_FILENO) == 1; }

int KorvexPrintProgress(const char* format, ...)
{
    // Returning before va_start leaves no argument list to clean up.
    if (!KorvexProgressShown()) return 1;
    va_list args;
    va_start(args, format);
    Formatted f("", false, format, args);
    va_end(args);
    if (f.ok()) WriteStream(STDOUT_FILENO, f.text(), false);
    return 1;
}

int KorvexClearProgressLine()
{
    if (KorvexProgressShown()) WriteStream(STDOUT_FILENO, "\r" + std::string(77, ' ') + "\r", false);
    return 1;
}

int KorvexPrintRule(char c)
{
    std::array<char, KORVEX_RULE_LENGTH + 1> rule{};
    rule.fill(c);
    // fill also overwrote the last element, so the terminator has to be put back.
    rule[KORVEX_RULE_LENGTH] = '\0';
    return KorvexPrint("%s", rule.data());
}

void KorvexFlushOutputBuffer()
{
    if (!g_outputBuffer || g_outputBuffer[0] == '\0' || g_lineEndMode == KORVEX_OUTPUT_MODE_CRLF) return;
    WriteStream(STDOUT_FILENO, g_outputBuffer, false);
    // Empties the text for the next append, which would otherwise continue after what was already
    // written.
    std::memset(g_outputBuffer, 0, g_outputSize);
}

void KorvexSetOutputBuffer(char* buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        g_outputBuffer = nullptr;
        g_outputSize = 0;
        return;
    }
    g_outputBuffer = buffer;
    g_outputSize = size;
    // Makes the measured length 0 before the first append, whatever the memory held.
    std::memset(buffer, 0, size);
}

void KorvexSetOutputContext(uint32_t mode) { g_lineEndMode = mode; }

uint32_t KorvexCIMStatus(uint32_t status)
{
    switch (status) {
        case 0:
            return 0;
        case 2:
            KorvexError("Insufficient user privileges to perform operation.");
            return 9;
        case 4:
            KorvexError("Invalid NIC IP address parameter specified.");
            return 1;
        default:
            KorvexError("%s", KORVEX_GENERIC_REFUSAL);
            return 1;
    }
}
