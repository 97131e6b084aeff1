/*
 * Moves a debug session along one execution path and takes it back by replay. evolve_path runs the
 * step at next_step as a gate, measurement or reset, logs it in the trail, resolves the jumps that
 * follow and offers the new position to save_checkpoint. seek_position restores the nearest
 * earlier checkpoint and calls evolve_path until the target is reached, so a checkpoint at
 * position 0 must exist before going back. The quantum state, classical bits, recorded outcomes,
 * decisions and path weight all live in the session and have to stay in step with its position.
 */
#include "debug/stepping.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "debug/density.hpp"
#include "debug/exact.hpp"
#include "run/dynamic.hpp"
#include "sim/fabric/sv64.hpp"
#include "sim/statevector/apply.hpp"

namespace vop::debug {

namespace {

using qasm::Step;

// Probabilities at or below this count as impossible, and those at or above certain_one as
// certain, so that rounding residue such as 1e-16 does not pass for a real choice.
constexpr double stepping_zero_probability = 1e-12;
constexpr double certain_one = 0.999999999999;

std::string bad_gate() { return bad_gate_text(BadGate{0}); }

SvOp x_op(std::uint32_t q) { return pauli_op(q, 1); }

std::string line_text(const DebugSession& session, std::uint64_t s) {
    if (s < session.step_lines.size() && session.step_lines[s]) return " on line " + std::to_string(*session.step_lines[s]);
    return "";
}

// The noiseless state reads o where the noisy one did, or is dropped with the reason.
Status ideal_follows_measurement(DebugSession& session, std::uint64_t s, std::uint32_t q, std::uint8_t o) {
    auto p1 = dynamic::prob_one(*session.ideal, q);
    if (!p1) return fail(p1.error());
    const double p = o == 1 ? *p1 : 1.0 - *p1;
    // The noisy state can take an outcome that has no weight here, and a collapse onto it would
    // leave nothing to normalise. Dropping the ideal state still returns success, so the path
    // itself goes on.
    if (p <= stepping_zero_probability) {
        session.ideal.reset();
        session.ideal_note = "without noise the measurement of q" + std::to_string(q) + line_text(session, s) +
                             " cannot read " + std::to_string(unsigned{o}) + ": this path is the noise's alone";
        return {};
    }
    return dynamic::collapse_sv_qubit(*session.ideal, q, o);
}

Status ideal_follows_reset(DebugSession& session, std::uint64_t s, std::uint32_t q) {
    auto p1 = dynamic::prob_one(*session.ideal, q);
    if (!p1) return fail(p1.error());
    const double p = std::clamp(*p1, 0.0, 1.0);
    // A qubit that reads 0 with near certainty needs no change to be reset.
    if (p <= stepping_zero_probability) return {};
    // The collapse onto 1 clears the residue on 0 before the flip brings the qubit to 0. A
    // probability between the two bounds, such as 0.5, falls through and drops the ideal state.
    if (p >= certain_one) {
        if (auto done = dynamic::collapse_sv_qubit(*session.ideal, q, 1); !done) return done;
        return apply_ideal_op(*session.ideal, x_op(q));
    }
    session.ideal.reset();
    session.ideal_note = "the noiseless state branches at the reset of q" + std::to_string(q) + " (step " +
                         std::to_string(s) + "), which the density matrix mixes; it is not drawn past it";
    return {};
}

// Decides, applies and records one measurement or pure-state reset; `b` matters only for a
// measurement. The bit, the weight and the decision are written after the last call that can fail,
// so a failure leaves those three as they were.
Status debug_measure(DebugSession& session, std::uint64_t s, std::uint32_t q, bool measurement, std::uint32_t b) {
    const bool density = std::holds_alternative<DensityState>(session.state);
    const double r = measurement && density && session.noise ? session.noise->readout : 0.0;
    const double p1 = exact_one_probability(session.state, q);
    // The chance of reading 1 when the readout flips the result with rate r: for p1 = 0.9 and r =
    // 0.1 it is 0.1 * 0.1 + 0.9 * 0.9 = 0.82. With r = 0 it is p1 itself.
    const double P = (1.0 - p1) * r + (1.0 - r) * p1;
    const bool branching = is_branching_step(session, s);
    // The number of branching decisions taken so far is also the index of this step's entry in
    // outcomes.
    const std::uint64_t k = session.branched;

    std::uint8_t o = 0;
    std::string_view by;
    // A recorded entry is used even against a near-certain result, and is refused below when its
    // probability is zero. Steps that do not branch leave the entries alone.
    if (branching && k < session.outcomes.size()) {
        o = session.outcomes[k];
        by = "recorded";
    } else if (P <= stepping_zero_probability) {
        by = "certain";
    } else if (P >= certain_one) {
        o = 1;
        by = "certain";
    } else {
        // The margin over one half makes an even split read 0 in spite of rounding: 0.5000000001
        // still gives 0.
        o = P > 0.500001 ? 1 : 0;
        by = "likelier";
    }
    const double p = o == 1 ? P : 1.0 - P;
    const char* kind = measurement ? "measurement" : "reset";
    if (p <= stepping_zero_probability) {
        return fail("outcome " + std::to_string(unsigned{o}) + " for the " + kind + " of q" + std::to_string(q) +
                    line_text(session, s) + " (decision " + std::to_string(k + 1) + ") has probability 0 on this path");
    }
    if (density) {
        project_density_qubit(std::get<DensityState>(session.state), q, o, r);
    } else if (auto done = project_debug_qubit(session.state, q, o); !done) {
        return done;
    }
    // The projection left the qubit at 1, while a reset has to end at 0.
    if (!measurement && o == 1) {
        if (auto done = flip_debug_qubit(session.state, q); !done) return done;
    }
    if (measurement && session.ideal) {
        if (auto done = ideal_follows_measurement(session, s, q, o); !done) return done;
    }
    if (measurement) session.bits[b] = o;
    // The weight is the product of the outcome probabilities along the path: 0.5 and then 0.25
    // give 0.125.
    session.weight *= p;
    Decision decision;
    decision.position = session.position;
    decision.step = s;
    decision.reset = !measurement;
    decision.line = s < session.step_lines.size() ? session.step_lines[s] : std::nullopt;
    decision.qubit = q;
    if (measurement) decision.bit = b;
    decision.outcome = o;
    decision.p = p;
    decision.by = by;
    decision.branching = branching;
    session.decisions.push_back(decision);
    // Counting branching steps alone keeps the next index aligned with outcomes.
    if (branching) ++session.branched;
    return {};
}

}  // namespace

bool jump_taken(const Step::JumpIf& jump, const std::vector<std::uint8_t>& bits) {
    // The first listed bit is the lowest: for bits {4, 7} with only classical bit 7 set, v is 2.
    // An index past the end of `bits` reads as 0.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < jump.bits.size(); ++i) {
        const std::uint32_t b = jump.bits[i];
        if (b < bits.size() && bits[b] != 0) v |= std::uint64_t{1} << (i % 64);
    }
    return (v == jump.value) != jump.negate;
}

