#include "qec/operations/bounds.hpp"

#include <algorithm>
#include <cmath>

#include "core/saturating.hpp"
#include "qec/codes/named.hpp"
#include "qec/decoders/decoder.hpp"

namespace vop::qec {

namespace {

using detector::ErrorMechanism;
using detector::MechanismPart;

// A heap block's bookkeeping beside its bytes.
constexpr std::uint64_t block_overhead = 16;

std::uint64_t list_bytes(std::uint64_t count, std::uint64_t each) {
    return count == 0 ? 0 : sat_add(sat_mul(count, each), block_overhead);
}

}  // namespace

std::uint64_t model_bytes(const detector::DetectorErrorModel& model) {
    std::uint64_t total = list_bytes(model.mechanisms.size(), sizeof(ErrorMechanism));
    for (const ErrorMechanism& m : model.mechanisms) {
        total = sat_add(total, list_bytes(m.detectors.size(), 4));
        total = sat_add(total, list_bytes(m.parts.size(), sizeof(MechanismPart)));
        for (const MechanismPart& part : m.parts) total = sat_add(total, list_bytes(part.detectors.size(), 4));
        if (m.tag) total = sat_add(total, list_bytes(m.tag->size(), 1));
    }
    for (const auto& coords : model.detector_coords) {
        total = sat_add(total, sizeof(std::vector<double>) + list_bytes(coords.size(), 8));
    }
    return total;
}

std::uint64_t decoder_bytes(const std::string& decoder, const detector::DetectorErrorModel& model) {
    const std::uint64_t D = model.detectors;
    std::uint64_t edges = 0;   // graph edges, or Tanner edges of the check matrix
    std::uint64_t columns = 0;
    for (const ErrorMechanism& m : model.mechanisms) {
        edges = sat_add(edges, std::max<std::uint64_t>(m.detectors.size(), m.parts.size()));
        columns += 1;
    }
    // Every node's adjacency and paths, and a map entry per edge for the decoders that key by edge.
    const std::uint64_t node = sizeof(std::vector<GraphEdge>) + sizeof(PathRecord) + 4 + block_overhead;
    std::uint64_t tables = sat_add(sat_mul(D + 1, node), sat_mul(edges, 2 * sizeof(GraphEdge) + 96));
    std::uint64_t shot = sat_mul(D + 1, sizeof(PathRecord) + 8);
    if (decoder == "bp_osd") {
        // Messages per Tanner edge, and the dense rows of the elimination each shot makes.
        tables = sat_add(sat_mul(edges, 2 * 8 + 2 * 8), sat_mul(columns, 4 * 8));
        shot = sat_add(sat_mul(edges, 2 * 8), sat_mul(D, sat_mul((columns + 63) / 64, 8)));
    } else if (decoder == "window") {
        tables = sat_mul(tables, 2);
    }
    return sat_add(tables, shot);
}

std::uint64_t decode_work(const std::string& decoder, const detector::DetectorErrorModel& model, std::uint64_t shots) {
    const std::uint64_t D = model.detectors;
    const std::uint64_t N = model.mechanisms.size();
    std::uint64_t edges = 0;
    double fired = 0.0;  // expected detector flips a shot, at least the detectors that fire
    for (const ErrorMechanism& m : model.mechanisms) {
        edges = sat_add(edges, std::max<std::uint64_t>(m.detectors.size(), m.parts.size()));
        if (m.probability > 0.0) fired += m.probability * static_cast<double>(m.detectors.size());
    }
    const std::uint64_t F = fired >= static_cast<double>(D) ? D : static_cast<std::uint64_t>(std::ceil(fired));
    const std::uint64_t graph = sat_add(edges, D + 1);
    std::uint64_t log_d = 1;
    while ((std::uint64_t{1} << log_d) < D + 2 && log_d < 63) ++log_d;
    std::uint64_t build = sat_mul(graph, log_d);
    std::uint64_t shot = 0;
    if (decoder == "bp_osd") {
        // Belief propagation to its iteration limit, then the elimination of ordered statistics
        // (rows times pivots times words a row) and its sweep; the build finds the rank the same way.
        const std::uint64_t rank = std::min(D, N);
        const std::uint64_t elimination = sat_mul(sat_mul(D, rank), N / 64 + 1);
        shot = sat_add(sat_mul(edges, 2 * 200), sat_add(elimination, sat_mul(D, N + 21)));
        build = sat_add(build, elimination);
    } else if (decoder == "union_find") {
        // Its own steps are at most about four an edge or node of the graph, each weighed as
        // the other decoders' steps are.
        shot = sat_mul(sat_mul(graph, 4), union_find_step_cost);
    } else if (decoder == "matching" || decoder == "correlated" || decoder == "window") {
        // A shortest-path search from every fired detector, then the matching of the fired ones.
        shot = sat_add(sat_mul(sat_mul(F, graph), log_d), sat_mul(sat_mul(F, F), F));
        if (decoder != "matching") shot = sat_mul(shot, 2);
    } else {
        return 0;
    }
    // Every shot reads its detectors out of the sample.
    shot = sat_add(shot, D / 64 + 1);
    // The sampler's frames: a word per 64 shots for every mechanism's detectors.
    const std::uint64_t sampling = sat_mul((shots + 63) / 64, sat_add(edges, N));
    return sat_add(build, sat_add(sat_mul(shots, shot), sampling));
}

Status check_job_bytes(const std::string& what, std::uint64_t bytes, std::uint64_t job_bytes,
                       const std::string& change) {
    if (bytes <= job_bytes) return {};
    return fail(qec_message(what + ": about " + std::to_string(bytes) + " bytes, and a job here takes at most " +
                            std::to_string(job_bytes) + "; " + change));
}

}  // namespace vop::qec
