// Planning of the twelve circuit methods: one routine that switches on the method's name.
#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "catalog/plan.hpp"
#include "forms/cutrank_split.hpp"
#include "forms/outcome_text.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::run {

namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

// Rounds up without computing a + b - 1, which could wrap near the top of the range; 65 over 64
// gives 1 + 1 = 2. The divisor must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

// What planning counts of a program.
struct Counts {
    std::uint32_t n = 0;
    // Operations in the program. plan_streamed_stabilizer overwrites this, because a streamed
    // job's ops list is empty.
    std::uint64_t g = 0;
    std::uint32_t bits = 0;
    std::uint64_t meas = 0;
    std::uint64_t shots = 0;
    std::uint64_t amps = 0;
    std::uint64_t obs = 0;
};

// Takes only sizes from the job, so the planners can do their arithmetic on plain integers. Most
// fields widen to 64 bits here, but n stays 32-bit and has to be widened before it is squared.
Counts counts_of(const CircuitJob& job) {
    Counts c;
    c.n = job.program.num_qubits;
    c.g = job.program.ops.size();
    c.bits = job.program.num_bits;
    c.meas = job.program.measurements.size();
    c.shots = job.shots;
    c.amps = job.amplitudes.size();
    c.obs = job.observables.size();
    return c;
}

// Turns a null job pointer into an error result, so that the caller can dereference what it gets
// back.
Result<const CircuitJob*> checked_job(const RunInput& input) {
    if (input.job == nullptr) return fail("internal: this method reads its own program, and the job was not read");
    return input.job;
}

// Admits the job if the state with its margin, plus 256 MiB for the run, fits the budget. At 30
// qubits that is 16 GiB + 0.5 GiB + 0.25 GiB. The limit of 32 qubits holds however large the
// budget is. Work is one pass over 2^n amplitudes for each gate.
Result<Plan> plan_statevector(const Counts& c, std::uint64_t budget) {
    if (c.n > 32 || sat_add(svx_bytes(c.n), 256 * mib) > budget) {
        return fail("statevector holds at most " + num(statevector_max_qubits(budget)) + " qubits in a job's memory");
    }
    return new_plan("statevector", "dense double-precision state vector of " + num(c.n) + " qubits",
                    sat_add(svx_bytes(c.n) + 256 * mib, sat_mul(24, c.shots)), sat_mul(c.g, sat_pow2(c.n)), c.n);
}

// Checks for dyadic angles before size, so a program with other angles hears about them first.
// Angles below the phase table do not refuse the job; their count and largest value are added to
// the plan's reason.
Result<Plan> plan_exact(const RunInput& input, const Counts& c) {
    if (auto dyadic = exact_dyadic_check(input); !dyadic) return fail("exact needs dyadic angles: " + dyadic.error());
    if (c.n > 26) return fail("exact holds at most 26 qubits");
    std::string why = "bit-exact state vector of " + num(c.n) + " qubits";
    if (const auto below = exact_below_table(input); below && below->count > 0) {
        why += "; " + num(below->count) + " angle(s) below its table, the largest " + double_plain_text(below->largest) +
               " rad, run as no phase and the result says so";
    }
    // At the 26-qubit limit 48 * 2^26 is 3 GiB, so the product cannot saturate here and the plain
    // addition of 128 MiB cannot wrap.
    return new_plan("exact", std::move(why), sat_mul(48, sat_pow2(c.n)) + 128 * mib, sat_mul(c.g, sat_pow2(c.n)), c.n);
}

