// vmkey (hidden table only): resets the virtual-media key after the SD
// card's provider has said that the card is usable. Deprecated by norbalsd.
#include <cstring>

#include "argtable_scope.h"
#include "norbalaction.h"
#include "vmcommands.h"

namespace {

constexpr const char* kCardClass = "OEM_QARN_NorbalSD";
constexpr const char* kFailed = "Failed to perform Norbal SD operation.";

}  // namespace

// Two methods run in a fixed order: "check" on the SD card class, then ResetKey on the
// virtual-media class. The reset is sent only if the check was invoked, answered 0, and returned a
// list whose Enabled value is not "0".
int KorvexVmkey(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    arg_str* action = arg_str1(nullptr, nullptr, "action", "reset");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(action, end);
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // The order of the tests matters: sval[0] may be read only after a successful parse with
    // exactly one action. A missing word, a parse error and a word other than "reset" all get the
    // same syntax answer.
    if (argc == 1 || table.Parse(argc, argv) > 0 || action->count != 1 || std::strcmp(action->sval[0], "reset") != 0) {
        return norbal::Syntax();
    }
    // The check writes its answer list into the buffer it is given, within
    // that buffer's capacity.
    char answer[kNorbalFieldSizeLocal] = {};
    uint32_t word = 0;
    // rc covers the invocation itself and word the method's own answer; both must be 0 before the
    // answer list is read.
    if (int rc = norbal::Invoke(context, kCardClass, "check", "", answer, sizeof answer, nullptr, 0, &word, kFailed);
        rc != 0) {
        return rc;
    }
    if (word != 0) {
        // The check refused: no reset ran, whatever the word says.
        return norbal::CheckRefused(word);
    }
    // The list is terminated before its first use as a string, which is the trace on the next
    // line.
    answer[sizeof answer - 1] = '\0';
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Reached here.......... %s\n", TRACE_FILE, __LINE__, answer);
    char enabled[33] = {};
    // A list without a readable Enabled value ends the command, so an unknown card state never
    // leads to a reset.
    if (NvPairListGetValue(answer, "Enabled", sizeof enabled, enabled) != 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("%s", kFailed);
        return KORVEX_SYNTAX_ERROR;
    }
    // Only the exact text "0" means disabled here.
    if (std::strcmp(enabled, "0") == 0) {
        TRACE_ASSERT_FAILED();
        KorvexError("Norbal not enabled.");
        return KORVEX_SYNTAX_ERROR;
    }
    // word serves both calls. It is already 0 on this path, and setting it again keeps the reset's
    // answer independent of the check above.
    word = 0;
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, KORVEX_VIRTMED_CLASS, "ResetKey",
                                                               nullptr, 0, nullptr, &word, nullptr);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", norbal::kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        return KORVEX_FAILURE;
    }
    // The reset's word is judged only after status has shown that the call went through. Whatever
    // code Judge returns, other than success, becomes the command's own.
    if (int rc = norbal::Judge(word); rc != KORVEX_SUCCESS) {
        return rc;
    }
    KorvexPrint("Norbal operation successful");
    return KORVEX_SUCCESS;
}

int KorvexVmkeyHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("ATTENTION: vmkey is a deprecated command!");
    KorvexPrint("While execution of this command will still be successful we strongly encourage \n you to use the new "
                "functionality.");
    KorvexPrint("\n");
    KorvexPrint("The functionality of this command is now covered by norbalsd.");
    KorvexPrint("Please type \"korvex help norbalsd\" to learn more.");
    return 0;
}
