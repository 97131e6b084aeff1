// The inner loops of the detector sampler: a circuit's ops cut once into runs of one kind and
// one probability, the frames of one block, the lookahead on the block's random stream, and the
// kernels that move a block through the ops, gather its detector rows and count their bits. Each
// kernel set is built for one instruction set (portable, the popcount instruction, AVX2,
// AVX-512) and one is chosen once from the processor's report; all give the same bits, since
// they draw the same stream in the same order and compute every logarithm by the same operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/detector/circuit.hpp"

namespace vop::detector::kernels {

// Words of one block (the widest: 512 shots), which is also the stride of every row.
inline constexpr std::uint64_t block_words = 8;

// A run of the circuit's ops of one kind and one probability: ops first .. end - 1, with for
// noise whether it may or surely happens, ln(1 - p) and the sure-stop bound: a first draw below
// it ends an op's skipping in a block at once. The kernels read the circuit's own ops, so a
// program holds nothing per op (a one-shot job's memory is mostly what it first touches).
struct KernelRun {
    FrameOpKind kind = FrameOpKind::h;
    bool possible = false;  // p > 0
    bool certain = false;   // p >= 1
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    double log_keep = 0.0;         // ln(1 - p) when 0 < p < 1, else 0
    std::uint64_t stop_below = 0;  // 0 where no bound applies
};

struct FrameProgram {
    const FrameOp* ops = nullptr;  // the circuit's, which outlives the program
    std::vector<KernelRun> runs;
    // The records of detector d: detector_records[detector_first[d] .. detector_first[d + 1]).
    std::vector<std::uint64_t> detector_first;
    std::vector<std::uint32_t> detector_records;
    std::vector<std::uint64_t> observable_first;
    std::vector<std::uint32_t> observable_records;
    std::uint32_t qubits = 0;
    std::uint32_t measurements = 0;
    std::uint32_t observables = 0;
    // The bounds hold for blocks of at most this many shots.
    std::uint64_t bound_shots = 64 * block_words;
};

// `bound_shots` (1 .. 512): the most shots of any block the program will run; the fewer, the
// more first draws the sure-stop bounds catch (a one-shot job's nearly all).
FrameProgram compile_frame_program(const DetectorCircuit& circuit, std::uint64_t bound_shots = 64 * block_words);

// The working rows of one block, every row `stride` words apart (block_words; a sample of one
// block, a one-shot job's, packs its rows at its own words); `words` (B) of each are live,
// `shots` (n) of the block's lanes are shots.
struct BlockFrames {
    std::uint64_t* x = nullptr;
    std::uint64_t* z = nullptr;
    std::uint64_t* records = nullptr;
    std::uint64_t* observable_parts = nullptr;
    std::uint64_t words = 0;
    std::uint64_t shots = 0;
    std::uint64_t stride = block_words;  // block_words whenever words == block_words
};

// The sampler's one SplitMix64 stream with lookahead: draws are taken in the stream's order,
// some computed 8 at a time with the logarithms of their uniforms. `state` is always the state
// after the last buffered (or, with nothing buffered, the last taken) draw.
struct DrawStream {
    std::uint64_t state = 0;
    // Up to 23 draws buffered (at .. have - 1), with room to read 8 from any of them.
    alignas(64) std::uint64_t raw[32] = {};
    alignas(64) double logs[32] = {};
    unsigned at = 0;
    unsigned have = 0;
};

// Moves a block through every op; `fixed` kernels assume words == block_words.
using RunBlockFn = void (*)(const FrameProgram& program, BlockFrames& frames, DrawStream& draws);
// Detector rows (detectors × words, consecutive) then observable rows from the block's records,
// the bits past the block's shots cleared.
using GatherFn = void (*)(const FrameProgram& program, const BlockFrames& frames, std::uint64_t* detector_rows,
                          std::uint64_t* observable_rows);
// counts[r] += the set bits of row r, for `rows` consecutive rows of `words` words.
using CountRowsFn = void (*)(const std::uint64_t* bits, std::uint64_t rows, std::uint64_t words, std::uint64_t* counts);

struct FrameKernels {
    const char* name;
    RunBlockFn run_full;
    RunBlockFn run_partial;
    GatherFn gather;
    CountRowsFn count_rows;
};

// Each set's kernels, null when this build or processor has none.
const FrameKernels* frame_kernels_portable();
const FrameKernels* frame_kernels_popcnt();
const FrameKernels* frame_kernels_avx2();
const FrameKernels* frame_kernels_avx512();

// The widest set this processor runs, chosen on first use; tests may force another.
const FrameKernels& frame_kernels();
// The sets this processor runs, portable first.
std::vector<const FrameKernels*> available_frame_kernels();
// Makes `kernels` (or, given null, the processor's choice again) the set in use.
void force_frame_kernels(const FrameKernels* kernels);

}  // namespace vop::detector::kernels
