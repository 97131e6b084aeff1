// The native toolchain by hand, and its speed:
//   native_bench compile MAP BASIS [LAYOUT] < FILE
//       the program compiled for a map: MAP is "n" (a line of n places, 0-1, 1-2, ...) or
//       "n:a-b,c-d" (those pairs); BASIS one of rzsxxcz, prxcz, gpizz, prxrzxx; LAYOUT "p,q,..."
//       routes that layout along the breadth-first parents, else every start place is tried.
//       The result is checked against the program on the bit-exact state vector, then printed as
//       {"layout", "final_layout", "swaps", "lowered", "gates", "qasm"}, or {"error": the display}.
//   native_bench place TARGET < FILE
//       the placement of the program on a target (a built-in name or a target document's path).
//   native_bench speed DIR [routing|plans|placement|runs [MOST]]
//       the known-optimal routing circuits of DIR (BNTF, BSS, BIGD, devices.json) compiled in
//       rzsxxcz by the compiler and by a SABRE-style router written here (front layer,
//       lookahead and decay) on the same map: swaps, depth over the optimal depth, two-qubit
//       gates over the input's cx and time over the SABRE router's (each SABRE-style route
//       checked to be the program); then the Bell plan on each built-in target, the placement of
//       a 26-qubit program on synthetic-heavy-hex-27, and the run on a target beside the plain
//       density-matrix and trajectory simulations of the same placed circuit and channels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "forms/dyadic.hpp"
#include "forms/outcome_text.hpp"
#include "planner/planner.hpp"
#include "run/arms.hpp"
#include "sim/noisy/density.hpp"
#include "sim/noisy/trajectories.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"
#include "targets/native/check.hpp"
#include "targets/native/compile.hpp"
#include "targets/native/decompose.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/writer.hpp"
#include "targets/native_basis.hpp"
#include "targets/placement.hpp"
#include "targets/resolve.hpp"
#include "targets/target_job.hpp"
#include "targets/target_run.hpp"