// Shared by the ordinary and the streamed route. The Clifford list is read only for its gate
// count, and only when the job has noise.
Result<Plan> plan_stabilizer(const CircuitJob& job, const Counts& c, const qasm::CliffordList& check) {
    if (c.n > 32768) return fail("stabilizer holds at most 32768 qubits");
    if (c.amps > 0) return fail("stabilizer answers counts and expectations");
    if (job.noise && job.noise->amplitude_damping > 0) {
        return fail(qasm::with_code(
            "J061", "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping"));
    }
    const std::uint64_t n = c.n;
    // The 64-bit words that hold one bit per qubit: 100 qubits take 2 words.
    const std::uint64_t w = ceil_div(n, 64);
    // Each gate costs 2w word operations and each observable costs as much as n gates. With n =
    // 100, w = 2, 1,000 gates and no observables this is 4 * 1,000 = 4,000.
    std::uint64_t work = sat_mul(2 * w, sat_add(c.g, sat_mul(c.obs, n)));
    // Sampling adds n * (n * w + shots * words of measured bits). For n = 100, 1,000 shots and 100
    // measurements that is 100 * (200 + 1,000 * 2) = 220,000.
    if (c.shots > 0) work = sat_add(work, sat_mul(n, sat_add(n * w, sat_mul(c.shots, ceil_div(c.meas, 64)))));
    if (job.noise) {
        // Expectation values need frames even when no shots are asked, so frame_count sets a floor
        // for them; a job with counts only runs one frame per shot.
        const std::uint64_t frames = c.obs > 0 ? std::max(c.shots, frame_count(job)) : c.shots;
        const std::uint64_t per = sat_add(sat_add(sat_mul(3, c.g), sat_mul(4, c.obs)), static_cast<std::uint64_t>(check.gates.size()));
        // Frames are charged in batches of 64, so 10,000 frames cost 157 passes over the gates and
        // observables.
        work = sat_add(work, sat_mul(ceil_div(frames, 64), per));
    }
    if (work > 500000000000ull) {
        return fail("this Clifford job is more stabilizer work than one job may take (" + num(work) +
                    " word operations, at most 500000000000); ask for fewer shots");
    }
    // The limit of 32768 qubits keeps n * n at 2^30 at most, so the unsaturated terms cannot wrap.
    // Storage for shots is charged for at most 1,048,576 of them, however many are asked.
    std::uint64_t memory = n * n + n * n / 2 + sat_mul(std::min<std::uint64_t>(c.shots, 1048576), c.bits / 8 + 64) + 64 * mib;
    if (job.noise) {
        // The measurement part is rounded up to whole blocks of 524,288 bytes, which is 64
        // measurements at 8,192 bytes each: 100 measurements are charged as two blocks.
        memory = sat_add(memory, 16384 * n + ceil_div(sat_mul(8192, c.meas), 524288) * 524288 + 4 * mib);
    }
    std::string why = job.noise ? "noisy Clifford circuit: Pauli frames of " + num(n) + " qubits against a stabilizer-tableau reference"
                                : "Clifford circuit: the stabilizer tableau of " + num(n) + " qubits";
    return new_plan("stabilizer", std::move(why), memory, work, c.n);
}

// Counts the T gates of the Clifford+T form, settles between the exact sum and sampling through
// stabrank_sampling, then prices the branches with stabrank_work. Shots are refused, since the
// method gives amplitudes and expectation values only.
Result<Plan> plan_stabilizer_rank(const CircuitJob& job, const Counts& c) {
    if (c.shots > 0) return fail("stabilizer_rank answers amplitudes and expectation values");
    auto form = qasm::clifford_t_ops(job.program);
    if (!form) return fail("stabilizer_rank needs a Clifford+T circuit: " + form.error());
    if (c.n > 32768) return fail("stabilizer_rank holds at most 32768 qubits");
    std::uint64_t t = 0;
    // This relies on the numeric order of the operation enum: values from 12 up are counted as T
    // gates. Reordering or inserting enum values would change the count without a compile error.
    for (const qasm::CliffordGate& op : form->ops) t += static_cast<std::uint32_t>(op.op) >= 12;
    auto mode = stabrank_sampling(job, t);
    if (!mode) return std::move(mode).take_error();
    // The branches summed for an amplitude (a) and for an expectation value (b). Exactly, these
    // are 2^t and 4^t, so 10 T gates give 1,024 and 1,048,576; in sampled mode both are the number
    // of terms drawn. Saturation makes a large t fail the work limit instead of wrapping to a
    // small figure.
    const std::uint64_t a = mode->sampled ? mode->terms : sat_pow2(t);
    const std::uint64_t b = mode->sampled ? mode->terms : sat_pow2(2 * t);
    const std::uint64_t work = stabrank_work(*form, a, b, c.amps, c.obs);
    if (work > 2000000000000ull) {
        return fail(num(t) + " T gates: " + stabrank_branches_text(*mode, t, c.obs > 0) +
                    " is more work than one job may take (" + num(work) +
                    " tableau word operations, at most 2000000000000)" +
                    (mode->sampled ? "; ask for fewer terms"
                                   : "; give options.terms or options.epsilon for the sampled mode, an estimate with its bound"));
    }
    const std::uint64_t n = c.n;
    const std::uint64_t memory = sat_add(sat_add((16 * n * n) / 64 * 64, sat_mul(64 * (c.amps + 1), n)), 67239936);
    std::string why = mode->sampled
                          ? "Clifford+T circuit with " + num(t) + " T gates on " + num(n) + " qubits: " + num(mode->terms) +
                                " of its stabilizer branches drawn, the bound holding with probability " +
                                double_plain_text(1.0 - mode->delta)
                          : "Clifford+T circuit with " + num(t) + " T gates on " + num(n) +
                                " qubits: the exact sum of its stabilizer branches";
    return new_plan("stabilizer_rank", std::move(why), memory, work, c.n);
}

