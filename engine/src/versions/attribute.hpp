// Who wrote each line: a line a version keeps from a parent keeps the parent's credit, a new
// line is the version's own, and a person's edit of a line an assistant or an agent wrote (the
// two lines sharing at least half their words) is credited as that hand then a person, with
// the version that first wrote it. A version that only restores an earlier text takes that
// text's credits unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "versions/records.hpp"

namespace vop::versions {

enum class Hand : std::uint8_t { person, assistant, agent, engine, origin, assistant_then_person, agent_then_person };

inline constexpr std::size_t hand_count = 7;
std::string_view hand_name(Hand hand);

struct LineCredit {
    std::size_t version = 0;            // position of the version that gave the line its text
    std::optional<std::size_t> from;    // an edited line: the version that first wrote it
    Hand hand = Hand::person;

    friend bool operator==(const LineCredit&, const LineCredit&) = default;
};

// The credits of every version from position 0 to `target`, one list per version, one credit a
// line; or "{id}: a parent is not an earlier version".
Result<std::vector<std::vector<LineCredit>>> attribute_lines(const std::vector<Version>& history, std::size_t target);

// The credits of as many versions as attribute, from position 0, in one pass: a caller asking
// about many versions of one history pays for the walk once.
struct LineCredits {
    std::vector<std::vector<LineCredit>> credits;  // of versions 0 .. credits.size() - 1
    std::string fault;                             // the message of the version at credits.size(), if any
};
LineCredits attribute_all_lines(const std::vector<Version>& history);

}  // namespace vop::versions
