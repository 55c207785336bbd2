// config of the legacy command set: one object from the command line, or
// every object of a configuration file (validated whole before anything is
// written), with the client-side value checks, MD5 passwords and the
// removal of the applied secret lines afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "getopt2.h"
#include "inifile.h"
#include "strlib.h"
#include "vaviz.h"
#include "vavizcfg.h"

namespace {

// The limit is on the plaintext, so it has to be tested before hashing: the digest that replaces
// the password is 32 characters whatever was typed.
constexpr size_t kMaxPassword = 20;
constexpr size_t kMaxValue = 256;
constexpr size_t kMaxSecretLines = 256;
// A setoid line: the words around a value of 256 characters, each of them
// escaped at most once.
constexpr size_t kSetoidLimit = 2 * kMaxValue + 600;
constexpr const char* kNotValid = "The specified object value is not valid.";

// The run state of one config call: the group list is read once.
SpcmpGroupList g_groups;
// True only from a successful group list read in vaviz_cmd_config until the end of that call.
// FindGroup finds nothing while it is false, and configVerifyObject then answers 40.
bool g_haveGroups = false;
// Set by -p; configIniFile reads it once the load has ended.
bool g_removePasswords = false;

// The returned pointer leads into g_groups, so it must not be kept past the reset of that list at
// the end of vaviz_cmd_config. The match is exact, including case.
const SPCMP_GROUP_ENTRY* FindGroup(const char* name)
{
    if (!g_haveGroups || !name) return nullptr;
    for (const SPCMP_GROUP_ENTRY& g : g_groups.rows)
        if (std::strcmp(g.name, name) == 0) return &g;
    return nullptr;
}

// Rows with an empty name are passed over, so an empty name never matches. The result points into
// the caller's list and lives only as long as that list.
const SPCMP_OBJECT_ENTRY* FindObject(const SpcmpObjectList& list, const char* name)
{
    for (const SPCMP_OBJECT_ENTRY& o : list)
        if (o.name[0] && std::strcmp(o.name, name) == 0) return &o;
    return nullptr;
}

// A password value as the firmware keeps it: 32 upper-case hex digits.
bool PasswordDigest(const char* value, char* hex)
{
    uint8_t digest[16];
    if (md5_encrypt(value, digest) != 0) return false;
    bin2hex(digest, sizeof digest, hex);
    return true;
}

// The value as config sets it: a password becomes its digest, refused with
// tooLong (the message buffer says why) when over 20 characters; else 0,
// or 37 without a digest.
int ValueToSet(const SPCMP_OBJECT_ENTRY& o, const char** value, char (&digest)[33], int tooLong)
{
    // A non-password value passes through untouched. For a password, *value is repointed to the
    // caller's digest buffer, so that buffer has to live for as long as the caller goes on using
    // the value.
    if (!(o.type & SPCMP_TYPE_PASSWORD)) return 0;
    if (std::strlen(*value) > kMaxPassword) {
        vavizCfgMsg("ERROR: password length exceeds max length allowed [%d]", static_cast<int>(kMaxPassword));
        return tooLong;
    }
    if (!PasswordDigest(*value, digest)) return 37;
    *value = digest;
    return 0;
}

// Only the empty string counts as blank; a value of spaces does not.
bool Blank(const char* s)
{
    return *s == '\0';
}

// Whole number with C's automatic base (0x hex, leading 0 octal); of any size.
bool WholeNumber(const char* text, bool* fitsByte)
{
    // The sign and the 0x prefix are stepped over here, so the digit loop and strtoull see bare
    // digits and are told the base. "0x1F" is read in base 16, "017" in base 8, and "08" is
    // refused because 8 is no octal digit.
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!*p) return false;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        // A bare "0x" has a prefix but no digits and is refused, as a lone sign is above.
        if (!*p) return false;
    } else if (p[0] == '0') {
        base = 8;
    }
    for (const char* q = p; *q; ++q) {
        // The 99 for any other character is above every base, so a single comparison refuses both
        // foreign characters and digits too large for the base.
        int d = (*q >= '0' && *q <= '9')   ? *q - '0'
                : (*q >= 'a' && *q <= 'f') ? *q - 'a' + 10
                : (*q >= 'A' && *q <= 'F') ? *q - 'A' + 10
                                           : 99;
        if (d >= base) return false;
    }
    // fitsByte may be null when the size does not matter, and it is written only for a well-formed
    // number. "0377" is 255 and fits, "0400" is 256 and does not, and anything with a minus sign
    // does not fit, "-0" included.
    if (fitsByte) {
        // strtoull reports overflow through errno but does not clear it on success, so a leftover
        // value would make a good number look too big.
        errno = 0;
        unsigned long long v = std::strtoull(p, nullptr, base);
        *fitsByte = !negative && errno == 0 && v < 256;
    }
    return true;
}

