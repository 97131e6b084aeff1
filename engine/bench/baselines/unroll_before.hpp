// The unroll of a detector circuit's tree as it was before its blocks' later passes were made
// from the first: every pass of every block parsed again, line by line. The one-shot benchmark
// runs whole jobs built by it beside today's (`detector_bench job-before`), and a test holds
// today's circuits to the ones it builds.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/saturating.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::bench_baseline {

using namespace vop::detector;

namespace unroll_before {

// What a zero-count block's throwaway pass may change, so it can be undone without copying the
// circuit built so far: the pass only appends, lengthens lists and moves the shift.
struct Mark {
    std::size_t ops, detectors, coords, tags, op_tags, observables;
    std::vector<std::size_t> observable_lengths;
    std::uint32_t qubits, measurements;
    std::vector<double> shift;

    Mark(const DetectorCircuit& c, const std::vector<double>& s)
        : ops(c.ops.size()), detectors(c.detectors.size()), coords(c.detector_coords.size()), tags(c.tags.size()),
          op_tags(c.op_tags.size()), observables(c.observables.size()), qubits(c.qubits),
          measurements(c.measurements), shift(s) {
        for (const auto& list : c.observables) observable_lengths.push_back(list.size());
    }

    void restore(DetectorCircuit& c, std::vector<double>& s) const {
        c.ops.resize(ops);
        c.detectors.resize(detectors);
        c.detector_coords.resize(coords);
        c.tags.resize(tags);
        c.op_tags.resize(op_tags);
        c.observables.resize(observables);
        for (std::size_t i = 0; i < observables; ++i) c.observables[i].resize(observable_lengths[i]);
        c.qubits = qubits;
        c.measurements = measurements;
        s = shift;
    }
};

inline CircuitError work_limit(std::uint64_t line) {
    return circuit_message("the circuit unrolls to more than 50000000 operations and passes through its blocks", line);
}

inline CircuitError bytes_limit(std::uint64_t job_bytes, std::uint64_t line) {
    return circuit_message("the circuit unrolls to more than " + std::to_string(job_bytes) +
                               " bytes, the most a job here takes; give fewer passes or a smaller circuit",
                           line);
}

inline std::size_t observable_records(const DetectorCircuit& c) {
    std::size_t n = 0;
    for (const auto& list : c.observables) n += list.size();
    return n;
}

inline constexpr std::uint64_t heap_block = 16;  // a heap block's bookkeeping
static_assert(sizeof(FrameOp) == 24);
inline constexpr std::uint64_t op_bytes = sizeof(FrameOp) + sizeof(std::uint32_t);  // with its tag number

inline std::uint64_t detector_bytes(std::size_t records, std::size_t coords) {
    return 2 * (sizeof(std::vector<std::uint32_t>) + heap_block) + 4 * records + 8 * coords;
}

// What one line adds to the circuit: its operations, its detectors, its observable records.
class LineBytes {
public:
    LineBytes(LineKind kind, const DetectorCircuit& c)
        : observable_(kind == LineKind::observable_include), ops_(c.ops.size()), detectors_(c.detectors.size()),
          recorded_(observable_ ? observable_records(c) : 0) {}

    std::uint64_t added(const DetectorCircuit& c) const {
        std::uint64_t bytes = (c.ops.size() - ops_) * op_bytes;
        for (std::size_t d = detectors_; d < c.detectors.size(); ++d) {
            bytes += detector_bytes(c.detectors[d].size(), c.detector_coords[d].size());
        }
        if (observable_) bytes += 4 * (observable_records(c) - recorded_);
        return bytes;
    }

private:
    bool observable_;
    std::size_t ops_, detectors_, recorded_;
};

// At most the operations, and exactly the detectors, that the lines unroll to (a block of no
// passes counted once, for its throwaway pass), saturating.
struct UnrolledSize {
    std::uint64_t ops = 0;
    std::uint64_t detectors = 0;
    bool correlated = false;  // some line carries a correlated error
};

inline void add_unrolled_size(std::span<const CircuitInstruction> lines, std::uint64_t passes, std::uint32_t depth,
                       UnrolledSize& size) {
    if (depth > max_block_depth) return;
    for (const CircuitInstruction& line : lines) {
        if (line.is_block) {
            add_unrolled_size(line.body, sat_mul(passes, line.count == 0 ? 1 : line.count), depth + 1, size);
            continue;
        }
        const LineKind kind = line_kind(line.name);
        size.ops = sat_add(size.ops, sat_mul(passes, line_ops_bound(kind, line.targets.size())));
        if (kind == LineKind::detector) size.detectors = sat_add(size.detectors, passes);
        if (kind == LineKind::correlated_error) size.correlated = true;
    }
}

// The lists sized once before the unroll, up to a cap beyond which they grow as usual: grown by
// doubling, each copy left pages behind that the kernel had cleared for nothing. The cap keeps
// small what a text reserves that its limits will refuse.
inline UnrolledSize reserve_unrolled(std::span<const CircuitInstruction> lines, std::uint64_t job_bytes, DetectorCircuit& circuit) {
    UnrolledSize size;
    add_unrolled_size(lines, 1, 0, size);
    constexpr std::uint64_t ops_cap = std::uint64_t{1} << 20;        // 28 MB with the tags
    constexpr std::uint64_t detectors_cap = std::uint64_t{1} << 18;  // 12 MB with the coordinates
    const std::uint64_t ops = std::min({size.ops, ops_cap, job_bytes / op_bytes + 1});
    const std::uint64_t detectors = std::min({size.detectors, detectors_cap, job_bytes / detector_bytes(0, 0) + 1});
    circuit.ops.reserve(static_cast<std::size_t>(ops));
    circuit.op_tags.reserve(static_cast<std::size_t>(ops));
    circuit.detectors.reserve(static_cast<std::size_t>(detectors));
    circuit.detector_coords.reserve(static_cast<std::size_t>(detectors));
    return size;
}


inline std::uint64_t first_correlated_line(std::span<const CircuitInstruction> lines) {
    static constexpr std::string_view names[] = {"E", "CORRELATED_ERROR"};
    for (const CircuitInstruction& line : lines) {
        if (auto found = find_in_blocks(names, line)) return *found;
    }
    return 0;
}


}  // namespace unroll_before

