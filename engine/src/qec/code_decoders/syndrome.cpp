/*
 * Answers a JSON request to decode one syndrome with a chosen decoder and reports how well the
 * result holds up. decode_code_syndrome picks the decoder and checks it against code_decoders,
 * builds the syndrome from the request, runs the decoder and then tests the correction itself
 * rather than taking the decoder's word. For matching, code_error_model first turns the code into
 * a graph problem, and its qubits_of map leads from the chosen edges back to qubits. Requests that
 * can't be met come back as a failed Result with a message.
 */
#include "qec/code_decoders/syndrome.hpp"

#include <algorithm>

#include "qec/code_decoders/colour.hpp"
#include "qec/code_decoders/relay_bp.hpp"
#include "qec/code_decoders/union_find.hpp"
#include "qec/search/logicals.hpp"
#include "catalog/run_method.hpp"

namespace vop::qec {

namespace {

Json edge_list(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& edges) {
    Json out = Json::array();
    for (const auto& [a, b] : edges) out.push_back(Json::array({a, b}));
    return out;
}

// A request member, null counting as absent.
const Json* syndrome_request_member(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) return nullptr;
    return &*it;
}

std::uint64_t syndrome_weight_of(const Bits& bits) { return static_cast<std::uint64_t>(std::count(bits.begin(), bits.end(), 1)); }

}  // namespace

// Matching and union-find treat a qubit as an edge between two checks, or between a check and the
// boundary, so a qubit in three or more checks rules both out. relay_bp and search are offered for
// every code, color only when the colour layout is present.
std::vector<std::string> code_decoders(const NamedCode& named) {
    std::vector<std::uint64_t> degree(named.code.n, 0);
    for (const Support& check : named.code.checks) {
        for (std::uint64_t q : check) ++degree[q];
    }
    std::vector<std::string> out;
    if (std::all_of(degree.begin(), degree.end(), [](std::uint64_t d) { return d <= 2; })) {
        out.push_back("matching");
        out.push_back("union_find");
    }
    if (named.colour) out.push_back("color");
    out.push_back("relay_bp");
    out.push_back("search");
    return out;
}

// Stops at the first bad element, so the message names one problem at a time. The bound is
// exclusive: with bound 7, index 6 passes and 7 fails.
Result<std::vector<std::uint64_t>> index_list(const Json& value, const std::string& name, std::uint64_t bound) {
    if (!value.is_array()) return fail(qec_message("\"" + name + "\" is a list of indices"));
    std::vector<std::uint64_t> out;
    for (const Json& element : value) {
        const auto index = run::whole_number(element);
        if (!index) return fail(qec_message("\"" + name + "\" holds whole numbers"));
        if (*index >= bound) {
            return fail(qec_message("\"" + name + "\": " + std::to_string(*index) + " is not below " + std::to_string(bound)));
        }
        out.push_back(*index);
    }
    return out;
}

std::vector<std::uint64_t> set_indices(const Bits& bits) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == 1) out.push_back(i);
    }
    return out;
}

// Detector numbers are the check numbers, which lets decode_code_matching pass the fired checks
// straight to the matcher.
CodeModel code_error_model(const Code& code) {
    const Supports logicals = logical_operators(code.checks, code.stabs, code.n);
    const auto m = static_cast<std::uint32_t>(code.checks.size());
    std::vector<std::vector<std::uint32_t>> checks_of(code.n);
    for (std::uint32_t c = 0; c < m; ++c) {
        for (std::uint64_t q : code.checks[c]) checks_of[q].push_back(c);
    }
    std::vector<std::uint64_t> masks(code.n, 0);
    for (std::size_t j = 0; j < logicals.size(); ++j) {
        for (std::uint64_t q : logicals[j]) masks[q] |= std::uint64_t{1} << (j % 64);
    }
    CodeModel out;
    out.model.detectors = m;
    out.model.observables = static_cast<std::uint32_t>(logicals.size());
    for (std::uint64_t q = 0; q < code.n; ++q) {
        std::vector<std::uint32_t> dets = checks_of[q];
        std::sort(dets.begin(), dets.end());
        // Such a qubit has no place as an edge, so it gets no mechanism and matching can't flip
        // it.
        if (dets.empty() || dets.size() > 2) continue;
        detector::ErrorMechanism mechanism;
        mechanism.probability = 0.01;
        mechanism.detectors = dets;
        mechanism.observables = masks[q];
        mechanism.parts.push_back({dets, masks[q]});
        out.model.mechanisms.push_back(std::move(mechanism));
        // The key puts the lower check first, with m standing for the boundary. In a code with 4
        // checks, a qubit in check 2 alone goes under (2, 4), and all qubits in both checks 1 and
        // 3 share (1, 3).
        out.qubits_of[{dets[0], dets.size() == 2 ? dets[1] : m}].push_back(q);
    }
    return out;
}

