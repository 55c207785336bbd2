// What norbalsd and norbalpartition share: the check step (card present
// and enabled), the call of one action method and the judging of the
// status word it hands back.
#pragma once

#include <cstdint>
#include <cstring>

#include "norbal_provider.h"
#include "objpath.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

inline constexpr uint32_t kNorbalFieldSizeLocal = 64;

namespace norbal {


inline constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
inline constexpr const char* kPrivileges = "Insufficient user privileges to perform operation.";

inline int Syntax() {
    TRACE_ASSERT_FAILED();
    KorvexError("%s", kSyntax);
    return KORVEX_SYNTAX_ERROR;
}

// Calls the method; the exit code of a failed call, else 0.
inline int Invoke(KorvexExecutionContext* context, const char* cls, const char* method, const char* input,
                  char* answer, uint32_t answerSize, void* rows, uint32_t rowsSize, uint32_t* word,
                  const char* failure) {
    const ObjMgrMethodMemory memory{rows, rowsSize};
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, cls, method, input, answerSize, answer,
                                                               word, rows ? &memory : nullptr);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s failed, CIM_STATUS = %u\n", TRACE_FILE, __LINE__,
                        method, status);
        KorvexError("%s", failure);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    return KORVEX_SUCCESS;
}

// The check step: 0 and the check's word (when not 0, no action may run),
// or an exit code.
inline int Check(KorvexExecutionContext* context, const char* cls, const char* method, uint32_t* word,
                 const char* failure) {
    char answer[64] = {};
    if (int rc = Invoke(context, cls, method, "", answer, sizeof answer, nullptr, 0, word, failure); rc != 0) return rc;
    if (*word != 0) return KORVEX_SUCCESS;
    answer[sizeof answer - 1] = '\0';
    char present[33] = {}, enabled[33] = {};
    if (NvPairListGetValue(answer, "Present", sizeof present, present) != 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("Failed to perform Norbal Partition operation.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (strcmp(present, "0") == 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("SD card not present.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (NvPairListGetValue(answer, "Enabled", sizeof enabled, enabled) != 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("%s", failure);
        return KORVEX_SYNTAX_ERROR;
    }
    if (strcmp(enabled, "0") == 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("Norbal not enabled.");
        return KORVEX_SYNTAX_ERROR;
    }
    return KORVEX_SUCCESS;
}

// 0 when the word is accepted (success or pending), else 2 after the
// table's text when a row holds the code.
inline int Judge(uint32_t word) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: u32 Status = %u \n", TRACE_FILE, __LINE__, word);
    const uint32_t manager = word & 0xFFFF, sd = word >> 16;
    if (manager == 0 || manager == 2) {
        if (sd == 0 || sd == 26) return KORVEX_SUCCESS;
        if (const char* text = NorbalErrorText(sd)) KorvexError("%s", text);
        return KORVEX_SYNTAX_ERROR;
    }
    if (const char* text = NorbalPlevoErrorText(manager)) KorvexError("%s", text);
    return KORVEX_SYNTAX_ERROR;
}

// The text of a word Judge refuses, or null (accepted, or no row holds it).
inline const char* RefusalText(uint32_t word) {
    const uint32_t manager = word & 0xFFFF, sd = word >> 16;
    if (manager == 0 || manager == 2) return (sd == 0 || sd == 26) ? nullptr : NorbalErrorText(sd);
    return NorbalPlevoErrorText(manager);
}

// A check that ended with a non-zero word ran no action: even a pending
// word is reported as the refusal it is.
inline int CheckRefused(uint32_t word) {
    if (int rc = Judge(word); rc != KORVEX_SUCCESS) return rc;
    const uint32_t manager = word & 0xFFFF;
    if (manager == 2) KorvexError("%s", NorbalPlevoErrorText(2));
    else KorvexError("%s", NorbalErrorText(word >> 16));
    return KORVEX_SYNTAX_ERROR;
}

inline void Rule(int n, const char* end) {
    char line[128] = {};
    std::memset(line, '-', n < 127 ? n : 127);
    KorvexPrint("%s%s", line, end);
}

}  // namespace norbal
