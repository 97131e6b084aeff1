// Gate synthesis by hand, one JSON line each: `THETA EPS` approximates rz(θ) by a Clifford+T word,
// `exact WORD` (or `exact MATRIX [K]`, an exact matrix over √2^K) writes the operator back in
// normal form, `lower < FILE` lowers a
// program's gates to the standard basis, `kak < FILE` decomposes a two-qubit program. With no
// arguments it prints the speed tables: rotations at four ε beside the grid method's published
// T counts, and the two-qubit decomposition on random blocks.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "synth/kak.hpp"
#include "synth/lower.hpp"
#include "synth/mat.hpp"
#include "synth/ring/exact_synthesis.hpp"
#include "synth/rz/synthesize.hpp"
#include "synth/steps.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::qasm::GateKind;
using vop::qasm::Op;
using namespace vop::synth;

// Turns command-line or piped text into a rotation, an exact matrix or a gate list, hands it to
// the synthesis library and prints the answer as JSON. main picks the mode from the first argument
// and the argument count, and turns an exception into exit code 1. Input that a mode can read but
// the library refuses is still answered in JSON, with exit code 0. The speed tables call the same
// library functions on angles drawn from fixed seeds, so the inputs repeat from run to run.
constexpr double pi = 3.141592653589793;

// Returns 0 so that a mode can end with "return print(...)", for errors too. A caller that wants
// another exit code ignores the result, as rotation_mode does.
int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

// Stream buffer iterators read up to the end of input and keep the whitespace, which formatted
// reading would skip.
std::string read_stdin() { return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()); }

// An empty word gives an empty string. The space between names is also one of the separators
// exact_mode splits on.
std::string word_text(const GateWord& word) {
    std::string out;
    for (GateKind g : word) {
        if (!out.empty()) out.push_back(' ');
        out += vop::qasm::gate_kind_qasm_name(g);
    }
    return out;
}

// Each step becomes a triple of name, qubits and parameters, in the order the steps are applied.
Json steps_json(const std::vector<Op>& steps) {
    Json out = Json::array();
    for (const Op& op : steps) {
        out.push_back(Json::array({std::string(vop::qasm::gate_kind_qasm_name(op.kind)), op.qubits, op.params}));
    }
    return out;
}

