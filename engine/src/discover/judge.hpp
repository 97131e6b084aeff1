// The one way a program enters an archive: a text judged before is a duplicate; a new one is
// evaluated, and kept when it passes and takes an empty cell or undercuts its cell's holder;
// a kept entry is sealed with the user's key. Starting a discovery judges the specification's
// own reference into a new archive, which must keep it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "discover/archive.hpp"
#include "discover/evaluate.hpp"
#include "receipt/receipt.hpp"

namespace vop::discover {

struct Judgement {
    bool duplicate = false;
    std::optional<std::string> kept;
    bool improvement = false;
    std::optional<Evaluation> evaluation;
};

// The text's words (split at Unicode white space) joined by single spaces, plain BLAKE3, hex.
std::string candidate_digest(std::string_view source);

// `stop_asked` reaches the evaluation (see evaluate_candidate); a caller that sees it set
// throws the changed archive away.
Judgement judge_candidate(Archive& archive, const PreparedSpec& prepared, std::string_view source,
                          const std::optional<std::string>& parent, std::string_view proposer,
                          const std::optional<std::string>& note, const SigningKey* key,
                          const StopAsked& stop_asked = {});

// "the reference does not pass its own specification: {}".
Result<Archive> start_discovery(const PreparedSpec& prepared, const SigningKey* key, const StopAsked& stop_asked = {});

Json judgement_json(const Judgement& judgement);

}  // namespace vop::discover
