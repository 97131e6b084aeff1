// Detector circuits by hand: `memory D R P` writes a memory experiment, `model < FILE` derives a
// circuit's detector error model, `sample SHOTS SEED < FILE` counts its detectors' firings from
// the streamed sample (and says its peak resident size on standard error), `speed` times the
// memory circuits of distance 3 to 17 (sampling against the sampler as it was, reading,
// unrolling, the model, with the public sampler's figures measured by hand once printed beside);
// `job` and `job-before` are one-shot jobs with the circuit read and unrolled as today and as it
// was. Each mode writes one answer to standard output.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "baselines/circuit_text_before.hpp"
#include "baselines/error_model_before.hpp"
#include "baselines/unroll_before.hpp"
#include "json/json_write.hpp"
#include "process_support.hpp"
#include "timing.hpp"
#include "baselines/sampler_before.hpp"
#include "sim/detector/error_model.hpp"
#include "sim/detector/error_model_json.hpp"
#include "sim/detector/frame_kernels/kernels.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"
#include "sim/detector/text_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace {

using Json = nlohmann::ordered_json;
using namespace vop::detector;

vop::detector::CircuitResult<DetectorCircuit> circuit_of(const std::string& text) {
    return read_and_build_detector_circuit(text);
}

// The same through the reader and the unroll as they were (the one-shot jobs' baseline).
vop::detector::CircuitResult<DetectorCircuit> circuit_before_of(const std::string& text) {
    auto tree = vop::bench_baseline::read_detector_circuit_before(text);
    if (!tree) return std::move(tree).take_error();
    return vop::bench_baseline::build_detector_circuit_before(*tree);
}

CircuitResult<DetectorCircuit> fail_circuit() { return CircuitError{CircuitMessage{"not read", 0}}; }

