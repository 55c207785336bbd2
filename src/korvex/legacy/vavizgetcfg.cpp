// getconfig of the legacy command set: the group list, the objects of one
// group instance (an object-0 read paired with the static columns on older
// controllers, "getoid" on newer ones), their display, the search for a
// user and the configuration file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getopt2.h"
#include "inifile.h"
#include "strlib.h"
#include "vaviz.h"
#include "vavizcfg.h"

// Fetches configuration groups from the controller and either prints them, looks up a user in them
// or saves them to an INI file. The subcommand at the end checks the options and picks one of
// these jobs; all three get their objects through getconfigGetGroupObjects, which chooses the read
// method and the matching parser. Answers land in one shared buffer that is cleared for the next
// read, so the parsers copy out what they keep. Some failures leave their text in this message
// buffer instead of printing it, and the subcommand prints it once at the end when the result is
// not 0.
char g_cfgMsg[2048] = "";
// True while the configuration file is being generated. An older controller's failed group read
// then skips vaviz_tp_err_msg, because the generator names the group it leaves out itself.
bool g_cfgWritingIni = false;

namespace {

// The answer buffer of one getconfig or config run.
std::string g_answer;

// Hands out the shared buffer, refilled with zeros. The call wipes what an earlier caller still
// points to, so an answer must be parsed or compared before the next function that reads from the
// controller is called.
char* Answer()
{
    g_answer.assign(VAVIZ_ANSWER_SIZE, '\0');
    return g_answer.data();
}

// Reads a hexadecimal field of a getoid line; false unless the whole word is hex.
bool HexField(const std::string& word, unsigned long max, unsigned long* out)
{
    // Eight hexadecimal digits fill 32 bits, so a longer word is refused before strtoul could run
    // into overflow.
    if (word.empty() || word.size() > 8) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (*end != '\0' || v > max) return false;
    *out = v;
    return true;
}

// The lines of an answer, each with its end: whether a LF ended it.
struct Line {
    std::string text;
    bool terminated;
    bool last;   // the LF is the answer's last character, or there is none
};

// Splits at LF and stops at the first NUL or at size, whichever comes first. "a\nb" gives "a"
// (terminated, not last) and "b" (not terminated, last); "a\n" gives a single line that is both
// terminated and last, with no empty line after it.
std::vector<Line> Lines(const char* answer, size_t size)
{
    std::vector<Line> out;
    size_t len = strnlen(answer, size);
    size_t pos = 0;
    while (pos < len) {
        const char* lf = static_cast<const char*>(std::memchr(answer + pos, '\n', len - pos));
        size_t end = lf ? static_cast<size_t>(lf - answer) : len;
        out.push_back({std::string(answer + pos, end - pos), lf != nullptr, !lf || end + 1 == len});
        pos = end + 1;
    }
    return out;
}

// Starts from an empty entry so no field keeps an old value. The result tells whether name and
// value both fitted; the callers here ignore it because they compare both lengths with the array
// sizes first.
bool FillObject(SPCMP_OBJECT_ENTRY& o, uint8_t id, uint8_t kind, uint8_t access, uint8_t type,
                std::string_view name, std::string_view value)
{
    o = SPCMP_OBJECT_ENTRY{};
    o.id = id;
    o.kind = kind;
    o.access = access;
    o.type = type;
    return StrCopyBounded(o.name, name) && StrCopyBounded(o.value, value);
}

// Reads one object of one group instance through the library. The return value is the transport's
// result and *status the controller's own, so callers have to check both before they use the text
// in out.
int OlderObjectRead(int group, int object, int index, char* out, int size, int* status)
{
    if (!pLibkiv) return LIBKIV_NOT_INITIALIZED;
    return pLibkiv->spcmpObjectIdGet(g_vrlType, group, object, index, out, size, status);
}

}  // namespace

// Decides between the two ways of reading: true means "getoid" lines, false the static table plus
// library reads. The list, index, object and display functions all ask here, so they agree on the
// source of a group.
bool vavizCfgNewer() { return (card_type & CARD_TAMB4) != 0 || g_vavizTransportType == 4; }

// The type bit marks a secret, and the two names count as secret even when their type lacks that
// bit. Both the display and the file generator ask here, so a further exception belongs in this
// list.
bool vavizCfgSecret(uint8_t type, const char* name)
{
    if (type & SPCMP_TYPE_SECRET) return true;
    return name && (std::strcmp(name, "cfgKivTuneGenericFtpPasswd") == 0 ||
                    std::strcmp(name, "cfgUserAdminPageAlphaPassword") == 0);
}