namespace {

using namespace vop;
using namespace vop::targets;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Compiles or places one program from standard input and prints JSON, or times the toolchain on a
// folder of circuits and prints tables. Program text becomes a CompactCircuit, which goes either
// to the native compiler or, lowered to ops on logical qubits, through sabre_pass and
// finish_native; both ends are reduced to a Compiled so that routing_rows can compare them.
// sabre_pass and route_holds share one convention, that a swap takes 21 consecutive ops. The run
// rows prepare a target job once and give its noise model to the plain simulators, so both sides
// simulate the same circuit.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A stream that could not be opened gives an empty string, which place_rows uses to skip a missing
// circuit.
std::string read_all(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

// Returns the exit status 1, so a command can print its error and leave in one statement. The
// error goes to standard output as JSON, where the result would have gone.
int fail_with(const std::string& message) {
    Json out = Json::object();
    out["error"] = message;
    std::printf("%s\n", out.dump().c_str());
    return 1;
}

// Matches against the names the library itself gives its bases; an unknown name gives nothing.
std::optional<NativeBasis> basis_named(std::string_view name) {
    for (NativeBasis b : kNativeBases) {
        if (native_basis_name(b) == name) return b;
    }
    return std::nullopt;
}

// "n" or "n:a-b,c-d".
std::optional<std::pair<std::uint16_t, std::vector<PlacePair>>> read_map(const std::string& text) {
    // Without a colon this is npos, and the substr below then takes the whole text as the number
    // of places.
    const std::size_t colon = text.find(':');
    std::uint16_t n = 0;
    try {
        // stoul throws when there are no digits or the number is too large; both end as an
        // unreadable map.
        n = static_cast<std::uint16_t>(std::stoul(text.substr(0, colon)));
    } catch (...) {
        return std::nullopt;
    }
    std::vector<PlacePair> pairs;
    if (colon == std::string::npos) {
        // "4" gives the pairs 0-1, 1-2 and 2-3; 0 and 1 give none.
        for (std::uint16_t a = 0; a + 1 < n; ++a) pairs.push_back({a, static_cast<std::uint16_t>(a + 1)});
        return std::pair{n, pairs};
    }
    std::stringstream list(text.substr(colon + 1));
    std::string pair;
    while (std::getline(list, pair, ',')) {
        const std::size_t dash = pair.find('-');
        // One malformed pair rejects the whole map instead of being skipped. Whether the places
        // lie below n is not tested here; coupling_map receives both and reports its own errors.
        if (dash == std::string::npos) return std::nullopt;
        try {
            pairs.push_back({static_cast<std::uint16_t>(std::stoul(pair.substr(0, dash))),
                             static_cast<std::uint16_t>(std::stoul(pair.substr(dash + 1)))});
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::pair{n, pairs};
}

Result<CompactCircuit> circuit_of(const std::string& text) {
    auto program = program_from_qasm(text);
    // The two steps return different Result types, so the first one's error text is wrapped again.
    if (!program) return fail(program.error());
    return qasm::to_dyadic_circuit(*program);
}

// Writes an op with the numbers it holds. compile_command passes ops from before routing, so there
// they are the program's qubits, not places on the map.
std::string op_text(const NativeOp& op) {
    switch (op.kind) {
        case NativeOpKind::rz: return "rz(" + dyadic_angle_text(op.angle) + ") " + std::to_string(op.a);
        case NativeOpKind::sx: return "sx " + std::to_string(op.a);
        case NativeOpKind::x: return "x " + std::to_string(op.a);
        case NativeOpKind::cz: return "cz " + std::to_string(op.a) + " " + std::to_string(op.b);
        case NativeOpKind::move: return "move " + std::to_string(op.a) + " " + std::to_string(op.b);
    }
    // Reached only by a value outside the enum, since the cases above all return.
    return "";
}

// Writes the name, the angles in brackets if the kind has any, then one place or two. Prx is the
// kind with two angles; kinds that fall to the default print none.
std::string gate_text(const NativeGate& g) {
    std::string text = native_gate_name(g.kind);
    switch (g.kind) {
        case NativeGateKind::Rz:
        case NativeGateKind::Gpi:
        case NativeGateKind::Gpi2:
        case NativeGateKind::Zz:
        case NativeGateKind::Xx:
            text += '(';
            text += dyadic_angle_text(g.first);
            text += ')';
            break;
        case NativeGateKind::Prx:
            text += '(';
            text += dyadic_angle_text(g.first);
            text += ", ";
            text += dyadic_angle_text(g.second);
            text += ')';
            break;
        default: break;
    }
    text += ' ';
    text += std::to_string(g.a);
    if (native_gate_is_pair(g.kind)) {
        text += ' ';
        text += std::to_string(g.b);
    }
    return text;
}

// The circuit's own ops with the compiled circuit's wrap: the layout's qubits at the start.
NativeResult<NativeCircuit> compile_on_layout(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map,
                                              const std::vector<std::uint16_t>& layout) {
    // The parent table fixes which path a route takes between two places, so a given layout has
    // one defined route.
    const ParentTable parents = breadth_first_paths(map.reach);
    // With a single layout there is nothing to rank, so the scoring gets an empty target and no
    // costs. They are passed by address and must live until compile_for_layouts returns.
    Target none;
    std::vector<GateCost> costs;
    const ScoringContext scoring{&none, &costs, {}};
    auto best = compile_for_layouts(circuit, basis, map, {layout}, parents, scoring);
    if (!best) return std::move(best).take_error();
    // Two levels of failure: the outer result is an error in compiling, while an empty optional
    // inside means that the layout was not usable.
    if (!*best) return NativeCheckError::coupling("the layout is not usable on the map");
    return std::move((*best)->circuit);
}

// argv comes unshifted from main, so the map is argv[2], the basis argv[3] and the optional layout
// argv[4]. Arguments are checked before standard input is read, so a bad map or basis fails
// without waiting for a program.
int compile_command(int argc, char** argv) {
    if (argc < 4) return fail_with("compile MAP BASIS [LAYOUT] < FILE");
    const auto map_text = read_map(argv[2]);
    if (!map_text) return fail_with("the map is \"n\" or \"n:a-b,c-d\"");
    const auto basis = basis_named(argv[3]);
    if (!basis) return fail_with("the bases are rzsxxcz, prxcz, gpizz and prxrzxx");
    auto circuit = circuit_of(read_all(std::cin));
    if (!circuit) return fail_with(circuit.error());
    auto map = coupling_map(map_text->first, map_text->second);
    if (!map) return fail_with(map.error().display());
    // The result type needs a value or an error from the start; this one is overwritten in both
    // branches.
    NativeResult<NativeCircuit> compiled = NativeCheckError::coupling("");
    if (argc > 4) {
        std::vector<std::uint16_t> layout;
        std::stringstream list(argv[4]);
        std::string place;
        while (std::getline(list, place, ',')) layout.push_back(static_cast<std::uint16_t>(std::stoul(place)));
        compiled = compile_on_layout(*circuit, *basis, *map, layout);
    } else {
        compiled = compile_native(*circuit, *basis, *map);
    }
    if (!compiled) return fail_with(compiled.error().display());
    // The check comes before any output, so a compiled circuit that fails it prints only the
    // error.
    if (auto checked = check_native(*compiled, circuit->ops, *map); !checked) return fail_with(checked.error().display());
    // The lowered ops are worked out again from the program for the listing alone; the compiled
    // circuit does not depend on them.
    auto steps = decompose_circuit(*circuit);
    // A failed decomposition is carried over as an error of the lowering's type, so the test below
    // covers both steps.
    auto lowered = steps ? lower_steps(*steps) : NativeResult<std::vector<NativeOp>>(steps.error());
    if (!lowered) return fail_with(lowered.error().display());
    Json out = Json::object();
    out["layout"] = compiled->layout;
    out["final_layout"] = compiled->final_layout;
    out["swaps"] = compiled->swaps;
    Json ops = Json::array();
    for (const NativeOp& op : *lowered) ops.push_back(op_text(op));
    out["lowered"] = std::move(ops);
    Json gates = Json::array();
    for (const NativeGate& g : compiled->gates) gates.push_back(gate_text(g));
    out["gates"] = std::move(gates);
    out["qasm"] = write_native_qasm(*compiled);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

int place_command(int argc, char** argv) {
    if (argc < 3) return fail_with("place TARGET < FILE");
    // The argument is taken as a name first. If a regular file has that path, its parsed content
    // replaces the name, so a file wins over a built-in target of the same name.
    Json target_value = argv[2];
    if (std::filesystem::is_regular_file(argv[2])) {
        std::ifstream file(argv[2]);
        // The false turns off exceptions: bad JSON comes back as a discarded value, which the next
        // line tests.
        target_value = Json::parse(read_all(file), nullptr, false);
        if (target_value.is_discarded()) return fail_with(std::string("the target is not JSON: ") + argv[2]);
    }
    auto target = resolve_target(target_value);
    if (!target) return fail_with(target.error());
    auto program = program_from_qasm(read_all(std::cin));
    if (!program) return fail_with(program.error());
    auto circuit = qasm::to_dyadic_circuit(*program);
    if (!circuit) return fail_with(circuit.error());
    // The measured qubits are passed beside the circuit, taken from the program itself.
    auto placed = place_on_target(*circuit, measured_qubits(*program), *target);
    if (!placed) return fail_with(placed.error());
    std::printf("%s\n", write_placement(*placed).dump(2).c_str());
    return 0;
}

// ---- the SABRE-style router ----

struct Routed {
    std::vector<NativeOp> ops;
    std::vector<std::size_t> swap_starts;  // where each swap's 21 ops begin
    std::vector<std::uint16_t> final_layout;
    std::uint64_t swaps = 0;
};

// Whether a route from `layout` is the program's: every cz on a joined pair, and, with the
// swaps undone, each logical qubit meets its lowered ops in their order, so the route is the
// program with commuting ops reordered.
bool route_holds(const std::vector<NativeOp>& lowered, const Routed& routed, const std::vector<std::uint16_t>& layout,
                 const DeviceMap& map) {
    const std::size_t logical = layout.size();
    // For each logical qubit, the indices of its ops in program order; a cz is in both lists. With
    // "sx 0" then "cz 0 1", qubit 0 wants ops 0 and 1, and qubit 1 wants op 1.
    std::vector<std::vector<std::size_t>> wants(logical);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        wants[lowered[i].a].push_back(i);
        if (lowered[i].kind == NativeOpKind::cz) wants[lowered[i].b].push_back(i);
    }
    std::vector<std::size_t> next(logical, 0);
    // Which logical qubit sits on each place now; 0xFFFF marks a place that holds none.
    std::vector<std::uint16_t> occupant(map.places(), 0xFFFF);
    for (std::size_t q = 0; q < logical; ++q) occupant[layout[q]] = static_cast<std::uint16_t>(q);
    // Accepts op i for qubit q only if it is the very next one q waits for, then moves q on. This
    // is what enforces the order on each qubit.
    const auto take = [&](std::uint16_t q, std::size_t i) {
        if (q >= logical || next[q] >= wants[q].size() || wants[q][next[q]] != i) return false;
        ++next[q];
        return true;
    };
    std::size_t swap = 0;
    for (std::size_t k = 0; k < routed.ops.size(); ++k) {
        const NativeOp& op = routed.ops[k];
        if (op.kind == NativeOpKind::cz && !map.coupled(op.a, op.b)) return false;
        if (swap < routed.swap_starts.size() && routed.swap_starts[swap] == k) {
            // A swap is three cx of seven ops, with the cz fourth in each, so the first cz sits
            // three past the start and names both places.
            const NativeOp& first_cz = routed.ops[k + 3];
            std::swap(occupant[first_cz.a], occupant[first_cz.b]);
            // 20 here and one from the loop step past all 21 ops, so a swap's own ops are never
            // matched against the program.
            k += 20;
            ++swap;
            continue;
        }
        const std::uint16_t qa = occupant[op.a];
        // 0xFFFF is not below the number of logical qubits, so an op on an unoccupied place is
        // refused here too.
        if (qa >= logical || next[qa] >= wants[qa].size()) return false;
        const std::size_t i = wants[qa][next[qa]];
        NativeOp want = lowered[i];
        // The op must be of the kind that qubit waits for, and an rz must also carry the same
        // angle.
        if (op.kind != want.kind || (op.kind == NativeOpKind::rz && !(op.angle == want.angle))) return false;
        if (op.kind == NativeOpKind::cz) {
            const std::uint16_t qb = occupant[op.b];
            // A cz is symmetric, so the two qubits may come in either order.
            if (!((want.a == qa && want.b == qb) || (want.a == qb && want.b == qa))) return false;
            // The cz must be next for both qubits; being next for one of them is not enough.
            if (!take(qa, i) || !take(qb, i)) return false;
        } else if (!take(qa, i)) {
            return false;
        }
    }
    // An op left over on any qubit means the route dropped part of the program.
    for (std::size_t q = 0; q < logical; ++q) {
        if (next[q] != wants[q].size()) return false;
    }
    // Also fails when a recorded swap start was never reached.
    return swap == routed.swap_starts.size();
}

// Breadth-first search from each place, counting steps over couplings: on a line of four places
// d[0][3] is 3. A place that cannot be reached keeps 0xFFFF.
std::vector<std::vector<std::uint16_t>> distances(const std::vector<std::vector<std::uint16_t>>& reach) {
    const std::size_t n = reach.size();
    std::vector<std::vector<std::uint16_t>> d(n, std::vector<std::uint16_t>(n, 0xFFFF));
    for (std::size_t s = 0; s < n; ++s) {
        std::vector<std::uint16_t> queue = {static_cast<std::uint16_t>(s)};
        d[s][s] = 0;
        // The queue grows inside the loop, so it is walked by index; an iterator could be
        // invalidated by push_back.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            for (std::uint16_t v : reach[queue[i]]) {
                if (d[s][v] == 0xFFFF) {
                    d[s][v] = static_cast<std::uint16_t>(d[s][queue[i]] + 1);
                    queue.push_back(v);
                }
            }
        }
    }
    return d;
}

// One pass over the ops (on logical qubits) from `layout`: every op whose predecessors ran
// and, for a cz, whose places are joined, runs; when none can, the swap on an edge next to a
// front cz that most lowers the front's distance plus half the lookahead's, weighed by decay.
Routed sabre_pass(const std::vector<NativeOp>& ops, std::vector<std::uint16_t> layout, const DeviceMap& map,
                  const std::vector<std::vector<std::uint16_t>>& d, std::size_t logical) {
    const std::size_t n_ops = ops.size();
    std::vector<std::vector<std::size_t>> successors(n_ops);
    // How many predecessors of each op have not run yet. An op may run when this reaches 0.
    std::vector<std::uint32_t> waiting(n_ops, 0);
    std::vector<std::size_t> last(logical, SIZE_MAX);
    for (std::size_t i = 0; i < n_ops; ++i) {
        const NativeOp& op = ops[i];
        const std::uint16_t qs[2] = {op.a, op.b};
        const int count = op.kind == NativeOpKind::cz ? 2 : 1;
        for (int j = 0; j < count; ++j) {
            if (last[qs[j]] != SIZE_MAX) {
                successors[last[qs[j]]].push_back(i);
                // Two cz in a row on the same two qubits are linked twice, and counted twice here.
                // The count still comes out right, because it drops once per link.
                ++waiting[i];
            }
            last[qs[j]] = i;
        }
    }
    // The inverse of layout. Both are changed together at each swap, and the choice of swaps needs
    // both directions.
    std::vector<std::uint16_t> occupant(map.places(), 0xFFFF);
    for (std::size_t q = 0; q < layout.size(); ++q) occupant[layout[q]] = static_cast<std::uint16_t>(q);
    std::vector<std::size_t> front;
    for (std::size_t i = 0; i < n_ops; ++i) {
        if (waiting[i] == 0) front.push_back(i);
    }
    // One weight per place, raised when a swap uses the place, so that successive swaps spread out
    // instead of moving the same qubits back and forth.
    std::vector<double> decay(map.places(), 1.0);
    Routed out;
    out.ops.reserve(n_ops * 2);
    std::uint64_t since_reset = 0;
    const auto joined = [&](std::uint16_t a, std::uint16_t b) {
        // The binary search needs the neighbour lists of the map in ascending order.
        return std::binary_search(map.reach[a].begin(), map.reach[a].end(), b);
    };
    // Each turn either runs whatever can run or, when nothing can, inserts exactly one swap.
    while (!front.empty()) {
        bool ran = false;
        std::vector<std::size_t> next_front;
        for (std::size_t i : front) {
            const NativeOp& op = ops[i];
            if (op.kind == NativeOpKind::cz && !joined(layout[op.a], layout[op.b])) {
                // A blocked cz stays in the front for the next turn.
                next_front.push_back(i);
                continue;
            }
            NativeOp placed = op;
            placed.a = layout[op.a];
            if (op.kind == NativeOpKind::cz) placed.b = layout[op.b];
            out.ops.push_back(placed);
            ran = true;
            for (std::size_t s : successors[i]) {
                // The op is freed once its last predecessor has run. It joins the next turn's
                // front, not this one, since the front is still being walked.
                if (--waiting[s] == 0) next_front.push_back(s);
            }
        }
        front = std::move(next_front);
        // After progress the front is tried again before any swap is considered, and the weights
        // start afresh.
        if (ran) {
            std::fill(decay.begin(), decay.end(), 1.0);
            continue;
        }
        // The lookahead: the next 20 cz past the front, breadth-first.
        std::vector<std::size_t> extended;
        {
            // The search counts down on a copy, because the ops it looks at have not run and the
            // real counts must stay.
            std::vector<std::uint32_t> seen_wait = waiting;
            std::vector<std::size_t> layer = front;
            while (!layer.empty() && extended.size() < 20) {
                std::vector<std::size_t> deeper;
                for (std::size_t i : layer) {
                    for (std::size_t s : successors[i]) {
                        if (--seen_wait[s] == 0) {
                            // Only a cz has a distance to add, but other ops are still followed,
                            // since they may stand between the front and the next cz.
                            if (ops[s].kind == NativeOpKind::cz && extended.size() < 20) extended.push_back(s);
                            deeper.push_back(s);
                        }
                    }
                }
                layer = std::move(deeper);
            }
        }
        // The mean distance of the front plus half the mean distance of the lookahead. A front cz
        // at distance 3 with lookahead cz at 2 and 4 costs 3 + 0.5 × 6 / 2 = 4.5. One-qubit ops
        // always run, so a stuck front holds only cz and both operands can be read.
        const auto cost = [&](const std::vector<std::uint16_t>& l) {
            double f = 0.0, e = 0.0;
            for (std::size_t i : front) f += d[l[ops[i].a]][l[ops[i].b]];
            for (std::size_t i : extended) e += d[l[ops[i].a]][l[ops[i].b]];
            f /= static_cast<double>(front.size());
            if (!extended.empty()) e = 0.5 * e / static_cast<double>(extended.size());
            return f + e;
        };
        double best = 1e300;
        std::pair<std::uint16_t, std::uint16_t> chosen{0, 0};
        // The candidates are the swaps that move a qubit of a blocked cz to a neighbouring place.
        for (std::size_t i : front) {
            for (std::uint16_t q : {ops[i].a, ops[i].b}) {
                const std::uint16_t p = layout[q];
                for (std::uint16_t v : map.reach[p]) {
                    std::vector<std::uint16_t> trial = layout;
                    const std::uint16_t other = occupant[v];
                    trial[q] = v;
                    // The qubit on the neighbouring place, if there is one, moves the other way in
                    // the trial.
                    if (other != 0xFFFF) trial[other] = p;
                    const double score = std::max(decay[p], decay[v]) * cost(trial);
                    // The strict comparison keeps the first of equal scores, so the same input
                    // gives the same route.
                    if (score < best) {
                        best = score;
                        chosen = {p, v};
                    }
                }
            }
        }
        const auto [p, v] = chosen;
        // Recorded before the ops are added, so it is the index of the swap's first op.
        out.swap_starts.push_back(out.ops.size());
        // Three cx with the middle one reversed exchange the states of two places.
        push_cx(out.ops, p, v);
        push_cx(out.ops, v, p);
        push_cx(out.ops, p, v);
        const std::uint16_t qp = occupant[p], qv = occupant[v];
        occupant[p] = qv;
        occupant[v] = qp;
        // A place may be empty, and then there is no logical qubit whose entry needs changing.
        if (qp != 0xFFFF) layout[qp] = v;
        if (qv != 0xFFFF) layout[qv] = p;
        ++out.swaps;
        // Each use adds 0.001, so a place moved twice since the last reset weighs 1.002 against 1
        // for an idle one. That decides between near ties and little else.
        decay[p] += 0.001;
        decay[v] += 0.001;
        // The count covers the whole pass and does not restart when ops run, so the weights are
        // cleared at the 5th, 10th, 15th swap and so on.
        if (++since_reset % 5 == 0) std::fill(decay.begin(), decay.end(), 1.0);
    }
    out.final_layout = std::move(layout);
    return out;
}

// The figures both routers are compared on. depth counts one-qubit gates too, while pairs counts
// two-qubit gates. Only with_sabre sets holds.
struct Compiled {
    bool holds = true;  // the route checked against the program
    std::uint64_t swaps = 0;
    std::uint64_t depth = 0;
    std::uint64_t pairs = 0;
    double seconds = 0.0;
};

// Keeps for each place the layer of its last gate; a pair gate waits for the later of its two
// places and moves both on. One gate on each of two places and then a pair gate on both give a
// depth of 2. No gates give 0.
std::uint64_t depth_of(const std::vector<NativeGate>& gates, std::size_t places) {
    std::vector<std::uint64_t> clock(places, 0);
    std::uint64_t depth = 0;
    for (const NativeGate& g : gates) {
        std::uint64_t t = clock[g.a];
        if (native_gate_is_pair(g.kind)) t = std::max(t, clock[g.b]);
        ++t;
        clock[g.a] = t;
        if (native_gate_is_pair(g.kind)) clock[g.b] = t;
        depth = std::max(depth, t);
    }
    return depth;
}

std::uint64_t pair_count(const std::vector<NativeGate>& gates) {
    std::uint64_t pairs = 0;
    for (const NativeGate& g : gates) pairs += native_gate_is_pair(g.kind);
    return pairs;
}

std::optional<Compiled> with_sabre(const CompactCircuit& circuit, const DeviceMap& map,
                                   const std::vector<std::vector<std::uint16_t>>& d) {
    // The clock starts before the lowering and stops after finish_native, so the time covers the
    // whole way from circuit to native gates, as compile_native does.
    const auto start = Clock::now();
    auto lowered = lowered_for(circuit, NativeBasis::rzsxxcz, map);
    if (!lowered) return std::nullopt;
    // The initial layout by SABRE's reverse traversal: forward, backward, then the real pass.
    std::vector<std::uint16_t> layout(circuit.n_qubits);
    // The first pass starts with qubit q on place q.
    for (std::uint16_t q = 0; q < circuit.n_qubits; ++q) layout[q] = q;
    std::vector<NativeOp> reversed(lowered->rbegin(), lowered->rend());
    // The layout where the forward pass ends starts the pass over the reversed ops, and where that
    // one ends starts the real pass. The early gates of the program thus shape the layout it
    // begins from.
    layout = sabre_pass(*lowered, layout, map, d, circuit.n_qubits).final_layout;
    layout = sabre_pass(reversed, layout, map, d, circuit.n_qubits).final_layout;
    Routed routed = sabre_pass(*lowered, layout, map, d, circuit.n_qubits);
    auto finished = finish_native(routed.ops, NativeBasis::rzsxxcz, map);
    if (!finished) return std::nullopt;
    Compiled out;
    out.seconds = seconds_since(start);
    // sabre_pass takes its layout by value, so this is still the real pass's starting layout. The
    // check runs after the time was taken and does not count in it.
    out.holds = route_holds(*lowered, routed, layout, map);
    out.swaps = routed.swaps;
    out.depth = depth_of(finished->gates, map.places());
    out.pairs = pair_count(finished->gates);
    return out;
}

std::optional<Compiled> with_compiler(const CompactCircuit& circuit, const DeviceMap& map) {
    const auto start = Clock::now();
    auto compiled = compile_native(circuit, NativeBasis::rzsxxcz, map);
    if (!compiled) return std::nullopt;
    Compiled out;
    // Read before the depth and the gates are counted, so only the compiling is timed.
    out.seconds = seconds_since(start);
    out.swaps = compiled->swaps;
    out.depth = depth_of(compiled->gates, map.places());
    out.pairs = pair_count(compiled->gates);
    return out;
}

// An op with at least one control counts as one cx, however many controls it has.
std::uint64_t input_cx(const CompactCircuit& circuit) {
    std::uint64_t cx = 0;
    for (const CompactOp& op : circuit.ops) cx += !op.controls.empty();
    return cx;
}

// The optimal depth in a name such as 16QBT_05CYC_TFL_0 or 20QBT_45CYC_.0D1_.1D2_0.
std::uint64_t optimal_depth(const std::string& name) {
    // In "16QBT_05CYC_TFL_0" the first underscore is at 5 and CYC at 8, so the two characters
    // between, "05", give 5.
    const std::size_t u = name.find('_');
    return std::stoull(name.substr(u + 1, name.find("CYC") - u - 1));
}

void routing_rows(const std::filesystem::path& dir) {
    std::ifstream devices_file(dir / "devices.json");
    const Json devices = Json::parse(read_all(devices_file));
    std::map<std::string, DeviceMap> maps;
    std::map<std::string, std::vector<std::vector<std::uint16_t>>> dist;
    for (const auto& [key, device] : devices.items()) {
        std::vector<PlacePair> pairs;
        for (const Json& e : device["edges"]) pairs.push_back({e[0].get<std::uint16_t>(), e[1].get<std::uint16_t>()});
        auto map = coupling_map(device["qubits"].get<std::uint16_t>(), pairs);
        // A device whose map is refused is left out, and its circuits are then skipped below as
        // unknown.
        if (!map) continue;
        // The distances are computed before the map is moved into its table on the next line. They
        // depend on the map alone, so they are kept out of the router's time.
        dist[key] = distances(map->reach);
        maps.emplace(key, std::move(*map));
    }
    std::printf("routing in rzsxxcz, the compiler beside a SABRE-style router on the same map\n");
    std::printf("  %-34s %6s %6s %8s %8s %8s %8s %8s\n", "circuit", "swaps", "sabre", "depth/o", "sabre", "2q/cx", "sabre",
                "t/sabre");
    for (const char* set : {"BNTF", "BSS", "BIGD"}) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir / set)) files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the rows in the same order from run to
        // run.
        std::sort(files.begin(), files.end());
        double swaps = 0, sabre_swaps = 0, ratio_sum = 0, depth_sum = 0, sabre_depth_sum = 0;
        std::size_t rows = 0, held = 0;
        for (const auto& file : files) {
            const std::string name = file.stem().string();
            // The part before the first underscore, such as "16QBT", is the key into the device
            // table.
            const std::string device = name.substr(0, name.find('_'));
            if (!maps.contains(device)) continue;
            std::ifstream in(file);
            auto circuit = circuit_of(read_all(in));
            if (!circuit) {
                std::printf("  %-34s %s\n", name.c_str(), circuit.error().c_str());
                continue;
            }
            const DeviceMap& map = maps.at(device);
            auto ours = with_compiler(*circuit, map);
            auto theirs = with_sabre(*circuit, map, dist.at(device));
            for (int repeat = 0; repeat < 2 && ours && theirs; ++repeat) {  // the fastest of three
                ours->seconds = std::min(ours->seconds, with_compiler(*circuit, map)->seconds);
                theirs->seconds = std::min(theirs->seconds, with_sabre(*circuit, map, dist.at(device))->seconds);
            }
            if (!ours || !theirs) {
                std::printf("  %-34s not compiled\n", name.c_str());
                continue;
            }
            const double optimum = static_cast<double>(optimal_depth(name));
            // At least 1, so a circuit without controlled ops does not divide by zero.
            const double cx = static_cast<double>(std::max<std::uint64_t>(input_cx(*circuit), 1));
            const double ratio = ours->seconds / theirs->seconds;
            std::printf("  %-34s %6llu %6llu %8.2f %8.2f %8.2f %8.2f %8.2f\n", name.c_str(),
                        static_cast<unsigned long long>(ours->swaps), static_cast<unsigned long long>(theirs->swaps),
                        static_cast<double>(ours->depth) / optimum, static_cast<double>(theirs->depth) / optimum,
                        static_cast<double>(ours->pairs) / cx, static_cast<double>(theirs->pairs) / cx, ratio);
            swaps += static_cast<double>(ours->swaps);
            sabre_swaps += static_cast<double>(theirs->swaps);
            // The summary gives the mean of the rows' ratios, not the ratio of total times, so a
            // slow circuit weighs no more than a quick one.
            ratio_sum += ratio;
            depth_sum += static_cast<double>(ours->depth) / optimum;
            sabre_depth_sum += static_cast<double>(theirs->depth) / optimum;
            held += theirs->holds;
            ++rows;
        }
        // A set with no compared circuit gets no summary, which would divide by zero.
        if (rows == 0) continue;
        const double r = static_cast<double>(rows);
        std::printf("  %s: %zu circuits, mean swaps %.1f (SABRE-style %.1f%s), mean depth/optimal %.2f (%.2f), mean time "
                    "ratio %.2f (target at most 2); SABRE-style routes that are the program: %zu of %zu\n",
                    set, rows, swaps / r, sabre_swaps / r,
                    std::string(set) == "BNTF" ? "; target: at most SABRE's" : "", depth_sum / r, sabre_depth_sum / r,
                    ratio_sum / r, held, rows);
    }
}

