// Error-correcting codes by hand. `code < REQUEST` answers the "code" operation (the description
// and distance certificate), `syndrome < REQUEST` decodes one syndrome of the request's "code" as
// the code branch of "decode" does, `decode < REQUEST` and `threshold < REQUEST` answer those
// operations' results (unsealed); each prints one JSON line. `speed` prints the certificate
// table (nodes and time a sector at the nominal bound, beside a plain enumeration), the
// code-capacity table (independent X flips, every decoder on the same errors) and the
// circuit-level table (memory circuits decoded by every circuit-level decoder on the same
// sampled shots), on one thread; `speed certificates`, `speed capacity [CODE,...]` and
// `speed circuit [DIR]` print one of them, the last writing each cell's model text and shots
// into DIR for a reference matcher run beside it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/splitmix.hpp"
#include "json/json_text.hpp"
#include "qec/code_decoders/colour.hpp"
#include "qec/code_decoders/relay_bp.hpp"
#include "qec/code_decoders/syndrome.hpp"
#include "qec/code_decoders/union_find.hpp"
#include "qec/search/certificate.hpp"
#include "qec/search/logicals.hpp"
#include "qec/decoders/events.hpp"
#include "qec/operations/decode.hpp"
#include "qec/operations/sampling.hpp"
#include "qec/operations/threshold.hpp"
#include "sim/detector/circuit_text.hpp"
#include "sim/detector/error_model.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/unroll.hpp"
#include "../tests/sim/detector/model_text_writer.hpp"

namespace {

using Json = nlohmann::ordered_json;
using namespace vop::qec;
using Clock = std::chrono::steady_clock;

// Reads to end of input, so a request typed at a terminal is answered only once the input is
// closed. The stream-buffer iterators skip no whitespace, so the text reaches the JSON reader byte
// for byte.
std::string read_stdin() { return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()); }

// Returns 0 so that a mode can end with `return print(...)`. An answer holding "error" therefore
// also exits with 0: a caller tells the two apart by the key, not by the exit status.
int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

// Wall time on the steady clock, which a change of the system's time does not move.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each step that can fail hands its message to print as {"error": ...}, so the reader of standard
// output gets one JSON line whether the request parsed or not.
int code_mode() {
    const auto request = vop::read_json_text(read_stdin());
    if (!request) return print(Json{{"error", request.error()}});
    const auto answer = describe_and_certify(*request);
    if (!answer) return print(Json{{"error", answer.error()}});
    return print(*answer);
}

// The result of an operation that takes the whole request.
int operation_mode(vop::Result<Json> (*operation)(const Json&)) {
    const auto request = vop::read_json_text(read_stdin());
    if (!request) return print(Json{{"error", request.error()}});
    // A plain function pointer is enough here because main passes lambdas that capture nothing,
    // which convert to one.
    const auto answer = operation(*request);
    if (!answer) return print(Json{{"error", answer.error()}});
    return print(*answer);
}

int syndrome_mode() {
    const auto request = vop::read_json_text(read_stdin());
    if (!request) return print(Json{{"error", request.error()}});
    // A request that is not an object, or has no "code", becomes a JSON null and is left for
    // parse_code to judge. The test comes first because reading an absent key of a const JSON
    // object with [] is undefined.
    const Json code = request->is_object() && request->contains("code") ? (*request)["code"] : Json(nullptr);
    const auto named = parse_code(code);
    if (!named) return print(Json{{"error", named.error()}});
    // The whole request goes along with the parsed code, since the syndrome and any options are
    // still inside it.
    const auto answer = decode_code_syndrome(*request, *named);
    if (!answer) return print(Json{{"error", answer.error()}});
    return print(*answer);
}

