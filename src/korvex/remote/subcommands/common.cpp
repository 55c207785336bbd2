// Services shared by the client-side subcommands: file checks, the upload
// and install course, the firmware's answers and the readers of them.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "oslib.h"
#include "output.h"
#include "remotesub.h"
#include "strlib.h"
#include "tracelog.h"
#include "transport/tryalloc.h"

namespace {

constexpr uint32_t kSizeBlock = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void RemoteKorvexClearLine() { KorvexClearProgressLine(); }

// On Ok the caller owns the open descriptor and must close it; on another result *fd is -1. A
// limit of 0 means that the size is not checked at all.
RemoteFileCheck RemoteKorvexOpenFile(const char* path, uint64_t limit, int* fd)
{
    if (fd) *fd = -1;
    if (!path || !fd) return RemoteFileCheck::Missing;
    // One open, judged on its descriptor: only a regular file is sent.
    OSOpenFailure why = OSOpenFailure::None;
    int in = OSOpenUserFile(path, 0, &why);
    // Only a file that is not regular is told apart here; other reasons for a failed open count as
    // Missing.
    if (in < 0) return why == OSOpenFailure::NotRegular ? RemoteFileCheck::Unreadable : RemoteFileCheck::Missing;
    // Counted in blocks up to one past the limit, then read again from the start.
    uint64_t size = 0;
    RemoteFileCheck result = RemoteFileCheck::Ok;
    char block[kSizeBlock];
    // Stops as soon as the count passes the limit: with limit 1000, two full blocks give 1024,
    // which is TooBig however long the file is.
    while (limit != 0 && size <= limit) {
        ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = RemoteFileCheck::Unreadable;
            break;
        }
        if (n == 0) break;
        size += static_cast<uint64_t>(n);
    }
    if (result == RemoteFileCheck::Ok && limit != 0 && size > limit) result = RemoteFileCheck::TooBig;
    // Counting has moved the offset to the end of the file; without the rewind the upload would
    // start there.
    if (result == RemoteFileCheck::Ok && lseek(in, 0, SEEK_SET) != 0) result = RemoteFileCheck::Unreadable;
    if (result != RemoteFileCheck::Ok) {
        close(in);
        return result;
    }
    *fd = in;
    return result;
}

// Turns the check into a message and an exit status. On 0 the descriptor is open and the caller's
// to close; otherwise there is nothing to close.
int RemoteKorvexOpenUpload(const RemoteUpload& u, int* fd)
{
    switch (RemoteKorvexOpenFile(u.path, u.limit, fd)) {
        case RemoteFileCheck::Missing:
            KorvexError("Specified file %s does not exist.", u.path);
            return u.missingStatus;
        case RemoteFileCheck::Unreadable:
            KorvexError("Unable to open specified file for reading.");
            return 1;
        case RemoteFileCheck::TooBig:
            KorvexError("%s", u.tooBig);
            return 1;
        case RemoteFileCheck::Ok: break;
    }
    return 0;
}

int RemoteKorvexSendUpload(XMLHTTP_CONTEXT* context, const RemoteUpload& u, int fd)
{
    int rc = xmlHttpPutFile(context, fd, u.tag);
    if (rc == XMLHTTP_OK) return 0;
    KorvexError("%s", rc == XMLHTTP_UPLOAD_NO_PRIVILEGE && u.noPrivilege ? u.noPrivilege : u.transferFailed);
    return u.transferStatus;
}

int RemoteKorvexUpload(XMLHTTP_CONTEXT* context, const RemoteUpload& u)
{
    int fd = -1;
    if (int rc = RemoteKorvexOpenUpload(u, &fd); rc != 0) return rc;
    int rc = RemoteKorvexSendUpload(context, u, fd);
    // Closed whether the transfer worked or not, since RemoteKorvexSendUpload leaves the
    // descriptor open.
    close(fd);
    return rc;
}

void RemoteKorvexReportCode(const char* output, uint32_t code)
{
    if (output && output[0]) KorvexPrint("%s", output);
    else KorvexError("Firmware failed request rc = %08x", code);
}

// False stands for two cases: a command that is too long, reported here, and a failed exchange,
// about which this function prints nothing. code counts only when the result is true.
bool RemoteKorvexSend(XMLHTTP_CONTEXT* context, const char* command, char* out, uint32_t size, uint32_t* code)
{
    if (!xmlHttpCommandFits(command)) {
        KorvexError("Command line too long");
        return false;
    }
    return xmlHttpSendCommand(context, command, out, size, code) == XMLHTTP_OK;
}

