// remoteimage: points the Kiv at an ISO image on a network share (connect
// with user name and password), drops the share (disconnect) or shows its
// state. The share password is taken from -p, wiped from the argument
// vector at once and never read back, shown or traced.
#include <cstring>
#include <string>

#include "argtable_scope.h"
#include "checkwrites.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

constexpr const char* kClass = "OEM_QARN_RemoteImage";
// A share of 512 characters (the longest the Kiv takes) and its terminator.
constexpr uint32_t kValueSize = 513;
// One bit per option, so that combinations can be tested together: -c with -s gives 1 | 4 = 5.
constexpr uint32_t kConnect = 1, kDisconnect = 2, kStatus = 4;

// A copy of the password that is wiped when it goes.
class SecretCopy {
public:
    // As a local object in the command, the copy is wiped on each return path after the parse.
    // explicit_bzero is used because a plain memset just before the memory is released may be
    // optimised away.
    ~SecretCopy()
    {
        if (!text_.empty()) {
            explicit_bzero(text_.data(), text_.size());
        }
    }
    // Copies the argument's text and wipes it where it stands.
    void Take(const char* argument)
    {
        // The copy has to come first, as the wipe destroys both the text and its length;
        // text_.size() keeps that length for the next line. The argument must be writable memory,
        // which holds for argv strings, and it reads as an empty string afterwards.
        text_.assign(argument);
        explicit_bzero(const_cast<char*>(argument), text_.size());
    }
    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

int Syntax()
{
    KorvexError("%s", KORVEX_MSG_SYNTAX);
    return KORVEX_SYNTAX_ERROR;
}

int Refuse(const char* text)
{
    KorvexError("%s", text);
    return KORVEX_SYNTAX_ERROR;
}

// 0, or the exit code of a failed call (its message written).
int Failed(CIM_STATUS status, const char* property, bool read)
{
    // Denied access has its own message and exit code and is not traced. For other failures `read`
    // chooses between the state message and the general refusal. Only the property's name is
    // passed in, never its value, so a failed password write does not put the password into the
    // trace.
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", TRACE_FILE,
                    __LINE__, kClass, property, static_cast<int>(status));
    KorvexError("%s", read ? "Unable to determine current Remote Image state." : KORVEX_GENERIC_REFUSAL);
    return KORVEX_FAILURE;
}

// The parameter is a reference to an array, so sizeof gives the full 513 bytes and a buffer of
// another size does not compile. Clearing it first and closing the last byte afterwards leaves a
// terminated string whether the answer is short or fills the buffer.
int Read(KorvexExecutionContext* context, const char* property, char (&value)[kValueSize])
{
    std::memset(value, 0, sizeof value);
    CIM_STATUS status = context->clientInterface->getProperty(context->handle, kClass, property, sizeof value, value);
    if (status != CIM_OK) {
        return Failed(status, property, true);
    }
    value[sizeof value - 1] = '\0';
    return KORVEX_SUCCESS;
}

int Write(KorvexExecutionContext* context, const char* property, const char* value)
{
    CIM_STATUS status = context->clientInterface->setProperty(context->handle, kClass, property, value);
    return status == CIM_OK ? KORVEX_SUCCESS : Failed(status, property, false);
}

// Only the exact text "1" counts as enabled; "0" or an empty value means disabled. When the read
// fails, `enabled` keeps the caller's value and the exit code tells of the failure.
int ReadEnabled(KorvexExecutionContext* context, bool& enabled)
{
    char value[kValueSize];
    if (int rc = Read(context, "Enabled", value); rc != KORVEX_SUCCESS) {
        return rc;
    }
    enabled = std::strcmp(value, "1") == 0;
    return KORVEX_SUCCESS;
}

// Each property is printed as soon as it is read, so a failure at ShareName comes after the state
// and the user name have already been shown.
int ShowStatus(KorvexExecutionContext* context)
{
    bool enabled = false;
    if (int rc = ReadEnabled(context, enabled); rc != KORVEX_SUCCESS) {
        return rc;
    }
    KorvexPrint("%s", enabled ? "Remote File Share is Enabled" : "Remote File Share is Disabled");
    char value[kValueSize];
    if (int rc = Read(context, "UserName", value); rc != KORVEX_SUCCESS) {
        return rc;
    }
    KorvexPrint("UserName %s", value);
    if (int rc = Read(context, "ShareName", value); rc != KORVEX_SUCCESS) {
        return rc;
    }
    KorvexPrint("ShareName %s", value);
    return KORVEX_SUCCESS;
}

}  // namespace

