// Captures what a control block prints on its streams, for the Vantor unit
// tests.
#pragma once

#include <cstdio>
#include <string>

struct Captured {
    Captured() : out(std::tmpfile()), err(std::tmpfile()) {}
    ~Captured() {
        std::fclose(out);
        std::fclose(err);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    static std::string Read(FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        return s;
    }
    FILE* out;
    FILE* err;
};
