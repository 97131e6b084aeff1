// The format plug-ins' speed, and the convert command's answer from the command line.
//
//   formats_bench convert < REQUEST   the `convert` command's answer to one request, as JSON
//   formats_bench                     write_qir and read_qir beside llvm-as-14 on the same text,
//                                     convert with its check beside reading, writing and reading
//                                     back alone, and the reader's peak memory on a 16 MiB module
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "formats/convert/request.hpp"
#include "formats/qir/read/read.hpp"
#include "formats/qir/write.hpp"
#include "json/json_write.hpp"
#include "llvm_tools.hpp"
#include "qasm/elab.hpp"

namespace {

using vop::formats::QirProfile;
using vop::qasm::GateKind;
using vop::qasm::Program;

// The steady clock keeps a change of the system time out of the figure. The work returns nothing,
// so callers carry results out through captured references, as `big` and `module` are below, which
// also keeps them for later rows.
double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A random program of h, s, t, cx and rz at 200 angles on 64 qubits, measured at the end.
Program random_program(std::uint64_t gates) {
    // The seed is fixed and the gates are drawn in order, so a smaller count gives a prefix of the
    // larger program. speed() needs this: it rebuilds a program from its count alone, and the
    // module size shrinks roughly in step with the count.
    std::mt19937_64 random(2026);
    Program p;
    p.num_qubits = 64;
    p.num_bits = 64;
    std::vector<double> angles;
    // Angles run from 0.001 to 0.001 + 199 * 0.0314159 = 6.2527641, so none is zero and no two are
    // equal.
    for (int i = 0; i < 200; ++i) angles.push_back(0.001 + 0.0314159 * i);
    p.ops.reserve(gates);
    for (std::uint64_t i = 0; i < gates; ++i) {
        const std::uint32_t a = static_cast<std::uint32_t>(random() % 64);
        switch (random() % 5) {
            case 0: p.ops.push_back({GateKind::H, {a}, {}}); break;
            case 1: p.ops.push_back({GateKind::S, {a}, {}}); break;
            case 2: p.ops.push_back({GateKind::T, {a}, {}}); break;
            // The offset added to `a` lies between 1 and 63, so the two qubits of a cx always
            // differ: with a = 63 and a draw of 0 the second is 64 % 64 = 0.
            case 3: p.ops.push_back({GateKind::Cx, {a, static_cast<std::uint32_t>((a + 1 + random() % 63) % 64)}, {}}); break;
            default: p.ops.push_back({GateKind::Rz, {a}, {angles[random() % angles.size()]}}); break;
        }
    }
    for (std::uint32_t q = 0; q < 64; ++q) p.measurements.push_back({q, q});
    return p;
}

// 2,000 measured branches: a gate, a measurement, a branch on it.
std::string branching_text(int branches) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\nbit[64] c;\n";
    for (int i = 0; i < branches; ++i) {
        // The branch's target never equals the measured qubit: b - a is 6i + 1 modulo 64, which is
        // odd and so never 0. For i = 9, a is 9 and b is 64 % 64 = 0. After 64 branches the same
        // qubits and bits come round again, so the declarations stay at 64 however many branches
        // are asked for.
        const int a = i % 64;
        const int b = (i * 7 + 1) % 64;
        text += "h q[" + std::to_string(a) + "];\nc[" + std::to_string(a) + "] = measure q[" + std::to_string(a) +
                "];\nif (c[" + std::to_string(a) + "]) x q[" + std::to_string(b) + "];\n";
    }
    return text;
}

