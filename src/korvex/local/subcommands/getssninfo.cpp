// getssninfo and closessn: the Kiv's active sessions, listed and closed
// through the methods of the controller class. Both answer a syntax error
// with exit 1.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "argtable_scope.h"
#include "objpath.h"
#include "output.h"
#include "sessionrow.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

constexpr const char* kKivClass = "OEM_QARN_KIV";
constexpr const char* kSyntax = "The syntax of the command specified is not correct.";
constexpr const char* kPrivileges = "Insufficient user privileges to perform operation.";
constexpr const char* kNoSessionInfo = "Unable to get session info from the KIV.";
constexpr const char* kNameTooLong = "Specified user name is too long.";
constexpr const char* kRestUnreadable = "The remaining sessions could not be read from the KIV.";
constexpr const char* kRestMore = "The KIV holds more than 32 sessions; only the first 32 are listed.";
// Size of the input and of the output text of GetSessionInfo. The session rows do not pass through
// either.
constexpr uint32_t kListSize = 512;
constexpr size_t kGetNameMax = 255;
// "User=" and the name in the 32-byte input of the close.
constexpr uint32_t kCloseBufferSize = 32;
// 32 bytes less 5 for "User=" and 1 for the terminator leave 26. A change to the buffer size or to
// the key must be carried over here, since the length check in KorvexCloseSsn is what makes the
// name fit.
constexpr size_t kCloseNameMax = 26;
constexpr unsigned long kLastSessionId = 65534;   // 0xFFFF would close every session

// Hands back the exit code as well as printing, so that a handler can refuse with a single return
// statement.
int Syntax()
{
    KorvexError("%s", kSyntax);
    return KORVEX_FAILURE;
}

// The checks both handlers begin with: 0, or the exit code of a refusal.
int Parsed(KorvexExecutionContext* context, int argc, char** argv, KorvexArgTable& table)
{
    // Comes before Parse, which needs argv and a built table. The handlers use context later
    // without a check of their own and rely on this one.
    if (context == nullptr || argv == nullptr || !table.Built()) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    return table.Parse(argc, argv) != 0 ? Syntax() : KORVEX_SUCCESS;
}

// A name in a name/value list: a ',' or '=' would end its entry.
bool ListSafe(std::string_view name) { return name.find_first_of(",=") == std::string_view::npos; }

// A text field of a row the method filled, never read past its field.
std::string_view Field(const char (&field)[KIV_SESSION_FIELD])
{
    // A field filled to its last byte, with no terminator, gives its full length. The view points
    // into the row, so it is valid only as long as the row is.
    return std::string_view(field, strnlen(field, sizeof field));
}

// The caller must keep count within the array, as KorvexGetssninfo does. With bare set, the
// heading goes and each value is quoted, so that a blank inside a value can be told from one
// between values.
void PrintRows(const KivSessionRow* rows, uint16_t count, bool bare)
{
    if (!bare) {
        KorvexPrint("%-5s %-17s %-16s %-16s %-19s", "SSNID", "Type", "User", "IP Address", "Login Date/Time");
        KorvexPrint("%s", std::string(75, '-').c_str());
    }
    for (uint16_t i = 0; i < count; ++i) {
        const KivSessionRow& r = rows[i];
        // %s needs a terminator, which a view does not promise, hence the copies. They have names
        // and live to the end of the turn, so the c_str() pointers stay valid while printing.
        std::string id(Field(r.sessionId)), type(Field(r.type)), user(Field(r.userName));
        std::string address(Field(r.address)), time(Field(r.loginTime));
        if (bare) {
            KorvexPrint("\"%s\" \"%s\" \"%s\" \"%s\" \"%s\"", id.c_str(), type.c_str(), user.c_str(), address.c_str(),
                        time.c_str());
        } else {
            KorvexPrint("%-5s %-17s %-16s %-16s %-19s", id.c_str(), type.c_str(), user.c_str(), address.c_str(),
                        time.c_str());
        }
    }
}

// Shared by the help and by the handler when no selector is given, so both show the same three
// forms.
void CloseUsage()
{
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex closessn -i <session ID>");
    KorvexPrint("korvex closessn -a");
    KorvexPrint("korvex closessn -u <username>");
}

}  // namespace

