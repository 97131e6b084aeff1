/*
 * Decodes one shot over overlapping windows that share a single syndrome. decode_windows jumps
 * between the rounds that matter, toggles arriving events into the syndrome and calls
 * commit_window once a window's last round is in. commit_window matches what is still set, writes
 * the applied edges back to the syndrome and XORs their observables into the prediction. Windows
 * must be committed in ascending order, because each reads what the one before left set.
 */
#include "qec/decoders/window.hpp"

#include <algorithm>

#include "qec/match/decode.hpp"

namespace vop::qec {

GraphResult<WindowRecord> commit_window(WindowProgress& progress) {
    const DecodingWindow& w = progress.decoder.windows[progress.next_window];
    const std::vector<std::uint32_t>& rounds = progress.decoder.rounds;
    std::vector<std::uint32_t> outstanding;
    // The matching works on positions in w.detectors, not on global detector numbers; the position
    // one past the last stands for the boundary.
    for (std::uint32_t i = 0; i < w.detectors.size(); ++i) {
        if (progress.syndrome[w.detectors[i]]) outstanding.push_back(i);
    }
    WindowRecord record{outstanding.size(), 0, w.first, w.end, w.committed};
    auto correction = decode_matching(w.graph, outstanding);
    if (!correction) return std::move(correction).take_error();
    const auto boundary = static_cast<std::uint32_t>(w.detectors.size());
    const std::uint64_t limit = w.first + w.committed;
    for (const auto& [a, b] : correction->edges) {
        const std::uint32_t da = w.detectors[a];
        std::uint64_t round = rounds[da];
        // The earlier end decides. With first 0 and committed 2 the limit is 2: an edge from round
        // 1 to round 2 is applied and toggles its round 2 detector for the next window, while one
        // from round 2 to round 3 is left undecided.
        if (b != boundary) round = std::min<std::uint64_t>(round, rounds[w.detectors[b]]);
        if (round >= limit) continue;
        progress.syndrome[da] ^= 1;
        if (b != boundary) progress.syndrome[w.detectors[b]] ^= 1;
        // The first entry for b supplies the observables; stopping there keeps a second entry for
        // the same pair from being XORed in too.
        for (const GraphEdge& e : w.graph.adjacency[a]) {
            if (e.neighbour != b) continue;
            progress.predicted ^= e.observables;
            break;
        }
        ++record.applied;
    }
    progress.records.push_back(record);
    ++progress.next_window;
    return record;
}

GraphResult<WindowShot> decode_windows(const WindowDecoder& decoder, const std::vector<std::uint32_t>& fired) {
    WindowProgress progress{decoder, std::vector<std::uint8_t>(decoder.detector_count, 0), {}, 0, 0, 0};
    // The rounds that hold events, in order, each with its events in the given order. Rounds
    // without events matter only where a window ends, so the walk jumps between the two.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> events;
    events.reserve(fired.size());
    for (std::uint32_t d : fired) events.emplace_back(decoder.rounds[d], d);
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t window_total = decoder.windows.size();
    std::size_t next_event = 0;
    while (true) {
        // With 10 rounds, events in rounds 0 and 7 and a window ending at 5, the walk visits round
        // 0, then round 4, where that window is committed.
        std::uint64_t round = decoder.round_count;
        if (next_event < events.size()) round = events[next_event].first;
        if (progress.next_window < window_total) {
            const std::uint64_t end = decoder.windows[progress.next_window].end;
            if (end < decoder.round_count) round = std::min(round, end - 1);
        }
        if (round >= decoder.round_count) break;
        while (next_event < events.size() && events[next_event].first == round) {
            progress.syndrome[events[next_event].second] ^= 1;
            ++next_event;
        }
        progress.rounds_seen = round + 1;
        if (progress.next_window < window_total) {
            const std::uint64_t end = decoder.windows[progress.next_window].end;
            if (progress.rounds_seen >= end && end < decoder.round_count) {
                auto committed = commit_window(progress);
                if (!committed) return std::move(committed).take_error();
            }
        }
    }
    while (progress.next_window < window_total) {
        auto committed = commit_window(progress);
        if (!committed) return std::move(committed).take_error();
    }
    return WindowShot{progress.predicted, std::move(progress.records)};
}

}  // namespace vop::qec
