/*
 * Sends a shot to whichever decoder the variant holds and brings the differing results to one
 * form: a mask of predicted observables, or a failure message. decode_events and predict_events
 * both run the local decode function, the first with a JSON object to fill and the second with
 * null, so their predictions come from the same path. Fired indices are checked once, before the
 * dispatch.
 */
#include "qec/decoders/events.hpp"

#include "qec/codes/named.hpp"
#include "qec/decoders/bp_osd.hpp"
#include "qec/decoders/correlated.hpp"
#include "qec/decoders/window.hpp"
#include "qec/match/decode.hpp"

namespace vop::qec {

namespace {

std::string unmatched(const GraphError& error) {
    return qec_message("the detectors cannot be matched (" + error.debug_text() + ")");
}

std::uint64_t detector_count(const Decoder& decoder) {
    struct Count {
        std::uint64_t operator()(const MatchingGraph& g) const { return g.detector_count; }
        std::uint64_t operator()(const CorrelatedDecoder& c) const { return c.graph.detector_count; }
        // The node count includes the boundary, which is not a detector.
        std::uint64_t operator()(const UnionFindGraph& u) const { return u.node_count - 1; }
        std::uint64_t operator()(const BpOsdDecoder& b) const { return b.row_count; }
        std::uint64_t operator()(const WindowDecoder& w) const { return w.detector_count; }
    };
    return std::visit(Count{}, decoder);
}

Json record_json(const WindowRecord& r) {
    Json out = Json::object();
    out["first"] = r.first;
    out["end"] = r.end;
    out["committed"] = r.committed;
    out["fired"] = r.fired;
    out["applied"] = r.applied;
    return out;
}

// Decodes with the detail when `detail` is given.
Result<std::uint64_t> decode(const Decoder& decoder, const std::vector<std::uint32_t>& fired,
                             UnionFindWorkspace& workspace, Json* detail) {
    const std::uint64_t D = detector_count(decoder);
    // The decoders use these numbers as indices; in union-find, for instance, nothing checks them
    // again, and D itself would be taken for the boundary.
    for (std::uint32_t d : fired) {
        if (d >= D) return fail(qec_message("detector " + std::to_string(d) + " is not below " + std::to_string(D)));
    }
    // The case numbers are positions in the Decoder variant, so reordering its alternatives means
    // changing this switch as well. The default branch is the window decoder, at index 4.
    switch (decoder.index()) {
        case 0: {
            auto c = decode_matching(std::get<0>(decoder), fired);
            if (!c) return fail(unmatched(c.error()));
            return c->observables;
        }
        case 1: {
            auto c = decode_correlated(std::get<1>(decoder), fired);
            if (!c) return fail(unmatched(c.error()));
            // The cost is a pair of nulls when no second matching ran, so the member is present
            // either way.
            if (detail) {
                Json first = Json::array();
                for (std::uint32_t k : mask_bits(c->first_pass)) first.push_back(k);
                (*detail)["first_pass"] = std::move(first);
                (*detail)["reweighted"] = c->reweighted;
                (*detail)["second_taken"] = c->second_taken;
                (*detail)["cost"] = c->cost ? Json::array({c->cost->first, c->cost->second}) : Json::array({nullptr, nullptr});
            }
            return c->predicted;
        }
        case 2: {
            // The workspace is overwritten during the call, so two threads decoding at once need
            // one each.
            auto m = decode_union_find(std::get<2>(decoder), fired, workspace);
            if (!m) return fail(unmatched(m.error()));
            return *m;
        }
        case 3: {
            // Belief propagation with its fallback returns a shot rather than a result that can
            // fail, so there is no error to pass on.
            const BpOsdShot shot = decode_bp_osd(std::get<3>(decoder), fired);
            if (detail) {
                (*detail)["converged"] = shot.converged;
                (*detail)["iterations"] = shot.iterations;
            }
            return shot.predicted;
        }
        default: {
            auto w = decode_windows(std::get<4>(decoder), fired);
            if (!w) return fail(unmatched(w.error()));
            if (detail) {
                Json windows = Json::array();
                for (const WindowRecord& r : w->windows) windows.push_back(record_json(r));
                (*detail)["windows"] = std::move(windows);
            }
            return w->predicted;
        }
    }
}

}  // namespace

// Bit k stands for observable k: a mask of 10 gives 1 and 3, and a mask of 0 gives an empty list.
std::vector<std::uint32_t> mask_bits(std::uint64_t mask) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = 0; k < 64; ++k) {
        if ((mask >> k) & 1) out.push_back(k);
    }
    return out;
}

Result<DecodedShot> decode_events(const Decoder& decoder, const std::vector<std::uint32_t>& fired,
                                  UnionFindWorkspace& workspace) {
    DecodedShot shot;
    // The detail starts as an empty object and keeps that form for the decoders that write nothing
    // to it.
    auto predicted = decode(decoder, fired, workspace, &shot.detail);
    if (!predicted) return fail(predicted.error());
    shot.predicted = *predicted;
    return shot;
}

// The null pointer skips building the JSON, which leaves only the decoding itself to pay for in a
// counting loop.
Result<std::uint64_t> predict_events(const Decoder& decoder, const std::vector<std::uint32_t>& fired,
                                     UnionFindWorkspace& workspace) {
    return decode(decoder, fired, workspace, nullptr);
}

}  // namespace vop::qec