void plan_rows() {
    std::printf("the Bell plan on each built-in target (target at most 20 ms)\n");
    const char* bell =
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    for (const BuiltinTarget& entry : builtin_targets()) {
        const Json request = {{"qasm", bell}, {"shots", 1000}, {"target", entry.name}};
        std::vector<double> times;
        bool planned = true;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            // After a refusal the && skips the remaining plans, and the row is marked as refused.
            planned = planned && static_cast<bool>(planner::plan_job_request(request, std::uint64_t{1} << 30));
            times.push_back(seconds_since(start));
        }
        std::sort(times.begin(), times.end());
        // Of five sorted times, the third is the median.
        std::printf("  %-24s %8.2f ms%s\n", std::string(entry.name).c_str(), times[2] * 1e3, planned ? "" : "  (refused)");
    }
}

// The same placed circuit and channels through the plain simulators, as the run builds them.
double plain_density(const TargetJob& job) {
    // The steps are built before the clock starts, so only the simulation is timed. A failure
    // gives -1.
    auto steps = device_density_steps(*job.noise);
    if (!steps) return -1.0;
    const auto start = Clock::now();
    auto rho = noisy::density_from_noisy_ops(static_cast<std::uint32_t>(job.noise->simulated_qubits.size()), *steps);
    return rho ? seconds_since(start) : -1.0;
}

