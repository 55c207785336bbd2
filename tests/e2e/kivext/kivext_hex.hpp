// Bytes as the simulation's tools and request log write them: lower-case hex.
#pragma once

#include <string>

inline std::string Text(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}
