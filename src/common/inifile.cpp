// INI file tree: reader, writer, lookups and the readers' text helpers.
#include "inifile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

#include "oslib.h"
#include "strlib.h"

namespace {

// Handle check used at the entry of the public functions: a null pointer or a record whose magic
// is not this kind's is refused, so a section passed as a file fails here instead of being walked.
bool ValidFile(const IniFile* f) { return f != nullptr && f->magic == INIFILE_MAGIC; }
bool ValidSection(const IniSection* s) { return s != nullptr && s->magic == INISECTION_MAGIC; }
bool ValidKey(const IniKey* k) { return k != nullptr && k->magic == INIKEY_MAGIC; }

// Value-initialization zeroes the whole record, so links, cursors and counts start null or 0 and
// the texts empty; the caller only sets the magic and what it knows. Running out of memory becomes
// null, which the callers turn into a status.
template <typename T>
T* NewRecord()
{
    try {
        return std::make_unique<T>().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Takes back the ownership that NewRecord released; the unique_ptr deletes the record at scope
// exit. Only this one record goes, so whatever hangs from it must be freed first.
template <typename T>
void DeleteRecord(T* record)
{
    record->magic = 0;
    std::unique_ptr<T> owner(record);
}

void FreeKeys(IniSection* section)
{
    IniKey* key = section->firstKey;
    while (key != nullptr) {
        // Read before the delete, since the link lives in the record being freed.
        IniKey* next = key->next;
        DeleteRecord(key);
        key = next;
    }
    // The section itself outlives this call, so no field may keep pointing at a freed key.
    section->firstKey = nullptr;
    section->lastKey = nullptr;
    section->cursorKey = nullptr;
    section->keyCount = 0;
}

void FreeTree(IniFile* file)
{
    IniSection* section = file->firstSection;
    while (section != nullptr) {
        IniSection* next = section->next;
        FreeKeys(section);
        DeleteRecord(section);
        section = next;
    }
    DeleteRecord(file);
}

// The records are singly linked through `next`. A walk by index starts at
// the record the last lookup found when that lies on the way, so that
// visiting every position in order takes linear time.
template <typename T>
T* Nth(T* first, T*& cursor, uint32_t& cursorIndex, uint32_t index)
{
    T* item = first;
    uint32_t i = 0;
    // With the cursor at 4, index 5 takes one step; index 2 lies before it and is walked from the
    // first record, because the links only run forward.
    if (cursor != nullptr && cursorIndex <= index) {
        item = cursor;
        i = cursorIndex;
    }
    for (; item != nullptr && i < index; ++i) {
        item = item->next;
    }
    // An index past the end returns null and leaves the cursor on the last record found.
    if (item != nullptr) {
        cursor = item;
        cursorIndex = index;
    }
    return item;
}

// The comparison is exact, case included, and the first match in list order wins. Later records of
// the same name can be reached by index only.
template <typename T>
T* Named(T* first, const char* name)
{
    for (T* item = first; item != nullptr; item = item->next) {
        if (std::strcmp(item->name, name) == 0) {
            return item;
        }
    }
    return nullptr;
}

// Appends after the last record in constant time. A list that was linked
// by hand past the recorded last record is followed to its real end.
template <typename T>
void AppendTo(T*& first, T*& last, T* item)
{
    // A list with a first record but no recorded last one is followed from its start; only when
    // both are null does the item become the head.
    T* tail = last != nullptr ? last : first;
    if (tail == nullptr) {
        first = item;
    } else {
        while (tail->next != nullptr) {
            tail = tail->next;
        }
        tail->next = item;
    }
    last = item;
}

// Strips spaces only, as ParseLine has already removed the TABs. The result is a view into the
// caller's text and is valid only as long as that text.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Adds a section even when one of that name exists. Null means either a name over 255 characters
// or no memory; the callers rule out the first, so they may report null as INI_ERR_MEMORY.
IniSection* AppendSection(IniFile* file, std::string_view name, uint32_t lineNumber)
{
    if (name.size() > INI_MAX_TEXT) {
        return nullptr;
    }
    IniSection* section = NewRecord<IniSection>();
    if (section == nullptr) {
        return nullptr;
    }
    section->magic = INISECTION_MAGIC;
    StrCopyBounded(section->name, name);
    section->lineNumber = lineNumber;
    AppendTo(file->firstSection, file->lastSection, section);
    ++file->sectionCount;
    return section;
}

// Does no length check of its own: name and value must already fit in 255 characters. The public
// functions test them, and ParseLine passes pieces of a line that is itself no longer than that.
IniKey* AppendKey(IniSection* section, std::string_view name, std::string_view value, uint32_t lineNumber)
{
    IniKey* key = NewRecord<IniKey>();
    if (key == nullptr) {
        return nullptr;
    }
    key->magic = INIKEY_MAGIC;
    StrCopyBounded(key->name, name);
    StrCopyBounded(key->value, value);
    key->lineNumber = lineNumber;
    AppendTo(section->firstKey, section->lastKey, key);
    ++section->keyCount;
    return key;
}

// Drops the result of fclose, which is fine for reading; inifileSave needs that result and
// therefore closes its stream by hand.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// kEnd means that no line was left, whereas kLine may well carry an empty one.
enum class LineResult { kLine, kEnd, kTooLong, kReadError };

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One physical line without its LF (and the CR before it); the first line
// of a file loses a UTF-8 byte-order mark. A line longer than INI_MAX_TEXT
// characters, or one holding a NUL byte, is refused.
LineResult ReadLine(std::FILE* in, std::string* line, bool first)
{
    line->clear();
    // The loop below stores up to limit + 1 characters: 256 on an ordinary line, so that 255
    // characters plus a CR still fit, and 259 on the first, which may also hold the three mark
    // bytes.
    const size_t limit = INI_MAX_TEXT + (first ? kByteOrderMark.size() : 0);
    bool tooLong = false;
    int c = 0;
    // An overlong line is still consumed up to its LF, but the excess is not stored, so memory use
    // stays bounded whatever the input.
    while ((c = std::getc(in)) != EOF && c != '\n') {
        if (c == '\0') {
            tooLong = true;
        }
        if (line->size() <= limit) {
            line->push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    // getc returns EOF for a failure as well as for the end, so the error must be tested first or
    // a broken read would pass for a complete file.
    if (std::ferror(in) != 0) {
        return LineResult::kReadError;
    }
    // A last line without LF still counts as a line; only EOF with nothing before it is the end.
    if (c == EOF && line->empty()) {
        return LineResult::kEnd;
    }
    if (c == '\n' && !line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    if (first && std::string_view(*line).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line->erase(0, kByteOrderMark.size());
    }
    // Measured only now, after the CR and the byte-order mark are gone, since neither counts
    // towards the 255 characters.
    if (tooLong || line->size() > INI_MAX_TEXT) {
        return LineResult::kTooLong;
    }
    return LineResult::kLine;
}

// Text made up wholly of the given characters gives an empty view.
std::string_view SkipLeading(std::string_view text, std::string_view characters)
{
    const size_t start = text.find_first_not_of(characters);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// Adds what one line says to the tree: INI_OK, or why the line is refused.
uint32_t ParseLine(IniFile* file, IniSection** current, const std::string& line, uint32_t lineNumber,
                   const IniReadRules* rules)
{
    // Only spaces are skipped here. A comment behind a TAB passes this test and is dealt with
    // further down, once the TABs are removed.
    std::string_view text = SkipLeading(line, " ");
    if (text.empty() || text.front() == ';') {
        return INI_OK;
    }
    if (text.front() == '#') {
        // The callback sees the line from its '#' on, as a NUL-terminated copy that lasts only for
        // the call. Without rules or a callback each such line stays a comment.
        if (rules == nullptr || rules->revive == nullptr || !rules->revive(std::string(text).c_str())) {
            return INI_OK;
        }
        // "## a=b" goes on as "a=b".
        text = SkipLeading(text, "# ");
    }
    // A ';' starts a comment anywhere, even inside a value: "a=b;c" gives the value "b".
    text = text.substr(0, text.find(';'));
    std::string cleaned;
    // TABs are deleted, not turned into blanks, so "a<TAB>b=1" names the key "ab".
    for (char c : text) {
        if (c != '\t') {
            cleaned.push_back(c);
        }
    }
    const std::string_view body(cleaned);
    // Also guarantees that body is not empty for the front() calls below.
    if (TrimBlanks(body).empty()) {
        return INI_OK;  // blanks and TABs, perhaps before a comment
    }
    if (body.front() == '[') {
        // Text after the ']' is ignored. A '[' with no ']' falls through to the key test, so
        // "[a=b" is a key named "[a".
        const size_t close = body.find(']');
        if (close != std::string_view::npos) {
            // For "[ net ]" close is 6, so the five characters " net " are taken and trimmed to
            // "net".
            IniSection* section = AppendSection(file, TrimBlanks(body.substr(1, close - 1)), lineNumber);
            if (section == nullptr) {
                return INI_ERR_MEMORY;
            }
            *current = section;
            return INI_OK;
        }
    }
    // The first '=' divides the line: "a=b=c" is key "a" with value "b=c". Either side may be
    // empty.
    const size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        // A comment behind TABs; anything else would be left out unread.
        return TrimBlanks(body).front() == '#' ? INI_OK : INI_ERR_SYNTAX;
    }
    // Tested before the value is looked at, so a key outside any section is refused even if its
    // value would be dropped.
    if (*current == nullptr) {
        return INI_ERR_NO_SECTION;
    }
    const std::string_view value = TrimBlanks(body.substr(equals + 1));
    if (rules != nullptr && rules->dropValue != nullptr && value == rules->dropValue) {
        return INI_OK;
    }
    // Repeated names are appended as separate keys, not merged.
    return AppendKey(*current, TrimBlanks(body.substr(0, equals)), value, lineNumber) != nullptr ? INI_OK
                                                                                                 : INI_ERR_MEMORY;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading and writing

uint32_t inifileOpen(const char* path, IniFile** out) { return inifileOpen(path, out, nullptr); }

// Checks the path and opens the stream, then leaves the parsing to inifileRead without special
// rules. The stream is closed on return, whatever the result.
uint32_t inifileOpen(const char* path, IniFile** out, uint32_t* failedLine)
{
    // Both outputs are set before any check, so every early return leaves them defined.
    if (failedLine != nullptr) {
        *failedLine = 0;
    }
    if (out != nullptr) {
        *out = nullptr;
    }
    // strnlen looks at no more than 256 bytes; the longest path accepted has 255 characters, which
    // leaves room for the NUL in the record.
    if (path == nullptr || out == nullptr || strnlen(path, INI_TEXT_SIZE) >= INI_TEXT_SIZE) {
        return INI_ERR_OPEN;
    }
    // Only a regular file is read (a FIFO or device is refused at once).
    FilePtr in(OSOpenUserFileStream(path));
    if (!in) {
        return INI_ERR_OPEN;
    }
    return inifileRead(in.get(), path, nullptr, out, failedLine);
}

// Reads from the stream's current position to its end and leaves closing it to the caller. The
// tree is built privately and handed over through out only when all lines were accepted; the
// caller then frees it with inifileClose.
uint32_t inifileRead(std::FILE* in, const char* path, const IniReadRules* rules, IniFile** out,
                     uint32_t* failedLine)
{
    if (failedLine != nullptr) {
        *failedLine = 0;
    }
    if (out == nullptr) {
        return INI_ERR_OPEN;
    }
    *out = nullptr;
    if (in == nullptr) {
        return INI_ERR_OPEN;
    }
    IniFile* file = inifileCreate();
    if (file == nullptr) {
        return INI_ERR_MEMORY;
    }
    if (path != nullptr) {
        StrCopyBounded(file->path, path);
    }
    IniSection* current = nullptr;
    uint32_t lineNumber = 0;
    std::string line;
    uint32_t status = INI_OK;
    while (status == INI_OK) {
        // A count of 0 marks the first line, the only one that may carry a byte-order mark.
        const LineResult r = ReadLine(in, &line, lineNumber == 0);
        if (r == LineResult::kEnd) {
            break;
        }
        // Counted before the result is judged, so a refused third line is reported as 3; blank and
        // comment lines count too.
        ++lineNumber;
        if (r == LineResult::kReadError) {
            status = INI_ERR_READ;
        } else if (r == LineResult::kTooLong) {
            status = INI_ERR_LINE_TOO_LONG;
        } else {
            status = ParseLine(file, &current, line, lineNumber, rules);
        }
    }
    // An empty file or one with comments only ends up here.
    if (status == INI_OK && file->firstSection == nullptr) {
        lineNumber = 0;  // nothing to load: no line is to blame
        status = INI_ERR_NO_SECTION;
    }
    if (status != INI_OK) {
        // Memory and read errors are not the fault of a line, so failedLine keeps its 0.
        if (failedLine != nullptr && status != INI_ERR_MEMORY && status != INI_ERR_READ) {
            *failedLine = lineNumber;
        }
        FreeTree(file);
        return status;
    }
    *out = file;
    return INI_OK;
}

const char* inifileRefusalText(uint32_t status)
{
    switch (status) {
        case INI_ERR_LINE_TOO_LONG: return "is longer than 255 characters or holds a NUL byte";
        case INI_ERR_NO_SECTION: return "is a key outside any section";
        case INI_ERR_SYNTAX: return "is neither a section, a key nor a comment";
        default: return nullptr;
    }
}

// The caller owns the tree and gives it back with inifileClose. Null means no memory.
IniFile* inifileCreate()
{
    IniFile* file = NewRecord<IniFile>();
    if (file != nullptr) {
        file->magic = INIFILE_MAGIC;
    }
    return file;
}

// Writes only names and values: comments and the layout of a file read earlier are not in the tree
// and do not come back.
uint32_t inifileSave(IniFile* file, const char* path)
{
    if (file == nullptr) {
        return INI_ERR_NULL;
    }
    if (!ValidFile(file)) {
        return INI_ERR_MAGIC;
    }
    if (path == nullptr) {
        return INI_ERR_WRITE;
    }
    // Settings files are owner-only and never written through a symlink.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return INI_ERR_WRITE;
    }
    // On success the stream owns fd and closes it; when fdopen fails, fd is still ours and must be
    // closed here.
    FilePtr outFile(fdopen(fd, "w"));
    if (!outFile) {
        close(fd);
        return INI_ERR_WRITE;
    }
    std::FILE* o = outFile.get();
    // An empty line goes before every section after the first one written,
    // whether that later section is written or not.
    bool written = false;
    for (const IniSection* s = file->firstSection; s != nullptr; s = s->next) {
        // For sections A, unnamed, B the file holds [A], two empty lines and [B]. An unnamed
        // section at the very start adds none.
        if (written) {
            std::fputs("\n", o);
        }
        // The keys of an unnamed section are left out along with it.
        if (s->name[0] == '\0') {
            continue;
        }
        written = true;
        std::fprintf(o, "[%s]\n", s->name);
        for (const IniKey* k = s->firstKey; k != nullptr; k = k->next) {
            if (k->name[0] != '\0') {
                std::fprintf(o, "%s=%s\n", k->name, k->value);
            }
        }
    }
    const bool complete = std::ferror(o) == 0;
    // Buffered text may reach the file only now, so a full disk can show up first in fclose.
    // release() keeps the deleter from closing the stream a second time.
    const bool closed = std::fclose(outFile.release()) == 0;
    return (complete && closed) ? INI_OK : INI_ERR_WRITE;
}

// Frees the sections and keys with the file, so every record and text pointer obtained from the
// lookups ends here.
uint32_t inifileClose(IniFile* file)
{
    if (file == nullptr) {
        return INI_ERR_NULL;
    }
    if (!ValidFile(file)) {
        return INI_ERR_MAGIC;
    }
    FreeTree(file);
    return INI_OK;
}

// ---------------------------------------------------------------------------
// Lookups

IniSection* inifileGetSection(IniFile* file, uint32_t index)
{
    // Moves the file's cursor, which is why even this lookup needs a non-const file.
    return ValidFile(file) ? Nth(file->firstSection, file->cursorSection, file->cursorIndex, index) : nullptr;
}

IniSection* inifileGetSectionByName(IniFile* file, const char* name)
{
    return (ValidFile(file) && name != nullptr) ? Named(file->firstSection, name) : nullptr;
}

// Returns the record's own text, not a copy; it lasts as long as the section.
const char* inifileGetSectionName(const IniSection* section)
{
    return ValidSection(section) ? section->name : nullptr;
}

// -1 marks a bad record, while 0 is a valid answer for a section added in memory.
int32_t inifileGetSectionLineNumber(const IniSection* section)
{
    return ValidSection(section) ? static_cast<int32_t>(section->lineNumber) : -1;
}

uint32_t inifileGetNumKeys(const IniSection* section) { return ValidSection(section) ? section->keyCount : 0; }

IniKey* inifileGetKey(IniSection* section, uint32_t index)
{
    // Each section has its own cursor, so walks through different sections do not disturb each
    // other.
    return ValidSection(section) ? Nth(section->firstKey, section->cursorKey, section->cursorIndex, index) : nullptr;
}

IniKey* inifileGetKeyByName(IniSection* section, const char* name)
{
    return (ValidSection(section) && name != nullptr) ? Named(section->firstKey, name) : nullptr;
}

const char* inifileGetKeyName(const IniKey* key) { return ValidKey(key) ? key->name : nullptr; }

const char* inifileGetKeyValue(const IniKey* key) { return ValidKey(key) ? key->value : nullptr; }

int32_t inifileGetKeyLineNumber(const IniKey* key)
{
    return ValidKey(key) ? static_cast<int32_t>(key->lineNumber) : -1;
}

const char* inifileGetKeyValueByName(IniFile* file, const char* sectionName, const char* keyName)
{
    // A missing section or key travels through the chain as null and comes out as null. Only the
    // first section of that name is searched, even if a later one holds the key.
    return inifileGetKeyValue(inifileGetKeyByName(inifileGetSectionByName(file, sectionName), keyName));
}

// ---------------------------------------------------------------------------
// Building

IniSection* inifileAddNewSection(IniFile* file, const char* name)
{
    if (!ValidFile(file) || name == nullptr || strnlen(name, INI_TEXT_SIZE) >= INI_TEXT_SIZE) {
        return nullptr;
    }
    // Line number 0 marks a section that came from no file.
    return AppendSection(file, name, 0);
}

// Replaces the value of the first key of that name, or appends a new key when there is none. Texts
// that are too long are refused, not cut.
uint32_t inifileSetKeyValueByHandle(IniSection* section, const char* name, const char* value)
{
    if (!ValidSection(section)) {
        return INI_ERR_MAGIC;
    }
    if (name == nullptr || value == nullptr) {
        return INI_ERR_NULL;
    }
    if (strnlen(name, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return INI_ERR_KEY_NAME;
    }
    if (strnlen(value, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return INI_ERR_VALUE;
    }
    IniKey* key = inifileGetKeyByName(section, name);
    if (key != nullptr) {
        // The key keeps its place and line number; only the value changes.
        StrCopyBounded(key->value, value);
        return INI_OK;
    }
    return AppendKey(section, name, value, 0) != nullptr ? INI_OK : INI_ERR_MEMORY;
}

uint32_t inifileSetKeyValueByName(IniFile* file, const char* sectionName, const char* keyName, const char* value)
{
    if (file == nullptr || sectionName == nullptr || keyName == nullptr || value == nullptr) {
        return INI_ERR_NULL;
    }
    if (strnlen(sectionName, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return INI_ERR_SECTION_NAME;
    }
    if (strnlen(keyName, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return INI_ERR_KEY_NAME;
    }
    if (strnlen(value, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return INI_ERR_VALUE;  // refused before a section is added for it
    }
    // Checked after the arguments, so a null file gives INI_ERR_NULL and a record of the wrong
    // kind INI_ERR_MAGIC.
    if (!ValidFile(file)) {
        return INI_ERR_MAGIC;
    }
    // Among sections of the same name the first one is changed.
    IniSection* section = inifileGetSectionByName(file, sectionName);
    if (section == nullptr) {
        section = AppendSection(file, sectionName, 0);
        if (section == nullptr) {
            return INI_ERR_MEMORY;
        }
    }
    return inifileSetKeyValueByHandle(section, keyName, value);
}

// Returns 0, or 1 for any refusal, not an IniStatus. On success the key is freed and must not be
// used again.
uint32_t inifileRemoveKey(IniSection* section, IniKey* key)
{
    if (!ValidSection(section) || !ValidKey(key) || section->firstKey == nullptr) {
        return 1;
    }
    // link points at the pointer that leads to the key, be it firstKey or a next field, so
    // removing the first key needs no special case.
    IniKey** link = &section->firstKey;
    IniKey* previous = nullptr;
    while (*link != nullptr && *link != key) {
        previous = *link;
        link = &(*link)->next;
    }
    if (*link == nullptr) {
        return 1;  // not a key of this section
    }
    *link = key->next;
    // previous is null when the only key goes, which leaves lastKey null as an empty list needs.
    if (section->lastKey == key) {
        section->lastKey = previous;
    }
    section->cursorKey = nullptr;  // the positions after the key moved
    section->cursorIndex = 0;
    DeleteRecord(key);
    --section->keyCount;
    return 0;
}

// ---------------------------------------------------------------------------
// Text helpers

void inifileStripChar(char* text, char character)
{
    if (text == nullptr || character == '\0') {
        return;
    }
    // The write position never overtakes the read position, so one buffer is enough: "a-b-c"
    // without '-' becomes "abc".
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from) {
        if (*from != character) {
            *to++ = *from;
        }
    }
    *to = '\0';
}

void inifileTrimLeft(char* text)
{
    if (text == nullptr) {
        return;
    }
    size_t skip = 0;
    while (text[skip] == ' ') {
        ++skip;
    }
    if (skip > 0) {
        // The ranges overlap, hence memmove. The extra byte carries the NUL: for "  ab" three
        // bytes move down by two.
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    }
}

void inifileTrimRight(char* text)
{
    if (text == nullptr) {
        return;
    }
    size_t length = std::strlen(text);
    // The length test comes first, so text of blanks only stops at its start and ends up empty.
    while (length > 0 && text[length - 1] == ' ') {
        text[--length] = '\0';
    }
}

// Unlike inifileSetKeyValueByHandle this never looks for an existing key, and it lets the caller
// give the line number.
IniKey* inifileAppendKey(IniSection* section, const char* name, const char* value, uint32_t lineNumber)
{
    if (!ValidSection(section) || name == nullptr || value == nullptr ||
        strnlen(name, INI_TEXT_SIZE) > INI_MAX_TEXT || strnlen(value, INI_TEXT_SIZE) > INI_MAX_TEXT) {
        return nullptr;
    }
    return AppendKey(section, name, value, lineNumber);
}