std::uint64_t resolve_jumps(const DebugSession& session, std::uint64_t i) {
    // A jump may land on another jump, so the chain is followed to its end. An index at or past
    // the last step leaves the loop and means that the path is over.
    while (i < session.steps.size()) {
        const Step& step = session.steps[i];
        if (const auto* go = std::get_if<Step::Goto>(&step.payload)) {
            i = go->target;
        } else if (const auto* jump = std::get_if<Step::JumpIf>(&step.payload)) {
            i = jump_taken(*jump, session.bits) ? jump->target : i + 1;
        } else {
            break;
        }
    }
    return i;
}

bool is_branching_step(const DebugSession& session, std::uint64_t s) {
    const Step& step = session.steps[s];
    // A step without an entry in final_flags counts as not final, and so it branches.
    if (step.kind() == Step::Kind::Measure) return !(s < session.final_flags.size() && session.final_flags[s]);
    // A density matrix holds the mixture of both results of a reset, so there is nothing to
    // choose.
    return step.kind() == Step::Kind::Reset && session.method != DebugMethod::DensityMatrix;
}

Result<bool> evolve_path(DebugSession& session) {
    session.next_step = resolve_jumps(session, session.next_step);
    if (session.next_step >= session.steps.size()) return false;
    // Checked after the end of the path, so a path of exactly the limit's length still ends
    // normally.
    if (session.position >= path_step_limit) {
        return fail("the path is longer than the " + std::to_string(path_step_limit) + " steps the debugger takes");
    }
    const std::uint64_t s = session.next_step;
    const Step& step = session.steps[s];
    switch (step.kind()) {
        case Step::Kind::Gate: {
            const std::uint64_t o = std::get<Step::Gate>(step.payload).op;
            if (auto done = apply_debug_gate(session.state, session, o); !done) return fail(done.error());
            if (session.ideal) {
                if (auto done = apply_ideal_op(*session.ideal, session.sv_ops[o]); !done) return fail(done.error());
            }
            break;
        }
        case Step::Kind::Measure: {
            const auto& m = std::get<Step::Measure>(step.payload);
            if (auto done = debug_measure(session, s, m.qubit, true, m.bit); !done) return fail(done.error());
            break;
        }
        case Step::Kind::Reset: {
            const std::uint32_t q = std::get<Step::Reset>(step.payload).qubit;
            // The density reset adds no decision and leaves the weight alone; the other state
            // forms go through debug_measure, where the bit argument 0 is not used.
            if (auto* density = std::get_if<DensityState>(&session.state)) {
                reset_density_qubit(*density, q);
                if (session.ideal) {
                    if (auto done = ideal_follows_reset(session, s, q); !done) return fail(done.error());
                }
            } else if (auto done = debug_measure(session, s, q, false, 0); !done) {
                return fail(done.error());
            }
            break;
        }
        case Step::Kind::JumpIf:
        case Step::Kind::Goto:
            break;  // resolved above
    }
    session.trail.push_back(s);
    // Jumps are resolved after the step because a measurement may just have written the bits they
    // read. The checkpoint comes last, so that it holds the position and next step from which to
    // resume.
    session.next_step = resolve_jumps(session, s + 1);
    session.position += 1;
    save_checkpoint(session);
    return true;
}

