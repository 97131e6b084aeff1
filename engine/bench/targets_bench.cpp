// Device targets against their references, each measured in the same run (median of five, one
// run for the largest eigensystems):
//   - importing each built-in document against reading the same text with the strict reader and
//     writing it as canonical JSON (limit 3 times);
//   - the `targets` answer with 20 stored targets of 27 and of 127 places (limit 5 ms);
//   - the summary and the drawing view of a synthetic heavy-hex target of 2048 places;
//   - the qubit layout at 256, 512, 1024 and 2048 places against the Hermitian eigensystem of the
//     same doubly centred matrix, the classical scaling the power iteration stands in for
//     (limits: no slower from 512 up, and at most 1 s at 2048).
// Prints one table; run by hand.
#include "timing.hpp"
#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/linalg.hpp"
#include "json/json_text.hpp"
#include "receipt/receipt.hpp"
#include "target_listing.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"
#include "targets/summary.hpp"
#include "targets/view.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vop::targets;

double seconds(const std::function<void()>& work, int repeats = 5) { return vop_bench::median_seconds(work, repeats); }

// A heavy-hex lattice cut at n places: rows of 4k + 3 qubits, each pair of neighbouring rows
// joined by a bridge qubit at every fourth column (from column 0 below even rows, from column 2
// below odd ones), the qubits numbered row by row with each row's bridges after it. Every qubit
// has coherence times and a readout, rz, sx and x on each qubit and cz on each pair.
Target heavy_hex(std::size_t n) {
    std::size_t k = 1;
    while ((k + 1) * (k + 1) * 16 <= n) ++k;
    const std::size_t width = 4 * k + 3;
    std::vector<TargetPair> pairs;
    std::size_t count = 0;
    std::vector<std::size_t> row_start;
    const auto add_pair = [&](std::size_t a, std::size_t b) {
        if (a < n && b < n) pairs.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
    };
    for (std::size_t row = 0; count < n; ++row) {
        row_start.push_back(count);
        for (std::size_t c = 0; c < width; ++c, ++count) {
            if (c > 0) add_pair(count - 1, count);
        }
        const std::size_t first = row % 2 == 0 ? 0 : 2;
        const std::size_t below = count;
        std::size_t bridges = 0;
        for (std::size_t c = first; c < width; c += 4) ++bridges;
        std::size_t b = 0;
        for (std::size_t c = first; c < width; c += 4, ++b) {
            const std::size_t bridge = below + b;
            add_pair(row_start[row] + c, bridge);
            add_pair(bridge, below + bridges + c);  // the same column of the next row
        }
        count += bridges;
    }
    std::vector<TargetQubit> qubits(n);
    std::vector<TargetGate> gates;
    for (std::size_t q = 0; q < n; ++q) {
        const double wobble = static_cast<double>((q * 37) % 101) / 101.0;
        qubits[q].t1_us = 80 + 60 * wobble;
        qubits[q].t2_us = 60 + 50 * wobble;
        qubits[q].frequency_ghz = 4.8 + 0.4 * wobble;
        qubits[q].readout = TargetReadout{0.01 + 0.02 * wobble, 0.015 + 0.02 * wobble};
        qubits[q].measure_ns = 1560;
        const std::uint16_t at = static_cast<std::uint16_t>(q);
        gates.push_back({"rz", {at}, 0.0, 0.0});
        gates.push_back({"sx", {at}, 2e-4 + 3e-4 * wobble, 32});
        gates.push_back({"x", {at}, 2e-4 + 3e-4 * wobble, 32});
    }
    for (const TargetPair& pair : pairs) {
        const double wobble = static_cast<double>((pair.first * 13 + pair.second * 7) % 97) / 97.0;
        gates.push_back({"cz", {pair.first, pair.second}, 5e-3 + 1e-2 * wobble, 68});
    }
    auto target = make_target("synthetic-heavy-hex-" + std::to_string(n), TargetSource{"bench", "made up"},
                               TargetCalibration{}, std::move(qubits), std::move(gates), std::move(pairs));
    if (!target) {
        std::fprintf(stderr, "the heavy-hex target does not make: %s\n", target.error().c_str());
        std::exit(1);
    }
    return std::move(*target);
}

