// Readouts of a density matrix held as a state of twice its qubits, and the amplitude list a
// statevector run writes for a job's `amplitudes`.
#include <cmath>

#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop {

// Turns simulator states into reported numbers: outcome probabilities, Pauli expectations and JSON
// amplitudes. The three functions only read their input state and share nothing, so call order is
// free. The two density-matrix readouts visit 2^n of the 4^n entries, on the diagonal or on one
// shifted by a mask.
std::vector<double> dm_readout_probabilities(const DensityMatrix& dm, double x) {
    const std::uint32_t n = dm.n;
    const std::uint64_t dim = std::uint64_t{1} << n;
    std::vector<double> p(dim);
    for (std::uint64_t i = 0; i < dim; ++i) p[i] = dm.state.re[i | (i << n)];
    // Written negated so that a NaN x also returns the plain diagonal.
    if (!(x > 0.0)) return p;
    const double keep = 1.0 - x;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t m = std::uint64_t{1} << (n - 1 - j);
        for (std::uint64_t k = 0; k < dim; ++k) {
            // Each pair is mixed once, from its member with the bit clear; with x = 0.1, (1, 0)
            // becomes (0.9, 0.1).
            if (k & m) continue;
            const double a = p[k];
            const double b = p[k | m];
            p[k] = keep * a + x * b;
            p[k | m] = x * a + keep * b;
        }
    }
    return p;
}

double dm_pauli_expectation(const DensityMatrix& dm, const Observable& observable) {
    const std::uint32_t n = dm.n;
    const PauliMasks masks = pauli_masks(n, observable.pauli);
    const std::uint64_t x_mask = masks.x_mask;
    const std::uint64_t z_mask = masks.z_mask;
    const std::uint32_t y_count = masks.y_count;
    const std::uint64_t dim = std::uint64_t{1} << n;
    double sum = 0.0;
    for (std::uint64_t g = 0; g < dim; ++g) {
        // Row g of the Pauli string meets a single column, g with the x_mask bits flipped, so one
        // entry per row gives the trace.
        const std::uint64_t at = (g << n) | (g ^ x_mask);
        const double er = dm.state.re[at];
        const double ei = dm.state.im[at];
        double v = 0.0;
        // Real part of i^y_count * (er + i*ei): for one Y, i*er - ei leaves -ei.
        switch (y_count % 4) {
            case 0: v = er; break;
            case 1: v = -ei; break;
            case 2: v = -er; break;
            default: v = ei; break;
        }
        if (__builtin_popcountll(g & z_mask) & 1) v = -v;
        sum = sum + v;
    }
    // Adding +0.0 turns a result of -0.0 into +0.0.
    return sum * observable.coeff + 0.0;
}

nlohmann::ordered_json amplitude_entries(const StateVector& state, std::uint32_t n, std::span<const std::string> texts) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    auto number = [](double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr); };
    for (const std::string& text : texts) {
        std::uint64_t index = 0;
        for (std::uint32_t i = 0; i < n && i < text.size(); ++i) {
            // Character i sets bit i, so "10" is index 1 and "01" index 2.
            if (text[i] == '1') index |= std::uint64_t{1} << i;
        }
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["bits"] = text;
        // An index past either array gives null parts, not a failed run.
        const bool inside = index < state.re.size() && index < state.im.size();
        entry["re"] = inside ? number(state.re[index]) : nlohmann::ordered_json(nullptr);
        entry["im"] = inside ? number(state.im[index]) : nlohmann::ordered_json(nullptr);
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace vop
