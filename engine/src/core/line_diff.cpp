/*
 * Compares two lists of lines and reports what changed between them. Texts are cut into borrowed
 * views, equal lines at both ends are paired directly, and only the stretch between them is
 * numbered and searched for a shortest edit script. The gaps between the resulting pairs become
 * runs, and the runs become hunks that own copies of their lines. The views point into the
 * caller's texts, which must outlive them.
 */
#include "core/line_diff.hpp"

#include "core/line_ends.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace vop {

namespace {

// Bounds the trace as well as the time: 2000 steps store 2001 * 2001 values, about 4 million.
constexpr std::int64_t step_limit = 2000;

// Lines numbered by content, so the search compares numbers, not texts.
struct Numbered {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
};

// Both lists share one map, so equal numbers mean equal lines across them: a, a, b against b, c
// gives 0, 0, 1 and 1, 2.
Numbered number_lines(const std::vector<std::string_view>& first, const std::vector<std::string_view>& second,
                      std::size_t p, std::size_t first_end, std::size_t second_end) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve((first_end - p) + (second_end - p));
    Numbered out;
    out.first.reserve(first_end - p);
    out.second.reserve(second_end - p);
    auto id = [&](std::string_view line) {
        auto [it, fresh] = ids.try_emplace(line, static_cast<std::uint32_t>(ids.size()));
        return it->second;
    };
    for (std::size_t i = p; i < first_end; ++i) out.first.push_back(id(first[i]));
    for (std::size_t j = p; j < second_end; ++j) out.second.push_back(id(second[j]));
    return out;
}