// Prices the circuit at the full bond dimension allowed, which the run may not reach. Past the
// limit, a job that names mps may still be planned as metered, while a job that does not name it
// is refused.
Result<Plan> plan_mps(const CircuitJob& job, const Counts& c) {
    constexpr std::uint64_t limit = 400000000000ull;
    if (c.n > 4096) return fail("mps holds at most 4096 qubits");
    const std::uint64_t chi = max_bond_option(job);
    const std::uint64_t estimate = qasm::mps_work_estimate(job.program, job.shots, chi);
    std::string suffix;
    bool metered = false;
    if (estimate > limit) {
        const bool named = job.named_method == "mps";
        // The estimate at bond 2 is the test for metering: a circuit over the limit even there is
        // refused, although the method was named.
        if (named && qasm::mps_work_estimate(job.program, job.shots, 2) <= limit) {
            metered = true;
            suffix = "; its work at that bond would pass one job's (" + num(estimate) +
                     ", at most 400000000000), so it runs metered on the bond it reaches and stops [J011] if that passes it";
        } else {
            return fail("this circuit at bond dimension " + num(chi) + " is more work than one job may take (" +
                        num(estimate) + " at that bond, at most 400000000000); ask for a smaller max_bond or fewer shots" +
                        (named ? "" : ", or name method mps, which meters the bond the circuit reaches"));
        }
    }
    // A metered plan reports the limit as its work, not the larger estimate. The memory term grows
    // with the square of the bond: at bond 64 and 100 qubits it is 4,096 * 6,784 bytes, about 26.5
    // MiB, before the fixed 256 MiB.
    Plan plan = new_plan("mps",
                         "matrix product state of " + num(c.n) + " qubits at bond dimension " + num(chi) + suffix,
                         sat_add(sat_mul(chi * chi, 64 * std::uint64_t{c.n} + 384), 256 * mib),
                         std::min(estimate, limit), c.n);
    plan.metered = metered;
    return plan;
}

// Finds a cut order, picks the table's precision by what fits, then checks the width, the memory
// and the work in that order. The widest cut alone sets the size of the table, while the work
// follows the sum over the cuts.
Result<Plan> plan_cutrank(const CircuitJob& job, const Counts& c, std::uint64_t budget) {
    if (c.obs > 0) return fail("cutrank answers counts and amplitudes");
    auto order = cut_order_summary(job);
    if (!order) return std::move(order).take_error();
    const std::uint32_t widest = order->widest;
    // Double precision is kept whenever it fits, and single is the fallback at half the table. For
    // a widest cut of 30 bits the tables with their margins take 17 GiB and 8.5 GiB, so a 16 GiB
    // budget selects single.
    const bool single = cutrank_table_bytes(*order, false) > budget;
    const std::uint64_t memory = cutrank_table_bytes(*order, single);
    const std::string table = "the widest cut along the best order found is " + num(widest) + " bits: a table of 2^" +
                              num(widest) + " entries";
    if (widest > 34) return fail(table + ", more than a job's memory");
    if (memory > budget) {
        // The table may be small: what does not fit is the table with the run around it.
        const std::uint64_t table_bytes = sat_mul(single ? 8 : 16, sat_pow2(widest));
        return fail(table + " (" + num(table_bytes) + " bytes in " + (single ? "single" : "double") +
                    " precision) and the run around it need " + num(memory) + " bytes, more than a job's memory (" +
                    num(budget) + " bytes)");
    }
    const std::uint64_t entries = saturating_u64(std::ceil(order->entries));
    // A shot is charged three passes over the entries and an amplitude one: 1,000 entries with 100
    // shots and 5 amplitudes cost 305,000.
    const std::uint64_t work = sat_mul(entries, sat_add(sat_mul(3, c.shots), c.amps));
    if (work > 4000000000000ull) {
        return fail(num(work) + " table entries touched is more than one job may take (4000000000000); ask for fewer "
                                "shots or amplitudes");
    }
    return new_plan("cutrank",
                    "Clifford circuit then one layer of one-qubit gates on " + num(c.n) +
                        " qubits: summed exactly by cut-rank, the widest cut " + num(widest) + " bits, the table in " +
                        (single ? "single" : "double") + " precision",
                    memory, work, c.n);
}

