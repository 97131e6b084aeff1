// The driver of the chain, the contraction and the route finder, run by hand:
//   tn_bench shortcuts [--thorough] < FILE   the shortcuts command's compact answer
//   tn_bench networks DIR                    each benchmark network's index lists, one file each
//   tn_bench speed [mps|contraction|routes]  the speed table (or one part), every figure beside
//                                            its limit or peer
#include <bit>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/splitmix.hpp"
#include "qasm/elab.hpp"
#include "shortcuts/command.hpp"
#include "sim/mps/readouts.hpp"
#include "sim/mps/simulate.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/tn/contract.hpp"
#include "sim/tn/search.hpp"
#include "sim/tn/simplify.hpp"

namespace {

using namespace vop;
using Clock = std::chrono::steady_clock;
using Cd = std::complex<double>;

// Takes a start point rather than a callable, so a caller can time several statements in a row.
// The steady clock never jumps when the system time is set.
double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The top 53 bits of a draw, scaled by 2^-53, fill a double exactly and lie in [0, 1); taking off
// 0.5 gives [-0.5, 0.5). A draw of 2^63 becomes 2^52 after the shift, then 0.5, then 0. Advances
// `s` by one draw.
double centred(std::uint64_t& s) { return static_cast<double>(splitmix64_next(s) >> 11) * 0x1.0p-53 - 0.5; }

// Fills d columns with random complex entries and keeps the Q factor of their QR as the gate. `s`
// moves on by 2 * d * d draws (32 for a two-qubit gate), so calls in a row give different gates
// from one seed.
std::vector<SvComplex> random_unitary(std::size_t d, std::uint64_t& s) {
    std::vector<std::vector<Cd>> columns(d, std::vector<Cd>(d));
    for (auto& c : columns)
        for (Cd& x : c) x = Cd(centred(s), centred(s));
    const mps::QrFactors qr = mps::gram_schmidt_qr(columns, d);
    std::vector<SvComplex> m(d * d);
    // Q is held by columns, q[column][row], while a gate matrix is row-major, so the indices swap
    // here.
    for (std::size_t r = 0; r < d; ++r)
        for (std::size_t c = 0; c < d; ++c) m[r * d + c] = {qr.q[c][r].real(), qr.q[c][r].imag()};
    return m;
}

// Even layers pair qubits (0,1), (2,3) and so on, odd layers (1,2), (3,4): for n = 4 and depth 2
// the gates fall on (0,1), (2,3), (1,2). Gates are drawn in layer order from one stream, so a
// shallower circuit with the same n and seed is a prefix of a deeper one.
std::vector<SvOp> brickwork(std::uint32_t n, std::uint32_t depth, std::uint64_t seed) {
    std::uint64_t s = seed;
    std::vector<SvOp> ops;
    for (std::uint32_t layer = 0; layer < depth; ++layer)
        for (std::uint32_t q = layer % 2; q + 1 < n; q += 2) ops.push_back({{q, q + 1}, random_unitary(4, s)});
    return ops;
}

// A Hadamard on qubit 0, then a chain of controlled-NOTs that carries its value from each qubit to
// the next. The 4 x 4 matrix swaps the last two basis states, so the high bit of its index is the
// control. Needs n of at least 1, as the first gate is added regardless.
std::vector<SvOp> ghz(std::uint32_t n) {
    const double r = 1.0 / std::sqrt(2.0);
    std::vector<SvOp> ops{{{0}, {{r, 0}, {r, 0}, {r, 0}, {-r, 0}}}};
    for (std::uint32_t q = 0; q + 1 < n; ++q) {
        ops.push_back({{q, q + 1}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0},
                                    {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}});
    }
    return ops;
}

