// A version's gates and lines of code counted by hand, with who contributed them, and the hand
// of every gate in program order. Gates are those the engine's reader elaborates, each credited
// with the hand of the source line it was written on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "qasm/elab/context.hpp"
#include "versions/attribute.hpp"
#include "versions/records.hpp"

namespace vop::versions {

using HandCounts = std::array<std::uint64_t, hand_count>;

struct Contributor {
    AuthorKind kind = AuthorKind::person;
    std::optional<std::string> name;
    Hand hand = Hand::person;
    std::uint64_t gates = 0;
    std::uint64_t lines = 0;
};

struct Authorship {
    HandCounts gates{};
    HandCounts lines{};
    std::uint64_t total_gates = 0;
    std::uint64_t total_lines = 0;
    std::vector<Contributor> contributors;
};

// "{id}: no such version", the attribution's message, or "{id}: {reader's message}".
Result<Authorship> summarize_authorship(const std::vector<Version>& history, std::string_view id,
                                        const qasm::ProgramInputs& inputs);
// The attribution of a whole history made once, for callers that summarise many of its
// versions: `summarize` answers what summarize_authorship answers for the same id.
class AuthorshipBook {
public:
    AuthorshipBook(const std::vector<Version>& history, const qasm::ProgramInputs& inputs);
    Result<Authorship> summarize(std::string_view id) const;

private:
    const std::vector<Version>& history_;
    const qasm::ProgramInputs& inputs_;
    LineCredits lines_;
};

Result<std::vector<Hand>> hand_of_gates(const std::vector<Version>& history, std::string_view id,
                                        const qasm::ProgramInputs& inputs);

// Hand counts as an object of the hands that have one, in hand order.
Json hand_counts_json(const HandCounts& counts);
// {"gates", "lines"}.
Json totals_json(const Authorship& a);
Json contributors_json(const std::vector<Contributor>& contributors);
// {"gates", "lines", "of", "contributors"}.
Json authorship_json(const Authorship& a);

}  // namespace vop::versions
