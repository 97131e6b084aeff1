// The seal of a kept entry: a receipt over the request that judged it (the specification's
// digest, the text, who proposed it, its parent) and what judging found (cost, axes, strength,
// the sizes). Reading an archive back checks each entry against its own seal, so an entry
// edited after judging (a cheaper cost, another text) is named and refused, and so is one sealed
// by another key than the user's: a seal vouches for an entry only when the user made it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "discover/archive.hpp"
#include "discover/evaluate.hpp"
#include "receipt/receipt.hpp"

namespace vop::discover {

// {"request", "result", "receipt"} for an entry kept with this evaluation.
Json seal_entry(const SigningKey& key, const std::string& spec_digest, const Entry& entry,
                const Evaluation& evaluation);

// Nothing when the entry's seal verifies and holds the entry's own `source`, `proposer`,
// `parent`, `cost`, `axes` and `strength` for this specification; otherwise the sentence
// naming the entry and what differs. An entry without a seal passes only when `required` is
// false. With `owner`, a seal by any other public key is refused, naming its signer.
std::optional<std::string> entry_seal_problem(const std::string& spec_digest, const Entry& entry, bool required,
                                              const std::array<std::uint8_t, 32>* owner = nullptr);

}  // namespace vop::discover
