/*
 * Builds the JSON a page draws for a target. Couplings become hop distances, then a centred
 * matrix, then two eigenvectors that give starting coordinates; repeated passes pull these towards
 * the hop distances before scaling and rounding. target_spec joins each position, by qubit index,
 * with the qubit's own figures and the costing's gate errors. The layout uses no random numbers
 * and keeps no state between calls. Coupling entries index arrays unchecked, so they must be below
 * the qubit count.
 */
#include "targets/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "targets/costing.hpp"
#include "targets/document.hpp"

namespace vop::targets {

namespace {

constexpr std::uint32_t unreachable = std::numeric_limits<std::uint32_t>::max();

// Hop distances from every qubit by breadth-first search over the neighbour lists in coupling
// order; the largest reachable distance beside them.
struct Hops {
    std::size_t n = 0;
    std::vector<std::uint32_t> table;
    std::uint32_t longest = 0;
};

Hops hop_distances(const Target& target) {
    Hops hops;
    const std::size_t n = target.qubits.size();
    hops.n = n;
    std::vector<std::vector<std::uint16_t>> neighbours(n);
    for (const auto& [a, b] : target.coupling) {
        neighbours[a].push_back(b);
        neighbours[b].push_back(a);
    }
    hops.table.assign(n * n, unreachable);
    // One buffer of n serves each source in turn: a qubit is queued only when its row entry is
    // first set, so it enters at most once.
    std::vector<std::uint16_t> queue(n);
    for (std::size_t source = 0; source < n; ++source) {
        std::uint32_t* row = &hops.table[source * n];
        std::size_t head = 0, tail = 0;
        row[source] = 0;
        queue[tail++] = static_cast<std::uint16_t>(source);
        while (head < tail) {
            const std::uint16_t u = queue[head++];
            for (std::uint16_t v : neighbours[u]) {
                if (row[v] != unreachable) continue;
                // Qubits leave the queue in order of distance, so the first value written is the
                // shortest. On a chain 0-1-2, source 0 gets the row 0, 1, 2.
                row[v] = row[u] + 1;
                hops.longest = std::max(hops.longest, row[v]);
                queue[tail++] = v;
            }
        }
    }
    return hops;
}

// The layout distance of each pair: the hop distance, or `far` for qubits in different parts.
std::vector<double> layout_distances(const Hops& hops) {
    // Keeps separate parts further apart than any connected pair, yet finite. With a longest hop
    // of 3 it is 4; with no couplings the max makes it 2.
    const double far = static_cast<double>(std::max<std::uint32_t>(hops.longest, 1) + 1);
    std::vector<double> d(hops.table.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = hops.table[i] == unreachable ? far : hops.table[i];
    return d;
}

// Squares the distances, subtracts row and column means and adds back the grand mean, so each row
// sums to about zero. The distances are symmetric, so r serves for columns too. Two qubits at
// distance 1 give 0.25 on the diagonal and −0.25 off it.
std::vector<double> centred(const std::vector<double>& d, std::size_t n) {
    std::vector<double> b(n * n);
    std::vector<double> r(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += d[i * n + j] * d[i * n + j];
        r[i] = sum / static_cast<double>(n);
    }
    double g = 0;
    for (double v : r) g += v;
    g /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const double q = d[i * n + j] * d[i * n + j];
            b[i * n + j] = -0.5 * (q - r[i] - r[j] + g);
        }
    }
    return b;
}

double dot(const double* a, const double* b, std::size_t n) {
    // Four running sums in a fixed order: the same bits on every run, and room for the vector
    // units.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        s0 += a[j] * b[j];
        s1 += a[j + 1] * b[j + 1];
        s2 += a[j + 2] * b[j + 2];
        s3 += a[j + 3] * b[j + 3];
    }
    for (; j < n; ++j) s0 += a[j] * b[j];
    return (s0 + s1) + (s2 + s3);
}

void remove_component(std::vector<double>& v, const std::vector<double>& a) {
    const double c = dot(v.data(), a.data(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] -= c * a[i];
}

// A step costs about n² operations, so the count is the budget over n², held between the limits; n
// must not be zero. For 200000000, 20 and 300, n = 1000 gives 200, n = 100 gives 300 and n = 5000
// gives 20.
std::size_t clamped_count(std::size_t budget, std::size_t n, std::size_t low, std::size_t high) {
    const std::size_t square = n * n;
    const std::size_t count = square > budget ? 0 : budget / square;
    return std::clamp(count, low, high);
}

}  // namespace

