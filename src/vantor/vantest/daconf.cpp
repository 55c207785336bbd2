// daconftest: runs data-accessor test cases described in INI files
// against the Vantor's own data accessor "vanda".
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "daconf.hpp"

namespace daconf {

namespace {

// Loads test cases from INI files, sends their words to a data accessor plug-in and checks the XML
// it answers with. CMDDAConfTest opens the master file and calls Run, which loads the plug-in,
// reads the system ID, loads the master and system files, applies the lists and then lists or runs
// the selected tests. Loading fills a DAConfig; the run keeps its counters and handles in a
// DAConfContext. Templates are checked while loading, because ExpandTemplate later gives their
// conversions to snprintf. XML is searched as text by closing tags, with no tree built.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The name is appended even when it is absolute; FindFile tries the bare name first for that
// reason.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// Two spellings of one file give the same string, which is how cfg.loaded recognises a file it has
// seen. A path that cannot be resolved comes back as given.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

// A null section asks for the names of the sections themselves. An empty list can mean failure or
// no names, so a caller that needs to tell them apart must look at *pStatus.
std::vector<std::string> NameList(const std::string& path, const char* section, s32* pStatus) {
    std::string names;
    *pStatus = VNCmdReadININameList(path.c_str(), section, names);
    std::vector<std::string> list;
    if (*pStatus == SM_STATUS_SUCCESS) vncmdutil::ForEachName(names, [&list](const char* n) { list.emplace_back(n); });
    return list;
}

// One conversion of a template: its length from the '%', or 0.
size_t SpecLength(std::string_view t, size_t at, TemplateKind kind) {
    // For "%5.2s" at position 0 the scan passes '5', '.' and '2', finds 's' at index 4 and returns
    // 5. Up to five flags are taken.
    size_t i = at + 1;
    const char* flags = kind == TemplateKind::kText ? "-" : "-+ #0";
    while (i < t.size() && std::strchr(flags, t[i]) != nullptr && i - at <= 5) ++i;
    // The scan takes up to three digits, so a third one is enough to refuse the conversion. Width
    // and precision therefore stay at 99 or below.
    size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 3) ++i, ++digits;
    if (digits > 2) return 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 3) ++i, ++digits;
        if (digits > 2) return 0;
    }
    if (i >= t.size()) return 0;
    // A '*' or a length modifier such as 'l' fails here as an unknown conversion, so a template
    // cannot ask for an argument that is not passed or that has another size. The plain kind has
    // no conversions at all and accepts only "%%".
    const char* conversions = kind == TemplateKind::kText ? "s" : kind == TemplateKind::kInteger ? "diouxX" : "";
    if (*conversions == '\0' || std::strchr(conversions, t[i]) == nullptr || t[i] == '\0') return 0;
    return i + 1 - at;
}

}  // namespace

// Replaces ${name} with the global of that name, compared without case, or else with the
// environment variable. The first reference that has no value ends the work, and the text from
// there on stays as it is. The input is cut to kMaxTextLen, and a replacement that would pass that
// length is not made.
std::string SubstStrReplace(const DAConfig& cfg, std::string_view text) {
    std::string out(text.substr(0, text.size() > kMaxTextLen ? kMaxTextLen : text.size()));
    size_t pos = 0;
    // A global that refers to itself, such as A with the value "${A}", would be replaced without
    // end; the count stops it.
    for (u32 count = 0; count < kMaxSubstitutions; ++count) {
        const size_t at = out.find("${", pos);
        if (at == std::string::npos) break;
        const size_t close = out.find('}', at + 2);
        if (close == std::string::npos) break;
        const std::string name = out.substr(at + 2, close - at - 2);
        std::optional<std::string> value;
        for (const auto& [n, v] : cfg.globals)
            if (EqualNoCase(n, name)) {
                value = v;
                break;
            }
        if (!value && !name.empty()) {
            if (astring* env = SMEnvDup(name.c_str())) {
                value = env;
                SMFreeGeneric(env);
            }
        }
        if (!value) break;
        const size_t refLen = close + 1 - at;
        // The reference is part of out, so the subtraction cannot go below zero.
        if (out.size() - refLen + value->size() > kMaxTextLen) break;
        out.replace(at, refLen, *value);
        pos = at;  // the replacement is scanned again
    }
    return out;
}

// At most one conversion is allowed, because ExpandTemplate has a single value to give. "id=%d%%"
// is valid, since "%%" does not count; "%d %d" is not, since its second conversion raises the
// count to 2.
bool ValidTemplate(std::string_view t, TemplateKind kind) {
    u32 conversions = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') continue;
        if (i + 1 < t.size() && t[i + 1] == '%') {
            ++i;
            continue;
        }
        const size_t len = SpecLength(t, i, kind);
        if (len == 0 || ++conversions > 1) return false;
        // Moves to the last character of the conversion; the loop's ++i steps past it.
        i += len - 1;
    }
    return true;
}

// Finds conversions with the same SpecLength that ValidTemplate uses, so the two agree on what is
// formatted. For the integer kind, "attr=%04x" with value 255 becomes "attr=00ff". The value is
// used by the integer kind and text by the text kind; a null text prints as "NULL".
std::string ExpandTemplate(std::string_view t, TemplateKind kind, long value, const char* text) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        if (i + 1 < t.size() && t[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const size_t len = SpecLength(t, i, kind);
        if (len == 0) return out;  // not valid: never formatted
        const std::string spec(t.substr(i, len));
        char buf[128];
        int n = 0;
        // The argument must have the type its conversion expects: int for 'd' and 'i', unsigned
        // for 'o', 'u', 'x' and 'X'. Passing the long itself would be undefined behaviour.
        const char conv = spec.back();
        if (kind == TemplateKind::kText)
            n = std::snprintf(buf, sizeof buf, spec.c_str(), text != nullptr ? text : "NULL");
        else if (conv == 'd' || conv == 'i')
            n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<int>(value));
        else
            n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned>(value));
        // snprintf returns the length it needed, so 128 or more means that buf holds a shortened
        // copy and the text itself has to be used.
        if (kind == TemplateKind::kText && text != nullptr && n >= 0 && static_cast<size_t>(n) >= sizeof buf) {
            // A long text goes whole: width and precision are at most two digits.
            const size_t dot = spec.find('.');
            std::string s = text;
            if (dot != std::string::npos) s = s.substr(0, std::strtoul(spec.c_str() + dot + 1, nullptr, 10));
            out += s;
        } else if (n > 0) {
            out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
        }
        i += len - 1;
    }
    return out;
}

