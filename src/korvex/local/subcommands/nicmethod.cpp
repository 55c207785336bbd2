// The method-text family of the network diagnostics.
#include "nicmethod.h"

#include <memory>
#include <new>

#include "kivmethod.h"
#include "output.h"
#include "tracelog.h"

// Runs the NIC method that a KorvexNicTextMethod entry describes and prints its answer unchanged.
// The entry sets the expected word count, the buffer size and the error texts, so a new diagnostic
// needs an entry rather than code. The call's status is judged before the method's own, and the
// text is printed only when both are good.
int KorvexNicMethodText(KorvexExecutionContext* context, int argc, char** argv, const KorvexNicTextMethod& member)
{
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // argc includes the subcommand, so an entry with 0 arguments needs argc 1. argv may be null in
    // that case because it is never read.
    if (argc != member.arguments + 1 || (member.arguments > 0 && argv == nullptr)) {
        KorvexError("%s", member.syntaxError);
        return KORVEX_SYNTAX_ERROR;
    }
    const char* input = member.arguments > 0 ? argv[1] : nullptr;
    // The trailing () zero-fills the buffer, so an answer left unwritten prints as empty text.
    // nothrow is what makes the null test below meaningful.
    std::unique_ptr<char[]> text(new (std::nothrow) char[member.bufferSize]());
    if (text == nullptr) {
        KorvexError("%s", KORVEX_MSG_NO_MEMORY);
        return KORVEX_NO_MEMORY;
    }
    // The method status is preset: a failed call may leave it unwritten.
    uint32_t methodStatus = 0;
    CIM_STATUS status =
        KorvexInvoke(context, "OEM_QARN_NIC", member.method, input, member.bufferSize, text.get(), &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed, status = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        KorvexError("%s", member.failureError != nullptr ? member.failureError : KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    if (methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    // Ends the text even if the answer filled the whole buffer; for netstat this is byte 16383. It
    // requires a bufferSize of at least 1.
    text[member.bufferSize - 1] = '\0';
    KorvexPrint("%s", text.get());
    return KORVEX_SUCCESS;
}

void KorvexNicMethodHelpHead(const char* name, const char* description)
{
    KorvexPrint("%s -- %s", name, description);
    KorvexPrint("\nUsage:\n");
}
