// Method operations of OEM_QARN_Certificate, OEM_QARN_CSR, OEM_QARN_CSRData
// and OEM_QARN_PKSSH: parameters from the input list, the certificate, CSR
// and SSH key accessors, and the listings the subcommands print.
#include "cert_methods.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base_provider.h"
#include "cert.h"
#include "csr.h"
#include "objpath.h"
#include "pkssh.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// Carries out named operations on certificates, signing requests and SSH keys, with arguments
// taken from one text list of name=value entries. The certificate, CSR and SSH key entry points
// pass Opening first, then read what the method needs and call an accessor, once or once per key.
// Two results come back: the return value tells whether the call was acceptable, and *methodStatus
// carries the accessor's answer, so CIM_OK can accompany a failed operation; SSH key accessors
// supply both. Certificate views take a further step, from raw text in a work buffer through
// MeCertListing to printable lines. No state is kept between calls.
constexpr uint16_t kValueSize = 1025;
// A key text of 1025 characters reaches the accessor, which refuses it as too long.
constexpr uint32_t kKeyTextSize = 1027;
constexpr uint32_t kViewBuffer = 65536;
constexpr uint16_t kKeyBuffer = 1025;
constexpr uint16_t kLabelValue = 64;
constexpr uint32_t kCsrOutputMin = 32;
constexpr uint32_t kCsrMessageMin = 64;

bool HasInput(const char* input) { return input != nullptr && input[0] != '\0'; }

// Leaves value untouched when it returns false, so a caller may reuse one string for several
// entries. An empty list, an absent entry and an entry that the list parser refuses all give the
// same false.
bool Value(const char* input, const char* name, std::string& value)
{
    if (!HasInput(input)) {
        return false;
    }
    char text[kValueSize] = {};
    if (NvPairListGetValue(input, name, sizeof text, text) != NVPAIR_OK) {
        return false;
    }
    value = text;
    return true;
}

void Missing(const char* text)
{
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s\n", TRACE_FILE, __LINE__, text);
}

// The text is tested before it is converted, so text that is no uint8 is reported as false and
// leaves value as it was.
bool Uint8(const std::string& text, uint8_t& value)
{
    if (StrIsUINT8(text.c_str()) == 0) {
        return false;
    }
    value = StrToUINT8(text.c_str());
    return true;
}

// Appends text to out[size] (NUL-terminated); false when it does not fit.
bool Append(char* out, uint32_t size, size_t& used, std::string_view text)
{
    // The extra 1 keeps room for the terminator: with size 8 and used 5, two characters fit (5 + 2
    // + 1 = 8) and three do not. Nothing is written on refusal, so out stays a valid string.
    if (used + text.size() + 1 > size) {
        return false;
    }
    memcpy(out + used, text.data(), text.size());
    used += text.size();
    out[used] = '\0';
    return true;
}

// Exactly one of name and contains is set in each row, and that choice selects the kind of test in
// TokenLine. The line of a name row holds one %s for the value; the line of a section row holds
// none and is returned unformatted.
struct Label {
    const char* name;       // a name test; null for a section
    const char* contains;   // a section test
    const char* line;       // with headers
};

// The first row that matches a token wins. Row order does not set the order of the output, because
// each token is looked up on its own and the lines follow the view text.
const Label kLabels[] = {
    {"serial", nullptr, "Serial Number            : %s\n"},
    {nullptr, "subject=", "\nSubject Information:\n"},
    {nullptr, "issuer=", "\nIssuer Information:\n"},
    {"C", nullptr, "Country Code (CC)        : %s\n"},
    {"ST", nullptr, "State (S)                : %s\n"},
    {"L", nullptr, "Locality (L)             : %s\n"},
    {"O", nullptr, "Organization (O)         : %s\n"},
    {"OU", nullptr, "Organizational Unit (OU) : %s\n"},
    {"CN", nullptr, "Common Name (CN)         : %s\n"},
    {"notBefore", nullptr, "\nValid From               : %s\n"},
    {"notAfter", nullptr, "Valid To                 : %s\n"},
};