// No value means that the text could not be parsed, while an empty vector means that it held no
// words. The loop starts at 1 to leave out the entry for the command name, given here as "". The
// words are copied, so argv can be freed at once.
std::optional<std::vector<std::string>> SplitWords(const std::string& text) {
    s32 argc = 0;
    astring** argv = nullptr;
    if (CmdScriptParseLine("", text.c_str(), &argc, &argv) != SM_STATUS_SUCCESS) return std::nullopt;
    std::vector<std::string> words;
    for (s32 i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    SMFreeMem(argv);
    return words;
}

// A name that exists as given, seen from the working directory if it is relative, wins over the
// same name under the configuration path.
std::optional<std::string> FindFile(const DAConfig& cfg, const std::string& name) {
    if (Exists(name)) return name;
    const std::string joined = Join(cfg.configPath, name);
    if (Exists(joined)) return joined;
    return std::nullopt;
}

// ---- loading ----

namespace {

// Returns its status so that a caller can report and leave in one statement; any value other than
// 0 ends the loading.
s32 SectionError(VNCmdControl* pCtl, const char* what, const std::string& section, const std::string& text) {
    VNCmdErrf(pCtl, "Error section: %s, %s: %s\n", section.c_str(), what, text.c_str());
    return kBadSection;
}

// Holds the key names of one section, read once by the constructor; each Get reads the value from
// the file again, so the path must stay readable for the life of the object. In a section without
// names, Get finds nothing.
class SectionKeys {
public:
    SectionKeys(const std::string& path, const std::string& section) : path_(path), section_(section) {
        s32 st = 0;
        names_ = NameList(path, section.c_str(), &st);
    }
    std::optional<std::string> Get(const char* key) const {
        for (const std::string& n : names_) {
            // Keys match without case, but the value is asked for under the spelling found in the
            // file. The first matching name decides.
            if (!EqualNoCase(n, key)) continue;
            astring* v = SMReadINISectionKeyUTF8Value(section_.c_str(), n.c_str(), nullptr, path_.c_str(), TRUE);
            if (v == nullptr) return std::nullopt;
            std::string value(v);
            SMFreeGeneric(v);
            return value;
        }
        return std::nullopt;
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::string path_;
    std::string section_;
    std::vector<std::string> names_;
};

bool IsTrue(const std::optional<std::string>& v) { return v && EqualNoCase(*v, "true"); }

// A section that was loaded before is changed, not replaced: tc starts as a copy of the stored
// case, and keys that are present overwrite its fields. The result is stored only at the end, so a
// section that fails leaves the stored case untouched.
s32 LoadTestSection(VNCmdControl* pCtl, DAConfig& cfg, const std::string& path, const std::string& section) {
    const SectionKeys keys(path, section);
    auto existing = cfg.tests.end();
    // Compared without case, so [Test1] in one file and [TEST1] in another describe the same test.
    for (auto it = cfg.tests.begin(); it != cfg.tests.end(); ++it)
        if (EqualNoCase(it->first, section)) existing = it;
    const bool first = existing == cfg.tests.end();
    DAConfTestCase tc = first ? DAConfTestCase{} : existing->second;

    // Reads the key in either case, but only the first section of a test must have it with a text;
    // a later one may leave it out and keep the earlier value.
    auto required = [&](const char* key, std::optional<std::string>* pValue) -> s32 {
        *pValue = keys.Get(key);
        if (!first) return 0;
        if (!*pValue) return SectionError(pCtl, "required key not present", section, key);
        if ((*pValue)->empty()) return SectionError(pCtl, "required key is empty", section, key);
        return 0;
    };
    std::optional<std::string> type, desc, nvpcmd;
    if (s32 st = required("type", &type); st != 0) return st;
    if (s32 st = required("desc", &desc); st != 0) return st;
    if (s32 st = required("nvpcmd", &nvpcmd); st != 0) return st;
    // Type, name and description are fixed by the first section. A later one may carry type and
    // desc, but they have no effect.
    if (first) {
        if (EqualNoCase(*type, "get")) tc.type = kTypeGet;
        else if (EqualNoCase(*type, "set")) tc.type = kTypeSet;
        else return SectionError(pCtl, "unknown type", section, *type);
        tc.name = section.substr(0, kNameLen);
        tc.desc = SubstStrReplace(cfg, *desc).substr(0, kDescLen);
    }
    // A missing or empty value keeps the words already stored. Substitution comes before the
    // split, so one global can supply several words.
    auto words = [&](const std::optional<std::string>& v, std::vector<std::string>* pWords) -> s32 {
        if (!v || v->empty()) return 0;
        const std::string text = SubstStrReplace(cfg, *v);
        auto split = SplitWords(text);
        if (!split) return SectionError(pCtl, "invalid format", section, text);
        *pWords = std::move(*split);
        return 0;
    };
    if (s32 st = words(nvpcmd, &tc.request); st != 0) return st;
    std::optional<std::string> verify, setValue;
    // A set test needs a value to send and a request to read it back, so both keys are required
    // for it; a get test may do without them.
    if (tc.type == kTypeSet) {
        if (s32 st = required("nvpcmdverify", &verify); st != 0) return st;
        if (s32 st = required("setvalue", &setValue); st != 0) return st;
    } else {
        verify = keys.Get("nvpcmdverify");
        setValue = keys.Get("setvalue");
    }
    if (s32 st = words(verify, &tc.verify); st != 0) return st;
    if (setValue && !setValue->empty()) tc.setValue = SubstStrReplace(cfg, *setValue);
    if (const auto v = keys.Get("nvpresult")) tc.result = SubstStrReplace(cfg, *v);
    if (const auto v = keys.Get("resultdesc")) tc.resultDesc = SubstStrReplace(cfg, *v);
    // The whole text must be a number that fits 16 bits: "3x" is refused because parsing stops
    // before its end, and "70000" because it is out of range.
    if (const auto v = keys.Get("resultinstance")) {
        u16 n = 0;
        const auto r = std::from_chars(v->data(), v->data() + v->size(), n, 10);
        if (v->empty() || r.ec != std::errc() || r.ptr != v->data() + v->size())
            return SectionError(pCtl, "invalid format", section, *v);
        tc.resultInstance = n;
    }
    // For these four switches a value other than "true" sets 0, so a later file can turn off what
    // an earlier one turned on; a missing key changes nothing.
    if (const auto v = keys.Get("resultcmpignorecase")) tc.ignoreCase = IsTrue(v) ? 1 : 0;
    if (const auto v = keys.Get("failok")) tc.failOK = IsTrue(v) ? 1 : 0;
    if (const auto v = keys.Get("disable")) tc.disabled = IsTrue(v) ? 1 : 0;
    if (const auto v = keys.Get("resultgtok")) tc.greaterOK = IsTrue(v) ? 1 : 0;

    // Every request must fit the request words, and every template take
    // only the one value it is given.
    const size_t extra = tc.type == kTypeSet ? 1 : 0;
    if (kIdentityWords + tc.request.size() + extra > kRequestWords)
        return SectionError(pCtl, "invalid format", section, nvpcmd ? *nvpcmd : std::string("nvpcmd"));
    if (kIdentityWords + tc.verify.size() > kRequestWords)
        return SectionError(pCtl, "invalid format", section, verify ? *verify : std::string("nvpcmdverify"));
    if (tc.type == kTypeSet && !ValidTemplate(tc.setValue, TemplateKind::kInteger))
        return SectionError(pCtl, "invalid format", section, tc.setValue);
    if (tc.resultDesc && !ValidTemplate(*tc.resultDesc, TemplateKind::kText))
        return SectionError(pCtl, "invalid format", section, *tc.resultDesc);
    // A result with '=' is a template for name=value words and is checked as one. For a get test
    // it has no value to insert, so only "%%" is allowed; a result without '=' is a tag name and
    // is never formatted.
    if (tc.result.find('=') != std::string::npos &&
        !ValidTemplate(tc.result, tc.type == kTypeSet ? TemplateKind::kInteger : TemplateKind::kPlain))
        return SectionError(pCtl, "invalid format", section, tc.result);

    if (first) cfg.tests.emplace(section, std::move(tc));
    else existing->second = std::move(tc);
    return 0;
}

}  // namespace

// A non-empty readFrom is the path to read through, for a file the caller has already opened; path
// then serves only for messages and for the set of loaded files. Files add to the same cfg, so the
// order of calls decides which one overrides the other.
s32 LoadConfigFile(VNCmdControl* pCtl, DAConfig& cfg, const std::string& path, bool master,
                   std::vector<std::string>* pIncludes, const std::string& readFrom) {
    // Opened once: every read below goes through this descriptor's name.
    vncmdfile::UserFile file;
    if (readFrom.empty()) {
        file = vncmdfile::Open(path.c_str(), vncmdfile::Use::Read);
        if (!file.Opened()) {
            VNCmdErrf(pCtl, "Error parsing config file: %s\ninvalid format: %s\n", path.c_str(),
                      file.Reason().c_str());
            return kNoSections;
        }
    }
    // When it comes from ProcPath, this name depends on the open descriptor, so file must stay
    // alive until the last read below.
    const std::string src = readFrom.empty() ? file.ProcPath() : readFrom;
    s32 st = 0;
    const std::vector<std::string> sections = NameList(src, nullptr, &st);
    if (st != SM_STATUS_SUCCESS || sections.empty()) {
        VNCmdErrf(pCtl, "Error parsing config file: %s\ninvalid format: %s\n", path.c_str(),
                  st == SM_STATUS_INI_SECTION_NOT_FOUND || st == SM_STATUS_SUCCESS ? "no sections" : "unreadable");
        return kNoSections;
    }
    // Stored under the real path of path, not src, because LoadSystemFiles looks files up that
    // way.
    cfg.loaded.insert(RealPath(path));
    // Globals first: every other section may refer to them.
    for (const std::string& sec : sections) {
        if (!EqualNoCase(sec, "GLOBALS")) continue;
        const SectionKeys keys(src, sec);
        for (const std::string& k : keys.names()) {
            // A global that is already set keeps its value, so the master file, which Run loads
            // first, wins over the system files.
            bool known = false;
            for (const auto& g : cfg.globals) known = known || EqualNoCase(g.first, k);
            if (known) continue;
            if (const auto v = keys.Get(k.c_str())) cfg.globals.emplace_back(k, *v);
        }
    }
    for (const std::string& sec : sections) {
        if (EqualNoCase(sec, "GLOBALS")) continue;
        const bool systemMap = EqualNoCase(sec, "SYSTEMMAP");
        const bool include = EqualNoCase(sec, "INCLUDE");
        const bool exclusions = EqualNoCase(sec, "EXCLUSIONLIST");
        const bool failOKs = EqualNoCase(sec, "FAILOKLIST");
        if (systemMap || include || exclusions || failOKs) {
            // SYSTEMMAP is read in the master file only, and the other three lists in the other
            // files only; elsewhere they are passed over without a message.
            if (systemMap != master) continue;
            const SectionKeys keys(src, sec);
            // The key carries the name and the value the setting. An include is therefore a file
            // name as key, taken only when its value is "true".
            for (const std::string& k : keys.names()) {
                const auto v = keys.Get(k.c_str());
                if (!v) continue;
                if (systemMap) cfg.systemMap.emplace_back(k, *v);
                else if (exclusions) cfg.exclusions.emplace_back(k, *v);
                else if (failOKs) cfg.failOKs.emplace_back(k, *v);
                else if (EqualNoCase(*v, "true") && pIncludes != nullptr) pIncludes->push_back(SubstStrReplace(cfg, k));
            }
            continue;
        }
        if (const s32 rc = LoadTestSection(pCtl, cfg, src, sec); rc != 0) return rc;
    }
    return 0;
}

// Works through a queue: the system file first, then its includes, then theirs. Since later
// sections change earlier ones, an include can override the file that names it. An include that
// cannot be found is reported and skipped, while a file that fails to load ends the whole load.
s32 LoadSystemFiles(VNCmdControl* pCtl, DAConfig& cfg, const std::string& systemFile) {
    std::deque<std::string> queue{systemFile};
    u32 files = 0;
    while (!queue.empty() && files < kMaxFiles) {
        const std::string file = queue.front();
        queue.pop_front();
        // Each file loads once: includes that name each other end here.
        if (cfg.loaded.count(RealPath(file)) != 0) continue;
        // Only files that are really loaded count towards kMaxFiles; repeated names do not use it
        // up.
        ++files;
        std::vector<std::string> includes;
        if (const s32 st = LoadConfigFile(pCtl, cfg, file, false, &includes); st != 0) return st;
        for (const std::string& inc : includes) {
            const auto found = FindFile(cfg, inc);
            if (!found) {
                VNCmdErrf(pCtl, "Failed to access file: %s\n", inc.c_str());
                continue;
            }
            queue.push_back(*found);
        }
    }
    return 0;
}

void ApplyLists(DAConfig& cfg) {
    // A value starting with '0' clears the mark; any other sets it.
    auto on = [](const std::string& value) { return value.empty() || value[0] != '0'; };
    // Runs after all files are loaded, so an entry can name a test from any of them. Entries are
    // applied in order, and the last one for a test decides.
    for (const auto& entry : cfg.exclusions)
        for (auto& test : cfg.tests)
            if (EqualNoCase(test.first, entry.first)) test.second.disabled = on(entry.second) ? 1 : 0;
    // This loop must come after the exclusions, since an entry here also enables its test: a test
    // named in both lists runs.
    for (const auto& entry : cfg.failOKs)
        for (auto& test : cfg.tests)
            if (EqualNoCase(test.first, entry.first)) {
                test.second.failOK = on(entry.second) ? 1 : 0;
                test.second.disabled = 0;
            }
}

// ---- XML ----

std::optional<u32> ParseNumber(std::string_view text) {
    // Decimal is tried first and hexadecimal second: "10" gives 10, "1F" gives 31 and "0x10" gives
    // 16. The number must fill the whole text, so trailing blanks or units give no value.
    u32 v = 0;
    const char* end = text.data() + text.size();
    if (!text.empty()) {
        const auto r = std::from_chars(text.data(), end, v, 10);
        if (r.ec == std::errc() && r.ptr == end) return v;
    }
    std::string_view hex = text;
    // std::from_chars does not accept the prefix in base 16, so it is removed first. A bare "0x"
    // keeps it and fails at the 'x'.
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    if (hex.empty()) return std::nullopt;
    const auto r = std::from_chars(hex.data(), end, v, 16);
    if (r.ec == std::errc() && r.ptr == end) return v;
    return std::nullopt;
}

namespace {

// The text of the element whose closing tag starts at `at`.
std::optional<std::string> TextBefore(std::string_view xml, size_t at) {
    if (at == 0) return std::nullopt;
    // The text starts after the nearest '>' before the closing tag: in "<a>12</a>" the tag starts
    // at 5 and the '>' is at 2, which gives "12". For an element with children this is what
    // follows the last child, often nothing.
    const size_t gt = xml.rfind('>', at - 1);
    if (gt == std::string_view::npos) return std::nullopt;
    return std::string(xml.substr(gt + 1, at - gt - 1));
}

// Visits the closing tags of name in document order, beginning at from, until match accepts a
// text. *pLast is overwritten with each text visited, so after a miss it holds the last value
// seen, which CheckAnswer shows to the user. *pAfter is set only on a match and points behind the
// closing tag, ready to be the next from.
template <typename Match>
bool FindElement(std::string_view xml, size_t from, std::string_view name, size_t* pAfter, std::string* pLast,
                 Match match) {
    if (name.empty()) return false;
    // The tag is searched with its '>', so "ID" does not match "</IDExt>"; case counts.
    const std::string closing = "</" + std::string(name) + ">";
    for (size_t at = xml.find(closing, from); at != std::string_view::npos; at = xml.find(closing, at + closing.size())) {
        const auto text = TextBefore(xml, at);
        if (!text) continue;
        if (pLast != nullptr) *pLast = *text;
        if (match(*text)) {
            if (pAfter != nullptr) *pAfter = at + closing.size();
            return true;
        }
    }
    return false;
}

}  // namespace

// Instances count from 0, and a negative one asks for the last element. In "<a>5</a><a>7</a>"
// instance 0 gives "5", while 1 and -1 give "7"; instance 2 gives no value.
std::optional<std::string> XMLGetStrValue(std::string_view xml, std::string_view name, int instance) {
    if (name.empty()) return std::nullopt;
    const std::string closing = "</" + std::string(name) + ">";
    std::optional<std::string> last;
    int n = 0;
    for (size_t at = xml.find(closing); at != std::string_view::npos; at = xml.find(closing, at + closing.size())) {
        const auto text = TextBefore(xml, at);
        if (!text) continue;
        if (instance >= 0 && n++ == instance) return text;
        last = text;
    }
    return instance < 0 ? last : std::nullopt;
}

bool XMLExistStrValue(std::string_view xml, size_t from, std::string_view name, std::string_view value,
                      bool ignoreCase, size_t* pAfter, std::string* pLast) {
    return FindElement(xml, from, name, pAfter, pLast, [&](const std::string& text) {
        return ignoreCase ? EqualNoCase(text, value) : text == value;
    });
}

// Compares numbers, not spelling, so an element "0x1F" matches 31. With greaterOK a larger value
// is accepted too; a text that is no number never matches.
bool XMLExistNumValue(std::string_view xml, size_t from, std::string_view name, u32 number, bool greaterOK,
                      size_t* pAfter, std::string* pLast) {
    return FindElement(xml, from, name, pAfter, pLast, [&](const std::string& text) {
        const auto n = ParseNumber(text);
        return n && (*n == number || (greaterOK && *n > number));
    });
}

}  // namespace daconf

// ---- the run ----

namespace {

using namespace daconf;

constexpr char kXmlHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr u32 kLabelWidth = 25;
constexpr u32 kListWidth = 36;
// Given to FTestEndOutf in place of the real status when a failed test has failOK set.
constexpr s32 kWarn = 302;

char kUserInfo[] = "luausrinfo=vanitestuser";
char kUserMask[] = "luausrmask=7";

// State shared by the functions of one run. CMDDAConfTest sets pCtl, ftd and the configuration
// path, Run sets the switches, filters and imports, and RunTests keeps the counters. The imports
// outlive Run and are released by CMDDAConfTest.
struct DAConfContext {
    VNCmdControl* pCtl = nullptr;
    FILE* pXmlOut = nullptr;
    DAConfig cfg;
    FTestData ftd{};
    DAPluginImports imports{};
    u16 systemID = 0;
    u16 verbose = 0;
    u16 failOnly = 0;
    u16 titleID = 0;
    u16 typeFilter = 0;
    std::vector<std::string> nameFilter;
    bool hasNameFilter = false;
    u32 numTests = 0;
    u32 numWarnings = 0;
    u32 numFailures = 0;
    s32 abortStatus = 0;
};

// One answer of the plug-in, freed with its own function.
class Answer {
public:
    // The plug-in gets writable copies of the words, with the two identity words in front. argv
    // points into all, so all must be complete before the first pointer is taken. The closing null
    // pointer is not part of the count.
    Answer(DAPluginImports& imp, const std::vector<std::string>& words) : imp_(imp) {
        std::vector<std::string> all{kUserInfo, kUserMask};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<astring*> argv;
        for (std::string& w : all) argv.push_back(w.data());
        argv.push_back(nullptr);
        text_ = imp_.fpSendCmd(static_cast<s32>(all.size()), argv.data());
    }
    ~Answer() {
        if (text_ != nullptr) imp_.fpFreeData(text_);
    }
    // A copy would free the same answer twice.
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    const astring* text() const { return text_; }

private:
    DAPluginImports& imp_;
    astring* text_ = nullptr;
};

bool Verbose(const DAConfContext& c) { return c.verbose != 0; }

// The request words and the answer with verbose; the step column restarts.
// A set request shows its value word and its answer on a line of its own.
void ShowExchange(DAConfContext& c, const std::vector<std::string>& words, const char* valueWord, const char* xml) {
    if (!Verbose(c)) return;
    std::string line = "\nCMD:";
    for (const std::string& w : words) line += " " + w;
    if (valueWord != nullptr) line += vantest::Format(" %s\n", valueWord);
    VNCmdOutf(c.pCtl, "%s", line.c_str());
    const char* answer = xml != nullptr ? xml : "";
    // The answer goes to the XML file when one is open and to the normal output otherwise; the
    // request line is printed in both cases.
    if (c.pXmlOut != nullptr) {
        if (valueWord == nullptr) VNCmdOutf(c.pCtl, "\n\n");
        std::fprintf(c.pXmlOut, valueWord != nullptr ? "%s\n" : "%s", answer);
    } else {
        VNCmdOutf(c.pCtl, valueWord != nullptr ? "%s\n" : "\n%s\n", answer);
    }
    c.ftd.column = 0;
}

// Without a resultdesc the value is shown as it is; a null pText shows "NULL".
void ResultLine(DAConfContext& c, const DAConfTestCase& tc, const std::string* pText) {
    if (c.failOnly) return;
    const std::string tmpl = tc.resultDesc ? *tc.resultDesc : std::string("%s");
    const std::string line = ExpandTemplate(tmpl, TemplateKind::kText, 0, pText != nullptr ? pText->c_str() : nullptr);
    // The expanded line is passed as an argument and not as the format, because text from the
    // answer may hold a '%'.
    FTestOutf(&c.ftd, "%s", line.c_str());
}

void StepText(DAConfContext& c, const std::string& text) {
    if (!c.failOnly) FTestOutf(&c.ftd, "%s", text.c_str());
}

// Get steps 3 and 4 over an answer: the expectation, formatted with v for
// a set test.
s32 CheckAnswer(DAConfContext& c, const DAConfTestCase& tc, const std::string& xml, long v) {
    // A test without a result expects nothing more of the answer than what the caller has already
    // checked.
    if (tc.result.empty()) return 0;
    // With '=' the result is a list of name=value words that must all be found; without it, the
    // name of a tag that must exist.
    if (tc.result.find('=') != std::string::npos) {
        const TemplateKind kind = tc.type == kTypeSet ? TemplateKind::kInteger : TemplateKind::kPlain;
        const std::string expected = ExpandTemplate(tc.result, kind, v, nullptr);
        const auto words = SplitWords(expected);
        if (!words) {
            VNCmdErrf(c.pCtl, "Error parsing nvp string: %s\n", expected.c_str());
            return VNCMD_STATUS_FAILURE;
        }
        // Each word is searched behind the match of the one before, so the pairs must appear in
        // the answer in the order given: "a=1 b=2" matches "<a>1</a><b>2</b>" but not the same two
        // elements the other way round.
        size_t pos = 0;
        std::string last;
        bool haveLast = false, all = true;
        for (const std::string& w : *words) {
            const size_t eq = w.find('=');
            // A word without '=' cannot be checked, so it fails the whole expectation.
            if (eq == std::string::npos) {
                all = false;
                break;
            }
            const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
            size_t after = 0;
            std::string seen;
            bool found = XMLExistStrValue(xml, pos, name, value, tc.ignoreCase != 0, &after, &seen);
            // The text is compared first. The numeric search that follows starts at the same
            // position and lets "16" match "0x10", or a larger value when greaterOK is set.
            if (!found) {
                const auto n = ParseNumber(value);
                found = n && XMLExistNumValue(xml, pos, name, *n, tc.greaterOK != 0, &after, &seen);
            }
            // Remembers what the answer held for the message. A matched element can be empty,
            // which is why found is tested as well.
            if (!seen.empty() || found) {
                last = seen;
                haveLast = true;
            }
            if (!found) {
                all = false;
                break;
            }
            pos = after;
        }
        if (all) {
            ResultLine(c, tc, haveLast ? &last : nullptr);
            return 0;
        }
        StepText(c, vantest::Format("found: %s, expected: %s", haveLast ? last.c_str() : "NULL", expected.c_str()));
        return VNCMD_STATUS_FAILURE;
    }
    // resultInstance picks the element when the tag occurs more than once; its value is shown but
    // not compared.
    const auto text = XMLGetStrValue(xml, tc.result, tc.resultInstance);
    if (text) {
        ResultLine(c, tc, &*text);
        return 0;
    }
    StepText(c, vantest::Format("failed to validate XML with %s", tc.result.c_str()));
    return VNCMD_STATUS_FAILURE;
}

s32 GetTest(DAConfContext& c, const DAConfTestCase& tc) {
    const Answer answer(c.imports, tc.request);
    if (answer.text() == nullptr) {
        StepText(c, "NULL == XML");
        return VNCMD_STATUS_FAILURE;
    }
    const std::string xml = answer.text();
    s32 st = 0;
    // The number of objects decides before the expectation is looked at: without ObjCount, or with
    // "0", the test fails whatever result says.
    const auto count = XMLGetStrValue(xml, "ObjCount", 0);
    if (!count) {
        StepText(c, "XML incomplete");
        st = VNCMD_STATUS_FAILURE;
    } else if (*count == "0") {
        st = VNCMD_STATUS_FAILURE;
    } else {
        st = CheckAnswer(c, tc, xml, 0);
    }
    // Comes after the checks so that a failing answer is shown too.
    ShowExchange(c, tc.request, nullptr, answer.text());
    return st;
}

s32 SetTest(DAConfContext& c, const DAConfTestCase& tc) {
    // The generator is seeded once per run, so that set tests within one
    // second still send different values.
    const long v = std::rand() & 0xFFFF;
    // v lies between 0 and 65535 and is used again for the expectation below. With v = 1234 and
    // "attr=%u" as both setvalue and result, "attr=1234" is sent and then looked for in the
    // verifying answer.
    const std::string valueWord = ExpandTemplate(tc.setValue, TemplateKind::kInteger, v, nullptr);
    if (valueWord.size() >= kMaxValueWord) {
        StepText(c, "setvalue too long");
        return VNCMD_STATUS_FAILURE;
    }
    std::vector<std::string> words = tc.request;
    words.push_back(valueWord);
    const Answer set(c.imports, words);
    if (set.text() == nullptr) {
        StepText(c, "NULL == XML");
        return VNCMD_STATUS_FAILURE;
    }
    s32 st = 0;
    // The instance -1 takes the last SMStatus in the answer.
    const auto status = XMLGetStrValue(set.text(), "SMStatus", -1);
    if (!status) {
        StepText(c, "no SMStatus in XML");
        st = VNCMD_STATUS_FAILURE;
    } else if (*status != "0") {
        StepText(c, vantest::Format("failed XML SMStatus %s", status->c_str()));
        st = VNCMD_STATUS_FAILURE;
    } else if (!tc.result.empty()) {
        // Sent only after the set request reported "0" and only when the test has a result.
        // Without one, the status alone decides.
        const Answer check(c.imports, tc.verify);
        if (check.text() == nullptr) {
            StepText(c, "NULL == validatingXML");
            st = VNCMD_STATUS_FAILURE;
        } else {
            st = CheckAnswer(c, tc, check.text(), v);
            ShowExchange(c, tc.verify, nullptr, check.text());
        }
    }
    ShowExchange(c, tc.request, valueWord.c_str(), set.text());
    return st;
}

// A test must pass both filters. The names are compared with the description, not with the section
// name, and case counts.
bool Selected(const DAConfContext& c, const DAConfTestCase& tc) {
    if (c.typeFilter != 0 && c.typeFilter != tc.type) return false;
    // A separate flag, because a filter that was given but holds no names selects nothing, while
    // no filter selects everything.
    if (!c.hasNameFilter) return true;
    for (const std::string& n : c.nameFilter)
        if (n == tc.desc) return true;
    return false;
}

void RunTests(DAConfContext& c) {
    for (auto& [sec, tc] : c.cfg.tests) {
        // Looked at between tests, so a test that has started is finished first. Tests run so far
        // are still counted and summed up by Run.
        if (VNCmdIsModuleExiting()) {
            VNCmdErrf(c.pCtl, "\nAbort: user interrupt\n");
            c.abortStatus = VNCMD_STATUS_FAILURE;
            break;
        }
        if (tc.disabled || !Selected(c, tc)) continue;
        if (!c.failOnly) FTestBeginOutf(&c.ftd, "%s: ", c.titleID ? tc.name.c_str() : tc.desc.c_str());
        s32 st = 0;
        if (tc.type == kTypeGet) st = GetTest(c, tc);
        else if (tc.type == kTypeSet) st = SetTest(c, tc);
        else {
            VNCmdErrf(c.pCtl, "error: unknown test type\n");
            st = VNCMD_STATUS_FAILURE;
        }
        // With failOK a failed test counts as a warning and leaves the exit status of the run
        // alone; otherwise it counts as a failure. With failonly this line is the test's only
        // result output.
        if (st != 0) {
            if (tc.failOK) {
                ++c.numWarnings;
                st = kWarn;
            } else {
                ++c.numFailures;
            }
            if (c.failOnly) VNCmdOutf(c.pCtl, "%s=%s\n", tc.name.c_str(), tc.failOK ? "WARNING" : "FAILURE");
        }
        if (!c.failOnly) FTestEndOutf(&c.ftd, st);
        // Counts tests that were run, not those that are disabled or filtered out.
        ++c.numTests;
    }
}

void ListTests(DAConfContext& c) {
    VNCmdOutf(c.pCtl, "List of available built-in tests:\n\n");
    u32 listed = 0;
    for (const auto& [sec, tc] : c.cfg.tests) {
        // Only the filters apply here, so disabled tests are listed as well; the verbose output
        // shows the mark.
        if (!Selected(c, tc)) continue;
        ++listed;
        VNCmdOutNVLinef(c.pCtl, tc.name.c_str(), kListWidth, "%s\n", tc.desc.c_str());
        if (!Verbose(c)) continue;
        std::string s = "NVPCommand:";
        for (const std::string& w : tc.request) s += " " + w;
        s += "\nNVPCommandVerify:";
        for (const std::string& w : tc.verify) s += " " + w;
        s += vantest::Format("\nResultTagName: %s", tc.result.c_str());
        s += vantest::Format("\nSetValue: %s", tc.setValue.c_str());
        s += vantest::Format("\nResultDesc: %s", tc.resultDesc ? tc.resultDesc->c_str() : "");
        s += vantest::Format("\nResultInstance: %d", tc.resultInstance);
        s += vantest::Format("\nResultCmpIgnoreCase: %s", tc.ignoreCase ? "true" : "false");
        s += vantest::Format("\nFailOK: %s", tc.failOK ? "true" : "false");
        s += vantest::Format("\nDisable: %s", tc.disabled ? "true" : "false");
        s += vantest::Format("\nType: %u", tc.type);
        s += "\n\n";
        VNCmdOutf(c.pCtl, "%s", s.c_str());
    }
    VNCmdOutNVLinef(c.pCtl, "\nNumber of test cases: ", kLabelWidth, "%u\n", listed);
}

// A boolean switch: on for the framework's true words (the parameter check
// has refused anything that is neither true nor false).
bool TextParamTrue(s32 n, astring** pp, const char* name) { return vantest::ParamBool(n, pp, name, false); }

// The system ID from the chassis object: machineID, or systemIDExt when
// that is 254.
s32 GetSystemIDExt(DAConfContext& c) {
    // This is the first request to the plug-in, so it also shows that the plug-in answers at all.
    const Answer answer(c.imports, {"luacmd=getobject", "ons=Root/MainSystemChassis/ChassisProps1Obj"});
    if (answer.text() == nullptr) return VNCMD_STATUS_FAILURE;
    auto read = [&answer](const char* name) -> std::optional<u16> {
        const auto text = XMLGetStrValue(answer.text(), name, 0);
        if (!text) return std::nullopt;
        u16 v = 0;
        u32 size = sizeof v;
        // A text that cannot be converted to 16 bits counts as missing, like an element that is
        // not there.
        if (SMXLTUTF8ToTypeValue(text->c_str(), &v, &size, SM_VT_U16 | SM_VT_MOD_ANYBASE) != SM_STATUS_SUCCESS)
            return std::nullopt;
        return v;
    };
    auto id = read("machineID");
    // If systemIDExt cannot be read, id becomes empty and the function fails; 254 itself is not
    // used as an ID.
    if (id && *id == 254) id = read("systemIDExt");
    if (!id) return VNCMD_STATUS_FAILURE;
    c.systemID = *id;
    return 0;
}

// The system file: through [SYSTEMMAP], else dac%04Xh.ini here or under
// the configuration path.
std::optional<std::string> SystemFile(DAConfContext& c, std::string* pTried) {
    for (const auto& [key, value] : c.cfg.systemMap) {
        // Keys may be decimal or hexadecimal: "1234" and "0x04D2" name the same system. Keys that
        // are no number are passed over.
        const auto id = ParseNumber(key);
        if (!id || *id != c.systemID) continue;
        const std::string file = SubstStrReplace(c.cfg, value);
        *pTried = Exists(file) ? file : Join(c.cfg.configPath, file);
        // The first entry for the ID decides. If its file is missing, the default name is not
        // tried, and *pTried tells the caller which path failed.
        if (Exists(*pTried)) return *pTried;
        return std::nullopt;
    }
    // The system ID 1234 is 0x04D2 and gives "dac04D2h.ini".
    const std::string name = vantest::Format("dac%04Xh.ini", c.systemID);
    if (Exists(name)) return name;
    *pTried = Join(c.cfg.configPath, name);
    if (Exists(*pTried)) return *pTried;
    return std::nullopt;
}

// The order of the steps matters: the system ID comes from the plug-in, the system file is found
// by that ID through the map in the master file, and the lists can only be applied once the tests
// are loaded. Early returns leave the imports to the caller, which frees them.
s32 Run(DAConfContext& c, s32 numNVPair, astring** ppNVPair, const std::string& master,
        const std::string& masterFrom) {
    VNCmdControl* pCtl = c.pCtl;
    c.verbose = TextParamTrue(numNVPair, ppNVPair, "verbose") ? 1 : 0;
    vantest::ParamU16(numNVPair, ppNVPair, "typefilter", &c.typeFilter);
    VNCmdOutf(pCtl, "Please wait while loading Data Accessor...");
    const astring* libPath = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "libpath", TRUE);
    if (DAPluginImportsAlloc(&c.imports, libPath, "vanda") == 0) {
        VNCmdOutf(pCtl, "\n");
        return VNCMD_STATUS_FAILURE;
    }
    VNCmdOutf(pCtl, "\n");
    if (GetSystemIDExt(c) != 0) {
        VNCmdErrf(pCtl, "Failed to get system id\n");
        if (Verbose(c)) VNCmdErrf(pCtl, "Failed to get system ID\n");
        return VNCMD_STATUS_FAILURE;
    }
    VNCmdOutf(pCtl, "Using system ID: 0x%04x\n", c.systemID);

    VNCmdOutf(pCtl, "Please wait while loading test configuration...");
    // No include list is passed, since a master file's INCLUDE section is not read.
    if (const s32 st = LoadConfigFile(pCtl, c.cfg, master, true, nullptr, masterFrom); st != 0) {
        VNCmdOutf(pCtl, "\n");
        return st;
    }
    if (!TextParamTrue(numNVPair, ppNVPair, "nosyscheck")) {
        std::string tried;
        // A system file that is not there only gives a warning, and the tests of the master file
        // still run. One that is there but cannot be loaded ends the run.
        if (const auto file = SystemFile(c, &tried)) {
            if (const s32 st = LoadSystemFiles(pCtl, c.cfg, *file); st != 0) {
                VNCmdOutf(pCtl, "\n");
                return st;
            }
        } else {
            VNCmdErrf(pCtl, "Failed to access file: %s\n", tried.c_str());
            VNCmdErrf(pCtl, "Warning: no system configuration file found, ignoring\n");
        }
    }
    ApplyLists(c.cfg);
    VNCmdOutf(pCtl, "\n");

    if (const astring* names = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "namefilter", TRUE)) {
        u32 count = 0;
        astring* list = SMUTF8CSVToUTF8List(names, &count);
        if (list == nullptr) return SM_STATUS_NO_MEMORY;
        const char* p = list;
        // The list is one block of count names, each ended by a NUL: for "a" and "b" the second
        // starts at 0 + 1 + 1 = 2.
        for (u32 i = 0; i < count; ++i, p += std::strlen(p) + 1) c.nameFilter.emplace_back(p);
        SMFreeGeneric(list);
        c.hasNameFilter = true;
    }
    // Comes after the lists and filters, so that the listing shows their effect, and before the
    // XML file is opened; no test request is sent.
    if (TextParamTrue(numNVPair, ppNVPair, "listonly")) {
        ListTests(c);
        return SM_STATUS_SUCCESS;
    }
    c.failOnly = TextParamTrue(numNVPair, ppNVPair, "failonly") ? 1 : 0;
    c.titleID = TextParamTrue(numNVPair, ppNVPair, "titleid") ? 1 : 0;
    const astring* xmlPath = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "daoutpfn", TRUE);
    // The file is used only with verbose, because ShowExchange writes nothing without it. If it
    // cannot be opened, the run goes on and the answers go to the normal output.
    if (xmlPath != nullptr && Verbose(c)) {
        c.pXmlOut = vncmdfile::OpenStream(xmlPath, vncmdfile::Use::Write);
        if (c.pXmlOut == nullptr) VNCmdErrf(pCtl, "Failed to open: %s, ignoring\n", xmlPath);
        else std::fprintf(c.pXmlOut, "%s<%s>", kXmlHeader, "daconf");
    }
    RunTests(c);
    s32 status = 0;
    // Running no test at all is an error, and this test also keeps the failure rate from dividing
    // by zero.
    if (c.numTests > 0) {
        VNCmdOutf(pCtl, "\n");
        VNCmdOutNVLinef(pCtl, "Number of tests: ", kLabelWidth, "%u\n", c.numTests);
        VNCmdOutNVLinef(pCtl, "Number of warnings: ", kLabelWidth, "%u\n", c.numWarnings);
        VNCmdOutNVLinef(pCtl, "Number of failures: ", kLabelWidth, "%u\n", c.numFailures);
        // One failure in 8 tests gives 1 / 8 * 100, printed as "12.50 %".
        VNCmdOutNVLinef(pCtl, "Failure Rate: ", kLabelWidth, "%.2f %%\n",
                        static_cast<double>(c.numFailures) / c.numTests * 100);
        // Failures decide first. Without any, the result is abortStatus, which is 0 unless the
        // user interrupted the run; warnings do not count.
        status = c.numFailures != 0 ? VNCMD_STATUS_FAILURE : c.abortStatus;
    } else {
        VNCmdErrf(pCtl, "No test executed, please check parameters or see help (-?)\n");
        status = VNCMD_STATUS_FAILURE;
    }
    // No return lies between opening the file and this point, so the closing tag is written even
    // after an interrupt.
    if (c.pXmlOut != nullptr) {
        std::fprintf(c.pXmlOut, "</%s>", "daconf");
        std::fclose(c.pXmlOut);
        c.pXmlOut = nullptr;
    }
    return status;
}

}  // namespace