// The chain as a dense vector (qubit q at bit n - 1 - q), for the true fidelity.
std::vector<Cd> chain_vector(const mps::Mps& chain) {
    // Before qubit q is taken in, v holds 2^q prefixes times the current bond. It starts as one
    // empty prefix with amplitude 1 and a bond of 1.
    std::vector<Cd> v{Cd(1, 0)};  // [prefix][bond]
    std::uint64_t bond = 1;
    for (std::uint64_t q = 0; q < chain.qubits; ++q) {
        const std::uint64_t dr = chain.right_dims[q];
        const std::uint64_t prefixes = v.size() / bond;
        // Zeroed because the loop over l adds one term per left bond value into the same entry.
        // The new qubit's value p becomes the lowest bit of the prefix (x = 1, p = 0 gives 2),
        // which leaves qubit 0 at the top once the loop ends.
        std::vector<Cd> next(prefixes * 2 * dr, Cd(0, 0));
        for (std::uint64_t x = 0; x < prefixes; ++x)
            for (std::uint64_t l = 0; l < bond; ++l) {
                const Cd a = v[x * bond + l];
                // A zero amplitude adds nothing to the sums, so its inner loops are skipped.
                if (a == Cd(0, 0)) continue;
                for (std::uint64_t p = 0; p < 2; ++p)
                    for (std::uint64_t r = 0; r < dr; ++r) next[((x * 2 + p) * dr) + r] += a * chain.tensors[q][(l * 2 + p) * dr + r];
            }
        v = std::move(next);
        bond = dr;
    }
    return v;
}

// A dense vector of n qubits (two planes of doubles) fits when the machine has twice its size
// available.
bool fits_in_memory(std::uint32_t n) {
    // Each line is read as a name and a number; the rest of the line, such as the unit, is dropped
    // below so that the next read starts on a name.
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    while (info >> key >> kib) {
        // 16 bytes per amplitude: for n = 28 the vector takes 4 GiB, so 8 GiB must be available.
        if (key == "MemAvailable:") return static_cast<double>(kib) * 1024.0 >= 2.0 * std::ldexp(16.0, static_cast<int>(n));
        info.ignore(256, '\n');
    }
    // Reached when the file can't be read or lacks the key; 24 qubits take 256 MiB.
    return n <= 24;
}

void mps_rows() {
    std::printf("mps: seconds, work units per second, max_bond_used, fidelity estimate / true, state vector seconds\n");
    {
        // The time covers both the simulation and the sampling, but not the printing.
        const auto start = Clock::now();
        auto chain = mps::mps_simulate(60, ghz(60), 64, 1e-12, ~std::uint64_t{0});
        const auto samples = mps::mps_sample(chain.value(), 1000, 1);
        const double t = seconds(start);
        std::printf("  GHZ-60 + 1000 shots  %.4f s  (limit 0.050 s)  bond %llu  %zu shots\n", t,
                    static_cast<unsigned long long>(chain->max_bond_used), samples.size());
    }
    // The seed depends on n alone, so for each n the depth-6 circuit is the first six layers of
    // the depth-20 one.
    for (std::uint32_t depth : {6u, 20u}) {
        for (std::uint32_t n : {20u, 24u, 28u}) {
            const auto ops = brickwork(n, depth, 100 + n);
            const auto start = Clock::now();
            auto chain = mps::mps_simulate(n, ops, 64, 1e-12, ~std::uint64_t{0});
            const double t = seconds(start);
            std::string truth = "-";
            std::string dense_time = "does not fit here";
            if (fits_in_memory(n)) {
                // Started before the allocation, so the dense time includes making the state as
                // well as applying the gates.
                const auto sv_start = Clock::now();
                StateVector state = state_vector_new(n).value();
                for (const SvOp& op : ops) (void)sv_apply_op(state, op);
                dense_time = std::to_string(seconds(sv_start)) + " s";
                // The true fidelity needs the chain expanded to all 2^n amplitudes as well, so it
                // is worked out at 20 qubits only; larger rows show "-".
                if (n <= 20) {
                    const std::vector<Cd> v = chain_vector(*chain);
                    Cd overlap(0, 0);
                    // The inner product of the two states pairs entries by index, so both vectors
                    // must put qubit q at the same bit. std::norm below gives the squared
                    // magnitude, which is the fidelity itself and not its root.
                    for (std::size_t i = 0; i < v.size(); ++i) overlap += std::conj(Cd(state.re[i], state.im[i])) * v[i];
                    truth = std::to_string(std::norm(overlap));
                }
            }
            std::printf("  brickwork n=%u depth %u  %.3f s  %.3g units/s  bond %llu  fidelity %.6f / %s  statevector %s%s\n",
                        n, depth, t, static_cast<double>(chain->work) / t,
                        static_cast<unsigned long long>(chain->max_bond_used), chain->fidelity_estimate, truth.c_str(),
                        dense_time.c_str(), depth == 6 ? "  (target: at most 1/10 of the state vector at n=28)" : "");
        }
    }
}