// Every support of at most `limit` qubits of surface:7, each tested as an X-type logical: no
// check violated and some Z-type logical anticommuting. Syndromes are kept incrementally.
std::uint64_t plain_enumeration(const Code& code, std::uint64_t limit, std::uint64_t& logicals) {
    const Supports z = logical_operators(code.checks, code.stabs, code.n);
    const std::uint64_t m = code.checks.size();
    // One word a qubit, holding all that flipping it changes: bit c for check c, and bit m + j for
    // Z-type logical j. With m = 3, a qubit in checks 0 and 2 and in logical 0 has 1 + 4 + 8 = 13.
    // The checks and logicals together must fit in 64 bits, or the shifts are undefined.
    std::vector<std::uint64_t> columns(code.n, 0);
    for (std::uint64_t c = 0; c < m; ++c) {
        for (std::uint64_t q : code.checks[c]) columns[q] ^= std::uint64_t{1} << c;
    }
    for (std::size_t j = 0; j < z.size(); ++j) {
        for (std::uint64_t q : z[j]) columns[q] ^= std::uint64_t{1} << (m + j);
    }
    // Selects the check bits alone: m = 3 gives 7. What lies above the mask are the logicals'
    // bits. m must stay below 64 for the shift to be defined.
    const std::uint64_t low = (std::uint64_t{1} << m) - 1;
    std::uint64_t visited = 0;
    // Extends a support only by qubits numbered from `next` up, so each set is reached once, in
    // ascending order: {1, 3} comes from 1 then 3, never from 3 then 1. `syn` is passed by value,
    // so going back up the recursion needs no undoing.
    std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> walk = [&](std::uint64_t next, std::uint64_t syn,
                                                                                  std::uint64_t weight) {
        // Counts the empty support too. For n = 5 and a limit of 2 the total is 1 + 5 + 10 = 16.
        ++visited;
        // No check bit may be left set and at least one logical bit must be. A support with both
        // parts zero acts trivially and is not counted. `logicals` is added to and never cleared
        // here, so the caller starts it at 0.
        if (weight > 0 && (syn & low) == 0 && (syn & ~low) != 0) ++logicals;
        if (weight == limit) return;
        for (std::uint64_t q = next; q < code.n; ++q) walk(q + 1, syn ^ columns[q], weight + 1);
    };
    walk(0, 0, 0);
    return visited;
}

// Times lightest_logical on both sectors of each code, then sets the time for surface:7 against
// plain_enumeration of the same code. Returns 1 if a name does not parse.
int certificates_speed() {
    std::printf("certificates at the nominal bound, one thread\n");
    std::printf("%-10s %5s %6s %12s %10s %12s %10s %8s\n", "code", "bound", "dist", "x nodes", "x s", "z nodes", "z s",
                "target");
    double surface7_s = 0.0;
    const char* names[] = {"surface:7", "surface:9",  "surface:11", "surface:13", "surface:15", "color:7", "color:9",
                           "color:11",  "color:13",   "color:15",   "gross",      "bb:288"};
    for (const char* name : names) {
        const auto named = parse_code(std::string(name));
        if (!named) return 1;
        const Code& code = named->code;
        // Worked out before either clock starts, so the times of the two sectors leave out the
        // cost of the orbits.
        const std::vector<Support> orbits = orbits_of(code.n, named->symmetries);
        const std::uint64_t bound = named->nominal_distance;
        auto start = Clock::now();
        const LightestLogical x = lightest_logical(code.checks, code.stabs, code.n, bound, orbits);
        const double x_s = seconds_since(start);
        start = Clock::now();
        // The Z sector is the same search with checks and stabilisers exchanged.
        const LightestLogical z = lightest_logical(code.stabs, code.checks, code.n, bound, orbits);
        const double z_s = seconds_since(start);
        // The code's distance is the smaller of the two sectors' weights, so it is shown only when
        // both searches found a logical; otherwise the column holds a dash.
        const std::string dist = x.distance && z.distance ? std::to_string(std::min(*x.distance, *z.distance)) : "-";
        const std::string n = std::string(name);
        const char* target = n == "surface:15" || n == "color:15" ? "< 10 s" : "";
        std::printf("%-10s %5llu %6s %12llu %10.3f %12llu %10.3f %8s\n", name, static_cast<unsigned long long>(bound),
                    dist.c_str(), static_cast<unsigned long long>(x.nodes), x_s, static_cast<unsigned long long>(z.nodes),
                    z_s, target);
        // A row can take seconds, and output to a pipe is held in a buffer: the flush shows each
        // row as it is finished.
        std::fflush(stdout);
        // Only the X sector's time is kept, because plain_enumeration looks for X-type logicals
        // alone.
        if (n == "surface:7") surface7_s = x_s;
    }
    // Used below without a test: the same name was parsed in the loop above, which returns when
    // that fails.
    const auto s7 = parse_code(std::string("surface:7"));
    std::uint64_t logicals = 0;
    const auto start = Clock::now();
    const std::uint64_t visited = plain_enumeration(s7->code, 7, logicals);
    const double plain_s = seconds_since(start);
    // The search's time is held to at least a nanosecond so that the ratio never divides by zero.
    // With 2 s for the enumeration and 0.01 s for the search it prints 200x.
    std::printf("plain enumeration of surface:7 up to weight 7: %llu supports, %llu logicals, %.3f s; the search's x "
                "sector is %.0fx faster (target at least 100x)\n",
                static_cast<unsigned long long>(visited), static_cast<unsigned long long>(logicals), plain_s,
                plain_s / std::max(surface7_s, 1e-9));
    return 0;
}