bool DottedQuad(const char* value, bool* missingDot)
{
    std::string v(value, strnlen(value, 255));
    size_t dots = 0;
    for (char c : v) dots += c == '.';
    *missingDot = dots < 3;
    if (dots != 3) return false;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at a dot, which is sure to exist after the count above; the
        // fourth runs to the end of the text.
        size_t end = part < 3 ? v.find('.', pos) : v.size();
        std::string field = v.substr(pos, end - pos);
        if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return false;
        // Leading zeros are the part's own ("0001" is 1); the value is what counts.
        unsigned value = 0;
        // The sum is tested after each digit, so it never passes 255 * 10 + 9 = 2559 and a long
        // run of digits cannot overflow it. The name value here hides the parameter.
        for (char c : field) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 255) return false;
        }
        pos = end + 1;
    }
    return true;
}

// Only these statuses are tied to a line of the file; another one, such as 15 for a failed send,
// prints no line number. The line is printed at once, while the reason waits in the message buffer
// until vaviz_cmd_config prints it, so the line number comes first.
void CheckLine(int status, const IniKey* key)
{
    if (status == 1004 || status == 40 || status == 1001) {
        vavizCfgClearLine();
        vaviz_msgf(VAVIZ_MSG_OUT, "Problem exists on line %d of config file\n", inifileGetKeyLineNumber(key));
    }
}

// The validation pass over the whole file; 0 or the first failure. A value
// no older Kiv can be sent fails it before any object is asked about.
int ValidateTree(IniFile* tree, const char* progress)
{
    for (uint32_t s = 0; IniSection* section = inifileGetSection(tree, s); ++s) {
        for (uint32_t k = 0; IniKey* key = inifileGetKey(section, k); ++k) {
            if (!configValueHasControl(inifileGetKeyValue(key))) continue;
            vavizCfgClearLine();
            vavizCfgMsg("%s", kNotValid);
            CheckLine(1004, key);
            return 1004;
        }
    }
    // The second pass asks configVerifyObject about each key and stops at the first refusal, so
    // one run reports one bad line. The progress text has to take two strings, section then key.
    for (uint32_t s = 0; IniSection* section = inifileGetSection(tree, s); ++s) {
        for (uint32_t k = 0; IniKey* key = inifileGetKey(section, k); ++k) {
            vavizCfgClearLine();
            vaviz_progress(VAVIZ_MSG_OUT, progress, inifileGetSectionName(section), inifileGetKeyName(key));
            int rc = configVerifyObject(inifileGetSectionName(section), inifileGetKeyName(key),
                                        inifileGetKeyValue(key), nullptr);
            if (rc != 0) {
                CheckLine(rc, key);
                return rc;
            }
        }
    }
    return 0;
}

// Closes the parsed file on every return path. configIniFile closes it earlier by hand and must
// then null the pointer, or the destructor would close it a second time.
struct Tree {
    IniFile* file = nullptr;
    ~Tree()
    {
        if (file) inifileClose(file);
    }
};

}  // namespace

// Returns 0 on success and 1 on a null argument or a failed digest. The hash covers the characters
// without the terminating zero.
int md5_encrypt(const char* text, uint8_t digest[16])
{
    unsigned int n = 0;
    if (!text || !digest) return 1;
    return EVP_Digest(text, std::strlen(text), digest, &n, EVP_md5(), nullptr) == 1 && n == 16 ? 0 : 1;
}

// Needs room for 2 * count + 1 characters at out: 16 digest bytes fill the char[33] buffers used
// here. The high half of each byte comes first, so 0x3F becomes "3F".
void bin2hex(const uint8_t* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
}

bool configValueHasControl(const char* value)
{
    for (const char* p = value; *p; ++p) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // would count as control characters. As written, UTF-8 text passes, and so does a tab.
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    return false;
}

// Puts a backslash before each backslash and quote, so a\"b\" style input cannot end a quoted word
// early. The result is at most twice as long, 256 characters becoming 512, which is the factor in
// kSetoidLimit. On a control character it returns false and leaves out empty.
bool configEscapeValue(const char* value, std::string* out)
{
    out->clear();
    if (configValueHasControl(value)) return false;
    for (const char* p = value; *p; ++p) {
        if (*p == '\\' || *p == '"' || *p == '\'') out->push_back('\\');
        out->push_back(*p);
    }
    return true;
}