inline std::optional<CircuitError> frame_unroll_before(std::span<const CircuitInstruction> lines, DetectorCircuit& circuit,
                                         std::vector<double>& shift, UnrollState& state) {
    for (const CircuitInstruction& line : lines) {
        if (!line.is_block) {
            const LineKind kind = line_kind(line.name);
            const unroll_before::LineBytes bytes(kind, circuit);
            if (auto error = parse_frame_line(line, kind, circuit, shift)) return error;
            state.bytes += bytes.added(circuit);
            if (state.bytes > state.job_bytes) return unroll_before::bytes_limit(state.job_bytes, line.line);
            continue;
        }
        if (state.depth >= max_block_depth) return circuit_message("blocks nested deeper than 32", line.line);
        state.depth += 1;
        if (line.count != 0 || state.in_skip) {
            const std::uint64_t n = state.in_skip ? 1 : line.count;
            const auto work = [&] { return state.passes + state.unbuilt + circuit.ops.size(); };
            for (std::uint64_t pass = 0; pass < n; ++pass) {
                const std::uint64_t before = work();
                const std::uint64_t bytes_before = state.bytes;
                state.passes += 1;
                if (auto error = frame_unroll_before(line.body, circuit, shift, state)) {
                    state.depth -= 1;
                    return error;
                }
                if (work() > max_unrolled_work) {
                    state.depth -= 1;
                    return unroll_before::work_limit(line.line);
                }
                if (pass != 0) continue;
                // The first pass tells what each pass adds: if the rest would pass the limit, the
                // passes that still fit are counted, not built, and the one that crosses is run;
                // if they would pass the job's bytes, the block is refused at once.
                const std::uint64_t per_pass = work() - before;
                const std::uint64_t room = max_unrolled_work - work();
                if (n - 1 > room / per_pass) {
                    state.unbuilt += room / per_pass * per_pass;
                    pass = n - 2;  // the next pass crosses
                    continue;
                }
                const std::uint64_t pass_bytes = state.bytes - bytes_before;
                if (pass_bytes != 0 && n - 1 > (state.job_bytes - state.bytes) / pass_bytes) {
                    state.depth -= 1;
                    return unroll_before::bytes_limit(state.job_bytes, line.line);
                }
            }
            state.depth -= 1;
        } else {
            state.in_skip = true;
            const unroll_before::Mark mark(circuit, shift);
            const std::uint64_t bytes = state.bytes;
            auto error = frame_unroll_before(line.body, circuit, shift, state);
            mark.restore(circuit, shift);
            state.bytes = bytes;
            state.in_skip = false;
            state.depth -= 1;
            if (error) return error;
        }
    }
    return std::nullopt;
}

inline CircuitResult<DetectorCircuit> build_detector_circuit_before(std::span<const CircuitInstruction> instructions,
                                                      std::uint64_t job_bytes = ~std::uint64_t{0}) {
    DetectorCircuit circuit;
    std::vector<double> shift;
    UnrollState state;
    state.job_bytes = job_bytes;
    const unroll_before::UnrolledSize size = unroll_before::reserve_unrolled(instructions, job_bytes, circuit);
    if (auto error = frame_unroll_before(instructions, circuit, shift, state)) return std::move(*error);
    bool carried = false;
    // Only a correlated error puts the carrier's marker in an op.
    for (FrameOp& op : size.correlated ? std::span<FrameOp>(circuit.ops) : std::span<FrameOp>()) {
        const bool carrier_op = op.kind == FrameOpKind::reset || op.kind == FrameOpKind::cx ||
                                op.kind == FrameOpKind::cz || op.kind == FrameOpKind::pauli_error;
        if (carrier_op && op.a == carrier_marker) {
            op.a = circuit.qubits;
            carried = true;
        }
    }
    if (carried) {
        if (circuit.qubits == carrier_marker) return correlated_error_past_last(instructions);
        circuit.qubits += 1;
    }
    if (circuit.qubits > max_circuit_qubits) {
        return circuit_message(std::to_string(circuit.qubits) +
                                   " qubits with the correlated errors' carrier, past the 16777216 a circuit here holds",
                               unroll_before::first_correlated_line(instructions));
    }
    return circuit;
}

}  // namespace vop::bench_baseline
