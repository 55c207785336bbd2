// norbalpartition: create, delete and list the partitions of the SD card
// and show the progress of their operations. Create and delete are sent
// once; a partition number is read whole, 1 to 16.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "argtable_scope.h"
#include "norbalaction.h"
#include "strlib.h"

namespace {

// Turns one of four actions into a method name, an input string and a row buffer size, then runs
// them all through the same steps. KorvexCreatepartition first validates the arguments, with
// BuildCreate and BuildDelete for the two changing actions, then allocates the rows, runs the card
// check and sends the action. The status word is judged before the answer is used, except for a
// list that was cut short. The answer text says how many rows are filled, and Count limits that
// number before the rows are read from the buffer.
constexpr const char* kClass = "OEM_QARN_NorbalPartition";
constexpr const char* kFailed = "Failed to perform Norbal Partition operation.";
constexpr const char* kStatusFailed = "Failed to get Status of Norbal Partitions.";
constexpr uint32_t kField = kNorbalFieldSizeLocal;
// Rows are made of fixed 64-byte fields: a status row takes 4 * 64 = 256 bytes and a list row 7 *
// 64 = 448. Sixteen rows therefore need 4096 or 7168 bytes.
constexpr uint32_t kStatusRow = 4 * kField, kListRow = 7 * kField, kRows = 16;

// Returns the exit code so that a caller can report and leave in one statement. Failures that are
// not about syntax, such as lack of memory, get the same code through here.
int Fail(const char* text) {
    TRACE_ASSERT_FAILED();
    KorvexError("%s", text);
    return KORVEX_SYNTAX_ERROR;
}

int Missing() {
    TRACE_ASSERT_FAILED();
    KorvexError("%s", norbal::kSyntax);
    KorvexPrint("Some Necessary tag(s) are missing: -i -o -e -t -f & -s must be specified for create partition.");
    return KORVEX_SYNTAX_ERROR;
}

// StrEqualNoCase returns non-zero for a match, the reverse of strcmp. "HDD" is accepted, and
// callers send the word on as it was typed.
bool OneOf(const char* value, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (StrEqualNoCase(value, n) != 0) return true;
    }
    return false;
}

// A whole decimal partition number 1 to 16, else 0.
int WholeIndex(const char* text) {
    // The two-character limit keeps atoi far from overflow. "7" and "07" both give 7, "17" fails
    // the range test and "007" fails on length.
    if (text == nullptr || *text == '\0' || strlen(text) > 2) return 0;
    for (const char* c = text; *c; ++c) {
        if (!isdigit(static_cast<unsigned char>(*c))) return 0;
    }
    int n = atoi(text);
    return n >= 1 && n <= 16 ? n : 0;
}

// Field n starts at n * 64, so field 2 is at byte 128. strnlen stops at 64 bytes, so a field
// without a terminator does not run on into the next one.
std::string Field(const uint8_t* row, unsigned n) {
    const char* at = reinterpret_cast<const char*>(row) + n * kField;
    return std::string(at, strnlen(at, kField));
}

