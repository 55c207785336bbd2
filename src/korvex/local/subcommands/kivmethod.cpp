// The method call and the SD card's busy check shared by the controller's
// action subcommands (the update's status lives with fwupdate).
#include "kivmethod.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "objpath.h"
#include "output.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// The status rows of the partitions: 16 rows of four 64-byte fields.
constexpr uint32_t kPartitionFieldSize = 64;
// One row is 4 * 64 = 256 bytes, and sixteen of them make the 4096-byte buffer.
constexpr uint32_t kPartitionRowSize = 4 * kPartitionFieldSize;
constexpr uint32_t kPartitionRowsMax = 16;
constexpr uint32_t kPartitionBufferSize = kPartitionRowsMax * kPartitionRowSize;
constexpr uint32_t kPartitionAnswerSize = 128;

// A text field of the answer, never read past the buffer.
std::string_view Field(const char* buffer, uint32_t size, uint32_t at, uint32_t limit)
{
    // Also keeps size - at below from wrapping to a huge length.
    if (at >= size) {
        return {};
    }
    // A field that uses all its bytes has no terminator; the limit stops it from running on into
    // the next field.
    const uint32_t room = std::min(limit, size - at);
    return std::string_view(buffer + at, strnlen(buffer + at, room));
}

}  // namespace

// Clears the method status before the call, so a caller that looks at it after a failed call finds
// no leftover from earlier. methodStatus must not be null. The return value tells whether the call
// went through, the method status what the method answered, and callers need to test both.
CIM_STATUS KorvexInvoke(KorvexExecutionContext* context, const char* path, const char* method, const char* input,
                        uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    *methodStatus = 0;
    return context->clientInterface->invokeMethod(context->handle, path, method, input, outSize, out, methodStatus,
                                                  memory);
}

// The result is in busy; the return value is an error only when the row buffer cannot be
// allocated. A status that cannot be read or parsed leaves busy false and returns success. With
// anywhere set, "In Progress" may be part of a longer state text; otherwise the state must be
// exactly that.
int KorvexNorbalBusy(KorvexExecutionContext* context, bool anywhere, bool* busy)
{
    *busy = false;
    // The provider hands the rows back in the method memory (partition,
    // progress, operation and state, one field each) and the count as
    // "NumPartitions=N" in the answer.
    std::unique_ptr<char[]> rows(new (std::nothrow) char[kPartitionBufferSize]());
    if (rows == nullptr) {
        KorvexError("%s", KORVEX_MSG_NO_MEMORY);
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // Only points at the rows, so the buffer must live until the last field has been looked at.
    const ObjMgrMethodMemory memory{rows.get(), kPartitionBufferSize};
    char answer[kPartitionAnswerSize] = {};
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, "OEM_QARN_NorbalPartition", "NorbalPartitionStatusAll", "",
                                     sizeof answer, answer, &methodStatus, &memory);
    if (status != CIM_OK || methodStatus != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SD card status not read, status = %u, method status = %u\n",
                        TRACE_FILE, __LINE__, status, methodStatus);
        return KORVEX_SUCCESS;
    }
    // Ends the answer before it is searched as a string.
    answer[sizeof answer - 1] = '\0';
    char value[32] = {};
    if (NvPairListGetValue(answer, "NumPartitions", sizeof value, value) != 0 || StrIsUINT32(value) == 0) {
        return KORVEX_SUCCESS;
    }
    // The count comes from the answer and is capped to the rows the buffer holds:
    // "NumPartitions=40" looks at 16.
    const uint32_t count = std::min(StrToUINT32(value), kPartitionRowsMax);
    for (uint32_t k = 0; k < count; ++k) {
        // For row 2 this is 512, with the operation at 640 and the state at 704.
        const uint32_t at = kPartitionRowSize * k;
        std::string_view operation = Field(rows.get(), kPartitionBufferSize, at + 2 * kPartitionFieldSize,
                                           kPartitionFieldSize);
        std::string_view state = Field(rows.get(), kPartitionBufferSize, at + 3 * kPartitionFieldSize,
                                       kPartitionFieldSize);
        const bool acting = operation.find("Create") != operation.npos || operation.find("Format") != operation.npos;
        const bool running = anywhere ? state.find("In Progress") != state.npos : state == "In Progress";
        // Both must hold in the same row; a finished Format beside some other running operation
        // does not count.
        if (acting && running) {
            *busy = true;
        }
    }
    return KORVEX_SUCCESS;
}

// Runs a method that takes no input and returns no text, so only the two statuses decide the
// outcome. A call that fails and a method that refuses show the same message but return different
// codes.
int KorvexKivSimpleAction(KorvexExecutionContext* context, int argc, const char* method, const char* traceName,
                          const char* doneText)
{
    // A method status of 5 is treated like 0: doneText is printed and the result is success.
    constexpr uint32_t kNothingThere = 5;
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, method, nullptr, 0, nullptr, &methodStatus);
    // Comes before the general test so that missing privileges get their own message and exit
    // code.
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: InvokeMethod failed for %s operation, cimstatus = %d, status = %u\n",
                        TRACE_FILE, __LINE__, traceName, static_cast<int>(status), methodStatus);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    if (methodStatus != 0 && methodStatus != kNothingThere) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", doneText);
    return KORVEX_SUCCESS;
}

// Clears the log named by logName. Apart from a refusal for privileges, a failed call and a
// nonzero method status end alike, with failText and one exit code. failToOutput sends that text
// through KorvexPrint instead of KorvexError and also picks the wording of the trace.
int KorvexClearMessageLog(KorvexExecutionContext* context, int argc, const char* logName, const char* doneText,
                          const char* failText, bool failToOutput)
{
    // The two logs' traces name the method's status apart.
    const char* statusName = failToOutput ? "method status" : "FuncStatus";
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    char path[64] = {};
    // Builds the object path of one log, OEM_QARN_MessageLog.Name= followed by logName; the fixed
    // part takes 25 of the 64 bytes.
    StrFormatBounded(path, sizeof path, "%s.%s=%s", "OEM_QARN_MessageLog", "Name", logName);
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, path, "Clear", nullptr, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status == CIM_OK && methodStatus == 0) {
        KorvexPrint("%s", doneText);
        return KORVEX_SUCCESS;
    }
    TRACE_ASSERT_FAILED();
    if (failToOutput) {
        KorvexPrint("%s", failText);
    } else {
        KorvexError("%s", failText);
    }
    // Both statuses are traced because either one can have led here.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, %s = %d\n", TRACE_FILE, __LINE__,
                    static_cast<int>(status), statusName, static_cast<int>(methodStatus));
    return KORVEX_SYNTAX_ERROR;
}