bool vavizCfgParseIndex(const char* text, int* out)
{
    char* end = nullptr;
    // strtol reports an out-of-range number through errno alone, so errno has to be cleared first
    // or an old error would refuse a good index. The whole text must be the number: "12" passes,
    // while "12x", "0", "17" and an empty text fail and leave *out untouched.
    errno = 0;
    long v = text && *text ? std::strtol(text, &end, 10) : 0;
    if (!text || !*text || *end != '\0' || errno != 0 || v < 1 || v > 16) return false;
    *out = static_cast<int>(v);
    return true;
}

// Overwrites a progress text such as "[group]" with 79 blanks and returns to the start of the
// line, so the next message does not mix with its remains.
void vavizCfgClearLine() { vaviz_progress(VAVIZ_MSG_OUT, "\r%79s\r", ""); }

// Replaces the pending message; nothing is printed here. A text that does not fit is cut, and the
// last byte is set to NUL so that the buffer still ends inside its bounds.
void vavizCfgMsg(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    if (!StrVFormatBounded(g_cfgMsg, sizeof g_cfgMsg, format, ap)) g_cfgMsg[sizeof g_cfgMsg - 1] = '\0';
    va_end(ap);
}

// ---- the static table ------------------------------------------------------------

int spcmpGetGroupIdByName(const char* name, uint8_t* id, const SPCMP_COLUMN_ENTRY** columns)
{
    // An entry with id 0 ends the table, so no real group can use that id. A NULL name finds
    // nothing and gives 254. Either output pointer may be NULL when the caller does not need that
    // value.
    for (const SPCMP_GROUP_ENTRY* g = groupTbl; name && g->id; ++g) {
        if (std::strcmp(g->name, name) != 0) continue;
        if (id) *id = g->id;
        if (columns) *columns = g->columns;
        return 0;
    }
    return 254;
}

int spcmpGetColumnIdByName(const SPCMP_COLUMN_ENTRY* columns, const char* name, uint8_t* id)
{
    for (const SPCMP_COLUMN_ENTRY* c = columns; c && name && c->id; ++c) {
        // Columns without a name are passed over, so an empty name matches nothing rather than the
        // first unnamed column.
        if (c->name[0] && std::strcmp(c->name, name) == 0) {
            if (id) *id = c->id;
            return 0;
        }
    }
    return 255;
}

int spcmpGetGroupByOID(uint8_t id, uint8_t* max, const SPCMP_COLUMN_ENTRY** columns)
{
    for (const SPCMP_GROUP_ENTRY* g = groupTbl; g->id; ++g) {
        if (g->id != id) continue;
        if (max) *max = g->maxIndex;
        if (columns) *columns = g->columns;
        return 0;
    }
    return 254;
}

// Gives the number of instances to walk, which is at least 1: a group the table lists with maximum
// 0 has no index but still holds one set of objects. Returns 1 when the id is unknown or max is
// NULL.
int getGroupIndexMax(uint8_t* max, uint8_t id)
{
    uint8_t m = 0;
    if (!max || spcmpGetGroupByOID(id, &m, nullptr) != 0) return 1;
    *max = m ? m : 1;
    return 0;
}

// ---- parsers of the controller's answers -------------------------------------------

int getconfigParseGroupList(const char* answer, size_t size, SpcmpGroupList* list, int capacity)
{
    if (!answer || !list || capacity < 1) return 39;
    list->rows.clear();
    list->names.clear();
    // The rows point into the strings of this vector. Reserving the full capacity, which the loop
    // does not exceed, keeps it from growing; a move to new storage would leave the name pointers
    // of earlier rows dangling.
    list->names.reserve(static_cast<size_t>(capacity));
    for (const Line& l : Lines(answer, size)) {
        // A row without its LF may have been cut off in the middle of the name, so it is dropped
        // rather than taken as a shorter group name.
        if (static_cast<int>(list->rows.size()) >= capacity || !l.terminated) break;
        char name[SPCMP_GROUP_NAME_SIZE] = {};
        unsigned id = 0, max = 0, key = 0;
        int used = 0;
        // "%02x %02x %02x %s": the name is one word of at most 127 characters.
        if (std::sscanf(l.text.c_str(), "%2x %2x %2x %127s%n", &id, &max, &key, name, &used) != 4) continue;
        // Id 0 would read as the end mark of a group table, and instances run up to 16. The line
        // "08 10 03 name" gives id 8, maximum 16 (hexadecimal 10) and key object 3, and is kept; a
        // maximum of 11 (17) is not.
        if (id == 0 || max > 16) continue;
        list->names.emplace_back(name);
        list->rows.push_back({static_cast<uint8_t>(id), static_cast<uint8_t>(max), list->names.back().c_str(),
                              nullptr, key});
    }
    return 0;
}

