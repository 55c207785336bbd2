// The middleware command shape of the accessors, and the start-up status map.
#include <cstring>
#include <string>
#include <string_view>

#include "strlib.h"
#include "syscore.h"
#include "tracelog.h"

SyscoreStatus FwcoreMapStartStatus(uint32_t kivIpmiStatus)
{
    switch (kivIpmiStatus) {
    case 0:
        return SYSCORE_OK;
    case 2:
        return SYSCORE_NO_MEMORY;
    case 3:
        return SYSCORE_NO_HOST_LIBRARY;
    case 4:
        return SYSCORE_BAD_ARGUMENT;
    case 6:
        return SYSCORE_KIV_ABSENT;
    case 7:
        return SYSCORE_KIV_NOT_READY;
    case 11:
        return SYSCORE_FAILED;
    default:
        return SYSCORE_NOT_SUPPORTED;
    }
}

namespace {

// The middleware line end every getter answer carries.
constexpr size_t kLineEnd = 2;

// What the firmware puts where it refuses a command line.
constexpr const char* kErrorAnswer = "ERROR: ";

// An answer as one trace line: line ends and other control bytes shown as
// blanks.
std::string TraceText(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

bool SyscoreMwPlainArgument(std::string_view value)
{
    // A leading '-' only in a whole decimal number (a time-zone offset).
    if (!value.empty() && value.front() == '-' &&
        (value.size() == 1 || value.find_first_not_of("0123456789", 1) != std::string_view::npos)) {
        return false;
    }
    for (unsigned char c : value) {
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

SyscoreStatus SyscoreMwSetValue(const char* command, const char* value, bool quoted)
{
    if (command == nullptr || value == nullptr || !SyscoreMwPlainArgument(value)) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_BAD_ARGUMENT;
    }
    char line[SYSCORE_MW_BUFFER_SIZE] = {};
    bool fits = quoted ? StrFormatBounded(line, sizeof line, "%s \"%s\"", command, value)
                       : StrFormatBounded(line, sizeof line, "%s %s", command, value);
    if (!fits) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_BAD_ARGUMENT;
    }
    char reply[SYSCORE_MW_BUFFER_SIZE] = {};
    if (KivMwProcessCmd(line, reply, sizeof reply) != 0) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_FAILED;
    }
    if (strstr(reply, kErrorAnswer) != nullptr) {
        TRACE_ASSERT_FAILED();
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Middleware refused \"%s\": %s\n", TRACE_FILE, __LINE__,
                        command, TraceText(reply).c_str());
        return SYSCORE_BAD_ARGUMENT;
    }
    return SYSCORE_OK;
}

SyscoreStatus SyscoreMwGetValue(const char* command, char* out, uint16_t size)
{
    if (command == nullptr || out == nullptr || size == 0 ||
        strnlen(command, SYSCORE_MW_BUFFER_SIZE) == SYSCORE_MW_BUFFER_SIZE) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_BAD_ARGUMENT;
    }
    char reply[SYSCORE_MW_BUFFER_SIZE] = {};
    if (KivMwProcessCmd(command, reply, sizeof reply) != 0) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_FAILED;
    }
    std::string_view text(reply);
    // The firmware answers a query it cannot serve with an "ERROR: " text
    // in place of the value: a failed read, never a value.
    if (text.find(kErrorAnswer) != std::string_view::npos) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Middleware answered \"%s\": %s\n", TRACE_FILE, __LINE__,
                        command, TraceText(text).c_str());
        return SYSCORE_FAILED;
    }
    text = text.size() < kLineEnd ? std::string_view() : text.substr(0, text.size() - kLineEnd);
    if (text.size() + 1 > size) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_NO_ROOM;   // nothing written
    }
    StrCopyBounded(out, size, text);
    return SYSCORE_OK;
}

SyscoreStatus TracelogClear()
{
    // Only the controller log can be cleared.
    TRACE_ASSERT_FAILED();
    return SYSCORE_BAD_ARGUMENT;
}
