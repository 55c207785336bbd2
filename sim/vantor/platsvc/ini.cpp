// INI files: sections of key=value lines. Reading keeps every line of the
// file, so that a write changes only the line it is about and comments stay.
#include "internal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using platsvc::EqualNoCase;
using platsvc::Trim;

constexpr size_t kMaxIniFileSize = 8u << 20;
constexpr int kLockAttempts = 200;          // 50 ms apart: 10 s at most
constexpr useconds_t kLockPauseUsec = 50000;

struct Line {
    std::string text;
    std::string eol;    // "\n", "\r\n", or none for a last line without one
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;   // section or key name
    std::string value;  // key value
};

Line Classify(std::string text, std::string eol = "\n") {
    Line l;
    l.text = std::move(text);
    l.eol = std::move(eol);
    const std::string_view t = Trim(l.text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            l.kind = Line::Section;
            l.name = std::string(Trim(t.substr(1, close - 1)));
        }
        return l;
    }
    const size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        l.kind = Line::Key;
        l.name = std::string(Trim(t.substr(0, eq)));
        l.value = std::string(Trim(t.substr(eq + 1)));
    }
    return l;
}

struct Doc {
    std::vector<Line> lines;

    // The line end of new lines: the file's first one ("\n" for a file
    // that has none).
    std::string Eol() const {
        for (const Line& l : lines)
            if (!l.eol.empty()) return l.eol;
        return "\n";
    }

    // A new line at index at, ended as the file's lines are; a line added
    // after a last line that has no line end keeps the file without one.
    void Insert(size_t at, std::string text) {
        const std::string eol = Eol();
        if (at == lines.size() && !lines.empty() && lines.back().eol.empty()) {
            lines.back().eol = eol;
            lines.push_back(Classify(std::move(text), ""));
            return;
        }
        lines.insert(lines.begin() + static_cast<long>(at), Classify(std::move(text), eol));
    }

    // Removes [first, end); a last line left without its line end when the
    // removed lines ended the file keeps the file without one.
    void Erase(size_t first, size_t end) {
        const bool toEnd = end == lines.size();
        const bool noFinalEol = toEnd && !lines.empty() && lines.back().eol.empty();
        lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(end));
        if (noFinalEol && first > 0 && !lines.empty()) lines.back().eol.clear();
    }

    // Where the lines of the section at [header, end) end once the comments
    // written just above the next section's header (and the lines between
    // them and it) are left to that section.
    size_t OwnEnd(std::pair<size_t, size_t> sec) const {
        if (sec.second >= lines.size()) return sec.second;  // no next section
        size_t end = sec.second;
        size_t firstComment = end;
        while (end > sec.first + 1 && lines[end - 1].kind == Line::Other) {
            const std::string_view t = Trim(lines[end - 1].text);
            if (!t.empty()) firstComment = end - 1;
            --end;
        }
        return firstComment;
    }

    // [header, end) of the first section of that name.
    std::optional<std::pair<size_t, size_t>> FindSection(std::string_view name) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Section || !EqualNoCase(lines[i].name, name)) continue;
            size_t end = i + 1;
            while (end < lines.size() && lines[end].kind != Line::Section) ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    std::optional<size_t> FindKey(std::pair<size_t, size_t> sec, std::string_view key) const {
        for (size_t i = sec.first + 1; i < sec.second; ++i)
            if (lines[i].kind == Line::Key && EqualNoCase(lines[i].name, key)) return i;
        return std::nullopt;
    }
};

s32 StatusFromErrno(int e) {
    if (e == ENOENT || e == ENOTDIR) return SM_STATUS_INI_FILE_NOT_FOUND;
    if (e == EACCES || e == EPERM) return SM_STATUS_ACCESS_DENIED;
    return SM_STATUS_FILE_IO_ERROR;
}

