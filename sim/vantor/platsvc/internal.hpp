// libplatsvc stand-in: helpers shared by its parts; not exported.
//
// Paths composed by the library live under a root that tests can move:
// when PLATSVC_ROOT is set, every composed path is put below that directory
// (PLATSVC_ROOT=/tmp/x makes the INI folder of the Vantor
// /tmp/x/etc/opt/lumaret/vantor).
#pragma once

// The interface the Vantor tools call, declared on their side; every
// function it declares is exported.
#pragma GCC visibility push(default)
#include "platsvc.h"
#pragma GCC visibility pop

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platsvc {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Copies bytes into a caller's buffer of *pSize bytes; sets *pSize to the
// size used, or to the size needed with SM_STATUS_DATA_OVERRUN.
inline s32 CopyOut(const void* data, size_t len, void* pBuf, u32* pSize) {
    if (pSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (len > 0xFFFFFFFFu) return SM_STATUS_BAD_PARAMETER;
    if (pBuf == nullptr || *pSize < len) {
        *pSize = static_cast<u32>(len);
        return SM_STATUS_DATA_OVERRUN;
    }
    if (len) std::memcpy(pBuf, data, len);
    *pSize = static_cast<u32>(len);
    return SM_STATUS_SUCCESS;
}

// A text and its NUL.
inline s32 CopyOutText(std::string_view text, astring* pBuf, u32* pSize) {
    std::string t(text);
    return CopyOut(t.c_str(), t.size() + 1, pBuf, pSize);
}

// Text to a value of an INI or conversion type; shared by the INI reader.
s32 TextToValue(std::string_view text, void* pValue, u32* pValueSize, u32 valueType);

// One request answered by the simulation: the fault rules of its state
// directory (KIVSIM_STATE) decide the status (a rule's status=HEX, timeout 3,
// any other kind 11), and the call is appended to its request log.
s32 SimCall(std::string_view face, std::string_view op,
            const std::vector<std::pair<std::string, std::string>>& args);

// The same with another answer when no rule speaks.
s32 SimCallAnswer(std::string_view face, std::string_view op,
                  const std::vector<std::pair<std::string, std::string>>& args, s32 answer);
// Whether a rule of that kind exists for op (nothing is used up or logged).
bool HasRule(std::string_view op, std::string_view kind);

// The composed path of the objects' folder under PLATSVC_ROOT.
std::string SyncFolder();

// The folders the library composes paths in (under PLATSVC_ROOT).
std::vector<std::string> InstallFolders();

// The [VANCONF] "prepfileaccess" pseudo-key of a file.
s32 PrepareFileAccess(const std::string& path);

}  // namespace platsvc