// The high half of typeCode picks the rule and the low half is ignored. Returns 0 when the value
// fits and 1 with a newline-ended message when it does not; a null message or zero size gives the
// verdict alone.
int verifyDataSize(uint8_t typeCode, const char* value, char* message, size_t messageSize)
{
    // Longest string for each of the codes 0x50 to 0xB0, in that order. For 0x83 the high half is
    // 8, 8 - 5 = 3, and entry 3 allows 31 characters.
    static const int kLimits[] = {3, 15, 19, 31, 63, 95, 254};
    bool ok = true, fits = true, missingDot = false;
    std::string text;
    switch (typeCode & 0xF0) {
        case 0x10:
            if (!DottedQuad(value, &missingDot)) {
                ok = false;
                text = missingDot ? "invalid IP field, expecting dotted decimal, a.b.c.d format\n"
                                  : "invalid IP field, expecting dotted decimal format range of 0-255\n";
            }
            break;
        case 0x20:
            // The comparison is case-sensitive, so "true" is refused.
            if (std::strcmp(value, "TRUE") && std::strcmp(value, "FALSE") && std::strcmp(value, "0") &&
                std::strcmp(value, "1")) {
                ok = false;
                text = "invalid entry, expecting <0 | 1 | TRUE | FALSE>\n";
            }
            break;
        case 0x30:
            if (!WholeNumber(value, &fits)) {
                ok = false;
                text = StrFormatString("invalid integer \"%s\"\n", value);
            } else if (!fits) {
                ok = false;
                text = StrFormatString("invalid integer \"%s\", only 8 bit, 0-255 is allowed\n", value);
            }
            break;
        case 0x40:
            // No byte check is asked for here, so a whole number of any size or sign passes.
            if (!WholeNumber(value, nullptr)) {
                ok = false;
                text = StrFormatString("invalid integer \"%s\"\n", value);
            }
            break;
        default:
            // These bounds keep the table index within 0 to 6. A code outside them and without a
            // case of its own is accepted unchecked.
            if ((typeCode & 0xF0) >= 0x50 && (typeCode & 0xF0) <= 0xB0) {
                int limit = kLimits[((typeCode & 0xF0) >> 4) - 5];
                int len = static_cast<int>(std::strlen(value));
                if (len > limit) {
                    ok = false;
                    text = StrFormatString("invalid string length of %d, expected up to %d characters\n", len, limit);
                }
            }
            break;
    }
    if (ok) return 0;
    if (message && messageSize) StrCopyBounded(message, messageSize, text);
    return 1;
}

// Returns 0 if the value may be sent, else 1 with a message. The control character test comes
// first, so it holds even for values whose type has no rule in verifyDataSize.
int configCheckValue(const SPCMP_GROUP_ENTRY& group, const SPCMP_OBJECT_ENTRY& object, const char* value,
                     char* message, size_t messageSize)
{
    if (configValueHasControl(value)) {
        if (message && messageSize) StrFormatBounded(message, messageSize, "%s\n", kNotValid);
        return 1;
    }
    // An empty trap or demand-dial address clears it, unchecked.
    if ((group.id == 9 || group.id == 10) && object.id == 3 && value[0] == '\0') return 0;
    // A password reaches this point already as its digest, so the length rule is applied to the 32
    // hex digits and not to what was typed.
    return verifyDataSize(object.type, value, message, messageSize);
}

// Writes one value to the Kiv. Older ones take numeric ids through the library, newer ones a
// setoid command line; both routes end in the same two results, rc for the exchange itself and
// status for the Kiv's answer. The caller must have turned a password into its digest, since the
// value is sent as given.
int configSetObjectValue(const char* group, const char* object, int index, const char* value)
{
    // Index 0 stands for a group without instances; real instances run from 1 to 16.
    if (!group || !object || !value || index < 0 || index > 16) {
        vavizCfgMsg("ERROR: Invalid parameters passed into setoid");
        return 39;
    }
    if (std::strlen(value) > kMaxValue) {
        vavizCfgMsg("ERROR: object value string is too long");
        return 39;
    }
    // A control character would end or garble the value in the firmware's
    // line and in its object reads: such a value is never sent.
    if (configValueHasControl(value)) {
        vavizCfgMsg("ERROR: %s", kNotValid);
        return 33;
    }
    int status = 0, rc = 0;
    if (!vavizCfgNewer()) {
        uint8_t gid = 0, cid = 0, max = 0;
        const SPCMP_COLUMN_ENTRY* columns = nullptr;
        // The group lookup also yields the column table that the object name is then looked up in,
        // so the two steps cannot be swapped.
        if (spcmpGetGroupIdByName(group, &gid, &columns) != 0) {
            vavizCfgMsg("ERROR: group \"%s\" is not found", group);
            return 11;
        }
        if (spcmpGetColumnIdByName(columns, object, &cid) != 0) {
            vavizCfgMsg("ERROR: objectname \"%s\" is not found", object);
            return 21;
        }
        if (getGroupIndexMax(&max, gid) != 0) {
            vavizCfgMsg("ERROR: getting getGroupIndexMax");
            return 12;
        }
        // A group whose highest index is 0 or 1 may be set without an index; from 2 up the
        // instance has to be named.
        if (max >= 2 && index < 1) {
            vavizCfgMsg("ERROR: -i <index> required for indexed group set");
            return 13;
        }
        // A library that is not loaded is treated as a failed exchange and ends as 15 below.
        rc = pLibkiv ? pLibkiv->spcmpObjectIdSet(g_vrlType, gid, cid, index, value, &status) : LIBKIV_NOT_INITIALIZED;
    } else {
        // The names go into the command line as they stand: only a plain name
        // can be one (the older generations' table lookup refuses the rest).
        VavizLine line(kSetoidLimit);
        // Refusal is asked for after each name separately, so that the message and return code can
        // tell a bad group from a bad object.
        if (line.Text("setoid -g ").Name(group).Refused()) {
            vavizCfgMsg("ERROR: group \"%s\" is not found", group);
            return 11;
        }
        if (index > 0) line.Text(" -i ").Number(index);
        if (line.Text(" -o ").Name(object).Refused()) {
            vavizCfgMsg("ERROR: objectname \"%s\" is not found", object);
            return 21;
        }
        line.Text(" ").Value(value);
        std::string answer(VAVIZ_ANSWER_SIZE, '\0');
        rc = vavizSendLine(line, answer.data(), &status);
    }
    // A failed exchange is reported as 15 whatever rc was; a refusal by the Kiv returns the code
    // that vaviz_tp_err_msg makes of the status.
    if (rc != 0) {
        vavizCfgClearLine();
        vaviz_tp_err_msg(rc);
        return 15;
    }
    if (status != 0) {
        vavizCfgClearLine();
        return vaviz_tp_err_msg(status);
    }
    return 0;
}

