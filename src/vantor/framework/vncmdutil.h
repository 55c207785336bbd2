// Pieces shared by the Vantor tools' commands: INI paths and reads, boolean
// parameters, name lists and the copy of a secret.
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "vncmd.h"

namespace vncmdutil {

constexpr u32 kValueSize = 8193;  // one INI value, NUL included

// Path of an INI file of a product (path type 64, sub-path "ini"); empty
// when the library composes none.
std::string IniPath(const char* fileName, s32 productID = SM_PRODUCT_ID_VANTOR);

// A boolean parameter, *pValue = dflt when absent; false (an invalid
// parameter queued) when it is present and no boolean.
bool BoolParam(VNCmdControl* pCtl, s32 n, astring** pp, const char* name, booln dflt, booln* pValue);

// An output file a command writes (a dump, a result), created or emptied
// as fopen "w" would do, but never through a symlink in /tmp; none when it
// does not open.
FILE* OpenOutputFile(const char* path);

// A text value of an INI file; the library's status.
s32 ReadIniText(const std::string& path, const char* section, const char* key, std::string& value);

// The names of an INI name list (VNCmdReadININameList), one by one.
template <typename Fn>
void ForEachName(const std::string& names, Fn fn) {
    for (const char* p = names.c_str(); *p != '\0'; p += std::char_traits<char>::length(p) + 1) fn(p);
}

// The copy of a secret of up to MaxLen characters, wiped when it goes.
template <size_t MaxLen>
class SecretCopy {
public:
    SecretCopy() = default;
    SecretCopy(const SecretCopy&) = delete;
    SecretCopy& operator=(const SecretCopy&) = delete;
    ~SecretCopy() { explicit_bzero(buf_, sizeof buf_); }
    char* data() { return buf_; }
    const char* c_str() const { return buf_; }
    static constexpr size_t capacity() { return sizeof buf_; }

    // Copies a parameter's text; false (nothing kept) when it is longer
    // than MaxLen.
    bool Assign(const char* text) {
        explicit_bzero(buf_, sizeof buf_);
        const size_t len = strnlen(text, sizeof buf_);
        if (len >= sizeof buf_) return false;
        std::memcpy(buf_, text, len + 1);
        return true;
    }

private:
    char buf_[MaxLen + 1] = {};
};

}  // namespace vncmdutil
