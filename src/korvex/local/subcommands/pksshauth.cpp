// sshpkauth: the SSH public keys with which the Kiv's users 2 to 16 log in
// without a password; four key slots each. Uploads from a text or a file,
// shows one slot or all four, deletes one slot or all four.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "certcommon.h"
#include "strlib.h"

using namespace certcmd;

namespace {

constexpr const char* kPKSSHClass = "OEM_QARN_PKSSH";
constexpr uint32_t kViewBuffer = 5125;
// The limit is inclusive: a key text of 1025 characters passes and one of 1026 is refused.
constexpr size_t kKeyTextMax = 1025;
constexpr const char* kTooLong = "Key is too long";

struct KeyError {
    uint32_t status;
    const char* text;
};

// Method statuses and their messages, searched after an upload or a delete has answered with a
// nonzero status. The status values must stay distinct, because the search runs on after a match
// and would print a second text.
const KeyError arrstPkSshAuthError[] = {
    {0x81, "The key upload failed"},
    {0x82, "Invalid syntax. Missing key text or key file option."},
    {0x83, "Key is too long."},
    {0x84, "Key text appears to be corrupt."},
    {0x85, "Failed to save key file."},
};

enum class Action { View, Delete, Text, File };

}  // namespace

// The command line is reduced to one action, one user and one slot before anything is sent. Each
// action then becomes a method name and a parameter list for a single invokeMethod call, whose
// result is judged in two stages: the CIM status first, the method's own status after it.
int KorvexSSHPKAuth(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* view = arg_lit0("v", nullptr, "view key text for index provided");
    arg_lit* del = arg_lit0("d", nullptr, "delete key for index provided");
    arg_int* user = arg_int0("i", nullptr, "<userindex>", "index for the user");
    arg_str* keyIndex = arg_str0("k", nullptr, "<keyindex>", "index to assign the PK key being uploaded");
    arg_str* text = arg_str0("t", nullptr, "<text>", "key text for PKA key");
    arg_str* file = arg_str0("f", nullptr, "<file>", "file containing key text to upload");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(view, del, user, keyIndex, text, file, end);
    // The option counts and values below mean something only once Open has succeeded.
    if (int refused = Open(context, argc, argv, table, 5); refused != KORVEX_SUCCESS) {
        return refused;
    }
    if (view->count > 0 && del->count > 0) {
        return Refuse(kSyntax);
    }
    // Both indexes are required for every action, so ival[0] and sval[0] can be read further down
    // without another test of their counts.
    if (user->count == 0 || keyIndex->count == 0) {
        return Refuse(kSyntax);
    }
    if (text->count > 0 && file->count > 0) {
        return Refuse(kSyntax);
    }
    Action action;
    // -v or -d decides the action and rules out key material. Without them -t or -f makes it an
    // upload, and a line with none of the four is a syntax error.
    if (view->count > 0 || del->count > 0) {
        if (text->count > 0 || file->count > 0) {
            return Refuse(kSyntax);
        }
        action = view->count > 0 ? Action::View : Action::Delete;
    } else if (text->count > 0) {
        action = Action::Text;
    } else if (file->count > 0) {
        action = Action::File;
    } else {
        return Refuse(kSyntax);
    }
    // The scan stops one character past the limit, which is enough to tell a text that is too long
    // from one that just fits.
    if (action == Action::Text && strnlen(text->sval[0], kKeyTextMax + 1) > kKeyTextMax) {
        TRACE_ASSERT_FAILED();
        return Refuse(kTooLong);
    }
    const int userIndex = user->ival[0];
    if (userIndex < 2 || userIndex > 16) {
        return Refuse("Invalid user index value. Only index values 2 - 16 are permitted.");
    }
    const bool all = std::string_view(keyIndex->sval[0]) == "all";
    // This value stays in place for "all", where OptionAll=1 goes with it: -v -i 3 -k all sends
    // "UserIndex=3,KeyIndex=4,OptionAll=1".
    int key = 4;
    if (all) {
        // An upload fills exactly one slot, so "all" is left to view and delete.
        if (action == Action::Text || action == Action::File) {
            return Refuse(kSyntax);
        }
    } else {
        const uint32_t ok = StrIsUINT8(keyIndex->sval[0]);
        // Text that StrIsUINT8 rejects becomes 0, which is outside 1 to 4, so a malformed index
        // and one out of range such as 5 end in the same message.
        key = ok != 0 ? StrToUINT8(keyIndex->sval[0]) : 0;
        if (key < 1 || key > 4) {
            return Refuse("Invalid user key index value. Only index values 1 - 4 or \"all \" are permitted.");
        }
    }
    // The key text goes last: the provider takes it to the end of the list,
    // commas and '=' included. A file name has no such room.
    char input[kParameterSize] = {};
    bool built = false;
    const char* method = nullptr;
    switch (action) {
        case Action::File:
            // The file name stands first in its list, with UserIndex and KeyIndex after it, so it
            // must not contain anything that would upset the reading of those two.
            if (!ListSafe(file->sval[0])) {
                return Refuse(kSyntax);
            }
            method = "PKSSHKeyFileUpload";
            built = StrFormatBounded(input, sizeof input, "FileName=%s,UserIndex=%d,KeyIndex=%d", file->sval[0],
                                     userIndex, key);
            break;
        case Action::Text:
            method = "PKSSHKeyTextUpload";
            built = StrFormatBounded(input, sizeof input, "UserIndex=%d,KeyIndex=%d,KeyText=%s", userIndex, key,
                                     text->sval[0]);
            break;
        case Action::View:
        case Action::Delete:
            method = action == Action::View ? "PKSSHKeyView" : "PKSSHKeyDelete";
            built = StrFormatBounded(input, sizeof input, "UserIndex=%d,KeyIndex=%d,OptionAll=%d", userIndex, key,
                                     all ? 1 : 0);
            break;
    }
    // A list that could not be formatted is not sent, so the provider does not get to act on a
    // partial one.
    if (!built) {
        return Refuse(kSyntax);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: szParameters = %s\n", TRACE_FILE, __LINE__, input);
    std::unique_ptr<char[]> out;
    // Only a view gets a buffer; the other actions pass null and size 0 to the call. The trailing
    // () zeroes the buffer, so an answer that writes nothing prints as empty text. With nothrow a
    // failed allocation returns null and gets its own exit code.
    if (action == Action::View) {
        out.reset(new (std::nothrow) char[kViewBuffer]());
        if (!out) {
            return Refuse(kNoMemory, KORVEX_NO_MEMORY);
        }
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status = context->clientInterface->invokeMethod(context->handle, kPKSSHClass, method, input,
                                                               out ? kViewBuffer : 0, out.get(), &methodStatus, nullptr);
    if (status == CIM_ACCESS_DENIED) {
        return Refuse(kPrivileges, KORVEX_INSUFFICIENT_PRIVILEGES);
    }
    // The method status is looked at only after CIM_OK; when the call itself fails it is merely
    // traced. A value the provider layer finds too long gets the same message as the length check
    // above.
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, rc = %u\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status), methodStatus);
        return Refuse(status == SYSCORE_VALUE_TOO_LONG_STATUS ? kTooLong : KORVEX_GENERIC_REFUSAL);
    }
    if (methodStatus != 0) {
        // The table's texts are the upload's; a view that fails says so plainly.
        if (action == Action::View) {
            return Refuse(KORVEX_GENERIC_REFUSAL);
        }
        for (const KeyError& e : arrstPkSshAuthError) {
            if (e.status == methodStatus) {
                KorvexError("%s", e.text);
            }
        }
        return KORVEX_SYNTAX_ERROR;
    }
    switch (action) {
        case Action::View:
            // The last byte is given up to a terminator, because the text is printed as a C string
            // even if the answer filled the whole buffer.
            out[kViewBuffer - 1] = '\0';
            KorvexPrint("%s", out.get());
            break;
        case Action::Delete: KorvexPrint(all ? "All keys successfully deleted" : "Key successfully deleted"); break;
        case Action::File: KorvexPrint("Key file successfully uploaded"); break;
        case Action::Text: KorvexPrint("Key text successfully uploaded"); break;
    }
    return KORVEX_SUCCESS;
}

int KorvexSSHPKAuthHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("sshpkauth -- %s", "manage SSH PK authentication keys on the KIV");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex sshpkauth -i <user index> -k <key index> -t <PK key text>\n");
    KorvexPrint("korvex sshpkauth -i <user index> -k <key index> -f <PK key file>\n");
    KorvexPrint("korvex sshpkauth -v -i <user index> -k <key index>\n");
    KorvexPrint("korvex sshpkauth -d -i <user index> -k <key index>\n");
    KorvexPrint("-i : index for the user");
    KorvexPrint("-k : index to assign the PK key being uploaded");
    KorvexPrint("-t : key text for PKA key");
    KorvexPrint("-f : file containing key text to upload");
    KorvexPrint("-v : view key text for index provided");
    KorvexPrint("-d : delete key for index provided");
    return 0;
}
