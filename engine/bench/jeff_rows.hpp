// The jeff rows of formats_bench: `jeff < FILE` reads a jeff file as the front end does, and
// `jeff-speed` times the writer and the reader beside the capnp tool's encode and decode of the
// same message and text, and the reader on the inputs at its limits, each beside reading the
// 848-byte message.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/splitmix.hpp"
#include "formats/jeff/capnp_tool.hpp"
#include "formats/jeff/module_records.hpp"
#include "formats/jeff/reader.hpp"
#include "formats/jeff/writer.hpp"
#include "qasm/elab.hpp"

namespace vop::jeff::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `jeff < FILE`: the text, the notes and the record, or {"error"}.
inline int read_stdin() {
    // The span below is only a view of this string, so the string has to outlive the call that
    // reads it.
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto read = read_jeff(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!read) {
        // A refusal also goes to standard output, as one JSON line, and is marked by exit status
        // 1. On success the record is the last line, after the text and the notes.
        std::cout << nlohmann::ordered_json{{"error", qasm::diagnostic_text(read.diagnostic())}}.dump() << "\n";
        return 1;
    }
    std::cout << read->text;
    for (const auto& note : read->notes) std::cout << "note: " << qasm::diagnostic_text(note) << "\n";
    std::cout << read->record.dump() << "\n";
    return 0;
}

// A random program of `gates` gates (h, s, t, cx, rz at 200 angles) on 64 qubits, measured.
inline qasm::Program random_program(std::uint64_t gates) {
    qasm::Program p;
    p.num_qubits = 64;
    p.num_bits = 64;
    std::uint64_t rng = 17;
    p.ops.reserve(gates);
    for (std::uint64_t i = 0; i < gates; ++i) {
        // One draw decides the whole gate through different shifts, so each gate advances the
        // generator once whatever its kind. The offset to q2 lies between 1 and 63, so the qubits
        // of a cx differ: q = 63 with an offset of 1 gives 0. The rz angles are 0.00 to 1.99 in
        // steps of 0.01.
        const auto r = splitmix64_next(rng);
        const auto q = static_cast<std::uint32_t>(r % 64);
        const auto q2 = static_cast<std::uint32_t>((q + 1 + (r >> 8) % 63) % 64);
        switch ((r >> 16) % 5) {
            case 0: p.ops.push_back({qasm::GateKind::H, {q}, {}}); break;
            case 1: p.ops.push_back({qasm::GateKind::S, {q}, {}}); break;
            case 2: p.ops.push_back({qasm::GateKind::T, {q}, {}}); break;
            case 3: p.ops.push_back({qasm::GateKind::Cx, {q, q2}, {}}); break;
            default: p.ops.push_back({qasm::GateKind::Rz, {q}, {0.01 * static_cast<double>((r >> 24) % 200)}}); break;
        }
    }
    for (std::uint32_t q = 0; q < 64; ++q) p.measurements.push_back({q, q});
    return p;
}

// Seconds and peak memory of `body` in a child process under an address-space cap.
struct ChildRun {
    // Negative until a child's line has been parsed, so callers test `seconds < 0` to learn that
    // no result came back.
    double seconds = -1;
    double peak_mb = -1;
    std::string answer;
};

// Runs the body in a fork, so that the memory cap, the peak and a crash belong to that one case.
// The child sends back one line of seconds, peak and answer. If the pipe fails, or the child dies
// before writing, the result keeps its -1 values. The peak is that of the whole child process, not
// of the body alone.
template <class Body>
ChildRun in_child(std::uint64_t cap_bytes, Body body) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        rlimit limit{cap_bytes, cap_bytes};
        // Set after the fork, so the cap binds the child only and the parent keeps its own limits
        // for the cases that follow.
        setrlimit(RLIMIT_AS, &limit);
        // The clock starts inside the child, which leaves the fork and the pipe out of the time.
        const auto start = std::chrono::steady_clock::now();
        std::string answer = body();
        const double s = seconds_since(start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB: 1,048,576 becomes 1024. It
        // is read after the body, when the peak includes all that the body used.
        const std::string line = std::to_string(s) + " " + std::to_string(usage.ru_maxrss / 1024.0) + " " + answer;
        const bool written = write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        // _exit skips the flushing of stdio buffers. The child holds a copy of whatever the parent
        // had printed but not yet flushed, and a normal exit would print it a second time.
        _exit(written ? 0 : 1);
    }
    // The parent has to close its own copy of the write end, or the read loop would never see the
    // end of the pipe. Waiting comes after reading, so a child with a long answer cannot block on
    // a full pipe while the parent waits for it.
    close(ends[1]);
    std::string line;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    std::istringstream in(line);
    if (in >> run.seconds >> run.peak_mb) std::getline(in, run.answer);
    return run;
}