// Builds the network with one 0 bit per qubit and simplifies it in place, so tensor counts, costs
// and written lists all describe the simplified network.
tn::TensorNetwork network_of(std::uint32_t n, const std::vector<SvOp>& ops) {
    std::vector<std::uint8_t> bits(n, 0);
    tn::TensorNetwork net = tn::tn_build(n, ops, bits).value();
    (void)tn::tn_simplify(net);
    return net;
}

// Turns the tensors' positions into two sweep orders and hands the plans made from them to the
// search as starting points, beside the given number of restarts. Only index lists and dimensions
// go in, not the tensors' data.
tn::ContractionPlan search(const tn::TensorNetwork& net, std::uint64_t restarts) {
    const auto positions = tn::tn_tensor_positions(net.tensors, net.coords);
    const auto [a, b] = tn::tn_sweep_orders(positions);
    const std::vector<std::vector<tn::Step>> seeds{tn::tn_plan_from_order(a), tn::tn_plan_from_order(b)};
    const auto lists = tn::tn_index_lists(net);
    return tn::tn_search_order(lists, net.dims, net.open, tn::SearchSettings{}, restarts, seeds).value();
}

// A layer of Hadamards first spreads the all-zero input, then come the transform's own Hadamards
// and controlled phases, without the closing swaps. For n = 4 that makes 4 + 4 + 6 = 14 gates.
std::vector<SvOp> qft(std::uint32_t n) {
    const double r = 1.0 / std::sqrt(2.0);
    std::vector<SvOp> ops;
    for (std::uint32_t q = 0; q < n; ++q) ops.push_back({{q}, {{r, 0}, {r, 0}, {r, 0}, {-r, 0}}});
    for (std::uint32_t q = 0; q < n; ++q) {
        ops.push_back({{q}, {{r, 0}, {r, 0}, {r, 0}, {-r, 0}}});
        for (std::uint32_t k = q + 1; k < n; ++k) {
            // The angle halves with distance: pi/2 for neighbours, pi/4 for qubits two apart.
            const double angle = M_PI / std::ldexp(1.0, static_cast<int>(k - q));
            std::vector<SvComplex> m(16, {0, 0});
            // A diagonal matrix that turns only the state with both qubits at 1, so the order of
            // the pair {k, q} makes no difference.
            m[0] = m[5] = m[10] = {1, 0};
            m[15] = {std::cos(angle), std::sin(angle)};
            ops.push_back({{k, q}, m});
        }
    }
    return ops;
}

// A rows x cols lattice: layers of random two-qubit gates on alternating row and column
// pairs, shifted every other round.
std::vector<SvOp> grid_circuit(std::uint32_t rows, std::uint32_t cols, std::uint32_t depth, std::uint64_t seed) {
    std::vector<SvOp> ops;
    for (std::uint32_t layer = 0; layer < depth; ++layer) {
        // Layers 0 and 1 have shift 0, layers 2 and 3 shift 1, then it repeats. With two rows, a
        // column layer at shift 1 has no pair to join and adds no gates.
        const std::uint32_t shift = (layer / 2) % 2;
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) {
                const std::uint32_t q = r * cols + c;
                // The test on c + 1 stops a pair from running over the row's end into the next
                // row; the test on r + 1 below does the same for the last row.
                if (layer % 2 == 0 && c % 2 == shift && c + 1 < cols) ops.push_back({{q, q + 1}, random_unitary(4, seed)});
                if (layer % 2 == 1 && r % 2 == shift && r + 1 < rows) ops.push_back({{q, q + cols}, random_unitary(4, seed)});
            }
    }
    return ops;
}

// The name serves as the row's label and as the file name, so it must be unique in the list.
struct Named {
    std::string name;
    std::uint32_t n;
    std::vector<SvOp> ops;
};

