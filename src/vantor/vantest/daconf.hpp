// daconftest's pieces: its configuration (test cases, globals, the system
// map, included files), the text substitution and templates it applies, and
// the plain-text searches over a data accessor's XML answers.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantest.hpp"

namespace daconf {

constexpr u32 kNameLen = 35;           // a test's ID
constexpr u32 kDescLen = 40;           // a test's name
constexpr u32 kRequestWords = 18;      // identity words included
constexpr u32 kIdentityWords = 2;
constexpr u32 kMaxSubstitutions = 64;  // references replaced in one text
constexpr u32 kMaxTextLen = 8192;      // a text after substitution
constexpr u32 kMaxValueWord = 256;     // a set test's value word, NUL included
constexpr u32 kMaxFiles = 256;         // files of one configuration

constexpr u16 kTypeGet = 1;
constexpr u16 kTypeSet = 2;

// Statuses of a configuration load.
constexpr s32 kNoSections = 256;
constexpr s32 kBadSection = 264;

struct DAConfTestCase {
    std::string name;
    std::string desc;
    std::vector<std::string> request;  // nvpcmd's words
    std::vector<std::string> verify;   // nvpcmdverify's words
    std::string result = "ObjCount";
    std::string setValue;
    std::optional<std::string> resultDesc;
    u16 resultInstance = 0;
    u16 type = 0;
    u16 ignoreCase = 0;
    u16 failOK = 0;
    u16 disabled = 0;
    u16 greaterOK = 0;
};

struct DAConfig {
    std::map<std::string, DAConfTestCase> tests;          // by section name, byte order
    std::vector<std::pair<std::string, std::string>> globals;  // first definition stands
    std::vector<std::pair<std::string, std::string>> systemMap;  // the master file's [SYSTEMMAP]
    std::vector<std::pair<std::string, std::string>> exclusions;  // [EXCLUSIONLIST] in load order
    std::vector<std::pair<std::string, std::string>> failOKs;     // [FAILOKLIST] in load order
    std::set<std::string> loaded;                          // files loaded, by their real path
    std::string configPath = ".";
};

// Every ${NAME} replaced by the global NAME, else by the environment
// variable NAME, left to right, rescanning after each replacement; stops at
// the first reference that resolves to nothing, after kMaxSubstitutions
// replacements or before the text would grow past kMaxTextLen, keeping what
// was resolved so far.
std::string SubstStrReplace(const DAConfig& cfg, std::string_view text);

// Templates are never printf formats. kInteger: at most one integer
// conversion (d i u x X o, flags "-+ #0", width and precision of up to two
// digits) for the random value; kText: at most one %s (flag '-', width and
// precision as above); kPlain: none. "%%" is a '%' in each.
enum class TemplateKind { kPlain, kInteger, kText };
bool ValidTemplate(std::string_view t, TemplateKind kind);
// The template with its conversion applied (the template must be valid).
std::string ExpandTemplate(std::string_view t, TemplateKind kind, long value, const char* text);

// A text split by the command-line rules of the framework (no program word);
// none when it cannot be split.
std::optional<std::vector<std::string>> SplitWords(const std::string& text);

// Loads one file. The master file gives [SYSTEMMAP]; the others [INCLUDE]
// (returned in *pIncludes, substituted), [EXCLUSIONLIST] and [FAILOKLIST].
// 0, kNoSections, kBadSection or 272, with the message on the error stream.
// The file is opened once (read only when regular); with readFrom, the
// name of a descriptor already open on it, it is read through that.
s32 LoadConfigFile(VNCmdControl* pCtl, DAConfig& cfg, const std::string& path, bool master,
                   std::vector<std::string>* pIncludes, const std::string& readFrom = {});
// The system file and the files it includes, each loaded at most once
// (the master file never again). 0 or the first load error.
s32 LoadSystemFiles(VNCmdControl* pCtl, DAConfig& cfg, const std::string& systemFile);
// Applies the exclusion and fail-OK lists to the test cases.
void ApplyLists(DAConfig& cfg);
// A file name as given when it exists, else joined to the configuration
// path; none when neither exists.
std::optional<std::string> FindFile(const DAConfig& cfg, const std::string& name);

// XML searches (plain text).
std::optional<std::string> XMLGetStrValue(std::string_view xml, std::string_view name, int instance);
bool XMLExistStrValue(std::string_view xml, size_t from, std::string_view name, std::string_view value,
                      bool ignoreCase, size_t* pAfter, std::string* pLast);
bool XMLExistNumValue(std::string_view xml, size_t from, std::string_view name, u32 number, bool greaterOK,
                      size_t* pAfter, std::string* pLast);
// A decimal u32, else a hexadecimal one.
std::optional<u32> ParseNumber(std::string_view text);

}  // namespace daconf