// Checks the create options and writes *input only when all of them pass. The help text's example
// yields
// "emulationtype=hdd,oslabel=DRIVE1,userindex=1,readwrite=0,imagetype=empty,size=20,format=fat16".
// The values are joined with commas and need no escaping, because the label is alphanumeric, the
// words come from fixed lists and the rest are numbers.
int BuildCreate(int argc, char** argv, std::string* input) {
    arg_str* emu = arg_str0("e", nullptr, "<emulationtype>", "emulation type");
    arg_str* label = arg_str0("o", nullptr, "<label>", "label");
    arg_int* index = arg_int0("i", nullptr, "<userindex>", "partition index");
    arg_str* name = arg_str0("n", nullptr, "<name>", "name");
    arg_str* type = arg_str0("t", nullptr, "<type>", "partition type");
    arg_int* size = arg_int0("s", nullptr, "<size>", "size in MB");
    arg_str* user = arg_str0("u", nullptr, "<user>", "user");
    arg_str* password = arg_str0("p", nullptr, "<password>", "password");
    arg_str* format = arg_str0("f", nullptr, "<format>", "format");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(emu, label, index, name, type, size, user, password, format, end);
    if (!table.Built() || table.Parse(argc, argv) != 0) return norbal::Syntax();
    // The size is left out here and tested last, so a wrong label, type, format or index is
    // reported before a missing -s.
    if (index->count == 0 || emu->count == 0 || label->count == 0 || format->count == 0 || type->count == 0)
        return Missing();
    std::string upper = label->sval[0];
    if (upper.empty() || StrIsAlphanumeric(upper.c_str()) == 0)
        return Fail("Partition label must be an alphanumeric character string.");
    if (upper.size() > 6) return Fail("Partition label exceeds maximum limit of 6 alphanumeric characters.");
    // The label travels in upper case: "Drive1" becomes "DRIVE1". The cast to unsigned char is
    // needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (!OneOf(emu->sval[0], {"floppy", "hdd", "cddvd"})) return Fail("Invalid partition emulation type.");
    if (!OneOf(type->sval[0], {"empty"})) {
        if (OneOf(type->sval[0], {"image"})) return Fail("Partition of type \"image\" not supported on local korvex.");
        return Fail("Invalid partition image type.");
    }
    if (!OneOf(format->sval[0], {"raw", "ext2", "ext3", "fat16", "fat32"})) return Fail("Invalid partition format type.");
    if (index->ival[0] < 1 || index->ival[0] > 16) return Fail("Invalid partition index value.");
    if (size->count == 0) return Missing();
    // Below 1 MB is no size: "-5" would travel as 4294967291 MB.
    if (size->ival[0] < 1) return norbal::Syntax();
    *input = std::string("emulationtype=") + emu->sval[0] + ",oslabel=" + upper +
             ",userindex=" + std::to_string(index->ival[0]) + ",readwrite=0,imagetype=" + type->sval[0] +
             ",size=" + std::to_string(size->ival[0]) + ",format=" + format->sval[0];
    return KORVEX_SUCCESS;
}

// Reads -i alone and leaves *input untouched unless the index lies in 1 to 16. A missing index is
// a plain syntax error here, without the list of tags that create prints.
int BuildDelete(int argc, char** argv, std::string* input) {
    arg_int* index = arg_int0("i", nullptr, "<userindex>", "partition index");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(index, end);
    if (!table.Built() || table.Parse(argc, argv) != 0 || index->count == 0) return norbal::Syntax();
    if (index->ival[0] < 1 || index->ival[0] > 16) return Fail("Invalid partition index value.");
    *input = "userindex=" + std::to_string(index->ival[0]);
    return KORVEX_SUCCESS;
}

void StatusHeader() {
    KorvexPrintNoNewline("\n %-12s %-20s  %-12s %-20s \n", "Partition", "LastAction", "Progress", "Status");
    KorvexPrint("%s", std::string(62, '=').c_str());
}

// The columns do not follow the row's field order: the last action is field 2 and the progress
// field 1. The widths must match those in StatusHeader.
void StatusLine(const uint8_t* row) {
    KorvexPrint(" %-12s %-20s  %-12s %-20s", Field(row, 0).c_str(), Field(row, 2).c_str(), Field(row, 1).c_str(),
                Field(row, 3).c_str());
}

// The count an answer names under `key`: -1 when missing or above 16.
int Count(const char* answer, const char* key, int limit) {
    // A missing or non-numeric value gives -1, as does one above the limit: with limit 16, "17" is
    // refused. Callers rely on this to keep their row loops inside the buffer.
    char value[33] = {};
    if (NvPairListGetValue(answer, key, sizeof value, value) != 0 || StrIsUINT16(value) == 0) return -1;
    int n = StrToUINT16(value);
    return n > limit ? -1 : n;
}

}  // namespace

