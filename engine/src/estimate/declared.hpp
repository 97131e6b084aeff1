// Counts a document declares (a logical-counts document, or the totals of a routine document)
// turned into the logical counts the estimate takes. A document gives no angles, so every
// rotation costs the most T gates any of eight reference angles needs at the rotation
// precision; it gives no depth, so the rotation layers are the ones it declares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "estimate/count/outcome.hpp"

namespace vop::estimate {

struct DeclaredCounts {
    std::vector<std::string> not_read;  // names the document's reader did not use
    std::uint64_t qubits = 0;
    std::uint64_t measurements = 0;
    std::uint64_t t_gates = 0;
    std::uint64_t toffolis = 0;  // CCZ and CCiX together
    std::uint64_t rotations = 0;
    std::uint64_t rotation_depth = 0;
    bool rotation_depth_left_out = false;  // then rotation_depth is the rotation count
};

// (2k + 1) pi / 17 for k = 0 ... 7.
inline constexpr std::array<double, 8> reference_angles = {
    0.18479956785822313, 0.5543987035746694, 0.9239978392911157, 1.2935969750075618,
    1.663196110724008,   2.032795246440454,  2.402394382156901,  2.7719935178733466};

// The counts of the document (its digest is BLAKE3 of its canonical JSON) under the budget, or
// the budget (QE04), synthesis (QE04), overflow (QE07) and check_counts refusals.
Result<CountOutcome> count_declared(const Json& document, std::string_view origin, const DeclaredCounts& declared,
                                    double budget);

}  // namespace vop::estimate
