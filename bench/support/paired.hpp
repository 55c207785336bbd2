// Ratios judged side by side: the two figures of a ratio are measured in
// alternation (A, B, A, B, ...), each pair gives its own ratio, and the
// ratio shown is the median of those with its spread. A busy moment of a
// shared machine then spoils one pair, not one side of every pair. The
// verdict against an aim is a sign test: "met" or "NOT met" only when so
// many pairs fall on that side that chance would do it less than once in
// twenty (all 5 of 5, 9 of 10, 15 of 20); otherwise the bench says it
// cannot decide.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct PairedRatio {
    double median = 0, min = 0, max = 0;
    size_t pairs = 0;
};

inline double MedianOf(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ratios[i] is pair i's own ratio.
inline PairedRatio Paired(const std::vector<double>& ratios)
{
    PairedRatio r;
    r.pairs = ratios.size();
    if (ratios.empty()) return r;
    r.median = MedianOf(ratios);
    r.min = *std::min_element(ratios.begin(), ratios.end());
    r.max = *std::max_element(ratios.begin(), ratios.end());
    return r;
}

enum class Aim { AtLeast, AtMost };

// The chance that at least k of n fair coins fall the same way.
inline double SignTail(size_t k, size_t n)
{
    double tail = 0, term = 1;   // term: C(n, i) / 2^n, from i = 0
    for (size_t i = 0; i < n; ++i) term /= 2;
    for (size_t i = 0; i <= n; ++i) {
        if (i >= k) tail += term;
        term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
    }
    return tail;
}

// "met", "NOT met" or "cannot decide", with how many pairs met the aim.
inline std::string Verdict(const std::vector<double>& ratios, double aim, Aim kind)
{
    size_t meet = 0;
    for (double r : ratios) meet += kind == Aim::AtLeast ? r >= aim : r <= aim;
    const size_t n = ratios.size();
    const std::string count = std::to_string(meet) + " of " + std::to_string(n) + " pairs meet it";
    if (n > 0 && SignTail(meet, n) < 0.05) return "met, " + count;
    if (n > 0 && SignTail(n - meet, n) < 0.05) return "NOT met, " + count;
    return "cannot decide, " + count;
}

// One line: name, median ratio, spread, and the verdict when there is an aim
// (aim <= 0: none).
inline void PrintRatio(const char* name, const std::vector<double>& ratios, double aim = 0, Aim kind = Aim::AtLeast)
{
    const PairedRatio r = Paired(ratios);
    std::printf("%-36s %.2f (%.2f..%.2f over %zu pairs)", name, r.median, r.min, r.max, r.pairs);
    if (aim > 0) {
        std::printf("  aim: at %s %.1f: %s", kind == Aim::AtLeast ? "least" : "most", aim,
                    Verdict(ratios, aim, kind).c_str());
    }
    std::printf("\n");
}

}  // namespace bench