// Sizes a pool of state vectors from the memory left over, then estimates work from how often a
// trajectory is expected to meet an error, since shots with the same errors share a state.
Result<Plan> plan_trajectories(const CircuitJob& job, const Counts& c, std::uint64_t budget) {
    if (!job.noise) return fail("trajectories is for noisy circuits (give \"noise\")");
    if (c.amps > 0 || c.n > 32) return fail("trajectories holds at most 32 qubits and answers counts and expectations");
    const std::uint64_t svx = svx_bytes(c.n);
    // This must come before the pool is sized: it guarantees that subtracting 256 MiB from the
    // budget below cannot wrap.
    if (svx + 256 * mib > budget) return fail("trajectories hold a state vector each, more than a job's memory");
    // The option's range is the noisy stabilizer's frames; this method runs fewer.
    if (const auto asked = integer_option(job.options, "trajectories"); asked && *asked > qasm::max_trajectories) {
        return fail(qasm::with_code("J003", "options.trajectories: trajectories runs at most " + num(qasm::max_trajectories) +
                                                " trajectories, not " + num(*asked)));
    }
    const std::uint64_t trajectories = qasm::trajectory_count(job.shots, job.options);
    // Below 16 qubits states are counted in groups of eight, so k counts groups there and single
    // states otherwise. The pool aims to use half of what remains, with k between 1 and 16. At 20
    // qubits a state is 16.5 MiB; a 1 GiB budget leaves a half of 384 MiB, room for 23, so k is
    // 16.
    const std::uint64_t each = c.n < 16 ? svx * 8 : svx;
    const std::uint64_t half = (budget - 256 * mib) / 2;
    const std::uint64_t k = each > half ? 1 : std::min<std::uint64_t>(half / each, 16);
    const std::uint64_t holders = c.n < 16 ? 8 * k : k;
    const NoiseModel& noise = *job.noise;
    double rate = 0.0;
    for (const qasm::Op& op : job.program.ops) {
        const double q = static_cast<double>(op.qubits.size());
        // A two-qubit gate adds its depolarizing rate once; other gates add the one-qubit rate for
        // each qubit. Damping, at half its rate, and dephasing are added per qubit in both cases.
        rate += (op.qubits.size() == 2 ? noise.depolarizing_2q : noise.depolarizing_1q * q) +
                q * (noise.amplitude_damping / 2 + noise.dephasing);
    }
    rate = std::min(1.0, rate);
    // One pass is shared by all trajectories, and the expected share with an error adds its own. A
    // rate of 0.1 over 1,000 trajectories makes 101 passes. The cap of 1 on the rate limits this
    // to one pass per trajectory plus the shared one.
    const double work = static_cast<double>(sat_mul(c.g, sat_pow2(c.n))) * (rate * static_cast<double>(trajectories) + 1.0);
    return new_plan("trajectories",
                    num(trajectories) + " noisy trajectories of " + num(c.n) +
                        " qubits, shots that share their errors sharing a state",
                    sat_add(sat_mul(svx, holders), 256 * mib), saturating_u64(work), c.n);
}

// Prices the job in two stages, first the search for a contraction order and then the
// contractions, so that a search already over the limit is refused before any network is built.
Result<Plan> plan_tensor_network(const CircuitJob& job, const Counts& c, std::uint64_t budget) {
    if (c.amps == 0 || c.obs > 0 || c.shots > 0) return fail("tensor_network answers amplitudes only");
    // Affects only the advice in the refusals: statevector is suggested only when it would fit
    // this budget.
    const bool held = c.n <= 32 && sat_add(svx_bytes(c.n), 256 * mib) <= budget;
    const std::string instead = held ? "statevector holds these " + num(c.n) + " qubits and takes the job, or ask for "
                                       "fewer amplitudes"
                                     : "ask for fewer amplitudes or a shallower circuit";
    const std::string most = ", at most " + num(tensor_network_work_limit) + "); ";
    const std::uint64_t search = tensor_network_work(job);
    // Besides refusing early, this keeps the subtraction of search from the limit below from
    // wrapping.
    if (search > tensor_network_work_limit) {
        return fail("the contraction-order search for " + num(c.amps) + " amplitude(s) of " + num(c.g) +
                    " gates is more tensor_network work than one job may take (" + num(search) + most + instead);
    }
    // The contractions: each amplitude's at the cost of the cheaper seed order of its network,
    // which the run's search keeps among its candidates, so that what the run contracts never
    // costs more. Only a search within the limit has its networks built (at most 64, each far
    // cheaper than its search), and the count stops once past the limit.
    const double room = static_cast<double>(tensor_network_work_limit - search) /
                        static_cast<double>(tensor_network_units_per_multiply_add);
    const TnContractionBound contraction = tensor_network_contraction_bound(job, room);
    // Converts multiply-adds to search units before adding. With a search of 100 billion, 40
    // billion multiply-adds cost 120 billion more, and the total of 220 billion passes the limit
    // of 250 billion.
    const std::uint64_t work =
        sat_add(search, sat_mul(saturating_u64(std::ceil(contraction.multiply_adds)), tensor_network_units_per_multiply_add));
    if (work > tensor_network_work_limit) {
        // The count may have stopped before the last amplitude, so the message says how many
        // amplitudes the figure covers.
        const std::string counted = contraction.amplitudes == c.amps ? "their contractions"
                                                                     : "the contractions of the first " +
                                                                           num(contraction.amplitudes);
        return fail("the contraction-order search for " + num(c.amps) + " amplitude(s) of " + num(c.g) + " gates and " +
                    counted + " are more tensor_network work than one job may take (" + num(work) + most + instead);
    }
    return new_plan("tensor_network",
                    "tensor-network contraction of " + num(c.amps) + " amplitude(s) over " + num(c.n) + " qubits",
                    memory_gb_cap(job, 8, budget), work, c.n);
}