// Takes one object from each line until a line does not have the expected form. Result 37 means a
// name or value is too long for its array; the rows before it are then still in the list, and
// getconfigGetGroupObjects clears them.
int getconfigParseObjects(const char* answer, size_t size, SpcmpObjectList* list, int capacity)
{
    if (!answer || !list || capacity < 1) return 39;
    list->clear();
    for (const Line& l : Lines(answer, size)) {
        if (static_cast<int>(list->size()) >= capacity) break;
        // Eight fields: six hex numbers, the name, the value (rest of line).
        std::string_view rest(l.text);
        std::string word[7];
        bool complete = true;
        // Cuts one word per blank; what is left after the seventh is the value, which may itself
        // contain blanks. The name alone may lack a blank behind it, and the value is then empty.
        // Two blanks in a row give an empty word, which HexField refuses.
        for (int i = 0; i < 7; ++i) {
            size_t blank = rest.find(' ');
            if (blank == std::string_view::npos && i < 6) {
                complete = false;
                break;
            }
            size_t end = blank == std::string_view::npos ? rest.size() : blank;
            word[i] = std::string(rest.substr(0, end));
            rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        }
        unsigned long f[6] = {};
        for (int i = 0; complete && i < 6; ++i) complete = HexField(word[i], 0xFF, &f[i]);
        // A line that is not an object ends the list without an error, and the objects read so far
        // are kept.
        if (!complete) break;
        // A CR ends the name or the value.
        std::string name = word[6].substr(0, word[6].find('\r'));
        std::string value(rest.substr(0, rest.find('\r')));
        if (name.size() >= SPCMP_OBJECT_NAME_SIZE || value.size() >= SPCMP_OBJECT_VALUE_SIZE) return 37;
        // Picks out a "Capabilities" object with id 1 when the second field is 0, or with id 2
        // when it is not. Such a row is skipped, except on the answer's last line, where it is
        // kept.
        bool capabilities = name.find("Capabilities") != std::string::npos &&
                            ((f[2] == 1 && f[1] == 0) || (f[2] == 2 && f[1] != 0));
        if (!(capabilities && !l.last)) {
            SPCMP_OBJECT_ENTRY o;
            // The order on the line differs from the order in the entry: type comes before access.
            // "01 00 02 03 04 05 name text" gives id 2, kind 3, type 4 and access 5.
            FillObject(o, static_cast<uint8_t>(f[2]), static_cast<uint8_t>(f[3]), static_cast<uint8_t>(f[5]),
                       static_cast<uint8_t>(f[4]), name, value);
            list->push_back(o);
        }
        if (l.last) break;
    }
    return 0;
}

// Object 0 answers with bare values, each ended by a CR, in the order of the table's columns, so a
// value gets its name by position alone. "a\r\rb\r" gives the first column "a", the second an
// empty value and the third "b". The order of the static columns must therefore match the
// controller's.
int getconfigPairColumns(const char* answer, size_t size, const SPCMP_COLUMN_ENTRY* columns, SpcmpObjectList* list,
                         int capacity)
{
    if (!answer || !columns || !list || capacity < 1) return 39;
    list->clear();
    size_t len = strnlen(answer, size);
    size_t pos = 0;
    for (const SPCMP_COLUMN_ENTRY* c = columns; c->id && static_cast<int>(list->size()) < capacity; ++c) {
        const char* cr = pos < len ? static_cast<const char*>(std::memchr(answer + pos, '\r', len - pos)) : nullptr;
        // A value without its CR is incomplete and is not paired; the columns from here on are
        // simply missing from the list.
        if (!cr) break;
        size_t end = static_cast<size_t>(cr - answer);
        std::string_view value(answer + pos, end - pos);
        if (std::strlen(c->name) >= SPCMP_OBJECT_NAME_SIZE || value.size() >= SPCMP_OBJECT_VALUE_SIZE) {
            list->clear();
            return 37;
        }
        SPCMP_OBJECT_ENTRY o;
        FillObject(o, c->id, c->kind, c->access, c->type, c->name, value);
        list->push_back(o);
        pos = end + 1;
        if (pos == len) break;
    }
    return 0;
}