int KorvexRemoteImage(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    arg_lit* connect = arg_lit0("c", nullptr, "connect");
    arg_lit* disconnect = arg_lit0("d", nullptr, "disconnect");
    arg_str* user = arg_str0("u", nullptr, "userName", "Username to access shared folder");
    arg_str* password = arg_str0("p", nullptr, "passWord", "Password to access shared folder");
    arg_str* location = arg_str0("l", nullptr, "pathToISO", "Specify Network Location of ISO Image");
    arg_lit* status = arg_lit0("s", nullptr, "display current Remote Image status");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(connect, disconnect, user, password, location, status, end);
    // Built is tested before anything touches the option entries, since argtable's constructors
    // can fail for lack of memory.
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // The error count is kept and not acted on yet, so that a command line with mistakes in it
    // still reaches the wipe below.
    const int errors = table.Parse(argc, argv);
    // The password leaves the argument vector before anything else happens.
    SecretCopy secret;
    if (password->count > 0) {
        secret.Take(password->sval[0]);
    }
    if (argc == 1 || errors > 0) {
        return Syntax();
    }
    uint32_t options = (connect->count > 0 ? kConnect : 0) | (disconnect->count > 0 ? kDisconnect : 0) |
                       (status->count > 0 ? kStatus : 0);
    // The three values belong to -c alone. With -d but no -c they are refused here, so "-d -p x"
    // is told that -p requires -c.
    if (!(options & kConnect)) {
        if (location->count > 0) return Refuse("The -l option requires -c to also be specifed.");
        if (user->count > 0) return Refuse("The -u option requires -c to also be specifed.");
        if (password->count > 0) return Refuse("The -p option requires -c to also be specifed.");
    }
    // Values can only be present here if -c was given as well, so these messages answer lines such
    // as "-c -d -p x". A bare "-c -d" passes and is refused in the connect branch.
    if (options & kDisconnect) {
        if (password->count > 0) return Refuse("Invalid syntax. The -d option is not valid with -p.");
        if (user->count > 0) return Refuse("Invalid syntax. The -d option is not valid with -u.");
        if (location->count > 0) return Refuse("Invalid syntax. The -d option is not valid with -l.");
    }
    // This stands until a connect or disconnect succeeds. With -s alone it is not used, because
    // ShowStatus supplies the exit code.
    int exitCode = KORVEX_SYNTAX_ERROR;
    if ((options & kDisconnect) && !(options & kConnect)) {
        bool enabled = false;
        if (int rc = ReadEnabled(context, enabled); rc != KORVEX_SUCCESS) {
            return rc;
        }
        // A share that is already disabled is not written to again, and the same message follows
        // in both cases.
        if (enabled) {
            if (int rc = Write(context, "Enabled", "0"); rc != KORVEX_SUCCESS) {
                return rc;
            }
        }
        KorvexPrint("Disable Remote File Started.Please check status using -s option to know Remote File Share is "
                    "ENABLED or DISABLED.");
        exitCode = KORVEX_SUCCESS;
    } else if (options & kConnect) {
        if (options & kDisconnect) return Refuse("Invalid syntax. The -d option is not valid with -c.");
        if (location->count != 1) return Refuse("The -c option requires -l to also be specifed.");
        if (user->count != 1) return Refuse("The -c option requires -u to also be specifed.");
        if (password->count != 1) return Refuse("The -c option requires -p to also be specifed.");
        // Every value is checked before the first of them is written: a
        // refused one leaves the share's settings as they were.
        size_t refused = 0;
        // The names must stay in the order of the list passed to KorvexCheckWrites, because
        // `refused` is used as an index into them: 2 names ShareName in the trace.
        const char* order[] = {"UserName", "Password", "ShareName", "Enabled"};
        if (CIM_STATUS checked = KorvexCheckWrites(context, {{kClass, order[0], user->sval[0]},
                                                             {kClass, order[1], secret.c_str()},
                                                             {kClass, order[2], location->sval[0]},
                                                             {kClass, order[3], "1"}},
                                                   &refused);
            checked != CIM_OK) {
            return Failed(checked, order[refused], false);
        }
        // The user name, password and share are stored before Enabled is set, so the share is not
        // switched on with old settings. The writes go one by one and are not rolled back: if
        // ShareName fails, the new user name and password remain.
        if (int rc = Write(context, "UserName", user->sval[0]); rc != KORVEX_SUCCESS) return rc;
        if (int rc = Write(context, "Password", secret.c_str()); rc != KORVEX_SUCCESS) return rc;
        if (int rc = Write(context, "ShareName", location->sval[0]); rc != KORVEX_SUCCESS) return rc;
        bool enabled = false;
        if (int rc = ReadEnabled(context, enabled); rc != KORVEX_SUCCESS) return rc;
        // Enabled is read again and set only if it is off; a share already on just receives the
        // new values.
        if (!enabled) {
            if (int rc = Write(context, "Enabled", "1"); rc != KORVEX_SUCCESS) return rc;
        }
        KorvexPrint("Remote Image is now Configured");
        exitCode = KORVEX_SUCCESS;
    }
    // -s may accompany -c or -d and runs after them, so it shows the state they left. Its result
    // then becomes the exit code. A connect or disconnect that failed has returned before this
    // point.
    if (options & kStatus) {
        return ShowStatus(context);
    }
    return exitCode;
}

int KorvexRemoteImageHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("remoteimage -- %s", "Makes a remote ISO image available to the server");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex remoteimage -c -u \"<username>\" -p \"<password>\" -l //server/share/image.iso");
    KorvexPrint("korvex remoteimage -d");
    KorvexPrint("korvex remoteimage -s\n");
    KorvexPrint("-c                  : connect");
    KorvexPrint("-d                  : disconnect");
    KorvexPrint("-u <username>       : Username to access shared folder");
    KorvexPrint("-p <password>       : Password to access shared folder");
    KorvexPrint("-l <image_location> : Specify Network Location of ISO Image");
    KorvexPrint("-s                  : display current Remote Image status");
    return 0;
}