// One decoder's record at one code and rate. `shots` counts the decodes that got a verdict, so a
// search that gave up is in `unfinished` and not in `shots`, while `micros` has an entry for both:
// its length is shots + unfinished wherever times are kept.
struct Tally {
    std::uint64_t shots = 0;
    std::uint64_t failures = 0;
    std::uint64_t unfinished = 0;  // the exact search: no error within its weight cap
    std::vector<double> micros;
};

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// is at least 0 and strictly below 1: a draw of 2^63 becomes 2^52 and then 0.5. Each call advances
// `state`.
double uniform(std::uint64_t& state) { return static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1.0p-53; }

// A correction need not equal the error. It must give the same syndrome, and what remains after
// both are applied must be a product of stabilisers. A remainder that passes every check but lies
// outside their row space is a logical error, and so a failure.
bool harmless(const Code& code, const Bits& error, const Bits& correction, const Bits& syndrome) {
    if (syndrome_of(code.checks, correction) != syndrome) return false;
    Support residual;
    for (std::uint64_t q = 0; q < code.n; ++q) {
        // The remainder is the sum mod 2: a qubit flipped by both the error and the correction
        // cancels. Errors on {1, 4} corrected by {4, 6} leave {1, 6}, listed in ascending order.
        if (error[q] != correction[q]) residual.push_back(q);
    }
    return in_row_space(code.stab_echelon, residual);
}

// One decode, or nothing when the decoder finds no correction.
std::optional<Bits> run_decoder(const std::string& decoder, const NamedCode& named, const Bits& syndrome,
                                std::uint64_t search_cap) {
    const Code& code = named.code;
    if (decoder == "matching") {
        auto decoded = decode_code_matching(named, syndrome);
        if (!decoded) return std::nullopt;
        return std::move(decoded->correction);
    }
    // This decoder and relay_bp hand back a correction in every case. Whether it fits the syndrome
    // is left to harmless, which checks that first.
    if (decoder == "union_find") return decode_code_union_find(code, syndrome);
    if (decoder == "color") {
        // `colour` is dereferenced without a test, so this name may be asked for only on a code
        // that has it set.
        auto decoded = decode_color(*named.colour, syndrome);
        if (!decoded) return std::nullopt;
        return std::move(decoded->correction);
    }
    if (decoder == "relay_bp") return decode_code_relay_bp(code, syndrome, 1).correction;
    // Every name not matched above ends here, "search" among them, so a misspelt decoder name runs
    // the exact search. No result means no error was found within `search_cap`.
    const auto found = lightest_error(code.checks, code.n, syndrome, search_cap);
    if (!found) return std::nullopt;
    // The search gives a list of qubits, while the callers compare one entry a qubit.
    Bits out(code.n, 0);
    for (std::uint64_t q : *found) out[q] = 1;
    return out;
}

// Where the larger size's failure rate first rises to the smaller's, by linear interpolation
// between the rates; NaN when it stays below over the whole range.
double crossing_of(const std::vector<double>& rates, const std::vector<double>& small, const std::vector<double>& large) {
    // Stops at the shortest of the three lists, so a curve cut short is read only as far as it
    // goes.
    for (std::size_t i = 0; i + 1 < rates.size() && i + 1 < small.size() && i + 1 < large.size(); ++i) {
        const double d0 = large[i] - small[i];
        const double d1 = large[i + 1] - small[i + 1];
        // A NaN rate fails both comparisons, so a segment touching a point that was not run is
        // passed over. The two signs also make d1 - d0 positive. With rates 0.10 and 0.11 and
        // differences -0.02 and 0.01 the crossing is 0.10 + 0.01 · 0.02 / 0.03, about 0.1067.
        if (d0 < 0 && d1 >= 0) return rates[i] + (rates[i + 1] - rates[i]) * (-d0) / (d1 - d0);
    }
    return std::nan("");
}

