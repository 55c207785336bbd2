// A command line whose words a handler may change in place, for the Vantor
// unit tests.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "vncmd.h"

class Line {
public:
    explicit Line(std::vector<std::string> words) : words_(std::move(words)) {
        for (auto& w : words_) ptrs_.push_back(w.data());
        ptrs_.push_back(nullptr);
    }
    s32 argc() const { return static_cast<s32>(words_.size()); }
    astring** argv() { return ptrs_.data(); }
    // The whole word, NULs included, as the process list would show it.
    const std::string& raw(size_t i) const { return words_[i]; }

private:
    std::vector<std::string> words_;
    std::vector<astring*> ptrs_;
};

// True when the word is "name=" followed by NULs only.
inline bool Wiped(const std::string& word, const std::string& name) {
    if (word.compare(0, name.size() + 1, name + "=") != 0) return false;
    for (size_t i = name.size() + 1; i < word.size(); ++i)
        if (word[i] != '\0') return false;
    return true;
}

// Runs one handler over the line as the framework would, both streams into
// out; the handler's status.
inline s32 RunHandler(CDTCmdHandler handler, Line& line, FILE* out) {
    VNCmdControl ctl{};
    if (VNCmdControlAttach(&ctl, line.argc(), line.argv()) != 0) {
        SMSSUTF8StrFree(&ctl.errStore);
        return -1;
    }
    ctl.pOutStream = out;
    ctl.pErrStream = out;
    const s32 st = handler(&ctl, ctl.numParams, ctl.ppParams);
    SMSSUTF8StrFree(&ctl.errStore);
    return st;
}