// ---- reads ----------------------------------------------------------------------------

int getconfigGetGroupList(SpcmpGroupList* list, int* count)
{
    // *count is the capacity on entry and the number of rows on return. It is set to 0 before
    // anything can fail, so a caller may look at it even after an error.
    if (!list || !count || *count < 1) {
        vavizCfgMsg("ERROR: Invalid internal parameters\n");
        if (count) *count = 0;
        return 39;
    }
    int capacity = *count;
    *count = 0;
    list->rows.clear();
    list->names.clear();
    if (!vavizCfgNewer()) {
        // Copies the static rows, whose name pointers refer to the table and not to list->names.
        // The walk also ends at the first group without columns, since its values could not be
        // paired with names.
        for (const SPCMP_GROUP_ENTRY* g = groupTbl; g->id && g->columns && *count < capacity; ++g) {
            list->rows.push_back(*g);
            ++*count;
        }
        return 0;
    }
    char* answer = Answer();
    int status = 0;
    int rc = vavizSendLine(VavizLine("getoid -t"), answer, &status);
    if (rc != 0) return vaviz_tp_err_msg(rc);
    if (status != 0) return vaviz_tp_err_msg(status);
    getconfigParseGroupList(answer, VAVIZ_ANSWER_SIZE, list, capacity);
    *count = static_cast<int>(list->rows.size());
    return 0;
}

// The two sources differ for a group without an index: the table's 0 is raised to 1 by
// getGroupIndexMax, while a newer controller's 0 is passed on as it came. Callers have to treat 0
// and 1 alike.
int getconfigGetGroupIndexMax(const char* name, int* max)
{
    if (!name || !max) return 39;
    if (!vavizCfgNewer()) {
        uint8_t id = 0, m = 0;
        if (spcmpGetGroupIdByName(name, &id, nullptr) != 0) {
            vavizCfgMsg("ERROR: group \"%s\" is not found", name);
            return 40;
        }
        if (int rc = getGroupIndexMax(&m, id); rc != 0) {
            vavizCfgMsg("ERROR: getting getGroupIndexMax, rc = %d", rc);
            return 12;
        }
        *max = m;
        return 0;
    }
    SpcmpGroupList list;
    int count = SPCMP_LIST_CAPACITY;
    if (int rc = getconfigGetGroupList(&list, &count); rc != 0) return rc;
    for (const SPCMP_GROUP_ENTRY& g : list.rows) {
        if (std::strcmp(g.name, name) == 0) {
            *max = g.maxIndex;
            return 0;
        }
    }
    vavizCfgMsg("ERROR: specified group \"%s\" is not valid", name);
    return 40;
}

// Reads one group instance into list, with index 0 for a group that has none. *count is set on
// success and stays 0 otherwise. A transport failure gives 14 on an older controller, and the
// status the controller reports is returned as it is.
int getconfigGetGroupObjects(const char* name, int index, SpcmpObjectList* list, int capacity, int* count)
{
    if (count) *count = 0;
    if (!name || !list || !count || capacity < 1) {
        vavizCfgMsg("ERROR: Internal parameter invalid\n");
        return 39;
    }
    list->clear();
    char* answer = Answer();
    int status = 0;
    if (!vavizCfgNewer()) {
        uint8_t id = 0;
        const SPCMP_COLUMN_ENTRY* columns = nullptr;
        if (spcmpGetGroupIdByName(name, &id, &columns) != 0) {
            vavizCfgMsg("ERROR: group \"%s\" is not found", name);
            return 11;
        }
        // Object 0 asks for the whole instance at once: the CR-separated values that
        // getconfigPairColumns matches with this group's columns.
        int rc = OlderObjectRead(id, 0, index, answer, static_cast<int>(VAVIZ_ANSWER_SIZE), &status);
        if (rc != 0) {
            vavizCfgClearLine();
            if (!g_cfgWritingIni) vaviz_tp_err_msg(rc);
            return 14;
        }
        if (status != 0) {
            vavizCfgClearLine();
            if (!g_cfgWritingIni) vaviz_tp_err_msg(status);
            return status;
        }
        answer[VAVIZ_ANSWER_SIZE - 1] = '\0';
        if (int st = getconfigPairColumns(answer, VAVIZ_ANSWER_SIZE, columns, list, capacity); st != 0) return st;
        *count = static_cast<int>(list->size());
        return 0;
    }
    // The name is one word of the line as it stands: only a plain one can be.
    VavizLine line("getoid -g ");
    line.Name(name);
    // Index 0 means no index was given, so the line then carries no -i at all.
    if (index) line.Text(" -i ").Number(index);
    if (line.Refused() || line.TooLong()) {
        vavizCfgMsg("ERROR: group \"%s\" is not found", name);
        return 11;
    }
    int rc = vavizSendLine(line, answer, &status);
    if (rc != 0) {
        vavizCfgClearLine();
        return vaviz_tp_err_msg(rc);
    }
    if (status != 0) {
        vavizCfgClearLine();
        return vaviz_tp_err_msg(status);
    }
    answer[VAVIZ_ANSWER_SIZE - 1] = '\0';
    if (int st = getconfigParseObjects(answer, VAVIZ_ANSWER_SIZE, list, capacity); st != 0) {
        list->clear();
        return st;
    }
    *count = static_cast<int>(list->size());
    return 0;
}

