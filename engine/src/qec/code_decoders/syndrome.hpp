// Decoding one syndrome of a code's checks (the Z-type checks, which see X errors): read from a
// request or computed from a stated X error, decoded by one of "matching", "union_find",
// "color", "relay_bp" or "search", and judged: whether the correction explains the syndrome and,
// when the error is known, whether the residual is a product of stabilisers or a logical error.
// Every message ends in " [J009]".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/codes/named.hpp"
#include "qec/match/decode.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::qec {

// The decoders that take the code, in the order they are offered.
std::vector<std::string> code_decoders(const NamedCode& named);

// The elements of a JSON array of whole numbers below `bound`, repeats kept.
Result<std::vector<std::uint64_t>> index_list(const Json& value, const std::string& name, std::uint64_t bound);
std::vector<std::uint64_t> set_indices(const Bits& bits);

// The code's checks as a detector error model: each qubit in one or two checks is a mechanism of
// probability 0.01 flipping those checks (or a check and the boundary) and the Z-type logical
// operators that list it. `qubits_of` keeps, per edge key, the qubits recorded under it.
struct CodeModel {
    detector::DetectorErrorModel model;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint64_t>> qubits_of;
};
CodeModel code_error_model(const Code& code);

struct CodeMatching {
    Bits correction;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};
Result<CodeMatching> decode_code_matching(const NamedCode& named, const Bits& syndrome);

Result<Json> decode_code_syndrome(const Json& request, const NamedCode& named);

}  // namespace vop::qec
