// Ratios judged side by side: the two figures of a ratio are measured in
// alternation (A, B, A, B, ...), each pair gives its own ratio, and the
// ratio shown is the median of those with its spread. A busy moment of a
// shared machine then spoils one pair, not one side of every pair. The
// verdict against an aim holds only when at least three pairs in four fall
// on the same side of it; otherwise the bench says it cannot decide.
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

// "met", "NOT met" or "cannot decide", with how many pairs met the aim.
inline std::string Verdict(const std::vector<double>& ratios, double aim, Aim kind)
{
    size_t meet = 0;
    for (double r : ratios) meet += kind == Aim::AtLeast ? r >= aim : r <= aim;
    const size_t n = ratios.size();
    const std::string count = std::to_string(meet) + " of " + std::to_string(n) + " pairs meet it";
    if (n > 0 && meet * 4 >= 3 * n) return "met, " + count;
    if (n > 0 && (n - meet) * 4 >= 3 * n) return "NOT met, " + count;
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
