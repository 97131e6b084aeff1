/*
 * Judges whether two programs agree and answers with a JSON verdict, giving up as "unchecked" when
 * the estimated work is too large. Programs without a step list go to the equivalence checker. The
 * others pass through stages of rising cost: qubit counts, an exact step comparison, bit counts,
 * then outcome probabilities collected from the debugger's branch tree. The texts are used only in
 * that last stage, while the earlier ones read the parsed programs, so each text must belong to
 * the program beside it.
 */
#include "formats/convert/compare.hpp"

#include <cmath>
#include <cstdio>
#include <set>

#include "core/double_text.hpp"
#include "debug/branches.hpp"
#include "equiv/ladder/ladder.hpp"
#include "forms/clifford_ops.hpp"

namespace vop::formats {

namespace {

// A program without a step list counts as 0. The result feeds only the cost estimate in
// compare_converted.
std::uint64_t measure_and_reset_steps(const Program& p) {
    if (!p.steps) return 0;
    std::uint64_t k = 0;
    for (const qasm::Step& step : *p.steps) {
        if (step.kind() == qasm::Step::Kind::Measure || step.kind() == qasm::Step::Kind::Reset) ++k;
    }
    return k;
}

std::string whole_text(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", x);
    return buf;
}

// Nine decimals match the 1e-9 tolerance of the comparison, so two probabilities reported as
// different do not print alike.
std::string probability_text(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9f", x);
    return buf;
}

bool same_step_for_step(const Program& a, const Program& b) {
    // Op equality compares doubles as numbers: 0.0 equals -0.0, a NaN equals nothing.
    if (a.ops != b.ops) return false;
    // Must come before the next line, which reads b's steps whenever a has them. The number of
    // qubits is not compared here; compare_converted does that first.
    if (a.steps.has_value() != b.steps.has_value()) return false;
    if (a.steps && *a.steps != *b.steps) return false;
    if (a.measurements != b.measurements) return false;
    return a.num_bits == b.num_bits;
}

Json shape_outcome(const Program& a, const Program& b) {
    return compare_outcome("different", "shape",
                   "one has " + std::to_string(a.num_qubits) + " qubits and " + std::to_string(a.num_bits) +
                       " bits, the other " + std::to_string(b.num_qubits) + " and " + std::to_string(b.num_bits));
}

}  // namespace

// Adds up the probability of each final bit string over all leaves of the branch tree. An
// enumeration that fails, an answer of another form or an incomplete total gives nullopt, which
// the caller reports as unchecked and never as a difference.
std::optional<std::map<std::string, double>> branch_distribution(std::string_view text) {
    Json request = Json::object();
    request["qasm"] = std::string(text);
    auto tree = debug::branches(request);
    if (!tree) return std::nullopt;
    const Json& answer = tree.value();
    if (!answer.is_object() || !answer.contains("leaves") || !answer["leaves"].is_array()) return std::nullopt;
    std::map<std::string, double> out;
    double sum = 0.0;
    for (const Json& leaf : answer["leaves"]) {
        if (!leaf.is_object() || !leaf.contains("weight") || !leaf["weight"].is_number() || !leaf.contains("final") ||
            !leaf["final"].is_array()) {
            return std::nullopt;
        }
        const double weight = leaf["weight"].get<double>();
        for (const Json& item : leaf["final"]) {
            if (!item.is_object() || !item.contains("p") || !item["p"].is_number() || !item.contains("bits") ||
                !item["bits"].is_string()) {
                return std::nullopt;
            }
            // The probability within a leaf is scaled by the leaf's weight. A leaf of weight 0.5
            // that ends in "01" with p 0.5 adds 0.25, and other leaves ending in the same bits add
            // to the same entry.
            const double p = item["p"].get<double>() * weight;
            out[item["bits"].get<std::string>()] += p;
            sum += p;
        }
    }
    // A tree that covers only part of the branches sums to less than 1 and is refused. Written as
    // a negated comparison so that a NaN sum is refused too.
    if (!(std::fabs(sum - 1.0) < 1e-9)) return std::nullopt;
    return out;
}

Json compare_outcome(const char* verdict, const char* how, std::string why) {
    Json out = Json::object();
    out["verdict"] = verdict;
    out["how"] = how;
    out["why"] = std::move(why);
    return out;
}

Json compare_converted(const Program& a, std::string_view a_text, const Program& b, std::string_view b_text) {
    const std::uint32_t n = std::max(a.num_qubits, b.num_qubits);
    const double g = static_cast<double>(a.ops.size()) + static_cast<double>(b.ops.size());
    // The number of amplitudes for n qubits, 2^n as a double; capping the exponent keeps the
    // estimate finite for very wide programs.
    const double p = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(n, 64)));
    const bool straight = !a.steps && !b.steps;
    double gates = 0.0;
    double amplitudes = 0.0;
    if (straight) {
        if (n > compare_max_qubits) {
            return compare_outcome("unchecked", "none",
                           std::to_string(n) + " qubits: wider than a conversion's check compares (" +
                               std::to_string(compare_max_qubits) + "); `vop-quantum equivalent` runs it on its own");
        }
        // Clifford pairs are estimated by width times gates instead of 2^n, so wide ones can still
        // pass. Their gate estimate stays 0.
        if (qasm::clifford_ops(a.ops) && qasm::clifford_ops(b.ops)) {
            amplitudes = static_cast<double>(n) * g;
        } else if (n <= 8) {
            gates = p * g;
            amplitudes = p * p * g;
            // For n = 8, p is 256: 1000 gates give about 6.6e7 and keep the first estimate, while
            // 4000 give about 2.6e8 and switch to three passes, 12000 gates and about 3.1e6
            // amplitudes.
            if (amplitudes > 2e8) {
                gates = 3 * g;
                amplitudes = p * 3 * g;
            }
        } else if (n <= 22) {
            // A wider pair that is not Clifford keeps both estimates at 0, so the limits below let
            // it through to the checker.
            gates = 3 * g;
            amplitudes = p * 3 * g;
        }
    } else if (n <= 16) {
        const std::uint64_t k = std::max(measure_and_reset_steps(a), measure_and_reset_steps(b));
        // Each measurement or reset may double the branches, so the gates are multiplied by 2^k,
        // with k held at 10. With 10 qubits, three such steps and 100 gates, that is 800 gates and
        // 819200 amplitudes.
        gates = std::ldexp(1.0, static_cast<int>(std::min<std::uint64_t>(k, 10))) * g;
        amplitudes = p * gates;
    }
    // The estimate is tested before any work starts, since nothing below watches the cost while it
    // runs.
    if (amplitudes > compare_max_amplitudes || gates > compare_max_gates) {
        return compare_outcome("unchecked", "none",
                       "the check would apply " + whole_text(gates) + " gates to about " +
                           double_exponent_text(amplitudes, 1) + " amplitudes, more than a conversion spends (" +
                           whole_text(compare_max_gates) +
                           " gates, 4e9 amplitudes); `vop-quantum equivalent` runs it on its own");
    }
    if (straight) return equiv::check_equivalence(a, b);
    // From here on at least one program has a step list. Registers of different width are settled
    // first because the step comparison does not look at them.
    if (a.num_qubits != b.num_qubits) return shape_outcome(a, b);
    // Identical steps settle the question without simulating anything, so this also answers for
    // programs with too many branches to enumerate.
    if (same_step_for_step(a, b)) {
        return compare_outcome("equivalent", "steps", "the same gates, measurements, resets and branches, step for step");
    }
    if (a.num_bits != b.num_bits) return shape_outcome(a, b);
    const auto da = branch_distribution(a_text);
    // The second program is enumerated only when the first one succeeded, as both distributions
    // are needed.
    const auto db = da ? branch_distribution(b_text) : std::nullopt;
    if (!da || !db) {
        return compare_outcome("unchecked", "none",
                       "the programs differ step by step, and their branches are more than the debugger enumerates here");
    }
    // The union of both key sets is needed so that an outcome only one program can produce is
    // compared with 0 in the other. The set is sorted, so the outcome reported is the first
    // differing one in string order.
    std::set<std::string> outcomes;
    for (const auto& [bits, _] : *da) outcomes.insert(bits);
    for (const auto& [bits, _] : *db) outcomes.insert(bits);
    for (const std::string& bits : outcomes) {
        const auto ia = da->find(bits);
        const auto ib = db->find(bits);
        const double pa = ia == da->end() ? 0.0 : ia->second;
        const double pb = ib == db->end() ? 0.0 : ib->second;
        if (std::fabs(pa - pb) > 1e-9) {
            return compare_outcome("different", "distribution",
                           "the outcome " + bits + " has probability " + probability_text(pa) + " in one and " +
                               probability_text(pb) + " in the other");
        }
    }
    // Equal distributions do not show equal circuits: phases that no measurement reveals may still
    // differ, which is why the text speaks of evidence.
    return compare_outcome("equivalent", "distribution",
                   "every outcome has the same probability in both, from each branch at its measurements in the middle "
                   "with its weight and each leaf's final measurements: the same results, which is evidence, not a "
                   "proof that the circuits are the same");
}

}  // namespace vop::formats