// Decides whether a value could be set, without setting it. Returns 40 for an unknown group or
// when no group list is loaded, 1004 for an object or value refused here, 15 for a failed
// exchange, or else the code of the failed read or refusal. The record is filled only on success.
int configVerifyObject(const char* group, const char* object, const char* value, SPCMP_OBJECT_ENTRY* record)
{
    if (!g_haveGroups) return 40;
    const SPCMP_GROUP_ENTRY* g = FindGroup(group);
    if (!g) {
        vavizCfgClearLine();
        vavizCfgMsg("ERROR - Invalid group name specified \"%s\"", group);
        return 40;
    }
    // The checks of config -g -o, for every group: the instances of an
    // indexed group share their objects, so the first one's list serves.
    SpcmpObjectList list;
    int count = 0;
    if (int rc = getconfigGetGroupObjects(group, g->maxIndex > 0 ? 1 : 0, &list, SPCMP_LIST_CAPACITY, &count); rc != 0)
        return rc;
    const SPCMP_OBJECT_ENTRY* o = FindObject(list, object);
    if (!o) {
        vavizCfgClearLine();
        vavizCfgMsg("ERROR - Invalid object name specified \"%s\"", object);
        return 1004;
    }
    // Both are required: the object must belong to the configuration and be writable.
    if (!(o->type & SPCMP_TYPE_CONFIG) || !(o->access & SPCMP_ACCESS_WRITE)) {
        vavizCfgClearLine();
        vavizCfgMsg("ERROR - Cannot set read-only object \"%s\"", object);
        return 1004;
    }
    // A password is checked, and sent to the check, as it would be set.
    char digest[33];
    // Only the local pointer moves to the digest; the parsed file keeps the plaintext, so the
    // setting pass can hash it again.
    if (int rc = ValueToSet(*o, &value, digest, 1004); rc != 0) return rc;
    if (configCheckValue(*g, *o, value, g_cfgMsg, sizeof g_cfgMsg) != 0) return 1004;
    // A newer Kiv is also asked about the value, with the setoid line carrying -c. For an older
    // one the checks above are the whole validation.
    if (vavizCfgNewer()) {
        VavizLine line(kSetoidLimit);
        line.Text("setoid -c -g ").Name(group).Text(" -o ").Name(object).Text(" ").Value(value);
        if (line.Refused()) {
            vavizCfgClearLine();
            vavizCfgMsg("ERROR - Invalid object name specified \"%s\"", object);
            return 1004;
        }
        std::string answer(VAVIZ_ANSWER_SIZE, '\0');
        int status = 0;
        int rc = vavizSendLine(line, answer.data(), &status);
        if (rc != 0) {
            vavizCfgClearLine();
            vaviz_tp_err_msg(rc);
            return 15;
        }
        if (status != 0) {
            vavizCfgClearLine();
            return vaviz_tp_err_msg(status);
        }
    }
    // A copy is needed because o points into a list that ends with this function.
    if (record) *record = *o;
    return 0;
}

