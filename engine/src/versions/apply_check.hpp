// Taking a chosen subset of a proposal's numbered changes (the runs `diff_texts` gives, in
// order), and the history check: ids, parents, kinds of step, digests, seals and reviews, every
// problem listed in the order found. The check never stops at the first problem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "versions/records.hpp"

namespace vop::versions {

// Selected numbers in any order, repeats allowed; one out of range fails naming the first.
Result<std::string> apply_changes(std::string_view base, std::string_view proposed,
                                  const std::vector<std::uint64_t>& selected);

// The number of changes between two texts.
std::size_t count_changes(std::string_view base, std::string_view proposed);

struct HistoryCheck {
    std::vector<std::string> problems;
    std::uint64_t versions = 0;
    std::uint64_t sealed = 0;
    std::vector<std::string> signers;  // the did:key of every seal that holds, each once, first seen first
    bool ok() const { return problems.empty(); }
};

// `signer` is the did:key the history's seals must be made with (the user's own); without one,
// that of the key that sealed v0. A seal that holds but was made with another key is a problem:
// a stranger can re-seal a version whose digest they recomputed.
HistoryCheck check_history(const std::vector<Version>& history, const std::optional<std::string>& signer = std::nullopt);
// {"ok", "versions", "sealed", "problems", "signers"}.
Json history_check_json(const HistoryCheck& check);

}  // namespace vop::versions