std::pair<std::vector<double>, double> power_iteration(const std::vector<double>& b, std::size_t n, double shift,
                                                       std::size_t steps, std::vector<double> start,
                                                       const std::vector<double>* away) {
    std::vector<double> v = std::move(start);
    if (away) remove_component(v, *away);
    const double length2 = dot(v.data(), v.data(), n);
    if (length2 > 0) {
        const double length = std::sqrt(length2);
        for (double& x : v) x /= length;
    }
    std::vector<double> w(n);
    double r = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t i = 0; i < n; ++i) w[i] = dot(&b[i * n], v.data(), n) + shift * v[i];
        // Repeated on each step, because rounding would let the stronger direction `away` grow
        // back.
        if (away) remove_component(w, *away);
        const double r2 = dot(w.data(), w.data(), n);
        if (r2 == 0) return {v, -shift};
        r = std::sqrt(r2);
        for (std::size_t i = 0; i < n; ++i) v[i] = w[i] / r;
    }
    return {v, r - shift};
}

std::vector<double> doubly_centred_distances(const Target& target) {
    const Hops hops = hop_distances(target);
    return centred(layout_distances(hops), hops.n);
}

// Up to one qubit returns at once, which keeps n = 0 away from the divisions. Two coupled qubits
// come out at (0, 0) and (1, 0).
std::vector<Point> layout_qubits(const Target& target) {
    const std::size_t n = target.qubits.size();
    if (n <= 1) return std::vector<Point>(n);
    const Hops hops = hop_distances(target);
    const std::vector<double> d = layout_distances(hops);
    const std::vector<double> b = centred(d, n);

    // The largest absolute row sum bounds the size of every eigenvalue of b, so adding it leaves
    // none negative. Without it a strongly negative eigenvalue could win over the largest positive
    // one.
    double shift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += std::fabs(b[i * n + j]);
        if (!std::isnan(sum)) shift = std::max(shift, sum);
    }
    const std::size_t steps = clamped_count(200000000, n, 20, 300);
    std::vector<double> start(n);
    for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<double>(i + 1);
    const auto [e, lambda_e] = power_iteration(b, n, shift, steps, start, nullptr);
    // A fixed start in scattered order; for n = 5 it is 3.5, 2.5, 1.5, 0.5, 4.5. Passing e keeps
    // the second axis orthogonal to the first.
    for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<double>((13 + 7919 * i) % n) + 0.5;
    const auto [f, lambda_f] = power_iteration(b, n, shift, steps, start, &e);

    std::vector<Point> p(n);
    // Coordinates are eigenvector entries times the root of the eigenvalue. A second eigenvalue
    // negligible beside the first is treated as none, so y starts at 0 for a target that fits on a
    // line.
    const double sx = std::sqrt(std::max(lambda_e, 0.0));
    const bool second = lambda_f > std::max(lambda_e, 1e-300) * 1e-9;
    const double sy = second ? std::sqrt(std::max(lambda_f, 0.0)) : 0.0;
    for (std::size_t i = 0; i < n; ++i) p[i] = {e[i] * sx, second ? f[i] * sy : 0.0};

    // Each pass moves one qubit at a time to the weighted mean of the places the others want for
    // it. Updates are in place, so later qubits see earlier moves and the visiting order affects
    // the result.
    const std::size_t passes = clamped_count(20000000, n, 10, 100);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            double ax = 0, ay = 0, total = 0;
            const double* row = &d[i * n];
            const Point pi = p[i];
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const double dij = row[j];
                // Distinct qubits are at least one hop apart, so this never divides by zero.
                // Distance 1 weighs 1, distance 2 only 0.25.
                const double w = 1 / (dij * dij);
                const double dx = pi.x - p[j].x, dy = pi.y - p[j].y;
                const double length = std::sqrt(dx * dx + dy * dy);
                // Coincident points have no direction between them, so i is pushed along +x to let
                // them separate.
                double ux = 1, uy = 0;
                if (length > 1e-9) {
                    ux = dx / length;
                    uy = dy / length;
                }
                ax += w * (p[j].x + dij * ux);
                ay += w * (p[j].y + dij * uy);
                total += w;
            }
            p[i] = {ax / total, ay / total};
        }
    }

    double shortest = std::numeric_limits<double>::infinity();
    for (const auto& [a, bq] : target.coupling) {
        const double dx = p[a].x - p[bq].x, dy = p[a].y - p[bq].y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!std::isnan(length)) shortest = std::min(shortest, length);
    }
    // With no couplings `shortest` stays infinite, and coupled qubits on one spot bring it near
    // zero; either way the scale stays 1.
    const double k = std::isfinite(shortest) && shortest > 1e-9 ? 1 / shortest : 1.0;
    double cx = std::numeric_limits<double>::infinity(), cy = cx;
    for (const Point& q : p) {
        if (!std::isnan(q.x)) cx = std::min(cx, q.x);
        if (!std::isnan(q.y)) cy = std::min(cy, q.y);
    }
    for (Point& q : p) {
        q.x = std::round((q.x - cx) * k * 1000) / 1000;
        q.y = std::round((q.y - cy) * k * 1000) / 1000;
    }
    return p;
}

