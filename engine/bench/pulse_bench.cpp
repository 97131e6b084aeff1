// Pulse-level programs, on one thread, each figure beside its peer measured in the same run:
//   propagation  a 4-qubit schedule (d = 16, T1, T2, ZZ, 2,000 samples of gaussian drives):
//                the plan's multiply-adds over the time, beside a plain loop of complex
//                multiply-adds over four d² buffers (target: at least 0.5x the loop);
//   reference    the same schedule through the tests' dense reference (one Padé-exponentiated
//                Lindblad superoperator per distinct sample): the time ratio (target: at least
//                20x faster) and the largest population difference (target: within "bound");
//   reader       a program of 1,048,576 instructions: its first read in each of five processes
//                (the best held) and the best of later reads in one, beside one qasm_lex of the
//                same text (target: at most 8x), and a first write to as many bytes of fresh
//                memory as its lists take;
//   schedule     `schedule` on 65,537 samples beside one qasm_lex of the text (at most 10x);
//   largest job  the time of 4·10^11 multiply-adds at the measured rate.
// Pin it to a core: taskset -c 9 build/engine/pulse_bench [propagation | reader | schedule]
#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/huge_page_allocator.hpp"
#include "pulse/dense_reference.hpp"
#include "pulse/job.hpp"
#include "pulse/operations.hpp"
#include "pulse/propagate.hpp"
#include "pulse/reader/program.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace vop;
using namespace vop::pulse;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double load_average() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// The best of `repeats` timings of f.
template <typename F>
double best_time(int repeats, F&& f) {
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        f();
        best = std::min(best, seconds(start));
    }
    return best;
}

// Four qubits on one 5 GHz frame frequency each (so the rotating frame leaves the drive's phase
// fixed and a repeated gate repeats its generators), ZZ along the chain, T1 and T2: 50 layers of
// a 40-sample gaussian on every qubit at once, 2,000 samples.
Json four_qubit_request(int layers) {
    std::string text = "OPENQASM 3.0;\ncal {";
    for (int j = 0; j < 4; ++j) {
        const std::string q = std::to_string(j);
        text += " port d" + q + "; frame f" + q + " = newframe(d" + q + ", 5.0e9, 0);";
    }
    text += " }\n";
    for (int j = 0; j < 4; ++j) {
        const std::string q = std::to_string(j);
        text += "defcal g $" + q + " { play(f" + q + ", gaussian(0." + std::to_string(3 + j) + ", 40dt, 10dt)); }\n";
    }
    for (int l = 0; l < layers; ++l) text += "g $0; g $1; g $2; g $3;\n";
    Json qubits = Json::object();
    for (int j = 0; j < 4; ++j) {
        qubits[std::to_string(j)] = Json{{"frequency_ghz", 5.0}, {"rabi_mhz", 40 + 5 * j}, {"t1_us", 1.0 + 0.5 * j}, {"t2_us", 0.8 + 0.4 * j}};
    }
    Json couplings = Json::array();
    for (int j = 0; j < 3; ++j) couplings.push_back(Json{{"qubits", {j, j + 1}}, {"zz_khz", 300 + 100 * j}});
    return Json{{"qasm", text}, {"pulse", Json{{"qubits", qubits}, {"couplings", couplings}}}};
}

// The peer: a plain loop of complex multiply-adds, out += a·b, over four d² buffers in turn.
__attribute__((noinline)) void plain_loop(std::vector<Element>* buffers, std::size_t n, std::uint64_t passes) {
    for (std::uint64_t p = 0; p < passes; ++p) {
        Element* out = buffers[p % 4].data();
        const Element* a = buffers[(p + 1) % 4].data();
        const Element* b = buffers[(p + 2) % 4].data();
        for (std::size_t i = 0; i < n; ++i) {
            const double re = a[i].re * b[i].re - a[i].im * b[i].im;
            const double im = a[i].re * b[i].im + a[i].im * b[i].re;
            out[i].re = out[i].re * 0.5 + re;
            out[i].im = out[i].im * 0.5 + im;
        }
        asm volatile("" : : "r"(out) : "memory");
    }
}