// Myers' greedy search over the middle; the kept pairs of the middle in increasing order, or
// none when it needs more than the step limit.
std::vector<KeptPair> diff_middle(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    const std::int64_t I = static_cast<std::int64_t>(a.size());
    const std::int64_t K = static_cast<std::int64_t>(b.size());
    const std::int64_t N = I + K;
    const std::int64_t limit = std::min(N, step_limit);
    std::vector<std::int64_t> v(static_cast<std::size_t>(2 * N + 2), 0);
    const auto V = [&](std::int64_t k) -> std::int64_t& { return v[static_cast<std::size_t>(k + N)]; };

    // The trace of step d is V[-d .. d] as it stood before the step, at offset d * d.
    std::vector<std::int64_t> trace;
    // Step i stores 2i + 1 values, so the steps before d take 1 + 3 + ... + (2d - 1) = d * d
    // places, and diagonal k sits k + d after that.
    const auto traced = [&](std::int64_t d, std::int64_t k) { return trace[static_cast<std::size_t>(d * d + k + d)]; };

    std::int64_t reached = -1;
    for (std::int64_t d = 0; d <= limit && reached < 0; ++d) {
        trace.insert(trace.end(), v.begin() + (N - d), v.begin() + (N + d + 1));
        for (std::int64_t k = -d; k <= d; k += 2) {
            // V(k) is the furthest x reached on diagonal k = x - y. Coming from k + 1 inserts a
            // line of b, coming from k - 1 deletes a line of a, and equal values fall to the
            // deletion.
            std::int64_t x = (k == -d || (k != d && V(k - 1) < V(k + 1))) ? V(k + 1) : V(k - 1) + 1;
            std::int64_t y = x - k;
            while (x < I && y < K && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            V(k) = x;
            if (x >= I && y >= K) {
                reached = d;
                break;
            }
        }
    }
    // With no pairs, the whole middle later becomes one run that replaces all its old lines.
    if (reached < 0) return {};

    std::vector<KeptPair> pairs;
    std::int64_t x = I;
    std::int64_t y = K;
    for (std::int64_t d = reached; d >= 1; --d) {
        const std::int64_t k = x - y;
        // Repeats the forward choice on the saved values; a different rule for ties here would
        // leave the path that was found.
        const bool inserted = k == -d || (k != d && traced(d, k - 1) < traced(d, k + 1));
        const std::int64_t previous = inserted ? k + 1 : k - 1;
        const std::int64_t px = traced(d, previous);
        const std::int64_t py = px - previous;
        // (sx, sy) is the point just after this step's single edit. The equal lines from there to
        // (x, y) are kept, and (px, py) is where step d - 1 ended.
        const std::int64_t sx = inserted ? px : px + 1;
        const std::int64_t sy = inserted ? py + 1 : py;
        while (x > sx && y > sy) {
            pairs.emplace_back(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(y - 1));
            --x;
            --y;
        }
        x = px;
        y = py;
    }
    // Step 0 has no edit, so what remains is a plain run of equal lines back to the start.
    while (x > 0 && y > 0) {
        pairs.emplace_back(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(y - 1));
        --x;
        --y;
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

// There is a last piece even when it is empty: "a\nb\n" gives a, b and an empty line, and an empty
// text gives one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = line_end(text, 0); at < text.size(); at = line_end(text, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::string_view line_break_after(const std::vector<std::string_view>& lines, std::size_t i) {
    if (i + 1 >= lines.size()) return {};
    // The pieces borrow from one text: the break is the byte between this piece and the next.
    return std::string_view(lines[i].data() + lines[i].size(), 1);
}

std::vector<KeptPair> diff_lines(const std::vector<std::string_view>& first, const std::vector<std::string_view>& second) {
    const std::size_t n = first.size();
    const std::size_t m = second.size();
    std::size_t p = 0;
    while (p < n && p < m && first[p] == second[p]) ++p;
    // The tail may use only what the head left, so no line is paired twice: a against a, a gives p
    // = 1 and t = 0.
    std::size_t t = 0;
    while (t < n - p && t < m - p && first[n - 1 - t] == second[m - 1 - t]) ++t;

    std::vector<KeptPair> pairs;
    pairs.reserve(p + t);
    for (std::size_t i = 0; i < p; ++i) pairs.emplace_back(i, i);
    // If either side has no lines left, the middle is a pure insertion or deletion with nothing to
    // pair.
    if (n - t > p && m - t > p) {
        const Numbered middle = number_lines(first, second, p, n - t, m - t);
        for (auto [i, j] : diff_middle(middle.first, middle.second)) pairs.emplace_back(i + p, j + p);
    }
    for (std::size_t l = 0; l < t; ++l) pairs.emplace_back(n - t + l, m - t + l);
    return pairs;
}

std::vector<DiffRun> runs_between(std::vector<KeptPair> pairs, std::size_t first_size, std::size_t second_size) {
    // A pair just past both ends closes the last gap, so changes after the final kept line are
    // reported too.
    pairs.emplace_back(first_size, second_size);
    std::vector<DiffRun> runs;
    std::size_t d = 0;
    std::size_t e = 0;
    for (auto [f, g] : pairs) {
        if (f > d || g > e) runs.push_back(DiffRun{d, f, e, g});
        d = f + 1;
        e = g + 1;
    }
    return runs;
}

std::vector<DiffRun> diff_runs(const std::vector<std::string_view>& first, const std::vector<std::string_view>& second) {
    return runs_between(diff_lines(first, second), first.size(), second.size());
}

Hunk hunk_of(const DiffRun& run, const std::vector<std::string_view>& first, const std::vector<std::string_view>& second) {
    Hunk hunk;
    for (std::size_t i = run.old_begin; i < run.old_end; ++i) hunk.removed.emplace_back(first[i]);
    for (std::size_t j = run.new_begin; j < run.new_end; ++j) hunk.added.emplace_back(second[j]);
    hunk.line = run.old_begin + 1;
    return hunk;
}

std::vector<Hunk> diff_texts(std::string_view old_text, std::string_view new_text) {
    const std::vector<std::string_view> a = split_lines(old_text);
    const std::vector<std::string_view> b = split_lines(new_text);
    std::vector<Hunk> hunks;
    for (const DiffRun& run : diff_runs(a, b)) hunks.push_back(hunk_of(run, a, b));
    return hunks;
}

}  // namespace vop