void save_checkpoint(DebugSession& session) {
    // With a spacing of zero, position 0 alone is saved.
    if (session.checkpoint_every > 0 ? session.position % session.checkpoint_every != 0 : session.position != 0) return;
    // A replay passes positions that are already saved. Skipping them keeps the list ascending and
    // free of duplicates, which the backward search in seek_position relies on.
    if (!session.checkpoints.empty() && session.checkpoints.back().position >= session.position) return;
    session.checkpoints.push_back(Checkpoint{session.bits, session.ideal, session.ideal_note, session.state,
                                             session.position, session.next_step, session.decisions.size(),
                                             session.branched, session.weight});
    if (session.checkpoints.size() <= checkpoint_limit) return;
    // Doubling the spacing thins the list: going from 4 to 8 keeps 0, 8 and 16 and drops 4 and 12.
    // Position 0 is a multiple of any spacing, so it stays.
    session.checkpoint_every *= 2;
    const std::uint64_t every = session.checkpoint_every;
    std::erase_if(session.checkpoints, [every](const Checkpoint& c) { return every != 0 && c.position % every != 0; });
}

Status seek_position(DebugSession& session, std::uint64_t target) {
    if (target < session.position) {
        // The choices made so far, followed by the entries not yet used, become the new outcomes.
        // The replay then repeats the same branches, including those first picked as certain or
        // likelier.
        std::vector<std::uint8_t> path;
        for (const Decision& d : session.decisions) {
            if (d.branching) path.push_back(d.outcome);
        }
        for (std::size_t i = session.branched; i < session.outcomes.size(); ++i) path.push_back(session.outcomes[i]);
        // Searching from the back finds the nearest checkpoint first, which leaves the fewest
        // steps to replay.
        auto at = std::find_if(session.checkpoints.rbegin(), session.checkpoints.rend(),
                               [target](const Checkpoint& c) { return c.position <= target; });
        if (at == session.checkpoints.rend()) throw std::logic_error("internal error: no checkpoint at position 0");
        const Checkpoint c = *at;
        session.state = c.state;
        session.ideal = c.ideal;
        session.ideal_note = c.ideal_note;
        session.bits = c.bits;
        session.weight = c.weight;
        session.next_step = c.next_step;
        session.position = c.position;
        session.decisions.resize(c.decisions);
        session.branched = c.branched;
        // The trail gains one step for each position, so the position is also its length.
        session.trail.resize(c.position);
        session.outcomes = std::move(path);
    }
    while (session.position < target) {
        auto taken = evolve_path(session);
        if (!taken) return fail(taken.error());
        if (!*taken) break;
    }
    return {};
}