namespace {

// JSON has no NaN or infinity, so these become null like a missing value.
Json number_or_null(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return nullptr;
    return *value;
}

// The gates the view shows for each set: the one-qubit gate of "error_1q" and the two-qubit gate
// of "pairs".
std::pair<const char*, const char*> shown_gates(NativeBasis basis) {
    switch (basis) {
        case NativeBasis::rzsxxcz: return {"sx", "cz"};
        case NativeBasis::prxcz: return {"prx", "cz"};
        case NativeBasis::gpizz: return {"gpi2", "zz"};
        case NativeBasis::prxrzxx: break;
    }
    return {"prx", "xx"};
}

// Whether the target lists a gate other than move on exactly a and b, in either order.
bool carries_gate(const Target& target, std::uint16_t a, std::uint16_t b) {
    return std::any_of(target.gates.begin(), target.gates.end(), [&](const TargetGate& g) {
        return g.name != "move" && g.qubits.size() == 2 &&
               ((g.qubits[0] == a && g.qubits[1] == b) || (g.qubits[0] == b && g.qubits[1] == a));
    });
}

}  // namespace

// Positions come in qubit order, so positions[i] belongs to qubits[i]. Without a costing, the gate
// errors and pair gates stay null and the rest is still filled in.
Json target_spec(const Target& target) {
    const std::vector<Point> positions = layout_qubits(target);
    auto costing = target_gate_set(target);
    Json qubits = Json::array();
    for (std::size_t i = 0; i < target.qubits.size(); ++i) {
        const TargetQubit& q = target.qubits[i];
        Json entry = Json::object();
        entry["qubit"] = i;
        entry["label"] = q.label ? Json(*q.label) : Json(nullptr);
        entry["x"] = number_or_null(positions[i].x);
        entry["y"] = number_or_null(positions[i].y);
        entry["readout_error"] =
            q.readout ? number_or_null((q.readout->p01 + q.readout->p10) * 0.5) : Json(nullptr);
        Json error_1q = nullptr;
        if (costing) {
            const std::uint16_t on[] = {static_cast<std::uint16_t>(i)};
            error_1q = number_or_null(target_gate_lookup(costing->costs, target, shown_gates(costing->basis).first, on).error);
        }
        entry["error_1q"] = error_1q;
        entry["t1_us"] = number_or_null(q.t1_us);
        entry["t2_us"] = number_or_null(q.t2_us);
        if (q.resonator) entry["resonator"] = true;
        qubits.push_back(std::move(entry));
    }
    Json pairs = Json::array();
    for (const auto& [a, b] : target.coupling) {
        Json entry = Json::object();
        entry["qubits"] = Json::array({a, b});
        Json error = nullptr, gate = nullptr;
        if (costing) {
            const std::uint16_t on[] = {a, b};
            // A direct pair is costed with the set's two-qubit gate and shows the name the lookup
            // found. Any other pair is costed as a move and named so, even when the lookup gives
            // no error.
            const bool direct = carries_gate(target, a, b);
            const char* compiler_gate = direct ? shown_gates(costing->basis).second : "move";
            GateLookup found = target_gate_lookup(costing->costs, target, compiler_gate, on);
            error = number_or_null(found.error);
            if (direct) {
                gate = found.gate ? Json(*found.gate) : Json(nullptr);
            } else {
                gate = "move";
            }
        }
        entry["error"] = error;
        entry["gate"] = gate;
        pairs.push_back(std::move(entry));
    }
    Json view = Json::object();
    view["name"] = target.name;
    view["hash"] = target_digest(target);
    view["qubits"] = std::move(qubits);
    view["pairs"] = std::move(pairs);
    return view;
}

}  // namespace vop::targets
