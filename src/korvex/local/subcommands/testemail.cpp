// testemail: the Kiv sends a test e-mail alert to one of its four e-mail
// alert destinations.
#include <cstring>

#include "alerttest.h"
#include "kivmethod.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

const char KORVEX_TESTEMAIL_DESCRIPTION[] = "test KIV e-mail notifications";

// The checks run from cheap to costly: pointers, word count, option name, index, and only then the
// call to the Kiv. Each refusal returns at once, so a bad command line sends nothing.
int KorvexTestemail(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // argv[0] holds the subcommand name, so "testemail -i 2" counts 3. "-i2" written as one word
    // counts 2 and is refused here.
    if (argc != 3) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    if (std::strcmp(argv[1], "-i") != 0) {
        KorvexError("Invalid syntax. The requestsed subcommand requires -i <index> to\nbe specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The index check has to precede the formatting below, which copies argv[2] as text and does
    // not look at it again. Its non-zero code is handed back unchanged.
    if (int rc = KorvexCheckAlertIndex(argv[2]); rc != 0) {
        return rc;
    }
    char input[32] = {};
    // Index 2 gives the input "Index=2".
    StrFormatBounded(input, sizeof input, "Index=%s", argv[2]);
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "TestEmail", input, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // Past this point the invocation itself has worked, and only then does methodStatus decide the
    // outcome. Here it is merely traced, and it still reads 0 if the call never set it.
    if (status != CIM_OK) {
        TRACE_ASSERT_FAILED();
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, FuncStatus = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status), static_cast<int>(methodStatus));
        return KORVEX_SYNTAX_ERROR;
    }
    // A non-zero answer from the method means the mail was not sent, so the command returns
    // failure although the invocation succeeded.
    if (methodStatus != 0) {
        // On standard output, as the Kiv's other e-mail answers.
        KorvexPrint("Unable to send test email. Please make sure that your email alerts\nhave been configured "
                    "correctly and connectivity to \nthe SMTP server exists.");
        return KORVEX_FAILURE;
    }
    KorvexPrint("Test email sent successfully");
    return KORVEX_SUCCESS;
}

int KorvexTestemailHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("testemail -- %s", KORVEX_TESTEMAIL_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex testemail -i <index>\n");
    KorvexPrint("-i : index of email alert to test");
    return 0;
}