double plain_trajectories(const TargetJob& job, std::uint64_t trajectories) {
    const DeviceNoiseModel& model = *job.noise;
    // The noise events and readout model are prepared outside the clock as well, leaving the
    // trajectories as the only timed work.
    const std::vector<noisy::NoiseEvent> events = device_noise_events(model);
    noisy::ReadoutModel readout;
    readout.per_qubit = model.readout;
    const auto n = static_cast<std::uint32_t>(model.simulated_qubits.size());
    const auto start = Clock::now();
    auto run = noisy::noisy_run_trees(model.ops, n, events, readout, {}, trajectories, 1,
                                      run::states_at_once(n, std::uint64_t{1} << 30), 8);
    return run ? seconds_since(start) : -1.0;
}

// The chain with its measurement, as these jobs ask for shots: the h, n − 1 cx, then all qubits
// into c.
std::string ghz(std::uint32_t n) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                       std::to_string(n) + "] c; h q[0];";
    for (std::uint32_t i = 0; i + 1 < n; ++i) text += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    return text + " c = measure q;";
}

void run_rows(std::uint32_t most_qubits) {
    std::printf("the run on a target beside the plain simulation of the same placed circuit and channels (target at "
                "most 1.2x)\n");
    struct Case {
        const char* method;
        std::uint32_t qubits;
        std::uint64_t shots;
    };
    for (const Case& c : {Case{"density_matrix", 8, 1000}, Case{"density_matrix", 10, 1000}, Case{"trajectories", 12, 1000},
                          Case{"trajectories", 16, 1000}}) {
        if (c.qubits > most_qubits) continue;
        const Json request = {{"qasm", ghz(c.qubits)}, {"shots", c.shots}, {"target", "synthetic-heavy-hex-27"}};
        // The plan names the method outright, so the run uses the simulator it is compared with
        // and no planning time is counted.
        const run::Plan plan = run::new_plan(c.method, "bench", std::uint64_t{1} << 30, 1, c.qubits);
        // Prepared once, and used only for the plain simulations; run_target_job starts from the
        // request.
        auto job = prepare_target_run(request);
        if (!job) {
            std::printf("  %-16s %2u qubits: %s\n", c.method, c.qubits, job.error().c_str());
            continue;
        }
        // The fastest of each, taken in turn: 25 of the density matrices, whose times of a few ms
        // swing with the machine's load (each gate starts its threads), three of the trajectories.
        const bool density = std::string(c.method) == "density_matrix";
        // 1e300 stands for "not measured", and is tested for below.
        double whole = 1e300, plain = 1e300;
        for (int i = 0; i < (density ? 25 : 3); ++i) {
            const auto start = Clock::now();
            auto result = run_target_job(request, plan);
            if (!result) {
                std::printf("  %-16s %2u qubits: %s\n", c.method, c.qubits, result.error().c_str());
                break;
            }
            whole = std::min(whole, seconds_since(start));
            // Each plain run follows a whole run directly, so a change in the machine's load tends
            // to affect both.
            plain = std::min(plain, density ? plain_density(*job) : plain_trajectories(*job, c.shots));
        }
        // No run succeeded, so there is no time to report; the error was printed in the loop.
        if (whole == 1e300) continue;
        // A run that keeps nothing of the last: another circuit (the chain the other way) on the
        // target between each two, so each places, models and checks its circuit afresh.
        std::string other_text = ghz(c.qubits);
        // Only the qubit of the h changes, and both texts are 7 characters long. The rest of the
        // circuit stays the same.
        other_text.replace(other_text.find("h q[0];"), 7, "h q[1];");
        const Json other = {{"qasm", other_text}, {"shots", c.shots}, {"target", "synthetic-heavy-hex-27"}};
        double fresh = 1e300;
        // Only for the density matrices. For trajectories fresh keeps 1e300, and the second line
        // of output is left out.
        for (int i = 0; i < (density ? 25 : 3) && density; ++i) {
            (void)run_target_job(other, plan);
            const auto start = Clock::now();
            auto result = run_target_job(request, plan);
            if (result) fresh = std::min(fresh, seconds_since(start));
        }
        // Where the rest goes: the preparation (the check of the placed circuit runs beside the
        // simulation in a run), the ideal distribution and the target member.
        // Each preparation after the other circuit's, so that it places, models and checks afresh;
        // a repeated one takes what the last kept.
        double prepare = 1e300, unchecked = 1e300, ideal = 1e300, member = 1e300;
        for (int i = 0; i < (density ? 25 : 3); ++i) {
            (void)prepare_target_run(other);
            auto start = Clock::now();
            auto again = prepare_target_run(request);
            prepare = std::min(prepare, seconds_since(start));
            (void)prepare_target_run(other);
            start = Clock::now();
            // The same preparation without the check, so the gap between prepare and unchecked
            // shows about what the check costs.
            auto placed = prepare_unchecked_target_run(request);
            unchecked = std::min(unchecked, seconds_since(start));
            start = Clock::now();
            // The ideal distribution and the target member are timed from the result of the
            // checked preparation above.
            auto distribution = ideal_distribution(again->checked_job.program);
            ideal = std::min(ideal, seconds_since(start));
            start = Clock::now();
            const Json written = write_target_member(*again);
            member = std::min(member, seconds_since(start));
        }
        const double ratio = whole / plain;
        std::printf("  %-16s %2u qubits on synthetic-heavy-hex-27: run %8.2f ms, plain %8.2f ms, ratio %.2f against "
                    "at most 1.2 (%s) (preparation afresh %.2f ms, %.2f ms before the check; ideal %.2f ms, target member "
                    "%.2f ms)\n",
                    c.method, c.qubits, whole * 1e3, plain * 1e3, ratio, ratio <= 1.2 ? "held" : "missed",
                    prepare * 1e3, unchecked * 1e3, ideal * 1e3, member * 1e3);
        if (fresh != 1e300) {
            std::printf("  %-16s %2u qubits, each run after another circuit's (placed, modelled and checked afresh): "
                        "%.2f ms, %.2f the plain simulation\n",
                        c.method, c.qubits, fresh * 1e3, fresh / plain);
        }
    }
}

