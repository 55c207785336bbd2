// Small helpers shared by the fuzz targets.
#pragma once

#include <cstdlib>

// The oracle of a target: a broken rule stops the run as a crash would.
inline void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}
