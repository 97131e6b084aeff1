#include "taste/converge/cohort.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

#include "taste/converge/design_distance.hpp"

namespace vop::taste {
namespace {

using Matrix = std::vector<std::vector<double>>;

// One cyclic Jacobi diagonalisation in place of the n x n rows `k` (one block, row after row);
// the eigenvalues end on the diagonal. False when `stop_asked` answered true between rows.
//
// Each rotation (l, m) of a sweep turns columns l and m of every row, then rows l and m. Done
// so, every rotation walks a column of the whole matrix, which thrashes the cache and the TLB
// once the matrix outgrows them. The same operations on every element, in the same order, are
// done here row by row. Within the loop over one l, a row other than l meets only that loop's
// column turns (a chain along the row) until its own rotation turns it as row m; so its chain
// is caught up just before its rotation, and the rest waits. What waits from one loop is done
// when the next loop first reads the row, so each row is read once a loop. Every element sees
// the same operations in the same order, so the eigenvalues are the same bits.
bool jacobi_diagonalise(std::vector<double>& k, std::size_t n, const StopAsked& stop_asked) {
    // The column turns of one loop over l, by m.
    struct Turns {
        std::vector<double> c, s;
        std::vector<char> made;
        std::size_t pivot = 0;
        bool any = false;
    };
    Turns now{std::vector<double>(n), std::vector<double>(n), std::vector<char>(n)};
    Turns before{std::vector<double>(n), std::vector<double>(n), std::vector<char>(n)};
    // The turns m in [from, to) of `t` on one row, in order.
    const auto chain = [](const Turns& t, double* row, std::size_t from, std::size_t to) {
        double x = row[t.pivot];
        for (std::size_t m = from; m < to; ++m) {
            if (!t.made[m]) continue;
            const double y = row[m];
            row[m] = t.s[m] * x + t.c[m] * y;
            x = t.c[m] * x - t.s[m] * y;
        }
        row[t.pivot] = x;
    };
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (std::size_t a = 0; a < n; ++a) {
            const double* row = &k[a * n];
            for (std::size_t b = 0; b < n; ++b) {
                if (a != b) off += row[b] * row[b];
            }
        }
        if (off < 1e-22) return true;
        before.any = false;
        for (std::size_t l = 0; l < n; ++l) {
            if (stop_now(stop_asked)) return false;
            now.pivot = l;
            now.any = true;
            double* row_l = &k[l * n];
            if (before.any) chain(before, row_l, l + 1, n);
            for (std::size_t m = l + 1; m < n; ++m) {
                double* row_m = &k[m * n];
                if (before.any) chain(before, row_m, m + 1, n);
                chain(now, row_m, l + 1, m);
                now.made[m] = 0;
                const double a = row_l[m];
                if (std::fabs(a) < 1e-300) continue;
                const double theta = (row_m[m] - row_l[l]) / (2.0 * a);
                const double t =
                    theta == 0.0 ? 1.0 : std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                now.c[m] = c;
                now.s[m] = s;
                now.made[m] = 1;
                // Column turn m of rows l and m; every other row's waits in its chain.
                for (double* row : {row_l, row_m}) {
                    const double x = row[l];
                    const double y = row[m];
                    row[l] = c * x - s * y;
                    row[m] = s * x + c * y;
                }
                for (std::size_t u = 0; u < n; ++u) {
                    const double x = row_l[u];
                    const double y = row_m[u];
                    row_l[u] = c * x - s * y;
                    row_m[u] = s * x + c * y;
                }
            }
            // The rows above l meet every turn of this loop now; the rows below it keep theirs,
            // after their rotation, for the next loop.
            for (std::size_t f = 0; f < l; ++f) chain(now, &k[f * n], l + 1, n);
            std::swap(now, before);
        }
    }
    return true;
}

// The Vendi score of the rows and columns `members` of the distance matrix; nothing when
// stopped.
std::optional<double> vendi_of(const Matrix& d, const std::vector<std::size_t>& members, const StopAsked& stop_asked) {
    const std::size_t n = members.size();
    if (n == 0) return 0.0;
    std::vector<double> k(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) k[i * n + j] = (1.0 - d[members[i]][members[j]]) / static_cast<double>(n);
    }
    if (!jacobi_diagonalise(k, n, stop_asked)) return std::nullopt;
    double h = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double lambda = k[i * n + i];
        if (lambda > 1e-12) h -= lambda * std::log(lambda);
    }
    return std::exp(h);
}

std::vector<std::size_t> all_positions(std::size_t n) {
    std::vector<std::size_t> p(n);
    std::iota(p.begin(), p.end(), std::size_t{0});
    return p;
}

// 1 - Σmin / Σmax of a design's counts against the centroid's values, over the centroid's keys.
double centroid_distance(const std::map<std::string, double>& centroid, const DesignCounts& counts) {
    double low = 0.0;
    double high = 0.0;
    std::size_t j = 0;
    for (const auto& [key, c] : centroid) {
        double x = 0.0;
        while (j < counts.size() && counts[j].first < key) ++j;
        if (j < counts.size() && counts[j].first == key) x = static_cast<double>(counts[j].second);
        low += std::min(c, x);
        high += std::max(c, x);
    }
    if (high == 0.0) return 0.0;
    return 1.0 - low / high;
}