void row(const char* what, double ours, const char* peer_name, double peer, const char* limit, bool met) {
    std::printf("%-44s %10.3f ms  %-26s %10.3f ms  %6.2fx  %-22s %s\n", what, ours * 1e3, peer_name, peer * 1e3,
                peer > 0 ? ours / peer : 0.0, limit, met ? "met" : "MISSED");
}

}  // namespace

int main() {
    std::printf("%-44s %13s  %-26s %13s  %7s  %-22s\n", "measure", "time", "peer", "time", "ratio", "limit");

    // Importing each built-in against the strict reading and canonical writing of its text.
    for (const BuiltinTarget& entry : builtin_targets()) {
        const double ours = seconds([&] {
            for (int i = 0; i < 20; ++i) {
                if (!builtin_target(entry.name)) std::exit(1);
            }
        });
        std::size_t sink = 0;
        const double peer = seconds([&] {
            for (int i = 0; i < 20; ++i) sink += vop::canonical_json(*vop::read_json_text(entry.document)).size();
        });
        if (sink == 0) std::exit(1);
        const std::string what = "import " + std::string(entry.name) + " (x20)";
        row(what.c_str(), ours, "strict read + canonical", peer, "at most 3x", ours <= 3 * peer);
    }

    // The `targets` answer with 20 stored targets, of 27 places (the built-in heavy-hex's size)
    // and of 127; beside it the four built-in summaries alone, which every answer holds.
    {
        std::size_t length = 0;
        const double floor = seconds([&] {
            for (const BuiltinTarget& entry : builtin_targets()) length += describe_target(*builtin_target(entry.name)).size();
        });
        std::printf("%-44s %10.3f ms\n", "the four built-in summaries alone", floor * 1e3);
        for (const std::size_t places : {27u, 127u}) {
            char folder[] = "/tmp/targets-bench-XXXXXX";
            if (!::mkdtemp(folder)) return 1;
            const std::string document = vop::canonical_json(target_to_json(heavy_hex(places)));
            for (int i = 0; i < 20; ++i) {
                std::ofstream(std::string(folder) + "/device-" + std::to_string(i) + ".json") << document;
            }
            ::setenv("VOP_RODAVAR_TARGETS", folder, 1);
            const double ours = seconds([&] { length += vop::store::targets_answer().size(); });
            std::filesystem::remove_all(folder);
            const std::string what = "targets answer, 20 stored of " + std::to_string(places) + " places";
            std::printf("%-44s %10.3f ms  (%3zu KB a file) %34s  %-22s %s\n", what.c_str(), ours * 1e3,
                        document.size() / 1024, "", "at most 5 ms", ours <= 5e-3 ? "met" : "MISSED");
        }
        if (length == 0) return 1;
    }

    // The summary and the view of 2048 places.
    {
        const Target target = heavy_hex(2048);
        std::size_t length = 0;
        const double summary = seconds([&] { length += describe_target(target).size(); });
        const double spec = seconds([&] { length += target_spec(target).size(); });
        if (length == 0) return 1;
        std::printf("%-44s %10.3f ms  (%zu pairs)\n", "describe_target, heavy-hex of 2048", summary * 1e3,
                    target.coupling.size());
        std::printf("%-44s %10.3f ms\n", "target_spec, heavy-hex of 2048", spec * 1e3);
    }

    // The layout against the eigensystem of the same matrix.
    for (const std::size_t n : {256u, 512u, 1024u, 2048u}) {
        const Target target = heavy_hex(n);
        std::size_t sink = 0;
        const double ours = seconds([&] { sink += layout_qubits(target).size(); });
        const std::vector<double> b = doubly_centred_distances(target);
        const std::vector<std::complex<double>> a(b.begin(), b.end());
        const double peer = seconds([&] { sink += vop::hermitian_eigensystem(a, n).values.size(); }, n >= 1024 ? 1 : 5);
        if (sink == 0) return 1;
        const std::string what = "layout_qubits, heavy-hex of " + std::to_string(n);
        const bool met = (n < 512 || ours <= peer) && (n < 2048 || ours <= 1.0);
        row(what.c_str(), ours, "hermitian_eigensystem of B", peer,
            n < 512 ? "(reported)" : n < 2048 ? "no slower" : "no slower, at most 1 s", met);
    }
    return 0;
}
