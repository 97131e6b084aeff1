/*
 * Turns the accepted changes of a proposal into a new version of the history. The accepted and
 * blocked lists are checked against each other, the base is looked up and the changes counted,
 * then the accepted ones are applied and make_version receives the text with its review. Each
 * failed check returns a message before make_version is reached.
 */
#include "versions/accept.hpp"

#include <algorithm>

#include "versions/apply_check.hpp"
#include "versions/make.hpp"

namespace vop::versions {
namespace {

std::vector<std::uint64_t> sorted_once(std::vector<std::uint64_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace

Result<Version> accept_proposal(std::vector<Version>& history, std::string_view base_id, std::string_view proposed,
                                const std::vector<std::uint64_t>& accepted, const std::vector<std::uint64_t>& blocked,
                                By by, std::optional<std::string> note, std::uint64_t at, const SigningKey& key) {
    for (std::uint64_t n : accepted) {
        if (std::find(blocked.begin(), blocked.end(), n) != blocked.end()) {
            return fail("change " + std::to_string(n) + " is blocked by the rules, so it cannot be accepted");
        }
    }
    auto base = find_version(history, base_id);
    if (!base) return fail(std::string(base_id) + ": no such version");
    const std::string& base_source = history[*base].source;
    const std::size_t offered = count_changes(base_source, proposed);
    if (offered == 0) return fail("the proposal is " + std::string(base_id) + " as it is");
    // Also refuses an accepted number beyond the changes offered, so only the blocked list needs
    // its own range check below.
    auto text = apply_changes(base_source, proposed, accepted);
    if (!text) return fail(text.error());
    Review review{std::string(proposed), offered, sorted_once(accepted), sorted_once(blocked)};
    // The list is sorted, so its last entry is the largest. With 3 changes offered and 1, 3 and 5
    // blocked, 5 triggers the refusal and the message names 3, the first one out of range.
    if (!review.blocked.empty() && review.blocked.back() >= offered) {
        const auto first_beyond = *std::find_if(review.blocked.begin(), review.blocked.end(),
                                                [&](std::uint64_t n) { return n >= offered; });
        return fail("blocked change " + std::to_string(first_beyond) + ": the proposal makes " + std::to_string(offered));
    }
    return make_version(history, {*base}, std::move(*text), std::move(by), How::proposal, std::move(note),
                        std::move(review), at, key);
}

}  // namespace vop::versions