// The lines of a file's text.
Doc Parse(const std::string& content) {
    Doc doc;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string eol = "\n";
        if (nl == std::string::npos) {
            nl = content.size();
            eol.clear();
        }
        std::string text = content.substr(pos, nl - pos);
        if (!eol.empty() && !text.empty() && text.back() == '\r') {
            text.pop_back();
            eol = "\r\n";
        }
        doc.lines.push_back(Classify(std::move(text), std::move(eol)));
        pos = nl + 1;
    }
    return doc;
}

// Callers read a file key by key, so the same text is parsed again and
// again. The file is still read on every call; only its parse is kept,
// keyed by the whole text, so a changed file is never answered from an
// old one. A few small files at most.
constexpr size_t kParseCacheEntries = 4;
constexpr size_t kParseCacheMaxText = 64u << 10;

struct ParseCacheEntry {
    std::string content;
    std::shared_ptr<const Doc> doc;
};
std::mutex gParseCacheMutex;
std::deque<ParseCacheEntry> gParseCache;

std::shared_ptr<const Doc> ParseCached(std::string content) {
    std::mutex& mutex = gParseCacheMutex;
    std::deque<ParseCacheEntry>& entries = gParseCache;
    if (content.size() > kParseCacheMaxText) return std::make_shared<const Doc>(Parse(content));
    {
        const std::lock_guard<std::mutex> hold(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->content != content) continue;
            ParseCacheEntry hit = std::move(*it);
            entries.erase(it);
            entries.push_front(std::move(hit));
            return entries.front().doc;
        }
    }
    auto doc = std::make_shared<const Doc>(Parse(content));
    const std::lock_guard<std::mutex> hold(mutex);
    entries.push_front(ParseCacheEntry{std::move(content), doc});
    if (entries.size() > kParseCacheEntries) entries.pop_back();
    return doc;
}

s32 Load(const std::string& path, std::shared_ptr<const Doc>& doc) {
    // file-open: without waiting, and read only when fstat finds a regular file
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SM_STATUS_FILE_IO_ERROR;
    }
    std::string content;
    char buf[8192];
    while (true) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return SM_STATUS_FILE_IO_ERROR;
        }
        if (got == 0) break;
        if (content.size() + static_cast<size_t>(got) > kMaxIniFileSize) {
            close(fd);
            return SM_STATUS_GENERIC_FAILURE;
        }
        content.append(buf, static_cast<size_t>(got));
        // A short read of a regular file ends at its end: no further read
        // needed once what fstat found is in.
        if (static_cast<size_t>(got) < sizeof buf && content.size() >= static_cast<size_t>(st.st_size)) break;
    }
    close(fd);
    doc = ParseCached(std::move(content));
    return SM_STATUS_SUCCESS;
}

bool Under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The file a write replaces: the path itself, or the target of a link when
// that lies in one of the library's folders; a link that leads elsewhere
// is refused.
s32 WriteTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return SM_STATUS_SUCCESS;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return StatusFromErrno(errno);
    target = real;
    std::free(real);
    for (const std::string& folder : platsvc::InstallFolders()) {
        char* base = realpath(folder.c_str(), nullptr);
        if (base == nullptr) continue;
        const bool inside = Under(target, base);
        std::free(base);
        if (inside) return SM_STATUS_SUCCESS;
    }
    return SM_STATUS_ACCESS_DENIED;
}

std::string DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Replaces the file through a temporary file in the same folder, keeping
// the mode of the file it replaces (0600 for a new one).
s32 Save(const std::string& linkOrPath, const Doc& doc) {
    std::string path;
    if (const s32 st = WriteTarget(linkOrPath, path); st != SM_STATUS_SUCCESS) return st;
    std::string content;
    for (const Line& l : doc.lines) {
        content += l.text;
        content += l.eol;
    }
    mode_t mode = 0600;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return StatusFromErrno(errno) == SM_STATUS_ACCESS_DENIED ? SM_STATUS_ACCESS_DENIED
                                                                          : SM_STATUS_FILE_IO_ERROR;
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t w = write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<size_t>(w);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    // file-open: the new file, from mkstemp, takes the place of the one it was read from
    if (ok && rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(name.data());  // file-open: our own temporary file
        return SM_STATUS_FILE_IO_ERROR;
    }
    return SM_STATUS_SUCCESS;
}