std::optional<Json> windows_member(const Matrix& d, const std::vector<CohortProgram>& programs, std::uint64_t w,
                                   bool& narrowing, const StopAsked& stop_asked) {
    const std::size_t p = programs.size();
    std::vector<std::size_t> order = all_positions(p);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return *programs[a].at < *programs[b].at; });
    const std::size_t k = p / static_cast<std::size_t>(w);
    Json list = Json::array();
    std::vector<double> shares;
    for (std::size_t i = 0; i < w; ++i) {
        const std::size_t from = i * k;
        const std::size_t to = i + 1 == w ? p : (i + 1) * k;
        std::vector<std::size_t> members(order.begin() + static_cast<std::ptrdiff_t>(from),
                                         order.begin() + static_cast<std::ptrdiff_t>(to));
        const std::optional<double> score = vendi_of(d, members, stop_asked);
        if (!score) return std::nullopt;
        const double v = *score;
        Json window = Json::object();
        window["from"] = *programs[members.front()].at;
        window["to"] = *programs[members.back()].at;
        window["programs"] = members.size();
        window["vendi"] = round3(v);
        window["share"] = round3(v / static_cast<double>(members.size()));
        if (window["share"].is_number()) shares.push_back(window["share"].get<double>());
        list.push_back(std::move(window));
    }
    narrowing = !shares.empty() && shares.front() + -0.05 > shares.back();
    return list;
}

}  // namespace

double vendi_score(const std::vector<std::vector<double>>& distances, std::size_t n) {
    return *vendi_of(distances, all_positions(n), {});
}

Result<Json> converge_cohort(const std::vector<CohortProgram>& programs, const qasm::ProgramInputs& inputs,
                             std::uint64_t windows, const StopAsked& stop_asked) {
    if (programs.size() > max_cohort_programs) {
        return fail("the cohort holds " + std::to_string(programs.size()) + " programs; at most " +
                    std::to_string(max_cohort_programs) + " are compared in one call");
    }
    auto read = read_candidate_programs(programs, inputs);
    if (!read) return fail(read.error());
    const std::size_t p = programs.size();
    if (p < 2) return fail("a cohort is two programs or more");

    std::vector<DesignCounts> counts;
    counts.reserve(p);
    for (const qasm::Program& program : *read) counts.push_back(design_counts(program.ops));
    // The distance is symmetric: each pair is measured once.
    Matrix d(p, std::vector<double>(p, 0.0));
    for (std::size_t i = 0; i < p; ++i) {
        if (stop_now(stop_asked)) return fail(stopped_message);
        for (std::size_t j = i + 1; j < p; ++j) d[i][j] = d[j][i] = counts_distance(counts[i], counts[j]);
    }
    const std::optional<double> score = vendi_of(d, all_positions(p), stop_asked);
    if (!score) return fail(stopped_message);
    const double v = *score;

    std::map<std::string, double> centroid;
    for (const DesignCounts& c : counts) {
        for (const auto& [key, n] : c) centroid[key] += static_cast<double>(n) / static_cast<double>(p);
    }

    std::vector<double> row(p, 0.0);
    for (std::size_t i = 0; i < p; ++i) {
        for (std::size_t j = 0; j < p; ++j) row[i] += d[i][j];
    }
    std::size_t medoid = 0;
    std::size_t outlier = 0;
    for (std::size_t i = 1; i < p; ++i) {
        if (row[i] < row[medoid]) medoid = i;
        if (row[i] > row[outlier]) outlier = i;
    }
    double total = 0.0;
    for (double r : row) total += r;

    Json out = Json::object();
    out["programs"] = p;
    out["vendi"] = round3(v);
    out["share"] = round3(v / static_cast<double>(p));
    out["mean_distance"] = round3(total / static_cast<double>(static_cast<std::uint64_t>(p) * (p - 1)));
    Json cent = Json::array();
    for (std::size_t i = 0; i < p; ++i) {
        Json entry = Json::object();
        entry["name"] = programs[i].name;
        entry["distance"] = round3(centroid_distance(centroid, counts[i]));
        cent.push_back(std::move(entry));
    }
    out["centroid"] = std::move(cent);
    out["medoid"] = programs[medoid].name;
    out["outlier"] = programs[outlier].name;

    const bool stamped = std::all_of(programs.begin(), programs.end(), [](const CohortProgram& c) { return c.at.has_value(); });
    if (windows >= 2 && stamped && windows <= p / 2) {
        bool narrowing = false;
        std::optional<Json> list = windows_member(d, programs, windows, narrowing, stop_asked);
        if (!list) return fail(stopped_message);
        out["narrowing"] = narrowing;
        out["windows"] = std::move(*list);
    }
    return out;
}

}  // namespace vop::taste