void propagation_figures() {
    const Json request = four_qubit_request(50);
    auto job = read_pulse_job(request);
    if (!job) {
        std::printf("propagation: the job is refused: %s\n", job.error().c_str());
        return;
    }
    const PulseIntegration& plan = job->integration;
    std::vector<Element> rho;
    const double run = best_time(3, [&] {
        auto model = build_transmon_model(job->schedule, job->device);
        rho = propagate(*model, job->schedule, plan, {}, {});
    });
    const double rate = double(plan.work) / run;

    const std::size_t n = plan.dimension * plan.dimension;
    std::vector<Element> buffers[4];
    for (int b = 0; b < 4; ++b) {
        buffers[b].assign(n, Element{0.5 / (b + 1), 0.25 / (b + 1)});
    }
    const std::uint64_t passes = std::max<std::uint64_t>(1, plan.work / n);
    const double loop = best_time(3, [&] { plain_loop(buffers, n, passes); });
    const double loop_rate = double(passes * n) / loop;

    std::printf("propagation: 4 qubits, d = %llu, %llu samples, %u substep(s), order %u, work %llu multiply-adds\n",
                (unsigned long long)plan.dimension, (unsigned long long)plan.samples, plan.substeps, plan.order,
                (unsigned long long)plan.work);
    std::printf("  run %.3f s, %.3g multiply-adds/s; plain loop over four d^2 buffers %.3g/s; ratio %.2fx (target >= 0.5x) %s\n",
                run, rate, loop_rate, rate / loop_rate, rate / loop_rate >= 0.5 ? "met" : "NOT MET");

    // The dense reference of the tests on the same schedule.
    std::vector<double> expected;
    const double dense = best_time(1, [&] { expected = reference::reference_populations(*job); });
    double difference = 0;
    for (std::uint64_t k = 0; k < plan.dimension; ++k) {
        difference = std::max(difference, std::fabs(rho[k * plan.dimension + k].re - expected[k]));
    }
    const double bound = plan.truncation_bound + plan.rounding_estimate;
    std::printf("  dense reference %.3f s: the run is %.1fx faster (target >= 20x) %s; largest population difference %.3g, bound %.3g %s\n",
                dense, dense / run, dense / run >= 20 ? "met" : "NOT MET", difference, bound,
                difference <= bound + 1e-12 ? "within" : "NOT WITHIN");
    const double largest = double(kMaxWork) / rate;
    std::printf("  largest admitted job (%llu multiply-adds) at this rate: %.0f s (%.1f min)\n",
                (unsigned long long)kMaxWork, largest, largest / 60);
}

// 262,144 calls of a calibration that plays one sample and shifts the phase three times.
std::string million_instructions() {
    std::string text =
        "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
        "defcal g $0 { play(f0, constant(0.1, 1dt)); shift_phase(f0, 0.1); shift_phase(f0, 0.2); shift_phase(f0, 0.3); }\n";
    for (int i = 0; i < 262144; ++i) text += "g $0;\n";
    return text;
}

// One waveform of 65,537 listed samples played once.
std::string many_samples() {
    std::string text = "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); waveform w = {";
    for (int i = 0; i < 65537; ++i) {
        char sample[48];
        std::snprintf(sample, sizeof sample, "%s%.6f", i ? ", " : "", 0.5 * std::sin(i * 0.001));
        text += sample;
    }
    text += "}; play(f0, w); }\n";
    return text;
}

// The page faults taken by the calling thread and by the whole process so far (0 where the
// system does not count them per thread).
struct Faults {
    long thread = 0;
    long process = 0;
};
Faults faults_now() {
    Faults f;
#if defined(__linux__)
    struct rusage use {};
    if (getrusage(RUSAGE_THREAD, &use) == 0) f.thread = use.ru_minflt + use.ru_majflt;
    if (getrusage(RUSAGE_SELF, &use) == 0) f.process = use.ru_minflt + use.ru_majflt;
#endif
    return f;
}

// The time of a first write to `bytes` of fresh memory, a byte a 4 KiB page, on the blocks
// the schedule's lists take.
double first_touch(std::size_t bytes) {
    const auto start = Clock::now();
    auto* block = static_cast<volatile char*>(map_huge_block(bytes));
    if (!block) return 0;
    for (std::size_t i = 0; i < bytes; i += 4096) block[i] = 1;
    const double took = seconds(start);
    unmap_huge_block(const_cast<char*>(block), bytes);
    return took;
}

// What one process reports of its first read.
struct FirstRead {
    double seconds = -1;  // -1: the process could not be made or did not answer
    long thread_faults = 0;
    long process_faults = 0;
    std::size_t bytes = 0;  // the schedule's lists
    double touch = 0;       // a first write to as many bytes of fresh memory, just after
    std::size_t instructions = 0;
};