// `only`: the codes to run, comma-separated, or every code when empty.
int capacity_speed(const std::string& only) {
    // Ascending, as crossing_of needs, and with 0.01 to 0.04 in the first four places, which the
    // comparison of relay_bp with search at the end reads by position.
    const std::vector<double> rates{0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 0.11, 0.12};
    const char* names[] = {"toric:4", "toric:8", "toric:12", "surface:5", "surface:7", "surface:9", "surface:11",
                           "surface:13", "surface:15", "color:5", "color:7", "color:9", "color:11", "color:13",
                           "color:15", "bb:72", "bb:144"};
    constexpr std::uint64_t shots = 4000;
    constexpr double budget_s = 1.5;  // per code, decoder and rate: fewer shots where a decoder is slow
    std::printf("code capacity: independent X flips, %llu shots a rate (fewer where a decoder spends %.1f s), one "
                "thread; rate ± binomial error, then median / p99 us a syndrome\n",
                static_cast<unsigned long long>(shots), budget_s);
    std::map<std::string, std::map<std::string, std::vector<double>>> curves;  // decoder -> code -> rate per p
    for (const char* name : names) {
        // Commas on both sides make the match one of whole names: "bb:72,bb:144" is searched as
        // ",bb:72,bb:144,". A space after a comma keeps that name from matching, and a name
        // outside the list above runs nothing.
        if (!only.empty() && ("," + only + ",").find("," + std::string(name) + ",") == std::string::npos) continue;
        const auto named = parse_code(std::string(name));
        if (!named) return 1;
        const Code& code = named->code;
        std::vector<std::string> decoders = code_decoders(*named);
        // The exact search finishes only on the smaller codes and the bicycle codes at low rates.
        const std::uint64_t search_cap = 8;
        std::printf("\n%s (n %llu, d %llu)\n%-10s", name, static_cast<unsigned long long>(code.n),
                    static_cast<unsigned long long>(named->nominal_distance), "p");
        for (const std::string& d : decoders) std::printf(" | %-30s", d.c_str());
        std::printf("\n");
        for (double p : rates) {
            std::map<std::string, Tally> tallies;
            std::map<std::string, double> spent;
            // The seed depends only on the rate and the number of qubits, so a rerun draws the
            // same errors. At p = 0.01 the middle term is 10 · 7919.
            std::uint64_t state = 0x5EED0000ull + static_cast<std::uint64_t>(p * 1000) * 7919 + code.n;
            for (std::uint64_t s = 0; s < shots; ++s) {
                Bits error(code.n, 0);
                // Drawn before any decoder runs and never from within one, so a decoder that is
                // skipped does not shift the errors the others see.
                for (std::uint64_t q = 0; q < code.n; ++q) error[q] = uniform(state) < p ? 1 : 0;
                const Bits syndrome = syndrome_of(code.checks, error);
                // Holds an entry only for a decoder that reached a verdict on this shot. The
                // comparison below tests for presence, not for the value.
                std::map<std::string, bool> failed;
                for (const std::string& d : decoders) {
                    // Tested before the decode, so the one that passes the budget still counts in
                    // full, and the decoder sits out the remaining shots of this rate.
                    if (spent[d] > budget_s) continue;
                    if (d == "search" && !(code.n <= 40 || (named->family == "bb" && p <= 0.04))) continue;
                    const auto start = Clock::now();
                    const auto correction = run_decoder(d, *named, syndrome, search_cap);
                    const double took = seconds_since(start);
                    spent[d] += took;
                    Tally& t = tallies[d];
                    t.micros.push_back(took * 1e6);
                    // A search that gives up says nothing about the code, so it leaves the failure
                    // rate alone, though its time has been recorded. Any other decoder that
                    // returns nothing goes on and counts as a failure.
                    if (d == "search" && !correction) {
                        ++t.unfinished;
                        continue;
                    }
                    ++t.shots;
                    // The missing correction is tested first, so that harmless never gets an empty
                    // optional.
                    failed[d] = !correction || !harmless(code, error, *correction, syndrome);
                    if (failed[d]) ++t.failures;
                }
                // relay_bp on the shots the exact search finished, for the two to be compared.
                if (failed.count("search") && failed.count("relay_bp")) {
                    // Shots that relay_bp skipped for its budget are not in this tally either:
                    // both decoders must have a verdict.
                    Tally& same = tallies["relay_bp on search's shots"];
                    ++same.shots;
                    if (failed["relay_bp"]) ++same.failures;
                }
            }
            std::printf("%-10.2f", p);
            for (const std::string& d : decoders) {
                Tally& t = tallies[d];
                if (t.shots == 0) {
                    std::printf(" | %-30s", "not run");
                    // A placeholder keeps entry i of each curve at rates[i]. Without it the later
                    // points would slide to lower rates, and crossing_of would read them wrongly.
                    curves[d][name].push_back(std::nan(""));
                    continue;
                }
                std::sort(t.micros.begin(), t.micros.end());
                const double rate = static_cast<double>(t.failures) / static_cast<double>(t.shots);
                // The standard error of a proportion: a rate of 0.1 over 4000 shots gives about
                // 0.0047. With no failures it is 0, which does not mean that the rate is known
                // exactly.
                const double err = std::sqrt(rate * (1 - rate) / static_cast<double>(t.shots));
                // Both figures are read by position from the sorted times: of 4000 entries, the
                // median is entry 2000 and the 99th percentile entry 3960, counted from 0.
                const double median = t.micros[t.micros.size() / 2];
                const double p99 = t.micros[std::min(t.micros.size() - 1, t.micros.size() * 99 / 100)];
                char cell[64];
                std::snprintf(cell, sizeof cell, "%.4f±%.4f %.0f/%.0f n%llu%s", rate, err, median, p99,
                              static_cast<unsigned long long>(t.shots),
                              t.unfinished ? ("+" + std::to_string(t.unfinished) + "u").c_str() : "");
                std::printf(" | %-30s", cell);
                curves[d][name].push_back(rate);
            }
            const Tally& same = tallies["relay_bp on search's shots"];
            // Stored beside the real decoders under a name of its own, with NaN where the two
            // share no shot. It is not in `decoders`, so the table above does not print it.
            curves["relay_bp on search's shots"][name].push_back(
                same.shots ? static_cast<double>(same.failures) / static_cast<double>(same.shots) : std::nan(""));
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    // Crossings of the two largest sizes: where their failure rates meet, by linear interpolation.
    struct Anchor {
        const char* decoder;
        const char* small;
        const char* large;
        // A fraction, like `rates`; it is multiplied by 100 only for printing.
        double published;
        const char* source;
        // When false, the crossing is printed without a verdict.
        bool target;
    };
    const Anchor anchors[] = {
        {"matching", "toric:8", "toric:12", 0.103, "minimum-weight matching, toric code", true},
        {"union_find", "toric:8", "toric:12", 0.099, "union-find, toric code (arXiv:1709.06218)", true},
        {"color", "color:13", "color:15", 0.087, "projection onto surface codes (arXiv:2404.07482); 8.2% matching-based", true},
        {"matching", "surface:13", "surface:15", 0.103, "toric figure; the boundaries' finite-size drift, no target", false},
        {"union_find", "surface:13", "surface:15", 0.099, "toric figure; the boundaries' finite-size drift, no target", false},
    };
    std::printf("\ncrossings of the two largest sizes (target within 1 percentage point of the published threshold)\n");
    for (const Anchor& a : anchors) {
        // Passes over a pair when `only` left out either of its codes.
        if (curves[a.decoder][a.small].empty() || curves[a.decoder][a.large].empty()) continue;
        const double crossing = crossing_of(rates, curves[a.decoder][a.small], curves[a.decoder][a.large]);
        // The verdict allows a difference of 0.01 in either direction: a crossing at 0.0955
        // against 0.103 is 0.0075 away and is met. Cutting the text to five characters turns
        // 10.340000 into 10.34.
        std::printf("%-10s %-10s vs %-10s crossing %s, published %.1f%% (%s)%s\n", a.decoder, a.small, a.large,
                    std::isnan(crossing) ? "none in range" : (std::to_string(crossing * 100).substr(0, 5) + "%").c_str(),
                    a.published * 100, a.source,
                    std::isnan(crossing) || !a.target ? "" : (std::fabs(crossing - a.published) <= 0.01 ? "  [met]" : "  [missed]"));
    }
    std::printf("\nrelay_bp against search on the bicycle codes, p <= 0.04, on the shots the search finished within "
                "weight 8 (target: at most 2x the failures)\n");
    for (const char* name : {"bb:72", "bb:144"}) {
        // A code that was not run has no entries, so the reads by position below would run off its
        // curve.
        if (curves["search"][name].size() < 4) continue;
        for (std::size_t i = 0; i < 4; ++i) {
            const double relay = curves["relay_bp on search's shots"][name][i];
            const double search = curves["search"][name][i];
            // The ratio is shown only where search has a rate above zero. A NaN fails that test as
            // well, so a rate where search finished nothing prints a dash.
            std::printf("%-7s p %.2f relay_bp %.4f search %.4f ratio %s\n", name, rates[i], relay, search,
                        search > 0 ? std::to_string(relay / search).substr(0, 5).c_str() : "-");
        }
    }
    return 0;
}

// One memory circuit's sampled shots: each shot's fired detectors and observable flips.
struct CircuitCell {
    std::uint32_t d = 0;
    double p = 0.0;
    vop::detector::DetectorErrorModel model;
    // Entry s here and entry s of `observables` describe the same shot, so the two lists must grow
    // together.
    std::vector<std::vector<std::uint32_t>> fired;
    // A bit mask a shot: bit k is set when observable k flipped.
    std::vector<std::uint64_t> observables;
};

// What one decoder did on a cell: its predictions on the first `predicted.size()` shots.
struct CircuitRun {
    double build_s = 0.0;
    // One entry for each shot tried, refused ones included, so entry s answers shot s of the cell.
    std::vector<std::uint64_t> predicted;
    std::vector<double> micros;
    // Refused shots are counted in `failures` too.
    std::uint64_t refused = 0;
    std::uint64_t failures = 0;
};

// Runs the whole chain: circuit text, its parsed tree, the unrolled circuit, the error model, then
// the shots. Nothing is returned if a step before the sampling fails, and circuit_speed then stops
// with 1.
std::optional<CircuitCell> sample_cell(std::uint32_t d, double p, std::uint64_t shots) {
    const auto text = vop::detector::memory_circuit_text(d, d, p);
    if (!text) return std::nullopt;
    const auto tree = vop::detector::read_detector_circuit(*text);
    if (!tree) return std::nullopt;
    const auto circuit = vop::detector::build_detector_circuit(*tree);
    if (!circuit) return std::nullopt;
    auto model = vop::detector::detector_error_model(*circuit);
    if (!model) return std::nullopt;
    CircuitCell cell;
    cell.d = d;
    cell.p = p;
    cell.model = std::move(*model);
    cell.fired.reserve(shots);
    cell.observables.reserve(shots);
    // Fixed by d and p, so a rerun samples the same shots: d = 5 and p = 0.001 add 5045 and 1000
    // to the constant.
    const std::uint64_t seed = 0xC1C0000ull + d * 1009 + static_cast<std::uint64_t>(p * 1e6);
    sample_shot_blocks(*circuit, shots, seed, [&](const ShotBlock& block) {
        for (std::uint64_t i = 0; i < block.count; ++i) {
            // The shots are copied out of the block, so the cell does not depend on it once the
            // callback returns.
            cell.fired.push_back(block.fired[i]);
            cell.observables.push_back(block.observables[i]);
        }
        return true;
    });
    return cell;
}

// The model text and the shots in the dets form ("shot D3 D17 L0", one line a shot).
void write_cell(const CircuitCell& cell, const std::filesystem::path& dir) {
    char stem[64];
    // The model and its shots share a stem, such as memory_d5_p0.001, and differ in the extension.
    std::snprintf(stem, sizeof stem, "memory_d%u_p%g", cell.d, cell.p);
    std::ofstream(dir / (std::string(stem) + ".dem")) << vop::detector::testing::model_text_of(cell.model);
    std::ofstream shots(dir / (std::string(stem) + ".dets"));
    std::string line;
    for (std::size_t s = 0; s < cell.fired.size(); ++s) {
        // A shot with nothing fired and no flip still writes the bare word, so that line s of the
        // file remains shot s.
        line = "shot";
        for (std::uint32_t det : cell.fired[s]) line += " D" + std::to_string(det);
        for (std::uint32_t k : mask_bits(cell.observables[s])) line += " L" + std::to_string(k);
        line += '\n';
        shots << line;
    }
}

CircuitRun run_circuit_decoder(const std::string& name, const CircuitCell& cell, double budget_s) {
    CircuitRun run;
    auto start = Clock::now();
    const auto decoder = build_decoder(name, cell.model, Json::object());
    run.build_s = seconds_since(start);
    // The run goes back with no predictions. The caller then has n = 0 and prints NaN for its
    // times and rate, rather than a rate of zero.
    if (!decoder) {
        std::printf("  %s: %s\n", name.c_str(), decoder.error().c_str());
        return run;
    }
    // One workspace serves all the shots and is made outside the timed stretch, so the times a
    // shot leave out its construction.
    UnionFindWorkspace workspace;
    double spent = 0.0;
    // Shots are taken in order and the loop only ever stops early, so what was decoded is a prefix
    // of the cell. That lets two decoders with different counts be compared on their common first
    // shots.
    for (std::size_t s = 0; s < cell.fired.size() && spent < budget_s; ++s) {
        start = Clock::now();
        const auto predicted = predict_events(*decoder, cell.fired[s], workspace);
        const double took = seconds_since(start);
        spent += took;
        run.micros.push_back(took * 1e6);
        if (!predicted) ++run.refused;
        // A refusal stores all ones to hold its place. Leaving it out would pair each later
        // prediction with the wrong shot in failures_within.
        run.predicted.push_back(predicted ? *predicted : ~std::uint64_t{0});
        if (!predicted || *predicted != cell.observables[s]) ++run.failures;
    }
    return run;
}

// No shots gives NaN, not 0, which would read as a decoder that never fails. crossing_of passes
// over such points.
double rate_of(std::uint64_t failures, std::uint64_t shots) {
    return shots ? static_cast<double>(failures) / static_cast<double>(shots) : std::nan("");
}

double binomial_error(double rate, std::uint64_t shots) {
    return shots ? std::sqrt(rate * (1.0 - rate) / static_cast<double>(shots)) : std::nan("");
}

// Failures of a run among the first n shots.
std::uint64_t failures_within(const CircuitRun& run, const CircuitCell& cell, std::size_t n) {
    // n may not exceed the run's number of predictions; the callers pass the smaller of two runs'
    // counts.
    std::uint64_t out = 0;
    for (std::size_t s = 0; s < n; ++s) out += run.predicted[s] != cell.observables[s] ? 1 : 0;
    return out;
}

// The memory circuits d = 5, 9, 13, 17 at p = 0.001, 0.005, 0.01, every circuit-level decoder on
// the same 10^5 sampled shots a cell (fewer where a decoder spends its budget), one thread.
int circuit_speed(const std::string& dir) {
    const std::vector<std::uint32_t> distances{5, 9, 13, 17};
    const std::vector<double> rates{0.001, 0.005, 0.01};
    const std::vector<std::string> decoders{"matching", "correlated", "union_find", "bp_osd", "window"};
    constexpr std::uint64_t shots = 100000;
    constexpr double budget_s = 8.0;
    if (!dir.empty()) std::filesystem::create_directories(dir);
    std::printf("circuit level: memory_circuit_text(d, d, p), %llu shots a cell (fewer where a decoder spends %.0f s), "
                "sampling untimed, one thread; per decoder build ms, median / p99 us a shot, failure rate ± binomial "
                "error over its n shots\n",
                static_cast<unsigned long long>(shots), budget_s);
    // Decoder, then distance, then one rate for each p in the order of `rates`, which crossing_of
    // relies on.
    std::map<std::string, std::map<std::uint32_t, std::vector<double>>> curves;
    // `what` owns its text because it is built in a local buffer that is reused; `verdict` points
    // only at string literals.
    struct Gap {
        std::string what;
        const char* verdict;
    };
    std::vector<Gap> gaps;
    for (const std::uint32_t d : distances) {
        for (const double p : rates) {
            // The clock covers all of sample_cell and the count below, so the printed sampling
            // time includes building the circuit and its error model.
            auto start = Clock::now();
            const auto cell = sample_cell(d, p, shots);
            if (!cell) return 1;
            std::uint64_t with_events = 0;
            for (const auto& f : cell->fired) with_events += f.empty() ? 0 : 1;
            std::printf("\nd %u p %g: %u detectors, %zu mechanisms, %llu of %llu shots with fired detectors, sampled in "
                        "%.2f s\n",
                        d, p, cell->model.detectors, cell->model.mechanisms.size(),
                        static_cast<unsigned long long>(with_events), static_cast<unsigned long long>(shots),
                        seconds_since(start));
            if (!dir.empty()) write_cell(*cell, dir);
            std::map<std::string, CircuitRun> runs;
            for (const std::string& name : decoders) {
                CircuitRun run = run_circuit_decoder(name, *cell, budget_s);
                const std::size_t n = run.predicted.size();
                std::vector<double> sorted = run.micros;
                std::sort(sorted.begin(), sorted.end());
                const double median = n ? sorted[n / 2] : std::nan("");
                const double p99 = n ? sorted[std::min(n - 1, n * 99 / 100)] : std::nan("");
                const double rate = rate_of(run.failures, n);
                std::printf("  %-10s build %9.1f ms  %9.2f / %9.2f us  %.5f ± %.5f  n %llu%s\n", name.c_str(),
                            run.build_s * 1e3, median, p99, rate, binomial_error(rate, n),
                            static_cast<unsigned long long>(n),
                            run.refused ? (" (" + std::to_string(run.refused) + " refused)").c_str() : "");
                std::fflush(stdout);
                curves[name][d].push_back(rate);
                runs[name] = std::move(run);
            }
            // Stays valid while runs[other] is looked up below: a map keeps references to its
            // elements when others are inserted.
            const CircuitRun& matching = runs["matching"];
            for (const char* other : {"correlated", "union_find"}) {
                const CircuitRun& run = runs[other];
                // The common prefix: if matching decoded 100000 shots and union_find 60000, both
                // are judged on the first 60000.
                const std::size_t n = std::min(matching.predicted.size(), run.predicted.size());
                const double m = rate_of(failures_within(matching, *cell, n), n);
                const double o = rate_of(failures_within(run, *cell, n), n);
                char line[200];
                if (std::string(other) == "correlated") {
                    // The two binomial errors added in quadrature, as if the samples were
                    // independent. With both rates at 0.01 over 100000 shots sigma is about
                    // 0.00044, so correlated may be up to 0.0013 worse.
                    const double sigma = std::sqrt(m * (1 - m) / n + o * (1 - o) / n);
                    // The count is tested first, which also covers n = 0, where the rates and
                    // sigma are NaN and both comparisons would be false.
                    const char* verdict = n < 1000 ? "too few shots to say" : o > m + 3 * sigma ? "missed" : "met";
                    std::snprintf(line, sizeof line, "d %u p %g: correlated %.5f vs matching %.5f on %zu shots (3 sigma %.5f)",
                                  d, p, o, m, n, 3 * sigma);
                    gaps.push_back({line, verdict});
                } else if (p <= 0.005) {
                    const std::uint64_t failed = failures_within(matching, *cell, n);
                    // Under ten failures of matching, the ratio is mostly noise. Otherwise a
                    // matching rate of 0.002 allows union_find up to 0.003.
                    const char* verdict = failed < 10 ? "too few failures to say" : o <= 1.5 * m ? "met" : "missed";
                    std::snprintf(line, sizeof line, "d %u p %g: union_find %.5f vs matching %.5f on %zu shots, ratio %s",
                                  d, p, o, m, n, m > 0 ? std::to_string(o / m).substr(0, 5).c_str() : "-");
                    gaps.push_back({line, verdict});
                }
            }
        }
    }
    std::printf("\ncorrelated no worse than matching beyond 3 sigma; union_find at most 1.5x matching's failures for p <= "
                "0.005 (same shots)\n");
    // Kept until now so that the verdicts of all the cells stand together, after the long tables.
    for (const Gap& g : gaps) std::printf("%s  [%s]\n", g.what.c_str(), g.verdict);
    std::printf("\ncrossings of matching's failure rates (published thresholds with matching 0.5%% to 1.1%% per gate, "
                "arXiv:1311.5003)\n");
    for (const auto& [small, large] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 9}, {9, 13}, {5, 13}}) {
        const double crossing = crossing_of(rates, curves["matching"][small], curves["matching"][large]);
        std::printf("d %u vs d %u: %s\n", small, large,
                    std::isnan(crossing) ? "no crossing in 0.1% to 1%: every larger distance fails less"
                                         : ("crossing at " + std::to_string(crossing * 100).substr(0, 5) + "%").c_str());
    }
    std::printf("\nthe reference matcher, measured on these machines at p = 0.001: 4.2 us a shot at d = 11, about 20 at "
                "d = 17; target matching at most 3x the reference at d <= 9%s\n",
                dir.empty() ? "" : ("; model texts and shots in " + dir).c_str());
    return 0;
}