// ---- display --------------------------------------------------------------------------

int getconfigDisplayGroup(const char* name, int index)
{
    SpcmpObjectList list;
    int count = 0;
    if (int rc = getconfigGetGroupObjects(name, index, &list, SPCMP_LIST_CAPACITY, &count); rc != 0) return rc;
    bool shown = false;
    // Prints an object the user can set as "name=value" and a read-only one as "# name=value", so
    // the latter reads as a comment. Secrets are left out entirely here, whereas the file
    // generator keeps their names. If nothing is printed, a message says so.
    for (const SPCMP_OBJECT_ENTRY& o : list) {
        if (o.name[0] == '\0') break;
        if (!(o.type & SPCMP_TYPE_CONFIG) || vavizCfgSecret(o.type, o.name) || std::strcmp(o.name, "UNKNOWN") == 0)
            continue;
        vaviz_msgf(VAVIZ_MSG_OUT, (o.access & SPCMP_ACCESS_WRITE) ? "%s=%s\n" : "# %s=%s\n", o.name,
                   o.value);
        shown = true;
    }
    if (!shown) vaviz_msg(VAVIZ_MSG_OUT, "Specified group has no viewable objects\n");
    return 0;
}

int getconfigDisplayGroupList()
{
    if (vavizCfgNewer()) {
        SpcmpGroupList list;
        int count = SPCMP_LIST_CAPACITY;
        int rc = getconfigGetGroupList(&list, &count);
        // The count and not the result decides here: after a failed read it is 0, so no heading
        // appears above an empty list.
        if (count > 0) {
            vaviz_msg(VAVIZ_MSG_OUT, "\nAvailable KIV Configuration Groups:\n\n");
            for (const SPCMP_GROUP_ENTRY& g : list.rows) vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g.name);
        }
        return rc;
    }
    for (const SPCMP_GROUP_ENTRY* g = groupTbl; g->id; ++g) vaviz_msgf(VAVIZ_MSG_OUT, "%s\n", g->name);
    return 0;
}

// ---- the configuration file -------------------------------------------------------------

