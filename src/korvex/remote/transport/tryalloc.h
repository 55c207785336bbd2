// Allocation that answers NULL instead of throwing: the transport reports a
// shortage of memory as a status like every other failure.
#pragma once

#include <memory>
#include <utility>

template <class T, class... Args>
std::unique_ptr<T> TryMakeUnique(Args&&... args) noexcept
{
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (...) {
        return nullptr;
    }
}

// A zero-filled byte buffer of n bytes, or NULL.
inline std::unique_ptr<char[]> TryMakeBuffer(size_t n) noexcept
{
    try {
        return std::make_unique<char[]>(n);
    } catch (...) {
        return nullptr;
    }
}
