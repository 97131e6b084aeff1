/*
 * Prices six exact ways of computing a program's results without running them. evaluate_routes
 * lays out one record per route in fixed slots, and each helper fills its own record in place: on
 * success the applies flag, figures and usually a cost, otherwise just a reason, which leaves the
 * record not applying. The tableau, cut-rank and light-cone helpers read the parsed program, while
 * the bond bound and the contraction search share one gate list made from it. Programs with steps
 * are priced only by the tableau and dense routes. Work is kept as a base-2 logarithm, so it stays
 * readable where memory overflows to infinity.
 */
#include "shortcuts/routes.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "forms/clifford_ops.hpp"
#include "sim/cutrank/search.hpp"
#include "sim/tn/search.hpp"
#include "sim/tn/simplify.hpp"

namespace vop::shortcuts {

namespace {

using Cd = std::complex<double>;

const char* dynamic_why = "the program measures in the middle, resets after a gate or acts on what it measured";

// JSON has no infinity or NaN, so a figure that overflowed is written as null.
Json shortcuts_routes_float_json(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

std::string number(double x) { return double_plain_text(x); }

Route route(std::string name, std::vector<std::string> answers) {
    Route r;
    r.name = std::move(name);
    r.answers = std::move(answers);
    return r;
}

void stabilizer_route(const run::CircuitJob& job, Route& r) {
    const double n = job.program.num_qubits, g = static_cast<double>(job.program.ops.size());
    auto clifford = qasm::clifford_ops(job.program.ops);
    if (!clifford) {
        r.why = "not a Clifford circuit: " + clifford.error();
        return;
    }
    if (job.program.num_qubits > 32768) {
        r.why = "a Clifford circuit, but the tableau here holds at most 32768 qubits";
        return;
    }
    // 0.015625 is 1/64, so this is the number of 64-bit words that hold n bits: 100 qubits give
    // 1.5625, rounded up to 2.
    const double w64 = std::ceil(n * 0.015625);
    r.applies = true;
    r.figures["tableau_bits"] = shortcuts_routes_float_json(4.0 * n * n);
    r.why = "every gate is Clifford: the tableau of " + std::to_string(job.program.num_qubits) + " qubits, in polynomial time";
    // The floor of 1 keeps an empty program's logarithm at 0 instead of minus infinity. For 100
    // qubits and 1000 gates the work is 10000 * 2 + 2 * 1000 * 2 = 24000, about 2^14.55.
    r.cost = RouteCost{1.5 * n * n, std::log2(std::max(n * n * w64 + 2.0 * g * w64, 1.0))};
}

void cutrank_route(const run::CircuitJob& job, bool thorough, Route& r) {
    auto order = search_cut_order(job.program, thorough);
    if (!order) {
        r.why = order.error();
        return;
    }
    const double n = job.program.num_qubits, g = static_cast<double>(job.program.ops.size());
    const double w64 = std::ceil(n * 0.015625);
    std::uint64_t widest = 0;
    double s = 0.0;
    for (std::size_t rank : order->ranks) {
        widest = std::max<std::uint64_t>(widest, rank);
        // A rank of 1024 or more is past a double's range and counts as infinity. The route then
        // still applies, with an infinite cost, rather than being dropped. Ranks 1, 2, 1 give s =
        // 2 + 4 + 2 = 8.
        s += rank >= 1024 ? INFINITY : std::ldexp(1.0, static_cast<int>(rank));
    }
    const double work = n * n * w64 + 3.0 * s + 2.0 * g * w64;
    r.applies = true;
    r.figures["widest_cut"] = widest;
    r.why = std::string("a Clifford circuit then one layer of one-qubit gates: along ") +
            (thorough ? "the best of several order searches" : "a quick order search") + ", the widest cut is " +
            std::to_string(widest) + " bits";
    // Memory follows the widest cut alone, at 16 bytes for each of its 2^widest entries, while the
    // work above sums over the cuts: a widest cut of 2 bits costs 64 bytes.
    r.cost = RouteCost{16.0 * (widest >= 1024 ? INFINITY : std::ldexp(1.0, static_cast<int>(widest))),
                       std::log2(std::max(work, 1.0))};
}

// Maps a double to an integer whose signed order is a total order. Values with a clear sign bit
// keep their bits; the others have their magnitude bits flipped, so larger magnitudes sort lower.
// Thus -0.0 becomes -1, just below 0.0 at 0, and a positive NaN sorts above infinity instead of
// failing each comparison.
std::int64_t total_order_key(double x) {
    const std::uint64_t bits = double_bits(x);
    return (bits >> 63) != 0 ? static_cast<std::int64_t>(~bits | (std::uint64_t{1} << 63)) : static_cast<std::int64_t>(bits);
}

void mps_route(const run::CircuitJob& job, std::span<const SvOp> ops, Route& r) {
    const std::uint32_t n = job.program.num_qubits;
    if (n > 4096) {
        r.why = "the matrix product state here holds at most 4096 qubits";
        return;
    }
    const std::vector<double> b = mps_bond_bound(n, ops);
    std::size_t at = 0;
    // The strict comparison keeps the first of several equally wide cuts, so the reported position
    // is deterministic.
    for (std::size_t c = 1; c < b.size(); ++c)
        if (total_order_key(b[c]) > total_order_key(b[at])) at = c;
    const double bond = b[at];
    double memory = 0.0;
    // Qubit i's tensor has 2 * 2^b[i] * 2^b[i + 1] entries of 16 bytes. Two qubits joined by one
    // CNOT have b = 0, 1, 0, so each tensor takes 64 bytes and the state 128.
    for (std::uint32_t i = 0; i < n; ++i) memory += 2.0 * std::exp2(b[i]) * std::exp2(b[i + 1]) * 16.0;
    double d = 0.0;
    for (const qasm::Op& op : job.program.ops) {
        if (op.qubits.empty()) {
            d += 1.0;
            continue;
        }
        const auto [lo, hi] = std::minmax_element(op.qubits.begin(), op.qubits.end());
        // A gate counts once for each neighbouring step it spans, so one on qubits 3 and 7 adds 4;
        // a one-qubit gate spans 0 and is raised to 1.
        d += std::max(static_cast<double>(*hi) - static_cast<double>(*lo), 1.0);
    }
    r.applies = true;
    r.figures["log2_bond"] = shortcuts_routes_float_json(round2(bond));
    r.figures["at_cut"] = static_cast<std::uint64_t>(at);
    // The logarithm of d updates, each cubic in the bond dimension 2^bond: bond 1 with d = 8 gives
    // 3 + 3 = 6.
    r.cost = RouteCost{memory, 3.0 * bond + std::log2(std::max(d, 1.0))};
    if (bond == 0.0) {
        r.why = "no gate entangles across any cut: a product state";
    } else {
        r.why = "along the qubits' own order, the bond is at most 2^" + number(round2(bond)) + " (between qubits " +
                std::to_string(at == 0 ? 0 : at - 1) + " and " + std::to_string(at) + "), by the gates crossing each cut";
    }
}

void light_cone_route(const run::CircuitJob& job, Route& r) {
    const LightCone cone = widest_light_cone(job.program.num_qubits, job.program.ops);
    r.applies = true;
    r.figures["widest"] = cone.width;
    r.figures["qubit"] = cone.qubit;
    // Prices a dense state of the cone's qubits alone, with each cone gate passing over its
    // 2^width entries: width 3 and 8 gates give 128 bytes and a log2 work of 3 + 3 = 6.
    r.cost = RouteCost{16.0 * std::exp2(static_cast<double>(cone.width)),
                       std::log2(std::max(static_cast<double>(cone.gates), 1.0)) + static_cast<double>(cone.width)};
    r.why = "a one-qubit expectation value needs only its backward light cone: at most " + std::to_string(cone.width) +
            " qubits (that of qubit " + std::to_string(cone.qubit) + ")";
}

void tensor_network_route(const run::CircuitJob& job, std::span<const SvOp> ops, bool thorough, Route& r) {
    if (!thorough) {
        // The route applies here but its cost stays empty, so a reader of the records must not
        // assume that applies implies a price.
        r.applies = true;
        r.why = "not searched: a contraction search takes seconds to minutes; ask for a thorough check";
        return;
    }
    const std::uint32_t n = job.program.num_qubits;
    // The network is closed with a fixed output bit string, so repeated calls price the same
    // amplitude.
    auto built = tn::tn_build(n, ops, probe_bits(n));
    if (!built) {
        r.why = "the network does not build: " + tn::tn_error_text(built.error());
        return;
    }
    tn::TensorNetwork network = std::move(built).value();
    if (auto done = tn::tn_simplify(network); !done) {
        r.why = done.error();
        return;
    }
    const auto positions = tn::tn_tensor_positions(network.tensors, network.coords);
    const auto [order0, order1] = tn::tn_sweep_orders(positions);
    // Two sweep orders over the tensors' positions become starting plans for the search.
    const std::vector<std::vector<tn::Step>> seeds{tn::tn_plan_from_order(order0), tn::tn_plan_from_order(order1)};
    const std::vector<tn::IndexList> lists = tn::tn_index_lists(network);
    auto plan = tn::tn_search_order(lists, network.dims, network.open, tn::SearchSettings{}, 4, seeds);
    if (!plan) {
        r.why = plan.error();
        return;
    }
    // The multiply-adds are scaled by the number of slices, so slicing lowers the memory below but
    // its repeated work is still charged.
    const double p = plan->multiply_adds * plan->slices;
    // Dividing the natural logarithm by ln 2 gives the base-2 one: 1024 entries give 10.
    const double l = portable_log(plan->largest_tensor) / 0.6931471805599453;
    r.applies = true;
    r.figures["log2_largest_tensor"] = shortcuts_routes_float_json(round2(l));
    r.figures["log10_multiply_adds"] = shortcuts_routes_float_json(round2(std::log10(std::max(p, 1.0))));
    // Memory counts just the largest intermediate tensor, at 16 bytes an entry: 2^20 entries price
    // at 16 MiB.
    r.cost = RouteCost{16.0 * std::exp2(l), std::log2(std::max(p, 1.0))};
    r.why = "one amplitude by the contraction tree the search finds: its largest intermediate 2^" + number(round2(l)) +
            " entries";
}

}  // namespace

double round2(double x) { return std::round(100.0 * x) / 100.0; }

std::vector<std::uint8_t> probe_bits(std::uint32_t n) {
    // The stream starts from a constant and gives one bit per draw, so the string for a smaller n
    // is a prefix of that for a larger one.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<std::uint8_t> bits(n);
    for (std::uint32_t i = 0; i < n; ++i) bits[i] = static_cast<std::uint8_t>(splitmix64_next(state) & 1);
    return bits;
}

// Regroups the matrix so that a row is chosen by the left qubits' output and input bits and a
// column by the right ones', then counts pivots by Gaussian elimination. A product of a left and a
// right operator has rank 1; a CNOT split between its qubits has rank 2. `left` needs one entry
// per qubit of the operation.
std::uint64_t operator_schmidt_rank(const SvOp& op, const std::vector<bool>& left) {
    const std::size_t k = op.qubits.size();
    std::vector<std::size_t> lp, rp;
    for (std::size_t i = 0; i < k; ++i) (left[i] ? lp : rp).push_back(i);
    // With all qubits on one side there is nothing to regroup and the answer is 0, not 1;
    // mps_bond_bound raises it to 1 before taking the logarithm.
    if (lp.empty() || rp.empty()) return 0;
    const std::uint64_t dim = std::uint64_t{1} << k;
    const std::uint64_t rows = std::uint64_t{1} << (2 * lp.size()), cols = std::uint64_t{1} << (2 * rp.size());
    std::vector<Cd> m(rows * cols);
    // Packs the bits of x at the given positions, position 0 being the most significant of k: for
    // k = 3, x = 110 in binary and positions 0 and 2, the result is 10.
    const auto bits_of = [&](std::uint64_t x, const std::vector<std::size_t>& positions) {
        std::uint64_t out = 0;
        for (std::size_t p : positions) out = (out << 1) | ((x >> (k - 1 - p)) & 1);
        return out;
    };
    const std::uint64_t lw = std::uint64_t{1} << lp.size(), rw = std::uint64_t{1} << rp.size();
    for (std::uint64_t r = 0; r < dim; ++r)
        for (std::uint64_t s = 0; s < dim; ++s) {
            const SvComplex u = op.matrix[r * dim + s];
            m[(bits_of(r, lp) * lw + bits_of(s, lp)) * cols + bits_of(r, rp) * rw + bits_of(s, rp)] = Cd(u.re, u.im);
        }
    double largest = 0.0;
    for (const Cd& x : m) {
        const double a = std::sqrt(x.real() * x.real() + x.imag() * x.imag());
        if (!std::isnan(a)) largest = std::max(largest, a);
    }
    if (largest == 0.0) return 0;
    // The threshold scales with the largest entry, so rounding residue left by the elimination
    // does not count as rank, whatever the matrix's overall scale.
    const double tol = largest * 1e-9;
    const auto modulus = [](Cd x) { return std::sqrt(x.real() * x.real() + x.imag() * x.imag()); };
    // p is both the next pivot row and the rank found so far. Taking the largest modulus in the
    // column as pivot keeps the factors f small and limits rounding growth.
    std::uint64_t p = 0;
    for (std::uint64_t j = 0; j < cols && p < rows; ++j) {
        std::uint64_t pivot = p;
        for (std::uint64_t i = p + 1; i < rows; ++i)
            if (modulus(m[i * cols + j]) > modulus(m[pivot * cols + j])) pivot = i;
        // Written as a negated comparison so that a NaN modulus skips the column too.
        if (!(modulus(m[pivot * cols + j]) > tol)) continue;
        if (pivot != p)
            for (std::uint64_t c = 0; c < cols; ++c) std::swap(m[pivot * cols + c], m[p * cols + c]);
        for (std::uint64_t i = p + 1; i < rows; ++i) {
            const Cd f = m[i * cols + j] / m[p * cols + j];
            if (f.real() == 0.0 && f.imag() == 0.0) continue;
            for (std::uint64_t c = j; c < cols; ++c) m[i * cols + c] -= f * m[p * cols + c];
        }
        ++p;
    }
    return p;
}

// Schmidt ranks multiply from gate to gate at a cut, so their logarithms add up to an upper bound.
// Entry c is the cut between qubits c - 1 and c; a gate on qubits 2 and 5 adds to cuts 3, 4 and 5.
// Qubits must be below n.
std::vector<double> mps_bond_bound(std::uint32_t n, std::span<const SvOp> ops) {
    std::vector<double> sum(std::size_t{n} + 1, 0.0);
    for (const SvOp& op : ops) {
        if (op.qubits.empty()) throw std::logic_error("a gate has qubits");
        const auto [lo, hi] = std::minmax_element(op.qubits.begin(), op.qubits.end());
        std::vector<bool> previous;
        double contribution = 0.0;
        for (std::uint64_t c = std::uint64_t{*lo} + 1; c <= *hi; ++c) {
            std::vector<bool> split(op.qubits.size());
            for (std::size_t i = 0; i < op.qubits.size(); ++i) split[i] = op.qubits[i] < c;
            // The split changes only when the cut passes one of the gate's qubits, so a two-qubit
            // gate needs one rank computation however far apart its qubits lie.
            if (split != previous) {
                contribution = std::log2(static_cast<double>(std::max<std::uint64_t>(operator_schmidt_rank(op, split), 1)));
                previous = std::move(split);
            }
            sum[c] += contribution;
        }
    }
    // No state exceeds rank 2^min(c, n - c) across cut c. With 4 qubits, five CNOTs across cut 1
    // sum to 5 but are capped at 1, and the two outer cuts end at 0.
    for (std::uint64_t c = 0; c <= n; ++c) sum[c] = std::min(sum[c], static_cast<double>(std::min<std::uint64_t>(c, n - c)));
    return sum;
}

LightCone widest_light_cone(std::uint32_t n, std::span<const qasm::Op> ops) {
    LightCone best;
    if (n == 0) return best;
    const std::size_t words = (std::size_t{n} + 63) / 64;
    for (std::uint32_t q = 0; q < n; ++q) {
        std::vector<std::uint64_t> cone(words, 0);
        cone[q / 64] |= std::uint64_t{1} << (q % 64);
        std::uint64_t size = 1, gates = 0;
        // Walks from the last gate to the first, because a gate that joins the cone widens it for
        // the gates before it. For CNOTs on (0, 1) then (1, 2), qubit 0 reaches width 2, while
        // qubits 1 and 2 both reach 3.
        for (std::size_t i = ops.size(); i-- > 0;) {
            const auto& qubits = ops[i].qubits;
            const bool touches = std::any_of(qubits.begin(), qubits.end(), [&](std::uint32_t x) {
                return (cone.at(x / 64) >> (x % 64) & 1) != 0;
            });
            if (!touches) continue;
            ++gates;
            for (std::uint32_t x : qubits) {
                std::uint64_t& word = cone.at(x / 64);
                const std::uint64_t bit = std::uint64_t{1} << (x % 64);
                if ((word & bit) == 0) {
                    word |= bit;
                    ++size;
                }
            }
        }
        // Ties keep the lowest qubit, so that example reports qubit 1.
        if (size > best.width) best = {size, q, gates};
    }
    return best;
}

std::vector<Route> evaluate_routes(const run::CircuitJob& job, bool thorough) {
    // The indices used below depend on this order; moving an entry means changing them too.
    std::vector<Route> routes{route("stabilizer", {"counts", "expectations"}),
                              route("cutrank", {"counts", "amplitudes"}),
                              route("mps", {"counts", "amplitudes", "expectations"}),
                              route("light_cone", {"one_qubit_expectations"}),
                              route("tensor_network", {"amplitudes"}),
                              route("statevector", {"counts", "amplitudes", "expectations"})};
    stabilizer_route(job, routes[0]);
    if (job.program.steps) {
        for (std::size_t i = 1; i <= 4; ++i) routes[i].why = dynamic_why;
    } else {
        cutrank_route(job, thorough, routes[1]);
        auto ops = job.program.sv_ops();
        if (!ops) {
            // Only the two routes that need the gate list take its error; the light cone is still
            // priced.
            for (std::size_t i : {std::size_t{2}, std::size_t{4}}) routes[i].why = ops.error();
        } else {
            mps_route(job, *ops, routes[2]);
            tensor_network_route(job, *ops, thorough, routes[4]);
        }
        light_cone_route(job, routes[3]);
    }
    const std::uint32_t n = job.program.num_qubits;
    Route& sv = routes[5];
    sv.applies = true;
    sv.figures["log2_amplitudes"] = std::uint64_t{n};
    // The memory overflows to infinity from 1020 qubits on, while the work, a sum of logarithms,
    // stays finite: 10 qubits and 32 gates give 16384 bytes and 5 + 10 = 15.
    sv.cost = RouteCost{16.0 * std::exp2(static_cast<double>(n)),
                        std::log2(std::max(static_cast<double>(job.program.ops.size()), 1.0)) + n};
    sv.why = "the dense state: 2^" + std::to_string(n) + " amplitudes";
    return routes;
}

}  // namespace vop::shortcuts