namespace {

// The save: the tree goes to a mkstemp file beside the target, which is
// synced and renamed into place; the earlier file stays as it was on any
// failure, and the temporary file goes. Only a regular file (or a path not
// there yet) is replaced, never a link.
uint32_t SaveReplacing(IniFile* tree, const char* path)
{
    struct stat st {};
    // An existing path must be a regular file, and for a missing one the error must be exactly
    // ENOENT. Any other error, such as a directory that may not be searched, refuses the save
    // instead of passing for "not there yet".
    if (lstat(path, &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) return INI_ERR_WRITE;
    // The temporary file sits in the target's own directory because rename replaces a file in one
    // step only within one file system.
    std::string name = std::string(path) + ".XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return INI_ERR_WRITE;
    // The mode is set before any configuration text is written, so the contents are at no time
    // readable by other users.
    uint32_t rc = fchmod(fd, 0600) == 0 ? inifileSave(tree, name.c_str()) : INI_ERR_WRITE;
    struct stat mine {}, now {};
    // The file saved must still be the one mkstemp made.
    if (rc == INI_OK && (fstat(fd, &mine) != 0 || lstat(name.c_str(), &now) != 0 || mine.st_ino != now.st_ino ||
                         mine.st_dev != now.st_dev))
        rc = INI_ERR_WRITE;
    // inifileSave wrote by name, but the check above showed that fd is the same file, so syncing
    // fd covers that data. It must come before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (rc == INI_OK && fsync(fd) != 0) rc = INI_ERR_WRITE;
    close(fd);
    if (rc == INI_OK && rename(name.c_str(), path) != 0) rc = INI_ERR_WRITE;
    if (rc != INI_OK) unlink(name.c_str());
    return rc;
}

bool HasControl(std::string_view text)
{
    // The bytes are taken as unsigned char; as plain signed char, those from 0x80 up would be
    // negative and count as control characters. A tab does count as one.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Names go into the file as "[group]" and "name=": letters, digits, '_'.
bool PlainName(std::string_view name)
{
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// The line "key=value" as the file's reader takes it: one line of at most
// 255 characters without control characters; a key's value (not a '#'
// comment's) must also survive the reader unchanged, which cuts at ';'
// and trims blanks at both ends.
bool LoadsBack(const std::string& key, const char* value)
{
    std::string_view v(value);
    // The 1 is for the "=". With the limit of 255, a key of 20 characters leaves 234 for the
    // value.
    if (key.size() + 1 + v.size() > INI_MAX_TEXT || HasControl(v)) return false;
    if (key[0] == '#') return true;
    return v.find(';') == std::string_view::npos && (v.empty() || (v.front() != ' ' && v.back() != ' '));
}

// The group and, for an indexed group, the instance, as messages name them.
std::string Instance(const char* group, int index)
{
    return index > 0 ? StrFormatString("%s index %d", group, index) : std::string(group);
}

void LeftOut(const std::string& text)
{
    vavizCfgClearLine();
    vaviz_msgf(VAVIZ_MSG_ERR, "%s", text.c_str());
}

// Closes the tree on whichever return the generator takes. It owns the tree and must not be
// copied, since both copies would close it.
struct TreeCloser {
    IniFile* tree;
    ~TreeCloser()
    {
        if (tree) inifileClose(tree);
    }
};

}  // namespace

// Three results are kept apart: status for a failed read and iniStatus for a failed tree or save,
// which both stop the run without a new file, and leftOut for skipped items, which does not. A
// file can thus be written and the result still not be 0.
int getconfigGenerateIniFile(const char* path)
{
    if (!path) {
        vavizCfgClearLine();
        return 39;
    }
    SpcmpGroupList groups;
    int count = SPCMP_LIST_CAPACITY;
    if (int rc = getconfigGetGroupList(&groups, &count); rc != 0) {
        vavizCfgClearLine();
        vaviz_msgf(VAVIZ_MSG_ERR, "No configuration file was written to %s.\n", path);
        return rc;
    }
    TreeCloser tree{inifileCreate()};
    if (!tree.tree) return INI_ERR_MEMORY;
    vaviz_msg(VAVIZ_MSG_OUT, "Generating configuration file, please wait...\n");
    int status = 0;
    uint32_t iniStatus = INI_OK;
    // What the save leaves out: the first such status is the result, the
    // rest of the configuration is still written.
    int leftOut = 0;
    char* answer = nullptr;
    for (const SPCMP_GROUP_ENTRY& g : groups.rows) {
        if (!g.name || !g.name[0]) continue;
        if (!PlainName(g.name)) {
            vavizCfgClearLine();
            vaviz_msg(VAVIZ_MSG_ERR, "A group name of the KIV cannot be saved unchanged; it is left out of the file.\n");
            if (!leftOut) leftOut = INI_ERR_SECTION_NAME;
            continue;
        }
        int last = g.maxIndex ? g.maxIndex : 0;
        // An indexed group is walked from 1 to its maximum, a group without an index once with 0:
        // a maximum of 16 gives 1 to 16, a maximum of 0 the single pass 0.
        for (int index = g.maxIndex ? 1 : 0; index <= last && status == 0 && iniStatus == INI_OK; ++index) {
            if (g.maxIndex) {
                answer = Answer();
                int st = 0;
                // Reads the instance's key object first to see whether the instance is in use. A
                // failure here ends the whole run, unlike a failed read of the group's objects on
                // an older controller.
                int rc = OlderObjectRead(g.id, static_cast<int>(g.keyObject), index, answer,
                                         static_cast<int>(VAVIZ_ANSWER_SIZE), &st);
                if (rc != 0) {
                    vaviz_tp_err_msg(rc);
                    status = 14;
                    break;
                }
                if (st != 0) {
                    vaviz_tp_err_msg(st);
                    status = st;
                    break;
                }
                answer[VAVIZ_ANSWER_SIZE - 1] = '\0';
                // An empty key or "0" marks an unused instance, which gets no section in the file.
                if (answer[0] == '\0' || std::strcmp(answer, "0") == 0) continue;
            }
            SpcmpObjectList objects;
            int n = 0;
            if (int rc = getconfigGetGroupObjects(g.name, index, &objects, SPCMP_LIST_CAPACITY, &n); rc != 0) {
                if (vavizCfgNewer()) {
                    status = rc;
                    break;
                }
                // An older controller's refused or oversized answer: this
                // group (or user) alone is left out, and said so.
                LeftOut(StrFormatString("The configuration of group %s could not be read; it is left out of the file.\n",
                                        Instance(g.name, index).c_str()));
                if (!leftOut) leftOut = rc;
                continue;
            }
            // The section carries the bare group name for each instance; the index does not become
            // part of it. It is added only after the read succeeded, so a group left out adds no
            // section for that instance.
            IniSection* section = inifileAddNewSection(tree.tree, g.name);
            if (!section) {
                iniStatus = INI_ERR_MEMORY;
                break;
            }
            vavizCfgClearLine();
            vaviz_progress(VAVIZ_MSG_OUT, "\r[%s]", g.name);
            for (const SPCMP_OBJECT_ENTRY& o : objects) {
                if (o.name[0] == '\0') break;
                if (!(o.type & SPCMP_TYPE_CONFIG) || std::strcmp(o.name, "UNKNOWN") == 0) continue;
                // Every secret is written commented out and empty, never its value.
                bool hidden = vavizCfgSecret(o.type, o.name);
                bool plain = (o.access & SPCMP_ACCESS_WRITE) && !hidden;
                // The "#" turns the line into a comment for the file's reader. A writable object
                // gives "name=value", a read-only one "#name=value" and a secret "#name=".
                std::string key = plain ? o.name : std::string("#") + o.name;
                const char* value = hidden ? "" : o.value;
                // A line the file's reader would not give back as it stands
                // (or would refuse) is left out, and the save fails.
                if (!PlainName(o.name) || !LoadsBack(key, value)) {
                    // The object's name is put into the message only when it is plain, so odd
                    // characters from the controller do not reach the terminal.
                    if (PlainName(o.name))
                        LeftOut(StrFormatString("The value of object %s in group %s cannot be saved unchanged; it is "
                                                "left out of the file.\n",
                                                o.name, Instance(g.name, index).c_str()));
                    else
                        LeftOut("An object of group " + Instance(g.name, index) +
                                " cannot be saved unchanged; it is left out of the file.\n");
                    if (!leftOut) leftOut = INI_ERR_VALUE;
                    continue;
                }
                iniStatus = inifileSetKeyValueByHandle(section, key.c_str(), value);
                if (iniStatus != INI_OK) break;
            }
        }
        // The breaks above leave only the inner loops; this one ends the walk over the groups as
        // well.
        if (status != 0 || iniStatus != INI_OK) break;
    }
    vavizCfgClearLine();
    // The save also runs when items were left out; the success message is then withheld and
    // leftOut becomes the result.
    if (status == 0 && iniStatus == INI_OK) {
        iniStatus = SaveReplacing(tree.tree, path);
        vavizCfgClearLine();
        if (iniStatus != INI_OK)
            vaviz_msgf(VAVIZ_MSG_OUT, "ERROR saving INI file!, status = %u\n", iniStatus);
        else if (!leftOut)
            vaviz_msg(VAVIZ_MSG_OUT, "Configuration file created successfully\n");
    }
    if (status != 0 || iniStatus != INI_OK) {
        // Nothing of this run reached the file, whatever was named above.
        vavizCfgClearLine();
        vaviz_msgf(VAVIZ_MSG_ERR, "No configuration file was written to %s.\n", path);
    }
    vavizCfgClearLine();
    // A failed read outranks a failed save, and both outrank leftOut, which is returned only when
    // the file was written.
    return status != 0 ? status : iniStatus != INI_OK ? static_cast<int>(iniStatus) : leftOut;
}

// ---- the subcommand ----------------------------------------------------------------------

namespace {

// Walks the instances of the user group, reads object 3 of group 8 from each and shows the first
// instance whose text matches. Unused instances answer with an empty text and are passed over. A
// failed read ends the search at once; 23 means no instance matched.
int FindUser(const char* user)
{
    int max = 0;
    if (getconfigGetGroupIndexMax("cfgUserAdmin", &max) != 0) {
        vavizCfgMsg("ERROR: getting getGroupIndexMax");
        return 12;
    }
    // A newer controller may report 0 for a group without an index; one instance is tried even
    // then.
    if (max == 0) max = 1;
    size_t len = std::strlen(user);
    for (int index = 1; index <= max; ++index) {
        char name[256] = {};
        int status = 0;
        int rc = OlderObjectRead(8, 3, index, name, sizeof name, &status);
        if (rc != 0) {
            vaviz_tp_err_msg(rc);
            return 14;
        }
        if (status != 0) return vaviz_tp_err_msg(status);
        name[sizeof name - 1] = '\0';
        if (name[0] && std::strncmp(name, user, len) == 0) return getconfigDisplayGroup("cfgUserAdmin", index);
    }
    vavizCfgMsg("ERROR: username \"%s\" is not found", user);
    return 23;
}

}  // namespace

int vaviz_cmd_getconfig(int argc, char** argv)
{
    using korvexopt::optarg;
    // The parser's position is global and outlives a run, so it has to go back to the first
    // argument or a second command would start where the last one stopped.
    korvexopt::optind = 1;
    g_cfgMsg[0] = '\0';
    g_cfgWritingIni = false;
    Answer();
    const char *file = nullptr, *group = nullptr, *user = nullptr;
    int index = 0, status = 0;
    bool haveIndex = false, listed = false;
    // A bad option does not end the loop: the remaining ones are still read, and a later error
    // replaces the message and status of an earlier one.
    for (int c; (c = t3getopt(argc, argv, "f:pg:i:u:h")) != -1;) {
        switch (c) {
            case 'f':
                file = optarg;
                if (std::strlen(optarg) > 160) {
                    vavizCfgMsg("ERROR: filename too long");
                    status = 2;
                }
                break;
            case 'g':
                group = optarg;
                if (std::strlen(optarg) >= 256) {
                    vavizCfgMsg("ERROR: excessive length for group name");
                    status = 6;
                }
                break;
            case 'h':
                listed = true;
                status = getconfigDisplayGroupList();
                break;
            case 'i':
                haveIndex = true;
                if (!vavizCfgParseIndex(optarg, &index)) {
                    vavizCfgMsg("ERROR: index must be between 1-16");
                    status = 7;
                }
                break;
            case 'p': break;
            case 'u':
                user = optarg;
                if (std::strlen(optarg) >= 256) {
                    vavizCfgMsg("ERROR: excessive length for user name");
                    status = 6;
                }
                break;
            default:
                vavizCfgMsg("ERROR: unknown option, or argument");
                status = 8;
                break;
        }
    }
    if (!listed && status == 0) {
        // Exactly one of -f, -g and -u must be given, and -i goes with -g alone; anything else
        // shows the usage text.
        if ((haveIndex && !group) || (file && group) || (user && (file || group)) || (!file && !group && !user)) {
            DisplayCommandUsage("getconfig");
            status = 9;
        } else if (group) {
            int max = 0;
            status = getconfigGetGroupIndexMax(group, &max);
            // The limit is 2 because a group without an index reports 0 or 1, depending on the
            // controller. Such a group is read with index 0 when -i is absent.
            if (status == 0 && !haveIndex && max >= 2) {
                vavizCfgMsg("ERROR: -i <index> required for indexed group set");
                status = 12;
            }
            if (status == 0) status = getconfigDisplayGroup(group, haveIndex ? index : 0);
        } else if (file) {
            // Set around this one call, so the reads behind -g and -u still report their own
            // errors.
            g_cfgWritingIni = true;
            status = getconfigGenerateIniFile(file);
            g_cfgWritingIni = false;
        } else {
            status = FindUser(user);
        }
    }
    // The message is empty when the failing function has already reported the error itself, and no
    // blank line is printed then.
    if (status != 0 && g_cfgMsg[0]) vaviz_msgf(VAVIZ_MSG_ERR, "%s\n", g_cfgMsg);
    // Gives up the answer buffer, so a pointer obtained from Answer() must not be used after this.
    g_answer.clear();
    g_answer.shrink_to_fit();
    return status;
}
