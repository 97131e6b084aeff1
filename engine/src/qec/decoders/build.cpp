/*
 * Turns a detector error model into the prepared tables of one decoder, which build_decoder picks
 * by name. Matching, correlated and union_find start from graph_for, so a model that yields no
 * matching graph is refused with the same wording under each name. bp_osd works from the
 * mechanisms directly and has no failure path, while window checks the detectors' rounds before
 * handing over to build_window_decoder. Edges are keyed lower node first, with the boundary
 * numbered as the detector count; the maps filled here are later searched by such keys, so a
 * change of order in one place would make lookups miss.
 */
#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "core/portable_math.hpp"
#include "qec/codes/gf2.hpp"
#include "qec/codes/named.hpp"
#include "qec/decoders/decoder.hpp"
#include "catalog/run_method.hpp"

namespace vop::qec {

namespace {

using detector::DetectorErrorModel;
using detector::ErrorMechanism;

Result<MatchingGraph> graph_for(const std::string& name, const DetectorErrorModel& model) {
    auto graph = build_matching_graph(model);
    if (!graph) {
        return fail(qec_message(name + ": the model is not graphlike (" + graph.error().debug_text() +
                                "): a mechanism touches more than two detectors in a part; use bp_osd, or a decomposed "
                                "model"));
    }
    return std::move(*graph);
}

Result<Decoder> correlated(const DetectorErrorModel& model) {
    auto graph = graph_for("correlated", model);
    if (!graph) return fail(graph.error());
    CorrelatedDecoder out;
    out.graph = std::move(*graph);
    for (const ErrorMechanism& m : model.mechanisms) {
        const double p = m.probability;
        // A mechanism that never happens gives no edge (as in the graph) and no credit.
        if (p == 0.0) continue;
        // The graph was built first, so a part of more than two detectors has already been refused
        // and part_edges drops nothing of that kind here.
        std::vector<Edge> edges = part_edges(m, model.detectors);
        if (edges.empty()) continue;
        for (const Edge& e : edges) {
            // Folds p into the chance that an odd number of independent mechanisms flip this edge.
            // Starting from 0, the first mechanism gives p itself; 0.1 followed by 0.2 gives 0.1 +
            // 0.2 - 0.04 = 0.26.
            const auto [at, fresh] = out.edge_probability.try_emplace(e, 0.0);
            const double q = at->second;
            at->second = q + p - 2 * q * p;
        }
        // A repeated edge would be listed as its own partner, and correction_cost would add its
        // weight twice to the gain while the base price counts it once. Such a mechanism therefore
        // gets neither partners nor credit.
        bool repeated = false;
        for (std::size_t i = 0; i < edges.size() && !repeated; ++i) {
            for (std::size_t j = i + 1; j < edges.size(); ++j) repeated = repeated || edges[i] == edges[j];
        }
        if (edges.size() == 1 || repeated) continue;
        // The position this mechanism is about to take in the list, read before it is appended.
        // edge_mechanisms refers to mechanisms by it, so the list must not be reordered
        // afterwards.
        const std::uint64_t index = out.mechanisms.size();
        for (std::size_t i = 0; i < edges.size(); ++i) {
            EdgePartner partner{p, {}};
            for (std::size_t j = 0; j < edges.size(); ++j) {
                if (j != i) partner.others.push_back(edges[j]);
            }
            out.edge_partners[edges[i]].push_back(std::move(partner));
            out.edge_mechanisms[edges[i]].push_back(index);
        }
        // Last, because the move empties `edges`, which the loops above still read.
        out.mechanisms.push_back(CorrelatedMechanism{edge_weight(p), std::move(edges)});
    }
    return Decoder(std::move(out));
}

Result<Decoder> union_find(const DetectorErrorModel& model) {
    auto graph = graph_for("union_find", model);
    if (!graph) return fail(graph.error());
    // Node v's neighbours lie from offsets[v] up to, but not including, offsets[v + 1], so offsets
    // has one entry more than there are nodes. The extra node is the boundary.
    UnionFindGraph out;
    out.node_count = static_cast<std::uint64_t>(model.detectors) + 1;
    out.offsets.push_back(0);
    std::map<Edge, std::uint32_t> index_of;
    for (std::uint64_t v = 0; v < out.node_count; ++v) {
        for (const GraphEdge& e : graph->adjacency[v]) {
            const auto u = e.neighbour;
            const Edge key{std::min<std::uint32_t>(u, static_cast<std::uint32_t>(v)),
                           std::max<std::uint32_t>(u, static_cast<std::uint32_t>(v))};
            // The key is the same from either end, so an edge is numbered where it is first met
            // and that number is reused at the other end: (1, 4) is numbered at node 1 and found
            // again at node 4.
            const auto [at, fresh] = index_of.try_emplace(key, static_cast<std::uint32_t>(out.edges.size()));
            if (fresh) {
                out.edges.push_back(key);
                // Growth is counted in whole units from either end. Doubling lets two ends growing
                // together meet exactly: weight 3 becomes 6 and fills in 3 steps. A negative
                // weight becomes 0, since the length is unsigned and would wrap.
                out.lengths.push_back(2 * static_cast<std::uint64_t>(std::max<std::int64_t>(e.weight, 0)));
                out.edge_observables.push_back(e.observables);
            }
            out.neighbours.push_back(u);
            out.incident_edges.push_back(at->second);
        }
        out.offsets.push_back(out.neighbours.size());
    }
    return Decoder(std::move(out));
}

Decoder bp_osd(const DetectorErrorModel& model) {
    BpOsdDecoder out;
    out.row_count = model.detectors;
    std::vector<const ErrorMechanism*> columns;
    for (const ErrorMechanism& m : model.mechanisms) {
        // Probability 0 would divide by zero in the logarithms below, and a mechanism without
        // detectors leaves no trace in the syndrome. Column numbers count the kept mechanisms
        // only, so they are not positions in the model.
        if (m.probability > 0.0 && !m.detectors.empty()) columns.push_back(&m);
    }
    const std::uint64_t N = columns.size();
    out.column_count = N;
    std::vector<std::vector<std::uint64_t>> rows(model.detectors);
    for (std::uint64_t j = 0; j < N; ++j) {
        for (std::uint32_t d : columns[j]->detectors) rows[d].push_back(j);
    }
    out.row_offsets.push_back(0);
    for (const auto& row : rows) {
        out.row_columns.insert(out.row_columns.end(), row.begin(), row.end());
        out.row_offsets.push_back(out.row_columns.size());
    }
    std::vector<std::vector<std::uint64_t>> column_lists(N);
    // Columns store positions in row_columns rather than row numbers, so both forms share one
    // numbering of the Tanner edges. With rows {0, 1} and {1}, row_columns is 0, 1, 1 and column 1
    // lists positions 1 and 2.
    for (std::uint64_t k = 0; k < out.row_columns.size(); ++k) column_lists[out.row_columns[k]].push_back(k);
    out.column_offsets.push_back(0);
    for (const auto& list : column_lists) {
        out.column_edges.insert(out.column_edges.end(), list.begin(), list.end());
        out.column_offsets.push_back(out.column_edges.size());
    }
    for (const ErrorMechanism* m : columns) {
        const double p = m->probability;
        // For p = 0.1 the logarithms are taken of 9 and 10. The first changes sign at p = 0.5; the
        // second stays non-negative for any probability.
        out.prior_llr.push_back(portable_log((1.0 - p) / p));
        out.column_cost.push_back(portable_log(1.0 / p));
        out.column_observables.push_back(m->observables);
    }
    // Each row is packed 64 columns to a word, so column 70 is bit 6 of word 1, and reduced
    // against the rows kept so far. The number kept at the end is the rank.
    Echelon basis;
    basis.words = words_for(N);
    for (const auto& row : rows) {
        BitRow bits(basis.words, 0);
        for (std::uint64_t j : row) bits[j / 64] ^= std::uint64_t{1} << (j % 64);
        gf2_reduce(basis, bits);
    }
    out.rank = basis.rows.size();
    return Decoder(std::move(out));
}

Result<Decoder> window(const DetectorErrorModel& model, const Json& args) {
    // Each default stands on its own: a request that gives only "commit" keeps the buffer of 3.
    std::uint32_t commit = 2, buffer = 3;
    if (args.is_object()) {
        const auto it = args.find("window");
        if (it != args.end() && it->is_object()) {
            if (const auto c = run::integer_option(*it, "commit")) commit = static_cast<std::uint32_t>(*c);
            if (const auto b = run::integer_option(*it, "buffer")) buffer = static_cast<std::uint32_t>(*b);
        }
    }
    const auto refuse = [](const std::string& sentence) { return fail(qec_message("window: " + sentence)); };
    const std::uint64_t D = model.detectors;
    if (model.detector_coords.size() != D) return refuse("every detector needs coordinates whose last is its round");
    std::vector<std::uint32_t> rounds(D, 0);
    for (std::uint64_t i = 0; i < D; ++i) {
        const std::vector<double>& coords = model.detector_coords[i];
        if (coords.empty()) return refuse("detector " + std::to_string(i) + " has no coordinates");
        const double x = coords.back();
        // Written as a negation so that NaN, which fails every comparison, is refused too. The
        // upper bound keeps the cast to 32 bits in range, and the floor test turns away values
        // such as 1.5.
        if (!(x >= 0.0 && x <= 4294967295.0 && std::floor(x) == x)) {
            return refuse("detector " + std::to_string(i) + "'s last coordinate " + double_plain_text(x) +
                          " is not a round");
        }
        rounds[i] = static_cast<std::uint32_t>(x);
    }
    auto built = build_window_decoder(model, std::move(rounds), commit, buffer);
    if (!built) return fail(built.error());
    return Decoder(std::move(*built));
}

}  // namespace

// Parts with no detector, or with more than two, give no edge, so the result can be shorter than
// the part list or empty. The boundary's number exceeds every detector's, so a single detector's
// pair is already in order; a part {7, 3} has to be turned into (3, 7).
std::vector<Edge> part_edges(const ErrorMechanism& mechanism, std::uint32_t detector_count) {
    std::vector<Edge> edges;
    for (const detector::MechanismPart& part : mechanism.parts) {
        if (part.detectors.size() == 1) {
            edges.emplace_back(part.detectors[0], detector_count);
        } else if (part.detectors.size() == 2) {
            edges.emplace_back(std::min(part.detectors[0], part.detectors[1]),
                               std::max(part.detectors[0], part.detectors[1]));
        }
    }
    return edges;
}

Result<Decoder> build_decoder(const std::string& name, const DetectorErrorModel& model, const Json& args) {
    // The matching decoder is the graph itself, with no further tables.
    if (name == "matching") {
        auto graph = graph_for(name, model);
        if (!graph) return fail(graph.error());
        return Decoder(std::move(*graph));
    }
    if (name == "correlated") return correlated(model);
    if (name == "union_find") return union_find(model);
    if (name == "bp_osd") return bp_osd(model);
    if (name == "window") return window(model, args);
    return fail(qec_message("decoder " + name +
                            ": at circuit level the decoders are matching, correlated, union_find, bp_osd and window"));
}

}  // namespace vop::qec