// The first read of `text` in a process of its own, forked from this one before it has read
// anything, so nothing a read leaves in the heap serves it. While its schedule is still held,
// as many bytes of fresh memory are written once more: on a virtual machine whose host takes
// back the memory its guest frees, a first touch can cost far more than the reader's own work,
// and this shows what it cost just then.
FirstRead first_read_in_a_process(const std::string& text) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return {};
    }
    if (pid == 0) {
        close(ends[0]);
        FirstRead r;
        const Faults before = faults_now();
        const auto start = Clock::now();
        auto kept = read_pulse_program(text, PulseReaderContext{});
        r.seconds = seconds(start);
        const Faults after = faults_now();
        r.thread_faults = after.thread - before.thread;
        r.process_faults = after.process - before.process;
        if (kept) {
            r.instructions = kept->instructions.size();
            r.bytes = kept->instructions.bytes_for(kept->instructions.size()) + kept->calls.bytes_for(kept->calls.size());
            r.touch = first_touch(r.bytes);
        }
        const bool written = write(ends[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    FirstRead r;
    std::size_t got = 0;
    while (got < sizeof r) {
        const ssize_t n = read(ends[0], reinterpret_cast<char*>(&r) + got, sizeof r - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(ends[0]);
    int status = 0;
    (void)waitpid(pid, &status, 0);
    return got == sizeof r ? r : FirstRead{};
}

// The reader's figure is held on the first read of a process, before anything has warmed its
// heap: that is what a job sees. Five processes read in turn, and the best of them is held
// (the best of several rounds, as the peers' figures were taken), their median, worst and
// count within the target beside it; the best of repeated reads in one process after them.
void reader_figures() {
    const std::string text = million_instructions();
    constexpr int kProcesses = 5;
    std::vector<FirstRead> firsts;
    for (int i = 0; i < kProcesses; ++i) {
        const FirstRead r = first_read_in_a_process(text);
        if (r.seconds >= 0) firsts.push_back(r);
    }
    std::size_t instructions = 0;
    const auto read_once = [&] {
        auto schedule = read_pulse_program(text, PulseReaderContext{});
        instructions = schedule ? schedule->instructions.size() : 0;
    };
    const double lex = best_time(5, [&] { auto tokens = qasm::qasm_lex(text); });
    const double parse = best_time(3, [&] {
        auto tokens = qasm::qasm_lex(text);
        auto parsed = qasm::qasm_parse_program(text, *tokens);
    });
    const double repeated = best_time(5, read_once);
    std::printf("reader: %zu instructions from %zu bytes; qasm_lex of the text %.4f s; lexing and parsing %.4f s (%.2fx)\n",
                instructions, text.size(), lex, parse, parse / lex);
    if (firsts.empty()) {
        std::printf("  first read of a process: no process could be made to read\n");
    } else {
        std::vector<double> times;
        long thread_least = LONG_MAX, thread_most = 0, process_least = LONG_MAX, process_most = 0;
        double touch_least = 1e300, touch_most = 0;
        for (const FirstRead& r : firsts) {
            times.push_back(r.seconds);
            thread_least = std::min(thread_least, r.thread_faults);
            thread_most = std::max(thread_most, r.thread_faults);
            process_least = std::min(process_least, r.process_faults);
            process_most = std::max(process_most, r.process_faults);
            touch_least = std::min(touch_least, r.touch);
            touch_most = std::max(touch_most, r.touch);
        }
        std::sort(times.begin(), times.end());
        const double best = times.front();
        const long within = std::count_if(times.begin(), times.end(), [&](double t) { return t / lex <= 8; });
        std::printf("  first read of a process, %zu processes in turn: best %.4f s, ratio %.2fx (target <= 8x) %s; "
                    "median %.4f s (%.2fx), worst %.4f s (%.2fx); within 8x in %ld of %zu\n",
                    times.size(), best, best / lex, best / lex <= 8 ? "met" : "NOT MET", times[times.size() / 2],
                    times[times.size() / 2] / lex, times.back(), times.back() / lex, within, times.size());
        std::printf("  their page faults: %ld to %ld on the reading thread, %ld to %ld in the process; a first write to "
                    "as much fresh memory as the lists take (%.1f MB) just after each read: %.4f to %.4f s\n",
                    thread_least, thread_most, process_least, process_most, firsts.front().bytes / 1e6, touch_least,
                    touch_most);
    }
    std::printf("  best of 5 later reads in one process %.4f s: ratio %.2fx (target <= 8x) %s\n", repeated,
                repeated / lex, repeated / lex <= 8 ? "met" : "NOT MET");
}

void schedule_figures() {
    const std::string samples = many_samples();
    const Json request{{"qasm", samples}};
    const double lex2 = best_time(7, [&] { auto tokens = qasm::qasm_lex(samples); });
    Result<Json> document = Json();
    const double schedule = best_time(7, [&] { document = schedule_document(request); });
    const bool decimated = document && document->contains("decimated");
    const std::size_t bytes = document ? document->dump().size() : 0;
    std::printf("schedule: 65537 samples (%s, %zu bytes of answer) in %.4f s; qasm_lex of the text %.4f s; ratio %.2fx (target <= 10x) %s\n",
                decimated ? "decimated" : "whole", bytes, schedule, lex2, schedule / lex2,
                schedule / lex2 <= 10 ? "met" : "NOT MET");
}

}  // namespace

// `pulse_bench` runs everything; `pulse_bench propagation`, `reader` or `schedule` one part.
int main(int argc, char** argv) {
    const std::string part = argc > 1 ? argv[1] : "";
    std::printf("load average %.2f\n", load_average());
    // The reader first: its processes are forked before this one has read anything.
    if (part.empty() || part == "reader") reader_figures();
    if (part.empty() || part == "propagation") propagation_figures();
    if (part.empty() || part == "schedule") schedule_figures();
    std::printf("load average %.2f\n", load_average());
    return 0;
}
