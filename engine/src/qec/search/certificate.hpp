// The "code" operation: a code described (supports, layout, decoders, the families digest) and
// its distance certified by exhaustive search in both sectors up to a weight bound, written as
// a `vop.rodavar.distance/1` document. A certificate handed back is checked: each witness must
// be a logical of its stated weight, and the search run again must give the same document node
// for node. Every message of its own ends in " [J009]".
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/codes/named.hpp"
#include "receipt/digest.hpp"

namespace vop::qec {

// BLAKE3 of "vop:qec-families", version 1, n, and each family as a count and per support its
// length and indices (little-endian: 64-bit counts, 32-bit lengths and indices).
Digest32 families_digest(const Code& code);

// The qubit classes under the permutations (every qubit its own without any), each ascending,
// ordered by their smallest qubit.
std::vector<Support> orbits_of(std::uint64_t n, const std::vector<Permutation>& symmetries);

Result<Json> describe_and_certify(const Json& args);
// The same for a code already read; `args` supplies "certify", "bound" and "certificate".
Result<Json> describe_and_certify_code(const NamedCode& named, const Json& args);

// Equal as JSON values: members in any order, numbers equal only within one kind (non-negative
// whole, negative whole, fraction) and of equal value.
bool same_json(const Json& a, const Json& b);

}  // namespace vop::qec