// density_max_qubits never returns more than 16, so past the width check the entries number at
// most 2^32 and the unsaturated memory sum cannot wrap. At 16 qubits the work limit admits 232
// gates.
Result<Plan> plan_density_matrix(const CircuitJob& job, const Counts& c, std::uint64_t budget) {
    if (!job.noise) return fail("density_matrix is for noisy circuits (give \"noise\")");
    const std::uint32_t most = density_max_qubits(budget);
    if (c.amps > 0 || c.n > most) {
        return fail("density_matrix holds at most " + num(most) +
                    " qubits in a job's memory and answers counts and expectations");
    }
    const std::uint64_t entries = sat_pow2(2 * std::uint64_t{c.n});
    const std::uint64_t work = sat_mul(c.g, entries);
    if (work > 1000000000000ull) {
        return fail("density_matrix on " + num(c.n) + " qubits holds 4^" + num(c.n) + " entries; " + num(c.g) +
                    " gates of passes over them is more than one job may take");
    }
    // The memory sum has to match the one in density_max_qubits, or the width admitted above and
    // the memory planned here would disagree.
    return new_plan("density_matrix",
                    "density matrix of " + num(c.n) +
                        " qubits under the noise model, each gate and its noise one superoperator pass",
                    16 * entries + 16 * entries / 32 + 256 * mib, work, c.n);
}

// Plans programs whose steps are set; the caller must have checked that, because steps is
// dereferenced here. Only statevector and stabilizer have a plan for them, and other names fall
// through to the refusal at the end.
Result<Plan> plan_branching(std::string_view name, const RunInput& input, const CircuitJob& job, const Counts& c) {
    if (job.noise) return fail("noise in a program that measures in the middle, resets or acts on measured bits is not simulated yet");
    if (c.amps > 0) {
        return fail("a program that measures in the middle leaves no single state to give amplitudes of; ask for "
                    "counts or expectation values");
    }
    std::uint64_t s = 0;
    for (const qasm::Step& step : *job.program.steps) {
        s += step.kind() == qasm::Step::Kind::Measure || step.kind() == qasm::Step::Kind::Reset;
    }
    // The gate work is multiplied by the branches the shots may split into, taken as one per shot
    // up to 64: 10 shots give 10, 1,000 give 64, and a job without shots still runs once.
    const std::uint64_t m = c.shots > 0 ? std::min<std::uint64_t>(c.shots, 64) : 1;
    const std::uint64_t budget = input.memory;
    if (name == "statevector") {
        const std::uint64_t svx = c.n <= 32 ? svx_bytes(c.n) : 0;
        // A branch needs a second state, so two must fit. Passing this test also means that the
        // division below has a nonzero divisor, that its subtraction cannot wrap, and that the
        // lower clamp of 2 states is affordable.
        if (c.n > 32 || 2 * svx + 256 * mib > budget) {
            return fail("statevector runs a program that measures in the middle on at most " +
                        num(branching_max_qubits(budget).value_or(0)) + " qubits: a branch holds a second state");
        }
        // Spare memory goes to more states, up to 16. With 1 GiB and 20 qubits, 768 MiB would hold
        // 46 states of 16.5 MiB, so 16 are planned.
        const std::uint64_t holders = std::clamp<std::uint64_t>((budget - 256 * mib) / svx, 2, 16);
        return new_plan("statevector",
                        "dense double-precision state vector of " + num(c.n) + " qubits, its shots split at each of " +
                            num(s) + " mid-circuit measurements and resets",
                        sat_add(sat_add(sat_mul(svx, holders), sat_mul(24, c.shots)), 256 * mib),
                        sat_mul(sat_mul(c.g, sat_pow2(c.n)), m), c.n);
    }
    if (name == "stabilizer") {
        const auto& check = clifford_check_of(input);
        if (!check) return fail("stabilizer needs a Clifford circuit: " + check.error());
        if (c.n > 32768) return fail("stabilizer holds at most 32768 qubits");
        const std::uint64_t n = c.n;
        // The constant 4096 also keeps this above zero for a program without qubits, since it is a
        // divisor below.
        const std::uint64_t state = n * n / 2 + 4096;
        // A budget under 64 MiB gives no room instead of a wrapped difference, and the clamp then
        // plans the minimum of 2 tableaus.
        const std::uint64_t room = budget < 64 * mib ? 0 : budget - 64 * mib;
        const std::uint64_t holders = std::clamp<std::uint64_t>(room / state, 2, 64);
        // Gates are charged once per assumed branch, while each mid-circuit measurement or reset
        // adds n^2 once, without that multiplier.
        const std::uint64_t work = sat_add(sat_mul(sat_mul(2 * ceil_div(n, 64), c.g), m), sat_mul(s, n * n));
        if (work > 500000000000ull) {
            return fail("this program is more stabilizer work than one job may take (" + num(work) +
                        " word operations, at most 500000000000)");
        }
        return new_plan("stabilizer",
                        "Clifford circuit: the stabilizer tableau of " + num(n) + " qubits, its shots split at each of " +
                            num(s) + " mid-circuit measurements and resets",
                        sat_add(sat_add(sat_mul(state, holders),
                                        sat_mul(std::min<std::uint64_t>(c.shots, 1048576), c.bits / 8 + 64)),
                                64 * mib),
                        work, c.n);
    }
    return fail(std::string(name) +
                " does not run programs that measure in the middle, reset, or act on measured bits; statevector and "
                "stabilizer do");
}

}  // namespace