// Sizes and seeds are all fixed, so each call gives the same list; the clean-up in
// contraction_rows relies on this to find the files again by name.
std::vector<Named> benchmark_networks() {
    std::vector<Named> out;
    out.push_back({"ghz-20", 20, ghz(20)});
    for (std::uint32_t n : {8u, 12u}) out.push_back({"brick-" + std::to_string(n), n, brickwork(n, 4, n)});
    std::vector<SvOp> grid;
    std::uint64_t s = 5;
    for (int layer = 0; layer < 4; ++layer)
        for (std::uint32_t q = 0; q < 9; ++q) {
            // Unlike grid_circuit, one layer joins all neighbours of a row, so qubit 1 takes part
            // in both (0,1) and (1,2).
            if (layer % 2 == 0 && q % 3 < 2) grid.push_back({{q, q + 1}, random_unitary(4, s)});
            if (layer % 2 == 1 && q < 6) grid.push_back({{q, q + 3}, random_unitary(4, s)});
        }
    out.push_back({"grid-3x3", 9, grid});
    for (std::uint32_t n = 4; n <= 8; ++n) out.push_back({"qft-" + std::to_string(n), n, qft(n)});
    // Deeper circuits whose networks stay wide after simplification.
    out.push_back({"brick-8-d8", 8, brickwork(8, 8, 81)});
    out.push_back({"brick-10-d6", 10, brickwork(10, 6, 106)});
    out.push_back({"grid-3x3-d8", 9, grid_circuit(3, 3, 8, 338)});
    out.push_back({"grid-3x4-d6", 12, grid_circuit(3, 4, 6, 346)});
    // Small enough for numpy's exhaustive "optimal" path.
    out.push_back({"brick-6-d6", 6, brickwork(6, 6, 66)});
    out.push_back({"brick-7-d5", 7, brickwork(7, 5, 75)});
    out.push_back({"grid-2x3-d6", 6, grid_circuit(2, 3, 6, 236)});
    out.push_back({"grid-2x4-d8", 8, grid_circuit(2, 4, 8, 248)});
    return out;
}

// Each benchmark network with our plan's cost at 8 restarts, as the comparison script reads it.
bool write_network(const std::string& dir, const std::string& name, const tn::TensorNetwork& net, double ours) {
    Json lists = Json::array();
    for (const tn::Tensor& t : net.tensors) lists.push_back(t.indices);
    std::ofstream out(dir + "/" + name + ".json");
    out << Json{{"name", name}, {"tensors", lists}, {"ours", ours}}.dump() << "\n";
    // Flushed before the test, since a failed write may show only when the buffer goes out.
    out.flush();
    if (!out) std::fprintf(stderr, "cannot write %s/%s.json; give a folder that exists\n", dir.c_str(), name.c_str());
    return static_cast<bool>(out);
}

// numpy's greedy and optimal paths beside ours, by the script next to this file, in this run.
void compare_with_numpy(const std::string& dir) {
    const std::string script = VOP_TN_COMPARE_SCRIPT;
    // Debian's python3-numpy serves the system interpreter, whatever python3 a PATH names first.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + dir + "' 2>&1";
    // The command sends its error output to the same pipe, so the script's complaints appear
    // indented in the table too.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::printf("  numpy peers: cannot run %s\n", script.c_str());
        return;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::printf("  %s", line);
    // A missing interpreter also ends here: popen starts a shell, which then exits with a nonzero
    // status.
    if (pclose(pipe) != 0) std::printf("  numpy peers: the script failed; install python3-numpy to see them\n");
}

