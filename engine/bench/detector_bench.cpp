// Detector circuits by hand: `memory D R P` writes a memory experiment, `model < FILE` derives a
// circuit's detector error model, `sample SHOTS SEED < FILE` samples it, `speed` times the
// memory circuits of distance 3 to 17 (reading, unrolling, the model, sampling). Each mode
// writes one answer to standard output.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/detector/error_model.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"
#include "sim/detector/unroll.hpp"

namespace {

using Json = nlohmann::ordered_json;
using namespace vop::detector;

vop::detector::CircuitResult<DetectorCircuit> circuit_of(const std::string& text) {
    auto tree = read_detector_circuit(text);
    if (!tree) return std::move(tree).take_error();
    return build_detector_circuit(*tree);
}

std::string read_stdin() { return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()); }

int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

int model_mode() {
    auto circuit = circuit_of(read_stdin());
    if (!circuit) return print(Json{{"error", fmt_circuit_error(circuit.error())}});
    auto model = detector_error_model(*circuit);
    if (!model) return print(Json{{"error", fmt_circuit_error(model.error())}});
    Json mechanisms = Json::array();
    for (const ErrorMechanism& m : model->mechanisms) {
        mechanisms.push_back(Json{{"detectors", m.detectors},
                                  {"observables", m.observables},
                                  {"probability", m.probability},
                                  {"tag", m.tag ? Json(*m.tag) : Json(nullptr)}});
    }
    return print(Json{{"qubits", circuit->qubits},
                      {"measurements", circuit->measurements},
                      {"detectors", model->detectors},
                      {"observables", model->observables},
                      {"mechanisms", std::move(mechanisms)}});
}

int sample_mode(std::uint64_t shots, std::uint64_t seed) {
    auto circuit = circuit_of(read_stdin());
    if (!circuit) return print(Json{{"error", fmt_circuit_error(circuit.error())}});
    const FrameSample sample = frame_sample(*circuit, shots, seed);
    return print(Json{{"shots", shots},
                      {"fired", fired_counts(sample.detector_bits, sample.detectors, sample.words)},
                      {"flipped", fired_counts(sample.observable_bits, sample.observables, sample.words)}});
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int blocks_speed();

int speed_mode() {
    struct Peer {
        std::uint32_t d;
        double shots_ops_per_s;  // the public sampler's rate on one core, where measured
        double model_ms;
    };
    const Peer peers[] = {{5, 2.5e10, 16}, {11, 3.5e10, 129}, {17, 5.1e10, 566}};
    std::printf("%3s %9s %6s %7s %10s %10s %14s %14s %14s %s\n", "d", "ops", "dets", "mechs", "read ms", "model ms",
                "1e4 sh*op/s", "1e5 sh*op/s", "1e6 sh*op/s", "peer (sh*op/s, model ms)");
    for (std::uint32_t d = 3; d <= 17; d += 2) {
        const std::string text = *memory_circuit_text(d, d, 0.001);
        auto start = std::chrono::steady_clock::now();
        auto circuit = circuit_of(text);
        const double read_s = seconds_since(start);
        start = std::chrono::steady_clock::now();
        auto model = detector_error_model(*circuit);
        const double model_s = seconds_since(start);
        double rates[3];
        std::uint64_t shots = 10000;
        for (double& rate : rates) {
            start = std::chrono::steady_clock::now();
            const FrameSample sample = frame_sample(*circuit, shots, 1);
            const double s = seconds_since(start);
            rate = static_cast<double>(shots) * static_cast<double>(circuit->ops.size()) / s;
            if (sample.detector_bits.empty() && sample.detectors != 0) return 1;
            shots *= 10;
        }
        std::string peer = "-";
        for (const Peer& p : peers) {
            if (p.d == d) peer = std::to_string(p.shots_ops_per_s) + ", " + std::to_string(p.model_ms);
        }
        std::printf("%3u %9zu %6zu %7zu %10.2f %10.2f %14.3e %14.3e %14.3e %s\n", d, circuit->ops.size(),
                    circuit->detectors.size(), model ? model->mechanisms.size() : 0, read_s * 1e3, model_s * 1e3,
                    rates[0], rates[1], rates[2], peer.c_str());
    }
    return blocks_speed();
}

int blocks_speed() {
    // Zero-count blocks after a large circuit: each is read on a throwaway pass that must not
    // cost a copy of what came before.
    std::string big = "REPEAT 10000000 {\nH 0\n}\n";
    std::string with_blocks = big;
    for (int i = 0; i < 10000; ++i) with_blocks += "REPEAT 0 {\nH 0\n}\n";
    auto start = std::chrono::steady_clock::now();
    auto plain = circuit_of(big);
    const double plain_s = seconds_since(start);
    start = std::chrono::steady_clock::now();
    auto blocked = circuit_of(with_blocks);
    const double blocked_s = seconds_since(start);
    std::printf("10^7 ops: %.1f ms; with 10,000 REPEAT 0 blocks after them: %.1f ms (%.3fx, limit 1.1x)%s\n",
                plain_s * 1e3, blocked_s * 1e3, blocked_s / plain_s, plain && blocked ? "" : " (a build failed)");
    return 0;
}

int usage() {
    std::cerr << "usage: detector_bench memory D R P | model < FILE | sample SHOTS SEED < FILE | speed\n";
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
        if (mode == "sample" && argc == 4) return sample_mode(std::stoull(argv[2]), std::stoull(argv[3]));
        if (mode == "speed" && argc == 2) return speed_mode();
        if (mode == "speed" && argc == 3 && std::string(argv[2]) == "blocks") return blocks_speed();
    } catch (const std::exception&) {
        return usage();
    }
    return usage();
}