int RemoteKorvexInstall(XMLHTTP_CONTEXT* context, const char* command, const char* success)
{
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!out) {
        KorvexError("Unable to allocate memory needed to perform operation.");
        return 3;
    }
    uint32_t code = 1;
    if (!RemoteKorvexSend(context, command, out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code)) return 1;
    if (code != 0) {
        RemoteKorvexReportCode(out.get(), code);
        return 1;
    }
    if (success) KorvexPrint("%s", success);
    return 0;
}

uint32_t RemoteKorvexDiscoverEp(XMLHTTP_CONTEXT* context, uint32_t* type)
{
    auto out = TryMakeBuffer(REMOTE_OUTPUT_BUFFER_SIZE);
    if (!out) {
        KorvexError("Failed to allocate memory");
        return 2;
    }
    uint32_t code = 1;
    if (xmlHttpSendCommand(context, "korvex getconfig -g peltaInfo", out.get(), REMOTE_OUTPUT_BUFFER_SIZE, &code) !=
        XMLHTTP_OK) {
        return 1;
    }
    if (code != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: controller type query failed, rc 0x%x\n", TRACE_FILE,
                        __LINE__, code);
    }
    // Tried even when code is not 0; *type keeps its old value if no number is found.
    if (type) RemoteKorvexParseControllerType(out.get(), type);
    return code;
}

// ---- readers of the Kiv's answers ---------------------------------------------

bool RemoteKorvexParseRecordCount(const char* reply, uint32_t* count)
{
    if (!reply || !count) return false;
    const char* colon = std::strchr(reply, ':');
    // Without a colon the number is expected at the start: "Records: 12" and a bare 12 both give
    // 12.
    const char* p = colon ? colon + 1 : reply;
    while (*p == ' ' || *p == '\t') ++p;
    if (!IsDigit(*p)) return false;
    uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Checked after each digit, so value cannot run over 64 bits: 4294967295 passes,
        // 4294967296 is refused and *count is left alone.
        if (value > 0xFFFFFFFFull) return false;
    }
    *count = static_cast<uint32_t>(value);
    return true;
}

// The views point into text, which must outlive them. A final line feed adds no empty line, so
// "a\nb\n" gives two lines, while an empty line in between is kept.
std::vector<std::string_view> RemoteKorvexPageLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, lf));
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// A line of 79 characters counts as one and a line of 80 or more as two; a carriage return at the
// end is not counted.
uint32_t RemoteKorvexPageLineWeight(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line.size() >= 80 ? 2 : 1;
}

std::vector<std::string> RemoteKorvexGroupNames(std::string_view reply)
{
    constexpr size_t kMaxGroup = 254;
    std::vector<std::string> groups;
    for (std::string_view line : RemoteKorvexPageLines(reply)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, kMaxGroup);
        if (line.empty() || line == "Available Configuration Groups:") continue;
        groups.emplace_back(line);
    }
    return groups;
}

bool RemoteKorvexParseControllerType(const char* output, uint32_t* type)
{
    if (!output || !type) return false;
    const char* at = std::strstr(output, "Type");
    const char* eq = at ? std::strchr(at, '=') : nullptr;
    if (!eq) return false;
    char text[5] = {};
    // At most four characters after the sign are looked at: Type=16 gives 16, Type=12345 gives
    // 1234. A blank right after the sign makes the digit test fail.
    for (size_t i = 0; i < 4 && eq[1 + i]; ++i) text[i] = eq[1 + i];
    if (!IsDigit(text[0])) return false;
    *type = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    return true;
}

// Gives 0 both when the key is absent and when no number follows it. strtod stops at a second
// point, so 1.57.3 gives 1.57.
double RemoteKorvexParseVersion(const char* output)
{
    constexpr const char* kKey = "peltaVersionInfo=";
    const char* at = output ? std::strstr(output, kKey) : nullptr;
    if (!at) return 0;
    at += std::strlen(kKey);
    char text[32] = {};
    for (size_t i = 0; i < 31 && at[i] && at[i] != '\r' && at[i] != '\n'; ++i) text[i] = at[i];
    char* end = nullptr;
    double v = std::strtod(text, &end);
    return end == text ? 0 : v;
}