// Standard input to its end, a block at a time straight from the descriptor (the stream's
// synchronised reads take one character a call); a file's size is the text's first room.
std::string read_stdin() {
    std::string text;
    struct stat file {};
    if (fstat(0, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0) text.reserve(static_cast<std::size_t>(file.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        if (got > 0) {
            text.append(block, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

int model_mode() {
    auto circuit = circuit_of(read_stdin());
    if (!circuit) return print(Json{{"error", fmt_circuit_error(circuit.error())}});
    auto model = flat_detector_error_model(*circuit);
    if (!model) return print(Json{{"error", fmt_circuit_error(model.error())}});
    std::cout << detector_model_document(*circuit, *model) << '\n';
    return 0;
}

// `say_peak`: the peak resident size on standard error too (a one-shot job's timing leaves it out);
// `before`: the circuit read and unrolled as it was.
int sample_mode(std::uint64_t shots, std::uint64_t seed, bool say_peak, bool before = false) {
    // One job and the process ends, as in the worker: what the circuit's growing lists free is
    // kept for the next ones instead of mapped afresh, which the kernel would clear page by page.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    auto circuit = before ? circuit_before_of(read_stdin()) : circuit_of(read_stdin());
    if (!circuit) return print(Json{{"error", fmt_circuit_error(circuit.error())}});
    const FiringCounts counts = frame_firing_counts(*circuit, shots, seed);
    if (say_peak) {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "peak resident %.1f MB, limit 64 MB (10^6 shots at d = 17)\n",
                     static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    // Written value by value (the dump's text), no tree built of thousands of counts.
    std::string text;
    vop::JsonTextWriter out(text);
    out.begin_object();
    out.key("shots");
    out.value(shots);
    for (const auto& [name, list] : {std::pair{"fired", &counts.detectors}, std::pair{"flipped", &counts.observables}}) {
        out.key(name);
        out.begin_array();
        for (std::uint64_t count : *list) out.value(count);
        out.end_array();
    }
    out.end_object();
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int blocks_speed();
int oneshot_speed();

// The public detector sampler and its analysis on one core, measured by hand once on this kind of
// machine (the README says how), not in this run: printed beside as where the peer stood, with no
// goal resting on them; none where not measured.
struct Peer {
    std::uint32_t d;
    double shots_ops_per_s;
    double model_ms;
};
constexpr Peer peers[] = {{5, 2.5e10, 16}, {11, 3.5e10, 129}, {17, 5.1e10, 566}};

const Peer* peer_of(std::uint32_t d) {
    for (const Peer& p : peers) {
        if (p.d == d) return &p;
    }
    return nullptr;
}


template <class F>
double best_seconds(int runs, F&& run) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, seconds_since(start));
    }
    return best;
}


// Streamed counts on one core against the sampler as it was (every shot kept, one logarithm at a
// time), against the same circuit without noise (the frame updates alone: this sampler's floor)
// beside the public sampler's rate measured by hand once, with the same counts from both samplers.
void sampling_rows() {
    std::printf("detector sampling, rotated surface memory, p = 0.001, rounds = d, one core; kernels: %s\n",
                kernels::frame_kernels().name);
    std::printf("%3s %8s %7s %9s %12s %9s %8s %9s %8s %11s %9s %5s %5s\n", "d", "shots", "ops", "seconds",
                "sh*op/s", "before_s", "x_before", "floor_s", "x_floor", "hand_peer", "hand/ours", "same", "load");
    for (std::uint32_t d : {5u, 7u, 11u, 17u}) {
        const auto circuit = circuit_of(*memory_circuit_text(d, d, 0.001));
        const auto noiseless = circuit_of(*memory_circuit_text(d, d, 0.0));
        const double ops = static_cast<double>(circuit->ops.size());
        for (std::uint64_t shots : {std::uint64_t{100000}, std::uint64_t{1000000}}) {
            FiringCounts counts;
            const double now = best_seconds(3, [&] { counts = frame_firing_counts(*circuit, shots, 1); });
            std::vector<std::uint64_t> before_counts;
            const double before = best_seconds(2, [&] {
                const FrameSample kept = vop::bench_baseline::frame_sample_before(*circuit, shots, 1);
                before_counts = fired_counts(kept.detector_bits, kept.detectors, kept.words);
            });
            const double floor = best_seconds(3, [&] { (void)frame_firing_counts(*noiseless, shots, 1); });
            const double rate = static_cast<double>(shots) * ops / now;
            const Peer* peer = peer_of(d);
            char hand_rate[16] = "-", hand_over_ours[16] = "-";
            if (peer != nullptr) {
                std::snprintf(hand_rate, sizeof hand_rate, "%.2e", peer->shots_ops_per_s);
                std::snprintf(hand_over_ours, sizeof hand_over_ours, "%.2f", peer->shots_ops_per_s / rate);
            }
            std::printf("%3u %8llu %7.0f %9.3f %12.3e %9.3f %8.2f %9.3f %8.2f %11s %9s %5s %5.1f\n", d,
                        static_cast<unsigned long long>(shots), ops, now, rate, before, before / now, floor, now / floor,
                        hand_rate, hand_over_ours, before_counts == counts.detectors ? "yes" : "NO",
                        vop_test::one_minute_load());
        }
    }
    std::printf("(hand_peer: the public sampler's sh*op/s, measured by hand once, not in this run; no goal rests on it)\n");
    // The whole process's peak while a million shots of d = 17 are counted, the peak first reset
    // to what the process holds now.
    const auto circuit = circuit_of(*memory_circuit_text(17, 17, 0.001));
    bool reset = false;
    {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
        out.flush();
        reset = static_cast<bool>(out);
    }
    (void)frame_firing_counts(*circuit, 1000000, 1);
    std::printf("d = 17, 10^6 shots, counts: peak resident %.1f MB, limit 64 MB%s\n\n",
                static_cast<double>(vop_test::status_kb("VmHWM")) / 1024.0, reset ? "" : " (peak not reset: since start)");
}

// The same mechanisms, field by field, bit for bit.
bool same_mechanisms(const DetectorErrorModel& a, const DetectorErrorModel& b) {
    if (a.mechanisms.size() != b.mechanisms.size()) return false;
    for (std::size_t i = 0; i < a.mechanisms.size(); ++i) {
        const ErrorMechanism& x = a.mechanisms[i];
        const ErrorMechanism& y = b.mechanisms[i];
        if (x.detectors != y.detectors || x.parts != y.parts || x.tag != y.tag || x.observables != y.observables ||
            std::memcmp(&x.probability, &y.probability, sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}

// The model in this process (the flat model, and today's nested form built from it) against the
// model as it was, and its document's text (the engine's writer from the flat model) against the
// same document dumped from a tree, with the public analysis's time measured by hand once beside.
void model_rows() {
    std::printf("detector error model, rotated surface memory, p = 0.001, rounds = d\n");
    std::printf("%3s %7s %7s %9s %9s %9s %8s %8s %9s %8s %9s %9s %5s\n", "d", "ops", "mechs", "read_ms", "flat_ms",
                "nested_ms", "before", "x_before", "text_ms", "tree_ms", "hand_peer", "ours/hand", "same");
    for (std::uint32_t d = 3; d <= 17; d += 2) {
        const std::string source = *memory_circuit_text(d, d, 0.001);
        CircuitResult<DetectorCircuit> circuit = fail_circuit();
        const double read = best_seconds(3, [&] { circuit = circuit_of(source); });
        CircuitResult<FlatErrorModel> flat = CircuitError{NotDeterministic{}};
        const double flat_s = best_seconds(3, [&] { flat = flat_detector_error_model(*circuit); });
        CircuitResult<DetectorErrorModel> nested = CircuitError{NotDeterministic{}};
        const double nested_s = best_seconds(3, [&] { nested = detector_error_model(*circuit); });
        CircuitResult<DetectorErrorModel> before = CircuitError{NotDeterministic{}};
        const double before_s = best_seconds(3, [&] { before = vop::bench_baseline::detector_error_model_before(*circuit); });
        std::string text;
        const double text_s = best_seconds(3, [&] { text = detector_model_document(*circuit, *flat); });
        const double tree_s = best_seconds(3, [&] {
            Json mechanisms = Json::array();
            for (const ErrorMechanism& m : nested->mechanisms) {
                mechanisms.push_back(Json{{"detectors", m.detectors},
                                          {"observables", m.observables},
                                          {"probability", m.probability},
                                          {"tag", m.tag ? Json(*m.tag) : Json(nullptr)}});
            }
            const Json doc = {{"qubits", circuit->qubits},
                              {"measurements", circuit->measurements},
                              {"detectors", nested->detectors},
                              {"observables", nested->observables},
                              {"mechanisms", std::move(mechanisms)}};
            if (doc.dump() != text) text.clear();
        });
        const bool same = flat && nested && before && same_mechanisms(*nested, *before) && !text.empty();
        const Peer* peer = peer_of(d);
        char hand_ms[16] = "-", ours_over_hand[16] = "-";
        if (peer != nullptr) {
            std::snprintf(hand_ms, sizeof hand_ms, "%.0f", peer->model_ms);
            std::snprintf(ours_over_hand, sizeof ours_over_hand, "%.2f", flat_s * 1e3 / peer->model_ms);
        }
        std::printf("%3u %7zu %7zu %9.2f %9.2f %9.2f %8.2f %8.2f %9.2f %8.2f %9s %9s %5s\n", d, circuit->ops.size(),
                    flat ? flat->mechanisms.size() : 0, read * 1e3, flat_s * 1e3, nested_s * 1e3, before_s * 1e3,
                    before_s / flat_s, text_s * 1e3, tree_s * 1e3, hand_ms, ours_over_hand, same ? "yes" : "NO");
    }
    std::printf("(ms; before: the model as it was, with a heap list per mechanism; text: the document from the flat "
                "model; tree: the same document built as a tree and dumped; hand_peer: the public analysis, measured "
                "by hand once, not in this run, no goal resting on it; load %.1f)\n\n",
                vop_test::one_minute_load());
}

// A one-shot job (one shot, seed 1) of this executable as a whole process, its circuit on
// standard input: the least wall time and the least processor time (user and system, which a
// busy machine disturbs less) of its runs.
struct OneShot {
    double wall = 1e300;
    double processor = 1e300;
};

// One more run into `best` (`mode` "job" or "job-before"); false when it failed.
bool oneshot_run(const std::string& circuit_path, OneShot& best, const char* mode = "job") {
    const vop_test::WorkerRun run = vop_test::run_with_input("/proc/self/exe", {mode, "1", "1"}, circuit_path);
    if (!vop_test::worker_succeeded(run)) return false;
    best.wall = std::min(best.wall, run.wall);
    best.processor = std::min(best.processor, run.user + run.system);
    return true;
}

// One-shot jobs through the whole process: an empty circuit (start-up: the floor), d = 3 (its
// cost over the floor is the job's fixed cost; goal within 1.2x of start-up) and d = 17 beside
// the peer's one-shot job measured by hand once (not in this run, so no goal rests on it); then
// d = 3 to 17 beside the same job with its circuit read and unrolled as it was (`job-before`:
// bench/baselines), each pair taken in turn (goal at d = 17: at most 0.75x the baseline).
int oneshot_speed() {
    // The peer's one-shot job of the same circuit, 8.5 to 9 ms measured by hand once; its faster end.
    constexpr double hand_peer_d17_ms = 8.5;
    constexpr double baseline_goal = 0.75;
    // Named by this process, so runs side by side do not share the files.
    const std::string stem = std::filesystem::temp_directory_path().string() + "/detector_bench_" + std::to_string(getpid());
    const std::string empty = stem + "_empty.stim";
    std::ofstream(empty) << "";
    std::vector<std::pair<std::uint32_t, std::string>> files;
    for (std::uint32_t d = 3; d <= 17; d += 2) {
        files.emplace_back(d, stem + "_d" + std::to_string(d) + ".stim");
        std::ofstream(files.back().second) << *memory_circuit_text(d, d, 0.001);
    }
    constexpr int runs = 40;
    // Everything taken in turn, so a change of the machine's load falls on all of them alike.
    OneShot start_up, warm;
    std::vector<OneShot> today(files.size()), before(files.size());
    bool ran = oneshot_run(empty, warm) && oneshot_run(files.back().second, warm) &&
               oneshot_run(files.back().second, warm, "job-before");
    for (int i = 0; i < runs && ran; ++i) {
        ran = oneshot_run(empty, start_up);
        for (std::size_t f = 0; f < files.size() && ran; ++f) {
            ran = oneshot_run(files[f].second, today[f]) && oneshot_run(files[f].second, before[f], "job-before");
        }
    }
    if (!ran) std::printf("a one-shot job failed\n");
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    const OneShot& d3 = today.front();
    const OneShot& d17 = today.back();
    std::printf("one-shot detector jobs, whole process, best of %d (load %.1f); wall ms, processor ms\n", runs,
                vop_test::one_minute_load());
    std::printf("start-up (empty circuit): %.2f, %.2f\n", start_up.wall * 1e3, start_up.processor * 1e3);
    std::printf("d = 3:  %.2f, %.2f; fixed cost %.2f ms over start-up; %.2fx start-up (goal at most 1.2x): %s\n",
                d3.wall * 1e3, d3.processor * 1e3, (d3.wall - start_up.wall) * 1e3, d3.wall / start_up.wall,
                verdict(d3.wall <= 1.2 * start_up.wall));
    std::printf("d = 17: %.2f, %.2f; %.2fx start-up; %.2fx the peer's one-shot job at its %.1f ms (hand_peer: 8.5 to "
                "9 ms measured by hand once, not in this run; no goal rests on it)\n",
                d17.wall * 1e3, d17.processor * 1e3, d17.wall / start_up.wall, d17.wall * 1e3 / hand_peer_d17_ms,
                hand_peer_d17_ms);
    std::printf("\nbeside the job read and unrolled as it was (wall ms; processor ms in brackets; load %.1f)\n",
                vop_test::one_minute_load());
    std::printf("%3s %16s %16s %8s %12s\n", "d", "job", "before", "ratio", "goal");
    for (std::size_t f = 0; f < files.size(); ++f) {
        const bool last = f + 1 == files.size();
        const double ratio = today[f].wall / before[f].wall;
        char goal[32] = "";
        if (last) std::snprintf(goal, sizeof goal, "%.2f: %s", baseline_goal, verdict(ratio <= baseline_goal));
        std::printf("%3u %7.2f (%6.2f) %7.2f (%6.2f) %8.3f %12s\n", files[f].first, today[f].wall * 1e3,
                    today[f].processor * 1e3, before[f].wall * 1e3, before[f].processor * 1e3, ratio, goal);
    }
    std::remove(empty.c_str());
    for (const auto& f : files) std::remove(f.second.c_str());
    return ran ? 0 : 1;
}

int speed_mode() {
    sampling_rows();
    model_rows();
    (void)oneshot_speed();
    return blocks_speed();
}

int blocks_speed() {
    // Zero-count blocks after a large circuit: each is read on a throwaway pass that must not
    // cost a copy of what came before. The two texts are built in turns, five rounds.
    std::string big = "REPEAT 10000000 {\nH 0\n}\n";
    std::string with_blocks = big;
    for (int i = 0; i < 10000; ++i) with_blocks += "REPEAT 0 {\nH 0\n}\n";
    bool built = true;
    const auto build = [&](const std::string& text) { built = circuit_of(text).ok() && built; };
    const vop_bench::InTurns turns =
        vop_bench::in_turns([&] { build(with_blocks); }, [&] { build(big); }, 5);
    std::printf("10^7 ops: %.1f ms; with 10,000 REPEAT 0 blocks after them: %.1f ms (medians of 5 rounds in turns, "
                "load %.1f)\nratio, median of the rounds': %.3fx (limit 1.1x): %s; rounds:",
                turns.floor_median * 1e3, turns.work_median * 1e3, vop_test::one_minute_load(), turns.ratio_median,
                turns.ratio_median <= 1.1 ? "met" : "NOT met");
    for (double r : turns.ratios) std::printf(" %.3f", r);
    std::printf("%s\n", built ? "" : " (a build failed)");
    return built ? 0 : 1;
}

int usage() {
    std::cerr << "usage: detector_bench memory D R P | model < FILE | sample SHOTS SEED < FILE | speed "
                 "[sampling | model | blocks | oneshot] | job SHOTS SEED < FILE | job-before SHOTS SEED < FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "memory" && argc == 5) {
            auto text = memory_circuit_text(static_cast<std::uint32_t>(std::stoul(argv[2])),
                                            static_cast<std::uint32_t>(std::stoul(argv[3])), std::stod(argv[4]));
            if (!text) {
                std::cout << Json{{"error", text.error()}}.dump() << '\n';
                return 0;
            }
            std::cout << *text;
            return 0;
        }
        if (mode == "model" && argc == 2) return model_mode();
        if (mode == "sample" && argc == 4) return sample_mode(std::stoull(argv[2]), std::stoull(argv[3]), true);
        if (mode == "job" && argc == 4) return sample_mode(std::stoull(argv[2]), std::stoull(argv[3]), false);
        if (mode == "job-before" && argc == 4) {
            return sample_mode(std::stoull(argv[2]), std::stoull(argv[3]), false, true);
        }
        if (mode == "speed" && argc == 3 && std::string(argv[2]) == "oneshot") return oneshot_speed();
        if (mode == "speed" && argc == 2) return speed_mode();
        if (mode == "speed" && argc == 3 && std::string(argv[2]) == "blocks") return blocks_speed();
        if (mode == "speed" && argc == 3 && std::string(argv[2]) == "sampling") {
            sampling_rows();
            return 0;
        }
        if (mode == "speed" && argc == 3 && std::string(argv[2]) == "model") {
            model_rows();
            return 0;
        }
    } catch (const std::exception&) {
        return usage();
    }
    return usage();
}
