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

// A text value of an INI file; the library's status.
s32 ReadIniText(const std::string& path, const char* section, const char* key, std::string& value);

// The names of an INI name list (VNCmdReadININameList), one by one.
template <typename Fn>
void ForEachName(const std::string& names, Fn fn) {
    for (const char* p = names.c_str(); *p != '\0'; p += std::char_traits<char>::length(p) + 1) fn(p);
}

// False (an invalid parameter queued) when a text parameter that is to be
// written into an INI file holds a line break or another control character
// other than the tab, or is longer than the readers' value (kValueSize
// with its NUL): it could not be read back as one value.
bool IniTextParam(VNCmdControl* pCtl, const char* name, const char* value);
// The same for a text that becomes a section or key name: it must not be
// empty, hold a bracket, '=', ';' or a control character, start with '#'
// or have a blank at either end.
bool IniNameParam(VNCmdControl* pCtl, const char* name, const char* value);

// One edit of an INI file by a command (a read-choose-write, or several
// writes that belong together). Begin takes an exclusive lock on a lock file
// beside the file, waiting a bounded time, and makes a working copy beside
// it; every read and write of the edit goes to Path(). Commit puts the
// working copy in place with one rename; an edit that is not committed
// leaves the file byte for byte as it was. A file that is a symbolic link
// is edited at its target; the link stays.
class IniEdit {
public:
    static constexpr s32 kLockWaitMsecs = 5000;

    IniEdit() = default;
    ~IniEdit();
    IniEdit(const IniEdit&) = delete;
    IniEdit& operator=(const IniEdit&) = delete;

    // 0; SM_STATUS_INI_FILE_NOT_FOUND when the file does not exist and
    // mustExist is set; SM_STATUS_FILE_LOCK_FAILED when another edit holds
    // it past the wait ("file is busy" printed on the error stream); the
    // status of another failure.
    s32 Begin(VNCmdControl* pCtl, const std::string& path, bool mustExist);
    const char* Path() const { return work_.c_str(); }
    // One write (or delete) of the edit through the library; a failure of
    // the file is reported on the error stream, naming the file.
    s32 Write(const char* section, const char* key, u32 iniType, const void* value, u32 size);
    // 0, or the status of the failed replacement (the file then unchanged).
    s32 Commit();

private:
    void Abandon();
    // Prints "Cannot write INI file" with the file (the edited one unless
    // named) and the reason (why, else the error's text); the status.
    s32 Failed(s32 status, int error, const std::string& file = {}, const std::string& why = {}) const;
    VNCmdControl* pCtl_ = nullptr;
    std::string shown_;
    int lockFd_ = -1;
    std::string lockPath_;
    std::string target_;
    std::string work_;
    std::string original_;
    bool existed_ = false;
};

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