// 26 qubits: four layers of one-qubit gates, then a chain of cx with a t after each.
std::string chain_26() {
    const char* gates[] = {"h", "t", "s", "tdg", "x"};
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[26] q; bit[26] c;";
    for (int layer = 0; layer < 4; ++layer) {
        for (int i = 0; i < 26; ++i) {
            // Since 7 leaves 2 when divided by 5, neighbouring qubits get different gates: in the
            // first layer h, s, x, t, tdg and round again. The four layers make 104 gates.
            text += std::string(" ") + gates[(7 * i + 3 * layer) % 5] + " q[" + std::to_string(i) + "];";
        }
    }
    text += " h q[0];";
    // 25 cx and 25 t, which with the h before them bring the circuit to 155 gates.
    for (int i = 0; i + 1 < 26; ++i) {
        text += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "]; t q[" + std::to_string(i + 1) + "];";
    }
    return text + " c = measure q;";
}

// A grid of side x side places with cz couplings, each gate and readout with a seeded error.
Target grid_target(std::uint16_t side) {
    // The start value is fixed, so the grid has the same errors on every run and placements can be
    // compared. Changing the order of the error() calls would change them.
    std::uint64_t state = 38;
    // A multiple of 0.0001 from 1 to 100, so between 0.0001 and 0.01.
    const auto error = [&] { return 1e-4 * static_cast<double>(1 + splitmix64_next(state) % 100); };
    std::vector<TargetQubit> qubits(static_cast<std::size_t>(side) * side);
    std::vector<TargetGate> gates;
    std::vector<TargetPair> pairs;
    for (std::uint16_t p = 0; p < qubits.size(); ++p) {
        qubits[p].readout = TargetReadout{error(), error()};
        for (const char* name : {"rz", "sx", "x"}) gates.push_back({name, {p}, error(), 30.0});
        // The right and the lower neighbour, with p itself standing for none. At side 18, place 0
        // gives 1 and 18, while place 17 ends its row and gives only 35. Looking only forward
        // lists each coupling once, the smaller place first.
        for (std::uint16_t x : {static_cast<std::uint16_t>(p % side + 1 < side ? p + 1 : p),
                                static_cast<std::uint16_t>(p + side < qubits.size() ? p + side : p)}) {
            if (x == p) continue;
            pairs.push_back({p, x});
            // Ten times a drawn error, so a cz has an error between 0.001 and 0.1.
            gates.push_back({"cz", {p, x}, 10 * error(), 60.0});
        }
    }
    // The gates were added place by place; they are put in order of name, then qubits, before the
    // target is made, and the pairs are sorted too.
    std::sort(gates.begin(), gates.end(), [](const TargetGate& a, const TargetGate& b) {
        return std::tie(a.name, a.qubits) < std::tie(b.name, b.qubits);
    });
    std::sort(pairs.begin(), pairs.end());
    auto target = make_target("grid-" + std::to_string(side * side), {"bench", std::nullopt}, {}, std::move(qubits),
                              std::move(gates), std::move(pairs));
    // A refused grid gives a default-constructed target.
    return target ? *target : Target{};
}