// The whole text as a finite number, or nothing: "abc", "1x" and "" are no angle.
std::optional<double> number_of(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod skips leading whitespace, so " 1" has to be refused by the isspace test. "1e999"
    // overflows to infinity and fails isfinite, as do "inf" and "nan". The cast is needed because
    // isspace is undefined for negative char values.
    if (end == text || *end != 0 || std::isspace(static_cast<unsigned char>(*text)) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Text that is not a number ends with exit code 2, while an error from synthesize_rz itself is
// printed with exit code 0.
int rotation_mode(const char* theta_text, const char* epsilon_text) {
    const auto theta = number_of(theta_text);
    if (!theta) {
        print(Json{{"error", "the angle \"" + std::string(theta_text) + "\" is not a number: give θ in radians, such as 0.5 or -1e-3"}});
        return 2;
    }
    const auto epsilon = number_of(epsilon_text);
    if (!epsilon) {
        print(Json{{"error", "the precision \"" + std::string(epsilon_text) + "\" is not a number: give ε such as 1e-10"}});
        return 2;
    }
    auto r = synthesize_rz(*theta, *epsilon);
    if (!r) return print(Json{{"error", r.error()}});
    return print(Json{{"word", word_text(r->word)},
                      {"t_count", r->t_count},
                      {"distance", r->distance},
                      {"k", r->k},
                      {"candidates", r->candidates},
                      {"tried", r->tried},
                      {"exact", r->exact}});
}

// A matrix as JSON, [[m00, m01], [m10, m11]], each entry an integer (c0) or the four
// coefficients [c0, c1, c2, c3] of c0 + c1·ω + c2·ω² + c3·ω³, over √2^k.
vop::Result<RingMatrix> matrix_of(const std::string& text, const char* exponent) {
    // With exceptions turned off, malformed text parses to a discarded value. That is not an
    // array, so it gets the shape message like any other wrong form.
    const Json m = Json::parse(text, nullptr, false);
    const char* shape = "a matrix is written [[m00, m01], [m10, m11]], each entry an integer or [c0, c1, c2, c3]";
    if (!m.is_array() || m.size() != 2) return vop::fail(shape);
    RingMatrix out;
    for (std::size_t r = 0; r < 2; ++r) {
        if (!m[r].is_array() || m[r].size() != 2) return vop::fail(shape);
        for (std::size_t c = 0; c < 2; ++c) {
            const Json& e = m[r][c];
            // A plain integer fills only c0: 5 becomes 5, 0, 0, 0.
            std::int64_t coefficients[4] = {0, 0, 0, 0};
            if (e.is_number_integer()) {
                coefficients[0] = e.get<std::int64_t>();
            } else if (e.is_array() && e.size() == 4) {
                for (std::size_t i = 0; i < 4; ++i) {
                    // A number written with a decimal point, such as 1.0, is not an integer to the
                    // JSON library and is refused, which keeps the matrix exact.
                    if (!e[i].is_number_integer()) return vop::fail(shape);
                    coefficients[i] = e[i].get<std::int64_t>();
                }
            } else {
                return vop::fail(shape);
            }
            // Entries are stored row by row, so m10 goes to index 2.
            out.entries[2 * r + c] = ZOmega{BigInt::from_i64(coefficients[0]), BigInt::from_i64(coefficients[1]),
                                            BigInt::from_i64(coefficients[2]), BigInt::from_i64(coefficients[3])};
        }
    }
    // One exponent serves all four entries: [[1, 1], [1, -1]] with exponent 1 is the Hadamard
    // matrix.
    if (exponent != nullptr) {
        char* end = nullptr;
        const long k = std::strtol(exponent, &end, 10);
        // Trailing characters leave *end nonzero, and empty text is caught by its first character.
        // A number too large for long comes back as the largest long, so the upper bound refuses
        // it; that bound also makes the cast to 32 bits lossless.
        if (*exponent == 0 || *end != 0 || k < 0 || k > 100000) {
            return vop::fail("the exponent k of the denominator √2^k is a whole number from 0 to 100000");
        }
        out.k = static_cast<std::int32_t>(k);
    }
    return out;
}

int exact_mode(const std::string& text, const char* exponent) {
    RingMatrix matrix;
    // A leading bracket marks a matrix; anything else is read as gate names.
    if (!text.empty() && text[0] == '[') {
        auto m = matrix_of(text, exponent);
        if (!m) return print(Json{{"error", m.error()}});
        matrix = std::move(*m);
    } else {
        GateWord word;
        std::size_t at = 0;
        while (at < text.size()) {
            // The last name has no separator after it, so the search result is cut to the text's
            // length. In "h, t" the comma and the space enclose an empty name, which is skipped,
            // leaving h and t.
            const std::size_t end = std::min(text.find_first_of(" ,", at), text.size());
            const std::string name = text.substr(at, end - at);
            at = end + 1;
            if (name.empty()) continue;
            const auto kind = vop::qasm::gate_kind_from_name(name);
            // Relies on codes 0 to 8 being the nine gates named in the message. Renumbering the
            // gate kinds would change what is accepted here.
            if (!kind || vop::qasm::gate_kind_code(kind->kind) > 8) {
                return print(Json{{"error", "\"" + name + "\" is not a gate of a Clifford+T word (id x y z h s sdg t tdg)"}});
            }
            word.push_back(kind->kind);
        }
        matrix = word_matrix_exact(word);
    }
    // Words and matrices meet here, so a word is multiplied out and synthesized afresh, not edited
    // as text.
    auto r = exact_synthesis(matrix);
    if (!r) return print(Json{{"error", r.error()}});
    return print(Json{{"word", word_text(r->word)}, {"t_count", r->t_count}, {"phase", r->phase}});
}

int lower_mode() {
    auto program = vop::program_from_qasm(read_stdin());
    if (!program) return print(Json{{"error", program.error()}});
    // Gates held whole under controls are written out in standard gates first.
    auto standard = program->lowered();
    if (!standard) return print(Json{{"error", vop::qasm::diagnostic_text(standard.diagnostic())}});
    std::vector<Op> steps;
    for (const Op& op : standard->ops) {
        // Each gate is lowered on its own and its steps are appended in program order, so nothing
        // is merged across neighbouring gates here.
        std::vector<Op> lowered = lower_gate(op);
        steps.insert(steps.end(), lowered.begin(), lowered.end());
    }
    return print(Json{{"steps", steps_json(steps)}});
}

// Counts steps on exactly two qubits, whatever their gate; kak_mode and the histogram of kak_speed
// both use it.
std::uint64_t two_qubit_count(const std::vector<Op>& steps) {
    std::uint64_t count = 0;
    for (const Op& op : steps) count += op.qubits.size() == 2 ? 1 : 0;
    return count;
}

int kak_mode() {
    auto program = vop::program_from_qasm(read_stdin());
    if (!program) return print(Json{{"error", program.error()}});
    // The call below names qubits 0 and 1, so the program must have exactly those two.
    if (program->num_qubits != 2) {
        return print(Json{{"error", "kak decomposes a program on two qubits; this one has " +
                                        std::to_string(program->num_qubits) + ", so declare qubit[2]"}});
    }
    if (program->ops.empty()) return print(Json{{"error", "kak needs at least one gate on the two qubits"}});
    auto r = kak_decompose(program->ops, 0, 1);
    // A failed decomposition is answered with null steps and no error text, which tells it apart
    // from input refused above.
    if (!r) return print(Json{{"steps", nullptr}});
    return print(Json{{"steps", steps_json(r->steps)}, {"two_qubit", two_qubit_count(r->steps)}, {"distance", r->distance}});
}

// ---- speed ----

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the values by copy, so sorting leaves the caller's order alone. The index is rounded to
// the nearest rank: for 100 values, q = 0.5 gives 49.5 + 0.5, index 50. The list must not be
// empty, since size() - 1 would wrap around.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

std::vector<double> bench_angles() {
    std::uint64_t state = 1;
    std::vector<double> out;
    for (int i = 0; i < 100; ++i) {
        // Dropping 11 bits leaves 53, as many as a double holds exactly, so the fraction lies in
        // [0, 1) and the angle starts at 0 and stays within one turn.
        out.push_back(2 * pi * (static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1p-53));
    }
    return out;
}

std::uint64_t fnv(std::uint64_t h, const GateWord& word) {
    for (GateKind g : word) h = (h ^ static_cast<std::uint64_t>(g)) * 0x100000001B3ull;
    // The extra 0xFF step closes each word, so the hash also depends on where words end: "h t"
    // then "s" differs from "h" then "t s".
    return (h ^ 0xFF) * 0x100000001B3ull;
}

// Runs the same 100 angles at each precision and prints one row of T counts, exponents, distances
// and times, followed by the checks. A failed check shows as NO in the text; the function still
// returns 0.
int rotation_speed() {
    const std::vector<double> angles = bench_angles();
    std::printf("angles, in units of pi (theta = 2 pi u, u the top 53 bits of SplitMix64 seeded 1):\n");
    // Seventeen significant digits are enough to read a double back exactly.
    for (std::size_t i = 0; i < angles.size(); ++i) std::printf("%.17g%s", angles[i] / pi, i % 5 == 4 ? "\n" : " ");
    std::printf("\n%-7s %7s %6s %5s %5s %9s %11s %7s %7s %10s %9s %9s %9s %17s\n", "eps", "mean T", "sd", "min", "max",
                "3log2(1/e)", "T/3log2", "mean k", "k_max", "max d/eps", "p50 ms", "p90 ms", "max ms", "words (fnv)");
    // hand_peer_t: the peer's mean T count at that epsilon, measured by hand once (not in this run),
    // printed beside as where it stood; the targets are held against 3log2(1/eps), computed here.
    struct Target {
        double epsilon;
        double hand_peer_t;
        // A multiple of 3·log2(1/ε), not a count: at ε = 1e-10 that expression is about 99.66, so
        // 1.01 allows a mean of about 100.65.
        double t_limit;
        double p50_limit_ms;
    };
    // A zero hand_peer_t marks a row without targets, and the closing part of its line is left
    // out.
    const Target targets[] = {{1e-3, 0, 0, 0}, {1e-6, 0, 0, 0}, {1e-10, 101.0, 1.01, 20}, {1e-15, 151.6, 1.01, 40}};
    for (const Target& target : targets) {
        std::vector<double> t_counts, times, ks;
        double worst_ratio = 0;
        // The hash starts afresh for each precision, so a change in one row's words does not alter
        // the other rows.
        std::uint64_t words = 0xCBF29CE484222325ull;
        bool all_within = true;
        bool all_checks = true;
        const std::uint32_t k_max = exponent_limit(target.epsilon);
        for (double theta : angles) {
            const auto start = std::chrono::steady_clock::now();
            auto r = synthesize_rz(theta, target.epsilon);
            // The time is recorded before the result is checked, so failed angles count in the
            // time columns but not in the T counts or exponents.
            times.push_back(seconds_since(start) * 1e3);
            if (!r) {
                std::printf("  theta %.17g: %s\n", theta, r.error().c_str());
                all_within = false;
                continue;
            }
            t_counts.push_back(static_cast<double>(r->t_count));
            ks.push_back(r->k);
            // Distance over ε, so a value up to 1 means that the precision was kept.
            worst_ratio = std::max(worst_ratio, r->distance / target.epsilon);
            all_within = all_within && r->distance <= target.epsilon;
            // The reported T count is compared with a fresh count of the word, and the search
            // figures with their bounds: for k = 10 at most 128 * 11 = 1408 candidates may have
            // been tried.
            all_checks = all_checks && r->t_count == word_t_count(r->word) && r->k <= k_max &&
                         r->tried <= r->candidates && r->tried <= 128u * (r->k + 1);
            words = fnv(words, r->word);
        }
        double mean = 0, sd = 0, mean_k = 0;
        for (double t : t_counts) mean += t;
        mean /= static_cast<double>(t_counts.size());
        for (double t : t_counts) sd += (t - mean) * (t - mean);
        // Divides by the number of results, so this is the deviation of this set itself, not an
        // estimate for a larger one.
        sd = std::sqrt(sd / static_cast<double>(t_counts.size()));
        for (double k : ks) mean_k += k;
        mean_k /= static_cast<double>(ks.size());
        const double published = 3 * std::log2(1 / target.epsilon);
        std::printf("%-7.0e %7.2f %6.2f %5.0f %5.0f %9.2f %11.4f %7.2f %7u %10.4f %9.2f %9.2f %9.2f  %016llx\n",
                    target.epsilon, mean, sd, *std::min_element(t_counts.begin(), t_counts.end()),
                    *std::max_element(t_counts.begin(), t_counts.end()), published, mean / published, mean_k, k_max,
                    worst_ratio, quantile(times, 0.5), quantile(times, 0.9),
                    *std::max_element(times.begin(), times.end()), static_cast<unsigned long long>(words));
        std::printf("        every distance <= eps: %s; t_count, k, tried within their bounds: %s", all_within ? "yes" : "NO",
                    all_checks ? "yes" : "NO");
        if (target.hand_peer_t > 0) {
            std::printf("; targets: mean T <= %.2f x 3log2, p50 <= %.0f ms, max <= 500 ms; hand_peer mean T %.1f "
                        "(%.3fx 3log2), measured by hand once, not in this run",
                        target.t_limit, target.p50_limit_ms, target.hand_peer_t, target.hand_peer_t / published);
        }
        std::printf("\n");
    }
    return 0;
}

int kak_speed() {
    std::uint64_t state = 2;
    // Maps the fraction to [-2π, 2π): 0.75 becomes π.
    auto angle = [&] { return (static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1p-53 - 0.5) * 4 * pi; };
    // Braces evaluate their elements from left to right, so the three draws come in a fixed order.
    // As function arguments they could come in any order, and the blocks would depend on the
    // compiler.
    auto u_on = [&](std::uint32_t q) { return Op{GateKind::U, {q}, {angle(), angle(), angle()}}; };
    struct Row {
        std::string name;
        std::vector<std::vector<Op>> blocks;
    };
    std::vector<Row> rows;
    Row random{"random (u, then 3 x (cx, u u))", {}};
    for (int i = 0; i < 10000; ++i) {
        // Each block holds 11 gates: two u gates, then three layers of one cx and two u.
        std::vector<Op> block{u_on(0), u_on(1)};
        for (int layer = 0; layer < 3; ++layer) {
            block.push_back(Op{GateKind::Cx, {0, 1}, {}});
            block.push_back(u_on(0));
            block.push_back(u_on(1));
        }
        random.blocks.push_back(std::move(block));
    }
    rows.push_back(std::move(random));
    for (GateKind kind : {GateKind::Cx, GateKind::Cz, GateKind::Swap, GateKind::Iswap}) {
        // These rows hold a single block, so their time per block comes from one call and is not
        // averaged.
        rows.push_back(Row{std::string(vop::qasm::gate_kind_qasm_name(kind)), {{Op{kind, {0, 1}, {}}}}});
    }
    rows.push_back(Row{"identity", {{Op{GateKind::Id, {0}, {}}}}});
    std::printf("\n%-32s %8s %10s %14s %12s %12s %10s\n", "kak_decompose", "blocks", "decomposed", "two-qubit",
                "median dist", "max dist", "us/block");
    for (const Row& row : rows) {
        std::vector<double> distances;
        // The last slot collects three or more two-qubit steps.
        std::uint64_t counts[4] = {0, 0, 0, 0};
        const auto start = std::chrono::steady_clock::now();
        for (const auto& block : row.blocks) {
            auto r = kak_decompose(block, 0, 1);
            // A failed block leaves no distance or count and so lowers the decomposed percentage,
            // but its time still counts, as the average divides by all blocks.
            if (!r) continue;
            distances.push_back(r->distance);
            ++counts[std::min<std::uint64_t>(3, two_qubit_count(r->steps))];
        }
        const double us = seconds_since(start) * 1e6 / static_cast<double>(row.blocks.size());
        std::string histogram;
        for (int i = 0; i < 4; ++i) {
            if (counts[i] == 0) continue;
            if (!histogram.empty()) histogram.push_back(' ');
            histogram += std::to_string(i);
            histogram.push_back(':');
            histogram += std::to_string(counts[i]);
        }
        // Neither quantile nor max_element may be given an empty list, so a row with no decomposed
        // block shows 0.
        const double median = distances.empty() ? 0 : quantile(distances, 0.5);
        const double largest = distances.empty() ? 0 : *std::max_element(distances.begin(), distances.end());
        std::printf("%-32s %8zu %9.1f%% %14s %12.3e %12.3e %10.2f\n", row.name.c_str(), row.blocks.size(),
                    100.0 * static_cast<double>(distances.size()) / static_cast<double>(row.blocks.size()),
                    histogram.c_str(), median, largest, us);
    }
    std::printf("targets: every random block decomposed, largest distance <= 1e-12 (the check allows 1e-9), "
                "<= 50 us per block\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 1) {
            // Its result is always 0 and can be dropped; both tables are printed in one run.
            rotation_speed();
            return kak_speed();
        }
        const std::string mode = argv[1];
        // Must come before the three-argument case below, which would otherwise read "exact" as an
        // angle.
        if (mode == "exact" && (argc == 3 || argc == 4)) return exact_mode(argv[2], argc == 4 ? argv[3] : nullptr);
        if (mode == "lower" && argc == 2) return lower_mode();
        if (mode == "kak" && argc == 2) return kak_mode();
        // Any other pair of arguments lands here, so "lower" with an extra argument is reported as
        // an angle that is not a number.
        if (argc == 3) return rotation_mode(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "synth_bench failed: " << e.what() << '\n';
        return 1;
    }
    std::cerr << "usage: synth_bench THETA EPS | exact WORD | exact MATRIX [K] | lower < FILE | kak < FILE | "
                 "(no arguments: speed)\n";
    return 2;
}