Result<CodeMatching> decode_code_matching(const NamedCode& named, const Bits& syndrome) {
    const CodeModel built = code_error_model(named.code);
    const auto graph = build_matching_graph(built.model);
    if (!graph) return fail(qec_message("matching: " + graph.error().debug_text()));
    std::vector<std::uint32_t> fired;
    for (std::uint32_t c = 0; c < syndrome.size(); ++c) {
        if (syndrome[c] == 1) fired.push_back(c);
    }
    const auto decoded = decode_matching(*graph, fired);
    if (!decoded) return fail(qec_message("matching: " + decoded.error().debug_text()));
    CodeMatching out{Bits(named.code.n, 0), decoded->edges};
    for (const auto& edge : decoded->edges) {
        const auto it = built.qubits_of.find(edge);
        // An edge without a recorded qubit can't be turned into a flip, so the whole decode fails
        // rather than returning a partial correction.
        if (it == built.qubits_of.end() || it->second.empty()) return fail(qec_message("matching chose an edge no qubit makes"));
        // Qubits under one key flip the same checks, so any of them explains the edge; the first
        // recorded is the lowest numbered. The XOR makes an edge chosen twice cancel out.
        out.correction[it->second.front()] ^= 1;
    }
    return out;
}

Result<Json> decode_code_syndrome(const Json& request, const NamedCode& named) {
    const Code& code = named.code;
    const std::uint64_t m = code.checks.size();
    // The default depends on the code's family; a "decoder" member that isn't a string is passed
    // over and leaves it in place.
    std::string decoder = named.family == "bb" ? "relay_bp"
                          : named.family == "color" || named.family == "steane" ? "color"
                                                                                : "matching";
    if (const Json* given = syndrome_request_member(request, "decoder"); given && given->is_string()) decoder = given->get<std::string>();
    const std::vector<std::string> offered = code_decoders(named);
    // The default is tested too. Passing this test also guarantees that named.colour is set before
    // the color branch dereferences it.
    if (std::find(offered.begin(), offered.end(), decoder) == offered.end()) {
        std::string list;
        for (const std::string& name : offered) list += (list.empty() ? "" : ", ") + name;
        return fail(qec_message("decoder " + decoder + " does not take " + named.name + ": it takes " + list));
    }
    const Json* error_member = syndrome_request_member(request, "error");
    const Json* syndrome_member = syndrome_request_member(request, "syndrome");
    Bits error;
    if (error_member) {
        const auto listed = index_list(*error_member, "error", code.n);
        if (!listed) return fail(listed.error());
        error.assign(code.n, 0);
        // A qubit listed twice is flipped twice and ends up unflipped, so [3, 3, 5] means an error
        // on qubit 5 alone. A listed syndrome is read the same way.
        for (std::uint64_t q : *listed) error[q] ^= 1;
    }
    Bits syndrome;
    if (syndrome_member && error_member) return fail(qec_message("give \"syndrome\" or \"error\", not both"));
    if (syndrome_member) {
        const auto listed = index_list(*syndrome_member, "syndrome", m);
        if (!listed) return fail(listed.error());
        syndrome.assign(m, 0);
        for (std::uint64_t c : *listed) syndrome[c] ^= 1;
    } else if (error_member) {
        syndrome = syndrome_of(code.checks, error);
    } else {
        return fail(qec_message("give \"syndrome\" (the violated checks) or \"error\" (the flipped qubits)"));
    }
    std::uint64_t seed = 1;
    // Only relay_bp reads the seed; a value that isn't a whole number falls back to 1.
    if (const Json* given = syndrome_request_member(request, "seed")) seed = run::whole_number(*given).value_or(1);

    Bits correction;
    Json detail = Json::object();
    if (decoder == "color") {
        const auto decoded = decode_color(*named.colour, syndrome);
        if (!decoded) return fail(qec_message("the colour decoder found no correction for this syndrome"));
        correction = decoded->correction;
        detail["lift"] = static_cast<std::uint64_t>(decoded->lift);
        detail["searched"] = decoded->searched;
        Json matched = Json::object();
        matched["01"] = edge_list(decoded->matched[0]);
        matched["02"] = edge_list(decoded->matched[1]);
        matched["12"] = edge_list(decoded->matched[2]);
        detail["matched"] = std::move(matched);
    } else if (decoder == "matching") {
        auto decoded = decode_code_matching(named, syndrome);
        if (!decoded) return fail(decoded.error());
        correction = std::move(decoded->correction);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> edges(decoded->edges.begin(), decoded->edges.end());
        detail["edges"] = edge_list(edges);
    } else if (decoder == "relay_bp") {
        RelayResult decoded = decode_code_relay_bp(code, syndrome, seed);
        correction = std::move(decoded.correction);
        detail["converged"] = decoded.converged;
        detail["legs"] = decoded.legs;
        detail["iterations"] = decoded.iterations;
        detail["messages"] = decoded.messages;
    } else if (decoder == "union_find") {
        auto decoded = decode_code_union_find(code, syndrome);
        if (!decoded) return fail(qec_message("union_find needs a matching graph"));
        correction = std::move(*decoded);
    } else {
        // By default the search goes up to the weight the nominal distance can correct: distance 5
        // gives 2. The test for 0 keeps the unsigned subtraction from wrapping.
        std::uint64_t w = named.nominal_distance == 0 ? 0 : (named.nominal_distance - 1) / 2;
        if (const Json* given = syndrome_request_member(request, "max_weight")) w = run::whole_number(*given).value_or(w);
        // The cap holds for a requested weight too, so a "max_weight" of 20 searches up to 8, and
        // 8 is what the detail reports.
        w = std::min<std::uint64_t>(w, 8);
        const auto found = lightest_error(code.checks, code.n, syndrome, w);
        if (!found) {
            return fail(qec_message("search: no error of weight at most " + std::to_string(w) +
                                    " has this syndrome; give a larger \"max_weight\" (up to 8)"));
        }
        correction.assign(code.n, 0);
        for (std::uint64_t q : *found) correction[q] = 1;
        detail["max_weight"] = w;
        detail["found"] = true;
    }
    // relay_bp can return a guess that did not converge, so the correction's own syndrome is
    // compared with the given one whichever decoder ran.
    const bool explains = syndrome_of(code.checks, correction) == syndrome;
    Json out = Json::object();
    out["decoder"] = decoder;
    out["code"] = named.name;
    out["syndrome"] = set_indices(syndrome);
    out["correction"] = set_indices(correction);
    out["weight"] = syndrome_weight_of(correction);
    out["explains"] = explains;
    out["detail"] = std::move(detail);
    if (error_member) {
        Bits residual(code.n, 0);
        // Error and correction cancel where they agree, which leaves the flips still on the code
        // after correcting.
        for (std::uint64_t q = 0; q < code.n; ++q) residual[q] = error[q] ^ correction[q];
        const std::vector<std::uint64_t> qubits = set_indices(residual);
        Json judged = Json::object();
        judged["qubits"] = qubits;
        // This case comes first because the row-space question separates harmless from logical
        // only once the residual violates no check. An unexplained syndrome is counted as a
        // logical error.
        if (!explains) {
            judged["logical"] = true;
            judged["reading"] = "the correction does not explain the syndrome";
        } else if (in_row_space(code.stab_echelon, qubits)) {
            judged["logical"] = false;
            judged["reading"] = "the residual is a product of stabilizers: the logical state is unharmed";
        } else {
            judged["logical"] = true;
            judged["reading"] = "the residual is a logical operator: the decoder made a logical error";
        }
        out["error"] = set_indices(error);
        out["residual"] = std::move(judged);
    }
    return out;
}

}  // namespace vop::qec
