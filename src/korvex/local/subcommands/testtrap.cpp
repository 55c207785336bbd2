// testtrap: the Kiv sends a test SNMP trap to one of its four trap
// destinations, once that destination is enabled and has an address.
#include <cstring>

#include "alerttest.h"
#include "kivmethod.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

const char KORVEX_TESTTRAP_DESCRIPTION[] = "test KIV SNMP trap notifications";

namespace {

// The Kiv's address getter wants more than 32 bytes.
constexpr uint16_t kValueSize = 64;

// One property of the destination; false (with the refusal printed) when
// it cannot be read.
bool ReadDestination(KorvexExecutionContext* context, const char* path, const char* property, char (&value)[kValueSize])
{
    // The size passed is the whole 64-byte array. The reference parameter keeps the array type, so
    // sizeof gives 64 here and not the size of a pointer.
    CIM_STATUS status = context->clientInterface->getProperty(context->handle, path, property, sizeof value, value);
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %u\n", TRACE_FILE, __LINE__, status);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return false;
    }
    // The last byte is overwritten whatever was read, so the callers can use string functions on
    // the value; at most 63 characters remain.
    value[kValueSize - 1] = '\0';
    return true;
}

}  // namespace

// Two properties of the destination are read before anything is sent: first whether it is enabled,
// then its address. The first one that does not fit ends the command, so TestTrap is invoked only
// for a destination that passed both.
int KorvexTesttrap(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc != 3 || std::strcmp(argv[1], "-i") != 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    // The index text is used twice below, in the object path and in the method input, so it is
    // checked once before either is built.
    if (int rc = KorvexCheckAlertIndex(argv[2]); rc != 0) {
        return rc;
    }
    char path[64] = {};
    // Index 3 gives "OEM_QARN_PET.EventIndex=3", the path that both property reads share.
    StrFormatBounded(path, sizeof path, "%s.%s=%s", "OEM_QARN_PET", "EventIndex", argv[2]);
    char value[kValueSize] = {};
    // ReadDestination has already printed the refusal when it returns false, so nothing more is
    // printed here.
    if (!ReadDestination(context, path, "Enabled", value)) {
        return KORVEX_FAILURE;
    }
    // Only a result of exactly 1 lets the command go on; whatever else StrToBoolean returns is
    // reported as not enabled.
    if (StrToBoolean(value) != 1) {
        KorvexError("Trap at specified index is not currently enabled.");
        return KORVEX_FAILURE;
    }
    // The buffer is used again for the address. Clearing it keeps characters of the "Enabled"
    // value from trailing behind a shorter or unterminated answer.
    std::memset(value, 0, sizeof value);
    if (!ReadDestination(context, path, "DestinationAddress", value)) {
        return KORVEX_FAILURE;
    }
    if (std::strcmp(value, "0.0.0.0") == 0) {
        KorvexError("Trap destination address must be configured.");
        return KORVEX_FAILURE;
    }
    char input[32] = {};
    StrFormatBounded(input, sizeof input, "Index=%s", argv[2]);
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "TestTrap", input, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // A failed invocation returns a different code from a trap that the method could not send,
    // which is KORVEX_FAILURE below.
    if (status != CIM_OK) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, FuncStatus = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status), static_cast<int>(methodStatus));
        return KORVEX_SYNTAX_ERROR;
    }
    if (methodStatus != 0) {
        KorvexError("Unable to send test trap. Please make sure that your trap\nhas been configured correctly and "
                    "connectivity to \nthe destination endpoint exists.");
        return KORVEX_FAILURE;
    }
    KorvexPrint("Test trap sent successfully");
    return KORVEX_SUCCESS;
}

int KorvexTesttrapHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("testtrap -- %s", KORVEX_TESTTRAP_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex testtrap -i <index>\n");
    KorvexPrint("-i : index of the trap to test");
    return 0;
}