// Chooses which form of the job to look at, counts it, and hands the counts to the planner for the
// method's name. Errors of reading the job are passed on before any limit is checked.
Result<Plan> plan_circuit_method(const MethodRecord& record, const RunInput& input) {
    const std::string_view name = record.name;
    // The program looked at: the checked job for the methods that may hold gates whole, else
    // the job the run will use.
    bool checked = name == "statevector" || (name == "exact" && controls_whole(input));
    // A failed Clifford check switches to the checked job. Unless another refusal comes first, the
    // stabilizer branches then return that check's error.
    if (name == "stabilizer") checked = !clifford_check_of(input).ok();
    Result<const CircuitJob*> chosen = checked ? checked_job(input) : circuit_job_of(input);
    if (!chosen) return std::move(chosen).take_error();
    const CircuitJob& job = **chosen;
    const Counts c = counts_of(job);
    const std::uint64_t budget = input.memory;

    // This comes before the dispatch by name because the planners below price a straight run; a
    // program with steps does not reach them.
    if (job.program.steps) return plan_branching(name, input, job, c);

    if (name == "statevector") return plan_statevector(c, budget);
    if (name == "statevector_single") return fail("statevector_single needs a GPU: this build has no GPU state vector");
    if (name == "exact") return plan_exact(input, c);
    if (name == "stabilizer") {
        const auto& check = clifford_check_of(input);
        if (!check) return fail("stabilizer needs a Clifford circuit: " + check.error());
        return plan_stabilizer(job, c, *check);
    }
    if (name == "stabilizer_rank") return plan_stabilizer_rank(job, c);
    if (name == "mps") return plan_mps(job, c);
    if (name == "cutrank") return plan_cutrank(job, c, budget);
    if (name == "cutrank_single") return fail("cutrank_single needs a GPU: this build has no GPU cut-rank table");
    if (name == "tensor_network") return plan_tensor_network(job, c, budget);
    if (name == "pauli") {
        if (c.n > 1024) return fail("pauli holds at most 1024 qubits");
        if (c.obs == 0 || c.shots > 0 || c.amps > 0) return fail("pauli answers expectation values only");
        // The same memory cap is the plan's memory and an input to the work estimate, so memory_gb
        // changes both figures. Without the option it is 16 GiB or the budget, whichever is less.
        return new_plan("pauli",
                        "sparse Pauli dynamics over " + num(c.n) + " qubits, with a bound on what truncation drops",
                        memory_gb_cap(job, 16, budget), pauli_work(job, memory_gb_cap(job, 16, budget)), c.n);
    }
    if (name == "trajectories") return plan_trajectories(job, c, budget);
    if (name == "density_matrix") return plan_density_matrix(job, c, budget);
    return fail(qasm::with_code("J010", "unknown method " + std::string(name) + "; GET /v1/methods lists them"));
}