// Chooses the instance a section is written to: the one whose key object already holds the
// section's key value, else the lowest one with an empty key, with isNew set. If instance 1 holds
// "ann", 2 is empty and 3 holds "bob", a section for "bob" gets 3 and one for "eve" gets 2 as new.
// Returns 0 for a group without instances and -1 if none can be had.
int configGetIndexValue(IniSection* section, int* isNew, bool* readFailed)
{
    bool ignored = false;
    // The caller may pass null; pointing it at a local spares a test at each later write.
    if (!readFailed) readFailed = &ignored;
    *readFailed = false;
    if (!section || !isNew) return -1;
    *isNew = 0;
    const SPCMP_GROUP_ENTRY* g = FindGroup(inifileGetSectionName(section));
    // An unknown group also gives 0 here; in configIniFile the validation pass has already refused
    // such a section.
    if (!g || g->maxIndex == 0) return 0;
    int firstEmpty = 0;
    for (int index = 1; index <= g->maxIndex; ++index) {
        SpcmpObjectList list;
        int count = 0;
        if (getconfigGetGroupObjects(g->name, index, &list, SPCMP_LIST_CAPACITY, &count) != 0) {
            *readFailed = true;
            // The flag tells this -1 from the one for a full table. Going on after a failed read
            // could miss the matching instance and create a second one.
            return -1;
        }
        const SPCMP_OBJECT_ENTRY* key = nullptr;
        for (const SPCMP_OBJECT_ENTRY& o : list)
            if (o.id == g->keyObject) key = &o;
        // An instance whose list lacks the key object is neither a match nor free.
        if (!key) continue;
        if (!Blank(key->value)) {
            IniKey* mine = inifileGetKeyByName(section, key->name);
            if (mine && std::strcmp(inifileGetKeyValue(mine), key->value) == 0) return index;
        } else if (firstEmpty == 0) {
            // The search goes on after an empty instance, because a later one may still match and
            // a match takes precedence.
            firstEmpty = index;
        }
    }
    if (firstEmpty == 0) return -1;
    *isNew = 1;
    return firstEmpty;
}

namespace {
// Tested before a section is added, so the list can pass this length by one entry.
constexpr size_t kAppliedListMax = 1024;
}  // namespace

// Copies the file without the given lines and then swaps the copy in. The line numbers count from
// 1 and must be in ascending order, as one index moves forward through them; duplicates do no harm
// to the copy. Returns 0, or 255 on failure or an empty list.
int configRemovePasswordsFromFile(const char* path, const std::vector<int>& lines)
{
    if (!path || lines.empty() || std::strlen(path) > 256) {
        vavizCfgClearLine();
        return 255;
    }
    // Every message names the user's file, never the temporary copy.
    std::unique_ptr<FILE, int (*)(FILE*)> in(nullptr, std::fclose);
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link,
    // which gets its own message below.
    int inFd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (inFd >= 0) in.reset(fdopen(inFd, "r"));
    if (!in) {
        // errno is read before close, which may change it. The descriptor is still ours to close
        // only if fdopen failed; otherwise the stream owns it.
        const bool link = errno == ELOOP;
        if (inFd >= 0) close(inFd);
        if (link)
            vavizCfgMsg("The password lines of %s were not removed: it is a symbolic link, which is not written "
                        "through.",
                        path);
        else
            vavizCfgMsg("Unable to open file for reading: %s; its password lines were not removed.", path);
        vavizCfgClearLine();
        return 255;
    }
    // The copy goes to a file of our own beside the original and replaces
    // it whole: a failure leaves the original as it was.
    std::string temp = std::string(path) + ".XXXXXX";
    // mkstemp writes the chosen name into temp itself. Being in the same directory keeps the copy
    // on the same file system, which rename needs.
    int fd = mkstemp(temp.data());
    // The copy is limited to its owner before any content goes in. As it replaces the original,
    // the user's file has mode 0600 afterwards.
    FILE* out = fd >= 0 && fchmod(fd, 0600) == 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        // A descriptor can be open here although out is null, when fchmod or fdopen failed, so the
        // empty copy is removed as well.
        if (fd >= 0) {
            close(fd);
            unlink(temp.c_str());
        }
        vavizCfgMsg("Unable to open file for writing: %s; its password lines were not removed.", path);
        vavizCfgClearLine();
        return 255;
    }
    int lineNumber = 1;
    size_t next = 0;
    bool ok = true;
    std::string line;
    for (int c; ok && (c = std::fgetc(in.get())) != EOF;) {
        line.push_back(static_cast<char>(c));
        if (c != '\n') continue;
        while (next < lines.size() && lines[next] < lineNumber) ++next;
        bool drop = next < lines.size() && lines[next] == lineNumber;
        if (!drop && std::fwrite(line.data(), 1, line.size(), out) != line.size()) ok = false;
        line.clear();
        ++lineNumber;
    }
    // A last line without a newline never reaches the test inside the loop and is handled here.
    if (ok && !line.empty()) {
        while (next < lines.size() && lines[next] < lineNumber) ++next;
        bool drop = next < lines.size() && lines[next] == lineNumber;
        if (!drop && std::fwrite(line.data(), 1, line.size(), out) != line.size()) ok = false;
    }
    // fgetc returns EOF for a read error too; without this test a copy cut short would replace the
    // original.
    if (std::ferror(in.get())) ok = false;
    if (!ok) vavizCfgMsg("Failed to write to file: %s; its password lines were not removed.", path);
    // ok stands last so that the flush is tried, and below the stream closed, even after an
    // earlier failure. The data is forced to disk before the rename, so a crash should not leave
    // the name on an incomplete file.
    ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && rename(temp.c_str(), path) != 0) {
        vavizCfgMsg("Failed to replace file: %s; its password lines were not removed.", path);
        ok = false;
    } else if (!ok && !g_cfgMsg[0]) {
        vavizCfgMsg("Failed to write to file: %s; its password lines were not removed.", path);
    }
    if (!ok) {
        unlink(temp.c_str());
        vavizCfgClearLine();
        return 255;
    }
    vavizCfgMsg("%d lines removed from config file\n", static_cast<int>(lines.size()));
    vavizCfgClearLine();
    return 0;
}

