// What the certificate, key, CSR and SSH key subcommands share: their
// messages, the method call and the check of a name that travels inside a
// name/value list.
#pragma once

#include <cstdint>
#include <string_view>

#include "argtable_scope.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace certcmd {

inline constexpr const char* kCertClass = "OEM_QARN_Certificate";
inline constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
inline constexpr const char* kPrivileges = "Insufficient user privileges to perform operation.";
inline constexpr const char* kBadType = "Invalid certificate type specified with -t option.";
inline constexpr const char* kNoMemory = "Unable to allocate memory needed to perform operation.";
inline constexpr uint32_t kParameterSize = 2048;
inline constexpr uint32_t kViewSize = 65536;
// The method status of a view when the Kiv holds no such certificate.
inline constexpr uint32_t SYSCORE_NO_CERTIFICATE_STATUS = 27;
// The answer of an SSH key upload whose text is too long.
inline constexpr uint32_t SYSCORE_VALUE_TOO_LONG_STATUS = 9;

inline int Refuse(const char* text, int code = KORVEX_SYNTAX_ERROR)
{
    KorvexError("%s", text);
    return code;
}

// A value inside a name/value list: a ',' or '=' would end its entry or
// start another.
inline bool ListSafe(std::string_view value) { return value.find_first_of(",=") == std::string_view::npos; }

struct Result {
    CIM_STATUS call = CIM_OK;
    uint32_t method = 0;
    bool ok() const { return call == CIM_OK && method == 0; }
};

inline Result Invoke(KorvexExecutionContext* context, const char* className, const char* method, const char* input,
                     uint32_t outSize = 0, char* out = nullptr)
{
    Result r;
    r.call = context->clientInterface->invokeMethod(context->handle, className, method, input, outSize, out, &r.method,
                                                    nullptr);
    if (!r.ok()) {
        TRACE_ASSERT_FAILED();
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, rc = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(r.call), static_cast<int>(r.method));
    }
    return r;
}

// The failure of a call: privileges (9) or the local-configuration message.
inline int Failure(const Result& r, int code = KORVEX_SYNTAX_ERROR)
{
    if (r.call == CIM_ACCESS_DENIED) {
        return Refuse(kPrivileges, KORVEX_INSUFFICIENT_PRIVILEGES);
    }
    return Refuse(KORVEX_GENERIC_REFUSAL, code);
}

// The opening every handler but sslcsrgen's shares: 0 to go on, else the exit.
inline int Open(KorvexExecutionContext* context, int argc, char** argv, KorvexArgTable& table, int minWords)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc - 1 < minWords) {
        return Refuse(kSyntax);
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        return Refuse(kSyntax);
    }
    return KORVEX_SUCCESS;
}

}  // namespace certcmd