// Serialises one call with the other users of the file's folder. A file
// named by one of this process's descriptors (/proc/self/fd/N) has a folder
// no other process sees, so there is nothing to lock.
class FolderLock {
public:
    FolderLock(const std::string& path, bool enabled, bool exclusive) {
        if (!enabled || path.rfind("/proc/self/fd/", 0) == 0) return;
        fd_ = open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // file-open: a folder only
        if (fd_ < 0) return;  // no folder: the file operation itself reports it
        for (int i = 0; i < kLockAttempts; ++i) {
            if (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            usleep(kLockPauseUsec);
        }
        failed_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool failed() const { return failed_; }

private:
    int fd_ = -1;
    bool failed_ = false;
};

// Names end at the first ']' or '=' on reading, and a line break would
// start a new line of the file: refuse what could not be read back.
bool SafeText(std::string_view t) {
    for (char c : t)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

bool ValidSectionName(std::string_view s) {
    return !s.empty() && SafeText(s) && s.find(']') == std::string_view::npos && Trim(s) == s;
}

bool ValidKeyName(std::string_view k) {
    return !k.empty() && SafeText(k) && k.find('=') == std::string_view::npos && k[0] != '[' &&
           k[0] != ';' && k[0] != '#' && Trim(k) == k;
}

s32 NamesOut(const std::vector<std::string>& names, void* pValue, u32* pValueSize) {
    std::string block;
    for (const auto& n : names) {
        block += n;
        block += '\0';
    }
    block += '\0';
    return platsvc::CopyOut(block.data(), block.size(), pValue, pValueSize);
}

// The conversion type of an INI type other than text.
std::optional<u32> ConversionType(u32 iniType) {
    switch (iniType) {
    case SM_INI_TYPE_BOOLN: return SM_VT_BOOLN;
    case SM_INI_TYPE_U32: return SM_VT_U32;
    case SM_INI_TYPE_S32: return SM_VT_S32;
    default: return std::nullopt;
    }
}

s32 ValueText(u32 iniType, const void* pValue, u32 valueSize, std::string& out) {
    if (iniType == SM_INI_TYPE_ASTRING) {
        out.assign(static_cast<const char*>(pValue), strnlen(static_cast<const char*>(pValue), valueSize));
        return SafeText(out) ? SM_STATUS_SUCCESS : SM_STATUS_BAD_PARAMETER;
    }
    const auto type = ConversionType(iniType);
    if (!type) return SM_STATUS_BAD_PARAMETER;
    char buf[32];
    u32 size = sizeof buf;
    if (SMXLTTypeValueToUTF8(pValue, valueSize, buf, &size, *type) != SM_STATUS_SUCCESS) return SM_STATUS_BAD_PARAMETER;
    out = buf;
    return SM_STATUS_SUCCESS;
}

s32 TextOut(u32 iniType, std::string_view text, void* pValue, u32* pValueSize) {
    if (iniType == SM_INI_TYPE_ASTRING) return platsvc::CopyOutText(text, static_cast<astring*>(pValue), pValueSize);
    const auto type = ConversionType(iniType);
    if (!type) return SM_STATUS_BAD_PARAMETER;
    if (*type == SM_VT_BOOLN) {
        if (EqualNoCase(text, "yes")) text = "TRUE";
        else if (EqualNoCase(text, "no")) text = "FALSE";
        return platsvc::TextToValue(text, pValue, pValueSize, SM_VT_BOOLN);
    }
    return platsvc::TextToValue(text, pValue, pValueSize, *type | SM_VT_MOD_ANYBASE);
}

}  // namespace

extern "C" {

s32 SMReadINIPathFileValue(const astring* pSection, const astring* pKey, u32 iniType,
                           void* pValue, u32* pValueSize, const void* pDefault, u32 defaultSize,
                           const astring* pPathFileName, booln lockFile) {
    if (pPathFileName == nullptr || *pPathFileName == '\0' || pValueSize == nullptr)
        return SM_STATUS_BAD_PARAMETER;
    if (pSection == nullptr && pKey != nullptr) return SM_STATUS_BAD_PARAMETER;
    const std::string path(pPathFileName);
    if (pSection != nullptr && pKey != nullptr && EqualNoCase(pSection, SM_INI_SECTION_VANCONF) &&
        EqualNoCase(pKey, SM_INI_KEY_PREPFILEACCESS)) {
        const s32 st = platsvc::PrepareFileAccess(path);
        if (st == SM_STATUS_SUCCESS && pDefault != nullptr && pValue != nullptr && defaultSize <= *pValueSize) {
            std::memcpy(pValue, pDefault, defaultSize);
            *pValueSize = defaultSize;
        }
        return st;
    }
    FolderLock lock(path, lockFile != 0, false);
    if (lock.failed()) return SM_STATUS_FILE_LOCK_FAILED;
    std::shared_ptr<const Doc> loaded;
    if (const s32 st = Load(path, loaded); st != SM_STATUS_SUCCESS) return st;
    const Doc& doc = *loaded;

    if (pSection == nullptr) {
        std::vector<std::string> names;
        for (const Line& l : doc.lines) {
            if (l.kind != Line::Section) continue;
            bool seen = false;
            for (const auto& n : names) seen = seen || EqualNoCase(n, l.name);
            if (!seen) names.push_back(l.name);
        }
        if (names.empty()) return SM_STATUS_INI_SECTION_NOT_FOUND;
        return NamesOut(names, pValue, pValueSize);
    }
    const auto sec = doc.FindSection(pSection);
    if (pKey == nullptr) {
        if (!sec) return SM_STATUS_INI_SECTION_NOT_FOUND;
        std::vector<std::string> names;
        for (size_t i = sec->first + 1; i < sec->second; ++i)
            if (doc.lines[i].kind == Line::Key) names.push_back(doc.lines[i].name);
        if (names.empty()) return SM_STATUS_INI_SECTION_EMPTY;
        return NamesOut(names, pValue, pValueSize);
    }
    const auto key = sec ? doc.FindKey(*sec, pKey) : std::nullopt;
    if (!key) {
        if (pDefault != nullptr && pValue != nullptr && defaultSize <= *pValueSize) {
            std::memcpy(pValue, pDefault, defaultSize);
            *pValueSize = defaultSize;
        }
        return SM_STATUS_NOT_FOUND;
    }
    return TextOut(iniType, doc.lines[*key].value, pValue, pValueSize);
}

s32 SMWriteINIPathFileValue(const astring* pSection, const astring* pKey, u32 iniType,
                            const void* pValue, u32 valueSize, const astring* pPathFileName,
                            booln lockFile) {
    if (pPathFileName == nullptr || *pPathFileName == '\0' || pSection == nullptr ||
        !ValidSectionName(pSection) || (pKey != nullptr && !ValidKeyName(pKey)))
        return SM_STATUS_BAD_PARAMETER;
    std::string text;
    if (pKey != nullptr && pValue != nullptr) {
        if (const s32 st = ValueText(iniType, pValue, valueSize, text); st != SM_STATUS_SUCCESS) return st;
    }
    const std::string path(pPathFileName);
    FolderLock lock(path, lockFile != 0, true);
    if (lock.failed()) return SM_STATUS_FILE_LOCK_FAILED;
    std::shared_ptr<const Doc> read;
    const s32 loaded = Load(path, read);
    Doc doc = read ? *read : Doc{};
    const bool deleting = pKey == nullptr || pValue == nullptr;
    if (loaded != SM_STATUS_SUCCESS && (deleting || loaded != SM_STATUS_INI_FILE_NOT_FOUND)) return loaded;

    auto sec = doc.FindSection(pSection);
    if (pKey == nullptr) {
        if (!sec) return SM_STATUS_INI_NOTHING_TO_DELETE;
        // Every header of that name goes, with its lines (not the comments
        // of the section after it).
        while (sec) {
            doc.Erase(sec->first, doc.OwnEnd(*sec));
            sec = doc.FindSection(pSection);
        }
        return Save(path, doc);
    }
    const auto key = sec ? doc.FindKey(*sec, pKey) : std::nullopt;
    if (pValue == nullptr) {
        if (!key) return SM_STATUS_INI_NOTHING_TO_DELETE;
        doc.Erase(*key, *key + 1);
        return Save(path, doc);
    }
    if (key) {
        doc.lines[*key] = Classify(doc.lines[*key].name + "=" + text, doc.lines[*key].eol);
    } else if (sec) {
        size_t at = sec->first + 1;
        for (size_t i = sec->first + 1; i < sec->second; ++i)
            if (doc.lines[i].kind == Line::Key) at = i + 1;
        doc.Insert(at, std::string(pKey) + "=" + text);
    } else {
        if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty()) doc.Insert(doc.lines.size(), "");
        doc.Insert(doc.lines.size(), "[" + std::string(pSection) + "]");
        doc.Insert(doc.lines.size(), std::string(pKey) + "=" + text);
    }
    return Save(path, doc);
}

astring* SMReadINISectionKeyUTF8Value(const astring* pSection, const astring* pKey, const astring* pDefault,
                                      const astring* pPathFileName, booln lockFile) {
    if (pSection == nullptr || pKey == nullptr || pPathFileName == nullptr) return nullptr;
    std::string value;
    s32 st = SM_STATUS_SUCCESS;
    if (*pPathFileName == '\0' ||
        (EqualNoCase(pSection, SM_INI_SECTION_VANCONF) && EqualNoCase(pKey, SM_INI_KEY_PREPFILEACCESS))) {
        // What the value read answers for these (no value to copy).
        u32 size = 0;
        st = SMReadINIPathFileValue(pSection, pKey, SM_INI_TYPE_ASTRING, nullptr, &size, nullptr, 0, pPathFileName,
                                    lockFile);
    } else {
        // One read of the file, where a size query and a read would read it twice.
        const std::string path(pPathFileName);
        FolderLock lock(path, lockFile != 0, false);
        std::shared_ptr<const Doc> doc;
        st = lock.failed() ? SM_STATUS_FILE_LOCK_FAILED : Load(path, doc);
        if (st == SM_STATUS_SUCCESS) {
            const auto sec = doc->FindSection(pSection);
            const auto key = sec ? doc->FindKey(*sec, pKey) : std::nullopt;
            if (key) value = doc->lines[*key].value.c_str();  // up to a NUL, as the value's text reads
            else st = SM_STATUS_NOT_FOUND;
        }
    }
    if (st != SM_STATUS_SUCCESS) {
        if (pDefault == nullptr) return nullptr;
        value = pDefault;
    }
    auto* copy = static_cast<astring*>(SMAllocMem(value.size() + 1));
    if (copy != nullptr) std::memcpy(copy, value.c_str(), value.size() + 1);
    return copy;
}

// Drops the kept parses. A fuzz target calls it after each input, so that
// every input frees what it allocated and the fuzzer's leak check stays
// meaningful (and cheap).
__attribute__((visibility("default"))) void SMINIParseCacheClear(void) {
    const std::lock_guard<std::mutex> hold(gParseCacheMutex);
    gParseCache.clear();
}

}  // extern "C"