namespace {

// Reads the file whole; a refusal names its line in the message buffer.
int OpenConfigFile(const char* path, Tree* tree)
{
    // Stays 0 when the refusal concerns no particular line, and the message then falls back to a
    // general one. Every refusal returns 1000.
    uint32_t line = 0;
    uint32_t read = inifileOpen(path, &tree->file, &line);
    if (read == INI_OK) return 0;
    if (const char* why = inifileRefusalText(read); why && line > 0)
        vavizCfgMsg("Line %u of file %s %s; the file was not loaded.", line, path, why);
    else if (read == INI_ERR_NO_SECTION)
        vavizCfgMsg("The specified configuration file does not seem to contain valid data");
    else
        vavizCfgMsg("Unable to open specified file: %s", path);
    return 1000;
}

// The lines of the file's secret keys, as far as their objects are known;
// a key whose group cannot be read counts when its name says password.
std::vector<int> SecretLines(IniFile* tree)
{
    std::vector<int> lines;
    for (uint32_t s = 0; IniSection* section = inifileGetSection(tree, s); ++s) {
        const char* group = inifileGetSectionName(section);
        const SPCMP_GROUP_ENTRY* g = FindGroup(group);
        SpcmpObjectList list;
        int count = 0;
        // An unknown group is never asked for, as g is tested first. Instance 1 stands for all of
        // an indexed group, because only types and names are needed.
        bool known = g && getconfigGetGroupObjects(group, g->maxIndex > 0 ? 1 : 0, &list, SPCMP_LIST_CAPACITY,
                                                   &count) == 0;
        for (uint32_t k = 0; IniKey* key = inifileGetKey(section, k); ++k) {
            const char* name = inifileGetKeyName(key);
            const SPCMP_OBJECT_ENTRY* o = known ? FindObject(list, name) : nullptr;
            // The name test also serves a key that is missing from a group that could be read.
            bool secret = o ? vavizCfgSecret(o->type, o->name)
                            : std::strstr(name, "Password") != nullptr || std::strstr(name, "Passwd") != nullptr;
            if (secret && lines.size() < kMaxSecretLines) lines.push_back(inifileGetKeyLineNumber(key));
        }
    }
    return lines;
}

}  // namespace

// Runs the validation pass alone, so nothing is set. On failure the reason is left in the message
// buffer for vaviz_cmd_config to print.
int configVerifyConfigFile(const char* path)
{
    Tree tree;
    if (int rc = OpenConfigFile(path, &tree); rc != 0) return rc;
    int status = ValidateTree(tree.file, "Validating [%s] %s");
    vavizCfgClearLine();
    if (status == 0) vaviz_msg(VAVIZ_MSG_OUT, "Configuration file validated successfully");
    return status;
}