// Builds a list with the row count and perhaps a user name, lends the method an array to fill,
// then takes from the reply how many rows are valid and whether some are missing. Rows can be
// printed and the command still fail, when the reply says the list is not whole.
int KorvexGetssninfo(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* user = arg_str0("u", nullptr, nullptr, "display session info associated with a user");
    arg_lit* bare = arg_lit0("A", nullptr, "do not display headers/labels");
    // The struct keyword is needed because argtable also has a function called arg_end. The entry
    // can hold 20 parse errors.
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(user, bare, end);

    if (int refused = Parsed(context, argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    const char* name = user->count > 0 ? user->sval[0] : nullptr;
    // Looks at 256 bytes at most: 255 characters are accepted, and a longer name gives 256 without
    // being scanned to its end.
    if (name != nullptr && strnlen(name, kGetNameMax + 1) > kGetNameMax) {
        KorvexError("%s", kNameTooLong);
        return KORVEX_FAILURE;
    }
    // A name such as bob,NumSessions=1 would otherwise add an entry of its own to the list.
    if (name != nullptr && !ListSafe(name)) {
        return Syntax();
    }
    // The trailing () zeroes the rows, so a field the method leaves untouched reads as empty text.
    std::unique_ptr<KivSessionRow[]> rows(new (std::nothrow) KivSessionRow[KIV_SESSION_ROWS]());
    if (rows == nullptr) {
        KorvexError("Unable to allocate memory needed to perform operation.");
        return KORVEX_FAILURE;
    }
    // The array travels as the method's memory; the list carries only its count.
    char input[kListSize] = {};
    bool fits = StrFormatBounded(input, sizeof input, "NumSessions=%u", KIV_SESSION_ROWS);
    if (fits && name != nullptr) {
        fits = NvPairListAppend(input, sizeof input, "UserName", name) == 0;
    }
    if (!fits) {
        KorvexError("%s", kNameTooLong);
        return KORVEX_FAILURE;
    }
    // rows keeps ownership and only lends the memory. The size covers the same number of rows as
    // NumSessions announces; the two must change together.
    const ObjMgrMethodMemory memory{rows.get(), static_cast<uint32_t>(sizeof(KivSessionRow) * KIV_SESSION_ROWS)};
    char output[kListSize] = {};
    uint32_t methodStatus = 0;
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, kKivClass, "GetSessionInfo", input,
                                                               sizeof output, output, &methodStatus, &memory);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK || methodStatus != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetSessionInfo failed, CIM_STATUS = %d, status = %u\n",
                        TRACE_FILE, __LINE__, static_cast<int>(status), methodStatus);
        KorvexError("%s", kNoSessionInfo);
        return KORVEX_FAILURE;
    }
    output[sizeof output - 1] = '\0';
    char value[32] = {};
    uint16_t count = 0;
    // The order of the tests matters: count is set only once the value was found and accepted as a
    // number, and the last test keeps it within the array PrintRows walks. A count one above
    // KIV_SESSION_ROWS is refused outright, not cut down.
    if (NvPairListGetValue(output, "NumSessions", sizeof value, value) != 0 || StrIsUINT16(value) == 0 ||
        (count = StrToUINT16(value)) > KIV_SESSION_ROWS) {
        TRACE_ASSERT_FAILED();
        KorvexError("%s", kNoSessionInfo);
        return KORVEX_FAILURE;
    }
    // Rows that do not show the whole list are followed by why, and fail.
    char flag[8] = {};
    // Null means that the list is whole. Partial is tested first, so if both flags are 1 the user
    // is told that the rest could not be read.
    const char* rest = nullptr;
    if (NvPairListGetValue(output, "Partial", sizeof flag, flag) == 0 && std::string_view(flag) == "1") {
        rest = kRestUnreadable;
    } else if (NvPairListGetValue(output, "More", sizeof flag, flag) == 0 && std::string_view(flag) == "1") {
        rest = kRestMore;
    }
    // No rows with a reason is not the same as no sessions: this message is then skipped, and the
    // reason is printed below as an error.
    if (count == 0 && rest == nullptr) {
        KorvexPrint(name != nullptr ? "No active sessions currently exist for the specified user."
                                    : "No active sessions currently exist.");
        return KORVEX_SUCCESS;
    }
    if (count > 0) {
        PrintRows(rows.get(), count, bare->count > 0);
    }
    if (rest != nullptr) {
        KorvexError("%s", rest);
        return KORVEX_FAILURE;
    }
    return KORVEX_SUCCESS;
}

