// Error-correcting codes by hand. `code < REQUEST` answers the "code" operation (the description
// and distance certificate), `syndrome < REQUEST` decodes one syndrome of the request's "code" as
// the code branch of "decode" does; each prints one JSON line. `speed` prints the certificate
// table (nodes and time a sector at the nominal bound, beside a plain enumeration) and the
// code-capacity table (independent X flips, every decoder on the same errors), on one thread;
// `speed certificates` and `speed capacity [CODE,...]` print one of them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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

namespace {

using Json = nlohmann::ordered_json;
using namespace vop::qec;
using Clock = std::chrono::steady_clock;

std::string read_stdin() { return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()); }

int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int code_mode() {
    const auto request = vop::read_json_text(read_stdin());
    if (!request) return print(Json{{"error", request.error()}});
    const auto answer = describe_and_certify(*request);
    if (!answer) return print(Json{{"error", answer.error()}});
    return print(*answer);
}

int syndrome_mode() {
    const auto request = vop::read_json_text(read_stdin());
    if (!request) return print(Json{{"error", request.error()}});
    const Json code = request->is_object() && request->contains("code") ? (*request)["code"] : Json(nullptr);
    const auto named = parse_code(code);
    if (!named) return print(Json{{"error", named.error()}});
    const auto answer = decode_code_syndrome(*request, *named);
    if (!answer) return print(Json{{"error", answer.error()}});
    return print(*answer);
}

// Every support of at most `limit` qubits of surface:7, each tested as an X-type logical: no
// check violated and some Z-type logical anticommuting. Syndromes are kept incrementally.
std::uint64_t plain_enumeration(const Code& code, std::uint64_t limit, std::uint64_t& logicals) {
    const Supports z = logical_operators(code.checks, code.stabs, code.n);
    const std::uint64_t m = code.checks.size();
    std::vector<std::uint64_t> columns(code.n, 0);
    for (std::uint64_t c = 0; c < m; ++c) {
        for (std::uint64_t q : code.checks[c]) columns[q] ^= std::uint64_t{1} << c;
    }
    for (std::size_t j = 0; j < z.size(); ++j) {
        for (std::uint64_t q : z[j]) columns[q] ^= std::uint64_t{1} << (m + j);
    }
    const std::uint64_t low = (std::uint64_t{1} << m) - 1;
    std::uint64_t visited = 0;
    std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> walk = [&](std::uint64_t next, std::uint64_t syn,
                                                                                  std::uint64_t weight) {
        ++visited;
        if (weight > 0 && (syn & low) == 0 && (syn & ~low) != 0) ++logicals;
        if (weight == limit) return;
        for (std::uint64_t q = next; q < code.n; ++q) walk(q + 1, syn ^ columns[q], weight + 1);
    };
    walk(0, 0, 0);
    return visited;
}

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
        const std::vector<Support> orbits = orbits_of(code.n, named->symmetries);
        const std::uint64_t bound = named->nominal_distance;
        auto start = Clock::now();
        const LightestLogical x = lightest_logical(code.checks, code.stabs, code.n, bound, orbits);
        const double x_s = seconds_since(start);
        start = Clock::now();
        const LightestLogical z = lightest_logical(code.stabs, code.checks, code.n, bound, orbits);
        const double z_s = seconds_since(start);
        const std::string dist = x.distance && z.distance ? std::to_string(std::min(*x.distance, *z.distance)) : "-";
        const std::string n = std::string(name);
        const char* target = n == "surface:15" || n == "color:15" ? "< 10 s" : "";
        std::printf("%-10s %5llu %6s %12llu %10.3f %12llu %10.3f %8s\n", name, static_cast<unsigned long long>(bound),
                    dist.c_str(), static_cast<unsigned long long>(x.nodes), x_s, static_cast<unsigned long long>(z.nodes),
                    z_s, target);
        std::fflush(stdout);
        if (n == "surface:7") surface7_s = x_s;
    }
    const auto s7 = parse_code(std::string("surface:7"));
    std::uint64_t logicals = 0;
    const auto start = Clock::now();
    const std::uint64_t visited = plain_enumeration(s7->code, 7, logicals);
    const double plain_s = seconds_since(start);
    std::printf("plain enumeration of surface:7 up to weight 7: %llu supports, %llu logicals, %.3f s; the search's x "
                "sector is %.0fx faster (target at least 100x)\n",
                static_cast<unsigned long long>(visited), static_cast<unsigned long long>(logicals), plain_s,
                plain_s / std::max(surface7_s, 1e-9));
    return 0;
}

struct Tally {
    std::uint64_t shots = 0;
    std::uint64_t failures = 0;
    std::uint64_t unfinished = 0;  // the exact search: no error within its weight cap
    std::vector<double> micros;
};

double uniform(std::uint64_t& state) { return static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1.0p-53; }

