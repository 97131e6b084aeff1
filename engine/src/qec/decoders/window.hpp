// Sliding-window decoding of one shot: the shot's events are fed in round by round; once a
// window's rounds have all arrived its outstanding events are matched on its own graph and only
// the edges that begin in its committed rounds are applied, each flipping its detectors, so an
// edge that leaves the committed rounds hands its event on to the next window. The windows that
// end at the last round are decoded after it.
#pragma once

#include <cstdint>
#include <vector>

#include "qec/decoders/decoder.hpp"

namespace vop::qec {

struct WindowRecord {
    std::uint64_t fired = 0;
    std::uint64_t applied = 0;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::uint64_t committed = 0;
};

struct WindowProgress {
    const WindowDecoder& decoder;
    std::vector<std::uint8_t> syndrome;
    std::vector<WindowRecord> records;
    std::size_t next_window = 0;
    std::uint64_t predicted = 0;
    std::uint64_t rounds_seen = 0;
};

// Decodes the window at next_window and moves on.
GraphResult<WindowRecord> commit_window(WindowProgress& progress);

struct WindowShot {
    std::uint64_t predicted = 0;
    std::vector<WindowRecord> windows;
};

// `fired`: distinct detectors below the detector count.
GraphResult<WindowShot> decode_windows(const WindowDecoder& decoder, const std::vector<std::uint32_t>& fired);

}  // namespace vop::qec