// Turns one of -i, -u and -a into a short input text and makes a single CloseSsn call with it. The
// argument checks come before the call, so a refused argument closes nothing.
int KorvexCloseSsn(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* id = arg_str0("i", nullptr, "value", "close the session of this ID");
    arg_str* user = arg_str0("u", nullptr, "WORD", "close the sessions of this user");
    arg_lit* all = arg_lit0("a", nullptr, "close all sessions");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(id, user, all, end);

    if (int refused = Parsed(context, argc, argv, table); refused != KORVEX_SUCCESS) {
        return refused;
    }
    // Each comparison adds 0 or 1, so -i 5 -a gives 2 and is refused. With exactly one left, the
    // final else branches below can take -a for granted.
    const int selectors = (id->count > 0) + (user->count > 0) + (all->count > 0);
    if (selectors > 1) {
        KorvexError("More than one option is not allowed with this command.");
        return KORVEX_FAILURE;
    }
    if (selectors == 0) {
        // Nothing to close is not a success.
        Syntax();
        CloseUsage();
        return KORVEX_FAILURE;
    }
    char input[kCloseBufferSize] = {};
    unsigned long sessionId = 0;
    const char* name = nullptr;
    if (id->count > 0) {
        std::string_view text(id->sval[0]);
        // The digit test shuts out forms strtoul would take, such as -1, +5 or a leading blank,
        // and five digits cannot overflow it. 0 doubles as the mark for bad text: 65534 passes,
        // 65535 and 99999 are too large, and 00012 is read as 12.
        const bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == text.npos;
        sessionId = digits ? std::strtoul(id->sval[0], nullptr, 10) : 0;
        if (sessionId == 0 || sessionId > kLastSessionId) {
            KorvexError("Invalid Session ID.");
            return KORVEX_FAILURE;
        }
        // The longest text, SessionID=65534, has 15 characters and fits the 32 bytes. Formatting
        // the number instead of copying the argument drops leading zeros.
        StrFormatBounded(input, sizeof input, "SessionID=%lu", sessionId);
    } else if (user->count > 0) {
        // Stays null for -i and -a; the success message at the end relies on that to tell -u from
        // -a.
        name = user->sval[0];
        if (name[0] == '\0') {
            // No user to close the sessions of: a bad argument, never sent.
            KorvexError("%s", kSyntax);
            return KORVEX_SYNTAX_ERROR;
        }
        if (strnlen(name, kCloseNameMax + 1) > kCloseNameMax) {
            KorvexError("%s", kNameTooLong);
            return KORVEX_FAILURE;
        }
        if (!ListSafe(name)) {
            return Syntax();
        }
        StrFormatBounded(input, sizeof input, "User=%s", name);
    } else {
        StrFormatBounded(input, sizeof input, "All=%d", 1);
    }
    char output[kCloseBufferSize] = {};
    uint32_t methodStatus = 0;
    // No memory is passed, as no rows are expected back. The output text is not read; status and
    // methodStatus alone decide the result.
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, kKivClass, "CloseSsn", input,
                                                               sizeof output, output, &methodStatus, nullptr);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", kPrivileges);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Error Code = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    if (methodStatus != 0) {
        KorvexPrint("ERROR: Session %lu close failed", sessionId);
        return KORVEX_FAILURE;
    }
    if (id->count > 0) {
        KorvexPrint("Session %lu closed successfully", sessionId);
    } else if (name != nullptr) {
        KorvexPrint("Session(s) of user \"%s\" closed successfully", name);
    } else {
        KorvexPrint("All sessions closed successfully");
    }
    return KORVEX_SUCCESS;
}

int KorvexGetssninfoHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getssninfo -- %s", "display session information");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getssninfo [-u] [-A]\n");
    KorvexPrint("-u : show only sessions associated with a specific user");
    KorvexPrint("-A : do not show headers or labels\n");
    return 0;
}

// The usage lines come from CloseUsage, but the examples are text of their own, so a changed
// option has to be changed in both places.
int KorvexCloseSsnHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("closessn -- %s", "close a session");
    CloseUsage();
    KorvexPrint("NOTE: Session executing this command can not be closed.\n");
    KorvexPrint("Usage Examples: ");
    KorvexPrint("%s", std::string(33, '=').c_str());
    KorvexPrint(" ");
    KorvexPrint("- Close session 1234.");
    KorvexPrint("    korvex closessn -i 1234");
    KorvexPrint(" ");
    KorvexPrint("- Close all sessions for user root.");
    KorvexPrint("    korvex closessn -u root");
    KorvexPrint(" ");
    KorvexPrint("- Close all sessions.");
    KorvexPrint("    korvex closessn -a");
    return 0;
}