// Turns the result into plain text, since only bytes can pass from the child through the pipe.
inline std::string outcome(const JeffResult<JeffReading>& read) {
    return read ? std::string("read") : qasm::diagnostic_text(read.diagnostic());
}

// The three inputs at the reader's limits, as decoded modules.
inline JeffModuleRecord endless_while() {
    using namespace test;
    // The loop's first region returns the constant 1 in value 3 along with its input, and its
    // second region hands value 4 on unchanged. Nothing can turn the condition to 0, so only the
    // reader's limit ends the loop. The list at the end gives the type of each value by its
    // number.
    return main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, 7), {}, {1}),
                                   op(while_op(region({2}, {3, 2}, {op(int_op(3, 1), {}, {3})}), region({4}, {4}, {})), {1}, {6}),
                                   op(qubit_op(1), {0}, {})}),
                   {qubit_t(), int_t(32), int_t(32), int_t(32), int_t(32), qubit_t(), int_t(32)});
}

// A 65,536-element float array carried through a `for` whose body takes it three times (two
// reads and its targets), until the operations budget ends the loop.
inline JeffModuleRecord copying_loop() {
    using namespace test;
    // main: 0 qubit, 1 length, 2 array, 3 start, 4 stop, 5 step, 6 array out;
    // body: 7 counter, 8 array, 9 zero, 10 and 11 elements.
    JeffRegion body = region({7, 8}, {8}, {op(int_op(3, 0), {}, {9}), op(float_array_op(3), {8, 9}, {10}),
                                           op(float_array_op(3), {8, 9}, {11})});
    // The loop takes start 0, stop 2,000,000,000 and step 1, then the array. The body returns
    // value 8 as it came, so the same array enters each iteration, and both element reads use
    // index 0. The stop value is far above the number of iterations the budget allows.
    return main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, 65536), {}, {1}), op(float_array_op(2), {1}, {2}),
                                   op(int_op(3, 0), {}, {3}), op(int_op(3, 2000000000), {}, {4}), op(int_op(3, 1), {}, {5}),
                                   op(for_op(std::move(body)), {3, 4, 5, 2}, {6}), op(qubit_op(1), {0}, {})}),
                   {qubit_t(), int_t(32), float_array_t(), int_t(32), int_t(32), int_t(32), float_array_t(), int_t(32),
                    float_array_t(), int_t(32), float_t(), float_t()});
}

// exp(iθ Z⊗…⊗Z) on 65,536 qubits inside a `for` of 1,100 iterations.
inline JeffModuleRecord wide_rotation() {
    using namespace test;
    const std::uint32_t n = 65536;
    // main: 0..n-1 qubits, n..n+2 bounds, n+3.. qubits out; body: counter, n sources, angle, n outputs.
    const std::uint32_t bounds = n, outs = n + 3, counter = 2 * n + 3, sources = counter + 1, angle = sources + n,
                        gate_outs = angle + 1;
    // Values of main and body share one numbering, so this table covers both. With n = 65,536 the
    // bounds start at 65,536, the loop's outputs at 65,539, the body's sources at 131,076, the
    // angle is 196,612 and the gate's outputs follow, 262,149 values in all. Most are qubits, so
    // only the exceptions are set afterwards.
    std::vector<JeffType> types(gate_outs + n, qubit_t());
    for (std::uint32_t v : {bounds, bounds + 1, bounds + 2, counter}) types[v] = int_t(32);
    types[angle] = float_t();
    std::vector<std::uint32_t> body_sources{counter}, gate_in, gate_out, loop_in{bounds, bounds + 1, bounds + 2}, loop_out;
    // Order matters in these lists: the counter comes before the body's qubits, the three bounds
    // before the loop's qubits, and the angle after the gate's qubits. The body returns the gate's
    // outputs, which become its sources in the next iteration.
    for (std::uint32_t k = 0; k < n; ++k) {
        body_sources.push_back(sources + k);
        gate_in.push_back(sources + k);
        gate_out.push_back(gate_outs + k);
        loop_in.push_back(k);
        loop_out.push_back(outs + k);
    }
    gate_in.push_back(angle);
    JeffRegion body = region(body_sources, gate_out,
                             {op(float_op(1, 0.25), {}, {angle}), op(rotation(std::vector<std::uint16_t>(n, 3)), gate_in, gate_out)});
    std::vector<JeffOperation> ops;
    for (std::uint32_t k = 0; k < n; ++k) ops.push_back(op(qubit_op(0), {}, {k}));
    ops.push_back(op(int_op(3, 0), {}, {bounds}));
    // Fully expanded, 1,100 iterations over 65,536 qubits touch 72,089,600 qubit operands,
    // although the module itself holds the gate once.
    ops.push_back(op(int_op(3, 1100), {}, {bounds + 1}));
    ops.push_back(op(int_op(3, 1), {}, {bounds + 2}));
    ops.push_back(op(for_op(std::move(body)), loop_in, loop_out));
    return main_of(region({}, {}, std::move(ops)), types);
}