// Times the placement alone, with reading and conversion done before the clock. A text that cannot
// be read or converted gives no row, while a placement that fails prints its error.
void place_row(const std::string& label, const std::string& text, const Target& target) {
    auto program = program_from_qasm(text);
    if (!program) return;
    auto circuit = qasm::to_dyadic_circuit(*program);
    if (!circuit) return;
    const auto start = Clock::now();
    auto placed = place_on_target(*circuit, measured_qubits(*program), target);
    const double seconds = seconds_since(start);
    if (!placed) {
        std::printf("  %s: %s\n", label.c_str(), placed.error().c_str());
        return;
    }
    std::printf("  %-46s %3u qubits, %5zu gates: %4llu layouts, %5llu swaps, %6zu native gates, %8.2f s\n",
                label.c_str(), static_cast<unsigned>(circuit->n_qubits), circuit->ops.size(),
                static_cast<unsigned long long>(placed->layouts_compared),
                static_cast<unsigned long long>(placed->circuit.swaps), placed->circuit.gates.size(), seconds);
}

void place_rows(const std::filesystem::path& dir) {
    std::printf("placement: every candidate layout routed and scored, the chosen one checked\n");
    auto heavy_hex = resolve_target(Json("synthetic-heavy-hex-27"));
    if (heavy_hex) place_row("a chain on synthetic-heavy-hex-27", chain_26(), *heavy_hex);
    std::ifstream in(dir / "BNTF" / "16QBT_45CYC_TFL_0.qasm");
    const std::string bntf = read_all(in);
    // Needs both the target and the circuit. The grid row below needs only the circuit, so it can
    // appear without this one.
    if (heavy_hex && !bntf.empty()) place_row("BNTF 16QBT_45CYC_TFL_0 on synthetic-heavy-hex-27", bntf, *heavy_hex);
    if (!bntf.empty()) place_row("BNTF 16QBT_45CYC_TFL_0 on a grid of 324", bntf, grid_target(18));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile") return compile_command(argc, argv);
    if (command == "place") return place_command(argc, argv);
    if (command == "speed" && argc > 2) {
        const std::string part = argc > 3 ? argv[3] : "";
        // The times below depend on what else the machine is doing, so the load is printed with
        // them. Where this file does not exist the line is left blank.
        std::ifstream load("/proc/loadavg");
        std::string averages;
        std::getline(load, averages);
        std::printf("load average: %s\n", averages.c_str());
        // An empty part selects all four tables. A word that matches none prints just the load and
        // still returns 0.
        if (part.empty() || part == "routing") routing_rows(argv[2]);
        if (part.empty() || part == "plans") plan_rows();
        if (part.empty() || part == "placement") place_rows(argv[2]);
        // "runs 8" keeps the rows of at most 8 qubits.
        const std::uint32_t most = part == "runs" && argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 64;
        if (part.empty() || part == "runs") run_rows(most);
        return 0;
    }
    // Reached by an unknown command, by none at all, and by speed without a folder. It goes to
    // standard error with status 2, apart from the status 1 of a command that failed.
    std::fprintf(stderr, "native_bench compile MAP BASIS [LAYOUT] < FILE | place TARGET < FILE | speed DIR [routing|plans|placement|runs [MOST]]\n");
    return 2;
}
