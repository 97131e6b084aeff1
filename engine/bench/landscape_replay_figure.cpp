/*
 * Measures how long the stored replay check takes on a long replay of a program that is nearly all
 * comments, and holds it against the least work such a check could do. A one-seed replay supplies
 * a genuine result, whose lines are then replaced by 100,000 generated ones with correct energies
 * and digests. The same states, plan and hasher then feed two floors: one hash of the program plus
 * all energies, and that work with each line's digest added. The request, the result and the lines
 * must agree, or the check would report problems and the figure would be marked.
 */
#include "landscape_replay_figure.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "json/json_write.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/problem.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/stored/form.hpp"
#include "landscape/texts.hpp"
#include "landscape/stored/replay.hpp"
#include "receipt/digest.hpp"
#include "registry/stamp.hpp"
#include "timing.hpp"

namespace vop_bench {

namespace {

using namespace vop::landscape;
using Json = nlohmann::ordered_json;

constexpr std::uint64_t kReplayLines = 100000;

// 64 variables, about three links each, fields in ±2, then comment lines up to 4 MiB in all.
std::string padded_program() {
    std::uint64_t s = 64;
    std::string body = "vars 64\n";
    for (int i = 0; i < 64; ++i) {
        for (int k = 0; k < 2; ++k) {
            // A draw that lands on the cell itself adds no link and takes no sign draw. The
            // generator starts from a fixed value, so the program is the same on every run.
            const auto j = vop::splitmix64_next(s) % 64;
            if (j == static_cast<std::uint64_t>(i)) continue;
            body += (vop::splitmix64_next(s) % 2 ? "agree " : "oppose ") + std::to_string(i) + " " + std::to_string(j) + "\n";
        }
        const int f = static_cast<int>(vop::splitmix64_next(s) % 5) - 2;
        if (f != 0) body += "field " + std::to_string(i) + " " + std::to_string(f) + "\n";
    }
    // The model is finished before the padding, because the padding loop needs its size to stop at
    // the last whole 100-byte line that keeps the total within kMaxProgramBytes.
    body += "solve\n";
    const std::string line = "# " + std::string(97, 'c') + "\n";
    std::string comments;
    while (comments.size() + line.size() + body.size() <= kMaxProgramBytes) comments += line;
    return comments + body;
}

}  // namespace

// Gives 0.0 when the program does not read, has no plan or its replay is refused, so 0.0 means
// that nothing was measured.
double print_landscape_replay_figure() {
    const std::string program = padded_program();
    auto read = parse_landscape_program(program);
    if (!read) {
        std::printf("the padded program does not read: %s\n", program_error_text(read.error()).c_str());
        return 0.0;
    }
    const auto plan = job_run_mode(*read, std::nullopt);
    if (!plan) return 0.0;

    // A real replay's head, then 100,000 lines of random states written as the engine writes them.
    Json request = {{"program", program}, {"seeds", 1}};
    auto handle = MemberHandle::cpu_reference();
    auto answer = run_landscape_job(handle, "replay", request);
    if (!answer) return 0.0;
    Json result = std::move(answer).value();
    vop::stamp_engine(result, "vop.rodavar.landscape/1");
    const auto problem = LandscapeProblem::from_model(read->model);
    const ReplayHasher hasher(program);
    // The states are kept because both floors compute their energies again. Their 64 cells must
    // match the vars line of the padded program.
    std::vector<State> states(kReplayLines, State(64));
    std::string lines;
    std::uint64_t r = 5;
    for (std::uint64_t i = 0; i < kReplayLines; ++i) {
        // The remainder 0, 1 or 2 becomes -1, 0 or 1.
        for (auto& cell : states[i]) cell = static_cast<std::int8_t>(vop::splitmix64_next(r) % 3) - 1;
        const std::int64_t e = problem.energy(states[i]);
        // The digest covers the seed, the plan, the state and the energy, so it must be made from
        // the very values written on its line. Only its first 16 characters are stored.
        lines += std::to_string(1 + i) + " 0123456789abcdef " + state_text(states[i]) + " " + std::to_string(e) +
                 " unchecked 1000 " + hasher.digest(1 + i, *plan, states[i], e).substr(0, 16) + "\n";
    }
    // The request asked for one seed to get the head, so both counts are raised here to match the
    // lines put in below.
    request["seeds"] = kReplayLines;
    result["seeds"] = kReplayLines;
    result["lines"] = lines;

    Json record;
    std::size_t problems = 0;
    const double check = best_seconds(
        [&] {
            // The problem count and the record leave the timed body so that the printed line can
            // show whether energy and plan were really recomputed. A check that gave up early
            // would otherwise look fast.
            auto checked = check_landscape_job(request, result, {});
            problems = checked.problems.size();
            record = std::move(checked.record);
        },
        5);
    // Collects a value from each floor's work and is tested before the return, so the optimiser
    // cannot drop the hashes and energies as unused.
    std::int64_t sink = 0;
    const double peer = best_seconds(
        [&] {
            const auto digest = vop::blake3(program);
            sink += digest[0];
            for (const auto& state : states) sink += problem.energy(state);
        },
        5);
    // The check also makes every line's replay digest again: a BLAKE3 finish over the program's
    // hashed prefix a line (about four compressions), which the floor above leaves out.
    const double with_digests = best_seconds(
        [&] {
            const auto digest = vop::blake3(program);
            sink += digest[0];
            // One hasher serves all lines, so the loop does not time the construction of a new one
            // for each.
            vop::Blake3 scratch;
            for (std::uint64_t i = 0; i < kReplayLines; ++i) {
                const std::int64_t e = problem.energy(states[i]);
                sink += e + hasher.digest_bytes(scratch, 1 + i, *plan, states[i], e)[0];
            }
        },
        5);
    // The returned ratio is against the first floor, without line digests. The comparison with the
    // second floor is only printed.
    const double ratio = check / peer;
    std::printf("the landscape replay check of 100,000 lines on a 64-variable program padded with 4 MiB of comments, "
                "beside BLAKE3 over the program once plus 100,000 sparse energies: %.1f ms beside %.1f ms, %.2fx "
                "(limit 1.20x)%s\n",
                check * 1e3, peer * 1e3, ratio,
                problems == 0 && record["recomputed"] == Json({{"energy", true}, {"plan", true}}) ? ""
                                                                                               : "  NOT RECOMPUTED");
    std::printf("  beside the same floor with each line's replay digest made again: %.1f ms beside %.1f ms, %.2fx "
                "(limit 1.20x)\n",
                check * 1e3, with_digests * 1e3, check / with_digests);
    if (sink == 42) std::printf(" ");
    return ratio;
}

}  // namespace vop_bench