// The time includes starting the tool and passing the text both ways, so callers subtract a
// start-up figure measured the same way. A failed call gives -1.
inline double tool_seconds(const std::string& command, const std::string& input, const std::string& flags = "") {
    const auto start = std::chrono::steady_clock::now();
    auto out = test::capnp_tool(command, input, flags);
    return out ? seconds_since(start) : -1;
}

inline int speed() {
    const auto empty = write_jeff(qasm::Program{})->bytes;
    const auto h_program = qasm::qasm_front_end("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n", {});
    const auto h = write_jeff(*h_program)->bytes;
    const bool tool = test::capnp_tool_present();
    // The decoded text of the empty program is needed as input for timing the encoder's start-up,
    // so it has to be made first.
    const std::string empty_text = tool ? *test::capnp_tool("decode", test::as_text(empty)) : "";
    const double decode_start = tool ? tool_seconds("decode", test::as_text(empty)) : -1;
    const double encode_start = tool ? tool_seconds("encode", empty_text) : -1;

    std::printf("the reader at its limits (target: refused within 2 s and 1 GiB each), beside the 848-byte message\n");
    // The cap is four times the 1 GiB target, so a case that misses the target still reports its
    // peak instead of ending without a figure.
    const std::uint64_t cap = std::uint64_t{4} << 30;
    const auto floor = in_child(cap, [&] { return outcome(read_jeff(h)); });
    std::printf("  read_jeff of the 848-byte message: %.6f s, %.0f MB peak (%s)\n", floor.seconds, floor.peak_mb, floor.answer.c_str());
    // The table holds functions, not modules, so each module is built within its own child. The
    // parent stays small, and the time and memory of building count in that case's figures.
    const std::pair<const char*, JeffModuleRecord (*)()> cases[] = {
        {"a `while` run to 4,194,304 operations", endless_while},
        {"a 65,536-element array taken three times an iteration", copying_loop},
        {"a rotation on 65,536 qubits in a `for` of 1,100", wide_rotation},
    };
    for (const auto& [name, make] : cases) {
        const auto run = in_child(cap, [&] {
            const JeffModuleRecord module = make();
            return outcome(read_jeff_module(module));
        });
        if (run.seconds < 0) {
            std::printf("  %s: did not finish within a 4 GiB address space\n", name);
        } else {
            std::printf("  %s: %.3f s, %.0f MB peak: %s\n", name, run.seconds, run.peak_mb, run.answer.c_str());
        }
    }
    std::printf("jeff writer and reader beside the capnp tool (its start-up, timed on the 200-byte message, "
                "subtracted); the reader takes messages up to 16 MiB, about 110,000 gates\n");
    for (const std::uint64_t gates : {std::uint64_t{1000000}, std::uint64_t{100000}}) {
        const qasm::Program program = random_program(gates);
        auto start = std::chrono::steady_clock::now();
        auto written = write_jeff(program);
        const double write_s = seconds_since(start);
        // A reference into `written`, which must therefore stay alive through the reading and the
        // tool's calls below.
        const auto& bytes = written->bytes;
        start = std::chrono::steady_clock::now();
        auto read = read_jeff(bytes);
        const double read_s = seconds_since(start);
        std::printf("  %llu gates, %.1f MiB message: write_jeff %.3f s, read_jeff %.3f s (%s)\n",
                    static_cast<unsigned long long>(gates), static_cast<double>(bytes.size()) / 1048576.0, write_s, read_s,
                    read ? "read" : qasm::diagnostic_text(read.diagnostic()).c_str());
        if (!tool) continue;
        start = std::chrono::steady_clock::now();
        auto text = test::capnp_tool("decode", test::as_text(bytes));
        // The encoder is timed on the text this decode returned, so both directions handle the
        // same message. If the decode fails there is no text, and the encode time is set to -1.
        const double decode_s = seconds_since(start) - decode_start;
        const double encode_s = text ? tool_seconds("encode", *text) - encode_start : -1;
        std::printf("    capnp decode %.3f s, capnp encode %.3f s; write %.2f x encode (target <= 1), read %.2f x decode "
                    "(target <= 1)\n",
                    decode_s, encode_s, write_s / encode_s, read ? read_s / decode_s : -1.0);
    }
    if (!tool) std::printf("  (%s: no capnp figures)\n", test::capnp_tool_absent);

    return 0;
}

}  // namespace vop::jeff::bench
