// Small helpers shared by the fuzz targets.
#pragma once

#include <cstdio>
#include <cstdlib>

// The oracle of a target: a broken rule stops the run as a crash would,
// naming the rule's line.
inline void Require(bool condition, int line = __builtin_LINE(), const char* file = __builtin_FILE())
{
    if (!condition) {
        std::fprintf(stderr, "oracle broken at %s:%d\n", file, line);
        std::abort();
    }
}