// Validates the whole file, then sets it section by section and stops at the first failure. After
// that it adds what was already written to the message and, with -p, removes the secret lines.
// Sections written before a stop are not rolled back.
int configIniFile(const char* path)
{
    Tree tree;
    if (int rc = OpenConfigFile(path, &tree); rc != 0) return rc;
    int status = ValidateTree(tree.file, "Validating: [%s] %s");
    static const char* const kKeyNames[] = {"cfgUserAdminUserName", "cfgTrapsDestIpAddr", "cfgDemandDialIpAddr",
                                            "cfgDialinUsrPppUserName"};
    // What the setting pass has written, named when it stops part-way.
    std::string applied;
    int appliedMore = 0;
    // Kept apart because status is reused by the setting pass; only a stop in that pass gets the
    // report of applied sections.
    bool validated = status == 0;
    // Starts again at 0 for each section, so at a stop it tells whether that section was written
    // in part.
    uint32_t keysWritten = 0;
    IniSection* stopped = nullptr;
    for (uint32_t s = 0; status == 0; ++s) {
        IniSection* section = inifileGetSection(tree.file, s);
        if (!section) break;
        stopped = section;
        keysWritten = 0;
        const char* group = inifileGetSectionName(section);
        int isNew = 0;
        bool readFailed = false;
        int index = configGetIndexValue(section, &isNew, &readFailed);
        if (index < 0) {
            // A readFailed result and a full table both end as 1006; only the message tells them
            // apart.
            status = 1006;
            const SPCMP_GROUP_ENTRY* g = FindGroup(group);
            const int line = inifileGetSectionLineNumber(section);
            if (readFailed) {
                vavizCfgMsg("ERROR: Section [%s] at line %d was not applied: the instances of group %s could not "
                            "be read.",
                            group, line, group);
            } else if (std::strcmp(group, "cfgUserAdmin") == 0) {
                vavizCfgMsg("ERROR: Section [%s] at line %d was not applied: the user table is full (all %d users "
                            "are in use).",
                            group, line, g ? g->maxIndex : 0);
            } else {
                vavizCfgMsg("ERROR: Section [%s] at line %d was not applied: every instance of group %s is in use.",
                            group, line, group);
            }
            break;
        }
        SpcmpObjectList list;
        int count = 0;
        // The object list of the chosen instance is needed for the types, which decide whether a
        // value has to be hashed.
        if ((status = getconfigGetGroupObjects(group, index, &list, SPCMP_LIST_CAPACITY, &count)) != 0) break;
        for (uint32_t k = 0; status == 0; ++k) {
            IniKey* key = inifileGetKey(section, k);
            if (!key) break;
            const char* name = inifileGetKeyName(key);
            vavizCfgClearLine();
            vaviz_progress(VAVIZ_MSG_OUT, "Configuring: [%s] %s", group, name);
            bool skip = false;
            // For an instance that already existed these names are not sent again; for a new one
            // they must be, as they fill its empty key.
            if (index > 0 && !isNew)
                for (const char* keyName : kKeyNames) skip = skip || std::strcmp(name, keyName) == 0;
            if (skip) continue;
            const SPCMP_OBJECT_ENTRY* o = FindObject(list, name);
            if (!o) {
                vavizCfgMsg("ERROR: object name '%s' not found", name);
                status = 14;
                break;
            }
            const char* value = inifileGetKeyValue(key);
            char digest[33];
            // Here an overlong password gives 6, where the validation pass gives 1004.
            if ((status = ValueToSet(*o, &value, digest, 6)) != 0) break;
            status = configSetObjectValue(group, name, index, value);
            if (status == 0) ++keysWritten;
        }
        if (status == 0) {
            // The list stays within the message buffer: past a bound, a count.
            if (applied.size() < kAppliedListMax) {
                applied += applied.empty() ? "" : ", ";
                applied += std::string("[") + group + "] (line " +
                           std::to_string(inifileGetSectionLineNumber(section)) + ")";
            } else {
                ++appliedMore;
            }
        }
    }
    if (validated && status != 0) {
        // A stop after the first write: what the Kiv already holds from the file.
        std::string part = stopped && keysWritten > 0
                               ? std::string("[") + inifileGetSectionName(stopped) + "] (line " +
                                     std::to_string(inifileGetSectionLineNumber(stopped)) + ") in part"
                               : std::string();
        std::string done = applied;
        if (appliedMore > 0) done += " and " + std::to_string(appliedMore) + " more";
        if (!part.empty()) done += (done.empty() ? "" : ", ") + part;
        // The reason for the stop is copied out first, because vavizCfgMsg writes into g_cfgMsg
        // and cannot also read its text from there.
        char stop[sizeof g_cfgMsg];
        StrCopyBounded(stop, g_cfgMsg);
        const char* gap = stop[0] ? "\n" : "";
        if (done.empty())
            vavizCfgMsg("%s%sNo section of the file had been applied.", stop, gap);
        else
            vavizCfgMsg("%s%sApplied before the stop: %s.", stop, gap, done.c_str());
    }
    vavizCfgClearLine();
    // -p: the plaintext passwords leave the file however the load ended.
    std::vector<int> secretLines = g_removePasswords ? SecretLines(tree.file) : std::vector<int>();
    // SecretLines needs the parsed file, so this close comes after it, and before the file on disk
    // is replaced.
    inifileClose(tree.file);
    tree.file = nullptr;
    if (!secretLines.empty()) {
        // The removal walks the list in one forward pass and would miss numbers that are out of
        // order.
        std::sort(secretLines.begin(), secretLines.end());
        char pending[sizeof g_cfgMsg];
        StrCopyBounded(pending, g_cfgMsg);   // the load's own message comes first
        int removed = configRemovePasswordsFromFile(path, secretLines);
        // A failed load keeps its own status and message. A removal failure is printed separately
        // at once, then the saved message is put back for vaviz_cmd_config to print. After a good
        // load the removal's result becomes the status.
        if (status != 0) {
            if (removed != 0) vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", g_cfgMsg);
            StrCopyBounded(g_cfgMsg, pending);
        } else if ((status = removed) == 0) {
            vaviz_msg(VAVIZ_MSG_OUT, "Configuration file validated successfully");
        }
    }
    if (status != 0) return status;
    vaviz_msg(VAVIZ_MSG_OUT, "Configuration completed\n");
    return 0;
}

