// BP-OSD decoding of one shot, for any detector error model: min-sum belief propagation on the
// Tanner graph of the check matrix (rows detectors, columns mechanisms) until the hard decision
// reproduces the syndrome; otherwise ordered-statistics decoding: Gaussian elimination over
// GF(2) on the columns sorted by belief, then a sweep of single and paired flips of the columns
// left out of the basis. It always answers.
#pragma once

#include <cstdint>
#include <vector>

#include "qec/decoders/decoder.hpp"

namespace vop::qec {

struct BpOsdShot {
    std::uint64_t predicted = 0;
    bool converged = false;
    std::uint32_t iterations = 0;
    // Per column, whether the solution has its mechanism occur.
    std::vector<std::uint8_t> chosen;
};

// `fired`: distinct detectors below the row count.
BpOsdShot decode_bp_osd(const BpOsdDecoder& decoder, const std::vector<std::uint32_t>& fired);

}  // namespace vop::qec