// Noise and steps are refused because plan_stabilizer would need the Clifford list for the first
// and does not price the second.
Result<Plan> plan_streamed_stabilizer(const CircuitJob& job, std::uint64_t gates) {
    if (job.noise || job.program.steps) return fail("internal: a streamed stabilizer job is noiseless and runs straight");
    Counts c = counts_of(job);
    c.g = gates;
    // An empty list is enough here: it is read only for noisy jobs, which were refused above.
    return plan_stabilizer(job, c, qasm::CliffordList{});
}

// ---- sizes and readers ----

bool controls_whole(const RunInput& input) {
    // A missing request, a missing or non-object options, and a controls value that is not a
    // string all count as false; this reader reports no errors. The types are checked first, so
    // the string conversion is reached only for a string.
    if (input.request == nullptr || !input.request->is_object()) return false;
    const auto options = input.request->find("options");
    if (options == input.request->end() || !options->is_object()) return false;
    const auto controls = options->find("controls");
    return controls != options->end() && controls->is_string() && controls->get<std::string>() == "whole";
}


// 16 bytes for each complex amplitude. The cap of 40 keeps the shift within 64 bits for a large k,
// so sizes stop growing there and callers must limit the width themselves.
std::uint64_t sv_bytes(std::uint32_t k) { return std::uint64_t{16} << std::min<std::uint32_t>(k, 40); }

std::uint64_t svx_bytes(std::uint32_t k) { return sv_bytes(k) + sv_bytes(k) / 32; }

// Sizes grow with k, so the first fit going down is the largest. The test must stay the same as in
// plan_statevector, whose refusal quotes this number. A 16 GiB budget gives 29, because 30 qubits
// need 16.75 GiB.
std::uint32_t statevector_max_qubits(std::uint64_t budget) {
    for (std::uint32_t k = 32; k >= 1; --k) {
        if (svx_bytes(k) + 256 * mib <= budget) return k;
    }
    return 0;
}

// A density matrix holds 4^k entries, so each qubit quadruples the size: 16 GiB holds 14 qubits at
// 4.375 GiB, while 15 would need 16.75 GiB. Starting at 16 keeps the shift at 32 or less.
std::uint32_t density_max_qubits(std::uint64_t budget) {
    for (std::uint32_t k = 16; k >= 1; --k) {
        const std::uint64_t entries = std::uint64_t{1} << (2 * k);
        if (16 * entries + 16 * entries / 32 + 256 * mib <= budget) return k;
    }
    return 0;
}

// The same search as for a plain state vector but with two states, matching the test in
// plan_branching: 16 GiB gives 28 qubits instead of 29.
std::optional<std::uint32_t> branching_max_qubits(std::uint64_t budget) {
    for (std::uint32_t k = 32; k >= 1; --k) {
        if (2 * svx_bytes(k) + 256 * mib <= budget) return k;
    }
    return std::nullopt;
}

// Out-of-range values are clamped, not refused: 0 becomes 1 and 1,000 becomes 256. The upper bound
// also keeps chi * chi small in plan_mps.
std::uint64_t max_bond_option(const CircuitJob& job) {
    const auto v = integer_option(job.options, "max_bond");
    if (!v) return 64;
    return std::clamp<std::uint64_t>(*v, 1, 256);
}

// The option is read in units of 2^30 bytes and can lower the memory below the budget but not
// raise it above; a huge value saturates and the budget wins.
std::uint64_t memory_gb_cap(const CircuitJob& job, std::uint64_t default_gib, std::uint64_t budget) {
    const std::uint64_t gb = integer_option(job.options, "memory_gb").value_or(default_gib);
    return std::min(budget, sat_mul(gb, gib));
}

// Without the option, at least 10,000 frames run: 500 shots give 10,000 and 50,000 shots give
// 50,000. Either way the result is clamped to 1 through 10,000,000.
std::uint64_t frame_count(const CircuitJob& job) {
    const std::uint64_t frames = integer_option(job.options, "trajectories").value_or(std::max<std::uint64_t>(job.shots, 10000));
    return std::clamp<std::uint64_t>(frames, 1, 10000000);
}