// Runs one config command: either a file with -f, or one object with -g, -o and a value. The
// globals and the option index are reset first, because they outlive the call and would carry over
// into a second one.
int vaviz_cmd_config(int argc, char** argv)
{
    using korvexopt::optarg;
    korvexopt::optind = 1;
    g_cfgMsg[0] = '\0';
    g_cfgWritingIni = false;
    g_removePasswords = false;
    g_haveGroups = false;
    const char *file = nullptr, *group = nullptr, *object = nullptr;
    bool check = false, haveIndex = false;
    int index = 0, status = 0;
    for (int c; (c = t3getopt(argc, argv, "f:psg:i:o:wc")) != -1;) {
        switch (c) {
            case 'c': check = true; break;
            case 'f':
                file = optarg;
                // A bad option does not end the parsing; the loop runs on, and the last error
                // found supplies both message and status.
                if (std::strlen(optarg) > 160) {
                    vavizCfgMsg("ERROR: filename too long");
                    status = 2;
                }
                break;
            case 'g':
                group = optarg;
                if (std::strlen(optarg) > 256) {
                    vavizCfgMsg("ERROR: groupname too long");
                    status = 19;
                }
                break;
            case 'i':
                haveIndex = true;
                if (!vavizCfgParseIndex(optarg, &index)) {
                    vavizCfgMsg("ERROR: index must be between 1-16");
                    status = 7;
                }
                break;
            case 'o':
                object = optarg;
                if (std::strlen(optarg) > 256) {
                    vavizCfgMsg("ERROR: objectname too long");
                    status = 20;
                }
                break;
            case 'p': g_removePasswords = true; break;
            case 's':
            // Accepted without effect.
            case 'w': break;
            default:
                vavizCfgMsg("ERROR: unknown option, or argument");
                status = 8;
                break;
        }
    }
    if (status != 0) {
        vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g_cfgMsg);
        return status;
    }
    // A value no older Kiv can be sent is refused before anything is asked.
    if (!file && group && object && argc - korvexopt::optind == 1 && configValueHasControl(argv[korvexopt::optind])) {
        // Printed directly, with the same text and code 33 that the check further down gives once
        // the lists have been read.
        vaviz_msgf(VAVIZ_MSG_OUT, "%s ERROR: %s\n\n", g_hdr, kNotValid);
        return 33;
    }
    int count = SPCMP_LIST_CAPACITY;
    if ((status = getconfigGetGroupList(&g_groups, &count)) != 0) {
        if (g_cfgMsg[0]) vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g_cfgMsg);
        return status;
    }
    g_haveGroups = true;
    int words = argc - korvexopt::optind;
    // The empty default is never set as a value: without -f, any word count other than one is a
    // usage error.
    const char* value = words == 1 ? argv[korvexopt::optind] : "";
    // -i needs -g, -g needs -o, -p and -c need -f, and -f excludes -g. One of -f and -g must be
    // given, and without -f exactly one value must follow.
    bool usage = (haveIndex && !group) || (group && !object) || (g_removePasswords && !file) || (check && !file) ||
                 (group && file) || (!file && !group) || (!file && words != 1);
    if (usage) {
        DisplayCommandUsage("config");
        if (g_cfgMsg[0]) vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g_cfgMsg);
        status = 9;
    } else if (file) {
        status = check ? configVerifyConfigFile(file) : configIniFile(file);
    } else if (std::strlen(value) > kMaxValue) {
        vavizCfgMsg("ERROR: argument exceeds max length");
        status = 6;
    } else {
        // The lambda lets each check return its own code while still reaching the message and the
        // reset of the group list below.
        status = [&]() -> int {
            const SPCMP_GROUP_ENTRY* g = FindGroup(group);
            if (!g) {
                vavizCfgMsg("ERROR: group \"%s\" is not found", group);
                return 11;
            }
            if (g->maxIndex > 0 && !haveIndex) {
                vavizCfgMsg("ERROR: -i <index> required for indexed group set");
                return 13;
            }
            SpcmpObjectList list;
            int n = 0;
            // A refused read ends here: nothing is written unchecked.
            if (int rc = getconfigGetGroupObjects(group, index, &list, SPCMP_LIST_CAPACITY, &n); rc != 0) return rc;
            const SPCMP_OBJECT_ENTRY* o = FindObject(list, object);
            if (!o) {
                vavizCfgMsg("ERROR: specified object name \"%s\" is not valid", object);
                return 14;
            }
            if (!(o->access & SPCMP_ACCESS_WRITE)) {
                vavizCfgMsg("ERROR: cannot write to a read only object");
                return 36;
            }
            char digest[33];
            // From here value may point into digest, so it is used only inside this lambda. The
            // length limits have been tested on the plaintext by now.
            if (int rc = ValueToSet(*o, &value, digest, 6); rc != 0) return rc;
            // A buffer of its own, because the text is then formatted into g_cfgMsg behind the
            // header.
            char text[512] = {};
            if (configCheckValue(*g, *o, value, text, sizeof text) != 0) {
                vavizCfgMsg("%s ERROR: %s", g_hdr, text);
                return 33;
            }
            if (int rc = configSetObjectValue(group, object, index, value); rc != 0) return rc;
            vaviz_msg(VAVIZ_MSG_OUT, "Object value successfully modified\n");
            return 0;
        }();
    }
    // Prints the reason left by whichever branch failed; the usage branch has already printed its
    // message.
    if (status != 0 && !usage && g_cfgMsg[0]) vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g_cfgMsg);
    // Frees the list and makes pointers from FindGroup invalid, so nothing may hold one past this
    // line.
    g_groups = SpcmpGroupList{};
    g_haveGroups = false;
    return status;
}
