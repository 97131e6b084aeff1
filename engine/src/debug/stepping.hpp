// Walking one path of a debug session: each step taken in turn, each branching measurement or
// pure-state reset decided by the path's next entry (else the certain outcome, else the
// likelier one), a final measurement always by certainty or likelihood, the noiseless state
// carried beside a noisy one, and checkpoints kept so that a session can go back. The state
// operations dispatch on the form of the state; every failure is a message after which the
// session is not used again.
#pragma once

#include <cstdint>
#include <set>

#include "debug/session.hpp"

namespace vop::debug {

// The first step at or after `from` that is no jump, on these bits.
std::uint64_t resolve_jumps(const DebugSession& session, std::uint64_t from);

// Whether a conditional jump is taken: (value read == value) differs from `negate`.
bool jump_taken(const qasm::Step::JumpIf& jump, const std::vector<std::uint8_t>& bits);

// One step: true when one was taken, false when the path had already ended.
Result<bool> evolve_path(DebugSession& session);

// Forward by steps, or back from the last checkpoint at or before `target`; stops early at the
// end of a shorter path.
Status seek_position(DebugSession& session, std::uint64_t target);

void save_checkpoint(DebugSession& session);

// The lines that hold a gate, measurement or reset step, ascending.
std::set<std::uint64_t> lines_of_steps(const DebugSession& session);

// Whether a measurement or reset at step s opens a branch of the path.
bool is_branching_step(const DebugSession& session, std::uint64_t s);

// ---- the state operations, by form ----

Status apply_debug_gate(DebugState& state, const DebugSession& session, std::uint64_t op);
Status apply_ideal_op(StateVector& ideal, const SvOp& op);
// The probability that the qubit reads 1, in [0, 1].
double exact_one_probability(const DebugState& state, std::uint32_t qubit);
Status project_debug_qubit(DebugState& state, std::uint32_t qubit, std::uint8_t outcome);
Status flip_debug_qubit(DebugState& state, std::uint32_t qubit);

}  // namespace vop::debug