int KorvexCreatepartition(KorvexExecutionContext* context, int argc, char** argv) {
    if (context == nullptr || argv == nullptr || argc < 2) return norbal::Syntax();
    const std::string action = argv[1];
    std::string input;
    const char* method = nullptr;
    uint32_t rowsSize = 0;
    // Stays 0 except for "status -i", where it is 1 to 16. The output step uses it to tell -a from
    // -i.
    int partition = 0;
    if (action == "create") {
        // Shifting by one puts "create" in the place of the program name, which the parser skips.
        if (int rc = BuildCreate(argc - 1, argv + 1, &input); rc != 0) return rc;
        method = "NorbalPartitionCreate";
    } else if (action == "delete") {
        if (int rc = BuildDelete(argc - 1, argv + 1, &input); rc != 0) return rc;
        method = "NorbalPartitionDelete";
    } else if (action == "status") {
        if (argc < 3) return norbal::Syntax();
        const std::string which = argv[2];
        if (which == "-a") {
            method = "NorbalPartitionStatusAll";
            rowsSize = kRows * kStatusRow;
        } else if (which == "-i") {
            // WholeIndex returns 0 for anything it refuses, so the assignment doubles as the
            // validity test.
            if (argc < 4 || (partition = WholeIndex(argv[3])) == 0) return norbal::Syntax();
            method = "NorbalPartitionStatusIndex";
            input = std::to_string(partition);
            rowsSize = kStatusRow;
        } else {
            return norbal::Syntax();
        }
    } else if (action == "list") {
        if (argc != 2) return norbal::Syntax();
        method = "NorbalPartitionList";
        rowsSize = kRows * kListRow;
    } else {
        return norbal::Syntax();
    }
    std::unique_ptr<uint8_t[]> rows;
    // Create and delete keep rows null, and norbal::Invoke then passes no method memory.
    // Allocating before the check means that a memory shortage ends the command before any call is
    // made.
    if (rowsSize != 0) {
        rows.reset(new (std::nothrow) uint8_t[rowsSize]());
        if (rows == nullptr) return Fail("Unable to allocate memory needed to perform operation.");
    }
    uint32_t word = 0;
    if (int rc = norbal::Check(context, kClass, "NorbalPartitionCheck", &word, kFailed); rc != 0) return rc;
    // Check also returns 0 when its word is non-zero, so both results must be tested before the
    // action is sent.
    if (word != 0) return norbal::CheckRefused(word);
    char answer[2048] = {};
    if (int rc = norbal::Invoke(context, kClass, method, input.c_str(), answer, sizeof answer, rows.get(), rowsSize,
                                &word, kFailed);
        rc != 0)
        return rc;
    answer[sizeof answer - 1] = '\0';
    // A list cut short shows the rows read before its failure is reported.
    char partial[8] = {};
    const bool cut = action == "list" && NvPairListGetValue(answer, "Partial", sizeof partial, partial) == 0 &&
                     std::string_view(partial) == "1";
    // A cut list skips this so that its rows are still shown; its word is reported at the end
    // instead. Judge splits the word into a low and a high half: 1703936 is 26 * 65536, so the low
    // half is 0, the high half 26, and it is accepted.
    if (!cut) {
        if (int rc = norbal::Judge(word); rc != 0) return rc;
    }
    if (action == "create") {
        KorvexPrint("Partition creation has been initiated.");
        return KORVEX_SUCCESS;
    }
    if (action == "delete") {
        KorvexPrint("Partition deletion has been initiated.");
        return KORVEX_SUCCESS;
    }
    if (action == "status" && partition == 0) {
        int n = Count(answer, "NumPartitions", 16);
        if (n < 0) return Fail(kStatusFailed);
        if (n == 0) {
            KorvexPrint("No Norbal activity currently in progress.");
            return KORVEX_SUCCESS;
        }
        StatusHeader();
        // Count has limited n to 16, so the last possible row starts at 15 * 256 = 3840 and ends
        // with the 4096-byte buffer.
        for (int i = 0; i < n; ++i) StatusLine(rows.get() + i * kStatusRow);
        KorvexPrintNoNewline("  \n");
        return KORVEX_SUCCESS;
    }
    if (action == "status") {
        // The limit is 1 because the buffer for a single index holds one row; a larger count is
        // treated as a failed answer.
        int n = Count(answer, "Return", 1);
        if (n < 0) return Fail(kStatusFailed);
        if (n == 0) {
            KorvexError("Partition %d does not exist.", partition);
            return KORVEX_SUCCESS;
        }
        StatusHeader();
        StatusLine(rows.get());
        KorvexPrintNoNewline("  \n");
        return KORVEX_SUCCESS;
    }
    // Only list gets this far, since each of the other actions has returned above.
    int n = Count(answer, "Return", 16);
    if (n < 0) return Fail(kStatusFailed);
    // Zero rows mean an empty card only if the list is complete. A cut list with no rows goes to
    // cutShort instead.
    if (n == 0 && !cut) {
        KorvexPrint("No Norbal partitions currently exist.");
        return KORVEX_SUCCESS;
    }
    // The status word's message when a row holds it, else the list's own:
    // a list that ends early always says why.
    auto cutShort = [word] {
        // RefusalText gives null for an accepted word as well as for a code without a text, and
        // both cases fall back to the general message.
        const char* text = norbal::RefusalText(word);
        return Fail(text != nullptr ? text : "Unable to retrieve partition information.");
    };
    if (n == 0) return cutShort();
    // The header and the rows share this format so that the columns line up. A list row stores
    // seven fields, of which 0 to 5 are printed.
    const char* format = " %-9s   %-6s   %-7s   %-8s   %-10s   %-8s   ";
    KorvexPrintNoNewline("\n");
    KorvexPrint(format, "Partition", "Label", "Size", "State", "Access", "Device Type");
    KorvexPrint("%s", std::string(68, '=').c_str());
    for (int i = 0; i < n; ++i) {
        const uint8_t* row = rows.get() + i * kListRow;
        KorvexPrint(format, Field(row, 0).c_str(), Field(row, 1).c_str(), Field(row, 2).c_str(), Field(row, 3).c_str(),
                    Field(row, 4).c_str(), Field(row, 5).c_str());
    }
    KorvexPrintNoNewline("  \n");
    // The rows of a cut list are already printed, but the exit code still reports a failure, so a
    // calling script can tell it from a full list.
    return cut ? cutShort() : KORVEX_SUCCESS;
}