// The line of one token, or an empty text when no test matches.
std::string TokenLine(const std::string& token, bool headers)
{
    for (const Label& label : kLabels) {
        // A section row looks for its text anywhere in the token and yields a heading. Without
        // headers it still counts as a match but yields an empty text, so the search stops and
        // nothing is printed for it.
        if (label.contains != nullptr) {
            if (token.find(label.contains) != std::string::npos) {
                return headers ? label.line : "";
            }
            continue;
        }
        char value[kLabelValue] = {};
        // The token is treated as a list with one entry. Any answer but NVPAIR_OK, a malformed
        // token included, only moves on to the next row, so unknown tokens end as an empty text
        // and vanish from the listing.
        if (NvPairListGetValue(token.c_str(), label.name, sizeof value, value) != NVPAIR_OK) {
            continue;
        }
        // Large enough for every row: a value has at most 63 characters, the longest label text
        // adds 28, and the newline and terminator bring that to 93 of 128 bytes.
        char line[kLabelValue + 64] = {};
        if (headers) {
            StrFormatBounded(line, sizeof line, label.line, value);
        } else {
            StrFormatBounded(line, sizeof line, "%s\n", value);
        }
        return line;
    }
    return "";
}

// Shared by View and UserView; index counts only when user is true. A failing accessor gives
// CIM_OK with an empty out and its code in *status, whereas a bad buffer, failed allocation or
// oversized listing gives CIM_INVALID_PARAMETER.
CIM_STATUS View(const char* input, uint32_t outSize, char* out, uint32_t* status, uint8_t type, bool user,
                uint8_t index)
{
    std::string show;
    // Only the exact text FALSE turns headers off. A missing entry, or "false" in lower case,
    // leaves them on.
    const bool headers = !(Value(input, "ShowHeaders", show) && show == "FALSE");
    if (out == nullptr || outSize == 0) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The raw view gets its own buffer, so it may be longer than outSize as long as the finished
    // listing fits. It is zero-filled, and nothrow turns a failed allocation into the null tested
    // below instead of an exception.
    std::unique_ptr<char[]> work(new (std::nothrow) char[kViewBuffer]());
    if (!work) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *status = user ? UserCertView(work.get(), kViewBuffer, type, index) : CertView(work.get(), kViewBuffer, type);
    // MeCertListing appends to whatever string out already holds, so out must be made an empty
    // string first. This also leaves the caller with empty text when the accessor failed.
    out[0] = '\0';
    if (*status != SYSCORE_OK) {
        return CIM_OK;
    }
    if (!MeCertListing(work.get(), headers, out, outSize)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: the certificate listing does not fit %u bytes\n",
                        TRACE_FILE, __LINE__, outSize);
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

// The checks the methods begin with: the record, the method name and the
// status word (else 4), the configure right (else 2), then, where the
// method needs one, an input list (else noInput is traced and 4).
CIM_STATUS Opening(ProviderRecord* record, const char* methodName, uint32_t* methodStatus, const char* input,
                   const char* noInput)
{
    if (record == nullptr || methodName == nullptr || methodStatus == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Rights are checked before *methodStatus is written, so a refused caller finds its status
    // word unchanged. Once past this point it is 0 until an accessor answers, and a later
    // parameter error therefore leaves it at 0.
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_WRITE); rc != CIM_OK) {
        return rc;
    }
    *methodStatus = 0;
    if (noInput != nullptr && !HasInput(input)) {
        Missing(noInput);
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

// Remembers the first failing answer of a loop over keys.
struct FirstFailure {
    CIM_STATUS answer = CIM_OK;
    uint32_t keyStatus = 0;
    bool failed = false;
    void Take(CIM_STATUS rc, uint32_t status)
    {
        // The return value and key status are kept as a pair from the same key. If keys 2 and 3
        // both fail, the caller gets both values of key 2, while the loop still goes on to the
        // remaining keys.
        if (!failed && (rc != CIM_OK || status != 0)) {
            failed = true;
            answer = rc;
            keyStatus = status;
        }
    }
};

}  // namespace

// Cuts the view into tokens and appends the line of each. For "serial=01\nsubject=/C=US/ST=Texas"
// the tokens are "serial=01", "subject=", "C=US" and "ST=Texas", which become the serial line, the
// subject heading, the country line and the state line.
bool MeCertListing(const char* view, bool headers, char* out, uint32_t outSize)
{
    if (view == nullptr || out == nullptr || outSize == 0) {
        return false;
    }
    size_t used = strnlen(out, outSize);
    // No terminator within outSize means there is no string to append to, so out is refused
    // unchanged.
    if (used == outSize) {
        return false;
    }
    // The length on entry is kept because Append moves used on; a listing that fails halfway is
    // cut off here, leaving no partial lines behind.
    const size_t start = used;
    std::string_view text(view);
    size_t pos = 0;
    // The bound includes text.size() so that a separator at the very end just produces an empty
    // token, which is skipped. After the last token pos becomes size + 1 and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("/\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string token(text.substr(pos, end - pos));
        if (!token.empty() && !Append(out, outSize, used, TokenLine(token, headers))) {
            out[start] = '\0';
            return false;
        }
        pos = end + 1;
    }
    return true;
}