bool harmless(const Code& code, const Bits& error, const Bits& correction, const Bits& syndrome) {
    if (syndrome_of(code.checks, correction) != syndrome) return false;
    Support residual;
    for (std::uint64_t q = 0; q < code.n; ++q) {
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
    if (decoder == "union_find") return decode_code_union_find(code, syndrome);
    if (decoder == "color") {
        auto decoded = decode_color(*named.colour, syndrome);
        if (!decoded) return std::nullopt;
        return std::move(decoded->correction);
    }
    if (decoder == "relay_bp") return decode_code_relay_bp(code, syndrome, 1).correction;
    const auto found = lightest_error(code.checks, code.n, syndrome, search_cap);
    if (!found) return std::nullopt;
    Bits out(code.n, 0);
    for (std::uint64_t q : *found) out[q] = 1;
    return out;
}

// `only`: the codes to run, comma-separated, or every code when empty.
int capacity_speed(const std::string& only) {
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
            std::uint64_t state = 0x5EED0000ull + static_cast<std::uint64_t>(p * 1000) * 7919 + code.n;
            for (std::uint64_t s = 0; s < shots; ++s) {
                Bits error(code.n, 0);
                for (std::uint64_t q = 0; q < code.n; ++q) error[q] = uniform(state) < p ? 1 : 0;
                const Bits syndrome = syndrome_of(code.checks, error);
                std::map<std::string, bool> failed;
                for (const std::string& d : decoders) {
                    if (spent[d] > budget_s) continue;
                    if (d == "search" && !(code.n <= 40 || (named->family == "bb" && p <= 0.04))) continue;
                    const auto start = Clock::now();
                    const auto correction = run_decoder(d, *named, syndrome, search_cap);
                    const double took = seconds_since(start);
                    spent[d] += took;
                    Tally& t = tallies[d];
                    t.micros.push_back(took * 1e6);
                    if (d == "search" && !correction) {
                        ++t.unfinished;
                        continue;
                    }
                    ++t.shots;
                    failed[d] = !correction || !harmless(code, error, *correction, syndrome);
                    if (failed[d]) ++t.failures;
                }
                // relay_bp on the shots the exact search finished, for the two to be compared.
                if (failed.count("search") && failed.count("relay_bp")) {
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
                    curves[d][name].push_back(std::nan(""));
                    continue;
                }
                std::sort(t.micros.begin(), t.micros.end());
                const double rate = static_cast<double>(t.failures) / static_cast<double>(t.shots);
                const double err = std::sqrt(rate * (1 - rate) / static_cast<double>(t.shots));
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
        double published;
        const char* source;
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
        if (curves[a.decoder][a.small].empty() || curves[a.decoder][a.large].empty()) continue;
        const std::vector<double>& s = curves[a.decoder][a.small];
        const std::vector<double>& l = curves[a.decoder][a.large];
        double crossing = std::nan("");
        for (std::size_t i = 0; i + 1 < rates.size() && i + 1 < s.size() && i + 1 < l.size(); ++i) {
            const double d0 = l[i] - s[i];
            const double d1 = l[i + 1] - s[i + 1];
            if (d0 < 0 && d1 >= 0) {
                crossing = rates[i] + (rates[i + 1] - rates[i]) * (-d0) / (d1 - d0);
                break;
            }
        }
        std::printf("%-10s %-10s vs %-10s crossing %s, published %.1f%% (%s)%s\n", a.decoder, a.small, a.large,
                    std::isnan(crossing) ? "none in range" : (std::to_string(crossing * 100).substr(0, 5) + "%").c_str(),
                    a.published * 100, a.source,
                    std::isnan(crossing) || !a.target ? "" : (std::fabs(crossing - a.published) <= 0.01 ? "  [met]" : "  [missed]"));
    }
    std::printf("\nrelay_bp against search on the bicycle codes, p <= 0.04, on the shots the search finished within "
                "weight 8 (target: at most 2x the failures)\n");
    for (const char* name : {"bb:72", "bb:144"}) {
        if (curves["search"][name].size() < 4) continue;
        for (std::size_t i = 0; i < 4; ++i) {
            const double relay = curves["relay_bp on search's shots"][name][i];
            const double search = curves["search"][name][i];
            std::printf("%-7s p %.2f relay_bp %.4f search %.4f ratio %s\n", name, rates[i], relay, search,
                        search > 0 ? std::to_string(relay / search).substr(0, 5).c_str() : "-");
        }
    }
    return 0;
}

int usage() {
    std::cerr << "usage: qec_bench code < REQUEST | syndrome < REQUEST | speed [certificates | capacity [CODE,...]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    if (mode == "code" && argc == 2) return code_mode();
    if (mode == "syndrome" && argc == 2) return syndrome_mode();
    if (mode == "speed" && argc == 2) return certificates_speed() | capacity_speed("");
    if (mode == "speed" && argc == 3 && std::string(argv[2]) == "certificates") return certificates_speed();
    if (mode == "speed" && argc == 3 && std::string(argv[2]) == "capacity") return capacity_speed("");
    if (mode == "speed" && argc == 4 && std::string(argv[2]) == "capacity") return capacity_speed(argv[3]);
    return usage();
}