// The cheapest pairwise order by the same rule, by dynamic programming over subsets of the
// tensors (3^n steps): for networks of at most 18 tensors whose indices all have dimension 2
// and join two tensors at most. Negative when out of reach.
double exhaustive_optimum(const tn::TensorNetwork& net) {
    const std::size_t n = net.tensors.size();
    std::map<std::uint32_t, int> bit;
    // emplace leaves an index already present alone, so the indices get the bit numbers 0, 1, 2 in
    // order of first sight.
    for (const tn::Tensor& t : net.tensors)
        for (std::uint32_t i : t.indices) bit.emplace(i, static_cast<int>(bit.size()));
    // 18 tensors already mean 2^18 table entries and about 387 million splits; 64 is the width of
    // an index mask.
    if (n > 18 || bit.size() > 64) return -1.0;
    // legs[set] is the mask of indices left open once the tensors in `set` are contracted into
    // one, and cost[set] the least cost of getting there. Sets are visited in rising order, and a
    // proper subset is a smaller number, so both halves of a split are ready when needed.
    std::vector<std::uint64_t> legs(std::size_t{1} << n, 0);
    std::map<std::uint32_t, int> ends;
    for (std::size_t k = 0; k < n; ++k)
        for (std::uint32_t i : net.tensors[k].indices) {
            if (net.dims[i] != 2 || ++ends[i] > 2) return -1.0;
            legs[std::size_t{1} << k] |= std::uint64_t{1} << bit[i];
        }
    std::vector<double> cost(legs.size(), 0.0);
    for (std::size_t set = 1; set < legs.size(); ++set) {
        // The lowest tensor of the set: for 110 this gives 010.
        const std::size_t low = set & (~set + 1);
        if (set == low) continue;
        // Tensors on indices {0,1} and {1,2} have masks 011 and 110; the exclusive or leaves 101,
        // without the shared index 1. This holds only because no index has more than two ends.
        legs[set] = legs[low] ^ legs[set ^ low];  // an index inside the set is summed away
        double best = std::numeric_limits<double>::infinity();
        // Walks the proper non-empty subsets of `set` downwards: for 101 they are 100 and 001.
        // Only the half holding `low` is tried, so a split isn't counted again with its halves
        // swapped.
        for (std::size_t a = (set - 1) & set; a != 0; a = (a - 1) & set) {
            if ((a & low) == 0) continue;
            // A step costs the product of all indices it touches, here 2 to their number: masks
            // 011 and 110 touch three, so 8.
            const double c = cost[a] + cost[set ^ a] + std::ldexp(1.0, std::popcount(legs[a] | legs[set ^ a]));
            if (c < best) best = c;
        }
        cost[set] = best;
    }
    return n == 0 ? 0.0 : cost.back();
}

void contraction_rows() {
    std::printf("contraction order: our cost at 8 restarts (the sum over steps of the touched indices' product), "
                "beside the exhaustive optimum by the same rule\n");
    // mkdtemp writes the folder's name over the X's, so this must be a writable array. If it
    // fails, the table is still printed, without the numpy rows.
    char folder[] = "/tmp/tn_bench.XXXXXX";
    const bool have_dir = mkdtemp(folder) != nullptr;
    for (const Named& b : benchmark_networks()) {
        const tn::TensorNetwork net = network_of(b.n, b.ops);
        std::set<std::uint32_t> indices;
        for (const tn::Tensor& t : net.tensors) indices.insert(t.indices.begin(), t.indices.end());
        const auto start = Clock::now();
        const tn::ContractionPlan plan = search(net, 8);
        const double t = seconds(start);
        const double optimum = exhaustive_optimum(net);
        // An optimum of 0 means no contraction was left to do, so the ratio is shown as "-"
        // instead of dividing by zero.
        const std::string beside =
            optimum < 0 ? "optimum out of reach"
                        : "optimum " + std::to_string(static_cast<long long>(optimum)) + " (ours / optimum " +
                              (optimum > 0 ? std::to_string(plan.total() / optimum).substr(0, 5) : std::string("-")) + ")";
        std::printf("  %-12s %3zu tensors %3zu indices  cost %-8.6g largest 2^%.2f  %.3f s  %s\n", b.name.c_str(),
                    net.tensors.size(), indices.size(), plan.total(), std::log2(std::max(plan.largest_tensor, 1.0)), t,
                    beside.c_str());
        if (have_dir) (void)write_network(folder, b.name, net, plan.total());
    }
    std::printf("  beside numpy.einsum_path (targets: ours <= greedy on every network, ours <= 1.25 x optimal)\n");
    if (have_dir) {
        compare_with_numpy(folder);
        // The files go first because rmdir removes only an empty folder.
        for (const Named& b : benchmark_networks()) std::remove((std::string(folder) + "/" + b.name + ".json").c_str());
        rmdir(folder);
    }
    std::printf("search time (brick-12), restarts x threads, the same plan on both\n");
    const tn::TensorNetwork net = network_of(12, brickwork(12, 6, 3));
    for (std::uint64_t restarts : {1u, 4u, 8u, 64u}) {
        double times[2];
        std::vector<tn::Step> plans[2];
        int k = 0;
        for (std::uint64_t threads : {1u, 8u}) {
            // Lives to the end of the loop body, so it spans the whole search; made before the
            // clock starts.
            SvProcessorOverride override(threads);
            const auto start = Clock::now();
            plans[k] = search(net, restarts).steps;
            times[k++] = seconds(start);
        }
        std::printf("  %2llu restarts  1 thread %.3f s  8 threads %.3f s  same plan: %s\n",
                    static_cast<unsigned long long>(restarts), times[0], times[1], plans[0] == plans[1] ? "yes" : "NO");
    }
    std::vector<std::uint64_t> dims{256, 256, 256};
    // A 256 x 256 matrix times another over the shared index 1: 256^3 = 2^24 multiply-adds, the
    // figure divided by the time below.
    tn::Tensor a{{0, 1}, std::vector<Cd>(65536, Cd(0.5, 0.25))}, b{{1, 2}, std::vector<Cd>(65536, Cd(0.25, -0.5))};
    const auto start = Clock::now();
    const auto product = tn::tn_contract_pair(a, b, dims, {});
    const double t = seconds(start);
    std::printf("pair contraction M*K*N = 2^24: %.3g multiply-adds per second (%zu entries; not measured beside a "
                "peer: time a one-thread numpy.matmul of the same shapes by hand)\n", 16777216.0 / t, product->data.size());
}