// The limits here are plain text. The index range, the label length and the accepted words repeat
// the tests in BuildCreate, BuildDelete and WholeIndex and have to be changed together with them.
int KorvexCreatepartitionHelp(KorvexExecutionContext* context) {
    (void)context;
    const std::string rule(79, '-');
    KorvexPrintNoNewline("\nnorbalpartition -- %s\n", "manage partitions on the Norbal SD card");
    KorvexPrintNoNewline("Usage:\n");
    KorvexPrintNoNewline("korvex norbalpartition <create | delete | status | list> <options>\n");
    KorvexPrintNoNewline("%s\n\n", rule.c_str());
    KorvexPrintNoNewline("Valid Options:\n");
    KorvexPrintNoNewline("-i <index>: Index of partition, integer from 1 to 16\n");
    KorvexPrintNoNewline("Create Only Options:\n");
    KorvexPrintNoNewline("-o <label>:  Label that is shown when the partition is mounted on the OS. It  ");
    KorvexPrintNoNewline("             must be a string up to 6 alphanumeric characters.");
    KorvexPrintNoNewline("-e <type> :  Emulation type. Must be either \"floppy\" ,\"cddvd\" or \"hdd\".\n");
    KorvexPrintNoNewline("-s <size> :  Partition size in MB.\n");
    KorvexPrintNoNewline("-f <type> :  Format type for the partition based on the type of file system:");
    KorvexPrintNoNewline("             Valid options : raw, ext2, ext3, fat16, fat32\n");
    KorvexPrintNoNewline("-t <type> :  Create a partition of type:");
    KorvexPrintNoNewline("    empty :  Create an empty partition\n");
    KorvexPrintNoNewline("Status Only Options:\n");
    KorvexPrintNoNewline("-a        :  Display status of operations on all existing partitions.\n\n");
    KorvexPrintNoNewline("%s\n", rule.c_str());
    KorvexPrintNoNewline("Usage Examples:\n");
    KorvexPrintNoNewline("- Create a 20MB empty partition:\n");
    KorvexPrintNoNewline("  korvex norbalpartition create -i 1 -o Drive1 -e hdd -t empty -f fat16 -s 20\n");
    KorvexPrintNoNewline("- Delete a partition:\n");
    KorvexPrintNoNewline("  korvex norbalpartition delete -i 1\n");
    KorvexPrintNoNewline("- Get the status of operation on partition 1: \n");
    KorvexPrintNoNewline("  korvex norbalpartition status -i 1 \n");
    KorvexPrintNoNewline("- Get the status of all existing partitions:\n");
    KorvexPrintNoNewline("  korvex norbalpartition status -a \n");
    KorvexPrintNoNewline("- List all existing partitions and its properties:\n");
    KorvexPrintNoNewline("  korvex norbalpartition list \n");
    KorvexPrintNoNewline("%s\n\n", rule.c_str());
    return KORVEX_SUCCESS;
}
