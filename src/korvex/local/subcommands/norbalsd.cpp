// norbalsd: initialise the SD card of the flash media, or show the progress
// of that operation. The card's provider is asked first whether a card is
// present and enabled; the initialisation is sent once.
#include <cstring>
#include <string>

#include "norbalaction.h"

namespace {

constexpr const char* kClass = "OEM_QARN_NorbalSD";
constexpr const char* kFailed = "Failed to perform Norbal SD operation.";

// A row is a run of fixed-width fields, so field n starts at n times the width: n = 2 is the third
// and last one in the status row. strnlen stops at the width, so a field filled to its end without
// a terminator does not run on into its neighbour.
std::string Field(const char* row, unsigned n) {
    const char* at = row + n * kNorbalFieldSizeLocal;
    return std::string(at, strnlen(at, kNorbalFieldSizeLocal));
}

}  // namespace

int KorvexnorbalsdControl(KorvexExecutionContext* context, int argc, char** argv) {
    if (context == nullptr || argv == nullptr || argc != 2) return norbal::Syntax();
    const std::string action = argv[1];
    if (action != "initialize" && action != "status") {
        KorvexError("Invalid subcommand specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    uint32_t word = 0;
    if (int rc = norbal::Check(context, kClass, "check", &word, kFailed); rc != 0) return rc;
    // A nonzero word from the check stops both actions here. "initialize" ends with CheckRefused,
    // while "status" returns an error only if Judge makes one of the word.
    if (word != 0) {
        // No action ran.
        if (action == "initialize") return norbal::CheckRefused(word);
        if (int rc = norbal::Judge(word); rc != 0) return rc;
        // A pending operation is the status asked for: its state is shown.
        const char* pending = (word & 0xFFFF) == 2 ? NorbalPlevoErrorText(2) : NorbalErrorText(word >> 16);
        // A code without a text prints nothing and still counts as success.
        if (pending != nullptr) KorvexPrint("%s", pending);
        return KORVEX_SUCCESS;
    }
    char row[3 * kNorbalFieldSizeLocal] = {};
    char answer[64] = {};
    // Only "status" hands over the row; "initialize" passes null and size 0, as it shows no
    // fields.
    if (action == "initialize") {
        if (int rc = norbal::Invoke(context, kClass, "initialize", "", answer, sizeof answer, nullptr, 0, &word,
                                    kFailed);
            rc != 0)
            return rc;
    } else if (int rc = norbal::Invoke(context, kClass, "status", "", answer, sizeof answer, row, sizeof row, &word,
                                       kFailed);
               rc != 0) {
        return rc;
    }
    // The word was 0 when the check let the command go on, so a nonzero value here comes from the
    // action itself.
    if (int rc = norbal::Judge(word); rc != 0) return rc;
    if (action == "initialize") {
        KorvexPrint("Initialization of the Norbal SD Card is now in progress.");
        return KORVEX_SUCCESS;
    }
    KorvexPrintNoNewline("\n %-20s  %-12s   %-20s \n", "LastAction", "Progress", "Status");
    KorvexPrint("%s", std::string(58, '=').c_str());
    // The widths are minimums: a longer field pushes the later columns to the right and is not
    // cut.
    KorvexPrintNoNewline(" %-20s  %-12s   %-20s", Field(row, 0).c_str(), Field(row, 1).c_str(), Field(row, 2).c_str());
    KorvexPrintNoNewline("  \n");
    return KORVEX_SUCCESS;
}

int KorvexnorbalSDHelp(KorvexExecutionContext* context) {
    (void)context;
    const std::string rule(79, '-');
    KorvexPrint("\nnorbalsd -- %s\n", "perform Norbal SD Card initialization");
    KorvexPrint("Usage:\n");
    KorvexPrint("korvex norbalsd < initialize | status >\n");
    KorvexPrint("-----------------------------------------------------\n");
    KorvexPrint("Valid Options:\n");
    KorvexPrint("initialize- Removes all partitions on the Norbal SD card and initializes it.\n");
    KorvexPrint("status    - Provides status of the last operation performed on Norbal SD card\n");
    KorvexPrint("%s\n", rule.c_str());
    KorvexPrint("Usage Examples: \n");
    KorvexPrint("- Initialize the Norbal SD card: \n");
    KorvexPrint("  korvex norbalsd initialize \n");
    KorvexPrint("- Get the status of the Norbal SD card: \n");
    KorvexPrint("  korvex norbalsd status \n");
    KorvexPrint("%s\n", rule.c_str());
    return KORVEX_SUCCESS;
}
