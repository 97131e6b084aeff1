// A detector circuit compiled for the kernels: its ops cut into runs of one kind and one
// probability with their logarithms and sure-stop bounds, and its detectors' and observables'
// records side by side.
#include <cmath>

#include "core/portable_math.hpp"
#include "sim/detector/frame_kernels/kernels.hpp"

namespace vop::detector::kernels {

namespace {

// Each vector sized once before it is written, so no element is copied on growth or cleared
// before its value lands.
void add_records(const std::vector<std::vector<std::uint32_t>>& lists, std::vector<std::uint64_t>& first,
                 std::vector<std::uint32_t>& records) {
    std::size_t total = 0;
    for (const auto& list : lists) total += list.size();
    records.reserve(total);
    first.reserve(lists.size() + 1);
    first.push_back(0);
    for (const auto& list : lists) {
        records.insert(records.end(), list.begin(), list.end());
        first.push_back(records.size());
    }
}

// The draws whose uniform ((draw >> 11) + 1)·2^-53 is below t, for t in [0, 1], as the bound
// draw < (K - 1)·2^11 with K = ceil(t·2^53): an integer below t·2^53 is below its ceiling.
std::uint64_t draws_below(double t) {
    const double scaled = t * 0x1p53;
    std::uint64_t k = static_cast<std::uint64_t>(scaled);
    if (static_cast<double>(k) < scaled) ++k;
    return k == 0 ? 0 : (k - 1) << 11;
}

}  // namespace

FrameProgram compile_frame_program(const DetectorCircuit& circuit, std::uint64_t bound_shots) {
    FrameProgram program;
    bound_shots = bound_shots < 1 ? 1 : bound_shots > 64 * block_words ? 64 * block_words : bound_shots;
    program.bound_shots = bound_shots;
    program.ops = circuit.ops.data();
    program.qubits = circuit.qubits;
    program.measurements = circuit.measurements;
    program.observables = static_cast<std::uint32_t>(circuit.observables.size());
    double last_p = 0.0;
    for (std::uint32_t i = 0; i < circuit.ops.size(); ++i) {
        const FrameOp& op = circuit.ops[i];
        const double p = op.probability;
        if (!program.runs.empty() && program.runs.back().kind == op.kind && p == last_p) {
            program.runs.back().end = i + 1;
            continue;
        }
        last_p = p;
        KernelRun run{op.kind, p > 0.0, p >= 1.0, i, i + 1, 0.0, 0};
        if (p > 0.0 && p < 1.0) {
            // A circuit's noise mostly repeats one probability: a run's two values are worked
            // out once (the same operations for every run, so the same bits).
            run.log_keep = portable_log(1.0 - p);
            // (1 - p)^n for blocks of at most n shots, with a margin far above the error of the
            // logarithm: a first draw below it ends such a block's gap whatever the last bits of
            // ln(U) / ln(1 - p).
            const double sure_stop = portable_exp(static_cast<double>(bound_shots) * run.log_keep) * (1.0 - 1e-9);
            run.stop_below = draws_below(sure_stop);
        }
        program.runs.push_back(run);
    }
    add_records(circuit.detectors, program.detector_first, program.detector_records);
    add_records(circuit.observables, program.observable_first, program.observable_records);
    return program;
}

}  // namespace vop::detector::kernels
