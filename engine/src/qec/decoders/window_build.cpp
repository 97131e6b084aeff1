/*
 * Cuts a detector error model into overlapping windows, each with its own matching graph over
 * locally numbered detectors. build_window_decoder first refuses parameters that could not work,
 * then indexes detectors and mechanisms by round, and from these indexes builds one reduced model
 * per window. A mechanism belongs to a window when its earliest round lies there, and its
 * detectors past the window's end are cut off. The next window starts where the committed rounds
 * stop, so neighbours share the buffer rounds.
 */
#include <algorithm>

#include "qec/codes/named.hpp"
#include "qec/decoders/decoder.hpp"

namespace vop::qec {

namespace {

using detector::DetectorErrorModel;
using detector::ErrorMechanism;
using detector::MechanismPart;

// How many windows the partition makes: the last one commits every round left.
std::uint64_t window_count(std::uint64_t round_count, std::uint64_t commit, std::uint64_t width) {
    // One window plus the rounds beyond its width divided by commit, rounded up: 10 rounds with
    // commit 3 and width 5 give 1 + (5 + 2) / 3 = 3 windows, starting at rounds 0, 3 and 6. The
    // division needs commit above zero.
    if (round_count == 0) return 0;
    if (width >= round_count) return 1;
    return 1 + (round_count - width + commit - 1) / commit;
}

}  // namespace

// Distance between the earliest and latest round of the detectors, so rounds 2, 4 and 3 give 2.
// The list must not be empty.
std::uint32_t mechanism_span(const std::vector<std::uint32_t>& rounds, const std::vector<std::uint32_t>& detectors) {
    std::uint32_t low = rounds[detectors.front()], high = low;
    for (std::uint32_t d : detectors) {
        low = std::min(low, rounds[d]);
        high = std::max(high, rounds[d]);
    }
    return high - low;
}

// Renumbers the detectors that lie before end and drops the later ones. Each kept detector must
// have its entry in local set, which holds when none lies before the window's first round.
std::vector<std::uint32_t> window_local_detectors(const std::vector<std::uint32_t>& detectors,
                                                  const std::vector<std::uint32_t>& rounds, std::uint64_t end,
                                                  const std::vector<std::uint32_t>& local) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t d : detectors) {
        if (rounds[d] < end) out.push_back(local[d]);
    }
    return out;
}

Result<WindowDecoder> build_window_decoder(const DetectorErrorModel& model, std::vector<std::uint32_t> rounds,
                                           std::uint32_t commit, std::uint32_t buffer) {
    const auto refuse = [](const std::string& sentence) { return fail(qec_message("window: " + sentence)); };
    if (commit == 0) return refuse("a window must commit at least one round");
    std::uint32_t span = 0;
    for (const ErrorMechanism& m : model.mechanisms) {
        if (!m.detectors.empty()) span = std::max(span, mechanism_span(rounds, m.detectors));
    }
    // A mechanism that starts in a committed round must fit whole into the window: with commit 3
    // and buffer 2 it starts at round 2 at the latest, and a span of 2 takes it to round 4, the
    // last one of the window. A smaller buffer would commit edges whose far detectors were cut
    // off.
    if (buffer < span) {
        return refuse("a mechanism spans " + std::to_string(span) + " rounds; the buffer must be at least that (" +
                      std::to_string(buffer) + " given)");
    }
    WindowDecoder out;
    out.detector_count = model.detectors;
    std::uint64_t round_count = 0;
    for (std::uint32_t r : rounds) round_count = std::max<std::uint64_t>(round_count, std::uint64_t{r} + 1);
    out.round_count = round_count;
    const std::uint64_t width = std::uint64_t{commit} + buffer;
    // Rounds far apart would make a window (and a graph) per few rounds, detectors or not.
    if (window_count(round_count, commit, width) > model.detectors) {
        return refuse("the rounds run to " + std::to_string(round_count - 1) +
                      ", which would make more windows than there are detectors (" + std::to_string(model.detectors) +
                      "); give each detector its round, counted 0, 1, 2, …, as its last coordinate");
    }
    // Detectors and mechanisms by round (a mechanism by its smallest), each list ascending.
    std::map<std::uint64_t, std::vector<std::uint32_t>> detectors_at;
    for (std::uint32_t d = 0; d < model.detectors; ++d) detectors_at[rounds[d]].push_back(d);
    std::map<std::uint64_t, std::vector<std::uint64_t>> mechanisms_at;
    for (std::uint64_t i = 0; i < model.mechanisms.size(); ++i) {
        const ErrorMechanism& m = model.mechanisms[i];
        // Without detectors a mechanism has no round to be filed under and can fire no event.
        if (m.detectors.empty()) continue;
        std::uint32_t low = rounds[m.detectors.front()];
        for (std::uint32_t d : m.detectors) low = std::min(low, rounds[d]);
        mechanisms_at[low].push_back(i);
    }
    std::vector<std::uint32_t> local(model.detectors, no_node);
    for (std::uint64_t s = 0; s < round_count;) {
        DecodingWindow w;
        w.first = s;
        w.end = std::min(round_count, s + width);
        // The last window has no successor to hand events to, so it commits all its rounds.
        w.committed = s + width < round_count ? commit : w.end - s;
        std::vector<std::uint64_t> members;
        for (auto it = detectors_at.lower_bound(s); it != detectors_at.end() && it->first < w.end; ++it) {
            w.detectors.insert(w.detectors.end(), it->second.begin(), it->second.end());
        }
        for (auto it = mechanisms_at.lower_bound(s); it != mechanisms_at.end() && it->first < w.end; ++it) {
            members.insert(members.end(), it->second.begin(), it->second.end());
        }
        // The lists were gathered round by round; sorting restores the model's order, so local
        // numbers rise with the global ones.
        std::sort(w.detectors.begin(), w.detectors.end());
        std::sort(members.begin(), members.end());
        for (std::uint32_t i = 0; i < w.detectors.size(); ++i) local[w.detectors[i]] = i;
        DetectorErrorModel sub;
        sub.detectors = static_cast<std::uint32_t>(w.detectors.size());
        sub.observables = model.observables;
        sub.mechanisms.reserve(members.size());
        for (std::uint64_t i : members) {
            const ErrorMechanism& m = model.mechanisms[i];
            ErrorMechanism cut;
            cut.detectors = window_local_detectors(m.detectors, rounds, w.end, local);
            for (const MechanismPart& part : m.parts) {
                MechanismPart kept{window_local_detectors(part.detectors, rounds, w.end, local), part.observables};
                // A part that lost its detectors still counts if it flips an observable; one with
                // neither is dropped.
                if (!kept.detectors.empty() || kept.observables != 0) cut.parts.push_back(std::move(kept));
            }
            cut.tag = m.tag;
            cut.probability = m.probability;
            cut.observables = m.observables;
            sub.mechanisms.push_back(std::move(cut));
        }
        // The map is shared by all windows, so only the entries just set are cleared before the
        // next one.
        for (std::uint32_t d : w.detectors) local[d] = no_node;
        auto graph = build_matching_graph(sub);
        if (!graph) return refuse("the window at round " + std::to_string(s) + ": " + graph.error().debug_text());
        w.graph = std::move(*graph);
        s += w.committed;
        out.windows.push_back(std::move(w));
    }
    out.rounds = std::move(rounds);
    return out;
}

}  // namespace vop::qec