// Megabytes here are 10^6 bytes, while the reader's limit and the memory row in speed() count in
// MiB of 1,048,576 bytes.
double megabytes_per_second(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

// The peak resident memory of reading the module in a fresh process (this program run as
// `formats_bench peak FILE`), beyond the process with the text already in memory.
long peak_bytes_of_reading(const std::string& module) {
    // The scratch object stays in scope until pclose has waited for the child, which reads the
    // file by its path.
    vop_llvm::Scratch scratch;
    scratch.write("m.ll", module);
    // popen runs the command through a shell, where /proc/self/exe would name the shell. The path
    // therefore carries this process's own number, so the child is this same program, started
    // afresh with an untouched memory mark.
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe peak '" + scratch.path("m.ll").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    // -1 stands for no figure: the pipe did not open, the child printed no number, or the child
    // itself printed -1 because the module was refused.
    long extra = -1;
    if (std::fscanf(pipe, "%ld", &extra) != 1) extra = -1;
    pclose(pipe);
    return extra;
}

// Takes a field name with its colon and matches it at the start of a line. stol skips the blanks
// after the name and stops at the unit, so "VmHWM:   2048 kB" gives 2048 * 1024 = 2,097,152. A
// field that does not appear gives 0.
long status_bytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

int peak(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Taken once the text is in memory, so the text counts in both readings and drops out of the
    // difference. VmHWM is a high-water mark: the second reading still shows buffers that read_qir
    // has freed by then.
    const long before = status_bytes("VmHWM:");
    auto read = vop::formats::read_qir(module);
    // The parent parses the first number on standard output, so nothing may be printed before it.
    // A refusal is told by -1, not by the exit status.
    std::printf("%ld\n", read ? status_bytes("VmHWM:") - before : -1L);
    return 0;
}

int speed() {
    const bool llvm = vop_llvm::llvm_present();
    if (!llvm) std::printf("(%s: the assembler columns are left out)\n", vop_llvm::llvm_absent);
    // An empty program's module costs the assembler little beyond starting, so this time is
    // subtracted from each llvm-as figure below. Without the assembler it stays 0, and the ratios
    // print as 0.0 rather than dividing by zero.
    const double startup = llvm ? vop_llvm::assemble_seconds(vop::formats::write_qir(Program{}, std::nullopt).value().text) : 0;

    const Program million = random_program(1000000);
    std::string big;
    const double write_big = seconds_of([&] { big = vop::formats::write_qir(million, std::nullopt).value().text; });
    // The reader takes modules of at most 16 MiB: the largest random program under it.
    std::uint64_t gates = 1000000;
    std::string module = big;
    while (module.size() > vop::formats::qir_max_module_bytes) {
        // Scales the count by the allowed size over the actual size, aiming 65,536 bytes under the
        // limit because the text is not strictly proportional to the gates. Multiplying first
        // keeps the integer division from giving 0. A module of 33,554,432 bytes from 1,000,000
        // gates gives 1,000,000 * 16,711,680 / 33,554,432 = 498,046. The loop repeats if the
        // estimate is still too large.
        gates = gates * (vop::formats::qir_max_module_bytes - 65536) / module.size();
        module = vop::formats::write_qir(random_program(gates), std::nullopt).value().text;
    }
    const Program fitting = random_program(gates);
    // The best of three runs is kept, so a pause in one of them does not count. The start value is
    // larger than any real time.
    double write_fit = 1e300;
    for (int i = 0; i < 3; ++i) {
        write_fit = std::min(write_fit, seconds_of([&] { module = vop::formats::write_qir(fitting, std::nullopt).value().text; }));
    }
    double read_fit = 1e300;
    // The text read back outlives the timing: it is the OpenQASM input of the second convert row
    // below.
    std::string read_text;
    for (int i = 0; i < 3; ++i) {
        read_fit = std::min(read_fit, seconds_of([&] { read_text = vop::formats::read_qir(module).value().text; }));
    }

    std::printf("%-52s %12s %12s %12s\n", "", "ours s", "MB/s", "llvm-as s");
    const double as_big = llvm ? vop_llvm::assemble_seconds(big) - startup : 0;
    const double as_fit = llvm ? vop_llvm::assemble_seconds(module) - startup : 0;
    std::printf("write_qir, 1,000,000 gates (%5.1f MB)               %12.3f %12.1f %12.3f  ratio %.2f (target <= 0.5)\n",
                big.size() / 1e6, write_big, megabytes_per_second(big.size(), write_big), as_big,
                llvm ? write_big / as_big : 0.0);
    std::printf("write_qir, %7llu gates (%5.1f MB)                 %12.3f %12.1f %12.3f  ratio %.2f (target <= 0.5)\n",
                static_cast<unsigned long long>(gates), module.size() / 1e6, write_fit,
                megabytes_per_second(module.size(), write_fit), as_fit, llvm ? write_fit / as_fit : 0.0);
    std::printf("read_qir,  %7llu gates (%5.1f MB)                 %12.3f %12.1f %12.3f  ratio %.2f (target <= 1.0)\n",
                static_cast<unsigned long long>(gates), module.size() / 1e6, read_fit,
                megabytes_per_second(module.size(), read_fit), as_fit, llvm ? read_fit / as_fit : 0.0);
    std::printf("(llvm-as start-up %.3f s, timed on the empty module, subtracted)\n", startup);

    const std::string branching = branching_text(2000);
    const Program adaptive = vop::qasm::qasm_front_end(branching, vop::qasm::ProgramInputs{}).value();
    std::string branchy;
    const double write_branchy = seconds_of([&] { branchy = vop::formats::write_qir(adaptive, std::nullopt).value().text; });
    // This first read gives the variable its type and a value for the lambda to replace. The timed
    // read is the second one, and its result decides whether the row says "(refused!)".
    auto branchy_read = vop::formats::read_qir(branchy);
    const double read_branchy = seconds_of([&] { branchy_read = vop::formats::read_qir(branchy); });
    const double as_branchy = llvm ? vop_llvm::assemble_seconds(branchy) - startup : 0;
    std::printf("write_qir, 2,000 measured branches (%5.2f MB)        %12.4f %12.1f %12.4f  ratio %.2f (target <= 0.5)\n",
                branchy.size() / 1e6, write_branchy, megabytes_per_second(branchy.size(), write_branchy), as_branchy,
                llvm ? write_branchy / as_branchy : 0.0);
    std::printf("read_qir,  2,000 measured branches                   %12.4f %12.1f %12.4f  ratio %.2f (target <= 1.0)%s\n",
                read_branchy, megabytes_per_second(branchy.size(), read_branchy), as_branchy,
                llvm ? read_branchy / as_branchy : 0.0, branchy_read ? "" : "  (refused!)");

    // convert qasm to qir with its check, beside its three stages alone.
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"2,000 measured branches", branching},
                                     std::pair<std::string, std::string>{"the fitting random program", read_text}}) {
        // The request is serialized before the clock starts. The whole then covers convert_request
        // from request text to answer text, while the stages beside it run on the plain program,
        // each feeding the next.
        vop::formats::Json request = {{"from", "qasm"}, {"to", "qir"}, {"program", text}};
        const std::string request_text = request.dump();
        std::string answer;
        const double whole = seconds_of([&] { answer = vop::formats::convert_request(request_text); });
        const double stages = seconds_of([&] {
            auto p = vop::qasm::qasm_front_end(text, vop::qasm::ProgramInputs{});
            auto w = vop::formats::write_qir(p.value(), std::nullopt);
            auto r = vop::formats::read_qir(w.value().text);
            if (!r) std::printf("(read back refused)\n");
        });
        // The verdict is read from the answer only if it has a "check" member; otherwise the row
        // ends with "(error)".
        const auto doc = vop::formats::Json::parse(answer);
        std::printf("convert, %-28s %8.3f s beside read + write + read back %8.3f s: ratio %.2f (target <= 3)  check %s\n",
                    name.c_str(), whole, stages, whole / stages,
                    doc.contains("check") ? doc["check"]["verdict"]["verdict"].get<std::string>().c_str() : "(error)");
    }

    // `module` is still the fitting program's text here, so the child reads a module within the
    // limit, and its size is the divisor of the last ratio.
    const long extra = peak_bytes_of_reading(module);
    std::printf("read_qir peak memory on a %.1f MiB module: %.1f MiB beyond the text, %.2fx the file (target <= 4)\n",
                module.size() / 1048576.0, extra / 1048576.0, static_cast<double>(extra) / static_cast<double>(module.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "convert") {
        const std::string request((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::printf("%s\n", vop::formats::convert_request(request).c_str());
        return 0;
    }
    // This mode is how peak_bytes_of_reading calls the program back, and the usage line leaves it
    // out. It must be tested before the general argument check, which would answer it with the
    // usage text and status 2.
    if (argc == 3 && std::string(argv[1]) == "peak") return peak(argv[2]);
    if (argc >= 2) {
        std::fprintf(stderr, "usage: formats_bench [convert < REQUEST]\n");
        return 2;
    }
    return speed();
}
