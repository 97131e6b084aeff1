/*
 * Counts a version's gates and code lines by the hand credited with them, and turns the counts
 * into JSON. Line credits come from the attribution and each gate's source line from the QASM
 * reader; summarize_read joins the two by line number. The free functions go through
 * read_gate_lines, which attributes the history again on each call, while AuthorshipBook
 * attributes it once in its constructor and then only reads the program asked for.
 */
#include "versions/authorship.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "core/line_diff.hpp"
#include "core/unicode_props.hpp"
#include "qasm/elab.hpp"
#include "versions/make.hpp"

namespace vop::versions {
namespace {

// The version's own line credits and the source line of each of its gates.
struct GateLines {
    std::size_t position = 0;
    std::vector<LineCredit> credits;
    std::vector<std::uint64_t> gate_lines;
};

// Fails in a fixed order: unknown id, attribution, then the reader. An earlier version that does
// not attribute fails the call too, even if it is not an ancestor of this one.
Result<GateLines> read_gate_lines(const std::vector<Version>& history, std::string_view id,
                                  const qasm::ProgramInputs& inputs) {
    auto found = find_version(history, id);
    if (!found) return fail(std::string(id) + ": no such version");
    auto credits = attribute_lines(history, *found);
    if (!credits) return fail(credits.error());
    auto program = qasm::qasm_read_with_inputs(history[*found].source, inputs);
    if (!program) return fail(std::string(id) + ": " + program.error());
    return GateLines{*found, std::move(credits->at(*found)), std::move(program->op_lines)};
}

// A reworked line counts for the version that first wrote it, so its contributor is the first
// author while the hand still shows that a person edited it.
std::size_t credited(const LineCredit& c) { return c.from ? *c.from : c.version; }

// The summary of the version at read->position from its own credits.
Authorship summarize_read(const std::vector<Version>& history, const GateLines* read) {
    Authorship a;
    // (hand, credited version) -> (gates, lines)
    std::map<std::pair<Hand, std::size_t>, std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (std::uint64_t line : read->gate_lines) {
        // Gate lines count from 1, hence the `line - 1` below. A gate whose line lies outside the
        // text is left out of the total as well, so the hand counts always add up to total_gates.
        if (line == 0 || line > read->credits.size()) continue;
        const LineCredit& c = read->credits[line - 1];
        ++a.gates[static_cast<std::size_t>(c.hand)];
        ++a.total_gates;
        ++pairs[{c.hand, credited(c)}].first;
    }
    const auto lines = split_lines(history[read->position].source);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view code = trim_white_space(lines[i]);
        // Blank lines and lines holding only a `//` comment are not code; a statement with a
        // comment after it is.
        if (code.empty() || code.starts_with("//")) continue;
        const LineCredit& c = read->credits[i];
        ++a.lines[static_cast<std::size_t>(c.hand)];
        ++a.total_lines;
        ++pairs[{c.hand, credited(c)}].second;
    }
    using Key = std::tuple<Hand, AuthorKind, std::optional<std::string>>;
    std::map<Key, std::pair<std::uint64_t, std::uint64_t>> groups;
    // Versions by the same author fold into one row per hand here: 2 gates credited to version 1
    // and 3 to version 4, with equal hand, kind and name, become one contributor with 5.
    for (const auto& [key, counts] : pairs) {
        const By& by = history[key.second].by;
        auto& sum = groups[Key{key.first, by.kind, by.name}];
        sum.first += counts.first;
        sum.second += counts.second;
    }
    for (const auto& [key, counts] : groups) {
        a.contributors.push_back({std::get<1>(key), std::get<2>(key), std::get<0>(key), counts.first, counts.second});
    }
    // More gates come first and lines only break ties, so 3 gates and 1 line go before 2 gates and
    // 9 lines. Full ties keep the map's order of hand, kind and name, which makes the output
    // repeatable.
    std::stable_sort(a.contributors.begin(), a.contributors.end(), [](const Contributor& x, const Contributor& y) {
        if (x.gates != y.gates) return x.gates > y.gates;
        return x.lines > y.lines;
    });
    return a;
}

}  // namespace

Result<Authorship> summarize_authorship(const std::vector<Version>& history, std::string_view id,
                                        const qasm::ProgramInputs& inputs) {
    auto read = read_gate_lines(history, id, inputs);
    if (!read) return fail(read.error());
    return summarize_read(history, &*read);
}

// The book keeps references to both arguments, so they must outlive it, and a history changed
// afterwards would no longer fit the stored credits.
AuthorshipBook::AuthorshipBook(const std::vector<Version>& history, const qasm::ProgramInputs& inputs)
    : history_(history), inputs_(inputs), lines_(attribute_all_lines(history)) {}

Result<Authorship> AuthorshipBook::summarize(std::string_view id) const {
    auto found = find_version(history_, id);
    if (!found) return fail(std::string(id) + ": no such version");
    // Versions before the first that does not attribute can still be summarised; that one and
    // those after it answer its message.
    if (*found >= lines_.credits.size()) return fail(lines_.fault);
    auto program = qasm::qasm_read_with_inputs(history_[*found].source, inputs_);
    if (!program) return fail(std::string(id) + ": " + program.error());
    GateLines read{*found, lines_.credits[*found], std::move(program->op_lines)};
    return summarize_read(history_, &read);
}

Result<std::vector<Hand>> hand_of_gates(const std::vector<Version>& history, std::string_view id,
                                        const qasm::ProgramInputs& inputs) {
    auto read = read_gate_lines(history, id, inputs);
    if (!read) return fail(read.error());
    std::vector<Hand> hands;
    hands.reserve(read->gate_lines.size());
    for (std::uint64_t line : read->gate_lines) {
        // Each gate gets an entry, to keep positions in step with program order. A line outside
        // the text therefore reads as person here, where the summary skips it.
        hands.push_back(line == 0 || line > read->credits.size() ? Hand::person : read->credits[line - 1].hand);
    }
    return hands;
}

Json hand_counts_json(const HandCounts& counts) {
    Json out = Json::object();
    for (std::size_t h = 0; h < hand_count; ++h) {
        if (counts[h] != 0) out[std::string(hand_name(static_cast<Hand>(h)))] = counts[h];
    }
    return out;
}

Json totals_json(const Authorship& a) {
    Json out = Json::object();
    out["gates"] = a.total_gates;
    out["lines"] = a.total_lines;
    return out;
}

Json contributors_json(const std::vector<Contributor>& contributors) {
    Json out = Json::array();
    for (const Contributor& c : contributors) {
        Json row = Json::object();
        row["kind"] = author_kind_name(c.kind);
        // An author without a name gets no "name" member, rather than a null one.
        if (c.name) row["name"] = *c.name;
        row["hand"] = hand_name(c.hand);
        row["gates"] = c.gates;
        row["lines"] = c.lines;
        out.push_back(std::move(row));
    }
    return out;
}

Json authorship_json(const Authorship& a) {
    Json out = Json::object();
    out["gates"] = hand_counts_json(a.gates);
    out["lines"] = hand_counts_json(a.lines);
    out["of"] = totals_json(a);
    out["contributors"] = contributors_json(a.contributors);
    return out;
}

}  // namespace vop::versions