// Exact mode is the default, kept when neither terms nor epsilon is given. Either one selects
// sampling; epsilon is first turned into a number of terms, so both meet the same range check at
// the end.
Result<StabrankSampling> stabrank_sampling(const CircuitJob& job, std::uint64_t t) {
    StabrankSampling mode;
    if (!job.options.is_object()) return mode;
    const double confidence = number_option(job.options, "confidence").value_or(0.95);
    // Written as a negated condition so that NaN is refused too. It runs even when the job ends up
    // in exact mode.
    if (!(confidence > 0 && confidence < 1)) {
        return fail(qasm::with_code("J003", "options.confidence is a probability strictly between 0 and 1"));
    }
    std::optional<std::uint64_t> terms = integer_option(job.options, "terms");
    const std::optional<double> epsilon = number_option(job.options, "epsilon");
    if (terms && epsilon) return fail(qasm::with_code("J003", "give options.terms or options.epsilon, not both"));
    if (epsilon) {
        if (!(std::isfinite(*epsilon) && *epsilon > 0)) return fail(qasm::with_code("J003", "options.epsilon is a positive number"));
        double x = 1.0;
        // The factor is raised to the power t by repeated multiplication, and the loop stops once
        // x overflows to infinity, so a huge t does not keep it running.
        for (std::uint64_t i = 0; i < t && std::isfinite(x); ++i) x *= 1.17157287525381;
        // Branches grow with the inverse square of epsilon. For one T gate, epsilon 0.1 and
        // confidence 0.95, 0.17157 / (0.01 * 0.05) is about 343.1, so 344 are needed.
        const double needed = std::ceil(std::max(0.0, x - 1.0) / (*epsilon * *epsilon * (1.0 - confidence)));
        // The negated comparison also catches infinity and NaN, which must not reach the integer
        // conversion below.
        if (!(needed <= 100000000.0)) {
            return fail("a bound of " + double_plain_text(*epsilon) + " at confidence " + double_plain_text(confidence) +
                        " with " + num(t) + " T gates needs " + double_plain_text(needed) + " branches, more than 100000000");
        }
        // With no T gates the formula gives 0, and at least one branch has to be drawn.
        terms = std::max<std::uint64_t>(static_cast<std::uint64_t>(needed), 1);
    }
    if (terms) {
        if (*terms < 1 || *terms > 100000000) return fail(qasm::with_code("J003", "options.terms is 1 to 100000000"));
        mode.sampled = true;
        mode.terms = *terms;
        mode.delta = 1.0 - confidence;
    }
    return mode;
}

// Expectation values are named by the larger 4^t even if the job also asks for amplitudes, since
// that count dominates the work.
std::string stabrank_branches_text(const StabrankSampling& mode, std::uint64_t t, bool observables) {
    if (mode.sampled) return num(mode.terms) + " branches drawn";
    return observables ? "4^" + num(t) + " branches for an expectation value" : "2^" + num(t) + " branches";
}

// Computes the cost h of one branch, then multiplies it by the branches: a for amplitudes, b for
// each observable. The arithmetic saturates, so an oversized job shows a huge figure that the
// caller's limit refuses.
std::uint64_t stabrank_work(const qasm::CliffordTCircuit& form, std::uint64_t a, std::uint64_t b, std::uint64_t amps,
                            std::uint64_t obs) {
    const std::uint64_t q = form.qubits;
    const std::uint64_t w = std::max<std::uint64_t>(ceil_div(q, 64), 1);
    std::uint64_t hadamards = 0;
    for (const qasm::CliffordGate& op : form.ops) {
        // These three gates are counted apart because each is charged a further q^2 * w, while
        // other gates cost only 2w.
        hadamards += op.op == qasm::CliffordOp::H || op.op == qasm::CliffordOp::Sx || op.op == qasm::CliffordOp::Sxdg;
    }
    // With 2 qubits, 1 word, one H among 3 operations and 1 amplitude, h is 4 * 2 + 1 * (2 + 6) =
    // 16.
    const std::uint64_t h = sat_add(sat_mul(std::max<std::uint64_t>(1, sat_mul(sat_mul(q, q), w)), 1 + hadamards),
                                    sat_mul(w, sat_add(sat_mul(amps, q), sat_mul(2, form.ops.size()))));
    // An observable costs 2h per branch. Continuing with h = 16, one T gate (a = 2, b = 4) and one
    // observable, this is 4 * 2 * 16 = 128, and the amplitude adds 2 * 16 for a total of 160.
    std::uint64_t work = sat_mul(sat_mul(b, obs), sat_mul(2, h));
    if (amps > 0) work = sat_add(work, sat_mul(a, h));
    return work;
}

// Adds a sixteenth to the table as margin, then 32 bytes for each qubit and word of a q-bit row,
// and 256 MiB for the run. plan_cutrank calls this for both precisions, so its choice and its
// reported memory rest on one formula.
std::uint64_t cutrank_table_bytes(const CutSummary& order, bool single) {
    const std::uint64_t entry = single ? 8 : 16;
    const std::uint64_t table = sat_mul(entry, sat_pow2(order.widest));
    const std::uint64_t q = order.qubits;
    return sat_add(sat_add(sat_add(table, table / 16), sat_mul(32 * q, ceil_div(q, 64))), 256 * mib);
}

}  // namespace vop::run