// Goes to standard error, so that nothing but answers reaches standard output, and returns 2 to
// stand apart from the 1 of a speed run that failed.
int usage() {
    std::cerr << "usage: qec_bench code < REQUEST | syndrome < REQUEST | decode < REQUEST | threshold < REQUEST | speed "
                 "[certificates | capacity [CODE,...] | circuit [DIR]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    // The exact argument count matters: a mode given an extra word matches no branch and ends in
    // usage.
    if (mode == "code" && argc == 2) return code_mode();
    if (mode == "syndrome" && argc == 2) return syndrome_mode();
    if (mode == "decode" && argc == 2) return operation_mode([](const Json& r) { return decode_op(r); });
    if (mode == "threshold" && argc == 2) return operation_mode([](const Json& r) { return threshold_study(r); });
    // The single bar runs all three tables even when one of them returns 1, where || would stop
    // there; the exit status is nonzero if any failed.
    if (mode == "speed" && argc == 2) return certificates_speed() | capacity_speed("") | circuit_speed("");
    if (mode == "speed" && argc >= 3 && argc <= 4 && std::string(argv[2]) == "circuit") {
        // An empty directory name means that no model texts or shots are written.
        return circuit_speed(argc == 4 ? argv[3] : "");
    }
    if (mode == "speed" && argc == 3 && std::string(argv[2]) == "certificates") return certificates_speed();
    if (mode == "speed" && argc == 3 && std::string(argv[2]) == "capacity") return capacity_speed("");
    if (mode == "speed" && argc == 4 && std::string(argv[2]) == "capacity") return capacity_speed(argv[3]);
    return usage();
}