// Walks the entries one by one and, at the wanted name, takes all the rest of the list as its
// value, so that entry has to come last. In "UserIndex=2,KeyIndex=1,KeyText=ssh-rsa AA==" the
// search for KeyText moves pos from 0 to 12 to 23, finds '=' at 30 and copies everything from 31
// on, padding included.
uint32_t MePkSshNvPairListGetLongValue(const char* list, const char* name, uint32_t size, char* out)
{
    // Filling comes before the argument checks, so out is an empty string on every failure that
    // has a usable buffer. It also supplies the terminator for the memcpy below.
    if (out != nullptr && size > 0) {
        memset(out, 0, size);
    }
    if (list == nullptr || list[0] == '\0' || name == nullptr || out == nullptr || size == 0) {
        return NVPAIR_NOT_FOUND;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Parameter String = %s\n", TRACE_FILE, __LINE__, list);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Name = %s\n", TRACE_FILE, __LINE__, name);
    const std::string_view text(list), wanted(name);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eq = text.find('=', pos);
        const size_t comma = text.find(',', pos);
        // An entry without its own '=' is malformed: in "abc,KeyText=x" the comma at 3 comes
        // before the '=' at 11.
        if (eq == std::string_view::npos || (comma != std::string_view::npos && comma < eq)) {
            return NVPAIR_MALFORMED;
        }
        if (text.substr(pos, eq - pos) == wanted) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Parameter Found.........\n", TRACE_FILE, __LINE__);
            const std::string_view value = text.substr(eq + 1);
            // Equal length is already too long, since one byte must remain for the terminator:
            // size 1027 takes at most 1026 characters.
            if (value.size() >= size) {
                memset(out, 0, size);
                return NVPAIR_TOO_LONG;
            }
            memcpy(out, value.data(), value.size());
            return NVPAIR_OK;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        // A second '=' inside an entry before the wanted one.
        const size_t second = text.find('=', eq + 1);
        // This test applies only to entries that are passed over. The wanted entry has returned by
        // now, which is why its value may contain '=' freely.
        if (second != std::string_view::npos && second < comma) {
            return NVPAIR_MALFORMED;
        }
        pos = comma + 1;
    }
    return NVPAIR_NOT_FOUND;
}