s32 CMDDAConfTest(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    static const VNCmdParamRow kRows[] = {
        {"configname", SM_VT_ASTRING, "(opt.) master config filename (default: daconf.ini)"},
        {"configpath", SM_VT_ASTRING, "(opt.) config base path (default: CWD)"},
        {"listonly", SM_VT_BOOLN, "(opt.) display test list (no execution)"},
        {"failonly", SM_VT_BOOLN, "(opt.) display failed tests only"},
        {"titleid", SM_VT_BOOLN, "(opt.) display title by ID"},
        {"namefilter", SM_VT_ASTRING, "(opt.) filter by test names (CSV)"},
        {"typefilter", SM_VT_U16, "(opt.) filter by test type [get|set]"},
        {"nosyscheck", SM_VT_BOOLN, "(opt.) do not look for system config (execute all)"},
        {"libpath", SM_VT_ASTRING, "(opt.) path prefix to DA binary"},
        {"daoutpfn", SM_VT_ASTRING, "(opt.) pathfilename to redirect XML output"},
        {"errorlogpfn", SM_VT_ASTRING, "(opt.) pathfilename for error logging"},
        {"verbose", SM_VT_BOOLN, "(opt.) verbose output"},
    };
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "Run test through VANDA using configuration file",
        "All test cases in configuration are run except when testname is provided. \nSpecify a single testname or "
        "a comma-separated list of test to execute.\nWhen an error occurs, an error log file is created in the "
        "current working\ndirectory or as provided by the user. This file contain the error status.\n",
        kRows);
    if (VNCmdPrintHelpCmdParamList(pCtl, &kHelp)) return SM_STATUS_SUCCESS;
    // Every run that fails writes its own error log, whatever the cause, in
    // place of an earlier one; a run that succeeds leaves the file alone.
    const astring* errLog = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "errorlogpfn", TRUE);
    const std::string errorLog = errLog != nullptr ? errLog : "daconf.err";
    // Declared before the first exit that uses finish, which prints its failure count; that count
    // is still 0 when no test has run.
    DAConfContext c;
    const auto finish = [&](s32 status) {
        if (status == SM_STATUS_SUCCESS) return status;
        FILE* fp = vncmdfile::OpenStream(errorLog.c_str(), vncmdfile::Use::WriteRegular);
        if (fp == nullptr) {
            VNCmdErrf(pCtl, "\nFailed to open error log file: %s\n", errorLog.c_str());
        } else {
            std::fprintf(fp, "smstatus=%d\nnumfail=%u\n", status, c.numFailures);
            // Buffered output may reach the disk only when the file is closed, so a write error
            // can first show up here.
            if (std::fclose(fp) != 0) VNCmdErrf(pCtl, "\nFailed to open error log file: %s\n", errorLog.c_str());
        }
        return status;
    };
    s32 status = 0;
    if (!ProcHelpRequest_ValidateInput_CheckDataManager(pCtl, numNVPair, ppNVPair, &kHelp, &status))
        return finish(status);
    VNCmdOutf(pCtl, "\n");

    c.pCtl = pCtl;
    FTestDataInit(&c.ftd, pCtl);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const astring* path = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "configpath", TRUE);
    const astring* name = SMNVPGetUTF8ParamValueByUTF8Name(numNVPair, ppNVPair, "configname", TRUE);
    // Set before any loading, because FindFile and SystemFile look for files under this path.
    c.cfg.configPath = path != nullptr ? path : ".";
    const std::string master = Join(c.cfg.configPath, name != nullptr ? name : "daconf.ini");
    // Opened once, here: a master file that is no regular file is refused
    // before anything is loaded.
    const vncmdfile::UserFile masterFile = vncmdfile::Open(master.c_str(), vncmdfile::Use::Read);
    if (!masterFile.Opened()) {
        VNCmdErrf(pCtl, "Failed to access file: %s\n", master.c_str());
        status = SM_STATUS_BAD_PARAMETER;
    } else {
        // masterFile stays in scope during the call, which keeps the path from ProcPath usable
        // while Run reads the file.
        status = Run(c, numNVPair, ppNVPair, master, masterFile.ProcPath());
    }
    // Reached after each outcome of Run. The Answer objects are gone by then, which matters
    // because their destructor calls into the plug-in.
    DAPluginImportsFree(&c.imports);
    return finish(status);
}