std::string random_clifford(std::uint32_t n, std::uint64_t seed) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q;";
    std::uint64_t s = seed;
    for (std::uint32_t i = 0; i < 4 * n; ++i) {
        // The offset from a lies in 1 to n - 1, so b never equals a: with n = 4, a = 3 and a
        // remainder of 2, b is 6 % 4 = 2. Needs n of at least 2. b is drawn even when the gate
        // won't use it.
        const std::uint32_t a = splitmix64_next(s) % n, b = (a + 1 + splitmix64_next(s) % (n - 1)) % n;
        switch (splitmix64_next(s) % 3) {
            case 0: text += " h q[" + std::to_string(a) + "];"; break;
            case 1: text += " s q[" + std::to_string(a) + "];"; break;
            default: text += " cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];";
        }
    }
    return text;
}

void route_rows() {
    std::printf("route finder without thorough, random Clifford circuits\n");
    for (std::uint32_t n : {1000u, 4096u}) {
        const std::string text = random_clifford(n, n);
        // The circuit text is made before the clock starts, so only the route finder's work on the
        // request is timed.
        const auto start = Clock::now();
        const Json doc = shortcuts::shortcuts_work(Json{{"qasm", text}});
        std::printf("  %u qubits  %.3f s%s  ok %s\n", n, seconds(start), n == 1000 ? "  (target: at most 5 s)" : "",
                    doc.value("ok", false) ? "yes" : "no");
    }
}

// Stops at the first file that can't be written and returns 1 as the exit status; files already
// written stay.
int write_networks(const std::string& dir) {
    for (const Named& b : benchmark_networks()) {
        const tn::TensorNetwork net = network_of(b.n, b.ops);
        if (!write_network(dir, b.name, net, search(net, 8).total())) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shortcuts") {
        const bool thorough = argc > 2 && std::string(argv[2]) == "--thorough";
        // Stream-buffer iterators keep white space and line ends, so the program arrives exactly
        // as given. The extra parentheses stop the line from being read as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::printf("%s\n", shortcuts::shortcuts_reply(Json{{"qasm", text}, {"thorough", thorough}}).c_str());
        return 0;
    }
    if (command == "networks" && argc > 2) return write_networks(argv[2]);
    // Line buffering shows each row as soon as it is done, even through a pipe. An unknown table
    // name runs nothing and falls through to the usage text and status 2.
    if (command == "speed") {
        // One table on request: mps, contraction or routes; all three by default.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        const std::string table = argc > 2 ? argv[2] : "";
        if (table.empty() || table == "mps") mps_rows();
        if (table.empty() || table == "contraction") contraction_rows();
        if (table.empty() || table == "routes") route_rows();
        if (table.empty() || table == "mps" || table == "contraction" || table == "routes") return 0;
    }
    std::fprintf(stderr, "usage: tn_bench shortcuts [--thorough] < FILE | tn_bench networks DIR | "
                 "tn_bench speed [mps|contraction|routes]\n");
    return 2;
}