// Type is read before the method name is matched, so an unknown name without a valid Type answers
// CIM_INVALID_PARAMETER, and with one CIM_NOT_SUPPORTED.
CIM_STATUS MeCertInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                              uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  Right In MeCertInvokeMethod %s\n", TRACE_FILE, __LINE__,
                    methodName != nullptr ? methodName : "");
    if (CIM_STATUS rc = Opening(record, methodName, methodStatus, input,
                                "Input parameters required for certificate methods!");
        rc != CIM_OK) {
        return rc;
    }
    const std::string_view m(methodName);
    uint8_t type = 0;
    // The keytab upload is the one method that takes no certificate type, so a list without Type
    // is accepted for it.
    if (m != "KrbKeytabUpload") {
        std::string text;
        if (!Value(input, "Type", text) || !Uint8(text, type)) {
            Missing("Certificate 'Type' parameter not specified, but required");
            return CIM_INVALID_PARAMETER;
        }
    }
    if (m != "KeyUpload" && m != "Upload") {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  Before calling USER_CERT_METHOD_UPLOAD in MeCertInvokeMethod %s\n",
                        TRACE_FILE, __LINE__, methodName);
    }
    std::string file;
    // The file name is looked up once here but demanded only in the branches that use it, because
    // View and UserView work without one.
    const bool hasFile = Value(input, "FileName", file);
    if (m == "KeyUpload") {
        if (!hasFile) {
            Missing(" 'FileName' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        *methodStatus = KeyUpload(type, file.c_str());
        return CIM_OK;
    }
    if (m == "Upload") {
        if (!hasFile) {
            Missing("Certificate 'FileName' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        std::string reset;
        int resetFlag = 0;
        if (Value(input, "Reset", reset)) {
            if (reset != "1" && reset != "0") {
                TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid parameter for Reset: %s\n", TRACE_FILE,
                                __LINE__, reset.c_str());
                return CIM_INVALID_PARAMETER;
            }
            resetFlag = reset == "1";
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Cert Upload u8Type : %d\n", TRACE_FILE, __LINE__, type);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: szFileName : %s\n", TRACE_FILE, __LINE__, file.c_str());
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Reset : %d\n", TRACE_FILE, __LINE__, resetFlag);
        *methodStatus = CertUpload(type, file.c_str());
        return CIM_OK;
    }
    if (m == "UserUpload" || m == "UserView") {
        std::string text;
        uint8_t index = 0;
        if (!Value(input, "Index", text) || !Uint8(text, index)) {
            Missing("'Index' parameter not specified, but required");
            return CIM_INVALID_PARAMETER;
        }
        // UserView has to leave before the file name check below, which applies to UserUpload
        // alone.
        if (m == "UserView") {
            return View(input, outSize, out, methodStatus, type, true, index);
        }
        if (!hasFile) {
            Missing("Certificate 'FileName' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        *methodStatus = UserCertUpload(type, file.c_str(), index);
        return CIM_OK;
    }
    if (m == "View") {
        return View(input, outSize, out, methodStatus, type, false, 0);
    }
    if (m == "Download" || m == "KrbKeytabUpload") {
        if (!hasFile) {
            Missing("Certificate 'FileName' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        *methodStatus = m == "Download" ? CertDownload(type, file.c_str()) : KrbKeytabUpload(file.c_str());
        return CIM_OK;
    }
    return CIM_NOT_SUPPORTED;
}

// The input list is not read, so Opening gets a null noInput and an empty list is no error.
// Generate needs no output buffer either.
CIM_STATUS MeCsrInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char*,
                             uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (CIM_STATUS rc = Opening(record, methodName, methodStatus, nullptr, nullptr); rc != CIM_OK) {
        return rc;
    }
    const std::string_view m(methodName);
    if (m == "Generate") {
        *methodStatus = CsrGenerate();
        return CIM_OK;
    }
    // Unknown names are turned away before the buffer check, so they answer CIM_NOT_SUPPORTED even
    // when out is null.
    if (m != "GetStatus" && m != "GetStatusMessage" && m != "Download") {
        return CIM_NOT_SUPPORTED;
    }
    // The smaller minimum easily holds the GetStatus number, which has at most 10 digits plus the
    // terminator.
    if (out == nullptr || outSize < (m == "GetStatusMessage" ? kCsrMessageMin : kCsrOutputMin)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (m == "GetStatus") {
        uint32_t code = 0;
        *methodStatus = CsrGetGenStatus(&code);
        // On failure out is not written, so the caller must look at *methodStatus before reading
        // the text.
        if (*methodStatus == SYSCORE_OK) {
            StrFormatBounded(out, outSize, "%u", code);
        }
        return CIM_OK;
    }
    if (m == "GetStatusMessage") {
        *methodStatus = CsrGetGenStatusMessage(out, outSize);
        return CIM_OK;
    }
    // The accessor gets the address of a local copy of the buffer size; whatever it stores there
    // does not reach the caller.
    uint32_t size = outSize;
    *methodStatus = CsrDownload(out, &size);
    return CIM_OK;
}

CIM_STATUS MeCsrDataInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char*,
                                 uint32_t, char*, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: In CSRDATAINVOKEMETHOD %s\n", TRACE_FILE, __LINE__,
                    methodName != nullptr ? methodName : "");
    if (record == nullptr || methodStatus == nullptr || methodName == nullptr) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Parameters for csrGenerate\n", TRACE_FILE,
                        __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    return MeCheckRights(record, AUTH_WRITE);
}

// Both indexes are required for every method, so even an unknown method name must bring them to be
// answered with CIM_NOT_SUPPORTED.
CIM_STATUS MePKSSHInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                               uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]:  Right In MePKSSHInvokeMethod - %s\n", TRACE_FILE, __LINE__,
                    methodName != nullptr ? methodName : "");
    if (CIM_STATUS rc = Opening(record, methodName, methodStatus, input, "Input parameters required for PK SSH methods!");
        rc != CIM_OK) {
        return rc;
    }
    std::string text;
    uint8_t user = 0, key = 0;
    if (!Value(input, "UserIndex", text) || !Uint8(text, user)) {
        Missing("'Use Index' parameter not specified, but required");
        return CIM_INVALID_PARAMETER;
    }
    if (!Value(input, "KeyIndex", text) || !Uint8(text, key)) {
        Missing("'KeyIndex' for user parameter not specified, but required");
        return CIM_INVALID_PARAMETER;
    }
    const std::string_view m(methodName);
    if (m == "PKSSHKeyFileUpload") {
        if (!Value(input, "FileName", text)) {
            Missing(" 'FileName' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        return PKSSHKeyFileUpload(user, key, text.c_str(), methodStatus);
    }
    if (m == "PKSSHKeyTextUpload") {
        std::unique_ptr<char[]> keyText(new (std::nothrow) char[kKeyTextSize]());
        // Key text needs the long-value reader because Value stops at its 1025-byte buffer. A
        // failed allocation, a malformed list and an overlong key are all reported as a missing
        // parameter.
        if (!keyText || MePkSshNvPairListGetLongValue(input, "KeyText", kKeyTextSize, keyText.get()) != NVPAIR_OK) {
            Missing(" 'KeyText' parameter not specified");
            return CIM_INVALID_PARAMETER;
        }
        return PKSSHKeyTextUpload(user, key, keyText.get(), methodStatus);
    }
    if (m != "PKSSHKeyView" && m != "PKSSHKeyDelete") {
        return CIM_NOT_SUPPORTED;
    }
    std::string optionAll;
    if (!Value(input, "OptionAll", optionAll)) {
        Missing(" 'OptionAll' parameter not specified");
        return CIM_INVALID_PARAMETER;
    }
    // With OptionAll=1 KeyIndex is the last key to handle, not the only one: KeyIndex=4 covers
    // keys 1, 2, 3 and 4. Any other value selects the single key.
    const bool all = optionAll == "1";
    if (m == "PKSSHKeyDelete") {
        if (!all) {
            return PKSSHKeyDelete(user, key, methodStatus);
        }
        // Keys count from 1, so a last key of 0 names none and is refused before anything is
        // deleted.
        if (key == 0) {
            return CIM_INVALID_PARAMETER;
        }
        FirstFailure first;
        for (uint8_t k = 1; k <= key; ++k) {
            uint32_t status = 0;
            const CIM_STATUS rc = PKSSHKeyDelete(user, k, &status);
            first.Take(rc, status);
        }
        *methodStatus = first.keyStatus;
        return first.answer;
    }
    // The buffer is checked only here because deleting returns no text.
    if (out == nullptr || outSize == 0) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    std::unique_ptr<char[]> keyText(new (std::nothrow) char[kKeyBuffer]());
    if (!keyText) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    out[0] = '\0';
    size_t used = 0;
    char heading[64] = {};
    StrFormatBounded(heading, sizeof heading, "\n******* User ID %d *******\n", user);
    // Adds one block such as "Key ID 2:", the key text and a newline, advancing the shared used. A
    // false answer can leave part of the block in out, so callers empty out afterwards.
    auto keyLines = [&](uint8_t k) {
        char label[32] = {};
        StrFormatBounded(label, sizeof label, "Key ID %d:\n", k);
        return Append(out, outSize, used, label) && Append(out, outSize, used, keyText.get()) &&
               Append(out, outSize, used, "\n");
    };
    if (!all) {
        uint32_t status = 0;
        CIM_STATUS rc = PKSSHKeyView(keyText.get(), kKeyBuffer, user, key, &status);
        *methodStatus = status;
        // The block is written whatever the accessor answered, so the caller must judge by rc and
        // *methodStatus, not by whether there is text. If it does not fit, *methodStatus still
        // holds the accessor's code.
        if (!Append(out, outSize, used, heading) || !keyLines(key)) {
            out[0] = '\0';
            return CIM_INVALID_PARAMETER;
        }
        return rc;
    }
    if (!Append(out, outSize, used, heading)) {
        out[0] = '\0';
        return CIM_INVALID_PARAMETER;
    }
    if (key == 0) {
        return CIM_INVALID_PARAMETER;
    }
    FirstFailure first;
    for (uint8_t k = 1; k <= key; ++k) {
        uint32_t status = 0;
        const CIM_STATUS rc = PKSSHKeyView(keyText.get(), kKeyBuffer, user, k, &status);
        // A failing key does not end the listing; its block is still printed and the remaining
        // keys follow.
        first.Take(rc, status);
        if (!keyLines(k)) {
            out[0] = '\0';
            return CIM_INVALID_PARAMETER;
        }
        // Without this, a view that fails without writing to the buffer would print the previous
        // key's text under the next key's label.
        memset(keyText.get(), 0, kKeyBuffer);
    }
    *methodStatus = first.keyStatus;
    return first.answer;
}