std::set<std::uint64_t> lines_of_steps(const DebugSession& session) {
    std::set<std::uint64_t> lines;
    const std::size_t count = std::min(session.steps.size(), session.step_lines.size());
    for (std::size_t s = 0; s < count; ++s) {
        const Step::Kind kind = session.steps[s].kind();
        // Jump steps are left out, since resolve_jumps passes over them and the path does not stop
        // there.
        if (kind != Step::Kind::Gate && kind != Step::Kind::Measure && kind != Step::Kind::Reset) continue;
        if (session.step_lines[s]) lines.insert(*session.step_lines[s]);
    }
    return lines;
}

Status apply_ideal_op(StateVector& ideal, const SvOp& op) {
    if (sv_check_op(ideal.n, op, 0)) return fail(bad_gate());
    return sv_apply_op(ideal, op);
}

Status apply_debug_gate(DebugState& state, const DebugSession& session, std::uint64_t op) {
    if (auto* exact = std::get_if<ExactState>(&state)) return exact_gate_step(*exact, session.exact_ops[op]);
    if (auto* vector = std::get_if<StateVector>(&state)) return apply_ideal_op(*vector, session.sv_ops[op]);
    return density_gate_step(std::get<DensityState>(state), session.sv_ops[op], session.noise.value_or(NoiseRates{}));
}

double exact_one_probability(const DebugState& state, std::uint32_t qubit) {
    if (const auto* exact = std::get_if<ExactState>(&state)) return exact_state_one_probability(*exact, qubit);
    if (const auto* vector = std::get_if<StateVector>(&state)) {
        auto p = dynamic::prob_one(*vector, qubit);
        return p ? std::clamp(*p, 0.0, 1.0) : 0.0;
    }
    return density_one_probability(std::get<DensityState>(state), qubit);
}

Status project_debug_qubit(DebugState& state, std::uint32_t qubit, std::uint8_t outcome) {
    if (auto* exact = std::get_if<ExactState>(&state)) return exact_project(*exact, qubit, outcome);
    if (auto* vector = std::get_if<StateVector>(&state)) return dynamic::collapse_sv_qubit(*vector, qubit, outcome);
    auto& density = std::get<DensityState>(state);
    // Written as a negated comparison so that a NaN probability is refused as well as zero.
    if (!(project_density_qubit(density, qubit, outcome, 0.0).probability > 0.0)) {
        return fail("qubit " + std::to_string(qubit) + " cannot read " + std::to_string(unsigned{outcome}));
    }
    return {};
}

Status flip_debug_qubit(DebugState& state, std::uint32_t qubit) {
    if (auto* exact = std::get_if<ExactState>(&state)) {
        exact_flip(*exact, qubit);
        return {};
    }
    if (auto* vector = std::get_if<StateVector>(&state)) return apply_ideal_op(*vector, x_op(qubit));
    return conjugate_density(std::get<DensityState>(state), x_op(qubit));
}

}  // namespace vop::debug
